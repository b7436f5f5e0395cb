// The instrument link's faults end to end, through the real application, document, displays and
// scans, with the head emulator on a pseudo-terminal mapped to a COM port: the cable pulled mid-run
// (the head's end of the pseudo-terminal closed) in every mode tells the user once, shows the head
// gone in the document and the connector list, keeps every value logged before the pull on disk,
// and the head is reached again by connecting; pulled while no scan runs, it is let go the same
// way at once; a head that goes silent mid-sweep is reported once.
#include "dialogs/FilamentWarning.h"
#include "dialogs/HeadWaitDlg.h"
#include "displays/AnalogDisplay.h"
#include "HeadEmulator.h"
#include "HeldReply.h"
#include "KelmonE2eTest.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/LeakPoints.h"
#include "model/Table.h"
#include "ports/ConnectorBinding.h"
#include "ports/PortBindingRegistry.h"
#include "scans/ChannelScan.h"
#include "scans/LeakScans.h"
#include "scans/PvsTScan.h"
#include "scans/ScanLogHeader.h"
#include "scans/SplitScan.h"

#include "testkit/FakeClock.h"
#include "testkit/NoRealPorts.h"
#include "testkit/PromptHook.h"
#include "testkit/ThreadNotingPrompts.h"
#include "tests/TestCmdUI.h"
#include "tests/TextLogRows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{

using kel::e2e::ReadBytes;
using kel::kelmontest::LogRows;
using kel::testkit::HeadEmulator;
using kel::testkit::ScopedEnv;
using kel::testkit::UiTest;

constexpr int kCom = 64;
const char* const kConnector = "COM64";
const char* const kLineGone = "Line is disconnected!";

using kel::testkit::PromptHook;

// One mode of the program (a split layout chosen after it) and the scan it runs.
struct ModeRun
{
    const char* name;
    UINT command;
    UINT split; // 0: none
    int scanKind;
};

const ModeRun kModes[] = {
    {"Analog", ID_MODE_ANALOG, 0, kAnalogKind},
    {"Histogram", ID_MODE_HISTOGRAM, 0, kBarKind},
    {"Table", ID_MODE_TABLE, 0, kTableKind},
    {"Panel", ID_MODE_ANNUNCIATOR, 0, kPanelKind},
    {"PvsT", ID_MODE_PVST, 0, kPvsTKind},
    {"Leak", ID_MODE_LEAKTEST, 0, kLeakKind},
    // The split scan runs through its children: an analog sweep above, the table's cycle below.
    {"SplitAnalogTable", ID_MODE_ANALOG, ID_SPLIT_TABLE, kSplitKind},
};

