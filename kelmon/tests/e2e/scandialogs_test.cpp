// The scans' own dialogs end to end through the real application and the simulated head: the
// modeless parameter and schedule dialogs of every mode and split layout (shown by Scan >
// Parameters and Scan > Schedule, hidden and restored with their instrument window, replaced on a
// mode switch, applied through their own Apply), and the gas selection of the spectrum analysis
// (Utilities > Analyze Settings) with its own Apply and Cancel. Each dialog's picture is written
// to look at.
#include "KelmonE2eTest.h"

#include "dialogs/BaseParameterDlg.h"
#include "dialogs/BaseScheduleDlg.h"
#include "dialogs/CollapsibleDlg.h"
#include "scans/ScanDialog.h"
#include "scans/SplitScan.h"
#include "settings/AppSettings.h"
#include "testkit/DialogTexts.h"
#include "testkit/Image.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::Image;
using kel::testkit::UiTest;
using Names = std::multiset<std::string>;

// A display kind or split layout and the menu commands that show it.
struct Layout
{
    const char* name;
    std::vector<UINT> recipe;
    Names dialogs;             // the captions of its parameter and schedule dialogs
    bool gasSelection = false; // Utilities > Analyze Settings opens the gas selection
    bool joined = false;       // two parameter dialogs, the lower one docked below the upper
};
std::string NameOf(const ::testing::TestParamInfo<Layout>& info)
{
    return info.param.name;
}
void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

const char* const kSpectrum = "Mass Spec Scan Parameters(kel1)";
const char* const kChannels = "Channel Parameters";
const char* const kSchedule = "Scan Schedule Setup";

const Layout kAnalog{"analog", {ID_MODE_ANALOG}, {kSpectrum, kSchedule}, true};
const Layout kHistogram{"histogram", {ID_MODE_HISTOGRAM}, {kSpectrum, kSchedule}, true};
const Layout kTable{"table", {ID_MODE_TABLE}, {kChannels, kSchedule}};
const Layout kPvsT{"pvst", {ID_MODE_PVST}, {kChannels, kSchedule}};
const Layout kLeak{"leak", {ID_MODE_LEAKTEST}, {"Leak Test Setup(kel1)", "Leak Test Schedule"}};
const Layout kAnalogOverAnalog{
    "analog_over_analog", {ID_MODE_ANALOG, ID_SPLIT_ANALOG}, {kSpectrum, kSpectrum, kSchedule}, true, true};
const Layout kAnalogOverTable{
    "analog_over_table", {ID_MODE_ANALOG, ID_SPLIT_TABLE}, {kSpectrum, kChannels, kSchedule}, true, true};
const Layout kHistogramOverTable{"histogram_over_table",
                                 {ID_MODE_HISTOGRAM, ID_SPLIT_TABLE},
                                 {kSpectrum, kChannels, kSchedule},
                                 true,
                                 true};
const Layout kHistogramOverPvsT{
    "histogram_over_pvst", {ID_MODE_HISTOGRAM, ID_SPLIT_PVST}, {kSpectrum, kChannels, kSchedule}, true, true};
// The P-vs-T and table panes edit one table: one channel dialog for both.
const Layout kPvsTOverTable{"pvst_over_table", {ID_MODE_PVST, ID_SPLIT_TABLE}, {kChannels, kSchedule}};

const char* const kStandardGases[12] = {"Hydrogen", "Helium", "Methane",         "Water",
                                        "Nitrogen", "Oxygen", "Carbon monoxide", "NO",
                                        "Neon",     "Argon",  "Carbon dioxide",  "MP Oil"};

std::string Caption(HWND window)
{
    char text[256] = {};
    ::GetWindowText(window, text, sizeof text);
    return text;
}
RECT WindowRect(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}
HWND Handle(CWnd* window)
{
    return window != nullptr ? window->GetSafeHwnd() : nullptr;
}

HWND Handle(IScanDialog* dialog)
{
    return Handle(dynamic_cast<CWnd*>(dialog));
}

class ScanDialogsTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<Layout>
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        // The dialogs open whole, as the user left them last time.
        CAppSettings::GetInstance()->m_paramDlgState = 1;
        CAppSettings::GetInstance()->m_scheduleDlgState = 1;
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        ConnectSoft0(doc);
        FilamentOn(doc);
        // From here on every prompt is one the test expects. The settings store starts empty, as
        // a new user's does.
        prompts.emplace();
        for (UINT id : GetParam().recipe)
            Command(id);
        UiTest::Pump(0);
        ASSERT_NE(doc->GetCurrentScan(), nullptr);
        ASSERT_TRUE(Floating().empty()) << "no dialog shows before the user asks for it";
    }
    void TearDown() override
    {
        if (started)
            for (POSITION pos = app.GetFirstDocTemplatePosition(); pos != nullptr;)
            {
                CDocTemplate* t = app.GetNextDocTemplate(pos);
                for (POSITION d = t->GetFirstDocPosition(); d != nullptr;)
                    t->GetNextDoc(d)->SetModifiedFlag(FALSE);
            }
        KelmonE2eTest::TearDown();
    }

    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }

    // The program's windows that float beside the main window and are visible.
    std::vector<HWND> Floating() const
    {
        struct Found
        {
            HWND main;
            std::vector<HWND> windows;
        } found{app.m_pMainWnd->GetSafeHwnd(), {}};
        ::EnumWindows(
            [](HWND window, LPARAM data)
            {
                auto* f = reinterpret_cast<Found*>(data);
                if (window != f->main && ::IsWindowVisible(window))
                    f->windows.push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found.windows;
    }
    Names Captions() const
    {
        Names all;
        for (HWND window : Floating())
            all.insert(Caption(window));
        return all;
    }
    std::set<HWND> Shown() const
    {
        const std::vector<HWND> all = Floating();
        return {all.begin(), all.end()};
    }
    HWND FloatingCalled(const std::string& caption) const
    {
        for (HWND window : Floating())
            if (Caption(window) == caption)
                return window;
        return nullptr;
    }

    CSplitScan* Split() const { return dynamic_cast<CSplitScan*>(doc->GetCurrentScan()); }
    // The pane scans: the split scan's children, or the scan itself.
    std::vector<CScan*> Panes() const
    {
        if (CSplitScan* split = Split())
            return {split->GetChild(0), split->GetChild(1)};
        return {doc->GetCurrentScan()};
    }
    // The scan whose schedule dialog the layout shows: in a split layout the lower pane when it
    // is a P-vs-T trend, else the upper one.
    CScan* ScheduleOwner() const
    {
        const std::vector<CScan*> panes = Panes();
        return panes.size() == 2 && panes[1]->GetScanKind() == kPvsTKind ? panes[1] : panes[0];
    }
    // The settings the spectrum pane's scan works on.
    CAnalogData* SpectrumSettings() const { return dynamic_cast<CAnalogData*>(Panes()[0]->GetSettings()); }

    // File > New: another instrument window comes to the front; the one that was in front.
    CMDIChildWnd* OpenSecondWindow()
    {
        CMDIChildWnd* first = Frame()->MDIGetActive();
        Command(ID_FILE_NEW);
        UiTest::Pump(0);
        EXPECT_NE(Frame()->MDIGetActive(), first);
        return first;
    }
    // The window moved a little, as the user drags it; where it then stands.
    static RECT Moved(HWND window)
    {
        RECT r = WindowRect(window);
        r.left += 40;
        r.right += 40;
        r.top += 30;
        r.bottom += 30;
        ::MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        UiTest::Pump(0);
        return r;
    }
    void Activate(CMDIChildWnd* child)
    {
        Frame()->MDIActivate(child);
        UiTest::Pump(0);
        EXPECT_EQ(Frame()->MDIGetActive(), child);
    }

    // Where a picture goes: the folder KEL_KEEP_SCREENSHOTS names, else screenshots/ below the
    // test's working folder (the build tree).
    static void Keep(const Image& image, const std::string& name)
    {
        const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS");
        const std::filesystem::path folder = keep != nullptr ? keep : "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_FALSE(image.Empty()) << name;
        EXPECT_TRUE(kel::testkit::SavePng(image, (folder / ("scandialog_" + name + ".png")).string()));
    }
    // Every control of the dialog the user can see lies inside it, none cut by its edge.
    static void ExpectWhole(HWND dialog)
    {
        RECT client{};
        ::GetClientRect(dialog, &client);
        for (HWND c = ::GetWindow(dialog, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
        {
            if (!::IsWindowVisible(c))
                continue;
            RECT r = WindowRect(c);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                        r.bottom <= client.bottom)
                << Caption(dialog) << ": control " << ::GetDlgCtrlID(c) << " \"" << Caption(c) << "\" at "
                << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " outside " << client.right
                << "x" << client.bottom;
        }
    }

    CKelDoc* doc = nullptr;
};

// ---- Scan > Schedule

class ScheduleDialog : public ScanDialogsTest
{
};

TEST_P(ScheduleDialog, AppliesThroughItsOwnApplyHidesWithItsWindowAndFollowsTheMode)
{
    const bool split = Split() != nullptr;
    Command(ID_SCAN_SCHEDULE);
    UiTest::Pump(0);
    HWND schedule = FloatingCalled(kSchedule);
    ASSERT_NE(schedule, nullptr) << "Scan > Schedule shows no schedule dialog";
    EXPECT_EQ(Shown(), std::set<HWND>{schedule});
    EXPECT_EQ(schedule, Handle(ScheduleOwner()->GetScheduleDialog()));
    EXPECT_EQ(schedule, Handle(doc->GetScheduleDialog())) << "the document reaches the dialog it shows";
    // A split layout runs its panes round after round: it has no count of sweeps to offer.
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(schedule, IDC_SCHEDULE_NSCANS)) != FALSE, !split);

    // Its own Apply: a sweep every ten minutes.
    CScan* scan = doc->GetCurrentScan();
    ASSERT_EQ(scan->GetScanMode(), SCAN_MODE_SINGLE);
    doc->SetModifiedFlag(FALSE);
    {
        DialogDriver d(schedule);
        d.Click(IDC_SCHEDULE_TRIGGERED);
        d.Click(IDC_SCHEDULE_MINUTES);
        d.SetText(IDC_SCHEDULE_PERIOD, "10");
        d.Click(IDOK);
    }
    UiTest::Pump(0);
    EXPECT_EQ(scan->GetScanMode(), SCAN_MODE_TRIGGERED);
    EXPECT_EQ(SpectrumSettings()->m_scanMode, SCAN_MODE_TRIGGERED);
    EXPECT_EQ(scan->GetTriggerPeriod(), 600.0f);
    EXPECT_EQ(scan->GetPeriodUnits(), 1);
    EXPECT_TRUE(doc->IsModified()) << "the scan took the new schedule";
    EXPECT_TRUE(::IsWindowVisible(schedule)) << "Apply leaves the dialog open";

    // Moved by the user, then another instrument window comes to the front: this window's dialog
    // hides and the other window's own shows; back here it stands where the user left it.
    const RECT placed = Moved(schedule);
    CMDIChildWnd* first = OpenSecondWindow();
    EXPECT_FALSE(::IsWindowVisible(schedule));
    HWND other = FloatingCalled(kSchedule);
    ASSERT_NE(other, nullptr) << "the other window's schedule dialog";
    EXPECT_NE(other, schedule);
    EXPECT_EQ(Captions().count(kSchedule), 1u);
    Activate(first);
    EXPECT_TRUE(::IsWindowVisible(schedule));
    EXPECT_FALSE(::IsWindowVisible(other));
    EXPECT_EQ(WindowRect(schedule).left, placed.left);
    EXPECT_EQ(WindowRect(schedule).top, placed.top);

    // A mode switch: the old scan's dialog goes with it and the new scan's shows.
    Command(ID_MODE_TABLE);
    UiTest::Pump(0);
    EXPECT_FALSE(::IsWindow(schedule));
    HWND next = FloatingCalled(kSchedule);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next, Handle(doc->GetCurrentScan()->GetScheduleDialog()));
    EXPECT_EQ(Shown(), std::set<HWND>{next});

    // Hidden by the user, it stays hidden through the way back to the layout.
    Command(ID_SCAN_SCHEDULE);
    UiTest::Pump(0);
    EXPECT_TRUE(Floating().empty());
    for (UINT id : GetParam().recipe)
        Command(id);
    UiTest::Pump(0);
    EXPECT_TRUE(Floating().empty());
    Command(ID_SCAN_SCHEDULE);
    UiTest::Pump(0);
    EXPECT_EQ(Shown(), std::set<HWND>{Handle(ScheduleOwner()->GetScheduleDialog())});
}

