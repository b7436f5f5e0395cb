// kelmon's main job through the real application and its menus, offscreen: a new instrument
// window, the connector list binds the simulated head, Filament On, Start of the analog scan, the
// live spectrum on the analog display, Stop Now, the document saved, closed and opened again.
#include "AnalogTrace.h"
#include "displays/AnalogDisplay.h"
#include "EmulatedLine.h"
#include "KelmonE2eTest.h"
#include "model/AnalogData.h"
#include "ports/ConnectorBinding.h"
#include "ports/PortBindingRegistry.h"
#include "view/KelView.h"

#include "testkit/NoRealPorts.h"
#include "testkit/ThreadNotingPrompts.h"

namespace
{

using kel::e2e::ReadBytes;
using kel::testkit::TempDir;
using kel::testkit::UiTest;

class MainJobTest : public kel::e2e::KelmonE2eTest
{
protected:
    CAnalogDisplay* Display(CKelDoc* doc) { return dynamic_cast<CAnalogDisplay*>(doc->GetCurrentDisplay()); }
};

TEST_F(MainJobTest, ANewWindowBoundToSoft0ShowsTheLiveSpectrumAndComesBackFromItsFile)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    // The new window runs the analog mode: its display and scan.
    CAnalogDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    EXPECT_EQ(doc->GetCurrentScan()->GetScanKind(), kAnalogKind);
    EXPECT_EQ(doc->GetModeWords().mode, 0);
    EXPECT_EQ(doc->GetModeWords().secondMode, kNoSplit);
    EXPECT_FALSE(doc->IsModified());
    // Choosing the mode in force builds nothing new.
    CScan* scan = doc->GetCurrentScan();
    Click(ID_MODE_ANALOG);
    EXPECT_EQ(doc->GetCurrentScan(), scan);

    // The connector list: connect SOFT0; Filament On.
    ConnectSoft0(doc);
    FilamentOn(doc);

    // The sweep as a user sets it up: quick points on the simulated head, scanning on.
    CAnalogData* s = doc->GetAnalogSettings(0);
    s->m_noiseFloor = 7;
    s->m_scanMode = SCAN_MODE_CONTINUOUS;
    // Whatever the run logs goes to the test's folder, not the current one.
    doc->GetLogSettings(kAnalogKind).m_folder = files.path().string().c_str();
    Click(ID_SCAN_START);
    ASSERT_TRUE(
        UiTest::PumpUntil([&] { return display->GetPointsReceived() >= s->m_pointCount / 2; }, kel::e2e::kHangMs));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    EXPECT_FALSE(doc->GetCurrentScan()->IsRunning());
    ASSERT_TRUE(display->HasData());

    // The live spectrum is on the page: the trace where the received values put it.
    HWND graphWindow = display->GetGraph()->window;
    UpdateWindow(graphWindow);
    const kel::testkit::Image shown = kel::testkit::CaptureWindow(graphWindow);
    ASSERT_FALSE(shown.Empty());
    EXPECT_GT(kel::e2e::CheckTraceShowsValues(shown, display, *s), 0);
    Screenshot("kelmon_e2e_live.png");

    // Save through the file dialog, close, open again.
    const int received = display->GetPointsReceived();
    const int start = s->m_startMass, stop = s->m_stopMass;
    const auto first = files / "job.kel";
    SaveAs(doc, first);
    CKelDoc* opened = CloseAndOpen(first);
    ASSERT_NE(opened, nullptr);
    CAnalogDisplay* back = Display(opened);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPointsReceived(), received);
    EXPECT_EQ(opened->GetAnalogSettings(0)->m_startMass, start);
    EXPECT_EQ(opened->GetAnalogSettings(0)->m_stopMass, stop);
    EXPECT_EQ(opened->GetAnalogSettings(0)->m_noiseFloor, 7);
    EXPECT_EQ(opened->GetModeWords().mode, 0);

    // Stored again unchanged: the same bytes. (The first file may differ in the head's high-voltage
    // word: the live head's state is stored as it is at each save.)
    const auto second = files / "again.kel", third = files / "third.kel";
    ASSERT_TRUE(opened->OnSaveDocument(second.c_str()));
    ASSERT_TRUE(opened->OnSaveDocument(third.c_str()));
    EXPECT_EQ(ReadBytes(second), ReadBytes(third));
    EXPECT_EQ(ReadBytes(first).size(), ReadBytes(second).size());
}

