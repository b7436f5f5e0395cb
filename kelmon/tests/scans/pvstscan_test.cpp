// The pressure-versus-time scan on the simulated head: one whole sample per trigger with its time,
// the reference modes with their degenerate cases, the bounded re-wait, the end of the buffer and
// of the tick range, and the text log with nothing lost on stop and on a failed step.
#include "ChannelTestSupport.h"
#include "OpenScan.h"
#include "testkit/FakeClock.h"

#include <afxwin.h>

#include <cmath>

using kel::testkit::Field;
using kel::testkit::OpenPvsTScan;
using kel::testkit::OpenScan;

using namespace scantest;

namespace
{

// Fixture for the pressure-versus-time trend: Build with kPvsTKind comes first, then StartTrend,
// then Trigger once per sample, so each sample runs as one step task of the document.
class PvsTScanTest : public ChannelScanFixture
{
protected:
    CPvsTScans& Scan() { return static_cast<CPvsTScans&>(*m_scan); }

    // A running trend: started as the document starts it, one step task per trigger.
    void StartTrend()
    {
        // The scan log is opened before the continuous run starts, so the text log is already open
        // when StartContinuous returns and the first trigger's row has a file to go to.
        m_scan->OpenScanLog();
        ASSERT_TRUE(m_scan->StartContinuous());
    }
    // Each trigger waits for the document to go idle before the next is queued, so samples never
    // overlap. An ASSERT failing here returns from Trigger only, and the test goes on to its own
    // checks.
    void Trigger(int samples = 1)
    {
        for (int i = 0; i < samples; ++i)
        {
            m_document->QueueStep();
            ASSERT_TRUE(WaitForIdle());
        }
    }
};

TEST_F(PvsTScanTest, EachTriggerTakesOneWholeSample)
{
    Build(kPvsTKind, {{2}, {4, 1}, {16}});
    m_table->m_totalPressureFlag = 1;
    StartTrend();
    Trigger(3);
    const auto samples = m_display->Samples();
    ASSERT_EQ(samples.size(), 3u);
    for (const auto& s : samples)
    {
        // With three channels a sample holds three times and then three values. Equal times show
        // that the whole sample shares a single time stamp.
        ASSERT_EQ(s.size(), 6u) << "three times, then three values";
        EXPECT_EQ(s[0], s[1]);
        EXPECT_EQ(s[1], s[2]);
        EXPECT_FLOAT_EQ(s[3], 200.0f * Factor());
        EXPECT_FLOAT_EQ(s[4], 400.0f * Factor() / m_head.GetCemGain());
        EXPECT_FLOAT_EQ(s[5], 1600.0f * Factor());
    }
    EXPECT_EQ(samples[0][0], 0.0f) << "the first sample is the time origin";
    EXPECT_EQ(m_head.totalPressures, 3);
    EXPECT_EQ(Scan().GetSampleIndex(), 3);
    // After three samples the counter holds 2, the index of the last sample, while GetSampleIndex
    // gives the count, 3.
    EXPECT_EQ(m_display->m_nSampleCounter, 2);
    // Within each sample the head is started for mass 4 first, then 2 and 16, and the same order
    // repeats for every sample.
    EXPECT_EQ(m_head.Starts(), (std::vector<int>{4, 2, 16, 4, 2, 16, 4, 2, 16}));
    EXPECT_TRUE(m_scan->IsAcquiring());
}

TEST_F(PvsTScanTest, ReferenceModesRelateEachValueToItsReference)
{
    Build(kPvsTKind, {{2}});
    // A background of length 1 that is switched on gives channel 0 a reference slot, which each
    // case overwrites through m_pBackground[0].
    Field(*m_scan, &OpenScan::m_bBackgroundOn) = 1;
    Field(*m_scan, &OpenScan::m_pBackground).reset(new float[CChannelScan::kChannels]());
    Field(*m_scan, &OpenScan::m_nBackgroundLength) = 1;
    // Worked with ref 2 and value 5: difference 5−2=3, inverse 2−5=−3, percent (5−2)/2·100=150,
    // ratio 5/2=2.5. A zero reference, or a reading of zero or below for the log ratio, yields 0.
    // Mode 7 falls back to plain background subtraction.
    const struct
    {
        const char* name;
        int mode;
        float ref, value, expected;
    } cases[] = {
        {"difference", 0, 2.0f, 5.0f, 3.0f},
        {"inverse", 1, 2.0f, 5.0f, -3.0f},
        {"percent", 2, 2.0f, 5.0f, 150.0f},
        {"ratio", 3, 2.0f, 5.0f, 2.5f},
        {"log ratio", 4, 2.0f, 5.0f, std::log10(2.5f)},
        {"percent of a zero reference", 2, 0.0f, 5.0f, 0.0f},
        {"ratio to a zero reference", 3, 0.0f, 5.0f, 0.0f},
        {"log ratio to a zero reference", 4, 0.0f, 5.0f, 0.0f},
        {"log ratio of a negative reading", 4, 2.0f, -5.0f, 0.0f},
        {"log ratio of a zero reading", 4, 2.0f, 0.0f, 0.0f},
        {"no relation: the plain background once", 7, 2.0f, 5.0f, 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field(Scan(), &OpenPvsTScan::m_nReferenceMode) = c.mode;
        // The reference counts as taken, so ApplyReference relates the value to it instead of
        // waiting for a first reading.
        Field(Scan(), &OpenPvsTScan::m_referenceTaken)[0] = 1;
        Field(*m_scan, &OpenScan::m_pBackground)[0] = c.ref;
        EXPECT_FLOAT_EQ(Scan().ApplyReference(0, c.value), c.expected);
    }
    m_table->m_backgroundSign = 0;
    Field(Scan(), &OpenPvsTScan::m_nReferenceMode) = 0;
    EXPECT_FLOAT_EQ(Scan().ApplyReference(0, 5.0f), 3.0f) << "a reference mode is applied once, unsigned";
}

TEST_F(PvsTScanTest, AReferenceTakenWithoutDataIsTheFirstReadingAfterIt)
{
    Build(kPvsTKind, {{2}, {4}});
    // The reference is taken from reading n=0, which is 100·mass. Sample s reads 100·mass·(s+1),
    // so its ratio is s+1 for every mass: for mass 4 at s=2, 1200/400 = 3.
    m_head.reading = [](int mass, int n) { return 100 * mass * (n + 1); };
    ASSERT_TRUE(m_scan->AcquireBackground());
    Field(Scan(), &OpenPvsTScan::m_nReferenceMode) = CPvsTScans::kRefRatio;
    StartTrend();
    Trigger(3);
    const auto samples = m_display->Samples();
    ASSERT_EQ(samples.size(), 3u);
    for (int s = 0; s < 3; ++s)
    {
        EXPECT_FLOAT_EQ(samples[s][2], float(s + 1)) << s;
        EXPECT_FLOAT_EQ(samples[s][3], float(s + 1)) << s;
    }
    // Taken again after it was removed, with data on the display: the display's latest values.
    m_scan->RemoveBackground();
    ASSERT_TRUE(m_scan->AcquireBackground());
    EXPECT_EQ(Field(Scan(), &OpenPvsTScan::m_referenceTaken)[0], 1);
    // The display was last showing the ratio 3 for the second channel, and a reference taken with
    // data on screen copies those shown values.
    EXPECT_FLOAT_EQ(Field(*m_scan, &OpenScan::m_pBackground)[1], 3.0f) << "the last shown value of channel 2";
    // Taken while one is in force: the display is cleared.
    ASSERT_TRUE(m_scan->AcquireBackground());
    EXPECT_EQ(m_display->CallsStartingWith("ClearData").size(), 1u);
}

TEST_F(PvsTScanTest, AReadingCutShortIsAskedAgainWithThePortFreeAndOnlyAFewTimes)
{
    Build(kPvsTKind, {{2}});
    StartTrend();
    // One short reply makes the head start again, giving two starts for the single sample that
    // arrives whole.
    m_head.shortReplies = 1;
    Trigger();
    EXPECT_EQ(m_display->Samples().size(), 1u) << "the second try came whole";
    EXPECT_EQ(m_head.Starts().size(), 2u);

    m_head.shortReplies = 100;
    Trigger();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    // The run ends after the first try plus kMaxRestarts further tries, added to the two earlier
    // starts. No further sample reaches the display.
    EXPECT_EQ(m_head.Starts().size(), 2u + 1 + CPvsTScans::kMaxRestarts);
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_EQ(m_display->Samples().size(), 1u);
}

TEST_F(PvsTScanTest, AReplyThatNeverComesEndsTheRunWithoutABoxOfItsOwn)
{
    Build(kPvsTKind, {{2}});
    StartTrend();
    // No prompt is expected, so the failed wait ends the run without a message box.
    m_head.failWaits = true;
    Trigger();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_TRUE(m_display->Samples().empty());
}

TEST_F(PvsTScanTest, FullBufferAndOutlivedTicksEndTheRunWithTheirMessages)
{
    const struct
    {
        const char* name;
        const char* message;
        std::function<void(CPvsTScans&)> arrange;
    } cases[] = {
        {"buffer full", "All 256000 points in the buffer have been filled",
         [](CPvsTScans& s) { Field(s, &OpenPvsTScan::m_nSampleIndex) = CPvsTScans::kBufferLength - 1; }},
        {"ticks outlived", "Windows timer wrapped after 49 days",
         [](CPvsTScans& s)
         { Field(s, &OpenPvsTScan::m_originTick64) = GetTickCount64() - 0x100000000ull - 10; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(kPvsTKind, {{2}});
        StartTrend();
        Trigger();
        c.arrange(Scan());
        m_prompts.Expect(c.message).Reply(IDOK);
        Trigger();
        ASSERT_TRUE(m_document->WaitForRunEnd());
        EXPECT_TRUE(m_scan->EndedNormally());
        EXPECT_EQ(m_document->m_finished, 1);
        // TearDown after each case lets the next Build start from a clean fixture.
        TearDown();
    }
}

TEST_F(PvsTScanTest, TextLogKeepsEverySampleOnStopAndOnAFailedStep)
{
    for (bool fail : {false, true})
    {
        SCOPED_TRACE(fail ? "failed step" : "stop");
        Build(kPvsTKind, {{2}, {4}});
        EnableTextLog();
        m_scan->StampStartTime();
        StartTrend();
        ASSERT_TRUE(m_scan->IsTextLogOpen());
        Trigger(7);
        if (fail)
        {
            // A start during the eighth trigger fails, so that step fails partway. Only the seven
            // earlier samples may appear in the log.
            m_head.failStartsAfter = static_cast<int>(m_head.Starts().size()) + 1;
            Trigger();
            EXPECT_EQ(m_document->m_finished, 1);
        }
        else
            m_document->StopNow();
        ASSERT_TRUE(m_document->WaitForRunEnd());
        EXPECT_FALSE(m_scan->IsTextLogOpen());
        const auto rows = LogRows(std::string(m_scan->GetTextLogPath()));
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[0][0], 0.0) << "times from the first sample";
        // The columns are time, then mass 2, then mass 4, so column 2 of the last row is mass 4's
        // reading, 400·Factor().
        EXPECT_FLOAT_EQ(static_cast<float>(rows[6][2]), 400.0f * Factor());
        const std::string text = ReadText(std::string(m_scan->GetTextLogPath()));
        EXPECT_NE(text.find("Pressure vs Time Scan Setup:"), std::string::npos);
        EXPECT_NE(text.find("Start time, "), std::string::npos);
        TearDown();
    }
}

TEST_F(PvsTScanTest, AContinuedTrendLogsItsTimesFromTheTrendsFirstSample)
{
    // The clock moves 1 s after each trigger. After the three samples at 0, 1 and 2 s it stands
    // 3000 ms past the start, and 57000 ms more puts the second run's first sample at 60 s.
    kel::testkit::FakeClock clock{1000000};
    Build(kPvsTKind, {{2}});
    EnableTextLog();
    auto run = [&](int samples) -> std::string
    {
        m_scan->StampStartTime();
        StartTrend();
        for (int i = 0; i < samples; ++i)
        {
            Trigger();
            clock.Advance(1000);
        }
        m_document->StopNow();
        EXPECT_TRUE(m_document->WaitForRunEnd());
        return std::string(m_scan->GetTextLogPath());
    };
    const std::string first = run(3);
    clock.Advance(57000);
    const std::string second = run(2); // the same trend: no new attach
    // Each run writes to a fresh text log, even though the trend continues.
    ASSERT_NE(first, second);
    const auto rows = LogRows(first);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[2][0], 2.0);
    const auto continued = LogRows(second);
    ASSERT_EQ(continued.size(), 2u);
    EXPECT_DOUBLE_EQ(continued[0][0], 60.0) << "seconds since the trend's first sample, as the display";
    EXPECT_DOUBLE_EQ(continued[1][0], 61.0);
}

TEST_F(PvsTScanTest, ExportWritesTheHistoryInBothLayouts)
{
    Build(kPvsTKind, {{2}, {4}});
    StartTrend();
    Trigger(3);
    CWinApp app("kelmon");
    // With a registry key set, WriteProfileInt stores OldAscii under that key, where
    // WriteAsciiFile can read which layout to use.
    app.SetRegistryKey("Test PvsT Export");
    for (int old : {1, 0})
    {
        SCOPED_TRACE(old);
        app.WriteProfileInt("Version", "OldAscii", old);
        const std::string path = m_folder.Path("trend" + std::to_string(old) + ".txt");
        ASSERT_TRUE(m_scan->WriteAsciiFile(path.c_str()));
        const std::string text = ReadText(path);
        char line[128];
        // The old layout starts the first row with the mass label, 2, while the new one starts it
        // with the time, 0.000. Both then hold the two readings in E format.
        if (old)
            std::snprintf(line, sizeof line, "\n2,  % 1.2E,  % 1.2E,  \r\n", 200.0 * Factor(), 400.0 * Factor());
        else
            std::snprintf(line, sizeof line, "\n0.000,  % 1.2E,  % 1.2E,  \r\n", 200.0 * Factor(), 400.0 * Factor());
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

} // namespace