class LineFaultTest : public kel::e2e::KelmonE2eTest
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        ASSERT_TRUE(Plug());
    }
    void TearDown() override
    {
        // The runs changed the document; closing it does not keep it. A run a failed check left
        // going is stopped first.
        if (prompts)
            prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
        if (m_doc && Scan() && Scan()->IsRunning())
        {
            Click(ID_SCAN_STOPNOW);
            Stopped(m_doc);
        }
        KelmonE2eTest::TearDown();
        m_heads.clear();
        m_map.reset();
    }

    // A head on a new pseudo-terminal, the COM port mapped to it (an adapter put in).
    bool Plug()
    {
        auto head = std::make_unique<HeadEmulator>();
        if (!head->IsRunning())
            return false;
        head->SetNoiseModel(2);
        head->SetSetting("FL", "1.00");
        head->SetPointTiming(true);
        m_map.reset();
        m_map.emplace("KEL_COM_MAP", std::string(kConnector) + "=" + head->DevicePath());
        m_heads.push_back(std::move(head));
        return true;
    }
    HeadEmulator& Head() { return *m_heads.back(); }

    // The application on the serial head, in mode, its scan logging into the test's folder.
    void StartIn(const ModeRun& mode)
    {
        Start();
        m_doc = GetActiveKelDoc();
        ASSERT_NE(m_doc, nullptr);
        CPortList::Instance().Refresh();
        m_entry = CPortList::Instance().HoldByName(kConnector);
        ASSERT_TRUE(m_entry) << "no entry " << kConnector;
        ASSERT_EQ(Toggle(), ToggleResult::Connected);
        ASSERT_TRUE(m_doc->GetHead()->IsOnline());
        SetUpScans();
        Click(mode.command, 100);
        if (mode.split)
            Click(mode.split, 100);
        ASSERT_NE(m_doc->GetCurrentScan(), nullptr);
        ASSERT_EQ(m_doc->GetCurrentScan()->GetScanKind(), mode.scanKind);
        // The head takes the short settings as a parameter dialog's OK gives them: the document
        // may already have been in the mode, whose switch applied the ones before. A head left on
        // the old mass range sends more points than the sweep reads, and the rest lands on the
        // next question.
        m_doc->GetCurrentScan()->ApplyParameters();
        CScanLogSettings& log = m_doc->GetLogSettings(mode.scanKind);
        log.m_enabled = 1;
        log.m_folder = files.path().string().c_str();
    }
    // What the connector list's Connect (or Disconnect) does with the entry for the document, and
    // what its command does once the list closes: the scan takes the head as it is bound now.
    ToggleResult Toggle()
    {
        const ToggleResult result =
            ToggleConnector(*m_entry, m_doc->GetHeadBinding().GetPortDocument(), CPortList::Instance(),
                            CPortBindingRegistry::GetInstance());
        if (CScan* scan = m_doc->GetCurrentScan())
            scan->AttachDocument(m_doc);
        return result;
    }
    // Every kind at the head's pace, each point a few tens of milliseconds, open-ended.
    void SetUpScans()
    {
        for (int i : {0, 2})
            kel::e2e::SetShortContinuousSweep(m_doc->GetAnalogSettings(i));
        CTable& t = *m_doc->GetTable();
        const int masses[] = {2, 18, 28};
        for (int k = 0; k < 3; ++k)
        {
            CTableData& c = t.m_configured[k];
            c.m_mass = masses[k];
            c.m_enabled = 1;
            c.m_noiseFloor = 7;
        }
        t.CollectEnabledChannels();
        t.m_scanMode = SCAN_MODE_CONTINUOUS;
        t.m_triggerPeriod = 1.0f;
        CLeakData& leak = *m_doc->GetLeakData();
        leak.m_nMass = 28;
        leak.m_nSpeed = 7;
        leak.m_nScanMode = SCAN_MODE_CONTINUOUS;
    }

    CScan* Scan() { return m_doc->GetCurrentScan(); }
    CTestCmdUI Update(UINT id)
    {
        CTestCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Frame(), FALSE);
        return ui;
    }
    // What the run has put in its log so far, as the scan counts it once the run stopped: sweeps
    // logged, cycles handed to the log, readings.
    int Logged() { return Logged(Scan()); }

    // A trend triggered every second, running with two samples logged.
    void StartTriggeredTrend()
    {
        StartIn(kModes[4]);
        if (HasFatalFailure())
            return;
        m_doc->GetTable()->m_scanMode = SCAN_MODE_TRIGGERED;
        m_doc->GetTable()->m_triggerPeriod = 1.0f;
        Click(ID_SCAN_START);
        ASSERT_TRUE(UiTest::PumpUntil(
            [&] { return Logged() >= 2 && m_doc->GetScanControl().IsRepeating(); }, kel::e2e::kHangMs));
    }

    // How often the head was asked this question.
    long Asked(const std::string& question)
    {
        const std::vector<std::string> commands = Head().Commands();
        return static_cast<long>(std::count(commands.begin(), commands.end(), question));
    }
    int Logged(CScan* scan)
    {
        if (auto* split = dynamic_cast<CSplitScan*>(scan))
            return std::min(Logged(split->GetChild(0)), Logged(split->GetChild(1)));
        if (auto* trend = dynamic_cast<CPvsTScans*>(scan))
            return trend->GetSampleIndex();
        if (auto* channel = dynamic_cast<CChannelScan*>(scan))
            return static_cast<int>(channel->GetCycleCount());
        if (auto* leak = dynamic_cast<CLeakScans*>(scan))
            return static_cast<int>(leak->GetReadingCount());
        return scan->GetLogRecordIndex();
    }
    // The same while the run goes on, from what this thread may read then: the whole sweeps in the
    // log file, the readings on the display (a leak test logs those), the counts the other scans
    // publish.
    int LoggedWhileRunning() { return LoggedWhileRunning(Scan()); }
    int LoggedWhileRunning(CScan* scan)
    {
        if (auto* split = dynamic_cast<CSplitScan*>(scan))
            return std::min(LoggedWhileRunning(split->GetChild(0)), LoggedWhileRunning(split->GetChild(1)));
        if (dynamic_cast<CLeakScans*>(scan))
        {
            auto* points = dynamic_cast<ILeakPoints*>(scan->GetDisplay());
            return points != nullptr ? points->GetValueCount() : 0;
        }
        const auto [header, record] = SweepLog(scan);
        if (record == 0)
            return Logged(scan);
        std::error_code error;
        const auto size = static_cast<size_t>(std::filesystem::file_size(std::string(scan->GetLogPath()), error));
        return !error && size > header ? static_cast<int>((size - header) / record) : 0;
    }
    // A spectrum scan's log: the size of its header and of a sweep's record; no record for the
    // other kinds.
    static std::pair<size_t, size_t> SweepLog(CScan* scan)
    {
        const int kind = scan->GetScanKind();
        auto* settings = dynamic_cast<CAnalogData*>(scan->GetSettings());
        if ((kind != kAnalogKind && kind != kBarKind) || settings == nullptr)
            return {0, 0};
        return {
            scanlog::HeaderSize(kind == kAnalogKind ? CScanLogHeader::kAnalog : CScanLogHeader::kHistogram),
            scanlog::RecordSize(settings->m_pointCount)};
    }
    // Every value the run logged before the line went is on disk, whole.
    void ExpectLogOnDisk(CScan* scan)
    {
        if (auto* split = dynamic_cast<CSplitScan*>(scan))
        {
            for (int i = 0; i < 2; ++i)
            {
                SCOPED_TRACE("split child " + std::to_string(i));
                ExpectLogOnDisk(split->GetChild(i));
            }
            return;
        }
        const int kind = scan->GetScanKind();
        if (kind == kAnalogKind || kind == kBarKind)
        {
            const std::vector<char> bytes = ReadBytes(std::string(scan->GetLogPath()));
            const auto [header, record] = SweepLog(scan);
            ASSERT_NE(record, 0u) << "the scan has its settings";
            ASSERT_GE(bytes.size(), header);
            EXPECT_EQ((bytes.size() - header) % record, 0u) << "whole sweeps only";
            EXPECT_EQ((bytes.size() - header) / record, static_cast<size_t>(scan->GetLogRecordIndex()))
                << "every sweep logged is in the file";
            // A noise-free head sends the same sweep each time.
            for (size_t r = 1; r < (bytes.size() - header) / record; ++r)
                EXPECT_EQ(std::memcmp(bytes.data() + header + CScanLogHeader::kTimeSize,
                                      bytes.data() + header + r * record + CScanLogHeader::kTimeSize,
                                      record - CScanLogHeader::kTimeSize),
                          0)
                    << "sweep " << r;
            return;
        }
        if (auto* channel = dynamic_cast<CChannelScan*>(scan))
        {
            const auto rows = LogRows(std::string(channel->GetTextLogPath()));
            ASSERT_EQ(rows.size(), static_cast<size_t>(Logged(scan))) << "every complete cycle is a row of the file";
            for (size_t r = 0; r < rows.size(); ++r)
            {
                ASSERT_EQ(rows[r].size(), rows[0].size()) << r;
                for (size_t k = 1; k < rows[r].size(); ++k)
                    EXPECT_DOUBLE_EQ(rows[r][k], rows[0][k]) << "row " << r << ", field " << k;
            }
            return;
        }
        auto* leak = dynamic_cast<CLeakScans*>(scan);
        ASSERT_NE(leak, nullptr);
        std::ifstream in(std::string(leak->GetLogFilePath()), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const size_t table = text.find("Time(s)    Data");
        ASSERT_NE(table, std::string::npos) << leak->GetLogFilePath();
        std::istringstream lines(text.substr(text.find('\n', table) + 1));
        std::string line;
        size_t rows = 0;
        while (std::getline(lines, line))
            rows += line.find(",   ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(rows, static_cast<size_t>(leak->GetReadingCount())) << "every reading is a row of the file";
    }

    // Start, then the cable pulled once the run has logged something: the run ends and the user
    // is told that the line went (any other prompt fails the test).
    void PullMidRun()
    {
        m_lineGone = &prompts->Expect(kLineGone).Reply(IDOK);
        Click(ID_SCAN_START);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 2; }, kel::e2e::kHangMs));
        Head().Unplug();
        ASSERT_TRUE(Stopped(m_doc));
        ASSERT_TRUE(UiTest::PumpUntil([&] { return m_lineGone->Calls() == 1; }, kel::e2e::kHangMs)) << "the user is told";
        // The line's watcher tells the window once the box is answered; the document lets the head
        // go when that notice arrives.
        ASSERT_TRUE(UiTest::PumpUntil([&] { return m_entry->GetConnected() == 0; }, kel::e2e::kHangMs)) << "the head is let go";
        ASSERT_TRUE(Stopped(m_doc));
        EXPECT_FALSE(Scan()->EndedNormally());
    }

    kel::testkit::ScriptedPrompts::Expectation* m_lineGone = nullptr;
    std::vector<std::unique_ptr<HeadEmulator>> m_heads;
    std::optional<ScopedEnv> m_map;
    CKelDoc* m_doc = nullptr;
    std::shared_ptr<CPortEntry> m_entry;
};

