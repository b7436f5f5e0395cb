// The histogram and library modes through the real application and its menus, offscreen, on the
// simulated head: Mode > Histogram runs a histogram scan whose bars reach the bar display, and the
// document comes back from its file in that mode; Mode > Library shows the gas that the spectrum
// analysis of an analog sweep found most of, and the document keeps the library view. The trend
// modes (P vs T, leak test) start each run on an empty trend. A whole histogram sweep is what its
// text export writes and what its background takes.
#include "dialogs/AnalysisDlg.h"
#include "dialogs/LibScanParameterDlg.h"
#include "analysis/Library.h"
#include "displays/BarDisplay.h"
#include "displays/LibDisplay.h"
#include "KelmonE2eTest.h"
#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "scans/LeakScans.h"
#include "scans/PvsTScan.h"
#include "settings/AppSettings.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using kel::testkit::UiTest;

// Pixels of a colour in a window's picture.
int CountPixels(const kel::testkit::Image& image, COLORREF colour)
{
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += image.Pixel(x, y) == colour ? 1 : 0;
    return n;
}

class ModesE2eTest : public kel::e2e::KelmonE2eTest
{
};

TEST_F(ModesE2eTest, HistogramModeRunsOnSoft0AndComesBackFromItsFile)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);

    // The range a user sets before choosing the mode: 50 masses in five rows of bars.
    CAnalogData* s = doc->GetAnalogSettings(2);
    s->m_startMass = 1;
    s->m_stopMass = 50;
    s->m_noiseFloor = 7;
    s->m_scanMode = SCAN_MODE_CONTINUOUS;
    s->UpdateDerived();
    doc->SetModifiedFlag(FALSE);
    Click(ID_MODE_HISTOGRAM, 100);
    auto* bars = dynamic_cast<CBarDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(bars->GetGraph(), nullptr);
    EXPECT_EQ(bars->RowCount(), 5);
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    EXPECT_EQ(doc->GetCurrentScan()->GetScanKind(), kBarKind);
    EXPECT_EQ(doc->GetModeWords().mode, 1);
    EXPECT_FALSE(doc->IsModified()) << "a mode switch is no change of the document";

    doc->GetLogSettings(kBarKind).m_folder = files.path().string().c_str();
    Click(ID_SCAN_START);
    // A whole sweep and some of the next: every bar has had its value.
    int sweeps = 0, last = 0;
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        {
            const int now = bars->CurrentBar();
            if (now < last)
                ++sweeps;
            last = now;
            return sweeps >= 1 && now >= 10;
        },
        kel::e2e::kHangMs));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    ASSERT_TRUE(bars->HasData());
    int positive = 0;
    for (int i = 0; i < 50; ++i)
        positive += bars->Values()[i] > 0.0f ? 1 : 0;
    // Quiet masses may read 0; most of the range shows a reading.
    EXPECT_GT(positive, 25);
    // The mass read-out and the marker follow the scan through the range.
    float mass = 0, previous = 0;
    WRGetLastData(bars->BarObjects().m_nMassIndexSet, &mass, &previous);
    EXPECT_GE(mass, 1.0f);
    EXPECT_LE(mass, 50.0f);

    // The bars are drawn in the bar colour.
    HWND graphWindow = bars->GetGraph()->window;
    UpdateWindow(graphWindow);
    const kel::testkit::Image shown = kel::testkit::CaptureWindow(graphWindow);
    ASSERT_FALSE(shown.Empty());
    EXPECT_GT(CountPixels(shown, static_cast<COLORREF>(s->m_barColour)), 50);
    Screenshot("kelmon_histogram.png");

    const std::vector<float> values(bars->Values(), bars->Values() + 50);
    const auto path = files / "histogram.kel";
    SaveAs(doc, path);
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetModeWords().mode, 1);
    EXPECT_EQ(opened->GetModeWords().secondMode, kNoSplit);
    auto* back = dynamic_cast<CBarDisplay*>(opened->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<float>(back->Values(), back->Values() + 50), values);
    EXPECT_EQ(opened->GetAnalogSettings(2)->m_startMass, 1);
    EXPECT_EQ(opened->GetAnalogSettings(2)->m_stopMass, 50);
    EXPECT_EQ(opened->GetAnalogSettings(2)->m_scanMode, SCAN_MODE_CONTINUOUS);
    ASSERT_NE(opened->GetCurrentScan(), nullptr);
    EXPECT_EQ(opened->GetCurrentScan()->GetScanKind(), kBarKind);
    // Mode > Histogram again: the mode is in force, nothing is rebuilt.
    Click(ID_MODE_HISTOGRAM);
    EXPECT_EQ(opened->GetCurrentDisplay(), back);
}

