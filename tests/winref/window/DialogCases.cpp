// Modal dialogs: how they start and end, focus and activation around them, the default button and
// keyboard navigation (keys posted to the focused control go through the dialog's own loop).
#include "WindowLog.h"
#include "WindowCasesRes.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Step = std::function<void(HWND dlg)>;

struct Script
{
    // Runs in WM_INITDIALOG; its result is WM_INITDIALOG's (TRUE: the dialog sets the focus).
    std::function<INT_PTR(HWND dlg)> init;
    // Each step runs from a message posted to the dialog, once the previous step's keys were handled.
    std::vector<Step> steps;
    // The first step waits until the dialog is shown (else it is posted from WM_INITDIALOG).
    bool startWhenShown = false;
};

Script* g_script = nullptr;

void NameControls(HWND dlg)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    {
        char name[16];
        std::snprintf(name, sizeof name, "id%d", GetDlgCtrlID(c));
        wlog::Subclass(c, name);
    }
}

INT_PTR Scripted(HWND dlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
    {
        INT_PTR result = g_script->init ? g_script->init(dlg) : TRUE;
        if (!g_script->steps.empty() && !g_script->startWhenShown)
            PostMessageA(dlg, WM_APP, 0, 0);
        return result;
    }
    case WM_SHOWWINDOW:
        if (wParam && g_script->startWhenShown && !g_script->steps.empty())
            PostMessageA(dlg, WM_APP, 0, 0);
        return FALSE;
    case WM_APP:
    {
        const size_t n = wParam;
        wlog::Line("-- step %d, focus=%s", static_cast<int>(n), wlog::NameOf(GetFocus()));
        if (n < g_script->steps.size())
            g_script->steps[n](dlg);
        if (n + 1 < g_script->steps.size())
            PostMessageA(dlg, WM_APP, n + 1, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Every message the dialog procedure gets is logged with what it returned, but the script's own
// steps (WM_APP), which log themselves.
INT_PTR CALLBACK ScriptedProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        wlog::Name(dlg, "dlg");
        wlog::QuietSizes(dlg);
        NameControls(dlg);
    }
    const bool step = message >= WM_APP && message < WM_APP + 0x100;
    const size_t line = step ? static_cast<size_t>(-1) : wlog::Begin(dlg, message, wParam, lParam);
    const INT_PTR result = Scripted(dlg, message, wParam, lParam);
    wlog::End(line, dlg, message, result);
    return result;
}

// Runs template `id` modally over a visible, active host with `script`; logs what came back.
void RunDialog(winref::Log& log, int id, Script script, bool hostChild = false)
{
    wlog::Start(log);
    HWND host = wlog::Host();
    if (hostChild)
    {
        wlog::Mute(true);
        HWND hc = wlog::Create("hc", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, host, 9);
        SetFocus(hc);
        wlog::Settle();
        wlog::Mute(false);
    }
    wlog::Line("-- DialogBoxParam, focus=%s", wlog::NameOf(GetFocus()));
    g_script = &script;
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), host, ScriptedProc, 0);
    g_script = nullptr;
    wlog::Line("-- returned %d, focus=%s active=%s host enabled=%d", static_cast<int>(result),
               wlog::NameOf(GetFocus()), wlog::NameOf(GetActiveWindow()), IsWindowEnabled(host));
    wlog::Finish(host);
}

// Scan codes of the keys the cases press.
UINT ScanCode(UINT vk)
{
    switch (vk)
    {
    case VK_TAB:
        return 0x0F;
    case VK_RETURN:
        return 0x1C;
    case VK_ESCAPE:
        return 0x01;
    case VK_UP:
        return 0x48;
    case VK_DOWN:
        return 0x50;
    case VK_LEFT:
        return 0x4B;
    case VK_RIGHT:
        return 0x4D;
    default:
        return 0;
    }
}

void Key(UINT vk)
{
    const UINT scan = ScanCode(vk);
    PostMessageA(GetFocus(), WM_KEYDOWN, vk, static_cast<LPARAM>(1 | (scan << 16)));
}

Step KeyStep(UINT vk)
{
    return [vk](HWND) { Key(vk); };
}

Step EndStep(int result)
{
    return [result](HWND dlg) { EndDialog(dlg, result); };
}

void LogDefId(HWND dlg)
{
    LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    wlog::Line("-- DM_GETDEFID id=%d has=%d", LOWORD(def), HIWORD(def) == DC_HASDEFID);
}