INSTANTIATE_TEST_SUITE_P(SpectrumLayouts, ScheduleDialog,
                         ::testing::Values(kAnalog, kHistogram, kAnalogOverAnalog, kHistogramOverTable),
                         NameOf);

// ---- Scan > Schedule for a new user

// A new user's settings store keeps no placement of the dialog: Scan > Schedule shows the schedule
// dialog collapsed to its caption strip (as the parameter dialogs open), with its expand button and
// caption, at the main window's left edge but below its menu bar and its toolbars, which it used to
// cover; no other window comes with it. Scan > Scan Parameters shows its dialog clear of them too,
// and clear of the schedule dialog. In the library view, which has no scan, the command is offered
// still: the choice shows with the next scan.
class NewUserSchedule : public kel::e2e::KelmonE2eTest
{
};

TEST_F(NewUserSchedule, ScheduleShowsItsDialogClearOfTheMenuBarAndTheLibraryViewKeepsTheChoice)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    prompts.emplace();
    const HWND main = Frame()->GetSafeHwnd();
    const auto visible = [&]
    {
        struct Found
        {
            HWND main;
            std::vector<HWND> windows;
        } found{main, {}};
        ::EnumWindows(
            [](HWND window, LPARAM data)
            {
                auto* f = reinterpret_cast<Found*>(data);
                if (window != f->main && ::IsWindowVisible(window))
                    f->windows.push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found.windows;
    };
    ASSERT_TRUE(visible().empty());
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_SCHEDULE, 0);
    UiTest::Pump(50);
    const std::vector<HWND> shown = visible();
    ASSERT_EQ(shown.size(), 1u) << "one window: the schedule dialog";
    const HWND schedule = shown[0];
    EXPECT_EQ(Caption(schedule), kSchedule);
    EXPECT_EQ(schedule, Handle(doc->GetCurrentScan()->GetScheduleDialog()));
    auto* dialog = dynamic_cast<CCollapsibleDlg*>(CWnd::FromHandle(schedule));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->m_bExpanded);
    const RECT at = WindowRect(schedule);
    EXPECT_EQ(at.bottom - at.top, dialog->m_nCollapsedHeight);
    for (int id : {kel::basedlg::kExpandButtonId, kel::basedlg::kExpandCaptionId})
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(schedule, id))) << id;
    const RECT frame = WindowRect(main);
    EXPECT_EQ(at.left, frame.left);
    // Below the menu bar, the toolbars and the scan bar: where the instrument windows start.
    const RECT windows = WindowRect(Frame()->m_hWndMDIClient);
    RECT tools{};
    Frame()->GetMainToolBar().GetWindowRect(&tools);
    ASSERT_LT(tools.bottom, windows.top + 1) << "the toolbars stand above the instrument windows";
    EXPECT_GE(at.top, windows.top) << "the dialog covers the toolbars";
    Screenshot("kelmon_schedule_new_user.png", schedule);

    // Scan > Scan Parameters: its dialog keeps clear of them as well.
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_PARAMETERS, 0);
    UiTest::Pump(50);
    const HWND parameters = Handle(doc->GetCurrentScan()->GetParameterDialog());
    ASSERT_NE(parameters, nullptr);
    ASSERT_TRUE(::IsWindowVisible(parameters));
    EXPECT_GE(WindowRect(parameters).top, windows.top) << "the parameter dialog covers the toolbars";
    const RECT params = WindowRect(parameters), sched = WindowRect(schedule);
    CRect overlap;
    EXPECT_FALSE(overlap.IntersectRect(&params, &sched)) << "the two dialogs cover each other";
    Screenshot("kelmon_parameters_new_user.png", parameters);
    Screenshot("kelmon_both_dialogs_new_user.png", main);
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_PARAMETERS, 0); // hidden again
    UiTest::Pump(0);

    // The library view has no scan: Scan > Schedule is offered still, and what the user chooses
    // there shows with the next scan's schedule.
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_SCHEDULE, 0); // hidden again
    UiTest::Pump(0);
    Click(ID_MODE_LIBRARY, 200);
    ASSERT_EQ(doc->GetCurrentScan(), nullptr);
    UiTest::Pump(0);
    app.OnIdle(0);
    const auto menuState = [&]
    {
        HMENU bar = ::GetMenu(main);
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
            if (HMENU sub = ::GetSubMenu(bar, i);
                sub && ::GetMenuState(sub, ID_SCAN_SCHEDULE, MF_BYCOMMAND) != static_cast<UINT>(-1))
            {
                Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
                return ::GetMenuState(sub, ID_SCAN_SCHEDULE, MF_BYCOMMAND);
            }
        return static_cast<UINT>(-1);
    };
    const UINT before = menuState();
    ASSERT_NE(before, static_cast<UINT>(-1)) << "no menu holds Scan > Schedule";
    EXPECT_EQ(before & MF_GRAYED, 0u) << "Scan > Schedule is not offered in the library view";
    EXPECT_EQ(before & MF_CHECKED, 0u);
    Click(ID_SCAN_SCHEDULE);
    EXPECT_NE(menuState() & MF_CHECKED, 0u) << "the choice made in the library view is not shown";
    EXPECT_TRUE(visible().empty()) << "a window shows in the library view";
    Click(ID_MODE_ANALOG, 200);
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    const std::vector<HWND> next = visible();
    ASSERT_EQ(next.size(), 1u) << "the next scan's schedule dialog is not shown";
    EXPECT_EQ(next[0], Handle(doc->GetCurrentScan()->GetScheduleDialog()));
    prompts->Expect("").Reply(IDNO).AnyTimes();
}