// A whole histogram sweep is the sweep the scan reads back from the bar display: File > Save ASCII
// Data writes a line per mass, and Background Setup takes the sweep as the background.
TEST_F(ModesE2eTest, AWholeHistogramSweepIsExportedAndTakenAsTheBackground)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    CAnalogData* s = doc->GetAnalogSettings(2);
    s->m_startMass = 1;
    s->m_stopMass = 20;
    s->m_noiseFloor = 7;
    s->m_scanMode = SCAN_MODE_SINGLE;
    s->UpdateDerived();
    Click(ID_MODE_HISTOGRAM, 100);
    auto* bars = dynamic_cast<CBarDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(bars, nullptr);
    doc->GetLogSettings(kBarKind).m_folder = files.path().string().c_str();
    // From here on every prompt is one the test expects.
    prompts.emplace();
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return bars->HasData() != 0; }, kel::e2e::kHangMs));
    ASSERT_TRUE(Stopped(doc));
    ASSERT_EQ(bars->CurrentBar(), 0) << "the sweep is whole";

    const auto text = files / "histogram.txt";
    prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(text.string());
    Click(ID_FILE_SAVE_ASCII);
    std::ifstream in(text);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find("E") != std::string::npos && line.find(",  ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 20) << "a line per mass";

    prompts->Expect(IDD_BACKGROUND_SETUP)
        .Drive(
            [](kel::testkit::DialogDriver& d)
            {
                d.Check(IDC_BKG_ENABLE);
                d.Click(IDOK);
            });
    Click(ID_UTIL_BACKGROUND);
    EXPECT_TRUE(doc->GetCurrentScan()->HasBackground());
    doc->SetModifiedFlag(FALSE);
}

// The analysis window the program opens, kept so the test can read its rows.
// The host of a gas library (its document), noting the analysis window the program makes.
struct NotingLibraryHost : CLibraryHost
{
    explicit NotingLibraryHost(CLibraryHost* program) : program(program) {}
    BOOL IsLibraryMode() override { return program->IsLibraryMode(); }
    void EnterLibraryMode() override { program->EnterLibraryMode(); }
    BOOL IsLibraryDisplayCurrent() override { return program->IsLibraryDisplayCurrent(); }
    CAnalysisView* NewAnalysisView() override
    {
        CAnalysisView* view = program->NewAnalysisView();
        made = dynamic_cast<CAnalysisDlg*>(view);
        return view;
    }
    CLibraryHost* program;
    CAnalysisDlg* made = nullptr;
};

// A scan's complaint reaches the user through its document: Scan > Start with a stop mass beyond
// the head's range puts the program's box and takes no sweep.
TEST_F(ModesE2eTest, AStopMassBeyondTheHeadsRangeIsToldAndTheRunTakesNoSweep)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    Click(ID_MODE_HISTOGRAM, 100);
    auto* bars = dynamic_cast<CBarDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(bars, nullptr);
    const int beyond = doc->GetHead()->GetMassRange() + 10;
    doc->GetAnalogSettings(2)->m_stopMass = beyond;
    // A refused start is no run: the shown start time stays the last run's.
    doc->GetCurrentScan()->StampStartTimeAt(0);
    const CString before = doc->GetCurrentScan()->GetCaption();
    prompts.emplace();
    auto& told = prompts
                     ->Expect("The value of stop mass (" + std::to_string(beyond) +
                              ")  is out of range for this instrument")
                     .Reply(IDOK);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return told.Calls() == 1; }, kel::e2e::kHangMs));
    ASSERT_TRUE(Stopped(doc));
    EXPECT_FALSE(bars->HasData());
    EXPECT_EQ(doc->GetCurrentScan()->GetCaption(), before);
}

// A run started while another document's window is the active one (the start of a modeless tool
// window) is told to its own document's view (sweeps, clearing, the repeat timer), never to the
// other document's.
TEST_F(ModesE2eTest, ARunStartedBehindAnotherWindowFillsItsOwnDisplay)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    Click(ID_MODE_HISTOGRAM, 100);
    doc->GetAnalogSettings(2)->m_stopMass = 3;
    doc->GetAnalogSettings(2)->m_noiseFloor = 7; // the fastest sweep
    doc->GetAnalogSettings(2)->m_scanMode = SCAN_MODE_SINGLE;
    Click(ID_FILE_NEW, 200);
    CKelDoc* front = GetActiveKelDoc();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front, doc);

    doc->OnCmdMsg(ID_SCAN_START, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(Stopped(doc));
    POSITION pos = doc->GetFirstViewPosition();
    CView* own = doc->GetNextView(pos);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(doc->GetScanControl().GetViewWindow(), own->GetSafeHwnd());
    front->SetModifiedFlag(FALSE);
}