class LinePulled : public LineFaultTest, public ::testing::WithParamInterface<ModeRun>
{
};

TEST_P(LinePulled, MidRunTellsTheUserOnceShowsTheHeadGoneKeepsTheLogAndConnectingReachesTheHeadAgain)
{
    const ModeRun& mode = GetParam();
    StartIn(mode);
    if (HasFatalFailure())
        return;
    PullMidRun();
    if (HasFatalFailure())
        return;

    // The head is shown gone: the document's head is off line, Start is off and the connector
    // list shows the entry disconnected, bound to nobody.
    ASSERT_NE(m_doc->GetHead(), nullptr);
    EXPECT_FALSE(m_doc->GetHead()->IsOnline());
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 0);
    EXPECT_EQ(Update(ID_HEAD_CONNECTOR_LIST).checked, 0);
    EXPECT_EQ(m_entry->GetConnected(), 0);
    const ConnectorRow row = DescribeConnector(*m_entry, CPortBindingRegistry::GetInstance());
    EXPECT_EQ(row.status, "disconnected");
    EXPECT_EQ(row.activity, "None");
    EXPECT_EQ(row.bindTo, "");
    EXPECT_EQ(row.image, 1);

    ExpectLogOnDisk(Scan());

    // The head back (an adapter put in again): Connect reaches it and Start runs again.
    ASSERT_TRUE(Plug());
    ASSERT_EQ(Toggle(), ToggleResult::Connected);
    ASSERT_TRUE(m_doc->GetHead()->IsOnline());
    EXPECT_EQ(m_entry->GetStatus(), "connected");
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);
    const int logged = Logged();
    Click(ID_SCAN_START);
    ASSERT_TRUE(
        UiTest::PumpUntil(
            [&]
            {
                if (!Scan()->IsRunning())
                    return false;
                const int now = LoggedWhileRunning();
                return now >= 1 && now != logged;
            },
            kel::e2e::kHangMs))
        << "the run logs again";
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_EQ(m_lineGone->Calls(), 1) << "told once";
}

std::string ModeName(const ::testing::TestParamInfo<ModeRun>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, LinePulled, ::testing::ValuesIn(kModes), ModeName);

TEST_F(LineFaultTest, PulledWhileATrendWaitsForItsNextSampleEndsTheTrendAndKeepsWhatItLogged)
{
    StartIn(kModes[4]);
    if (HasFatalFailure())
        return;
    // One sample, then a long wait for the next trigger.
    m_doc->GetTable()->m_triggerPeriod = 600.0f;
    auto& lineGone = prompts->Expect(kLineGone).Reply(IDOK);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil(
        [&] { return Logged() >= 1 && !Scan()->IsRunning() && m_doc->GetScanControl().IsRepeating(); },
        kel::e2e::kHangMs));
    Head().Unplug();

    // The trend ends with the line: no trigger left waiting, the head shown gone, the sample on disk.
    ASSERT_TRUE(UiTest::PumpUntil(
        [&] {
            return lineGone.Calls() == 1 && m_entry->GetConnected() == 0 &&
                   !m_doc->GetScanControl().IsRepeating();
        },
        kel::e2e::kHangMs));
    EXPECT_FALSE(Scan()->EndedNormally());
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 0);
    ExpectLogOnDisk(Scan());

    // Connect is not refused for a trend still marked running, and Start is offered again.
    ASSERT_TRUE(Plug());
    ASSERT_EQ(Toggle(), ToggleResult::Connected);
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);
    EXPECT_EQ(lineGone.Calls(), 1) << "told once";
}

