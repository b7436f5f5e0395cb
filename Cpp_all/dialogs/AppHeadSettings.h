// The head layer's settings as a program keeps them: its application object's profile and name.
// Installed for its lifetime, so a program makes it a member of its application object.
#pragma once

#include "HeadSettings.h"

class CWinApp;

class CAppHeadSettings : public IHeadSettings
{
public:
    explicit CAppHeadSettings(CWinApp& app);
    ~CAppHeadSettings() override;
    CAppHeadSettings(const CAppHeadSettings&) = delete;
    CAppHeadSettings& operator=(const CAppHeadSettings&) = delete;

    int GetInt(LPCTSTR section, LPCTSTR entry, int def) override;
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR def) override;
    void WriteInt(LPCTSTR section, LPCTSTR entry, int value) override;
    CString GetAppName() override;

private:
    CWinApp& m_app;
};
