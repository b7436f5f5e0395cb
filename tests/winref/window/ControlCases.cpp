// Standard and common controls driven by messages: what they answer and what they tell the parent.
#include "WindowLog.h"

#include <string>

namespace
{

HWND Make(winref::Log& log, const char* className, const char* text, DWORD style, int cx = 100, int cy = 20)
{
    wlog::Start(log);
    wlog::LoadCommonControls();
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND c = wlog::Control("c", className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, host, 50);
    wlog::Settle();
    wlog::Mute(false);
    return c;
}

void End(HWND c)
{
    wlog::Finish(GetParent(c));
}

int Send(HWND c, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return static_cast<int>(SendMessageA(c, message, wParam, lParam));
}

std::string Text(HWND c)
{
    char text[128] = "";
    GetWindowTextA(c, text, sizeof text);
    return text;
}

} // namespace

// ---- Buttons ---------------------------------------------------------------------------------------

WINREF_CASE(ButtonClickNotifies)
{
    HWND c = Make(log, "BUTTON", "Push", BS_PUSHBUTTON);
    wlog::Line("-- BM_CLICK");
    Send(c, BM_CLICK);
    wlog::Line("-- focus=%s, state=%#x", wlog::NameOf(GetFocus()), Send(c, BM_GETSTATE));
    wlog::Line("-- disabled, BM_CLICK");
    EnableWindow(c, FALSE);
    Send(c, BM_CLICK);
    End(c);
}

WINREF_CASE(ButtonAutoCheckBox)
{
    HWND c = Make(log, "BUTTON", "Check", BS_AUTOCHECKBOX);
    for (int i = 0; i < 3; ++i)
    {
        Send(c, BM_CLICK);
        wlog::Line("-- check %d", Send(c, BM_GETCHECK));
    }
    Send(c, BM_SETCHECK, BST_CHECKED);
    wlog::Line("-- BM_SETCHECK: check %d", Send(c, BM_GETCHECK));
    End(c);
}

WINREF_CASE(ButtonAutoThreeState)
{
    HWND c = Make(log, "BUTTON", "Three", BS_AUTO3STATE);
    for (int i = 0; i < 4; ++i)
    {
        Send(c, BM_CLICK);
        wlog::Line("-- check %d", Send(c, BM_GETCHECK));
    }
    Send(c, BM_SETCHECK, BST_INDETERMINATE);
    wlog::Line("-- BM_SETCHECK indeterminate: %d", Send(c, BM_GETCHECK));
    End(c);
}

WINREF_CASE(ButtonPlainCheckBox)
{
    HWND c = Make(log, "BUTTON", "Check", BS_CHECKBOX);
    Send(c, BM_CLICK);
    wlog::Line("-- check %d", Send(c, BM_GETCHECK));
    Send(c, BM_SETCHECK, BST_CHECKED);
    wlog::Line("-- BM_SETCHECK: check %d", Send(c, BM_GETCHECK));
    Send(c, BM_CLICK);
    wlog::Line("-- check %d", Send(c, BM_GETCHECK));
    End(c);
}