// Which buttons look like the default one now.
void LogDefaultLook(HWND dlg, std::initializer_list<int> ids)
{
    std::string text = "-- default look:";
    for (int id : ids)
        if ((GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            text.append(" id").append(std::to_string(id));
    wlog::Line("%s", text.c_str());
}

void LogChecks(HWND dlg, std::initializer_list<int> ids)
{
    std::string text = "-- checked:";
    for (int id : ids)
        text.append(" ").append(std::to_string(IsDlgButtonChecked(dlg, id)));
    wlog::Line("%s", text.c_str());
}

} // namespace

WINREF_CASE(DialogStartAndEnd)
{
    Script s;
    s.steps = {[](HWND dlg)
               {
                   wlog::Line("-- active=%s owner=%s host enabled=%d visible=%d",
                              wlog::NameOf(GetActiveWindow()), wlog::NameOf(GetWindow(dlg, GW_OWNER)),
                              IsWindowEnabled(GetWindow(dlg, GW_OWNER)), IsWindowVisible(dlg));
                   LogDefId(dlg);
                   EndDialog(dlg, 5);
                   wlog::Line("-- after EndDialog: window=%d visible=%d", IsWindow(dlg),
                              IsWindowVisible(dlg));
               }};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogShownWhenIdle)
{
    Script s;
    s.startWhenShown = true;
    s.steps = {[](HWND dlg)
               {
                   wlog::Line("-- visible=%d", IsWindowVisible(dlg));
                   EndDialog(dlg, 4);
               }};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogEndInInitDialog)
{
    Script s;
    s.init = [](HWND dlg) -> INT_PTR
    {
        EndDialog(dlg, 7);
        wlog::Line("-- ended in WM_INITDIALOG, visible=%d", IsWindowVisible(dlg));
        return TRUE;
    };
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogVisibleTemplate)
{
    Script s;
    s.init = [](HWND dlg) -> INT_PTR
    {
        wlog::Line("-- in WM_INITDIALOG, visible=%d", IsWindowVisible(dlg));
        return TRUE;
    };
    s.steps = {EndStep(2)};
    RunDialog(log, IDD_VISIBLE, s);
}

WINREF_CASE(DialogVisibleTemplateEndedInInit)
{
    Script s;
    s.init = [](HWND dlg) -> INT_PTR
    {
        EndDialog(dlg, 6);
        wlog::Line("-- ended in WM_INITDIALOG, visible=%d", IsWindowVisible(dlg));
        return TRUE;
    };
    RunDialog(log, IDD_VISIBLE, s);
}

WINREF_CASE(DialogFocusReturnsToOwner)
{
    Script s;
    s.steps = {EndStep(1)};
    RunDialog(log, IDD_BASIC, s, true);
}

WINREF_CASE(DialogInitDialogSetsFocus)
{
    Script s;
    s.init = [](HWND dlg) -> INT_PTR
    {
        SetFocus(GetDlgItem(dlg, IDC_BASIC_CHECK));
        return FALSE;
    };
    s.steps = {EndStep(1)};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogDefIdAfterEndDialog)
{
    Script s;
    s.steps = {[](HWND dlg)
               {
                   LogDefId(dlg);
                   SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
                   LogDefId(dlg);
                   LogDefaultLook(dlg, {IDOK, IDCANCEL});
                   EndDialog(dlg, 3);
                   LogDefId(dlg);
               }};
    RunDialog(log, IDD_BASIC, s);
}

namespace
{

// A key pressed in a dialog, which ends it with 9 should the key not.
struct KeyCase
{
    const char* name;
    int dialog;
    UINT key;
};

const KeyCase kKeys[] = {
    {"DialogEnterPressesDefault", IDD_BASIC, VK_RETURN},
    {"DialogEscapeCancels", IDD_BASIC, VK_ESCAPE},
    {"DialogEscapeWithoutCancelButton", IDD_NOCANCEL, VK_ESCAPE},
    {"DialogEnterWithDisabledDefault", IDD_DISABLEDDEF, VK_RETURN},
};

void RunKey(winref::Log& log, const KeyCase& c)
{
    Script s;
    s.steps = {KeyStep(c.key), EndStep(9)};
    RunDialog(log, c.dialog, s);
}

} // namespace

WINREF_TABLE(kKeys, RunKey);

WINREF_CASE(DialogTabCycle)
{
    Script s;
    Step tab = [](HWND dlg)
    {
        LogDefaultLook(dlg, {IDOK, IDCANCEL});
        Key(VK_TAB);
    };
    s.steps = {tab,
               tab,
               tab,
               tab,
               tab,
               [](HWND dlg)
               {
                   LogDefaultLook(dlg, {IDOK, IDCANCEL});
                   LogDefId(dlg);
                   EndDialog(dlg, 9);
               }};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogEnterOnFocusedButton)
{
    Script s;
    s.steps = {KeyStep(VK_TAB), KeyStep(VK_TAB), KeyStep(VK_TAB), KeyStep(VK_RETURN), EndStep(9)};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogTabSelectsEditText)
{
    Script s;
    s.init = [](HWND dlg) -> INT_PTR
    {
        SetDlgItemTextA(dlg, IDC_BASIC_EDIT, "hello");
        SetFocus(GetDlgItem(dlg, IDOK));
        return FALSE;
    };
    s.steps = {KeyStep(VK_TAB), KeyStep(VK_TAB),
               [](HWND dlg)
               {
                   LRESULT sel = SendDlgItemMessageA(dlg, IDC_BASIC_EDIT, EM_GETSEL, 0, 0);
                   wlog::Line("-- selection %d,%d", LOWORD(sel), HIWORD(sel));
                   EndDialog(dlg, 9);
               }};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogArrowsInRadioGroup)
{
    Script s;
    auto arrow = [](UINT vk)
    {
        return [vk](HWND dlg)
        {
            LogChecks(dlg, {IDC_RADIO_ONE, IDC_RADIO_TWO, IDC_RADIO_THREE});
            Key(vk);
        };
    };
    s.steps = {arrow(VK_DOWN),
               arrow(VK_DOWN),
               arrow(VK_DOWN),
               arrow(VK_UP),
               arrow(VK_RIGHT),
               [](HWND dlg)
               {
                   LogChecks(dlg, {IDC_RADIO_ONE, IDC_RADIO_TWO, IDC_RADIO_THREE});
                   EndDialog(dlg, 9);
               }};
    RunDialog(log, IDD_RADIOS, s);
}

WINREF_CASE(DialogButtonClickEnds)
{
    Script s;
    s.steps = {[](HWND dlg) { SendDlgItemMessageA(dlg, IDCANCEL, BM_CLICK, 0, 0); }, EndStep(9)};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogNextDlgCtl)
{
    Script s;
    s.steps = {
        [](HWND dlg) { SendMessageA(dlg, WM_NEXTDLGCTL, 0, FALSE); },
        [](HWND dlg) { SendMessageA(dlg, WM_NEXTDLGCTL, 1, FALSE); },
        [](HWND dlg)
        { SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDCANCEL)), TRUE); },
        [](HWND dlg)
        {
            LogDefaultLook(dlg, {IDOK, IDCANCEL});
            EndDialog(dlg, 9);
        }};
    RunDialog(log, IDD_BASIC, s);
}