TEST_F(LineFaultTest, PulledWhileNoScanRunsTellsTheUserOnceAndLetsTheHeadGoAtOnce)
{
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    auto& lineGone = prompts->Expect(kLineGone).Reply(IDOK);
    kel::testkit::ThreadNotingPrompts threads(*prompts);
    Head().Unplug();

    // The user is told on the window's thread, and the document lets go of the head there, with
    // no refresh of the connector list.
    ASSERT_TRUE(
        UiTest::PumpUntil([&] { return lineGone.Calls() == 1 && m_entry->GetConnected() == 0; }, kel::e2e::kHangMs))
        << "the entry still says \"" << m_entry->GetStatus() << "\"";
    EXPECT_FALSE(m_doc->GetHead() != nullptr && m_doc->GetHead()->IsOnline());
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 0);
    EXPECT_EQ(Update(ID_HEAD_CONNECTOR_LIST).checked, 0);
    const ConnectorRow row = DescribeConnector(*m_entry, CPortBindingRegistry::GetInstance());
    EXPECT_EQ(row.status, "disconnected");
    EXPECT_EQ(row.activity, "None");
    EXPECT_EQ(row.bindTo, "");
    EXPECT_EQ(row.image, 1);
    EXPECT_EQ(CPortBindingRegistry::GetInstance().FindEntry(m_doc->GetHeadBinding().GetPortDocument()),
              nullptr);
    EXPECT_EQ(m_entry->GetDescriptor(), nullptr);
    EXPECT_EQ(lineGone.Calls(), 1) << "told once";
    EXPECT_EQ(threads.Threads(), std::vector<DWORD>{::GetCurrentThreadId()});

    // The head back: Connect reaches it again.
    ASSERT_TRUE(Plug());
    ASSERT_EQ(Toggle(), ToggleResult::Connected);
    EXPECT_TRUE(m_doc->GetHead()->IsOnline());
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);
    EXPECT_EQ(lineGone.Calls(), 1);
}

TEST_F(LineFaultTest, ConnectingWhileTheHeadIsAwayAsksAndItsRetryOpensThePortAgain)
{
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    PullMidRun();
    if (HasFatalFailure())
        return;

    // A port that opens, but whose head does not answer; the user puts the head back while the
    // identification's box is up, and its Retry opens the port anew to reach it.
    ASSERT_TRUE(Plug());
    Head().SetSilent(true);
    // The silent head's waits pass quickly; the head put back is waited for as usual.
    std::optional<kel::testkit::TimeoutScale> fast(std::in_place, 0.05);
    auto& away = prompts->Expect("No KEL Head was detected").Reply(IDRETRY);
    PromptHook hook(*prompts, "No KEL Head was detected",
                    [&]
                    {
                        fast.reset();
                        Head().Unplug();
                        Plug();
                    });
    ASSERT_EQ(Toggle(), ToggleResult::Connected);
    EXPECT_EQ(away.Calls(), 1);
    EXPECT_TRUE(m_doc->GetHead()->IsOnline());
    EXPECT_EQ(m_entry->GetStatus(), "connected");
}

TEST_F(LineFaultTest, AHeadThatGoesSilentMidSweepIsReportedOnceAndTheRunEnds)
{
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    auto& timeout = prompts->Expect("Data aquisition timeout").Reply(IDCANCEL);
    kel::testkit::ThreadNotingPrompts threads(*prompts);
    // The head sends the first 30 points of the sweep, then nothing more; it keeps its line.
    std::string partial;
    for (int i = 0; i < 30; ++i)
    {
        const auto v = static_cast<uint32_t>(HeadEmulator::SpectrumPoint(1.0 + i / 10.0));
        for (int b = 0; b < 4; ++b)
            partial += static_cast<char>((v >> (8 * b)) & 0xFF);
    }
    Head().Silence("SC1", 1);
    Head().Garble("SC1", partial);
    auto* display = dynamic_cast<CAnalogDisplay*>(m_doc->GetCurrentDisplay());
    ASSERT_NE(display, nullptr);

    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetPointsReceived() == 30; }, kel::e2e::kHangMs));
    {
        // The waits for the next point pass quickly.
        kel::testkit::TimeoutScale fast(0.05);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return timeout.Calls() == 1; }, kel::e2e::kHangMs)) << "the user is told";
        ASSERT_TRUE(Stopped(m_doc));
    }
    EXPECT_FALSE(Scan()->EndedNormally());
    EXPECT_EQ(display->GetPointsReceived(), 30) << "the points that came are shown";
    // The scan's worker asked; the user was asked once, on the window's thread.
    EXPECT_EQ(threads.Threads(), std::vector<DWORD>{::GetCurrentThreadId()});
    // A head that only went quiet keeps its binding: the user may start again once it answers.
    EXPECT_TRUE(m_doc->GetHead()->IsOnline());
    EXPECT_EQ(m_entry->GetConnected(), 1);
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);
}

// ---- Replies that come late ----------------------------------------------------------------------

// Asks the connected head for settings whose values differ from one to the next: each reply must
// be its query's (a reply one step behind reads as the previous setting's value). The settings are
// left as the document set them.
void ExpectRepliesMatchTheirQueries(CHead& head, HeadEmulator& emulator)
{
    const auto stored = [&](const char* letters) { return std::atoi(emulator.Setting(letters).c_str()); };
    int value = 0;
    EXPECT_TRUE(head.QueryInitialMass(value));
    EXPECT_EQ(value, stored("MI")) << "MI?";
    EXPECT_TRUE(head.QueryNoiseFloor(value));
    EXPECT_EQ(value, stored("NF")) << "NF?";
    EXPECT_TRUE(head.QueryFinalMass(value));
    EXPECT_EQ(value, stored("MF")) << "MF?";
    EXPECT_TRUE(head.QueryStepsPerAmu(value));
    EXPECT_EQ(value, stored("SA")) << "SA?";
}

