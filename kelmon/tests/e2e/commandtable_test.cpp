// Every command of the instrument window's menus and toolbars, end to end on the real program and
// the simulated head, on each display kind and split layout: whether the menu offers it (the update
// handlers through the real frame, as an opened menu and the toolbars ask them) and, for each
// offered one, what it does: the dialog it opens (cancelled through its own Cancel), the message
// or file prompt it shows, or the state it changes. A command that is offered and does nothing
// fails, unless its row says why nothing is right there. Then a double-click on each axis, its
// labels, each title and the trace opens that object's editor.
#include "KelmonE2eTest.h"

#include "analysis/Gas.h"
#include "analysis/Library.h"
#include "dialogs/LibrarySearchDlg.h"
#include "dialogs/PeakTuningDlg.h"
#include "displays/AnalogDisplay.h"
#include "displays/BarChartDisplay.h"
#include "displays/Display.h"
#include "displays/LeakDisplay.h"
#include "displays/LibDisplay.h"
#include "displays/PanelDisplay.h"
#include "displays/PvsTDisplay.h"
#include "displays/TableDisplay.h"
#include "doc/ModeTable.h"
#include "doc/SplitLayouts.h"
#include "foundation/AppUiState.h"
#include "scans/LeakScans.h"
#include "scans/Scan.h"
#include "settings/AppSettings.h"
#include "testkit/Clipboard.h"
#include "testkit/FakeClock.h"
#include "testkit/Image.h"
#include "tests/TestCmdUI.h"

#include <plotkit.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using kel::PromptKind;
using kel::testkit::DialogDriver;
using kel::testkit::UiTest;

// Display kind codes and modes as the document keeps them.
enum Kind
{
    kAnalog = 1,
    kLeak = 2,
    kTable = 3,
    kPvsT = 4,
    kBar = 5,
    kPanel = 6,
    kSplit = 7,
    kLibrary = 8,
};
constexpr int kNoSplit = 8;

int KindOfMode(int mode)
{
    static const int kinds[] = {kAnalog, kBar, kTable, kPvsT, kLeak, kPanel, 0, kLibrary};
    return mode >= 0 && mode <= 7 ? kinds[mode] : 0;
}

// A display kind or split layout and the menu commands that show it in a new window.
struct Layout
{
    const char* name;
    std::vector<UINT> recipe;
    int mode;
    int second = kNoSplit;

    bool IsSplit() const { return second != kNoSplit; }
    int Kind() const { return IsSplit() ? kSplit : KindOfMode(mode); }
    bool Is(int kind) const { return Kind() == kind; }
    // The split scan runs both panes; a layout with the library below keeps the mode's own scan.
    bool SplitScan() const { return IsSplit() && second != 7; }
    bool HasScan() const { return mode != 7; }
    int Panes() const { return IsSplit() ? 2 : 1; }
    std::string Expected() const
    {
        return std::to_string(Kind()) + "/" + std::to_string(mode) + "/" + std::to_string(second);
    }
};

const Layout kLayouts[] = {
    {"analog", {ID_MODE_ANALOG}, 0},
    {"histogram", {ID_MODE_HISTOGRAM}, 1},
    {"table", {ID_MODE_TABLE}, 2},
    {"pvst", {ID_MODE_PVST}, 3},
    {"leak", {ID_MODE_LEAKTEST}, 4},
    {"annunciator", {ID_MODE_ANNUNCIATOR}, 5},
    {"library", {ID_MODE_LIBRARY}, 7},
    {"analog_over_analog", {ID_MODE_ANALOG, ID_SPLIT_ANALOG}, 0, 0},
    {"analog_over_table", {ID_MODE_ANALOG, ID_SPLIT_TABLE}, 0, 2},
    {"analog_over_pvst", {ID_MODE_ANALOG, ID_SPLIT_PVST}, 0, 3},
    {"histogram_over_histogram", {ID_MODE_HISTOGRAM, ID_SPLIT_HISTOGRAM}, 1, 1},
    {"histogram_over_table", {ID_MODE_HISTOGRAM, ID_SPLIT_TABLE}, 1, 2},
    {"histogram_over_pvst", {ID_MODE_HISTOGRAM, ID_SPLIT_PVST}, 1, 3},
    {"pvst_over_table", {ID_MODE_PVST, ID_SPLIT_TABLE}, 3, 2},
    {"analog_over_library", {ID_MODE_ANALOG, ID_SPLIT_LIBRARY}, 0, 7},
    {"histogram_over_library", {ID_MODE_HISTOGRAM, ID_SPLIT_LIBRARY}, 1, 7},
    {"pvst_over_library", {ID_MODE_PVST, ID_SPLIT_LIBRARY}, 3, 7},
    {"table_over_library", {ID_MODE_TABLE, ID_SPLIT_LIBRARY}, 2, 7},
};

// Rows the program does not yet live up to, with what is missing; they are listed, not run.
struct Missing
{
    const char* layout; // nullptr: every layout
    UINT command;
    const char* reason;
};
const std::vector<Missing> kKnownMissing = {};

// A prompt a command shows: a dialog by template, or a message box or common dialog whose text
// or caption contains `text`.
struct Shown
{
    PromptKind kind;
    UINT dialog = 0;
    std::string text; // for a dialog: the template's name, when it has one
};
Shown Dialog(UINT id)
{
    return {PromptKind::Dialog, id, ""};
}
// A dialog of the charting libraries, whose templates go by name.
Shown Named(const std::string& name)
{
    return {PromptKind::Dialog, 0, name};
}
Shown Message(const std::string& text)
{
    return {PromptKind::MessageBox, 0, text};
}
Shown Common(PromptKind kind, const std::string& text = "")
{
    return {kind, 0, text};
}
std::vector<Shown> Times(int n, const std::vector<Shown>& shown)
{
    std::vector<Shown> all;
    for (int i = 0; i < n; ++i)
        all.insert(all.end(), shown.begin(), shown.end());
    return all;
}

std::string Describe(const kel::PromptRequest& r)
{
    if (r.kind == PromptKind::Dialog)
        return "dialog " + (r.templateName.empty() ? std::to_string(r.templateId) : r.templateName);
    return std::string(kel::PromptKindName(r.kind)) + " \"" + (r.text.empty() ? r.caption : r.text) + "\"";
}
std::string Describe(const Shown& s)
{
    if (s.kind == PromptKind::Dialog)
        return "dialog " + (s.text.empty() ? std::to_string(s.dialog) : s.text);
    return std::string(kel::PromptKindName(s.kind)) + " \"" + s.text + "\"";
}
bool Matches(const Shown& s, const kel::PromptRequest& r)
{
    if (s.kind != r.kind)
        return false;
    if (s.kind == PromptKind::Dialog)
        return s.text.empty() ? r.templateName.empty() && r.templateId == s.dialog : r.templateName == s.text;
    return r.text.find(s.text) != std::string::npos || r.caption.find(s.text) != std::string::npos;
}

// Answers every prompt as a user who looks and backs out: a dialog runs and gets its own Cancel
// (or is closed), a message box gets No or Cancel where it has them, a file, colour, font or
// print dialog is cancelled. Every prompt is kept.
class BackingOut : public kel::IPromptService
{
public:
    BackingOut() { m_previous = kel::SetPromptService(this); }
    ~BackingOut() override { kel::SetPromptService(m_previous); }
    BackingOut(const BackingOut&) = delete;
    BackingOut& operator=(const BackingOut&) = delete;

    kel::PromptReply Prompt(const kel::PromptRequest& r) override
    {
        seen.push_back(r);
        kel::PromptReply reply;
        reply.result = IDCANCEL;
        if (r.kind == PromptKind::MessageBox)
        {
            const std::vector<int> buttons = kel::MessageBoxButtons(r.flags);
            reply.result = buttons.front();
            for (int b : buttons)
                if (b == IDNO || b == IDCANCEL)
                    reply.result = b;
        }
        else if (r.kind == PromptKind::Dialog)
        {
            reply.run = true;
            reply.drive = [](HWND dialog)
            {
                HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
                if (cancel != nullptr && ::IsWindowEnabled(cancel))
                    DialogDriver(dialog).Click(IDCANCEL);
                else
                    ::PostMessage(dialog, WM_CLOSE, 0, 0);
            };
        }
        return reply;
    }

    std::vector<kel::PromptRequest> seen;

private:
    kel::IPromptService* m_previous = nullptr;
};

using Probe = std::function<std::string()>;

// What one command does on one layout.
struct Row
{
    UINT command = 0;
    bool offered = true;
    std::vector<Shown> shows;     // the prompts, in order
    Probe probe;                  // the state it changes
    std::string to;               // that state afterwards ("" any other than before)
    std::string from;             // that state before, when it matters
    std::function<void()> prep;   // sets the stage first
    std::function<bool()> settle; // what the change waits for
    const char* idle = nullptr;   // why doing nothing is right here

    Row& Prep(std::function<void()> f)
    {
        prep = std::move(f);
        return *this;
    }
    Row& Settle(std::function<bool()> f)
    {
        settle = std::move(f);
        return *this;
    }
    Row& From(std::string before)
    {
        from = std::move(before);
        return *this;
    }
    Row& And(Probe p, std::string after = "")
    {
        probe = std::move(p);
        to = std::move(after);
        return *this;
    }
};

