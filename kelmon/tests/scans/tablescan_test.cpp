// The table and panel scans on the simulated head through the port monitor, with the channel
// display: the reading order, the total pressure at the start of a cycle, alarms crossing each of
// the four levels with their sound, the end of a run by count, by request and by a failed step,
// and the text log with nothing lost.
#include "ChannelTestSupport.h"

#include "sound/AlarmSound.h"
#include "testkit/Faults.h"
#include "OpenScan.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

using kel::testkit::Field;
using kel::testkit::OpenChannelScan;
using kel::testkit::OpenScan;

using namespace scantest;

namespace
{

// Runs table and panel scans on the simulated head from ChannelScanFixture and checks what reaches
// the channel display, the head, the document, the prompts, the sound slot and the text log. Each
// test builds a scan of one kind over a list of channel specs, which attaches it to the document
// and collects the table's channels. It then runs the scan in a mode and inspects the readings,
// the head's calls and the files written. The destructor stops every alarm sound, because the
// sound slot is shared by the whole process.
class TableScanTest : public ChannelScanFixture
{
protected:
    ~TableScanTest() override { CAlarmSound::Instance().StopAll(); }
};

TEST_F(TableScanTest, MultiplierChannelsAreReadFirst)
{
    const struct
    {
        const char* name;
        std::vector<ChannelSpec> channels;
        std::vector<int> order;
        int split;
    } cases[] = {
        {"mixed", {{2, 1}, {4, 0}, {16, 1}}, {0, 2, 1}, 2},
        {"all Faraday", {{2}, {4}, {16}}, {0, 1, 2}, -1},
        {"all multiplier", {{2, 1}, {4, 1}}, {0, 1}, -1},
        {"one", {{2, 1}}, {0}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(kTableKind, c.channels);
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(Field(*m_scan, &OpenChannelScan::m_channelOrder)[i], c.order[i]) << i;
        EXPECT_EQ(Field(*m_scan, &OpenChannelScan::m_nCemSplit), c.split);
        // Each case tears down its scan so that the next Build starts fresh.
        TearDown();
    }
}

TEST_F(TableScanTest, TheRangeCheckNamesEveryChannelTheHeadCannotReach)
{
    // The table names each channel beyond the head's 200 amu; the panel stops at the first.
    for (int kind : {kTableKind, kPanelKind})
    {
        SCOPED_TRACE(kind);
        Build(kind, {{2}, {250}, {260}});
        // Each expected prompt is answered with IDOK. The panel expects only the first, so a
        // second prompt would fail the test.
        m_prompts.Expect("The value of mass (250) for gas:Gas2 is out of range for this instrument")
            .Reply(IDOK);
        if (kind == kTableKind)
            m_prompts.Expect("The value of mass (260) for gas:Gas3 is out of range for this instrument")
                .Reply(IDOK);
        EXPECT_FALSE(m_scan->CheckMassRange());
        TearDown();
    }
}

TEST_F(TableScanTest, ATriggerKeepsTheTotalPressureDetectorOfTheRunsStart)
{
    // The run starts on the Faraday detector; its one channel leaves the multiplier on, as a
    // triggered run ended by count does. The next trigger (the repeat timer: a series, one step)
    // does not take that for the total-pressure detector, so a stop goes back to the Faraday.
    Build(kTableKind, {{2, 1}});
    Run(SCAN_MODE_TRIGGERED);
    ASSERT_TRUE(m_head.GetHighVoltageState()) << "the channel's detector stays between triggers";
    // A series with one queued step is one repeat of the triggered run.
    ASSERT_TRUE(m_scan->StartSeries());
    m_document->QueueStep();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    m_document->StopNow();
    ASSERT_TRUE(WaitForIdle());
    EXPECT_FALSE(m_head.GetHighVoltageState()) << "back on the detector the run started with";
}

TEST_F(TableScanTest, ASweepReadsEveryChannelInOrderWithItsFactors)
{
    Build(kTableKind, {{2, 0, 2.0f}, {4, 1}, {16, 0}});
    // The multiplier reading is divided by this gain, so the gain must be positive.
    ASSERT_GT(m_head.GetCemGain(), 0.0f);
    Run(SCAN_MODE_SINGLE);
    const std::vector<CChannelDisplay::Reading> readings = m_display->Readings();
    ASSERT_EQ(readings.size(), 3u);
    // The multiplier channel first; each reading times its detector's factor and calibration.
    EXPECT_EQ(readings[0].channel, 1);
    // The head reads 100 counts per amu here, so mass 4 gives 400, divided by the multiplier gain.
    // Mass 2 gives 200, times its calibration of 2.0.
    EXPECT_FLOAT_EQ(readings[0].value, 400.0f * Factor() / m_head.GetCemGain());
    EXPECT_EQ(readings[1].channel, 0);
    EXPECT_FLOAT_EQ(readings[1].value, 200.0f * Factor() * 2.0f);
    EXPECT_EQ(readings[2].channel, 2);
    EXPECT_FLOAT_EQ(readings[2].value, 1600.0f * Factor());
    // The head was started on mass 4 first, which is the multiplier channel, then on the Faraday
    // channels in table order.
    EXPECT_EQ(m_head.Starts(), (std::vector<int>{4, 2, 16}));
    EXPECT_EQ(m_head.totalPressures, 0) << "the table does not ask for the total pressure";
    EXPECT_TRUE(m_scan->EndedNormally());
    EXPECT_FALSE(m_head.GetHighVoltageState()) << "back on the total-pressure detector";
    EXPECT_EQ(m_document->m_paints, 1);
}

TEST_F(TableScanTest, AScanCutShortAfterItsTableFreesWhatItRead)
{
    // After the units, the scan carries a table of its own where the document's belongs; a file cut
    // short after it fails to load and the table goes with the failed load (the leak checker
    // watches).
    Build(kTableKind, {{2, 0}});
    m_scan->SetDisplay(nullptr);
    std::vector<BYTE> bytes = StoredBytes({m_units.get(), m_scan.get()});
    // Dropping the last 8 bytes cuts the file after the scan's own table.
    CMemFile cut(bytes.data(), static_cast<UINT>(bytes.size() - 8));
    CArchive ar(&cut, CArchive::load);
    CUnits* units = static_cast<CUnits*>(ar.ReadObject(RUNTIME_CLASS(CUnits)));
    ASSERT_NE(units, nullptr);
    EXPECT_TRUE(ReadFails([&] { std::unique_ptr<CObject> scan(ar.ReadObject(RUNTIME_CLASS(CScan))); }));
    // The units were read before the failure, so they are freed here.
    FreeLoadedReference(ar, units, 0);
}

TEST_F(TableScanTest, TotalPressureStartsEachSweepWhenTheTableAsks)
{
    Build(kTableKind, {{2}, {4}});
    m_table->m_totalPressureFlag = 1;
    Run(SCAN_MODE_NSCANS, 3);
    // Three sweeps give three total-pressure reads and three alarm-message updates, plus two
    // readings per sweep.
    EXPECT_EQ(m_head.totalPressures, 3);
    EXPECT_EQ(m_display->CallsStartingWith("ShowAlarmMessage").size(), 3u);
    // The head's total pressure of 500 is scaled by the units' total factor.
    EXPECT_FLOAT_EQ(m_display->LastPressure(), 500.0f * m_units->m_fTotalFactor);
    EXPECT_EQ(m_display->Readings().size(), 6u);
    EXPECT_EQ(m_scan->GetCycleCount(), 3u);
}

TEST_F(TableScanTest, UserUnitShowsItsFactorInsteadOfThePressure)
{
    Build(kTableKind, {{2}});
    m_units->m_nMode = CUnits::kPpmOfTotal;
    m_units->Recompute();
    m_table->m_totalPressureFlag = 1;
    Run(SCAN_MODE_SINGLE);
    // In ppm-of-total mode no total pressure is read even with the flag set; the message is
    // updated once instead.
    EXPECT_EQ(m_head.totalPressures, 0);
    EXPECT_EQ(m_display->CallsStartingWith("UpdateAlarmMessage").size(), 1u);
    EXPECT_TRUE(m_scan->EndedNormally());
}

TEST_F(TableScanTest, AlarmsCrossEachLevelAndSoundUntilTheChannelsAreNormal)
{
    SoundRecorder slot;
    // Four channels, each crossing a different level in the first sweep and normal in the second.
    Build(kTableKind, {{2}, {4}, {16}, {18}});
    const float f = Factor();
    for (int k = 0; k < 4; ++k)
    {
        CTableData& c = m_table->m_active[k];
        // The levels are set in counts times the factor, so a raw count compares straight against
        // 50, 100, 200 and 300.
        c.m_lowLowLevel = 50 * f;
        c.m_lowLevel = 100 * f;
        c.m_highLevel = 200 * f;
        c.m_highHighLevel = 300 * f;
    }
    m_table->m_active[2].m_highEnable = 0;
    m_table->m_active[3].m_lowEnable = 0;
    m_table->m_bSoundOn = 1;
    m_table->m_strSoundFile = "/sounds/Alarm.wav";
    // In the first sweep, 250 is above high, 80 is below low, and 350 and 30 reach the extreme
    // levels because high and low are off for those channels. Every later reading is 150, which is
    // normal.
    const std::map<int, int32_t> alarmed = {{2, 250}, {4, 80}, {16, 350}, {18, 30}};
    m_head.reading = [&](int mass, int n) { return n == 0 ? alarmed.at(mass) : 150; };
    // Keep the configured channels as set: the attach collects them again.
    for (int k = 0; k < 4; ++k)
        m_table->m_configured[k].CopyFrom(m_table->m_active[k]);

    Run(SCAN_MODE_NSCANS, 2);
    const std::vector<CChannelDisplay::Reading> readings = m_display->Readings();
    ASSERT_EQ(readings.size(), 8u);
    const struct
    {
        int level;
        const char* message;
        int colour;
    } expected[] = {{CTable::kHigh, "HIGH", 4},
                    {CTable::kLow, "LOW      ", 1},
                    {CTable::kHighHigh, "EXTREME HIGH", 12},
                    {CTable::kLowLow, "EXTREME LOW", 9}};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        // All channels read on the Faraday detector, so readings 0 to 3 are in table order and 4
        // to 7 are the second sweep.
        const int level = m_table->ClassifyValue(readings[k].channel, readings[k].value);
        EXPECT_EQ(level, expected[k].level);
        EXPECT_STREQ(m_table->AlarmMessage(k, level), expected[k].message);
        EXPECT_EQ(m_table->AlarmColor(level), expected[k].colour);
        EXPECT_EQ(m_table->ClassifyValue(readings[4 + k].channel, readings[4 + k].value), CTable::kNormal);
    }
    // Started once at the first crossing, stopped when the last channel came back.
    EXPECT_EQ(slot.Calls(), (std::vector<std::string>{"play /sounds/Alarm.wav", "stop"}));
    EXPECT_FALSE(m_table->IsAlarmPlaying());
}

TEST_F(TableScanTest, ARunEndingByCountSilencesItsAlarm)
{
    SoundRecorder slot;
    Build(kTableKind, {{2}});
    // A level of 10 counts lies below the 200 counts read, so the single sweep alarms. Ending by
    // count then stops the sound: one play, one stop.
    m_table->m_configured[0].m_highLevel = 10 * Factor();
    m_table->m_bSoundOn = 1;
    Run(SCAN_MODE_SINGLE);
    EXPECT_EQ(slot.Calls().size(), 2u);
    EXPECT_EQ(slot.Calls().back(), "stop");
    EXPECT_EQ(m_table->GetAlarmState(0), 0);
}

TEST_F(TableScanTest, StopNowEndsTheRunAndTheLogKeepsEveryCompleteSweep)
{
    Build(kTableKind, {{2}, {4}});
    EnableTextLog();
    m_table->m_scanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    // The run is stopped while continuous, after at least seven sweeps.
    ASSERT_TRUE(Eventually([&] { return m_scan->GetCycleCount() >= 7; }));
    m_document->StopNow();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_FALSE(m_scan->IsTextLogOpen());
    const std::vector<std::vector<double>> rows = LogRows(std::string(m_scan->GetTextLogPath()));
    // A log row is written for each counted sweep, and none is left behind by the stop.
    ASSERT_EQ(rows.size(), m_scan->GetCycleCount()) << "every complete sweep is in the log";
    for (const auto& row : rows)
    {
        ASSERT_EQ(row.size(), 3u) << "the time, then one value per channel";
        EXPECT_FLOAT_EQ(static_cast<float>(row[1]), 200.0f * Factor());
        EXPECT_FLOAT_EQ(static_cast<float>(row[2]), 400.0f * Factor());
    }
    const std::string text = ReadText(std::string(m_scan->GetTextLogPath()));
    EXPECT_NE(text.find("Table Scan Setup:\n\nActive channels in Scan, 2 \nUnits, Torr\n"),
              std::string::npos);
    EXPECT_NE(text.find("1,\t\t 2,  \t\t Gas1               ,\t1.00,\t\t 0,\t\t\tOFF\n"), std::string::npos);
}

TEST_F(TableScanTest, TheReportOpensWithTheRunsStartAsItsLogDoes)
{
    Build(kTableKind, {{2}});
    std::tm start{};
    start.tm_year = 2024 - 1900;
    // tm_mon counts from zero, so 2 is March. An isdst of -1 lets mktime decide daylight saving.
    start.tm_mon = 2;
    start.tm_mday = 5;
    start.tm_hour = 14;
    start.tm_min = 7;
    start.tm_sec = 9;
    start.tm_isdst = -1;
    m_scan->StampStartTimeAt(std::mktime(&start));
    const std::string path = m_folder.Path("table.txt");
    ASSERT_TRUE(m_scan->WriteAsciiFile(path.c_str()));
    // rfind with position 0 matches only at the start of the file.
    EXPECT_EQ(ReadText(path).rfind("Mar 05, 2024  02:07:09 PM\r\nKEL Monitor \r\n", 0), 0u) << ReadText(path);
}

TEST_F(TableScanTest, AFailingHeadEndsTheRunCleanlyWithTheLogWhole)
{
    Build(kTableKind, {{2}, {4}});
    EnableTextLog();
    m_head.failStartsAfter = 13; // six sweeps and one reading of the seventh
    m_table->m_scanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_EQ(m_document->m_finished, 1);
    // The seventh sweep failed part way, so it is neither counted nor logged.
    EXPECT_EQ(m_scan->GetCycleCount(), 6u);
    EXPECT_EQ(LogRows(std::string(m_scan->GetTextLogPath())).size(), 6u);
    // The head answers again as usual: the throw flag did not stay set.
    m_head.failStartsAfter = -1;
    // Attaching again before the single run shows that the failure left nothing set that blocks a
    // new run.
    ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
    Run(SCAN_MODE_SINGLE);
    EXPECT_TRUE(m_scan->EndedNormally());
}

TEST_F(TableScanTest, AFullDiskClosesTheLogWithAMessageAndTheScanGoesOn)
{
    Build(kTableKind, {{2}, {4}});
    EnableTextLog();
    auto& warning = m_prompts.Expect("could not be written").Reply(IDOK);
    m_table->m_scanMode = SCAN_MODE_CONTINUOUS;
    uint32_t cyclesAtWarning = 0;
    {
        // Room for the header and a few dozen lines.
        kel::testkit::FileSizeLimit limit(2000);
        m_document->Start();
        ASSERT_TRUE(Eventually([&] { return warning.Calls() == 1; })) << "the user is told";
        cyclesAtWarning = m_scan->GetCycleCount();
        // The failed write closes the log, and the user is told once.
        EXPECT_FALSE(m_scan->IsTextLogOpen());
    }
    ASSERT_TRUE(Eventually([&] { return m_scan->GetCycleCount() >= cyclesAtWarning + 3; }))
        << "the scan goes on without its log";
    m_document->StopNow();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_EQ(warning.Calls(), 1) << "said once";
    const std::string path(m_scan->GetTextLogPath());
    EXPECT_LE(std::filesystem::file_size(path), 2000u);
    const auto rows = LogRows(path);
    // The rows written before the limit stay. There are fewer of them than the sweeps run by the
    // time of the warning.
    EXPECT_GT(rows.size(), 10u) << "the lines written before the disk filled stay";
    EXPECT_LT(rows.size(), cyclesAtWarning);
}

TEST_F(TableScanTest, AStepNeverAsksToRunAgainOnceTheRunIsOver)
{
    Build(kTableKind, {{2}});
    EXPECT_EQ(m_scan->Step(), 0) << "not acquiring";
    // The acquiring flag is forced on, so that only the stop request decides the result.
    Field(*m_scan, &OpenScan::m_bAcquiring) = 1;
    m_scan->RequestStopNow();
    EXPECT_EQ(m_scan->Step(), 0) << "stop now";
    // The stop request clears acquiring, so every later Step also returns 0.
    EXPECT_FALSE(m_scan->IsAcquiring());
    EXPECT_EQ(m_scan->Step(), 0);
}

TEST_F(TableScanTest, FinishWithoutAHeadRebindsAndEndsTheRun)
{
    Build(kTableKind, {{2}});
    m_scan->SetHead(nullptr);
    // Running is forced on without a head, so FinishScan must end the run without one.
    Field(*m_scan, &OpenScan::m_bRunning) = 1;
    m_scan->FinishScan();
    EXPECT_FALSE(m_scan->IsRunning());
    // The document is asked to rebind once.
    EXPECT_EQ(m_document->m_rebinds, 1);
}

class PanelScanTest : public ChannelScanFixture
{
};

TEST_F(PanelScanTest, ACycleIsTheTotalPressureThenEachChannel)
{
    Build(kPanelKind, {{2}, {4, 1}, {16}});
    Run(SCAN_MODE_NSCANS, 3);
    EXPECT_EQ(m_head.totalPressures, 3) << "every cycle starts with the total pressure";
    // Three cycles over three channels give nine readings.
    EXPECT_EQ(m_display->Readings().size(), 9u);
    EXPECT_EQ(m_display->Readings()[0].channel, 1) << "the multiplier channel first";
    EXPECT_TRUE(m_scan->EndedNormally());
    EXPECT_EQ(m_scan->GetCycleCount(), 3u);
}

TEST_F(PanelScanTest, TextLogHandsOverFiveRowsAtATimeAndClosingWritesTheRest)
{
    Build(kPanelKind, {{2}});
    EnableTextLog();
    m_table->m_scanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    ASSERT_TRUE(Eventually([&] { return m_scan->GetCycleCount() >= 4; }));
    m_document->StopNow();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    const std::vector<std::vector<double>> rows = LogRows(std::string(m_scan->GetTextLogPath()));
    // Rows are handed over five at a time, and closing the log writes those still held, so every
    // sweep is in the file.
    EXPECT_EQ(rows.size(), m_scan->GetCycleCount());
    const std::string text = ReadText(std::string(m_scan->GetTextLogPath()));
    EXPECT_NE(text.find("\nKEL Monitor \nKEL Software Version, 3.00\n\nPanel Scan Setup:"),
              std::string::npos);
}

TEST_F(PanelScanTest, ExportListsTheDisplayedValues)
{
    Build(kPanelKind, {{2}, {4}});
    Run(SCAN_MODE_SINGLE);
    const std::string path = m_folder.Path("panel.txt");
    ASSERT_TRUE(m_scan->WriteAsciiFile(path.c_str()));
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("Annunciator Scan Setup:"), std::string::npos);
    char line[128];
    // The expected export line for channel 2, mass 4, holds the value 400 times the factor,
    // printed in the export's number format.
    std::snprintf(line, sizeof line, "2,\t\t 4,  \t\t Gas2               , % 1.2E,", 400.0 * Factor());
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

} // namespace