TEST_F(MainJobTest, SweepAfterSweepTheLiveSpectrumHoldsNoMoreDrawingObjects)
{
    // Each sweep repaints the page whole; what the charts draw with goes with each paint, so a
    // long run holds as many pens, brushes, fonts and DCs after its thousandth sweep as after its
    // tenth.
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    CAnalogDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    CAnalogData* s = doc->GetAnalogSettings(0);
    kel::e2e::SetShortContinuousSweep(s);
    s->m_scanMode = SCAN_MODE_NSCANS;
    doc->GetLogSettings(kAnalogKind).m_folder = files.path().string().c_str();
    auto sweeps = [&](int n)
    {
        s->m_numberOfScans = n;
        Click(ID_SCAN_START);
        // Forty sweeps take many times their usual time on a busy machine: only a run that no longer
        // brings points fails.
        EXPECT_TRUE(Stopped(doc, [&] { return display->GetPointsReceived(); }));
        EXPECT_TRUE(doc->GetCurrentScan()->EndedNormally());
        UiTest::Pump(20);
        return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    };
    const DWORD warm = sweeps(10);
    EXPECT_EQ(sweeps(40), warm);
    EXPECT_EQ(display->GetPointsReceived(), s->m_pointCount);
}

// ---- The same job on a head on a serial line that drops DSR mid-sweep

constexpr int kCom = 62;

class MainJobSerialTest : public MainJobTest
{
protected:
    void TearDown() override
    {
        MainJobTest::TearDown();
        line.emulator.SetDsr(true);
    }
    kel::testkit::EmulatedLine line{kCom};
};

TEST_F(MainJobSerialTest, ALineDroppedMidSweepStopsTheScanTellsTheUserAndKeepsTheLoggedSweeps)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    CAnalogDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    // The connector list's Connect on the serial port's entry.
    CPortList::Instance().Refresh();
    std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(line.Connector());
    ASSERT_TRUE(entry);
    ASSERT_EQ(ToggleConnector(*entry, doc->GetHeadBinding().GetPortDocument(), CPortList::Instance(),
                              CPortBindingRegistry::GetInstance()),
              ToggleResult::Connected);
    ASSERT_TRUE(doc->GetHead()->IsOnline());
    UiTest::Pump(100);

    CAnalogData* s = doc->GetAnalogSettings(0);
    kel::e2e::SetShortContinuousSweep(s);
    const int points = s->m_pointCount;
    TempDir folder("kelmon-e2e-log-");
    CScanLogSettings& log = doc->GetLogSettings(kAnalogKind);
    log.m_enabled = 1;
    log.m_folder = folder.path().string().c_str();
    line.emulator.SetPointTiming(true);
    const DWORD ui = ::GetCurrentThreadId();
    kel::testkit::ThreadNotingPrompts threads(*prompts);
    prompts->Expect("").Reply(IDOK).AnyTimes();

    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return doc->GetCurrentScan()->IsRunning(); }, kel::e2e::kHangMs));
    int sweeps = 0;
    // Count whole sweeps as the display wraps.
    int last = 0;
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        {
            const int now = display->GetPointsReceived();
            if (now < last)
                ++sweeps;
            last = now;
            return sweeps >= 2 && now > points / 3;
        },
        kel::e2e::kHangMs));
    ASSERT_TRUE(line.emulator.SetDsr(false));
    ASSERT_TRUE(Stopped(doc));
    EXPECT_FALSE(doc->GetCurrentScan()->EndedNormally());
    EXPECT_TRUE(UiTest::PumpUntil([&] { return !threads.Threads().empty(); }, kel::e2e::kHangMs)) << "the user is told";
    for (DWORD thread : threads.Threads())
        EXPECT_EQ(thread, ui) << "every message on the user-interface thread";

    // Every whole sweep is in the log, and nothing of the cut one.
    std::ifstream in(std::string(doc->GetCurrentScan()->GetLogPath()), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t record = 50 + 4 * static_cast<size_t>(points);
    ASSERT_GT(bytes.size(), 52u);
    EXPECT_EQ((bytes.size() - 52) % record, 0u);
    EXPECT_GE((bytes.size() - 52) / record, 2u);
}

} // namespace