Row Off(UINT id)
{
    Row r;
    r.command = id;
    r.offered = false;
    return r;
}
Row Opens(UINT id, std::vector<Shown> shows)
{
    Row r;
    r.command = id;
    r.shows = std::move(shows);
    return r;
}
Row Opens(UINT id, UINT dialog)
{
    return Opens(id, {Dialog(dialog)});
}
Row Changes(UINT id, Probe probe, std::string to = "")
{
    Row r;
    r.command = id;
    r.probe = std::move(probe);
    r.to = std::move(to);
    return r;
}
Row Idle(UINT id, const char* why)
{
    Row r;
    r.command = id;
    r.idle = why;
    return r;
}

// A chart object the user double-clicks: where it lives and the editor it opens.
struct Target
{
    std::string what;
    GrDesc* graph;
    int object;
    std::vector<Shown> shows;
    bool thin = false;           // drawn only where there is data: a trace, bars
    std::set<int> alike;         // objects that are the same thing to the user (the rows of bars)
    std::function<bool()> opens; // the window it opens instead of a modal one

    Target(std::string w, GrDesc* g, int o, std::vector<Shown> s, bool t = false, std::set<int> a = {})
        : what(std::move(w)), graph(g), object(o), shows(std::move(s)), thin(t), alike(std::move(a))
    {
    }
};

// The menu commands that follow a column of the table of kinds: offered exactly where what the
// document shows offers it.
const struct
{
    Offer offer;
    const char* column;
    std::vector<UINT> commands;
} kOfferCommands[] = {
    {kOfferLogScale, "log scale", {ID_GRAPH_LINEAR, ID_GRAPH_LOG}},
    {kOfferAxisEditors, "axis editors", {ID_GRAPH_YAXIS, ID_GRAPH_YAXIS_LABELS, ID_GRAPH_XAXIS, ID_GRAPH_XAXIS_LABELS}},
    {kOfferTitle, "title", {ID_GRAPH_TITLE, ID_GRAPH_TRACES}},
    {kOfferAlarmLines, "alarm lines", {ID_GRAPH_ALARM_LINES}},
    {kOfferWindowBackground, "window background", {ID_GRAPH_WINDOW_BKGND}},
    {kOfferGraphBackground, "graph background", {ID_GRAPH_GRAPH_BKGND}},
    {kOfferLegend, "legend", {ID_VIEW_LEGENDS}},
    {kOfferTimeStamp, "time stamp", {ID_GRAPH_TIME_STAMP}},
    {kOfferCursor, "cursor", {ID_UTIL_CURSOR, ID_UTIL_CURSOR_PROPS}},
    {kOfferScanLogs, "scan logs", {ID_FILE_OPEN_SCAN_LOGS}},
    {kOfferBackground, "background", {ID_UTIL_BACKGROUND}},
    {kOfferAnalysis, "analysis", {ID_UTIL_ANALYZE, ID_UTIL_ANALYZE_SETTINGS}},
    {kOfferLeakAudio, "leak audio", {ID_UTIL_LEAK_AUDIO}},
    {kOfferTotalPressure, "total pressure", {ID_UTIL_TOTAL_PRESSURE}},
    {kOfferLibraryItems, "library items", {ID_VIEW_NEXT_ITEM, ID_VIEW_PREV_ITEM}},
};

// The Scan menu's parameter editors by the table's parameter column, with the dialog each opens
// (on a split display that shows the kind twice, the dialog of both panes).
const struct
{
    KindRow::Parameters editor;
    UINT command;
    UINT dialog;
    UINT bothPanes;
} kEditors[] = {
    {KindRow::kAnalogParameters, ID_SCAN_ANALOG_PARAMS, IDD_SCAN_PARAMETERS, IDD_DUAL_SCAN_PARAMETERS},
    {KindRow::kHistogramParameters, ID_SCAN_HIST_PARAMS, IDD_SCAN_PARAMETERS, IDD_DUAL_SCAN_PARAMETERS},
    {KindRow::kChannelParameters, ID_SCAN_TABLE_PARAMS, IDD_CHANNEL_PARAMETERS, IDD_CHANNEL_PARAMETERS},
    {KindRow::kLeakParameters, ID_SCAN_LEAK_PARAMS, IDD_LEAK_TEST_SETUP, IDD_LEAK_TEST_SETUP},
    {KindRow::kLibraryParameters, ID_SCAN_LIB_PARAMS, IDD_LIB_SCAN_PARAMETERS, IDD_LIB_SCAN_PARAMETERS},
};

// The dialog Data Acquisition Frequency opens by the table's schedule column.
UINT ScheduleDialog(KindRow::Schedule schedule)
{
    switch (schedule)
    {
    case KindRow::kPeriodSchedule:
        return IDD_SCAN_PERIOD;
    case KindRow::kLeakSchedule:
        return IDD_LEAK_TEST_SCHEDULE;
    case KindRow::kScanSchedule:
        return IDD_SCAN_SCHEDULE;
    case KindRow::kNoSchedule:
        break;
    }
    return 0;
}

const UINT kSplitCommands[] = {ID_SPLIT_ANALOG, ID_SPLIT_HISTOGRAM, ID_SPLIT_TABLE, ID_SPLIT_PVST, ID_SPLIT_LIBRARY};

class CommandTableTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<Layout>
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        ConnectSoft0(doc);
        FilamentOn(doc);
        prompts.reset();
        // The settings store starts empty, as a new user's does.
        ASSERT_NO_FATAL_FAILURE(EnterLayout());
    }
    void TearDown() override
    {
        if (CKelDoc* d = GetActiveKelDoc())
        {
            StopScan(d);
            d->SetModifiedFlag(FALSE);
        }
        KelmonE2eTest::TearDown();
    }

    const Layout& L() const { return GetParam(); }

    // The layout's commands, given from the menu as the user does.
    void EnterLayout()
    {
        BackingOut user;
        for (UINT id : L().recipe)
            Command(id);
        UiTest::Pump(0);
        doc = GetActiveKelDoc();
        ASSERT_EQ(WhereAmI(), L().Expected()) << "prompts: " << Prompts(user);
        ASSERT_TRUE(user.seen.empty()) << Prompts(user);
    }
    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }

    static std::string Prompts(const BackingOut& user)
    {
        std::string all;
        for (const kel::PromptRequest& r : user.seen)
            all += "[" + Describe(r) + "] ";
        return all;
    }

    // ---- What the commands change

    std::string WhereAmI() const
    {
        CDisplay* d = doc->GetCurrentDisplay();
        return (d ? std::to_string(d->GetKind()) : std::string("none")) + "/" +
               std::to_string(doc->GetModeWords().mode) + "/" +
               std::to_string(doc->GetModeWords().secondMode);
    }
    std::vector<CDisplay*> Panes() const
    {
        CDisplay* d = doc->GetCurrentDisplay();
        if (d != nullptr && d->GetPane(0) != nullptr)
            return {d->GetPane(0), d->GetPane(1)};
        return {d};
    }
    // What the chart shows: every visible object of every graph of the shown pages, with the
    // ranges of the axes and the texts.
    std::string Chart() const
    {
        std::string all;
        for (CDisplay* pane : Panes())
        {
            PgDesc* page = pane != nullptr ? pane->GetPage() : nullptr;
            for (int slot = 0; page != nullptr && slot < page->graphCount; ++slot)
            {
                GrDesc* g = GetGrDescNum(page, slot);
                for (int n = 1; g != nullptr && g->objects != nullptr && n <= g->capacity; ++n)
                {
                    if (g->objects[n - 1] == nullptr)
                        continue;
                    const ObjDesc* o = GetObjDesc(g, n, nullptr);
                    if (o == nullptr || !o->visible)
                        continue;
                    char item[160];
                    std::snprintf(item, sizeof item, "|%d.%d.%d", slot, n, o->type);
                    all += item;
                    if (o->type == 10)
                    {
                        float from = 0, to = 0, at = 0;
                        WGGetAxisRange(g, n, &from, &to, &at);
                        std::snprintf(item, sizeof item, " %g..%g", from, to);
                        all += item;
                    }
                    else if (o->type == 12)
                    {
                        const char* text = WGGetString(g, n, 0);
                        all += std::string(" ") + (text != nullptr ? text : "");
                    }
                }
            }
        }
        return all;
    }
    std::string LogScale() const
    {
        std::string all;
        for (CDisplay* pane : Panes())
            all += std::to_string(pane->IsLogScale());
        return all;
    }
    std::string CursorShown() const
    {
        std::string all;
        for (CDisplay* pane : Panes())
            all += std::to_string(pane->IsCursorShown());
        return all;
    }
    // Whether a chart window waits to be painted again.
    std::string Invalidated() const
    {
        std::string all;
        for (CDisplay* pane : Panes())
        {
            GrDesc* g = pane->GetGraph();
            HWND window = g != nullptr ? g->window : nullptr;
            HWND page = pane->GetPage() != nullptr ? WGGetPageWindow(pane->GetPage()) : nullptr;
            all += (window && ::GetUpdateRect(window, nullptr, FALSE)) ||
                           (page && ::GetUpdateRect(page, nullptr, FALSE))
                       ? "1"
                       : "0";
        }
        return all;
    }
    static bool Visible(CWnd* window)
    {
        return window != nullptr && ::IsWindowVisible(window->GetSafeHwnd());
    }
    // How many of the program's own windows float beside the main window (the modeless dialogs).
    int FloatingWindows() const
    {
        struct Count
        {
            HWND main;
            int n;
        } count{app.m_pMainWnd->GetSafeHwnd(), 0};
        ::EnumWindows(
            [](HWND window, LPARAM data)
            {
                auto* c = reinterpret_cast<Count*>(data);
                if (window != c->main && ::IsWindowVisible(window))
                    ++c->n;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count.n;
    }
    std::string ParameterWindow() const
    {
        return std::to_string(CAppUiState::GetInstance()->m_bParamDlgShown) +
               (FloatingWindows() > 0 ? " shown" : "");
    }
    std::string ScheduleWindow() const
    {
        return std::to_string(CAppUiState::GetInstance()->m_bScheduleDlgShown) +
               (FloatingWindows() > 0 ? " shown" : "");
    }
    std::string Defaults() const
    {
        CAppSettings* s = CAppSettings::GetInstance();
        return std::to_string(s->m_analogPlotColor) + "/" + std::to_string(s->m_tablePlotColor) + "/" +
               std::to_string(s->m_leakBkgndColor);
    }
    std::string Head(bool highVoltage) const
    {
        return std::to_string(highVoltage ? doc->GetHead()->GetHighVoltageState()
                                          : doc->GetHead()->GetFilamentState());
    }
    std::string ChildMaximized() const
    {
        BOOL maximized = FALSE;
        dynamic_cast<CMDIFrameWnd*>(app.m_pMainWnd)->MDIGetActive(&maximized);
        return maximized ? "maximized" : "restored";
    }
    int ViewCount() const
    {
        int n = 0;
        for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr; doc->GetNextView(pos))
            ++n;
        return n;
    }

    // The print preview window's pages ("2 pages"; "none" without one), closing it.
    static std::string PreviewShown()
    {
        for (CPrintPreviewWnd* preview : PreviewWindows())
        {
            const int pages = preview->GetPageCount();
            preview->SendMessage(WM_COMMAND, MAKEWPARAM(AFX_ID_PREVIEW_CLOSE, BN_CLICKED), 0);
            UiTest::Pump(0);
            return std::to_string(pages) + (pages == 1 ? " page" : " pages");
        }
        return "none";
    }
    static std::vector<CPrintPreviewWnd*> PreviewWindows()
    {
        std::vector<CPrintPreviewWnd*> found;
        ::EnumWindows(
            [](HWND window, LPARAM data)
            {
                if (auto* p = dynamic_cast<CPrintPreviewWnd*>(CWnd::FromHandlePermanent(window)))
                    reinterpret_cast<std::vector<CPrintPreviewWnd*>*>(data)->push_back(p);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // ---- The table

    Row Scaled(UINT id, std::function<void()> prep) const
    {
        if (L().Is(kTable) || L().Is(kPanel))
            return Idle(id, "the table and the panel have no axis to move; the item is never disabled");
        return Changes(id, [this] { return Chart(); }).Prep(std::move(prep));
    }

    std::map<UINT, Row> Rows()
    {
        const Layout& l = L();
        const bool lib = l.Is(kLibrary), table = l.Is(kTable), panel = l.Is(kPanel), leak = l.Is(kLeak),
                   pvst = l.Is(kPvsT), split = l.IsSplit();
        const bool spectrumOnTop = l.mode == 0 || l.mode == 1;
        const bool libraryShown = lib || l.second == 7;
        const bool cursorMode = l.mode == 0 || l.mode == 1 || l.mode == 3 || l.mode == 4 || l.mode == 7;
        const bool pvstShown = l.mode == 3 || l.second == 3;
        int chartPanes = 0; // the panes with a plot area of their own
        for (int mode : {l.mode, l.second})
            if (mode != kNoSplit && mode != 2)
                ++chartPanes;
        const auto fullScale = [this] { Command(ID_VIEW_FULL_SCALE); };
        const auto zoomedIn = [this]
        {
            Command(ID_VIEW_FULL_SCALE);
            Command(ID_VIEW_ZOOM_IN);
        };
        const auto unmodified = [this] { doc->SetModifiedFlag(FALSE); };
        const auto modified = [this] { doc->SetModifiedFlag(TRUE); };
        const auto maximized = [this] { Frame()->MDIMaximize(Frame()->MDIGetActive()); };

        std::vector<Row> rows = {
            // File
            Changes(
                ID_FILE_NEW, [] { return std::to_string(CKelDoc::GetOpenDocumentCount()); }, "2"),
            Opens(ID_FILE_OPEN, {Common(PromptKind::FileOpen)}),
            Opens(ID_FILE_CLOSE, {Message("Save changes")})
                .Prep(modified)
                .And([] { return std::to_string(CKelDoc::GetOpenDocumentCount()); }, "1"),
            Opens(ID_FILE_SAVE, {Common(PromptKind::FileSave)}),
            Opens(ID_FILE_SAVE_AS, {Common(PromptKind::FileSave)}),
            lib ? Idle(ID_FILE_SCAN_LOGGING,
                       "the library mode runs no scan to log; the item is never disabled")
                : Opens(ID_FILE_SCAN_LOGGING, spectrumOnTop ? IDD_LOGGING_SETTINGS : IDD_DYNAMIC_LOGGING),
            pvst || leak || panel || lib || (l.mode == 3 && l.second == 7)
                ? Off(ID_FILE_OPEN_SCAN_LOGS)
                : Opens(ID_FILE_OPEN_SCAN_LOGS,
                        Times(l.SplitScan() && !pvstShown ? 2 : 1, {Common(PromptKind::FileOpen)})),
            Off(ID_FILE_SAVE_SCAN_LOGS),
            lib ? Off(ID_FILE_SAVE_ASCII)
                : Opens(ID_FILE_SAVE_ASCII, Times(l.SplitScan() ? 2 : 1, {Common(PromptKind::FileSave)})),
            Opens(ID_FILE_SAVE_METAFILE, Times(l.Panes(), {Common(PromptKind::FileSave, "Metafile"),
                                                           Message("A metafile was not saved.")})),
            Changes(ID_FILE_DEFAULT_LAYOUT, [this] { return Defaults(); })
                .Prep(
                    []
                    {
                        CAppSettings* s = CAppSettings::GetInstance();
                        s->m_analogPlotColor = s->m_tablePlotColor = s->m_leakBkgndColor =
                            CAppSettings::kNoColour;
                    }),
            Opens(ID_FILE_PRINT_GRAPH, Times(l.Panes(), {Common(PromptKind::FileSave, "Print Output")})),
            // The view's own Print Preview: a preview window of what Print prints, a page per pane,
            // asking for nothing (the probe closes it again).
            Changes(
                ID_FILE_PRINT_PREVIEW, [] { return PreviewShown(); },
                std::to_string(l.Panes()) + (l.Panes() == 1 ? " page" : " pages")),
            Opens(ID_FILE_PRINT_SETUP, {Common(PromptKind::PrintSetup)}),
            Opens(ID_FILE_PRINT_OPTIONS, IDD_PRINTING_OPTIONS),
            Off(ID_FILE_MRU_FILE1),
            Opens(ID_APP_EXIT, {Message("Save changes")})
                .Prep(modified)
                .And([this] { return std::to_string(::IsWindow(Frame()->GetSafeHwnd())); }, "1"),
            // Edit
            Changes(ID_EDIT_COPY_GRAPH, [this] { return std::to_string(clipboard.Changes()); }),
            lib ? Off(ID_EDIT_CLEAR_DATA)
                : Changes(
                      ID_EDIT_CLEAR_DATA, [this] { return std::to_string(doc->IsModified()); }, "1")
                      .Prep(unmodified),
            // View
            Scaled(ID_VIEW_ZOOM_IN, fullScale),
            Scaled(ID_VIEW_ZOOM_OUT, zoomedIn),
            Scaled(ID_VIEW_PAN_LEFT, zoomedIn),
            Scaled(ID_VIEW_PAN_RIGHT, zoomedIn),
            Scaled(ID_VIEW_FULL_SCALE, zoomedIn),
            libraryShown ? Changes(ID_VIEW_NEXT_ITEM,
                                   [this] { return std::to_string(doc->GetLibrary()->GetCurrentGas()); })
                         : Off(ID_VIEW_NEXT_ITEM),
            libraryShown ? Changes(ID_VIEW_PREV_ITEM,
                                   [this] { return std::to_string(doc->GetLibrary()->GetCurrentGas()); })
                         : Off(ID_VIEW_PREV_ITEM),
            pvst ? Changes(ID_VIEW_LEGENDS,
                           [this] {
                               return std::to_string(
                                   dynamic_cast<CPvsTDisplay*>(doc->GetCurrentDisplay())->IsLegendShown());
                           })
                 : Off(ID_VIEW_LEGENDS),
            Changes(
                ID_VIEW_CONTROL_BAR, [this] { return std::to_string(Visible(&Frame()->GetChartToolBar())); },
                "0"),
            Changes(
                ID_VIEW_TIME_AXIS_BAR, [this] { return std::to_string(Visible(&Frame()->GetScanBar())); },
                "1"),
            // Graph
            libraryShown && split ? Changes(ID_GRAPH_AUTOSCALE, [this] { return Chart(); })
                                  : Off(ID_GRAPH_AUTOSCALE),
            lib ? Off(ID_GRAPH_UNITS) : Opens(ID_GRAPH_UNITS, IDD_GLOBAL_UNITS),
            table || panel ? Off(ID_GRAPH_LINEAR)
                           : Changes(ID_GRAPH_LINEAR, [this] { return LogScale(); })
                                 .Prep([this] { Command(ID_GRAPH_LOG); }),
            table || panel ? Off(ID_GRAPH_LOG)
                           : Changes(ID_GRAPH_LOG, [this] { return LogScale(); })
                                 .Prep([this] { Command(ID_GRAPH_LINEAR); }),
            panel || split ? Off(ID_GRAPH_TITLE) : Opens(ID_GRAPH_TITLE, IDD_TEXT_PARAMETERS),
            table || panel || split ? Off(ID_GRAPH_YAXIS) : Opens(ID_GRAPH_YAXIS, IDD_Y_AXIS),
            table || panel || split ? Off(ID_GRAPH_YAXIS_LABELS)
                                    : Opens(ID_GRAPH_YAXIS_LABELS, IDD_AXIS_LABELS),
            table || panel || split ? Off(ID_GRAPH_XAXIS) : Opens(ID_GRAPH_XAXIS, IDD_X_AXIS),
            table || panel || split ? Off(ID_GRAPH_XAXIS_LABELS)
                                    : Opens(ID_GRAPH_XAXIS_LABELS, IDD_AXIS_LABELS),
            panel || split      ? Off(ID_GRAPH_TRACES)
            : table             ? Opens(ID_GRAPH_TRACES, IDD_TRACE_COLOR)
            : l.Is(kBar) || lib ? Opens(ID_GRAPH_TRACES, {Common(PromptKind::Color)})
                                : Opens(ID_GRAPH_TRACES, IDD_TRACE_LINE_PROPERTIES),
            leak ? Opens(ID_GRAPH_ALARM_LINES, IDD_ALARM_LINES) : Off(ID_GRAPH_ALARM_LINES),
            panel ? Off(ID_GRAPH_WINDOW_BKGND)
                  : Opens(ID_GRAPH_WINDOW_BKGND, Times(l.Panes(), {Common(PromptKind::Color)})),
            panel || table ? Off(ID_GRAPH_GRAPH_BKGND)
                           : Opens(ID_GRAPH_GRAPH_BKGND, Times(chartPanes, {Common(PromptKind::Color)})),
            panel || leak || lib ? Off(ID_GRAPH_TIME_STAMP)
                                 : Changes(ID_GRAPH_TIME_STAMP, [this] { return Chart(); }),
            Changes(ID_GRAPH_REDRAW, [this] { return Invalidated(); }),
        };

        // Mode: each switches to its pair of display and scan; the mode in force stays.
        const std::pair<UINT, int> modes[] = {
            {ID_MODE_ANALOG, 0},   {ID_MODE_HISTOGRAM, 1},   {ID_MODE_TABLE, 2},  {ID_MODE_PVST, 3},
            {ID_MODE_LEAKTEST, 4}, {ID_MODE_ANNUNCIATOR, 5}, {ID_MODE_LIBRARY, 7}};
        for (const auto& [id, mode] : modes)
        {
            if (!split && l.mode == mode)
                rows.push_back(Idle(id, "the mode in force stays as it is"));
            else
                rows.push_back(Changes(
                    id, [this] { return WhereAmI(); },
                    std::to_string(KindOfMode(mode)) + "/" + std::to_string(mode) + "/8"));
        }
        // Split: from a single display, the pair of panes of the split table.
        const struct
        {
            UINT id;
            std::map<int, std::pair<int, int>> from; // display kind -> mode and second mode
        } splits[] = {
            {ID_SPLIT_ANALOG, {{kAnalog, {0, 0}}, {kTable, {0, 2}}, {kPvsT, {0, 3}}}},
            {ID_SPLIT_HISTOGRAM, {{kBar, {1, 1}}, {kTable, {1, 2}}, {kPvsT, {1, 3}}}},
            {ID_SPLIT_TABLE, {{kAnalog, {0, 2}}, {kBar, {1, 2}}, {kPvsT, {3, 2}}}},
            {ID_SPLIT_PVST, {{kAnalog, {0, 3}}, {kBar, {1, 3}}, {kTable, {3, 2}}}},
            {ID_SPLIT_LIBRARY, {{kAnalog, {0, 7}}, {kBar, {1, 7}}, {kPvsT, {3, 7}}, {kTable, {2, 7}}}},
        };
        for (const auto& s : splits)
        {
            const auto to = s.from.find(l.Kind());
            if (to == s.from.end())
                rows.push_back(Off(s.id));
            else
                rows.push_back(Changes(
                    s.id, [this] { return WhereAmI(); },
                    "7/" + std::to_string(to->second.first) + "/" + std::to_string(to->second.second)));
        }

        const auto head = [&](Row row) { return lib ? Off(row.command) : row; };
        std::vector<Row> more = {
            // Scan
            lib ? Off(ID_SCAN_START)
                : Changes(
                      ID_SCAN_START, [this] { return std::string(sawRunning ? "ran" : "idle"); }, "ran")
                      .Prep([this] { sawRunning = false; })
                      .Settle(
                          [this]
                          {
                              sawRunning = sawRunning || doc->GetCurrentScan()->IsRunning();
                              return sawRunning;
                          }),
            Off(ID_SCAN_STOPATEND),
            Off(ID_SCAN_STOPNOW),
            Changes(
                ID_SCAN_PARAMETERS, [this] { return ParameterWindow(); }, "1 shown")
                .From("0"),
            // The library view has no scan: the flag changes, no window shows.
            Changes(
                ID_SCAN_SCHEDULE, [this] { return ScheduleWindow(); }, lib ? "1" : "1 shown")
                .From("0"),
            lib         ? Off(ID_SCAN_FREQUENCY)
            : pvstShown ? Opens(ID_SCAN_FREQUENCY, IDD_SCAN_PERIOD)
            : leak      ? Opens(ID_SCAN_FREQUENCY, IDD_LEAK_TEST_SCHEDULE)
                        : Opens(ID_SCAN_FREQUENCY, IDD_SCAN_SCHEDULE),
            // Head
            Opens(ID_HEAD_CONNECTOR_LIST, IDD_CONNECTOR_LIST),
            head(Opens(ID_HEAD_FILAMENT, kHeadWait).And([this] { return Head(false); }, "0")),
            head(Opens(ID_HEAD_IONIZER, kIonizerDialog)),
            head(Opens(ID_HEAD_CEM, kHeadWait).And([this] { return Head(true); }, "1")),
            head(Opens(ID_HEAD_CEM_SETTINGS, kCemDialog)),
            head(Opens(ID_HEAD_CALIBRATE, kHeadWait)),
            head(Opens(ID_HEAD_DEGAS, kHeadWait)),
            head(Opens(ID_HEAD_RESET, kHeadWait)),
            head(Opens(ID_HEAD_GAS_SELECTION, IDD_PEAK_TUNING_GAS)),
            head(Changes(
                ID_HEAD_TUNE,
                [this]
                {
                    CPeakTuningDlg* dlg = doc->GetHeadCommands().GetPeakTuningDlg();
                    return WhereAmI() + (dlg != nullptr && Visible(dlg) ? " tuning" : "");
                },
                "7/0/0 tuning")),
            head(Opens(ID_HEAD_SENSITIVITY_TUNING,
                       {Message("The detector should be calibrated"), Dialog(IDD_SENSITIVITY_TUNING)})),
            head(Opens(ID_HEAD_LEAKRATE_TUNING, IDD_LEAK_SENSITIVITY)),
            Opens(ID_HEAD_LOCK, IDD_HEAD_LOCK),
            head(Opens(ID_HEAD_INFO, kHeadInfoDialog)),
            // Utilities
            cursorMode ? Changes(ID_UTIL_CURSOR, [this] { return CursorShown(); }) : Off(ID_UTIL_CURSOR),
            cursorMode ? Opens(ID_UTIL_CURSOR_PROPS, IDD_LINE_PARAMETERS) : Off(ID_UTIL_CURSOR_PROPS),
            leak || panel || lib ? Off(ID_UTIL_BACKGROUND) : Opens(ID_UTIL_BACKGROUND, IDD_BACKGROUND_SETUP),
            (l.Is(kAnalog) || l.Is(kBar) || (spectrumOnTop && l.second == 7))
                ? Opens(ID_UTIL_AVERAGE_SETUP, IDD_AVERAGE_SETUP)
                : Off(ID_UTIL_AVERAGE_SETUP),
            Off(ID_UTIL_AVERAGE_RESET),
            leak ? Changes(
                       ID_UTIL_NULL,
                       [this] {
                           return std::to_string(
                               static_cast<CLeakScans*>(doc->GetCurrentScan())->IsTakeZeroPending());
                       },
                       "1")
            : lib ? Idle(ID_UTIL_NULL, "the library mode has no scan; the item is left as it stands")
                  : Off(ID_UTIL_NULL),
            leak ? Changes(
                       ID_UTIL_REMOVE_NULL,
                       [this] {
                           return std::to_string(
                               static_cast<CLeakScans*>(doc->GetCurrentScan())->IsClearZeroPending());
                       },
                       "1")
            : lib ? Idle(ID_UTIL_REMOVE_NULL, "the library mode has no scan; the item is left as it stands")
                  : Off(ID_UTIL_REMOVE_NULL),
            spectrumOnTop
                ? Changes(
                      ID_UTIL_ANALYZE,
                      [this]
                      {
                          CScan* s = doc->GetCurrentScan();
                          return std::to_string(s->HasAnalysis()) + std::to_string(s->IsAnalysisVisible());
                      },
                      "11")
                : Off(ID_UTIL_ANALYZE),
            spectrumOnTop ? Opens(ID_UTIL_ANALYZE_SETTINGS, IDD_GAS_SELECTION)
                          : Off(ID_UTIL_ANALYZE_SETTINGS),
            Changes(
                ID_UTIL_LIBRARY_SEARCH,
                [this]
                {
                    CLibrarySearchDlg* search = doc->GetScanCommands().GetLibrarySearchDlg();
                    return std::to_string(search != nullptr && Visible(search));
                },
                "1"),
            leak ? Opens(ID_UTIL_LEAK_AUDIO, IDD_LEAK_AUDIO_SETUP) : Off(ID_UTIL_LEAK_AUDIO),
            Opens(ID_UTIL_AUDIBLE_ALARM, IDD_AUDIBLE_ALARM),
            leak || panel || lib ? Off(ID_UTIL_TOTAL_PRESSURE)
            : l.mode == 0        ? Changes(ID_UTIL_TOTAL_PRESSURE, [this] { return Chart(); })
                                 : Opens(ID_UTIL_TOTAL_PRESSURE, {Message("Toggle Total Pressure")}),
            Opens(ID_UTIL_PRESSURE_REDUCTION, IDD_PRESSURE_REDUCTION),
            Opens(ID_MAINTENANCE_SCHEDULE, IDD_MAINTENANCE_SCHEDULE),
            // Window
            Changes(
                ID_WINDOW_NEW, [this] { return std::to_string(ViewCount()); }, "2"),
            Changes(
                ID_WINDOW_CASCADE, [this] { return ChildMaximized(); }, "restored")
                .Prep(maximized),
            Changes(
                ID_WINDOW_TILE_HORZ, [this] { return ChildMaximized(); }, "restored")
                .Prep(maximized),
            Idle(ID_WINDOW_ARRANGE, "it lines up minimised windows, and none is minimised"),
            // Help
            Opens(ID_HELP_INDEX, {Message("Cannot find the help file")}),
            Opens(ID_APP_ABOUT, IDD_ABOUTBOX),
            // Toolbar buttons of their own
            table || panel ? Off(ID_GRAPH_TOGGLE_LOG)
                           : Changes(ID_GRAPH_TOGGLE_LOG, [this] { return LogScale(); }),
            l.Is(kAnalog) || l.Is(kBar)
                ? Changes(ID_UTIL_TOGGLE_AVERAGING,
                          [this] { return std::to_string(doc->GetCurrentScan()->IsAveragingOn()); })
                : Off(ID_UTIL_TOGGLE_AVERAGING),
            Opens(ID_HELP, {Message("Cannot find the help file")}),
        };
        rows.insert(rows.end(), more.begin(), more.end());

        std::map<UINT, Row> byId;
        for (Row& r : rows)
            byId[r.command] = std::move(r);
        return byId;
    }

    // The head layer's templates (from dlgpack): its wait box and its dialogs.
    static constexpr UINT kHeadWait = 1537;
    static constexpr UINT kIonizerDialog = 215;
    static constexpr UINT kCemDialog = 214;
    static constexpr UINT kHeadInfoDialog = 228;

    // ---- Back to where the layout started after a command

    static void StopScan(CKelDoc* d)
    {
        if (!d->GetScanControl().HasTasks() && !(d->GetCurrentScan() && d->GetCurrentScan()->IsRunning()) &&
            !d->GetScanControl().IsRepeating())
            return;
        d->OnCmdMsg(ID_SCAN_STOPNOW, CN_COMMAND, nullptr, nullptr);
        UiTest::PumpUntil(
            [&]
            {
                return !d->GetScanControl().HasTasks() &&
                       !(d->GetCurrentScan() && d->GetCurrentScan()->IsRunning()) &&
                       CPortMonitor::Instance().IsIdle();
            },
            kel::e2e::kHangMs);
    }

    void Restore()
    {
        BackingOut user;
        while (CKelDoc::GetOpenDocumentCount() > 1)
        {
            GetActiveKelDoc()->SetModifiedFlag(FALSE);
            Command(ID_FILE_CLOSE);
            UiTest::Pump(0);
        }
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        while (ViewCount() > 1)
        {
            Frame()->MDIGetActive()->SendMessage(WM_CLOSE);
            UiTest::Pump(0);
        }
        if (ranScan)
        {
            // The run leaves its data on the chart; the other commands start from an empty one.
            StopScan(doc);
            Command(ID_EDIT_CLEAR_DATA);
            ranScan = false;
        }
        StopScan(doc);
        if (doc->GetHeadCommands().GetPeakTuningDlg() != nullptr)
            doc->GetHeadCommands().GetPeakTuningDlg()->SendMessage(WM_CLOSE);
        if (CLibrarySearchDlg* search = doc->GetScanCommands().GetLibrarySearchDlg())
            search->ShowWindow(SW_HIDE);
        if (CScan* scan = doc->GetCurrentScan(); scan != nullptr && scan->HasAnalysis())
            scan->CloseAnalysis();
        if (CAppUiState::GetInstance()->m_bParamDlgShown)
            Command(ID_SCAN_PARAMETERS);
        if (CAppUiState::GetInstance()->m_bScheduleDlgShown)
            Command(ID_SCAN_SCHEDULE);
        UiTest::Pump(0);
        // Peak tuning leaves its peaks' ranges on the split it opened; the layout starts afresh.
        if (WhereAmI() != L().Expected() || retune)
        {
            if (retune)
                Command(ID_MODE_ANNUNCIATOR);
            for (UINT id : L().recipe)
                Command(id);
            retune = false;
        }
        if (doc->GetHead() != nullptr && doc->GetHead()->IsOnline())
        {
            int on = 0;
            if (doc->GetHead()->IsFilamentOn(on) && !on)
                Command(ID_HEAD_FILAMENT);
            if (doc->GetHead()->IsHighVoltageOn(on) && on)
                Command(ID_HEAD_CEM);
        }
        if (!Visible(&Frame()->GetChartToolBar()))
            Command(ID_VIEW_CONTROL_BAR);
        if (Visible(&Frame()->GetScanBar()))
            Command(ID_VIEW_TIME_AXIS_BAR);
        if (ChildMaximized() != "maximized")
            Frame()->MDIMaximize(Frame()->MDIGetActive());
        UiTest::Pump(0);
        ASSERT_EQ(WhereAmI(), L().Expected());
    }

    // ---- The menus and toolbars as the user finds them

    struct Item
    {
        UINT id;
        std::string where;
        HMENU menu = nullptr; // the menu that holds it, or null for a toolbar button
        CToolBar* bar = nullptr;
    };
    std::vector<Item> Items()
    {
        std::vector<Item> items;
        std::function<void(HMENU, const std::string&)> walk = [&](HMENU menu, const std::string& path)
        {
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            {
                char text[128] = {};
                ::GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
                std::string name = text;
                name = name.substr(0, name.find('\t'));
                name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
                if (HMENU sub = ::GetSubMenu(menu, i))
                {
                    walk(sub, path + " > " + name);
                    continue;
                }
                const UINT id = ::GetMenuItemID(menu, i);
                // Separators, and the window list the frame keeps.
                if (id == 0 || id == static_cast<UINT>(-1) || id >= AFX_IDM_FIRST_MDICHILD)
                    continue;
                items.push_back({id, path + " > " + name, menu, nullptr});
            }
        };
        HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
        {
            char text[64] = {};
            ::GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            std::string name = text;
            name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
            if (HMENU sub = ::GetSubMenu(bar, i))
                walk(sub, name);
        }
        // The view's commands that no menu or toolbar holds.
        items.push_back({ID_FILE_PRINT_PREVIEW, "view > Print Preview", nullptr, nullptr});
        for (CToolBar* tb : {&Frame()->GetMainToolBar(), &Frame()->GetChartToolBar()})
            for (int i = 0; i < tb->GetCount(); ++i)
                if (const UINT id = tb->GetItemID(i); id != 0 && id != ID_SEPARATOR)
                    items.push_back(
                        {id, tb == &Frame()->GetMainToolBar() ? "toolbar" : "zoom toolbar", nullptr, tb});
        return items;
    }
    // Whether the menu, as it is opened now, or the toolbar offers the command.
    bool Offered(const Item& item)
    {
        if (item.menu == nullptr && item.bar == nullptr)
        {
            // As a menu item would be: enabled unless its update handler, or the want of a
            // handler, disables it.
            CTestCmdUI ui;
            ui.m_nID = item.id;
            ui.DoUpdate(Frame(), TRUE);
            return ui.enabled != 0;
        }
        if (item.menu != nullptr)
        {
            Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.menu), 0);
            return (::GetMenuState(item.menu, item.id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
        }
        item.bar->OnUpdateCmdUI(Frame(), TRUE);
        return (item.bar->GetButtonStyle(item.bar->CommandToIndex(item.id)) & TBBS_DISABLED) == 0;
    }

    // Gives the command and checks what its row says; returns what was seen, for the notes.
    std::string Run(const Row& row)
    {
        if (row.prep)
        {
            BackingOut quiet;
            row.prep();
            UiTest::Pump(0);
        }
        const std::string before = row.probe ? row.probe() : "";
        if (!row.from.empty())
        {
            EXPECT_EQ(before, row.from) << "before the command";
        }
        BackingOut user;
        Command(row.command);
        ranScan = ranScan || row.command == ID_SCAN_START;
        retune = retune || row.command == ID_HEAD_TUNE;
        if (row.settle)
        {
            EXPECT_TRUE(UiTest::PumpUntil(row.settle, kel::e2e::kHangMs)) << "the command's work never showed";
        }
        const std::string after = row.probe ? row.probe() : "";
        std::string seen;
        for (const kel::PromptRequest& r : user.seen)
            seen += (seen.empty() ? "" : ", ") + Describe(r);
        EXPECT_EQ(user.seen.size(), row.shows.size()) << "prompts: " << seen;
        for (size_t i = 0; i < row.shows.size() && i < user.seen.size(); ++i)
        {
            EXPECT_TRUE(Matches(row.shows[i], user.seen[i]))
                << "prompt " << i << ": expected " << Describe(row.shows[i]) << ", got "
                << Describe(user.seen[i]);
        }
        if (row.probe)
        {
            if (row.to.empty())
            {
                EXPECT_NE(after, before) << "nothing changed";
            }
            else
            {
                EXPECT_EQ(after, row.to) << "was " << before;
            }
            seen += std::string(seen.empty() ? "" : "; ") + "state " + (row.to.empty() ? "changed" : row.to);
        }
        return seen.empty() ? std::string("nothing: ") + (row.idle ? row.idle : "?") : seen;
    }

    // ---- Double-clicks on the chart

    // A double-click where the object is drawn, as the graph window gets it from the mouse. A thin
    // object (a trace, bars) is found where the graph shows something on its plot background: the
    // mouse is pressed there until the press picks the object.
    bool DoubleClick(GrDesc* graph, int object, const kel::testkit::Image* before = nullptr,
                     const std::set<int>& alike = {})
    {
        UiTest::Pump(0);
        const ObjDesc* o = GetObjDesc(graph, object, nullptr);
        if (o == nullptr)
            return false;
        auto press = [&](LPARAM at)
        {
            ::SendMessage(graph->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
            const int picked = WGGetSelObject(graph, nullptr, nullptr);
            const bool hit = picked == object || alike.count(picked) != 0;
            ::SendMessage(graph->window, WM_LBUTTONUP, 0, at);
            return hit;
        };
        MapGraph(graph, graph->buildDc);
        // A trace or bars stand in the plot area.
        const RECT e = before != nullptr || o->extent.right <= o->extent.left ? graph->plot : o->extent;
        POINT corner[2] = {{e.left, e.top}, {e.right, e.bottom}};
        LPtoDP(graph->buildDc, corner, 2);
        const RECT box{std::min(corner[0].x, corner[1].x), std::min(corner[0].y, corner[1].y),
                       std::max(corner[0].x, corner[1].x), std::max(corner[0].y, corner[1].y)};
        LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        bool hit = press(at);
        if (!hit)
        {
            const kel::testkit::Image shown = kel::testkit::CaptureWindow(graph->window);
            std::vector<POINT> drawn;
            for (int y = box.top; y <= box.bottom; ++y)
                for (int x = box.left; x <= box.right; ++x)
                    if (const DWORD c = shown.Pixel(x, y);
                        c != CLR_INVALID &&
                        (before != nullptr ? c != before->Pixel(x, y) : c != graph->plotBackground))
                        drawn.push_back({x, y});
            // The object is drawn in a colour of its own, in few pixels: the rarer colours are tried
            // first (a press that misses costs the flash of whatever it picked instead).
            std::map<DWORD, size_t> sharing;
            for (POINT q : drawn)
                ++sharing[shown.Pixel(q.x, q.y)];
            std::stable_sort(drawn.begin(), drawn.end(), [&](POINT a, POINT b)
                             { return sharing[shown.Pixel(a.x, a.y)] < sharing[shown.Pixel(b.x, b.y)]; });
            for (size_t i = 0; !hit && i < drawn.size(); ++i)
            {
                at = MAKELPARAM(drawn[i].x, drawn[i].y);
                hit = press(at);
            }
        }
        if (!hit)
            return false;
        ::SendMessage(graph->window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::SendMessage(graph->window, WM_LBUTTONUP, 0, at);
        return true;
    }

    // The objects of a pane the user edits by double-click, and the editor of each.
    std::vector<Target> Targets(CDisplay* pane)
    {
        std::vector<Target> t;
        const auto axes = [&](GrDesc* g, int x, int y, int xLabels, int yLabels)
        {
            t.push_back({"X axis", g, x, {Dialog(IDD_X_AXIS)}});
            t.push_back({"Y axis", g, y, {Dialog(IDD_Y_AXIS)}});
            t.push_back({"X labels", g, xLabels, {Dialog(IDD_AXIS_LABELS)}});
            t.push_back({"Y labels", g, yLabels, {Dialog(IDD_AXIS_LABELS)}});
        };
        if (auto* a = dynamic_cast<CAnalogDisplay*>(pane))
        {
            GrDesc* g = a->GetGraph();
            axes(g, a->Objects().m_xAxis, a->Objects().m_yAxis, a->Objects().m_xLabels,
                 a->Objects().m_yLabels);
            t.push_back({"graph title", g, a->Objects().m_graphTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"X title", g, a->Objects().m_titleText, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"unit", g, a->Objects().m_yTitle, {Dialog(IDD_GLOBAL_UNITS)}});
            t.push_back({"trace", g, a->Objects().m_trace, {Named("XYG")}, true});
        }
        else if (auto* b = dynamic_cast<CBarChartDisplay*>(pane))
        {
            GrDesc* g = b->GetGraph();
            axes(g, b->Objects().m_xAxis, b->Objects().m_yAxis, b->Objects().m_xLabels,
                 b->Objects().m_yLabels);
            t.push_back({"graph title", g, b->Objects().m_graphTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"X title", g, b->Objects().m_xTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            if (pane->GetKind() == kBar)
                t.push_back({"unit", g, b->Objects().m_unitsLabel, {Dialog(IDD_GLOBAL_UNITS)}});
            if (auto* lib = dynamic_cast<CLibDisplay*>(pane))
            {
                // The gas name is Utilities > Library Search; the unit's name is Graph > Units, which
                // is not offered without a scan.
                Target name("gas name", g, lib->LibObjects().m_gasNameText, {});
                name.opens = [this]
                {
                    CLibrarySearchDlg* search = doc->GetScanCommands().GetLibrarySearchDlg();
                    return search != nullptr && Visible(search);
                };
                t.push_back(name);
            }
            std::set<int> rows;
            for (int row : b->Objects().m_barObjects)
                if (row != 0)
                    rows.insert(row);
            t.push_back({"bars", g, b->Objects().m_barObjects[0], {Common(PromptKind::Color)}, true, rows});
        }
        else if (auto* p = dynamic_cast<CPvsTDisplay*>(pane))
        {
            GrDesc* g = p->GetGraph();
            axes(g, p->Objects().m_xAxis, p->Objects().m_yAxis, p->Objects().m_xLabels,
                 p->Objects().m_yLabels);
            t.push_back({"graph title", g, p->Objects().m_graphTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"X title", g, p->Objects().m_titleText, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"unit", g, p->Objects().m_unitsText, {Dialog(IDD_GLOBAL_UNITS)}});
            t.push_back({"trace", g, p->Objects().m_trace, {Named("XYG")}, true});
        }
        else if (auto* k = dynamic_cast<CLeakDisplay*>(pane))
        {
            GrDesc* g = k->GetGraph();
            axes(g, k->Objects().m_xAxis, k->Objects().m_yAxis, k->Objects().m_xLabels,
                 k->Objects().m_yLabels);
            t.push_back({"graph title", g, k->Objects().m_graphTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"X title", g, k->Objects().m_xTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"unit", g, k->Objects().m_yTitle, {Dialog(IDD_GLOBAL_UNITS)}});
            t.push_back({"trace", g, k->Objects().m_trace, {Named("XYG")}, true});
        }
        else if (auto* tb = dynamic_cast<CTableDisplay*>(pane))
        {
            GrDesc* g = tb->GetGraph();
            t.push_back({"graph title", g, tb->Objects().m_graphTitle, {Dialog(IDD_TEXT_PARAMETERS)}});
            t.push_back({"channel", g, tb->Objects().m_rowTexts[0][1], {Dialog(IDD_TRACE_COLOR)}});
            // The mass, value and alarm cells stand on the table's frame.
            t.push_back({"channel mass", g, tb->Objects().m_rowTexts[0][2], {Dialog(IDD_TRACE_COLOR)}});
            t.push_back({"channel value", g, tb->Objects().m_valueCells[0], {Dialog(IDD_TRACE_COLOR)}});
            t.push_back({"channel alarm", g, tb->Objects().m_alarmCells[0], {Dialog(IDD_TABLE_ALARM)}});
        }
        else if (auto* pn = dynamic_cast<CPanelDisplay*>(pane))
        {
            PgDesc* page = pn->GetPage();
            // The tag, value and alarm stand on the cell's rectangle.
            const std::pair<const char*, uint16_t> parts[] = {
                {"channel title", pn->Objects().m_titleCells[0]},
                {"channel tag", pn->Objects().m_tagCells[0]},
                {"channel value", pn->Objects().m_valueCells[0]},
                {"channel alarm", pn->Objects().m_alarmCells[0]}};
            for (const auto& [name, object] : parts)
                t.push_back({name, GetGrDescNum(page, 0), object, {Dialog(IDD_TABLE_ALARM)}});
        }
        return t;
    }

    CKelDoc* doc = nullptr;
    bool ranScan = false;
    bool sawRunning = false;
    bool retune = false;
    kel::testkit::Clipboard clipboard;
};

TEST_P(CommandTableTest, EveryOfferedCommandDoesWhatItsRowSays)
{
    const Layout& l = L();
    std::map<UINT, Row> rows = Rows();
    std::set<UINT> done;
    std::string notes;
    for (const Item& item : Items())
    {
        SCOPED_TRACE(std::string(l.name) + ": " + item.where + " (" + std::to_string(item.id) + ")");
        const auto row = rows.find(item.id);
        if (row == rows.end())
        {
            ADD_FAILURE() << "no row says what this command does";
            continue;
        }
        const bool offered = Offered(item);
        EXPECT_EQ(offered, row->second.offered) << (offered ? "offered" : "not offered");
        if (!done.insert(item.id).second)
            continue;
        if (!offered || !row->second.offered)
        {
            notes += std::string(l.name) + "\t" + std::to_string(item.id) + "\t" + item.where + "\toff\n";
            continue;
        }
        const auto missing = std::find_if(kKnownMissing.begin(), kKnownMissing.end(),
                                          [&](const Missing& m) {
                                              return m.command == item.id &&
                                                     (m.layout == nullptr || l.name == std::string(m.layout));
                                          });
        if (missing != kKnownMissing.end())
        {
            std::printf("known missing: %s %s: %s\n", l.name, item.where.c_str(), missing->reason);
            continue;
        }
        if (!row->second.probe && row->second.shows.empty())
        {
            EXPECT_NE(row->second.idle, nullptr) << "a row that does nothing says why";
        }
        const std::string seen = Run(row->second);
        notes +=
            std::string(l.name) + "\t" + std::to_string(item.id) + "\t" + item.where + "\t" + seen + "\n";
        ASSERT_NO_FATAL_FAILURE(Restore());
    }
    if (const char* out = std::getenv("KEL_COMMAND_TABLE_OUT"))
        std::ofstream(std::string(out) + "/" + l.name + ".tsv") << notes;
}

TEST_P(CommandTableTest, ADoubleClickOnEachAxisLabelTitleAndTraceOpensItsEditor)
{
    const Layout& l = L();
    // Short sweeps, so that a spectrum is whole in a moment.
    for (CDisplay* pane : Panes())
        if (pane->GetKind() == kAnalog || pane->GetKind() == kBar)
            if (auto* settings = dynamic_cast<CAnalogData*>(pane->GetSettings()))
            {
                kel::e2e::SetShortContinuousSweep(settings);
                // A trend fed from the spectrum's sweep finds its first channel (nitrogen) in it.
                if (l.second == 3)
                {
                    settings->m_stopMass = 30;
                    settings->UpdateDerived();
                }
                pane->Rebuild();
            }
    // The library shows a gas whose bars stand clear of the axes.
    if (CLibrary* gases = doc->GetLibrary(); gases != nullptr && (l.Is(kLibrary) || l.second == 7))
    {
        BackingOut user;
        CGas* gas = nullptr;
        for (int i = 0; i < gases->GetSize() &&
                        (!gases->GetGasAt(gases->GetCurrentGas(), gas) || gas->GetName() != "Nitrogen");
             ++i)
            Command(ID_VIEW_NEXT_ITEM);
        ASSERT_EQ(gas->GetName(), "Nitrogen");
        // Relative abundances stand on a linear axis: a new user's library pane starts on the log
        // one, where they do not show (and beside a table the pane's scale is not offered).
        for (CDisplay* pane : Panes())
            if (dynamic_cast<CLibDisplay*>(pane) != nullptr && pane->IsLogScale())
                pane->SetLogScale(0);
    }
    // A sweep or a few readings, so that the traces and bars have points to click on; where they
    // are drawn is what the run changed on the chart.
    std::map<GrDesc*, kel::testkit::Image> empty;
    for (CDisplay* pane : Panes())
        for (const Target& target : Targets(pane))
            if (!empty.count(target.graph))
                empty[target.graph] = kel::testkit::CaptureWindow(target.graph->window);
    if (l.HasScan())
    {
        BackingOut user;
        Command(ID_SCAN_START);
        // A whole sweep of a spectrum, a few readings of a trend.
        // Bars: a whole sweep is in once the bar being measured has gone back to the first.
        std::map<CDisplay*, int> barNow;
        std::set<CDisplay*> sweptBars;
        const auto fed = [&](CDisplay* pane)
        {
            if (pane->GetKind() == kBar)
            {
                const int bar = pane->ReadData(nullptr, 0);
                if (pane->IsAutoScale() && barNow.count(pane) && bar < barNow[pane])
                    sweptBars.insert(pane);
                barNow[pane] = bar;
                return sweptBars.count(pane) != 0;
            }
            if (auto* a = dynamic_cast<CAnalogDisplay*>(pane))
                return a->GetPointsReceived() >= a->Settings()->m_pointCount;
            if (pane->GetKind() == kPvsT || pane->GetKind() == kLeak)
                return pane->GetHistoryCount() >= 3;
            return true;
        };
        ASSERT_TRUE(UiTest::PumpUntil(
            [&]
            {
                for (CDisplay* pane : Panes())
                    if (!fed(pane))
                        return false;
                return true;
            },
            kel::e2e::kHangMs));
        StopScan(doc);
        // A trend's values fill its height, as the user's autoscale makes them, so that its trace
        // stands clear of the time axis.
        for (CDisplay* pane : Panes())
            if (pane->GetKind() == kPvsT)
                pane->AutoScale();
        UiTest::Pump(0);
    }
    // The chart's highlight of the clicked object waits on the clock.
    kel::testkit::FakeClock clock;
    for (CDisplay* pane : Panes())
        for (const Target& target : Targets(pane))
        {
            SCOPED_TRACE(std::string(l.name) + ": " + target.what);
            const ObjDesc* o = GetObjDesc(target.graph, target.object, nullptr);
            ASSERT_NE(o, nullptr);
            if (!o->visible)
                continue; // a split pane leaves its axis title out
            BackingOut user;
            // A thin object the run drew is found by what the run changed; one that stands as it did
            // (a library's bars beside a trend or a table) by what differs from the plot's background.
            const auto before = empty.find(target.graph);
            const kel::testkit::Image* drawnOver = nullptr;
            if (target.thin && l.HasScan() &&
                kel::testkit::CountDifferences(kel::testkit::CaptureWindow(target.graph->window), before->second,
                                               0) > 0)
                drawnOver = &before->second;
            ASSERT_TRUE(DoubleClick(target.graph, target.object, drawnOver, target.alike))
                << "the click lands on the object";
            std::string seen;
            for (const kel::PromptRequest& r : user.seen)
                seen += Describe(r) + "; ";
            ASSERT_EQ(user.seen.size(), target.shows.size()) << seen;
            for (size_t i = 0; i < user.seen.size(); ++i)
            {
                EXPECT_TRUE(Matches(target.shows[i], user.seen[i])) << seen;
            }
            if (target.opens)
            {
                EXPECT_TRUE(target.opens()) << "its window shows";
            }
        }
}

// The table of kinds walked on the real document: for the kind the layout shows (a split display
// answering for its panes as the table says), each command that follows a column of the kind's row
// is offered exactly where the row offers it, and does what it does; its parameter editor, its
// schedule dialog and its split partners are the ones the row names.
TEST_P(CommandTableTest, EachKindOffersTheCommandsItsRowOfTheTableOfKindsNames)
{
    const Layout& l = L();
    const ShownKinds shown{l.Kind(), l.mode, l.second};
    const KindRow* row = KindTable::ByKind(l.Kind());
    ASSERT_NE(row, nullptr);
    std::map<UINT, Row> rows = Rows();
    std::map<UINT, Item> menu;
    for (const Item& item : Items())
        menu.emplace(item.id, item);
    const auto offered = [&](UINT id)
    {
        const auto item = menu.find(id);
        return item != menu.end() ? Offered(item->second) : CTestCmdUI::Of(Frame(), id).enabled == 1;
    };
    const auto acts = [&](const Row& what)
    {
        Run(what);
        ASSERT_NO_FATAL_FAILURE(Restore());
    };

    for (const auto& column : kOfferCommands)
        for (UINT id : column.commands)
        {
            SCOPED_TRACE(std::string(l.name) + ": " + column.column + " (" + std::to_string(id) + ")");
            const bool expected = KindTable::Offers(shown, column.offer);
            ASSERT_EQ(offered(id), expected);
            ASSERT_TRUE(rows.count(id));
            if (expected)
            {
                ASSERT_NO_FATAL_FAILURE(acts(rows.at(id)));
            }
        }

    for (const auto& editor : kEditors)
    {
        SCOPED_TRACE(std::string(l.name) + ": parameters (" + std::to_string(editor.command) + ")");
        const bool expected = KindTable::Edits(shown, editor.editor);
        ASSERT_EQ(offered(editor.command), expected);
        if (expected)
        {
            const UINT dialog = KindTable::BothPanesEdit(shown, editor.editor) ? editor.bothPanes : editor.dialog;
            ASSERT_NO_FATAL_FAILURE(acts(Opens(editor.command, dialog)));
        }
    }

    {
        SCOPED_TRACE(std::string(l.name) + ": schedule");
        // A split display runs on the period of a pane that samples at its own pace.
        KindRow::Schedule schedule = row->schedule;
        for (int pane = 0; pane < 2 && l.IsSplit(); ++pane)
            if (const KindRow* r = KindTable::PaneRow(shown, pane); r->schedule == KindRow::kPeriodSchedule)
                schedule = KindRow::kPeriodSchedule;
        const UINT dialog = ScheduleDialog(schedule);
        ASSERT_EQ(offered(ID_SCAN_FREQUENCY), dialog != 0);
        if (dialog != 0)
        {
            ASSERT_NO_FATAL_FAILURE(acts(Opens(ID_SCAN_FREQUENCY, dialog)));
        }
    }

    for (UINT id : kSplitCommands)
    {
        SCOPED_TRACE(std::string(l.name) + ": split partner (" + std::to_string(id) + ")");
        SplitLayout layout;
        const bool expected = !l.IsSplit() && FindSplitLayout(id, row->mode, layout);
        ASSERT_EQ(offered(id), expected);
        if (!expected)
            continue;
        // Only kinds that may be panes pair up.
        EXPECT_TRUE(row->splitPane);
        for (int32_t pane : {layout.mode, layout.secondMode})
        {
            EXPECT_TRUE(KindTable::ByMode(pane) != nullptr && KindTable::ByMode(pane)->splitPane);
        }
        ASSERT_NO_FATAL_FAILURE(acts(Changes(
            id, [this] { return WhereAmI(); },
            std::to_string(kSplitKind) + "/" + std::to_string(layout.mode) + "/" + std::to_string(layout.secondMode))));
    }
}

// Every row of the table of kinds has its classes and a layout above, so that the walk above
// reaches every kind.
TEST(CommandTableKinds, EveryKindOfTheTableHasItsClassesAndALayoutHere)
{
    int count = 0;
    const KindRow* kinds = KindTable::Rows(&count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE("kind " + std::to_string(kinds[i].kind));
        const DisplayMode* mode = ModeTable::ByKind(kinds[i].kind);
        ASSERT_NE(mode, nullptr);
        EXPECT_NE(mode->displayClass, nullptr);
        EXPECT_EQ(mode->makeScan != nullptr, kinds[i].HasScan() && !kinds[i].Offers(kOfferPanes));
        EXPECT_TRUE(std::any_of(std::begin(kLayouts), std::end(kLayouts),
                                [&](const Layout& l) { return l.Kind() == kinds[i].kind; }));
    }
}

// ---- The new-kind recipe against the source tree

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Whether text holds word as a whole word.
bool NamesWord(const std::string& text, const std::string& word)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if ((at == 0 || !IsWordChar(text[at - 1])) &&
            (at + word.size() == text.size() || !IsWordChar(text[at + word.size()])))
            return true;
    return false;
}

// The paths of the list below a heading of a markdown text: its items that begin with a path in
// backquotes ("- `path` ...").
std::vector<std::string> PathsBelow(const std::string& text, const std::string& heading)
{
    std::vector<std::string> paths;
    std::istringstream in(text);
    std::string line;
    bool below = false;
    while (std::getline(in, line))
    {
        if (line.rfind('#', 0) == 0)
        {
            below = line == heading;
            continue;
        }
        if (below && line.rfind("- `", 0) == 0)
        {
            const size_t end = line.find('`', 3);
            if (end != std::string::npos)
                paths.push_back(line.substr(3, end - 3));
        }
    }
    return paths;
}

// The names of the codes of an enum of the kinds' header ("kName = 3,"), by code.
std::map<int, std::string> CodeNames(const std::string& header, const std::string& enumName)
{
    std::map<int, std::string> names;
    const size_t begin = header.find("enum " + enumName);
    const size_t end = header.find("};", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return names;
    std::istringstream in(header.substr(begin, end - begin));
    std::string line;
    while (std::getline(in, line))
    {
        char name[64] = {};
        int code = 0;
        if (std::sscanf(line.c_str(), " %63[A-Za-z0-9_] = %d", name, &code) == 2)
            names.emplace(code, name);
    }
    return names;
}

// The names of the command ids of the resource header, by id.
std::map<UINT, std::string> CommandNames(const std::string& header)
{
    std::map<UINT, std::string> names;
    std::istringstream in(header);
    std::string line;
    while (std::getline(in, line))
    {
        char name[64] = {};
        unsigned id = 0;
        if (std::sscanf(line.c_str(), "#define %63s %u", name, &id) == 2)
            names.emplace(id, name);
    }
    return names;
}

// What names a kind in a file: its kind code, its mode code, its display's class and its mode
// command, for each row of the table of kinds.
std::vector<std::vector<std::string>> NamesOfEachKind(const std::filesystem::path& root)
{
    const std::string kindsHeader = ReadText(root / "kelmon/model/Kinds.h");
    const std::map<int, std::string> kindNames = CodeNames(kindsHeader, "KindCode");
    const std::map<int, std::string> modeNames = CodeNames(kindsHeader, "ModeCode");
    const std::map<UINT, std::string> commands = CommandNames(ReadText(root / "kelmon/res/resource.h"));
    int count = 0;
    const KindRow* rows = KindTable::Rows(&count);
    std::vector<std::vector<std::string>> names;
    for (int i = 0; i < count; ++i)
    {
        std::vector<std::string> kind;
        const auto add = [&kind](const std::string& name)
        {
            EXPECT_FALSE(name.empty());
            kind.push_back(name);
        };
        add(kindNames.count(rows[i].kind) != 0 ? kindNames.at(rows[i].kind) : "");
        if (rows[i].mode >= 0)
            add(modeNames.count(rows[i].mode) != 0 ? modeNames.at(rows[i].mode) : "");
        const DisplayMode* classes = ModeTable::ByKind(rows[i].kind);
        add(classes != nullptr && classes->displayClass != nullptr ? classes->displayClass->m_lpszClassName
                                                                   : "");
        for (const Layout& layout : kLayouts)
            if (!layout.IsSplit() && layout.mode == rows[i].mode)
                add(commands.count(layout.recipe.front()) != 0 ? commands.at(layout.recipe.front()) : "");
        names.push_back(kind);
    }
    return names;
}

// The recipe for a new kind in docs/recipes.md lists every file a new kind touches, and the files
// that name the kinds but that a new kind leaves alone. Each source, build file or document of the
// tree that names at least half the kinds of the table (by kind or mode code, display class or mode command)
// must be in one of the two lists, and each file they name must be in the tree (a new file on its model, the
// annunciator panel).
TEST(CommandTableKinds, TheNewKindRecipeNamesEveryFileThatNamesTheKinds)
{
    namespace fs = std::filesystem;
    const fs::path root = KEL_SOURCE_ROOT;
    const std::string recipes = ReadText(root / "docs/recipes.md");
    std::vector<std::string> listed = PathsBelow(recipes, "### Every file a new kind touches");
    ASSERT_FALSE(listed.empty()) << "docs/recipes.md has no list of the files a new kind touches";
    const std::vector<std::string> left =
        PathsBelow(recipes, "### Files that name the kinds but a new kind leaves alone");
    listed.insert(listed.end(), left.begin(), left.end());
    for (const std::string& path : listed)
    {
        std::string onModel = path;
        for (const auto& [pattern, model] : {std::pair{"<Name>", "Panel"}, std::pair{"<name>", "panel"}})
            for (size_t at = onModel.find(pattern); at != std::string::npos; at = onModel.find(pattern))
                onModel.replace(at, std::string(pattern).size(), model);
        EXPECT_TRUE(fs::exists(root / onModel)) << path << " (docs/recipes.md) is not in the source tree";
    }

    const std::vector<std::vector<std::string>> kinds = NamesOfEachKind(root);
    ASSERT_FALSE(kinds.empty());
    int scanned = 0;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string name = it->path().filename().string();
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory())
        {
            // Hidden folders and the build trees are not the program's sources.
            if (name.rfind('.', 0) == 0 || (it.depth() == 0 && name.rfind("build", 0) == 0))
                it.disable_recursion_pending();
            continue;
        }
        // The sources, the build files and the documents (not the stored logs or other lists).
        static const std::set<std::string> kSources = {".h", ".cpp", ".md", ".rc", ".cmake"};
        if (!it->is_regular_file() ||
            (kSources.count(it->path().extension().string()) == 0 && name != "CMakeLists.txt") ||
            relative == "docs/recipes.md")
            continue;
        ++scanned;
        const std::string text = ReadText(it->path());
        const long named =
            std::count_if(kinds.begin(), kinds.end(),
                          [&](const std::vector<std::string>& names)
                          {
                              return std::any_of(names.begin(), names.end(),
                                                 [&](const std::string& n) { return NamesWord(text, n); });
                          });
        if (2 * named >= static_cast<long>(kinds.size()) &&
            std::find(listed.begin(), listed.end(), relative) == listed.end())
            ADD_FAILURE()
                << relative << " names " << named << " of the " << kinds.size()
                << " kinds: list it in the new-kind recipe of docs/recipes.md, among the files a new kind "
                   "touches or those it leaves alone";
    }
    EXPECT_GT(scanned, 100) << "the source tree at " << root << " was not read";
}

INSTANTIATE_TEST_SUITE_P(Layouts, CommandTableTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info)
                         { return std::string(info.param.name); });

} // namespace