TEST_F(LineFaultTest, AReplyToTheLastHeadThatComesDuringTheNextConnectIsNotTakenForItsAnswers)
{
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    // Letting the head go asks "ER?" to end the line's watch; its reply comes late, while the
    // head is being connected and identified again.
    Head().Delay("ER?", 1000);
    ASSERT_EQ(Toggle(), ToggleResult::Disconnected);
    ASSERT_EQ(Toggle(), ToggleResult::Connected);
    ASSERT_TRUE(m_doc->GetHead()->IsOnline());
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());

    // A sweep runs whole (any box, such as a setting the head did not confirm, fails the test).
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 2; }, 240000));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
}

TEST_F(LineFaultTest, AReplyThatComesAfterItsQueryGaveUpIsDroppedBeforeTheQueryIsAskedAgain)
{
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    // "MI?" is answered long after its wait ended; the user takes the box's time, during which
    // the late reply arrives, and asks again.
    // (Both the wait and the delay pass quickly.)
    Head().Delay("MI?", 30000);
    std::optional<kel::testkit::TimeoutScale> fast(std::in_place, 0.05);
    auto& timedOut = prompts->Expect("timed out during a status query").Reply(IDRETRY);
    PromptHook hook(*prompts, "timed out during a status query",
                    [&]
                    {
                        EXPECT_TRUE(UiTest::PumpUntil([&] { return m_doc->GetHead()->GetBytesWaiting() > 0; },
                                                      kel::e2e::kHangMs))
                            << "the late reply is on the line";
                        fast.reset();
                    });
    int mass = 0;
    ASSERT_TRUE(m_doc->GetHead()->QueryInitialMass(mass));
    EXPECT_EQ(std::to_string(mass), Head().Setting("MI"));
    EXPECT_EQ(timedOut.Calls(), 1);
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());
}

// ---- A reading held back: Retry, Cancel then Start, Stop Now then Start ---------------------------

// A mode and a request whose reply the head fails to send, or holds back.
struct ModeRequest
{
    const char* name;
    const ModeRun* mode;
    const char* command;
};

// The readings the head holds back until it is asked something more.
const ModeRequest kHeldReadings[] = {
    {"AnalogSweep", &kModes[0], "SC1"},
    {"TableReading", &kModes[2], "MR18"},
    {"PvsTReading", &kModes[4], "MR18"},
};

enum class UserAct
{
    Retry,            // Retry on the time-out box: the run goes on
    CancelThenStart,  // Cancel on it: the run ends; Start again
    StopNowThenStart, // Stop Now while the reading is awaited; Start again
};

struct HeldCase
{
    const ModeRequest* reading;
    UserAct act;
};

std::vector<HeldCase> HeldCases()
{
    std::vector<HeldCase> cases;
    for (const ModeRequest& reading : kHeldReadings)
        for (UserAct act : {UserAct::Retry, UserAct::CancelThenStart, UserAct::StopNowThenStart})
            cases.push_back({&reading, act});
    return cases;
}

std::string HeldName(const ::testing::TestParamInfo<HeldCase>& info)
{
    static const char* const acts[] = {"Retry", "CancelThenStart", "StopNowThenStart"};
    return std::string(info.param.reading->name) + "_" + acts[static_cast<int>(info.param.act)];
}

class ReadingHeldBack : public LineFaultTest, public ::testing::WithParamInterface<HeldCase>
{
};

TEST_P(ReadingHeldBack, EveryLaterReplyAnswersItsOwnQuestionAndOneBoxAtMostShows)
{
    const ModeRequest& reading = *GetParam().reading;
    const UserAct act = GetParam().act;
    // A single reading answers as fast as the line takes it, so the next command does not end it
    // first: held back, it comes however late, as on a head that answers in order.
    if (std::string(reading.command).starts_with("MR"))
        Head().SetPointTiming(false);
    StartIn(*reading.mode);
    if (HasFatalFailure())
        return;
    auto& timeout = prompts->Expect("Data aquisition timeout")
                        .Reply(act == UserAct::Retry ? IDRETRY : IDCANCEL)
                        .AnyTimes();
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 1; },
                                  kel::e2e::kHangMs));
    const int logged = LoggedWhileRunning();
    // It comes once the program asks the head something after it: not on the stop, which asks
    // nothing, but on the next question, a new run's included.
    std::optional<kel::testkit::HeldReply> held;
    {
        // The wait for the held reply passes quickly; what comes after the box runs on the real
        // clock, however slow the machine is to release the reply.
        std::optional<kel::testkit::TimeoutScale> fast(std::in_place, 0.05);
        PromptHook hook(*prompts, "Data aquisition timeout", [&] { fast.reset(); });
        held.emplace(Head(), reading.command, "MR0");
        ASSERT_TRUE(UiTest::PumpUntil([&] { return held->Asked(); }, kel::e2e::kHangMs));
        switch (act)
        {
        case UserAct::Retry:
            ASSERT_TRUE(
                UiTest::PumpUntil([&] { return timeout.Calls() == 1 && LoggedWhileRunning() >= logged + 2; },
                                  kel::e2e::kHangMs))
                << "the run goes on";
            Click(ID_SCAN_STOPNOW);
            break;
        case UserAct::CancelThenStart:
            ASSERT_TRUE(UiTest::PumpUntil([&] { return timeout.Calls() == 1; }, kel::e2e::kHangMs));
            break;
        case UserAct::StopNowThenStart:
            Click(ID_SCAN_STOPNOW);
            break;
        }
        ASSERT_TRUE(Stopped(m_doc));
    }
    if (act != UserAct::Retry)
    {
        // The reply held back came meanwhile, late: the new run takes none of it for its own.
        const int loggedBefore = Logged();
        Click(ID_SCAN_START);
        ASSERT_TRUE(UiTest::PumpUntil(
            [&] {
                return Scan()->IsRunning() && LoggedWhileRunning() >= 2 &&
                       LoggedWhileRunning() != loggedBefore;
            },
            kel::e2e::kHangMs))
            << "the new run logs";
        Click(ID_SCAN_STOPNOW);
        ASSERT_TRUE(Stopped(m_doc));
    }
    held.reset();
    // Stop Now while a sweep or a sample waits on the head lets that wait end first: its box then.
    EXPECT_EQ(timeout.Calls() == 1 || act == UserAct::StopNowThenStart, true);
    EXPECT_LE(timeout.Calls(), 1);
    const std::vector<kel::PromptRequest> shown = prompts->Prompts();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const kel::PromptRequest& p) { return p.kind == kel::PromptKind::MessageBox; }),
              timeout.Calls())
        << "no other box";
    ExpectLogOnDisk(Scan());
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());
}

