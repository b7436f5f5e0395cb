#include "win32/useractions.h"

#include <strings.h>

namespace kel::ui
{

namespace
{

bool IsClass(HWND hwnd, const char* name)
{
    char buffer[64] = "";
    GetClassName(hwnd, buffer, sizeof buffer);
    return strcasecmp(buffer, name) == 0;
}

} // namespace

void TypeText(HWND control, const std::string& text)
{
    std::string typed = text;
    if (IsClass(control, "EDIT"))
    {
        const LRESULT limit = SendMessage(control, EM_GETLIMITTEXT, 0, 0);
        if (limit > 0 && typed.size() > static_cast<size_t>(limit))
            typed.resize(static_cast<size_t>(limit));
    }
    SetWindowText(control, typed.c_str());
}

bool SelectEntry(HWND control, int index)
{
    const bool combo = IsClass(control, "COMBOBOX");
    const LRESULT r =
        SendMessage(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (r == (combo ? CB_ERR : LB_ERR) && index != -1)
        return false;
    const WORD code = combo                                                 ? CBN_SELCHANGE
                      : (GetWindowLongPtr(control, GWL_STYLE) & LBS_NOTIFY) ? LBN_SELCHANGE
                                                                            : 0;
    if (code != 0)
        SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                    reinterpret_cast<LPARAM>(control));
    return true;
}

bool SelectEntry(HWND control, const std::string& text)
{
    const bool combo = IsClass(control, "COMBOBOX");
    const LRESULT index = SendMessage(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                                      static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    return index >= 0 && SelectEntry(control, static_cast<int>(index));
}

} // namespace kel::ui