// ---- Scan > Parameters in a split layout

class SplitParameterDialogs : public ScanDialogsTest
{
};

TEST_P(SplitParameterDialogs, ShowAsOneBlockToggleAndComeBackWithTheirWindow)
{
    CSplitScan* split = Split();
    ASSERT_NE(split, nullptr);
    Command(ID_SCAN_PARAMETERS);
    UiTest::Pump(0);
    auto* upper = dynamic_cast<CBaseParameterDlg*>(split->GetChild(0)->GetParameterDialog());
    auto* lower = dynamic_cast<CBaseParameterDlg*>(split->GetChild(1)->GetParameterDialog());
    ASSERT_NE(upper, nullptr) << "Scan > Parameters shows no dialog of the upper pane";
    const bool joined = GetParam().joined;
    const std::set<HWND> expected =
        joined ? std::set<HWND>{Handle(upper), Handle(lower)} : std::set<HWND>{Handle(upper)};
    EXPECT_EQ(Shown(), expected);
    Names captions = GetParam().dialogs;
    captions.erase(captions.find(kSchedule));
    EXPECT_EQ(Captions(), captions);
    if (joined)
    {
        // One block: the lower pane's dialog hangs below the upper's, without a caption bar.
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(upper->GetSubDialog(), lower);
        EXPECT_EQ(::GetWindowLong(Handle(lower), GWL_STYLE) & WS_CAPTION, 0);
        EXPECT_EQ(WindowRect(Handle(lower)).left, WindowRect(Handle(upper)).left);
        EXPECT_EQ(WindowRect(Handle(lower)).top, WindowRect(Handle(upper)).bottom);
    }
    EXPECT_EQ(Handle(doc->GetParameterDialog()), Handle(upper)) << "the document reaches the block";

    // Collapsed to its caption bar by the user, the block hides the lower dialog until it is
    // opened again; Scan > Parameters does not bring it out meanwhile.
    if (joined)
    {
        DialogDriver(Handle(upper)).Click(kel::basedlg::kExpandButtonId);
        UiTest::Pump(0);
        EXPECT_EQ(Shown(), std::set<HWND>{Handle(upper)});
        Command(ID_SCAN_PARAMETERS);
        Command(ID_SCAN_PARAMETERS);
        UiTest::Pump(0);
        EXPECT_EQ(Shown(), std::set<HWND>{Handle(upper)});
        DialogDriver(Handle(upper)).Click(kel::basedlg::kExpandButtonId);
        UiTest::Pump(0);
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(WindowRect(Handle(lower)).top, WindowRect(Handle(upper)).bottom);
    }

    // Scan > Parameters hides the block and shows it again.
    Command(ID_SCAN_PARAMETERS);
    UiTest::Pump(0);
    EXPECT_TRUE(Floating().empty());
    Command(ID_SCAN_PARAMETERS);
    UiTest::Pump(0);
    EXPECT_EQ(Shown(), expected);

    // Moved by the user, hidden while another instrument window is in front, back where it was.
    const RECT placed = Moved(Handle(upper));
    CMDIChildWnd* first = OpenSecondWindow();
    for (HWND window : expected)
        EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(Captions(), Names{"Mass Spec Scan Parameters(kel2)"}) << "the other window's own dialog";
    Activate(first);
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(WindowRect(Handle(upper)).left, placed.left);
    EXPECT_EQ(WindowRect(Handle(upper)).top, placed.top);
    if (joined)
    {
        EXPECT_EQ(WindowRect(Handle(lower)).top, WindowRect(Handle(upper)).bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(SplitLayouts, SplitParameterDialogs,
                         ::testing::Values(kAnalogOverAnalog, kAnalogOverTable, kHistogramOverPvsT,
                                           kPvsTOverTable),
                         NameOf);

// ---- Utilities > Analyze Settings

class GasSelection : public ScanDialogsTest
{
protected:
    // The analysis gas list of the settings.
    static std::vector<std::string> Gases()
    {
        const CAppSettings* s = CAppSettings::GetInstance();
        return {std::begin(s->m_analyzeGas), std::end(s->m_analyzeGas)};
    }
    // The gases the Spectrum Analysis window lists, in its rows.
    std::vector<std::string> AnalysedGases() const
    {
        std::vector<std::string> names;
        HWND analysis = FloatingCalled("Spectrum Analysis");
        static const int rows[] = {IDC_ANALYSIS_NAME0, IDC_ANALYSIS_NAME1,  IDC_ANALYSIS_NAME2,
                                   IDC_ANALYSIS_NAME3, IDC_ANALYSIS_NAME4,  IDC_ANALYSIS_NAME5,
                                   IDC_ANALYSIS_NAME6, IDC_ANALYSIS_NAME7,  IDC_ANALYSIS_NAME8,
                                   IDC_ANALYSIS_NAME9, IDC_ANALYSIS_NAME10, IDC_ANALYSIS_NAME11};
        for (int row : rows)
            if (analysis != nullptr)
                names.push_back(Caption(::GetDlgItem(analysis, row)));
        return names;
    }
    // The fields of the dialog as the user finds them.
    static std::string Fields(DialogDriver& d)
    {
        return std::string(d.IsChecked(IDC_GASSEL_LOGGING) ? "logging" : "no logging") + " " +
               (d.IsChecked(IDC_GASSEL_USER_RULE) ? "user" : "title") + " '" +
               d.GetText(IDC_GASSEL_FILE_NAME) + "' in '" + d.GetText(IDC_GASSEL_FOLDER) + "'";
    }
    // The user's gases: the standard list with Xenon where Argon stood.
    static void Unusual()
    {
        CAppSettings* s = CAppSettings::GetInstance();
        s->m_analyzeGas[9] = "Xenon";
        s->m_analyzeLogging = 0;
        s->m_logDir[CAppSettings::LOGDIR_ANALYZE] = "/nowhere";
    }
};

TEST_P(GasSelection, CancelLeavesTheGasesAndTheLogOptionsAsTheyWere)
{
    Unusual();
    const std::vector<std::string> before = Gases();
    std::string shown;
    prompts->Expect(IDD_GAS_SELECTION)
        .Drive(
            [&](DialogDriver& d)
            {
                shown = Fields(d);
                d.Click(IDC_GASSEL_DEFAULT);
                d.Check(IDC_GASSEL_LOGGING);
                d.Click(IDC_GASSEL_USER_RULE);
                d.SetText(IDC_GASSEL_FILE_NAME, "chamber7");
                d.SetText(IDC_GASSEL_FOLDER, files.path().string());
                d.Click(IDCANCEL);
            });
    Command(ID_UTIL_ANALYZE_SETTINGS);
    UiTest::Pump(0);
    EXPECT_EQ(shown, "no logging title '' in '/nowhere'");
    EXPECT_EQ(Gases(), before);
    EXPECT_EQ(CAppSettings::GetInstance()->m_analyzeLogging, 0);
    EXPECT_EQ(CAppSettings::GetInstance()->m_logDir[CAppSettings::LOGDIR_ANALYZE], "/nowhere");
    // The scan's own options are as they were: the dialog shows them so again.
    prompts->Expect(IDD_GAS_SELECTION)
        .Drive(
            [&](DialogDriver& d)
            {
                shown = Fields(d);
                d.Click(IDCANCEL);
            });
    Command(ID_UTIL_ANALYZE_SETTINGS);
    EXPECT_EQ(shown, "no logging title '' in '/nowhere'");
}

TEST_P(GasSelection, ApplySetsTheGasesTheAnalysisUsesAndWhereItsLogGoes)
{
    Unusual();
    const std::filesystem::path folder = files.path() / "analysis";
    std::filesystem::create_directories(folder);
    prompts->Expect(IDD_GAS_SELECTION)
        .Drive(
            [&](DialogDriver& d)
            {
                d.Click(IDC_GASSEL_DEFAULT);
                d.Check(IDC_GASSEL_LOGGING);
                d.Click(IDC_GASSEL_USER_RULE);
                d.SetText(IDC_GASSEL_FILE_NAME, "chamber7");
                d.SetText(IDC_GASSEL_FOLDER, folder.string());
                d.Click(IDOK);
            });
    Command(ID_UTIL_ANALYZE_SETTINGS);
    UiTest::Pump(0);
    EXPECT_EQ(Gases(), std::vector<std::string>(std::begin(kStandardGases), std::end(kStandardGases)));
    EXPECT_EQ(CAppSettings::GetInstance()->m_analyzeLogging, 1);
    EXPECT_EQ(CAppSettings::GetInstance()->m_logDir[CAppSettings::LOGDIR_ANALYZE], folder.string());
    std::string shown;
    prompts->Expect(IDD_GAS_SELECTION)
        .Drive(
            [&](DialogDriver& d)
            {
                shown = Fields(d);
                d.Click(IDCANCEL);
            });
    Command(ID_UTIL_ANALYZE_SETTINGS);
    EXPECT_EQ(shown, "logging user 'chamber7' in '" + folder.string() + "'");

    // The analysis takes the chosen gases.
    Command(ID_UTIL_ANALYZE);
    UiTest::Pump(0);
    EXPECT_EQ(AnalysedGases(),
              std::vector<std::string>(std::begin(kStandardGases), std::end(kStandardGases)));

    {
        // A run logs the analysis of each sweep under the chosen name in the chosen folder, in a
        // split layout too: the log opens as the run starts.
        for (CScan* pane : Panes())
            if (auto* s = dynamic_cast<CAnalogData*>(pane->GetSettings()))
            {
                s->m_noiseFloor = 7; // the quickest sweep
                s->m_scanMode = SCAN_MODE_SINGLE;
            }
        doc->GetCurrentScan()->SetScanMode(SCAN_MODE_SINGLE);
        Command(ID_SCAN_START);
        // The sweep's line in the analysis log, whatever its file is called.
        const auto logged = [&]
        {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
            {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                if (text.str().find("\n1     ") != std::string::npos)
                    return entry.path();
            }
            return std::filesystem::path();
        };
        ASSERT_TRUE(UiTest::PumpUntil([&] { return !logged().empty(); }, kel::e2e::kHangMs)) << "no sweep was logged";
        ASSERT_TRUE(Stopped(doc));
        const std::filesystem::path log = logged();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
        EXPECT_EQ(log.filename().string().rfind("chamber7_", 0), 0u) << log;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("Argon"), std::string::npos) << text.str();
        EXPECT_EQ(text.str().find("Xenon"), std::string::npos) << text.str();
    }

    // The gases, the switch and the folder stay with the program for the next start.
    doc->SetModifiedFlag(FALSE);
    Frame()->SendMessage(WM_CLOSE);
    UiTest::Pump(20);
    app.ExitInstance();
    started = false;
    CAppSettings* stored = CAppSettings::GetInstance();
    stored->Load();
    EXPECT_EQ(Gases(), std::vector<std::string>(std::begin(kStandardGases), std::end(kStandardGases)));
    EXPECT_EQ(stored->m_analyzeLogging, 1);
    EXPECT_EQ(stored->m_logDir[CAppSettings::LOGDIR_ANALYZE], folder.string());
    CAppSettings::DestroyInstance();
}

TEST_P(GasSelection, ANewUsersAnalyzeAnalysesTheDefaultGasesAndAListWithoutAGasSaysSo)
{
    const std::vector<std::string> standard(std::begin(kStandardGases), std::end(kStandardGases));
    // Analyze Settings shows the default gases in the list, and OK without a change keeps them.
    std::vector<std::string> listed;
    prompts->Expect(IDD_GAS_SELECTION)
        .Drive(
            [&](DialogDriver& d)
            {
                for (const auto& [name, image] : kel::testkit::ListViewItems(d.Item(IDC_GASSEL_LIST)))
                    if (image == 1) // the icon of a gas in the list
                        listed.push_back(name);
                d.Click(IDOK);
            });
    Command(ID_UTIL_ANALYZE_SETTINGS);
    UiTest::Pump(0);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> sorted = standard;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted);
    EXPECT_EQ(Gases(), standard);

    // The first Analyze analyses them.
    Command(ID_UTIL_ANALYZE);
    UiTest::Pump(0);
    EXPECT_EQ(AnalysedGases(), standard);
    ASSERT_TRUE(doc->GetCurrentScan()->HasAnalysis());
    doc->GetCurrentScan()->CloseAnalysis();

    // A list with no gas the library holds says so and opens nothing.
    const struct
    {
        const char* what;
        std::vector<std::string> gases;
        std::string says;
    } lists[] = {
        {"empty", std::vector<std::string>(12), "the analysis gas list is empty"},
        {"unknown gas",
         {"Hydrogen", "Helium", "Unobtainium"},
         "names \"Unobtainium\", which the gas library"},
    };
    for (const auto& l : lists)
    {
        SCOPED_TRACE(l.what);
        for (int i = 0; i < CAppSettings::kAnalyzeGases; ++i)
            CAppSettings::GetInstance()->m_analyzeGas[i] =
                i < static_cast<int>(l.gases.size()) ? l.gases[i] : standard[i];
        prompts->Expect("There is no gas to analyze", kel::PromptKind::MessageBox);
        Command(ID_UTIL_ANALYZE);
        UiTest::Pump(0);
        const std::vector<kel::PromptRequest> seen = prompts->Prompts();
        ASSERT_FALSE(seen.empty());
        EXPECT_NE(seen.back().text.find(l.says), std::string::npos) << seen.back().text;
        EXPECT_FALSE(doc->GetCurrentScan()->HasAnalysis());
    }
}

// Utilities > Analyze..., then Setup on the analysis window: every gas of the list shows its whole
// name beside its box.
TEST_P(GasSelection, TheAnalysisSetupShowsEveryGasNameWhole)
{
    Command(ID_UTIL_ANALYZE);
    UiTest::Pump(0);
    HWND analysis = FloatingCalled("Spectrum Analysis");
    ASSERT_NE(analysis, nullptr);
    std::vector<std::string> names, cut;
    prompts->Expect(IDD_ANALYSIS_SETUP)
        .Drive(
            [&](DialogDriver& d)
            {
                for (int i = 0; i < 12; ++i)
                    names.push_back(d.GetText(IDC_ANALYSIS_GAS0 + i));
                cut = kel::testkit::CutControlTexts(d.Dialog());
                d.Click(IDCANCEL);
            });
    ::SendMessage(analysis, WM_COMMAND, IDC_ANALYSIS_SETUP, 0);
    UiTest::Pump(0);
    EXPECT_NE(std::find(names.begin(), names.end(), "Carbon monoxide"), names.end());
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    doc->GetCurrentScan()->CloseAnalysis();
}

INSTANTIATE_TEST_SUITE_P(SpectrumLayouts, GasSelection,
                         ::testing::Values(kAnalog, kHistogram, kAnalogOverAnalog, kHistogramOverTable),
                         NameOf);

// ---- Pictures of every scan dialog in every mode

class ScanDialogPictures : public ScanDialogsTest
{
};

TEST_P(ScanDialogPictures, EachDialogOfTheModeIsWholeAndKeptAsAPicture)
{
    const Layout& l = GetParam();
    Command(ID_SCAN_PARAMETERS);
    Command(ID_SCAN_SCHEDULE);
    UiTest::Pump(0);
    EXPECT_EQ(Captions(), l.dialogs);
    for (HWND window : Floating())
        ExpectWhole(window);

    HWND schedule = Handle(doc->GetScheduleDialog());
    ASSERT_NE(schedule, nullptr);
    Keep(kel::testkit::CaptureWindow(schedule), std::string(l.name) + "_schedule");
    // The parameter dialogs as the user sees them: a docked one below its upper dialog.
    Image parameters;
    for (CScan* pane : Panes())
    {
        HWND window = Handle(pane->GetParameterDialog());
        if (window == nullptr || !::IsWindowVisible(window))
            continue;
        const Image part = kel::testkit::CaptureWindow(window);
        Image joined;
        joined.width = std::max(parameters.width, part.width);
        joined.height = parameters.height + part.height;
        joined.pixels.assign(static_cast<size_t>(joined.width) * joined.height, 0xFFFFFFFFu);
        for (const auto& [from, top] : {std::pair<const Image*, int>{&parameters, 0},
                                        std::pair<const Image*, int>{&part, parameters.height}})
            for (int y = 0; y < from->height; ++y)
                std::copy_n(from->pixels.begin() + static_cast<long>(y) * from->width, from->width,
                            joined.pixels.begin() + static_cast<long>(top + y) * joined.width);
        parameters = joined;
    }
    Keep(parameters, std::string(l.name) + "_parameters");

    if (l.gasSelection)
    {
        prompts->Expect(IDD_GAS_SELECTION)
            .Drive(
                [&](DialogDriver& d)
                {
                    d.Pump();
                    ExpectWhole(d.Dialog());
                    Keep(kel::testkit::CaptureWindow(d.Dialog()), std::string(l.name) + "_gas_selection");
                    d.Click(IDCANCEL);
                });
        Command(ID_UTIL_ANALYZE_SETTINGS);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScanDialogPictures,
                         ::testing::Values(kAnalog, kHistogram, kTable, kPvsT, kLeak, kAnalogOverAnalog,
                                           kAnalogOverTable, kHistogramOverPvsT, kPvsTOverTable),
                         NameOf);

} // namespace