INSTANTIATE_TEST_SUITE_P(Readings, ReadingHeldBack, ::testing::ValuesIn(HeldCases()), HeldName);

// Stop Now while a table reading on the multiplier is awaited gives up that wait; the head is still
// left as a run's end leaves it: back on the total pressure's detector (the Faraday cup here).
TEST_F(LineFaultTest, StopNowDuringAMultiplierReadingSwitchesTheDetectorBack)
{
    Head().SetPointTiming(false);
    StartIn(kModes[2]);
    if (HasFatalFailure())
        return;
    CTable& table = *m_doc->GetTable();
    table.m_configured[1].m_cem = 1; // mass 18
    table.CollectEnabledChannels();
    Scan()->ApplyParameters();
    ASSERT_EQ(Head().Setting("HV"), "0");
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 1; },
                                  kel::e2e::kHangMs));
    kel::testkit::HeldReply held(Head(), "MR18", "MR0");
    ASSERT_TRUE(UiTest::PumpUntil([&] { return held.Asked(); }, kel::e2e::kHangMs));
    EXPECT_NE(Head().Setting("HV"), "0") << "the reading is taken on the multiplier";
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_EQ(Head().Setting("HV"), "0");
    EXPECT_EQ(m_doc->GetHead()->GetHighVoltageState(), 0);
    for (const kel::PromptRequest& p : prompts->Prompts())
        EXPECT_NE(p.kind, kel::PromptKind::MessageBox) << "Stop Now says nothing, yet: " << p.text;
}

// ---- Retry when the points do not come ------------------------------------------------------------

// The requests whose points the head fails to send once.
const ModeRequest kLostRequests[] = {
    {"AnalogSweep", &kModes[0], "SC1"},
    {"TableReading", &kModes[2], "MR18"},
};

class PointsLost : public LineFaultTest, public ::testing::WithParamInterface<ModeRequest>
{
};

TEST_P(PointsLost, RetryOnTheTimeoutAsksTheHeadAgainAndTheRunGoesOn)
{
    const ModeRequest& lost = GetParam();
    StartIn(*lost.mode);
    if (HasFatalFailure())
        return;
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 1; }, 240000));

    // The head takes the next request but sends nothing for it; it answers again by the time the
    // user, told of the time-out, chooses Retry.
    const auto sent = [&]
    {
        const std::vector<std::string> commands = Head().Commands();
        return std::count(commands.begin(), commands.end(), std::string(lost.command));
    };
    const auto before = sent();
    Head().Silence(lost.command, 1);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return sent() > before; }, 240000));
    const int logged = LoggedWhileRunning();
    // The program's own waits run in real time: a faster clock would also bring on the idle
    // watcher's work while the machine is slow to get to the box.
    auto& timeout = prompts->Expect("Data aquisition timeout").Reply(IDRETRY);

    ASSERT_TRUE(UiTest::PumpUntil([&] { return timeout.Calls() == 1 && LoggedWhileRunning() >= logged + 2; },
                                  240000))
        << "the run goes on";
    EXPECT_GT(sent(), before + 1) << "Retry asked the head again";
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_EQ(timeout.Calls(), 1);
}

std::string LostName(const ::testing::TestParamInfo<ModeRequest>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Requests, PointsLost, ::testing::ValuesIn(kLostRequests), LostName);

// ---- Replies that answer something else, and Stop Now while a reply is awaited ---------------------

// The message boxes shown so far.
long Boxes(kel::testkit::ScriptedPrompts& prompts)
{
    const std::vector<kel::PromptRequest> shown = prompts.Prompts();
    return std::count_if(shown.begin(), shown.end(),
                         [](const kel::PromptRequest& p) { return p.kind == kel::PromptKind::MessageBox; });
}

// A Head menu command whose completion status comes late, its wait box closed by the user at once,
// then the ionizer dialog: the dialog shows the head's settings and its OK writes them back as they
// were, the filament staying on.
struct LateStatusCommand
{
    const char* name;
    UINT command;
    const char* delayed;  // the command whose status comes late, as the emulator matches it
    const char* filament; // the filament before the command
};

const LateStatusCommand kLateStatusCommands[] = {
    {"FilamentOn", ID_HEAD_FILAMENT, "FL1.00", "0.00"},
    {"Calibrate", ID_HEAD_CALIBRATE, "CL", "1.00"},
};

class StatusOwedToAClosedBox : public LineFaultTest, public ::testing::WithParamInterface<LateStatusCommand>
{
};

