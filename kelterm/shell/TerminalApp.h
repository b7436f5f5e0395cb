// kelterm's application object.
#pragma once

#include "dialogs/AppHeadSettings.h"

#include <afxwin.h>

class CTerminalApp : public CWinApp
{
public:
    CTerminalApp();

    BOOL InitInstance() override;
    void OnAppAbout();

private:
    // The head layer reads and writes its settings in this application's profile.
    CAppHeadSettings m_headSettings{*this};

    DECLARE_MESSAGE_MAP()
};
