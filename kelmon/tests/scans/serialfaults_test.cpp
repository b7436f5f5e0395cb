// Every scan kind that talks to the head, on the real serial path with the line and the head
// misbehaving: CHead and CComm on the test kit's virtual null modem, the head emulator on its far
// end. Pulling the line mid-run ends the run with the line's message and leaves on disk every value
// logged before the cut, whole; a head that answers garbage, late or not at all ends the run without
// a hang, or is waited for where the kind's wait is longer than the delay, and the next run is whole.
// (The analog scan has the same checks in serialscan_test.cpp.)
#include "ChannelTestSupport.h"
#include "LeakTestSupport.h"
#include "ScanTestSupport.h"
#include "SerialLine.h"

#include "scans/ScanLogHeader.h"
#include "scans/TableLogHeader.h"
#include "testkit/FakeClock.h"
#include "HeldReply.h"
#include "testkit/PromptHook.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

using namespace scantest;
using kel::testkit::HeadEmulator;
using kel::testkit::PromptHook;

namespace
{

constexpr int kCom = 61;
// A reply held back this long (layer time) still comes within the longer waits of the scans.
constexpr unsigned kLateMs = 5000;

// What a misbehaving head does to the reply of one command.
struct Fault
{
    const char* name;
    void (*inject)(HeadEmulator&, const std::string& command);
    bool late; // the reply does come, kLateMs late
};
const Fault kFaults[] = {
    {"garbage instead of the reply",
     [](HeadEmulator& e, const std::string& c) { e.Garble(c, "\xff\x13garbage\r\n"); }, false},
    {"a reply cut short", [](HeadEmulator& e, const std::string& c) { e.Garble(c, "\xff\x13"); }, false},
    {"the reply late", [](HeadEmulator& e, const std::string& c) { e.Delay(c, kLateMs); }, true},
    {"no reply", [](HeadEmulator& e, const std::string& c) { e.Silence(c, 1); }, false},
};

// A command whose reply goes wrong and how long the scan waits for that reply before it gives up.
struct Target
{
    const char* command;
    DWORD waitMs;
};

// How often the head has received command so far (matched as the emulator's faults match).
size_t TimesSent(const HeadEmulator& emulator, const std::string& command)
{
    const std::vector<std::string> commands = emulator.Commands();
    return static_cast<size_t>(std::count_if(commands.begin(), commands.end(),
                                             [&](const std::string& c)
                                             {
                                                 return command.size() == 2 ? c.compare(0, 2, command) == 0
                                                                            : c == command;
                                             }));
}

// Runs each fault on each target: a single run, which must end, then, with the head answering
// properly again, a run that must be whole. The faulty run's waits are made short; the whole run
// keeps the real ones, so a loaded machine cannot make a proper reply late. A starved faulty run
// can give up on an earlier command's short wait before it sends the target; its fault is then
// unused and the run is tried again, so the fault never reaches the whole run.
template <class RunOnce, class ExpectWhole>
void RunFaultTable(SerialLine& line, const std::vector<Target>& targets, RunOnce runOnce,
                   ExpectWhole expectWhole)
{
    constexpr int kTries = 5;
    for (const Target& target : targets)
        for (const Fault& fault : kFaults)
        {
            SCOPED_TRACE(std::string(target.command) + ": " + fault.name);
            {
                kel::testkit::TimeoutScale fast(0.1);
                bool used = false;
                for (int attempt = 0; attempt < kTries && !used; ++attempt)
                {
                    line.emulator.ClearFaults();
                    const size_t sent = TimesSent(line.emulator, target.command);
                    fault.inject(line.emulator, target.command);
                    runOnce();
                    if (::testing::Test::HasFatalFailure())
                        return;
                    used = TimesSent(line.emulator, target.command) > sent;
                }
                ASSERT_TRUE(used) << "no faulty run got as far as " << target.command;
                // A late reply the scan waited for is taken as it comes; the run is whole.
                if (fault.late && target.waitMs > kLateMs)
                    expectWhole();
            }
            // Whatever the head still owes (the rest of the garbage, a reply given up on) is on the
            // line before the next run: the next attach drains it.
            line.emulator.ClearFaults();
            ASSERT_TRUE(line.emulator.WaitUntilQuiet());
            runOnce();
            expectWhole();
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

float FloatAt(const std::vector<char>& bytes, size_t offset)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// =============================================================================================
// Histogram

class HistogramFaults : public OnSerialLine<ScanFixture>
{
protected:
    HistogramFaults() : OnSerialLine(kCom) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_line.head.Connect(m_line.Port()));
        Build(kBarKind);
    }
    // Attached again (the line reconnected when the head was given up on), one single run.
    void RunOnce()
    {
        m_settings->m_scanMode = SCAN_MODE_SINGLE;
        if (!m_scan->AttachDocument(m_document.get()))
        {
            ASSERT_TRUE(m_line.head.Reconnect()) << "the head can be reached again";
        }
        ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
        m_before = m_display->Points().size();
        m_document->Start();
        ASSERT_TRUE(m_document->WaitForRunEnd(20000)) << "no hang";
        EXPECT_FALSE(m_scan->IsRunning());
    }
    // The last run sent one whole sweep, each mass its spectrum point.
    void ExpectWholeRun()
    {
        EXPECT_TRUE(m_scan->EndedNormally());
        const std::vector<AnalogPointRecord> points = m_display->Points();
        ASSERT_EQ(points.size(), m_before + Points());
        for (int i = 0; i < Points(); ++i)
            EXPECT_FLOAT_EQ(points[m_before + i].value, HeadEmulator::SpectrumPoint(1 + i) * ValueFactor())
                << i;
    }

    size_t m_before = 0;
};

TEST_F(HistogramFaults, PullingTheLineMidSweepEndsTheRunAndKeepsTheLoggedSweeps)
{
    TempFolder folder;
    CScanLogSettings& log = m_document->GetLogSettings(kBarKind);
    log.m_enabled = 1;
    log.m_folder = folder.Path().c_str();
    // Masses at the head's pace (about 43 ms each at this noise floor), so the line can be pulled
    // while a sweep is under way.
    m_settings->m_noiseFloor = 7;
    ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
    m_line.emulator.SetPointTiming(true);
    m_prompts.Expect("Line is disconnected!").Reply(IDOK);
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();

    m_settings->m_scanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    const size_t points = static_cast<size_t>(Points());
    ASSERT_TRUE(Eventually([&] { return m_display->Points().size() >= 2 * points + points / 2; }));
    ASSERT_TRUE(m_line.emulator.SetDsr(false));
    ASSERT_TRUE(m_document->WaitForRunEnd());

    EXPECT_FALSE(m_scan->IsRunning());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_EQ(m_document->m_finished, 1);
    EXPECT_TRUE(Eventually([&] { return !m_line.head.IsOnline(); })) << "the line is found gone";
    const std::vector<AnalogPointRecord> shown = m_display->Points();
    const size_t sweeps = shown.size() / points;
    EXPECT_GE(sweeps, 2u);

    // Every complete sweep is in the log as it was shown, and nothing of the cut one.
    const std::vector<char> bytes = ReadBytes(std::string(m_scan->GetLogPath()));
    const size_t header = scanlog::HeaderSize(CScanLogHeader::kHistogram);
    const size_t record = scanlog::RecordSize(Points());
    ASSERT_EQ(bytes.size(), header + sweeps * record);
    for (size_t s = 0; s < sweeps; ++s)
        for (size_t i = 0; i < points; ++i)
            ASSERT_FLOAT_EQ(FloatAt(bytes, header + s * record + CScanLogHeader::kTimeSize + 4 * i),
                            shown[s * points + i].value)
                << "sweep " << s << ", mass " << i + 1;
    m_line.emulator.SetDsr(true);
}

TEST_F(HistogramFaults, AHeadThatAnswersGarbageLateOrNotAtAllEndsTheRunAndTheNextRunIsWhole)
{
    // Whatever the head layer asks the user is cancelled.
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();
    RunFaultTable(
        m_line, {{"HS1", CSpectrumScan::kPointTimeoutMs}}, [&] { RunOnce(); }, [&] { ExpectWholeRun(); });
}

// =============================================================================================
// Table, panel and pressure versus time

// A channel scan and how the document runs it: open-ended (continuous), or triggered by the
// document's repeat timer, one cycle per trigger (a pressure-versus-time trend always is).
struct ChannelRun
{
    int kind;
    bool triggered;
    const char* name;
};

class ChannelSerialFixture : public OnSerialLine<ChannelScanFixture>,
                             public ::testing::WithParamInterface<ChannelRun>
{
protected:
    static constexpr int kMasses[] = {2, 18, 28};

    ChannelSerialFixture() : OnSerialLine(kCom) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_line.head.Connect(m_line.Port()));
        Build(GetParam().kind, {{kMasses[0]}, {kMasses[1]}, {kMasses[2]}});
        m_table->m_totalPressureFlag = 1;
        // Readings at the head's pace take about 23 ms at this noise floor.
        for (int k = 0; k < 3; ++k)
            m_table->m_configured[k].m_noiseFloor = 7;
        ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
    }
    void TearDown() override
    {
        StopRepeating();
        OnSerialLine::TearDown();
    }

    bool IsTrend() const { return GetParam().kind == kPvsTKind; }
    float Expected(int k) { return HeadEmulator::SpectrumPoint(kMasses[k]) * Factor() / m_line.Gain(); }

    // The values of every complete cycle shown, in channel order.
    std::vector<std::vector<float>> Cycles() const
    {
        std::vector<std::vector<float>> cycles;
        if (IsTrend())
        {
            for (const auto& sample : m_display->Samples())
                cycles.emplace_back(sample.begin() + 3, sample.end());
            return cycles;
        }
        const auto readings = m_display->Readings();
        for (size_t r = 0; r + 3 <= readings.size(); r += 3)
            cycles.push_back({readings[r].value, readings[r + 1].value, readings[r + 2].value});
        return cycles;
    }

    // Starts an open-ended run as the document does: the start task, then steps; a triggered one
    // with the repeat timer, which starts the next cycle once the last has ended, while the head is
    // on line (as the document's timer does).
    void StartOpenEnded()
    {
        if (!GetParam().triggered)
        {
            m_table->m_scanMode = SCAN_MODE_CONTINUOUS;
            m_document->Start();
            return;
        }
        m_table->m_scanMode = SCAN_MODE_TRIGGERED;
        m_document->m_repeating = 1;
        m_document->Start();
        m_timer = std::thread(
            [this]
            {
                while (!m_stopTimer)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (!m_document->m_repeating || !m_line.head.IsOnline() || m_scan->IsRunning() ||
                        !CFakeDocument::IsSettled())
                        continue;
                    if (m_scan->StartSeries())
                        m_document->QueueStep();
                }
            });
    }
    void StopRepeating()
    {
        m_stopTimer = true;
        if (m_timer.joinable())
            m_timer.join();
    }

    // Attached again (the line reconnected when the head was given up on), one single run (one
    // sample of a trend).
    void RunOnce()
    {
        m_table->m_scanMode = SCAN_MODE_SINGLE;
        if (!m_scan->AttachDocument(m_document.get()))
        {
            ASSERT_TRUE(m_line.head.Reconnect()) << "the head can be reached again";
        }
        ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
        m_before = Shown();
        m_document->Start();
        ASSERT_TRUE(m_document->WaitForRunEnd(20000)) << "no hang";
        EXPECT_FALSE(m_scan->IsRunning());
    }
    // Readings shown (table, panel) or samples (trend); a failed run may have shown part of a cycle.
    size_t Shown() const { return IsTrend() ? m_display->Samples().size() : m_display->Readings().size(); }
    // The last run showed one whole cycle, each channel its mass's reading.
    void ExpectWholeRun()
    {
        EXPECT_TRUE(m_scan->EndedNormally());
        std::vector<float> values;
        if (IsTrend())
        {
            const auto samples = m_display->Samples();
            ASSERT_EQ(samples.size(), m_before + 1);
            values.assign(samples.back().begin() + 3, samples.back().end());
        }
        else
        {
            const auto readings = m_display->Readings();
            ASSERT_EQ(readings.size(), m_before + 3);
            for (size_t r = m_before; r < readings.size(); ++r)
            {
                EXPECT_EQ(readings[r].channel, static_cast<int>(r - m_before));
                values.push_back(readings[r].value);
            }
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(values[k], Expected(k)) << "channel " << k;
    }

    std::thread m_timer;
    std::atomic<bool> m_stopTimer{false};
    size_t m_before = 0;
};