TEST_F(ModesE2eTest, AModeOrSplitChosenWhileTheStartWaitsForThePortIsRefusedUntilTheScanStopped)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc); // its answer to every other box (OK) does not stop the scan
    HANDLE port = doc->GetHeadBinding().GetPortMutex();
    ASSERT_NE(port, nullptr);
    CDisplay* analog = doc->GetCurrentDisplay();
    CScan* scan = doc->GetCurrentScan();

    // The port held elsewhere: Start queues its task, which cannot begin yet; a mode or split
    // switch must not take the scan and display from under it.
    ASSERT_EQ(::WaitForSingleObject(port, 0), WAIT_OBJECT_0);
    Click(ID_SCAN_START);
    Click(ID_MODE_HISTOGRAM, 100);
    Click(ID_SPLIT_TABLE, 100);
    EXPECT_EQ(doc->GetModeWords().mode, 0);
    EXPECT_EQ(doc->GetCurrentDisplay(), analog) << "the analog display stays";
    EXPECT_EQ(doc->GetCurrentScan(), scan) << "and so does its scan";
    ::ReleaseMutex(port);

    ASSERT_TRUE(UiTest::PumpUntil([&] { return doc->GetCurrentScan()->IsRunning(); }, kel::e2e::kHangMs));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    Click(ID_MODE_HISTOGRAM, 100);
    EXPECT_EQ(doc->GetModeWords().mode, 1) << "once the scan stopped the mode changes";
}

TEST_F(ModesE2eTest, LibraryModeShowsTheGasTheAnalysisFoundAndComesBackFromItsFile)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);

    // The analysis gas list of an installed program (the settings store of the test starts empty).
    const char* const kAnalysed[CAnalyse::kListSize] = {"Hydrogen", "Helium", "Methane",         "Water",
                                                        "Nitrogen", "Oxygen", "Carbon monoxide", "NO",
                                                        "Neon",     "Argon",  "Carbon dioxide",  "MP Oil"};
    for (int i = 0; i < CAnalyse::kListSize; ++i)
        CAppSettings::GetInstance()->m_analyzeGas[i] = kAnalysed[i];

    // An analog sweep over the analysed gases' masses with the analysis window open.
    CAnalogData* s = doc->GetAnalogSettings(0);
    s->m_startMass = 1;
    s->m_stopMass = 60;
    s->m_pointsPerAmu = 2;
    s->m_noiseFloor = 7;
    s->m_scanMode = SCAN_MODE_CONTINUOUS;
    s->UpdateDerived();
    doc->GetCurrentDisplay()->Rebuild();
    doc->GetLogSettings(kAnalogKind).m_folder = files.path().string().c_str();
    ASSERT_NE(doc->GetLibrary(), nullptr);
    CLibrary* gasLibrary = doc->GetLibrary();
    NotingLibraryHost noting(gasLibrary->GetHost());
    ASSERT_NE(noting.program, nullptr);
    gasLibrary->SetHost(&noting);
    Click(ID_UTIL_ANALYZE, 100);
    gasLibrary->SetHost(noting.program);
    ASSERT_NE(noting.made, nullptr);
    CAnalysisDlg* analysis = noting.made;
    Click(ID_SCAN_START);
    const bool analysed = UiTest::PumpUntil([&] { return !analysis->m_valueText[0].IsEmpty(); }, kel::e2e::kHangMs);
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    std::string told;
    for (const kel::PromptRequest& prompt : prompts->Prompts())
        told += prompt.text + "|";
    ASSERT_TRUE(analysed) << "a result in the analysis window; messages: " << told;
    // The gas the analysis found most of.
    std::string found;
    float most = -1.0f;
    for (int row = 0; row < CAnalysisDlg::kRows && !analysis->m_nameText[row].IsEmpty(); ++row)
    {
        const float value = static_cast<float>(std::atof(analysis->m_valueText[row]));
        if (value > most)
        {
            most = value;
            found = static_cast<LPCTSTR>(analysis->m_nameText[row]);
        }
    }
    ASSERT_FALSE(found.empty());

    // Mode > Library, then Next Item through the library to that gas.
    doc->SetModifiedFlag(FALSE);
    Click(ID_MODE_LIBRARY, 100);
    auto* library = dynamic_cast<CLibDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(doc->GetModeWords().mode, 7);
    EXPECT_EQ(doc->GetCurrentScan(), nullptr) << "the library drives its display";
    EXPECT_FALSE(doc->IsModified());
    CLibrary* gases = doc->GetLibrary();
    ASSERT_NE(gases, nullptr);
    EXPECT_EQ(gases->GetDisplay(), library);
    const auto shownName = [&]
    { return std::string(WGGetString(library->GetGraph(), library->LibObjects().m_gasNameText, 0)); };
    for (int i = 0; i <= gases->GetSize() && shownName() != found; ++i)
        Click(ID_VIEW_NEXT_ITEM, 20);
    ASSERT_EQ(shownName(), found);
    CGas* gas = nullptr;
    ASSERT_TRUE(gases->GetGasAt(gases->GetCurrentGas(), gas));
    gases->BuildSpectrum(*gas);
    const int count = doc->GetAnalogSettings(4)->m_pointCount;
    const std::vector<float> spectrum(gases->GetBars(), gases->GetBars() + count);
    EXPECT_EQ(std::vector<float>(library->Values(), library->Values() + count), spectrum);
    float tallest = 0.0f;
    for (float v : spectrum)
        tallest = std::max(tallest, v);
    EXPECT_GT(tallest, 0.0f) << found << " has a peak in the range";
    // The library shows relative intensities: the user puts them on a linear axis up to the tallest.
    Click(ID_GRAPH_LINEAR);
    prompts.emplace();
    prompts->Expect(IDD_Y_AXIS)
        .Drive(
            [&](kel::testkit::DialogDriver& d)
            {
                d.SetText(IDC_AXIS_FROM, "0");
                d.SetText(IDC_AXIS_TO, std::to_string(tallest * 1.05f).c_str());
                d.Click(IDOK);
            });
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_GRAPH_YAXIS, 100);
    EXPECT_NEAR(doc->GetAnalogSettings(4)->m_pressureTop, tallest * 1.05f, tallest * 1e-4f);
    Screenshot("kelmon_library.png");

    const auto path = files / "library.kel";
    SaveAs(doc, path);
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetModeWords().mode, 7);
    auto* back = dynamic_cast<CLibDisplay*>(opened->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(opened->GetAnalogSettings(4)->m_comment), found);
    EXPECT_EQ(std::vector<float>(back->Values(), back->Values() + count), spectrum);
}