WINREF_CASE(DialogItemHelpers)
{
    Script s;
    s.steps = {[](HWND dlg)
               {
                   BOOL ok = FALSE;
                   SetDlgItemInt(dlg, IDC_ITEMS_NUMBER, static_cast<UINT>(-42), TRUE);
                   char text[32] = "";
                   GetDlgItemTextA(dlg, IDC_ITEMS_NUMBER, text, sizeof text);
                   int value = static_cast<int>(GetDlgItemInt(dlg, IDC_ITEMS_NUMBER, &ok, TRUE));
                   wlog::Line("-- text \"%s\", signed %d ok=%d", text, value, ok);
                   value = static_cast<int>(GetDlgItemInt(dlg, IDC_ITEMS_NUMBER, &ok, FALSE));
                   wlog::Line("-- unsigned %d ok=%d", value, ok);
                   SetDlgItemTextA(dlg, IDC_ITEMS_TEXT, " 12x");
                   value = static_cast<int>(GetDlgItemInt(dlg, IDC_ITEMS_TEXT, &ok, TRUE));
                   wlog::Line("-- \" 12x\": %d ok=%d", value, ok);
                   SetDlgItemTextA(dlg, IDC_ITEMS_TEXT, "  77 ");
                   value = static_cast<int>(GetDlgItemInt(dlg, IDC_ITEMS_TEXT, &ok, TRUE));
                   wlog::Line("-- \"  77 \": %d ok=%d", value, ok);
                   SetDlgItemTextA(dlg, IDC_ITEMS_TEXT, "abcdefgh");
                   UINT n = GetDlgItemTextA(dlg, IDC_ITEMS_TEXT, text, 4);
                   wlog::Line("-- short buffer: %u \"%s\"", n, text);
                   CheckRadioButton(dlg, IDC_ITEMS_A, IDC_ITEMS_C, IDC_ITEMS_B);
                   LogChecks(dlg, {IDC_ITEMS_A, IDC_ITEMS_B, IDC_ITEMS_C});
                   CheckDlgButton(dlg, IDC_ITEMS_C, BST_CHECKED);
                   LogChecks(dlg, {IDC_ITEMS_A, IDC_ITEMS_B, IDC_ITEMS_C});
                   CheckRadioButton(dlg, IDC_ITEMS_A, IDC_ITEMS_C, IDC_ITEMS_A);
                   LogChecks(dlg, {IDC_ITEMS_A, IDC_ITEMS_B, IDC_ITEMS_C});
                   EndDialog(dlg, 9);
               }};
    RunDialog(log, IDD_ITEMS, s);
}