// Each kind open-ended, and table and panel also triggered: a triggered run keeps its log open
// between triggers.
class ChannelLinePulled : public ChannelSerialFixture
{
};

TEST_P(ChannelLinePulled, MidCycleEndsTheRunWithEveryLoggedCycleOnDisk)
{
    EnableTextLog();
    auto* table = dynamic_cast<CTableScans*>(m_scan.get());
    const std::string tbl = m_folder.Path("run.tbl");
    if (table)
    {
        ASSERT_TRUE(table->CreateBinaryLogAt(tbl.c_str(), 1000000, 1, 1));
    }
    m_line.emulator.SetPointTiming(true);
    m_prompts.Expect("Line is disconnected!").Reply(IDOK);
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();

    StartOpenEnded();
    ASSERT_TRUE(Eventually([&] { return Cycles().size() >= 6; }));
    // Pulled while the middle channel's reading is held back: the cycle is cut short.
    const auto middleReadings = [&]
    {
        const auto commands = m_line.emulator.Commands();
        return std::count(commands.begin(), commands.end(), "MR18");
    };
    m_line.emulator.Delay("MR18", 1500, 1000);
    const auto seen = middleReadings();
    ASSERT_TRUE(Eventually([&] { return middleReadings() > seen; }));
    ASSERT_TRUE(m_line.emulator.SetDsr(false));
    ASSERT_TRUE(m_document->WaitForRunEnd());
    StopRepeating();

    EXPECT_FALSE(m_scan->IsRunning());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_EQ(m_document->m_finished, 1) << "the document is told, and stops triggering";
    EXPECT_EQ(m_document->m_repeating, 0);
    EXPECT_TRUE(Eventually([&] { return !m_line.head.IsOnline(); }));
    EXPECT_FALSE(m_scan->IsTextLogOpen());

    // Every complete cycle is a row of the text log, with its values in channel order.
    const auto cycles = Cycles();
    ASSERT_GE(cycles.size(), 6u);
    const auto rows = LogRows(std::string(m_scan->GetTextLogPath()));
    ASSERT_EQ(rows.size(), cycles.size()) << "every complete cycle reached the file";
    for (size_t r = 0; r < rows.size(); ++r)
    {
        ASSERT_EQ(rows[r].size(), 4u) << r;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(static_cast<float>(rows[r][k + 1]), Expected(k))
                << "row " << r << ", channel " << k;
    }
    // The table's .tbl log: one whole record per cycle.
    if (table)
    {
        const std::vector<char> bytes = ReadBytes(tbl);
        const size_t header = 44 + 46 * 3, record = 50 + 4 * 3;
        ASSERT_EQ(bytes.size(), header + cycles.size() * record);
        for (size_t r = 0; r < cycles.size(); ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(FloatAt(bytes, header + r * record + 50 + 4 * k), Expected(k))
                    << "record " << r << ", channel " << k;
    }
    m_line.emulator.SetDsr(true);
}

// Single runs of each kind.
class ChannelHeadMisbehaving : public ChannelSerialFixture
{
};

TEST_P(ChannelHeadMisbehaving, GarbageLateOrNoReplyEndsTheRunAndTheNextRunIsWhole)
{
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();
    // The total pressure is read whole or asked again (the user cancels); a channel's reading is
    // waited for up to the kind's limit.
    const DWORD readingWait = IsTrend() ? CPvsTScans::kSampleWaitMs : CChannelScan::kReadingGiveUpMs;
    RunFaultTable(
        m_line, {{"TP?", 3000}, {"MR18", readingWait}}, [&] { RunOnce(); }, [&] { ExpectWholeRun(); });
}

// How the user answers the one time-out box of a reading that comes late.
struct LateChoice
{
    const char* name;
    int reply;
    bool waitForTheReply; // answered once the late reading is on the line, else at once
};
const LateChoice kLateChoices[] = {
    {"Retry at once (the reading comes after the head was asked again)", IDRETRY, false},
    {"Retry once the reading came", IDRETRY, true},
    {"Cancel", IDCANCEL, false},
};

// A reading held back past every wait for it brings the one box; Retry lets the run go on, each
// channel with its own mass's reading, Cancel ends it with what it showed kept; the next run is
// whole either way.
class ChannelLateReading : public ChannelSerialFixture
{
};

TEST_P(ChannelLateReading, OneBoxThenEachReadingIsItsOwnChannels)
{
    AskingTheUser asking;
    for (const LateChoice& choice : kLateChoices)
    {
        SCOPED_TRACE(choice.name);
        {
            kel::testkit::TimeoutScale fast(0.25);
            ASSERT_TRUE(m_line.emulator.WaitUntilQuiet());
            // Past the scan's wait and the point's own; out once the head was asked again.
            kel::testkit::HeldReply held(m_line.emulator, "MR18");
            auto& box = m_prompts.Expect("Data aquisition timeout.").Reply(choice.reply);
            PromptHook hook(m_prompts, "Data aquisition timeout.",
                            [&]
                            {
                                if (choice.waitForTheReply)
                                {
                                    held.Release();
                                    EXPECT_TRUE(
                                        Eventually([&] { return m_line.head.GetBytesWaiting() >= 4; }));
                                }
                            });
            RunOnce();
            EXPECT_EQ(box.Calls(), 1);
            if (choice.reply == IDRETRY)
                ExpectWholeRun();
            else
            {
                held.Release();
                EXPECT_FALSE(m_scan->EndedNormally());
                // The first channel's reading was shown before the second's was given up.
                EXPECT_EQ(Shown(), m_before + (IsTrend() ? 0 : 1));
            }
        }
        m_line.emulator.ClearFaults();
        ASSERT_TRUE(m_line.emulator.WaitUntilQuiet());
        RunOnce();
        ExpectWholeRun();
        if (HasFatalFailure())
            return;
    }
}

std::string RunName(const ::testing::TestParamInfo<ChannelRun>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChannelLinePulled,
                         ::testing::Values(ChannelRun{kTableKind, false, "TableContinuous"},
                                           ChannelRun{kTableKind, true, "TableTriggered"},
                                           ChannelRun{kPanelKind, false, "PanelContinuous"},
                                           ChannelRun{kPanelKind, true, "PanelTriggered"},
                                           ChannelRun{kPvsTKind, true, "PvsTTrend"}),
                         RunName);
INSTANTIATE_TEST_SUITE_P(Kinds, ChannelLateReading,
                         ::testing::Values(ChannelRun{kTableKind, false, "Table"},
                                           ChannelRun{kPvsTKind, true, "PvsT"}),
                         RunName);
INSTANTIATE_TEST_SUITE_P(Kinds, ChannelHeadMisbehaving,
                         ::testing::Values(ChannelRun{kTableKind, false, "Table"},
                                           ChannelRun{kPanelKind, false, "Panel"},
                                           ChannelRun{kPvsTKind, true, "PvsT"}),
                         RunName);

// =============================================================================================
// Leak test

class LeakFaults : public ScanRunFixture
{
protected:
    LeakFaults() : ScanRunFixture(false) {}
    void SetUp() override
    {
        ASSERT_TRUE(StartMonitor());
        ASSERT_TRUE(m_line.head.Connect(m_line.Port()));
        m_units = std::make_unique<CUnits>(&m_line.head);
        m_units->SetDefaults();
        m_leak = std::make_unique<CLeakData>(m_units.get(), &m_line.head);
        m_leak->SetDefaults();
        m_document = std::make_unique<CLeakDocument>(&m_line.head, m_units.get(), m_view.GetWindow(),
                                                     m_ports->GetPortLock(m_line.Connector()));
        ASSERT_NE(m_document->m_hPortLock, nullptr);
        m_document->m_pLeakData = m_leak.get();
        m_scan = std::make_unique<CLeakScans>(m_leak.get(), &m_line.head, &m_display);
        ASSERT_TRUE(Activate(*m_document, *m_scan));
        CScanLogSettings& log = m_document->GetLogSettings(kLeakKind);
        log.m_enabled = 1;
        log.m_folder = m_folder.Path().c_str();
        ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
    }
    void TearDown() override
    {
        ScanRunFixture::TearDown();
        m_line.head.Disconnect();
    }

    float Expected()
    {
        return HeadEmulator::SpectrumPoint(m_leak->m_nMass) * m_units->m_fPartialFactor / m_line.Gain();
    }

    // The lines of the leak file after its column line.
    static std::vector<std::string> FileRows(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {}), line;
        std::vector<std::string> rows;
        const size_t table = text.find("Time(s)    Data\r\n");
        if (table == std::string::npos)
            return rows;
        std::istringstream lines(text.substr(table + 17));
        while (std::getline(lines, line))
            rows.push_back(line.substr(0, line.find('\r')));
        return rows;
    }

    void RunOnce()
    {
        m_leak->m_nScanMode = SCAN_MODE_SINGLE;
        if (!m_scan->AttachDocument(m_document.get()))
        {
            ASSERT_TRUE(m_line.head.Reconnect()) << "the head can be reached again";
        }
        ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
        m_before = m_display.Points().size();
        m_document->Start();
        ASSERT_TRUE(m_document->WaitForRunEnd(20000)) << "no hang";
        EXPECT_FALSE(m_scan->IsRunning());
    }
    void ExpectWholeRun()
    {
        EXPECT_TRUE(m_scan->EndedNormally());
        const auto points = m_display.Points();
        ASSERT_EQ(points.size(), m_before + 1);
        EXPECT_FLOAT_EQ(points.back().value, Expected());
    }

    SerialLine m_line{kCom};
    std::unique_ptr<CUnits> m_units;
    std::unique_ptr<CLeakData> m_leak;
    CLeakTestDisplay m_display;
    std::unique_ptr<CLeakDocument> m_document;
    std::unique_ptr<CLeakScans> m_scan;
    TempFolder m_folder;
    size_t m_before = 0;
};