// Closing the program saves every changed document, the active one or not: a document in library
// mode behind another one keeps its library display through the save, as it does when it is the
// active one, and Next Item still steps through its gases.
TEST_F(ModesE2eTest, ALibraryDocumentSavedBehindAnotherKeepsItsLibraryDisplay)
{
    Start();
    CKelDoc* behind = GetActiveKelDoc();
    ASSERT_NE(behind, nullptr);
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_MODE_LIBRARY, 100);
    auto* library = dynamic_cast<CLibDisplay*>(behind->GetCurrentDisplay());
    ASSERT_NE(library, nullptr);
    CLibrary* gases = behind->GetLibrary();
    ASSERT_NE(gases, nullptr);
    ASSERT_GT(gases->GetSize(), 1);
    SaveAs(behind, files / "behind.kel");
    behind->SetModifiedFlag(TRUE);

    // File > New: the new document, in analog mode, is the active one.
    Click(ID_FILE_NEW, 200);
    CKelDoc* front = GetActiveKelDoc();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front, behind);
    front->SetModifiedFlag(TRUE);

    // Closing the program saves the library document, then Cancel at the new one's prompt keeps the
    // program running.
    prompts.emplace();
    prompts->Expect("Save changes to behind").Reply(IDYES);
    prompts->Expect("Save changes to").Reply(IDCANCEL);
    Frame()->SendMessage(WM_CLOSE);
    UiTest::Pump(50);
    ASSERT_EQ(GetActiveKelDoc(), front);
    EXPECT_FALSE(behind->IsModified());
    EXPECT_EQ(gases->GetDisplay(), library) << "the library still drives its display";

    POSITION pos = behind->GetFirstViewPosition();
    CView* view = behind->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    Frame()->MDIActivate(view->GetParentFrame());
    UiTest::Pump(50);
    ASSERT_EQ(GetActiveKelDoc(), behind);
    const int shown = gases->GetCurrentGas();
    Click(ID_VIEW_NEXT_ITEM, 20);
    EXPECT_NE(gases->GetCurrentGas(), shown) << "Next Item shows the next gas";
    front->SetModifiedFlag(FALSE);
}