WINREF_CASE(ButtonAutoRadioGroup)
{
    wlog::Start(log);
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND r[4];
    const char* names[] = {"r1", "r2", "r3", "r4"};
    for (int i = 0; i < 4; ++i)
        r[i] = wlog::Control(names[i], "BUTTON", names[i],
                             WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | ((i == 0 || i == 3) ? WS_GROUP : 0),
                             10, 10 + 20 * i, 80, 16, host, 61 + i);
    wlog::Settle();
    wlog::Mute(false);
    auto checks = [&]
    {
        wlog::Line("-- checks %d %d %d %d", static_cast<int>(SendMessageA(r[0], BM_GETCHECK, 0, 0)),
                   static_cast<int>(SendMessageA(r[1], BM_GETCHECK, 0, 0)),
                   static_cast<int>(SendMessageA(r[2], BM_GETCHECK, 0, 0)),
                   static_cast<int>(SendMessageA(r[3], BM_GETCHECK, 0, 0)));
    };
    SendMessageA(r[3], BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(r[0], BM_SETCHECK, BST_CHECKED, 0);
    checks();
    wlog::Line("-- click r2");
    SendMessageA(r[1], BM_CLICK, 0, 0);
    checks();
    wlog::Line("-- click r3");
    SendMessageA(r[2], BM_CLICK, 0, 0);
    checks();
    wlog::Line("-- click r3 again");
    SendMessageA(r[2], BM_CLICK, 0, 0);
    checks();
    wlog::Finish(host);
}

WINREF_CASE(ButtonDialogCodes)
{
    wlog::Start(log);
    wlog::LoadCommonControls();
    HWND host = wlog::Host();
    struct Kind
    {
        const char* name;
        const char* className;
        DWORD style;
    } kinds[] = {
        {"push", "BUTTON", BS_PUSHBUTTON},    {"default", "BUTTON", BS_DEFPUSHBUTTON},
        {"check", "BUTTON", BS_AUTOCHECKBOX}, {"radio", "BUTTON", BS_AUTORADIOBUTTON},
        {"group", "BUTTON", BS_GROUPBOX},     {"edit", "EDIT", ES_AUTOHSCROLL},
        {"multiline", "EDIT", ES_MULTILINE},  {"static", "STATIC", SS_LEFT},
        {"listbox", "LISTBOX", LBS_NOTIFY},   {"scrollbar", "SCROLLBAR", SBS_HORZ},
    };
    for (const auto& k : kinds)
    {
        HWND c = CreateWindowExA(0, k.className, "x", WS_CHILD | WS_VISIBLE | k.style, 0, 0, 60, 20, host,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        wlog::Line("-- %s: %#x", k.name, static_cast<unsigned>(SendMessageA(c, WM_GETDLGCODE, 0, 0)));
    }
    wlog::Finish(host);
}

WINREF_CASE(ButtonSetStyleDefault)
{
    HWND c = Make(log, "BUTTON", "Push", BS_PUSHBUTTON);
    Send(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    wlog::Line("-- type %d, code %#x", static_cast<int>(GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK),
               Send(c, WM_GETDLGCODE));
    Send(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    wlog::Line("-- type %d, code %#x", static_cast<int>(GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK),
               Send(c, WM_GETDLGCODE));
    End(c);
}

// ---- Edits -----------------------------------------------------------------------------------------

WINREF_CASE(EditSetTextNotifies)
{
    HWND c = Make(log, "EDIT", "", ES_AUTOHSCROLL);
    wlog::Line("-- WM_SETTEXT");
    Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("alpha"));
    wlog::Line("-- the same text again");
    SetWindowTextA(c, "alpha");
    wlog::Line("-- EM_REPLACESEL");
    Send(c, EM_SETSEL, 5, 5);
    Send(c, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
    wlog::Line("-- text \"%s\" length %d", Text(c).c_str(), GetWindowTextLengthA(c));
    End(c);
}

WINREF_CASE(EditMultilineSetText)
{
    HWND c = Make(log, "EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL, 100, 60);
    wlog::Line("-- WM_SETTEXT");
    Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo"));
    wlog::Line("-- lines %d, line 1 starts at %d, length %d", Send(c, EM_GETLINECOUNT),
               Send(c, EM_LINEINDEX, 1), Send(c, EM_LINELENGTH, 5));
    End(c);
}

WINREF_CASE(EditSelection)
{
    HWND c = Make(log, "EDIT", "abcdefgh", ES_AUTOHSCROLL);
    auto sel = [&](const char* what)
    {
        DWORD start = 0, end = 0;
        LRESULT r =
            SendMessageA(c, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        wlog::Line("-- %s: %d,%d (%u,%u)", what, LOWORD(r), HIWORD(r), static_cast<unsigned>(start),
                   static_cast<unsigned>(end));
    };
    sel("initial");
    Send(c, EM_SETSEL, 2, 5);
    sel("2,5");
    Send(c, EM_SETSEL, 6, 1);
    sel("6,1");
    Send(c, EM_SETSEL, 0, -1);
    sel("0,-1");
    Send(c, EM_SETSEL, 3, 100);
    sel("3,100");
    Send(c, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    sel("-1,0");
    End(c);
}

WINREF_CASE(EditLimitText)
{
    HWND c = Make(log, "EDIT", "", ES_AUTOHSCROLL);
    Send(c, EM_LIMITTEXT, 5);
    wlog::Line("-- limit %d", Send(c, EM_GETLIMITTEXT));
    Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdefgh"));
    wlog::Line("-- after WM_SETTEXT: \"%s\"", Text(c).c_str());
    Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc"));
    Send(c, EM_SETSEL, 3, 3);
    wlog::Line("-- EM_REPLACESEL");
    Send(c, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("wxyz"));
    wlog::Line("-- after EM_REPLACESEL: \"%s\"", Text(c).c_str());
    End(c);
}

WINREF_CASE(EditModifyFlag)
{
    HWND c = Make(log, "EDIT", "", ES_AUTOHSCROLL);
    wlog::Line("-- modify %d", Send(c, EM_GETMODIFY));
    Send(c, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    wlog::Line("-- after EM_REPLACESEL %d", Send(c, EM_GETMODIFY));
    Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("y"));
    wlog::Line("-- after WM_SETTEXT %d", Send(c, EM_GETMODIFY));
    Send(c, EM_SETMODIFY, TRUE);
    wlog::Line("-- after EM_SETMODIFY %d", Send(c, EM_GETMODIFY));
    Send(c, EM_SETREADONLY, TRUE);
    wlog::Line("-- read-only style %d", (GetWindowLongA(c, GWL_STYLE) & ES_READONLY) != 0);
    End(c);
}

WINREF_CASE(EditCharsTyped)
{
    HWND c = Make(log, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER);
    SetFocus(c);
    wlog::Line("-- WM_CHAR 1 a 2");
    Send(c, WM_CHAR, '1', 1);
    Send(c, WM_CHAR, 'a', 1);
    Send(c, WM_CHAR, '2', 1);
    wlog::Line("-- text \"%s\"", Text(c).c_str());
    End(c);
}

// ---- List boxes -------------------------------------------------------------------------------------

WINREF_CASE(ListBoxAddAndSelect)
{
    HWND c = Make(log, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, 100, 80);
    for (const char* s : {"pear", "apple", "fig"})
        wlog::Line("-- add %s: %d", s, Send(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
    wlog::Line("-- count %d, cursel %d", Send(c, LB_GETCOUNT), Send(c, LB_GETCURSEL));
    wlog::Line("-- LB_SETCURSEL 1 -> %d", Send(c, LB_SETCURSEL, 1));
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    char text[32] = "";
    const int got = Send(c, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    wlog::Line("-- text of 1: %d \"%s\", length of 2: %d", got, text, Send(c, LB_GETTEXTLEN, 2));
    wlog::Line("-- LB_SETCURSEL 7 -> %d", Send(c, LB_SETCURSEL, 7));
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    wlog::Line("-- LB_SETCURSEL -1 -> %d", Send(c, LB_SETCURSEL, static_cast<WPARAM>(-1)));
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    wlog::Line("-- text of 5: %d", Send(c, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(text)));
    End(c);
}

WINREF_CASE(ListBoxSorted)
{
    HWND c = Make(log, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL, 100, 80);
    for (const char* s : {"pear", "Apple", "fig", "banana"})
        wlog::Line("-- add %s: %d", s, Send(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
    wlog::Line("-- insert at 0: %d", Send(c, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zebra")));
    for (int i = 0; i < Send(c, LB_GETCOUNT); ++i)
    {
        char text[32] = "";
        Send(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        wlog::Line("-- %d %s", i, text);
    }
    wlog::Line("-- find \"f\" %d",
               Send(c, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("f")));
    wlog::Line("-- \"APPLE\" exact %d",
               Send(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("APPLE")));
    wlog::Line("-- \"app\" exact %d",
               Send(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("app")));
    wlog::Line("-- select \"ba\" %d",
               Send(c, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ba")));
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    wlog::Line("-- delete 0 -> %d", Send(c, LB_DELETESTRING, 0));
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    wlog::Line("-- delete 9 -> %d", Send(c, LB_DELETESTRING, 9));
    End(c);
}

WINREF_CASE(ListBoxKeyboardNotifies)
{
    HWND c = Make(log, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, 100, 80);
    for (const char* s : {"one", "two", "three"})
        Send(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SetFocus(c);
    wlog::Line("-- VK_DOWN");
    Send(c, WM_KEYDOWN, VK_DOWN, 1);
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    wlog::Line("-- VK_DOWN");
    Send(c, WM_KEYDOWN, VK_DOWN, 1);
    wlog::Line("-- VK_END");
    Send(c, WM_KEYDOWN, VK_END, 1);
    wlog::Line("-- VK_DOWN at the end");
    Send(c, WM_KEYDOWN, VK_DOWN, 1);
    wlog::Line("-- cursel %d", Send(c, LB_GETCURSEL));
    End(c);
}

WINREF_CASE(ListBoxItemDataAndReset)
{
    HWND c = Make(log, "LISTBOX", "", LBS_NOTIFY, 100, 80);
    Send(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    Send(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
    wlog::Line("-- set data %d", Send(c, LB_SETITEMDATA, 0, 1234));
    wlog::Line("-- data %d, data of 1 %d", Send(c, LB_GETITEMDATA, 0), Send(c, LB_GETITEMDATA, 1));
    Send(c, LB_SETCURSEL, 1);
    Send(c, LB_RESETCONTENT);
    wlog::Line("-- after reset: count %d cursel %d", Send(c, LB_GETCOUNT), Send(c, LB_GETCURSEL));
    End(c);
}

// ---- Combo boxes ------------------------------------------------------------------------------------

WINREF_CASE(ComboDropListSelect)
{
    HWND c = Make(log, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 100, 100);
    for (const char* s : {"red", "green", "blue"})
        wlog::Line("-- add %s: %d", s, Send(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
    wlog::Line("-- cursel %d text \"%s\"", Send(c, CB_GETCURSEL), Text(c).c_str());
    wlog::Line("-- CB_SETCURSEL 2 -> %d", Send(c, CB_SETCURSEL, 2));
    wlog::Line("-- cursel %d text \"%s\"", Send(c, CB_GETCURSEL), Text(c).c_str());
    char text[32] = "";
    const int got = Send(c, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    wlog::Line("-- text of 1: %d \"%s\", length %d", got, text, Send(c, CB_GETLBTEXTLEN, 1));
    wlog::Line("-- CB_SETCURSEL 9 -> %d", Send(c, CB_SETCURSEL, 9));
    wlog::Line("-- cursel %d text \"%s\"", Send(c, CB_GETCURSEL), Text(c).c_str());
    End(c);
}

WINREF_CASE(ComboDropListKeyboard)
{
    HWND c = Make(log, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 100, 100);
    for (const char* s : {"red", "green", "blue"})
        Send(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Send(c, CB_SETCURSEL, 0);
    SetFocus(c);
    wlog::Line("-- VK_DOWN");
    Send(c, WM_KEYDOWN, VK_DOWN, 1);
    wlog::Line("-- cursel %d text \"%s\"", Send(c, CB_GETCURSEL), Text(c).c_str());
    wlog::Line("-- VK_UP twice");
    Send(c, WM_KEYDOWN, VK_UP, 1);
    Send(c, WM_KEYDOWN, VK_UP, 1);
    wlog::Line("-- cursel %d", Send(c, CB_GETCURSEL));
    End(c);
}

// A selection made with the keys in a closed drop-down list, then the focus going elsewhere.
WINREF_CASE(ComboDropListFocusLeaves)
{
    HWND c = Make(log, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 100, 100);
    wlog::Mute(true);
    HWND other = wlog::Control("other", "BUTTON", "Other", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 120, 10, 60,
                               20, GetParent(c), 51);
    for (const char* s : {"red", "green", "blue"})
        Send(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Send(c, CB_SETCURSEL, 0);
    SetFocus(c);
    wlog::Settle();
    wlog::Mute(false);
    wlog::Line("-- focus away, nothing chosen");
    SetFocus(other);
    SetFocus(c);
    wlog::Line("-- VK_DOWN");
    Send(c, WM_KEYDOWN, VK_DOWN, 1);
    wlog::Line("-- focus away after choosing with a key");
    SetFocus(other);
    wlog::Line("-- cursel %d", Send(c, CB_GETCURSEL));
    End(c);
}

WINREF_CASE(ComboDropDownEdit)
{
    HWND c = Make(log, "COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 100, 100);
    for (const char* s : {"10", "20", "30"})
        Send(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    wlog::Line("-- CB_SETCURSEL 1");
    Send(c, CB_SETCURSEL, 1);
    wlog::Line("-- text \"%s\"", Text(c).c_str());
    wlog::Line("-- SetWindowText 25");
    SetWindowTextA(c, "25");
    wlog::Line("-- cursel %d text \"%s\"", Send(c, CB_GETCURSEL), Text(c).c_str());
    wlog::Line("-- exact \"30\" %d",
               Send(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("30")));
    wlog::Line("-- select \"1\" %d",
               Send(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("1")));
    wlog::Line("-- text \"%s\"", Text(c).c_str());
    End(c);
}

WINREF_CASE(ComboSortedInsertDelete)
{
    HWND c = Make(log, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 100, 100);
    for (const char* s : {"m", "c", "x"})
        wlog::Line("-- add %s: %d", s, Send(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
    wlog::Line("-- insert at 1: %d", Send(c, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("a")));
    Send(c, CB_SETCURSEL, 2);
    wlog::Line("-- delete 0 -> %d", Send(c, CB_DELETESTRING, 0));
    wlog::Line("-- cursel %d", Send(c, CB_GETCURSEL));
    wlog::Line("-- set item data %d", Send(c, CB_SETITEMDATA, 0, 77));
    wlog::Line("-- item data %d", Send(c, CB_GETITEMDATA, 0));
    Send(c, CB_RESETCONTENT);
    wlog::Line("-- after reset: count %d cursel %d", Send(c, CB_GETCOUNT), Send(c, CB_GETCURSEL));
    End(c);
}

// ---- Scroll bars ------------------------------------------------------------------------------------

WINREF_CASE(ScrollInfoClamps)
{
    wlog::Start(log);
    HWND host = wlog::Host();
    HWND w = wlog::Create("w", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100, host, 1);
    wlog::Settle();
    auto show = [&](const char* what, int returned)
    {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(w, SB_VERT, &si);
        wlog::Line("-- %s: returned %d, range %d..%d page %u pos %d", what, returned, si.nMin, si.nMax,
                   si.nPage, si.nPos);
    };
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 100;
    si.nPage = 20;
    si.nPos = 95;
    show("pos past the end", SetScrollInfo(w, SB_VERT, &si, TRUE));
    si.fMask = SIF_POS;
    si.nPos = -5;
    show("pos before the start", SetScrollInfo(w, SB_VERT, &si, TRUE));
    si.fMask = SIF_PAGE;
    si.nPage = 500;
    show("page past the range", SetScrollInfo(w, SB_VERT, &si, TRUE));
    si.fMask = SIF_RANGE;
    si.nMin = 10;
    si.nMax = 5;
    show("inverted range", SetScrollInfo(w, SB_VERT, &si, TRUE));
    show("SetScrollPos 50", SetScrollPos(w, SB_VERT, 50, TRUE));
    wlog::Finish(host);
}

WINREF_CASE(ScrollBarControlMessages)
{
    HWND c = Make(log, "SCROLLBAR", "", SBS_HORZ, 100, 16);
    wlog::Line("-- SBM_SETRANGE %d", Send(c, SBM_SETRANGE, 0, 50));
    wlog::Line("-- SBM_SETPOS 30 -> %d", Send(c, SBM_SETPOS, 30, TRUE));
    wlog::Line("-- pos %d", Send(c, SBM_GETPOS));
    wlog::Line("-- SBM_SETPOS 80 -> %d", Send(c, SBM_SETPOS, 80, TRUE));
    wlog::Line("-- pos %d", Send(c, SBM_GETPOS));
    INT lo = 0, hi = 0;
    Send(c, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    wlog::Line("-- range %d..%d", lo, hi);
    wlog::Line("-- SBM_SETRANGE 0..20 -> %d", Send(c, SBM_SETRANGE, 0, 20));
    wlog::Line("-- pos %d", Send(c, SBM_GETPOS));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE;
    si.nPage = 5;
    wlog::Line("-- SBM_SETSCROLLINFO page 5 -> %d",
               Send(c, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si)));
    si.fMask = SIF_ALL;
    Send(c, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    wlog::Line("-- range %d..%d page %u pos %d", si.nMin, si.nMax, si.nPage, si.nPos);
    wlog::Line("-- GetScrollPos %d", GetScrollPos(c, SB_CTL));
    End(c);
}

// ---- Trackbar and up-down ---------------------------------------------------------------------------

WINREF_CASE(TrackbarRangeClamps)
{
    HWND c = Make(log, TRACKBAR_CLASS, "", TBS_HORZ, 150, 30);
    wlog::Line("-- initial range %d..%d pos %d page %d line %d", Send(c, TBM_GETRANGEMIN),
               Send(c, TBM_GETRANGEMAX), Send(c, TBM_GETPOS), Send(c, TBM_GETPAGESIZE),
               Send(c, TBM_GETLINESIZE));
    Send(c, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    Send(c, TBM_SETPOS, TRUE, 70);
    wlog::Line("-- pos 70 in 0..50: %d", Send(c, TBM_GETPOS));
    Send(c, TBM_SETPOS, TRUE, -3);
    wlog::Line("-- pos -3: %d", Send(c, TBM_GETPOS));
    Send(c, TBM_SETPOS, TRUE, 40);
    Send(c, TBM_SETRANGEMAX, TRUE, 30);
    wlog::Line("-- max 30: pos %d", Send(c, TBM_GETPOS));
    Send(c, TBM_SETRANGEMIN, TRUE, 35);
    wlog::Line("-- min 35: range %d..%d pos %d", Send(c, TBM_GETRANGEMIN), Send(c, TBM_GETRANGEMAX),
               Send(c, TBM_GETPOS));
    wlog::Line("-- page size was %d", Send(c, TBM_SETPAGESIZE, 0, 7));
    wlog::Line("-- now %d", Send(c, TBM_GETPAGESIZE));
    End(c);
}

WINREF_CASE(TrackbarKeys)
{
    HWND c = Make(log, TRACKBAR_CLASS, "", TBS_HORZ, 150, 30);
    Send(c, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    Send(c, TBM_SETPAGESIZE, 0, 5);
    wlog::Line("-- TBM_SETPOS");
    Send(c, TBM_SETPOS, TRUE, 10);
    SetFocus(c);
    wlog::Line("-- VK_RIGHT");
    Send(c, WM_KEYDOWN, VK_RIGHT, 1);
    Send(c, WM_KEYUP, VK_RIGHT, 0xC0000001);
    wlog::Line("-- pos %d; VK_NEXT", Send(c, TBM_GETPOS));
    Send(c, WM_KEYDOWN, VK_NEXT, 1);
    Send(c, WM_KEYUP, VK_NEXT, 0xC0000001);
    wlog::Line("-- pos %d; VK_END", Send(c, TBM_GETPOS));
    Send(c, WM_KEYDOWN, VK_END, 1);
    wlog::Line("-- pos %d", Send(c, TBM_GETPOS));
    End(c);
}

WINREF_CASE(UpDownRangeClamps)
{
    HWND c = Make(log, UPDOWN_CLASS, "", 0, 20, 30);
    LRESULT range = SendMessageA(c, UDM_GETRANGE, 0, 0);
    wlog::Line("-- initial range max %d min %d", static_cast<short>(LOWORD(range)),
               static_cast<short>(HIWORD(range)));
    Send(c, UDM_SETRANGE32, 0, 10);
    wlog::Line("-- UDM_SETPOS32 20 -> %d", Send(c, UDM_SETPOS32, 0, 20));
    wlog::Line("-- pos %d", Send(c, UDM_GETPOS32));
    wlog::Line("-- UDM_SETPOS32 -4 -> %d", Send(c, UDM_SETPOS32, 0, -4));
    wlog::Line("-- pos %d", Send(c, UDM_GETPOS32));
    Send(c, UDM_SETRANGE32, 10, 0);
    wlog::Line("-- reversed, UDM_SETPOS32 3 -> %d", Send(c, UDM_SETPOS32, 0, 3));
    wlog::Line("-- pos %d", Send(c, UDM_GETPOS32));
    int lo = 0, hi = 0;
    Send(c, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    wlog::Line("-- range32 %d %d", lo, hi);
    End(c);
}

// The position and its error flag: no buddy, a buddy without UDS_SETBUDDYINT, a buddy whose text
// is no number or out of the range.
WINREF_CASE(UpDownPositionErrors)
{
    wlog::Start(log);
    wlog::LoadCommonControls();
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND edit =
        wlog::Control("edit", "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 60, 20, host, 70);
    HWND plain = wlog::Control("plain", UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE, 80, 10, 20, 20, host, 71);
    HWND ints = wlog::Control("ints", UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, 110, 10, 20,
                              20, host, 72);
    wlog::Settle();
    wlog::Mute(false);
    SendMessageA(plain, UDM_SETRANGE32, 0, 100);
    SendMessageA(ints, UDM_SETRANGE32, 0, 100);
    SendMessageA(plain, UDM_SETPOS32, 0, 7);
    SendMessageA(ints, UDM_SETPOS32, 0, 9);
    auto show = [](HWND c, const char* what)
    {
        const LRESULT pos = SendMessageA(c, UDM_GETPOS, 0, 0);
        BOOL error = -1;
        const int pos32 =
            static_cast<int>(SendMessageA(c, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
        wlog::Line("-- %s: UDM_GETPOS %d error %d, UDM_GETPOS32 %d error %d", what, LOWORD(pos),
                   HIWORD(pos) != 0, pos32, error != 0);
    };
    show(plain, "no buddy");
    show(ints, "no buddy, set buddy int");
    SendMessageA(plain, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SetWindowTextA(edit, "12");
    show(plain, "buddy \"12\"");
    HWND other =
        wlog::Control("other", "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 40, 60, 20, host, 73);
    SendMessageA(ints, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0);
    SetWindowTextA(other, "12");
    show(ints, "buddy int \"12\"");
    SetWindowTextA(other, "x1");
    show(ints, "buddy int \"x1\"");
    SetWindowTextA(other, "500");
    show(ints, "buddy int \"500\"");
    wlog::Finish(host);
}

WINREF_CASE(UpDownBuddyAndKeys)
{
    wlog::Start(log);
    wlog::LoadCommonControls();
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND edit =
        wlog::Control("edit", "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 60, 20, host, 70);
    HWND c = wlog::Control("c", UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, 80,
                           10, 20, 20, host, 71);
    wlog::Settle();
    wlog::Mute(false);
    SendMessageA(c, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageA(c, UDM_SETRANGE32, 0, 100);
    wlog::Line("-- UDM_SETPOS32 42");
    SendMessageA(c, UDM_SETPOS32, 0, 42);
    char text[16] = "";
    GetWindowTextA(edit, text, sizeof text);
    wlog::Line("-- buddy \"%s\"", text);
    SetFocus(c);
    wlog::Line("-- VK_UP");
    SendMessageA(c, WM_KEYDOWN, VK_UP, 1);
    SendMessageA(c, WM_KEYUP, VK_UP, 0xC0000001);
    GetWindowTextA(edit, text, sizeof text);
    wlog::Line("-- pos %d buddy \"%s\"", static_cast<int>(SendMessageA(c, UDM_GETPOS32, 0, 0)), text);
    wlog::Finish(host);
}
