// The scan bar as the user works it: its buttons clicked and keys pressed on its history scroll bar,
// the program idle around each step so that the bar's controls take their state from the commands'
// update handlers.
#pragma once

#include "app/ScanBar.h"
#include "res/resource.h"
#include "testkit/UiTest.h"

#include <afxwin.h>

#include <gtest/gtest.h>

namespace kel::e2e
{

class ScanBarSteps
{
public:
    ScanBarSteps(CWinApp& app, CScanBar& bar) : m_app(app), m_bar(bar) {}

    void Idle()
    {
        kel::testkit::UiTest::Pump(0);
        m_app.OnIdle(0);
    }
    HWND Item(int id) const { return ::GetDlgItem(m_bar.GetSafeHwnd(), id); }
    // A click on one of the bar's buttons.
    void Click(int id)
    {
        Idle();
        ASSERT_TRUE(::IsWindowEnabled(Item(id))) << id;
        ::SendMessage(Item(id), BM_CLICK, 0, 0);
        Idle();
    }
    // A key pressed on the scroll bar: the arrows, Page Up and Down, Home and End.
    void Key(UINT vk)
    {
        Idle();
        HWND scroll = Item(IDC_SCANBAR_SCROLL);
        ASSERT_TRUE(::IsWindowEnabled(scroll));
        ::SendMessage(scroll, WM_KEYDOWN, vk, 0);
        ::SendMessage(scroll, WM_KEYUP, vk, 0);
        Idle();
    }
    int Thumb() const { return ::GetScrollPos(Item(IDC_SCANBAR_SCROLL), SB_CTL); }
    // The thumb dragged to a position and let go.
    void Drag(int pos)
    {
        Idle();
        HWND scroll = Item(IDC_SCANBAR_SCROLL);
        ASSERT_TRUE(::IsWindowEnabled(scroll));
        for (WPARAM step :
             {MAKEWPARAM(SB_THUMBTRACK, pos), MAKEWPARAM(SB_THUMBPOSITION, pos), MAKEWPARAM(SB_ENDSCROLL, 0)})
            ::SendMessage(m_bar.GetSafeHwnd(), WM_HSCROLL, step, reinterpret_cast<LPARAM>(scroll));
        Idle();
    }

private:
    CWinApp& m_app;
    CScanBar& m_bar;
};

} // namespace kel::e2e