// A mode whose display is a trend over time, and its scan's kind.
struct TrendMode
{
    const char* name;
    UINT command;
    int scanKind;
};

const TrendMode kTrendModes[] = {
    {"PvsT", ID_MODE_PVST, kPvsTKind},
    {"Leak", ID_MODE_LEAKTEST, kLeakKind},
};

class TrendRunsE2eTest : public ModesE2eTest, public ::testing::WithParamInterface<TrendMode>
{
protected:
    // The samples the current run has sent to its display, as the scan counts them once it stopped.
    static int RunSamples(CScan* scan)
    {
        if (auto* trend = dynamic_cast<CPvsTScans*>(scan))
            return trend->GetSampleIndex();
        if (auto* leak = dynamic_cast<CLeakScans*>(scan))
            return static_cast<int>(leak->GetReadingCount());
        return -1;
    }
    // What the trend holds, as the display reads it back for the history and the files.
    static int Held(CDisplay* display)
    {
        std::vector<float> buffer(1 << 16);
        return display->ReadData(buffer.data(), static_cast<int>(buffer.size()));
    }
    // Scan > Start until the display holds count samples of the run, then Stop Now.
    void Run(CKelDoc* doc, int count)
    {
        Click(ID_SCAN_START);
        ASSERT_TRUE(UiTest::PumpUntil(
            [&] { return doc->GetCurrentScan()->IsRunning() && Held(doc->GetCurrentDisplay()) >= count; }, kel::e2e::kHangMs));
        Click(ID_SCAN_STOPNOW);
        ASSERT_TRUE(Stopped(doc));
    }
};

TEST_P(TrendRunsE2eTest, ASecondRunStartsOnAnEmptyTrend)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    doc->GetTable()->m_scanMode = SCAN_MODE_CONTINUOUS;
    doc->GetLeakData()->m_nScanMode = SCAN_MODE_CONTINUOUS;
    Click(GetParam().command, 200);
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    ASSERT_EQ(doc->GetCurrentScan()->GetScanKind(), GetParam().scanKind);
    doc->GetLogSettings(GetParam().scanKind).m_folder = files.path().string().c_str();
    CDisplay* display = doc->GetCurrentDisplay();
    ASSERT_NE(display, nullptr);

    Run(doc, 6);
    if (HasFatalFailure())
        return;
    const int first = Held(display);
    ASSERT_GE(first, 6) << "the first run's samples are on the trend";

    Run(doc, 2);
    if (HasFatalFailure())
        return;
    const int second = RunSamples(doc->GetCurrentScan());
    ASSERT_GE(second, 2);
    EXPECT_EQ(Held(display), second) << "the second run's samples alone, the first run's " << first << " gone";
}

std::string TrendModeName(const ::testing::TestParamInfo<TrendMode>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, TrendRunsE2eTest, ::testing::ValuesIn(kTrendModes), TrendModeName);

// File > Save at once after a mode or split command, before anything has painted: every display the
// document file holds (the one shown; a split layout's display and its two panes) stores the page
// size of the screen, as the first display of a new window does, never 0 x 0.
struct SavedLayout
{
    const char* name;
    UINT mode;
    UINT split; // 0: the mode alone
    int displays;
};
void PrintTo(const SavedLayout& layout, std::ostream* out)
{
    *out << layout.name;
}
const SavedLayout kSavedLayouts[] = {
    {"analog", ID_MODE_ANALOG, 0, 1},
    {"histogram", ID_MODE_HISTOGRAM, 0, 1},
    {"table", ID_MODE_TABLE, 0, 1},
    {"pvst", ID_MODE_PVST, 0, 1},
    {"leak", ID_MODE_LEAKTEST, 0, 1},
    {"panel", ID_MODE_ANNUNCIATOR, 0, 1},
    {"library", ID_MODE_LIBRARY, 0, 1},
    {"histogram_over_pvst", ID_MODE_HISTOGRAM, ID_SPLIT_PVST, 3},
    {"analog_over_library", ID_MODE_ANALOG, ID_SPLIT_LIBRARY, 3},
};

class SavedPageSizeE2eTest : public ModesE2eTest, public ::testing::WithParamInterface<SavedLayout>
{
};