TEST_P(StatusOwedToAClosedBox, TheIonizerDialogAfterItReadsItsOwnReplies)
{
    const LateStatusCommand& c = GetParam();
    Head().SetSetting("FL", c.filament);
    Head().SetSetting("VF", "90");
    Head().SetSetting("EE", "70");
    Head().SetSetting("IE", "1");
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    Head().Delay(c.delayed, 3000);
    auto& closed =
        prompts->Expect(CHeadWaitDlg::IDD).Drive([](kel::testkit::DialogDriver& d) { d.Press(VK_ESCAPE); });
    Click(c.command);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return closed.Calls() == 1; }, kel::e2e::kHangMs));
    auto& ionizer = prompts->Expect(215).Drive([](kel::testkit::DialogDriver& d) { d.Click(IDOK); });
    prompts->Expect(CHeadWaitDlg::IDD).Run().AnyTimes(); // each closes once the head is done
    Click(ID_HEAD_IONIZER);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return ionizer.Calls() == 1; }, kel::e2e::kHangMs));
    ASSERT_TRUE(Head().WaitUntilQuiet());
    EXPECT_EQ(Head().Setting("VF"), "90");
    EXPECT_EQ(Head().Setting("EE"), "70");
    EXPECT_EQ(Head().Setting("IE"), "1");
    EXPECT_EQ(Head().Setting("FL"), "1.00") << "the filament stays on";
    EXPECT_EQ(Boxes(*prompts), 0);
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());
}

std::string LateStatusName(const ::testing::TestParamInfo<LateStatusCommand>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, StatusOwedToAClosedBox, ::testing::ValuesIn(kLateStatusCommands),
                         LateStatusName);

// A trend triggered every second, one sample's status question answered late: the question waits
// on the window's thread while the next trigger comes and the trend's worker runs. The trend goes
// on with the head it has.
TEST_F(LineFaultTest, ATriggeredTrendWhoseStatusReplyIsLateGoesOnWithItsHead)
{
    StartTriggeredTrend();
    if (HasFatalFailure())
        return;
    const auto askedFl = [&] { return Asked("FL?"); };
    const auto before = askedFl();
    Head().Delay("FL?", 1500);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return askedFl() > before; }, kel::e2e::kHangMs));
    const int logged = Logged();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Logged() >= logged + 3; }, kel::e2e::kHangMs))
        << "the trend goes on";
    EXPECT_TRUE(m_doc->GetScanControl().IsRepeating());
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !m_doc->GetScanControl().IsRepeating(); }, kel::e2e::kHangMs));
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_TRUE(m_doc->GetHead()->IsOnline());
    EXPECT_EQ(m_entry->GetConnected(), 1) << "the head stays bound";
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);
    EXPECT_EQ(Boxes(*prompts), 0);
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());
}

// Stop Now while a triggered sample's start waits on the head on the window's thread (the next
// sample's status question is late): taken at once, the wait given up, the trend ended quietly.
TEST_F(LineFaultTest, StopNowWhileATriggeredSampleWaitsOnTheWindowsThreadEndsTheTrendAtOnce)
{
    StartTriggeredTrend();
    if (HasFatalFailure())
        return;
    const auto askedFl = [&] { return Asked("FL?"); };
    const auto before = askedFl();
    Head().Delay("FL?", 3600000);
    // The window's thread waits on the reply: the command comes as the user's does, through its
    // message queue, once the question is out.
    const HWND frame = Frame()->GetSafeHwnd();
    std::thread user(
        [&]
        {
            for (size_t n = Head().Commands().size(); askedFl() == before && n < 100000; ++n)
                Head().WaitForCommands(n + 1, 60000);
            ::PostMessage(frame, WM_COMMAND, ID_SCAN_STOPNOW, 0);
        });
    const bool stopped = UiTest::PumpUntil(
        [&]
        {
            return askedFl() > before && !m_doc->GetScanControl().IsRepeating() && !Scan()->IsRunning() &&
                   Update(ID_SCAN_START).enabled == 1;
        },
        kel::e2e::kHangMs);
    user.join();
    Head().ClearFaults();
    ASSERT_TRUE(stopped) << "Stop Now was refused";
    EXPECT_EQ(Boxes(*prompts), 0);
    EXPECT_EQ(m_entry->GetConnected(), 1) << "the head stays bound";
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());
}

// A line the head sends unasked during a table run: the echo of a reading's noise floor is not
// confirmed (the user retries), and no value read behind the stray line reaches the log.
TEST_F(LineFaultTest, AnUnaskedLineDuringATableRunNeverReachesItsLog)
{
    StartIn(kModes[2]);
    if (HasFatalFailure())
        return;
    auto& confirm = prompts->Expect("Failed to confirm new parameter setting").Reply(IDRETRY);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 1; },
                                  kel::e2e::kHangMs));
    Head().Garble("NF?", "0\r7\r");
    ASSERT_TRUE(UiTest::PumpUntil([&] { return confirm.Calls() == 1; }, kel::e2e::kHangMs));
    const int logged = LoggedWhileRunning();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return LoggedWhileRunning() >= logged + 3; }, kel::e2e::kHangMs))
        << "the run goes on";
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
    ExpectLogOnDisk(Scan());
    EXPECT_EQ(confirm.Calls(), 1);
}

// The line goes while a start waits on a reply that is late: the window lets the head go without
// waiting for that reply's time-out, on a clock that moves only as the test moves it.
TEST_F(LineFaultTest, PulledWhileAStartWaitsOnALateReplyLetsTheHeadGoAtOnce)
{
    kel::testkit::FakeClock clock(3000000);
    StartIn(kModes[2]);
    if (HasFatalFailure())
        return;
    auto& lineGone = prompts->Expect(kLineGone).Reply(IDOK);
    const auto askedFl = [&]
    {
        const std::vector<std::string> commands = Head().Commands();
        return std::count(commands.begin(), commands.end(), std::string("FL?"));
    };
    const auto before = askedFl();
    Head().Delay("FL?", 3600000);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return askedFl() > before; }, kel::e2e::kHangMs));
    // Should the window wait on the reply (its time-out passes only as the test moves time, which
    // it cannot while the window waits), time is moved past the time-out after a while, so the
    // test ends.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::atomic<bool> unstuck{false};
    std::thread watchdog(
        [&]
        {
            std::unique_lock guard(lock);
            if (!changed.wait_for(guard, std::chrono::seconds(120), [&] { return done; }))
            {
                unstuck = true;
                clock.Advance(60000);
            }
        });
    Head().Unplug();
    // The window's timers run as time moves, a little after every message it serves.
    const bool released = UiTest::PumpUntil(
        [&]
        {
            clock.Advance(5);
            return lineGone.Calls() == 1 && m_entry->GetConnected() == 0;
        },
        kel::e2e::kHangMs);
    {
        std::lock_guard guard(lock);
        done = true;
    }
    changed.notify_all();
    watchdog.join();
    EXPECT_TRUE(released);
    EXPECT_FALSE(unstuck) << "the window waited on the start's late reply";
    ASSERT_TRUE(Stopped(m_doc));
}

