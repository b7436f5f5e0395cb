// The state an update handler leaves on a menu item, for tests that route an update through a
// document or view and look at what it enabled and checked.
#pragma once

#include <afxwin.h>

class CTestCmdUI : public CCmdUI
{
public:
    // What target's update handler for command id leaves (nothing disabled for want of one).
    static CTestCmdUI Of(CCmdTarget* target, UINT id)
    {
        CTestCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(target, FALSE);
        return ui;
    }

    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
    int enabled = -1; // -1: untouched
    int checked = -1;
};