TEST_P(SavedPageSizeE2eTest, ADocumentSavedRightAfterAModeChangeStoresEachDisplaysPageSize)
{
    const SavedLayout& layout = GetParam();
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    prompts.emplace();
    const auto path = files / (std::string(layout.name) + ".kel");
    prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(path.string());
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Frame()->SendMessage(WM_COMMAND, layout.mode, 0);
    if (layout.split != 0)
        Frame()->SendMessage(WM_COMMAND, layout.split, 0);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    ASSERT_TRUE(std::filesystem::exists(path));

    int32_t width = 0, height = 0;
    CDisplay::DefaultPageSize(::GetSystemMetrics(SM_CXSCREEN), width, height);
    // The size is stored as two 4-byte little-endian integers.
    std::vector<char> pair(8);
    for (int i = 0; i < 4; ++i)
    {
        pair[i] = static_cast<char>((width >> (8 * i)) & 0xFF);
        pair[4 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
    }
    const std::vector<char> bytes = kel::e2e::ReadBytes(path);
    int stored = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), pair.begin(), pair.end())) != bytes.end(); ++at)
        ++stored;
    EXPECT_EQ(stored, layout.displays) << width << " x " << height;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SavedPageSizeE2eTest, ::testing::ValuesIn(kSavedLayouts),
                         [](const ::testing::TestParamInfo<SavedLayout>& info) { return info.param.name; });

// The library's range editor on a split's library half changes what that half shows, and opens on
// it the next time.
TEST_F(ModesE2eTest, TheLibraryRangeEditedInASplitIsTheRangeItsLibraryHalfShows)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
    for (UINT mode : {ID_MODE_ANALOG, ID_MODE_PVST})
    {
        SCOPED_TRACE(mode);
        Click(mode, 200);
        Click(ID_SPLIT_LIBRARY, 200);
        CDisplay* split = doc->GetCurrentDisplay();
        ASSERT_NE(split, nullptr);
        CDisplay* half = split->GetPane(1);
        ASSERT_NE(dynamic_cast<CLibDisplay*>(half), nullptr);
        doc->SetModifiedFlag(FALSE);
        prompts->Expect(IDD_LIB_SCAN_PARAMETERS)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    d.SetText(IDC_LIB_START_MASS, "5");
                    d.SetText(IDC_LIB_STOP_MASS, "44");
                    d.Click(IDOK);
                });
        Click(ID_SCAN_LIB_PARAMS, 200);
        const auto* shown = dynamic_cast<const CAnalogData*>(half->GetSettings());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->m_startMass, 5);
        EXPECT_EQ(shown->m_stopMass, 44);
        EXPECT_EQ(shown->m_pointCount, 40);
        ASSERT_NE(doc->GetLibrary(), nullptr);
        EXPECT_EQ(doc->GetLibrary()->GetRangeSettings(), shown) << "the library's bars cover that range";
        EXPECT_FALSE(doc->IsModified());

        // Apply on the library's own docked dialog, untouched, keeps the range.
        auto* own = static_cast<CLibScanParameterDlg*>(doc->GetLibrary()->GetParameterDlg());
        ASSERT_NE(own, nullptr);
        ASSERT_NE(own->GetSafeHwnd(), nullptr);
        own->SendMessage(WM_COMMAND, IDOK, 0);
        UiTest::Pump(100);
        EXPECT_EQ(shown->m_startMass, 5);
        EXPECT_EQ(shown->m_stopMass, 44);

        std::string start, stop;
        prompts->Expect(IDD_LIB_SCAN_PARAMETERS)
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    start = d.GetText(IDC_LIB_START_MASS);
                    stop = d.GetText(IDC_LIB_STOP_MASS);
                    d.Press(VK_ESCAPE);
                });
        Click(ID_SCAN_LIB_PARAMS, 200);
        EXPECT_EQ(start, "5");
        EXPECT_EQ(stop, "44");
        if (mode != ID_MODE_ANALOG)
            continue;

        // The spectrum's editor above hands the half its range, which the docked dialog then
        // shows too.
        prompts->Expect(IDD_SCAN_PARAMETERS)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    d.SetText(IDC_SCANPARAM_START, "2");
                    d.SetText(IDC_SCANPARAM_STOP, "30");
                    d.Click(IDOK);
                });
        Click(ID_SCAN_ANALOG_PARAMS, 200);
        EXPECT_EQ(shown->m_startMass, 2);
        EXPECT_EQ(shown->m_stopMass, 30);
        EXPECT_EQ(own->m_startMass, 2);
        EXPECT_EQ(own->m_stopMass, 30);
    }
}

} // namespace
