// The scripted user of KEL_UI_SCRIPT (see win32/uiscript.h).
//
// The script runs from a thread timer of the user-interface thread, so it goes on inside the modal
// loops of the dialogs it shows. A step moves the script on before it acts: a nested loop that its
// action starts (a click that opens a dialog) plays the steps that follow, not the same one again.
#include "win32/uiscript.h"

#include "uiscript_read.h"
#include "win32/kernel.h"
#include "win32/prompt.h"
#include "win32/user.h"
#include "win32/useractions.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kel::ui
{
namespace
{

constexpr UINT kTickMs = 50;
// Long enough for a heavily loaded machine (a sweep of the simulated head takes real time): a step
// that succeeds ends the wait at once.
constexpr DWORD kWaitMs = 120000;

using Step = ScriptStep;

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Answers prompts from the script's "answer", "show" and "file" lines, the latest matching line
// first; anything else gets its default.
class ScriptPrompts : public IPromptService
{
public:
    void Answer(int result, const std::string& pattern)
    {
        std::lock_guard lock(m_mutex);
        m_rules.push_back({pattern, result, false});
    }
    void Show(const std::string& pattern)
    {
        std::lock_guard lock(m_mutex);
        m_rules.push_back({pattern, 0, true});
    }
    void File(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_files.push_back(path);
    }

    PromptReply Prompt(const PromptRequest& request) override
    {
        PromptReply reply;
        std::lock_guard lock(m_mutex);
        const bool fileDialog = request.kind == PromptKind::FileOpen ||
                                request.kind == PromptKind::FileSave || request.kind == PromptKind::Folder;
        if (fileDialog && !m_files.empty())
        {
            reply.result = IDOK;
            reply.paths = {m_files.front()};
            m_files.pop_front();
            std::fprintf(stderr, "ui script: file dialog \"%s\" answered \"%s\"\n", request.text.c_str(),
                         reply.paths.front().c_str());
            return reply;
        }
        for (auto it = m_rules.rbegin(); it != m_rules.rend(); ++it)
        {
            if (it->show)
            {
                const bool byId = IsNumber(it->pattern) && request.templateId != 0 &&
                                  request.templateId == static_cast<UINT>(std::atoi(it->pattern.c_str()));
                if (request.kind != PromptKind::Dialog || !(byId || Contains(request.caption, it->pattern)))
                    continue;
                std::fprintf(stderr, "ui script: dialog %u \"%s\" shown\n", request.templateId,
                             request.caption.c_str());
                reply.run = true;
                return reply;
            }
            if (Contains(request.text, it->pattern) || Contains(request.caption, it->pattern))
            {
                std::fprintf(stderr, "ui script: prompt \"%s\" answered %d\n", request.text.c_str(),
                             it->result);
                reply.result = it->result;
                return reply;
            }
        }
        std::fprintf(stderr, "ui script: unexpected prompt \"%s\"%s\n",
                     request.text.empty() ? request.caption.c_str() : request.text.c_str(),
                     request.kind == PromptKind::Dialog
                         ? (" (dialog " + std::to_string(request.templateId) + ")").c_str()
                         : "");
        reply.result =
            request.kind == PromptKind::MessageBox ? DefaultMessageBoxResult(request.flags) : IDCANCEL;
        return reply;
    }

private:
    struct Rule
    {
        std::string pattern;
        int result;
        bool show;
    };
    std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::deque<std::string> m_files;
};

struct Script
{
    std::vector<Step> steps;
    size_t next = 0;
    DWORD waitStart = 0;
    bool waiting = false;
    UINT_PTR timer = 0; // the thread timer that plays the steps
    ScriptPrompts prompts;
};

Script* g_script = nullptr;

// ---- Windows the steps act on

std::vector<HWND> VisibleTopLevel()
{
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param)
        {
            if (IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The visible descendants of `parent`.
std::vector<HWND> VisibleChildren(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM param)
        {
            if (IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The program's main window: the top-level window with the menu bar that nobody owns.
HWND MainWindow()
{
    const std::vector<HWND> windows = VisibleTopLevel();
    for (HWND hwnd : windows)
        if (GetWindow(hwnd, GW_OWNER) == nullptr && GetMenu(hwnd) != nullptr)
            return hwnd;
    for (HWND hwnd : windows)
        if (GetWindow(hwnd, GW_OWNER) == nullptr)
            return hwnd;
    return windows.empty() ? nullptr : windows.front();
}

// A visible control: in the active window (a dialog the script shows) first, then anywhere.
HWND Control(int id)
{
    std::vector<HWND> windows = VisibleTopLevel();
    if (HWND active = GetActiveWindow(); active != nullptr)
    {
        const auto at = std::find(windows.begin(), windows.end(), active);
        if (at != windows.end())
            std::rotate(windows.begin(), at, at + 1);
    }
    for (HWND top : windows)
        for (HWND child : VisibleChildren(top))
            if (GetDlgCtrlID(child) == id)
                return child;
    return nullptr;
}

std::string ClassOf(HWND hwnd)
{
    char name[64] = "";
    GetClassName(hwnd, name, sizeof name);
    return name;
}

bool IsClass(HWND hwnd, const char* name)
{
    return strcasecmp(ClassOf(hwnd).c_str(), name) == 0;
}

std::string WindowText(HWND hwnd)
{
    std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string RowText(HWND list, int row, int columns)
{
    std::string text;
    for (int column = 0; column < std::max(columns, 1); ++column)
    {
        char cell[256] = "";
        LVITEM item{};
        item.iSubItem = column;
        item.pszText = cell;
        item.cchTextMax = sizeof cell;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        if (column)
            text += '\t';
        text += cell;
    }
    return text;
}

int ColumnCount(HWND list)
{
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
}

// A control's text; a list view's is what its cells show, a row a line with tabs between cells.
std::string TextOf(HWND hwnd)
{
    if (ClassOf(hwnd) != WC_LISTVIEW)
        return WindowText(hwnd);
    const int columns = ColumnCount(hwnd);
    const int rows = static_cast<int>(SendMessage(hwnd, LVM_GETITEMCOUNT, 0, 0));
    std::string text;
    for (int row = 0; row < rows; ++row)
        text += RowText(hwnd, row, columns) + '\n';
    return text;
}

// The row of a list view that `which` names (a number, or text in the row); -1 when none.
int FindRow(HWND list, const std::string& which)
{
    const int rows = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    if (IsNumber(which))
        return std::atoi(which.c_str()) < rows ? std::atoi(which.c_str()) : -1;
    const int columns = ColumnCount(list);
    for (int row = 0; row < rows; ++row)
        if (Contains(RowText(list, row, columns), which))
            return row;
    return -1;
}

bool HasCaption(const std::string& text)
{
    for (HWND top : VisibleTopLevel())
    {
        if (Contains(WindowText(top), text))
            return true;
        for (HWND child : VisibleChildren(top))
            if ((GetWindowLongPtr(child, GWL_STYLE) & WS_CAPTION) == WS_CAPTION &&
                Contains(WindowText(child), text))
                return true;
    }
    return false;
}

// Where a menu item is: the drop-downs that lead to it, each with its place in the one above.
bool FindMenuItem(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>& path)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
    {
        HMENU sub = GetSubMenu(menu, i);
        if (sub == nullptr)
        {
            if (GetMenuItemID(menu, i) == id && !path.empty())
                return true;
            continue;
        }
        path.emplace_back(sub, i);
        if (FindMenuItem(sub, id, path))
            return true;
        path.pop_back();
    }
    return false;
}

// The item's state as its drop-down shows it when the user opens it now; false when the menu bar
// has no such item.
bool MenuState(UINT id, UINT& state)
{
    HWND main = MainWindow();
    HMENU bar = main ? GetMenu(main) : nullptr;
    std::vector<std::pair<HMENU, int>> path;
    if (bar == nullptr || !FindMenuItem(bar, id, path))
        return false;
    for (const auto& [menu, position] : path)
        SendMessage(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), position);
    state = GetMenuState(path.back().first, id, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1);
}

// ---- Steps

void Fail(const Step& step, const std::string& why)
{
    std::fprintf(stderr, "ui script: line %d: %s: %s\n", step.line, ShownStep(step).c_str(), why.c_str());
    g_script->next = g_script->steps.size();
    g_script->waiting = false;
    PostQuitMessage(kScriptFailureCode);
}

enum class Outcome
{
    Again, // not yet: tried again at the next tick
    Next,  // done: the next step follows at once
    Yield  // done: the program reacts before the next step
};

// A waiting step's condition: met, or the wait goes on (Again), or it ran out (a failure).
Outcome Await(const Step& step, bool met, const std::function<std::string()>& why)
{
    Script& s = *g_script;
    if (met)
    {
        s.waiting = false;
        return Outcome::Next;
    }
    if (!s.waiting)
    {
        s.waiting = true;
        s.waitStart = GetTickCount();
    }
    if (GetTickCount() - s.waitStart < kWaitMs)
        return Outcome::Again;
    Fail(step, why());
    return Outcome::Next;
}

void Click(HWND control)
{
    SetFocus(control); // a click focuses the button first
    PostMessage(control, BM_CLICK, 0, 0);
}

// Sets a control as the user would; false when it has no such item.
bool Set(HWND control, const std::string& text)
{
    if (IsClass(control, "COMBOBOX") || IsClass(control, "LISTBOX"))
        return SelectEntry(control, text);
    if (IsClass(control, "BUTTON"))
    {
        const bool want = text != "0";
        const bool checked = SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        const LONG_PTR type = GetWindowLongPtr(control, GWL_STYLE) & BS_TYPEMASK;
        if (want == checked)
            return true;
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || (type == BS_AUTORADIOBUTTON && want))
            Click(control);
        else
        {
            SendMessage(control, BM_SETCHECK, want ? BST_CHECKED : BST_UNCHECKED, 0);
            PostMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                        reinterpret_cast<LPARAM>(control));
        }
        return true;
    }
    TypeText(control, text);
    return true;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD);

// Runs a step. A step that is done has moved the script on before it acted.
Outcome RunStep(const Step& step)
{
    Script& s = *g_script;
    const int id = std::atoi(step.a.c_str());
    const auto done = [&] { ++s.next; };
    if (step.verb == "wait")
    {
        if (!s.waiting)
        {
            s.waiting = true;
            s.waitStart = GetTickCount();
        }
        // Pauses in a row are one pause, which sleeps until its end instead of ticking: a program
        // left idle behind them (a benchmark's) wakes for nothing of the script's.
        DWORD pause = 0;
        size_t after = s.next;
        for (; after < s.steps.size() && s.steps[after].verb == "wait"; ++after)
            pause += static_cast<DWORD>(std::atoi(s.steps[after].a.c_str()));
        const DWORD passed = GetTickCount() - s.waitStart;
        if (passed < pause)
        {
            SetTimer(nullptr, s.timer, pause - passed, Tick);
            return Outcome::Again;
        }
        s.waiting = false;
        SetTimer(nullptr, s.timer, kTickMs, Tick);
        s.next = after;
        return Outcome::Yield;
    }
    if (step.verb == "answer" || step.verb == "show" || step.verb == "file")
    {
        done();
        if (step.verb == "answer")
            s.prompts.Answer(id, Unescape(step.b));
        else if (step.verb == "show")
            s.prompts.Show(Unescape(step.a + (step.b.empty() ? "" : " " + step.b)));
        else
            s.prompts.File(Unescape(step.a + (step.b.empty() ? "" : " " + step.b)));
        return Outcome::Next;
    }
    if (step.verb == "command" || step.verb == "close")
    {
        HWND main = MainWindow();
        const Outcome o = Await(step, main != nullptr, [] { return "the program has no main window"; });
        if (o != Outcome::Next || main == nullptr)
            return o;
        done();
        if (step.verb == "close" && g_script->next == g_script->steps.size())
        {
            // The last step: nothing follows that could answer what the close asks, so the close is
            // played to its end here, and a program it leaves running is ended, not left for nobody.
            SendMessage(main, WM_CLOSE, 0, 0);
            if (IsWindow(main) && IsWindowVisible(main))
            {
                std::fprintf(stderr,
                             "ui script: line %d: close: the program still runs after the last step\n",
                             step.line);
                PostQuitMessage(kScriptFailureCode);
            }
            return Outcome::Next;
        }
        PostMessage(main, step.verb == "close" ? WM_CLOSE : WM_COMMAND,
                    step.verb == "close" ? 0 : MAKEWPARAM(id, 0), 0);
        return Outcome::Yield;
    }
    if (step.verb == "menu")
    {
        const std::string& want = step.b; // one of the four states: the script was checked when read
        UINT state = 0;
        const bool found = MenuState(static_cast<UINT>(id), state);
        const bool grayed = (state & (MF_GRAYED | MF_DISABLED)) != 0;
        const bool checked = (state & MF_CHECKED) != 0;
        const bool met = found && (want == "enabled"    ? !grayed
                                   : want == "disabled" ? grayed
                                   : want == "checked"  ? checked
                                                        : !checked);
        const Outcome o = Await(step, met,
                                [&]
                                {
                                    return found ? std::string("the item is ") +
                                                       (grayed ? "disabled" : "enabled") +
                                                       (checked ? ", checked" : ", unchecked")
                                                 : std::string("the menu bar has no such item");
                                });
        if (o == Outcome::Next)
            done();
        return o;
    }
    if (step.verb == "window")
    {
        const std::string want = Unescape(step.a + (step.b.empty() ? "" : " " + step.b));
        const Outcome o = Await(step, HasCaption(want), [] { return "no such window"; });
        if (o == Outcome::Next)
            done();
        return o;
    }

    HWND control = Control(id);
    if (step.verb == "expect")
    {
        const std::string want = Unescape(step.b);
        const Outcome o =
            Await(step, control && Contains(TextOf(control), want),
                  [&] { return control ? "the text is \"" + TextOf(control) + "\"" : "no such control"; });
        if (o == Outcome::Next)
            done();
        return o;
    }
    if (step.verb == "click")
    {
        const bool ready = control && IsWindowEnabled(control);
        const Outcome o =
            Await(step, ready, [&] { return control ? "the button stays disabled" : "no such control"; });
        if (o != Outcome::Next || !ready)
            return o;
        done();
        Click(control);
        return Outcome::Yield;
    }
    if (step.verb == "select")
    {
        const int row = control ? FindRow(control, Unescape(step.b)) : -1;
        const Outcome o =
            Await(step, row >= 0, [&] { return control ? "the list has no such row" : "no such control"; });
        if (o != Outcome::Next || row < 0)
            return o;
        done();
        // That row alone, as a click on it selects it.
        LVITEM item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(control, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(control, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return Outcome::Yield;
    }
    if (step.verb != "set" && step.verb != "type")
    {
        Fail(step, "unknown step");
        return Outcome::Next;
    }
    const Outcome o = Await(step, control != nullptr, [] { return "no such control"; });
    if (o != Outcome::Next || control == nullptr)
        return o;
    done();
    if (step.verb == "set")
    {
        if (!Set(control, Unescape(step.b)))
            Fail(step, "the control has no such item");
    }
    else
    {
        SetFocus(control);
        for (char c : Unescape(step.b))
            SendMessage(control, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    return Outcome::Yield;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD)
{
    Script& s = *g_script;
    while (s.next < s.steps.size())
    {
        const Step step = s.steps[s.next];
        if (!s.waiting)
            std::fprintf(stderr, "ui script: %s\n", ShownStep(step).c_str());
        const Outcome outcome = RunStep(step);
        if (outcome != Outcome::Next)
            return;
    }
    KillTimer(nullptr, timer);
}

} // namespace

bool StartScriptFromEnvironment()
{
    const char* path = std::getenv("KEL_UI_SCRIPT");
    if (!path || !*path)
        return true;
    std::vector<std::string> faults;
    auto script = std::make_unique<Script>();
    script->steps = ReadScript(path, faults);
    for (const auto& fault : faults)
        std::fprintf(stderr, "ui script: %s\n", fault.c_str());
    if (!faults.empty())
        return false;
    g_script = script.release(); // lives as long as the program
    // Answers and shows at the top of the script hold from the start: the program may prompt before
    // its message loop runs (a start-up picture, for one).
    while (g_script->next < g_script->steps.size() && (g_script->steps[g_script->next].verb == "answer" ||
                                                       g_script->steps[g_script->next].verb == "show"))
    {
        const Step step = g_script->steps[g_script->next];
        std::fprintf(stderr, "ui script: %s\n", ShownStep(step).c_str());
        RunStep(step);
    }
    SetPromptService(&g_script->prompts);
    g_script->timer = SetTimer(nullptr, 0, kTickMs, Tick);
    return true;
}

} // namespace kel::ui
