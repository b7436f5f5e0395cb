#include "dialogs/AppHeadSettings.h"

#include <afxwin.h>

CAppHeadSettings::CAppHeadSettings(CWinApp& app) : m_app(app)
{
    Install(this);
}

CAppHeadSettings::~CAppHeadSettings()
{
    Uninstall(this);
}

int CAppHeadSettings::GetInt(LPCTSTR section, LPCTSTR entry, int def)
{
    return int(m_app.GetProfileInt(section, entry, def));
}

CString CAppHeadSettings::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR def)
{
    return m_app.GetProfileString(section, entry, def);
}

void CAppHeadSettings::WriteInt(LPCTSTR section, LPCTSTR entry, int value)
{
    m_app.WriteProfileInt(section, entry, value);
}

CString CAppHeadSettings::GetAppName()
{
    return CString(m_app.m_pszAppName ? m_app.m_pszAppName : "");
}