// Stop Now while a reading is held back ends the run at once: Start comes back before the wait for
// the reading could have ended, and nothing is said about the reading afterwards.
class StopNowWhileHeld : public LineFaultTest, public ::testing::WithParamInterface<ModeRequest>
{
};

TEST_P(StopNowWhileHeld, EndsTheRunAtOnceAndSaysNothingAboutTheReading)
{
    const ModeRequest& reading = GetParam();
    if (std::string(reading.command).starts_with("MR"))
        Head().SetPointTiming(false);
    StartIn(*reading.mode);
    if (HasFatalFailure())
        return;
    auto& timeout = prompts->Expect("Data aquisition timeout").Reply(IDCANCEL).AnyTimes();
    auto& pressure = prompts->Expect("Pressure query").Reply(IDCANCEL).AnyTimes();
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 1; },
                                  kel::e2e::kHangMs));
    const auto asked = [&]
    {
        const std::vector<std::string> commands = Head().Commands();
        return std::count(commands.begin(), commands.end(), std::string(reading.command));
    };
    const auto before = asked();
    Head().Delay(reading.command, 3600000);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return asked() > before; }, kel::e2e::kHangMs));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Update(ID_SCAN_START).enabled == 1; }, kel::e2e::kHangMs));
    EXPECT_FALSE(Scan()->IsRunning());
    EXPECT_EQ(timeout.Calls(), 0);
    EXPECT_EQ(pressure.Calls(), 0);
    EXPECT_EQ(Boxes(*prompts), 0) << "no box";
    EXPECT_EQ(m_entry->GetConnected(), 1) << "the head stays bound";
    // The reading comes after all; the next run takes none of it for its own.
    Head().ClearFaults();
    ExpectRepliesMatchTheirQueries(*m_doc->GetHead(), Head());
}

INSTANTIATE_TEST_SUITE_P(Readings, StopNowWhileHeld, ::testing::ValuesIn(kHeldReadings), LostName);

// ---- The filament found off by the sweep ---------------------------------------------------------

// How the user answers the filament question the sweep asks (from the port's worker): a button,
// or Escape (0).
struct SweepAnswer
{
    const char* name;
    int button;
    bool runs;
};

constexpr int kContinueWithout = 1001; // the filament box's Continue Without button

const SweepAnswer kSweepAnswers[] = {
    {"TurnOn", IDOK, true},
    {"Cancel", IDCANCEL, false},
    {"Escape", 0, false},
};

class FilamentOffAtStart : public LineFaultTest, public ::testing::WithParamInterface<SweepAnswer>
{
};

TEST_P(FilamentOffAtStart, EachFilamentQuestionAnswersItsButtonsAndEscapeAndTheStartFinishes)
{
    const SweepAnswer& answer = GetParam();
    Head().SetSetting("FL", "0.00");
    StartIn(kModes[0]);
    if (HasFatalFailure())
        return;
    const HWND frame = Frame()->GetSafeHwnd();
    // The start asks first, from the port's worker; going on without the filament this time runs
    // one sweep, and the next sweep asks again. Each box is answered at once, as a quick user does.
    std::vector<std::string> problems;
    const auto note = [&](bool fine, const std::string& what)
    {
        if (!fine)
            problems.push_back(what);
    };
    prompts->Expect(CFilamentWarning::IDD)
        .Drive(
            [&](kel::testkit::DialogDriver& d)
            {
                note(!::IsWindowEnabled(frame), "the window under the start's box takes no input");
                d.Click(kContinueWithout);
                note(!d.IsOpen(), "the start's box closes on Continue Without");
            });
    auto& fromSweep =
        prompts->Expect(CFilamentWarning::IDD)
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    note(!::IsWindowEnabled(frame), "the window under the sweep's box takes no input");
                    if (answer.button != 0)
                        d.Click(answer.button);
                    else
                        d.Press(VK_ESCAPE);
                    note(!d.IsOpen(), "the sweep's box closes on its answer");
                });
    prompts->Expect(CHeadWaitDlg::IDD).Run().AnyTimes(); // closes itself once the filament is on
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return fromSweep.Calls() == 1; }, kel::e2e::kHangMs))
        << "the sweep asks";
    if (answer.runs)
    {
        ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && LoggedWhileRunning() >= 2; },
                                      kel::e2e::kHangMs))
            << "the run goes on";
        EXPECT_NE(Head().Setting("FL"), "0.00") << "the filament was switched on";
        Click(ID_SCAN_STOPNOW);
    }
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_TRUE(::IsWindowEnabled(frame)) << "the main window takes input again";
    if (!answer.runs)
    {
        EXPECT_EQ(Logged(), 1) << "the sweep run without the filament, and no other";
        EXPECT_EQ(Head().Setting("FL"), "0.00");
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

std::string SweepAnswerName(const ::testing::TestParamInfo<SweepAnswer>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Answers, FilamentOffAtStart, ::testing::ValuesIn(kSweepAnswers), SweepAnswerName);

} // namespace