TEST_F(LeakFaults, PullingTheLineEndsTheRunAndItsFileKeepsEveryReading)
{
    m_prompts.Expect("Line is disconnected!").Reply(IDOK);
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();
    m_leak->m_nScanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    ASSERT_TRUE(Eventually([&] { return m_display.Points().size() >= 8; }));
    ASSERT_TRUE(m_line.emulator.SetDsr(false));
    ASSERT_TRUE(m_document->WaitForRunEnd());

    EXPECT_FALSE(m_scan->IsRunning());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_EQ(m_document->m_finished, 1);
    EXPECT_TRUE(Eventually([&] { return !m_line.head.IsOnline(); }));
    const auto points = m_display.Points();
    ASSERT_GE(points.size(), 8u);
    const auto files = m_folder.Files();
    ASSERT_EQ(files.size(), 1u) << "the readings of a failed run are kept";
    const auto rows = FileRows(m_folder.Path(files[0]));
    ASSERT_EQ(rows.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_FLOAT_EQ(points[i].value, Expected()) << i;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%4.3f,   %1.2E ", static_cast<double>(points[i].seconds),
                      static_cast<double>(points[i].value));
        EXPECT_EQ(rows[i], expected) << i;
    }
    m_line.emulator.SetDsr(true);
}

TEST_F(LeakFaults, AHeadThatAnswersGarbageLateOrNotAtAllEndsTheRunAndTheNextRunIsWhole)
{
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();
    RunFaultTable(
        m_line, {{"MR4", CLeakScans::kPointTimeoutMs}}, [&] { RunOnce(); }, [&] { ExpectWholeRun(); });
}

} // namespace
