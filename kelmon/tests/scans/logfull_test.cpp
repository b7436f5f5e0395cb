// A disk that fills up while a scan runs and logs: the binary scan logs (analog, histogram, table),
// the text logs of the table, panel and pressure-versus-time scans and the leak file. Each time
// the user is told once, the log keeps every record written before as a whole record and no part
// of the one that did not fit, and the run goes on without its log (or ends, for the leak file
// written at the stop) with no thread left behind.
#include "ChannelTestSupport.h"
#include "LeakTestSupport.h"

#include "testkit/Faults.h"
#include "OpenScan.h"

#include <cmath>
#include <cstring>

using kel::testkit::Field;
using kel::testkit::OpenScan;

using namespace scantest;
using kel::PromptKind;

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The shape of a binary log: its header, then records of a 50-byte time text and `values` floats.
struct LogShape
{
    size_t header;
    int values;
    size_t Record() const { return 50 + 4 * static_cast<size_t>(values); }
};

// Every record of bytes is whole: nothing after the last one, each with a time text and the
// values value(r, i) expects.
void ExpectWholeRecords(const Bytes& bytes, const LogShape& shape, size_t records,
                        const std::function<float(size_t r, int i)>& value)
{
    ASSERT_EQ(bytes.size(), shape.header + records * shape.Record()) << "whole records only";
    for (size_t r = 0; r < records; ++r)
    {
        SCOPED_TRACE(testing::Message() << "record " << r);
        const unsigned char* at = bytes.data() + shape.header + r * shape.Record();
        const std::string time(reinterpret_cast<const char*>(at),
                               strnlen(reinterpret_cast<const char*>(at), 50));
        EXPECT_TRUE(time.ends_with(" AM") || time.ends_with(" PM")) << time;
        for (int i = 0; i < shape.values; ++i)
        {
            float v;
            std::memcpy(&v, at + 50 + 4 * i, 4);
            ASSERT_FLOAT_EQ(v, value(r, i)) << "value " << i;
        }
    }
}

// ---- The analog and histogram scans' automatic binary logs ----

class SpectrumLogFullTest : public ScanFixture, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        Build(GetParam());
        m_head.value = [](int s, int i) { return 1000 * s + i; };
        CScanLogSettings& log = m_document->GetLogSettings(GetParam());
        log.m_enabled = 1;
        log.m_folder = m_folder.Path().c_str();
        log.m_saveMode = CScanLogSettings::kSaveEveryScan;
        log.m_maxSaved = 100000;
    }
    LogShape Shape() const { return {GetParam() == kBarKind ? 60u : 52u, Points()}; }

    TempFolder m_folder;
};

TEST_P(SpectrumLogFullTest, AFullDiskEndsTheLogWithAMessageAtTheLastWholeSweepAndTheScanGoesOn)
{
    const LogShape shape = Shape();
    const size_t whole = 4;
    auto& warning = m_prompts.Expect("Error writing to file").Reply(IDOK);
    m_settings->m_scanMode = SCAN_MODE_CONTINUOUS;
    int pointsAtWarning = 0;
    {
        // Room for the header, four sweeps and half of the fifth.
        kel::testkit::FileSizeLimit limit(shape.header + whole * shape.Record() + shape.Record() / 2);
        m_document->Start();
        ASSERT_TRUE(Eventually([&] { return warning.Calls() == 1; })) << "the user is told";
        pointsAtWarning = m_view.DataMessages();
    }
    ASSERT_TRUE(Eventually([&] { return m_view.DataMessages() >= pointsAtWarning + 3 * Points(); }))
        << "the scan goes on without its log";
    m_document->StopNow();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_EQ(warning.Calls(), 1) << "said once";
    EXPECT_FALSE(Field(*m_scan, &OpenScan::m_bLoggingOn));
    EXPECT_FALSE(m_scan->IsRunning());
    const std::string path(m_scan->GetLogPath());
    EXPECT_NE(m_prompts.Prompts().back().text.find(path), std::string::npos) << "the message names the log";
    EXPECT_TRUE(m_prompts.Prompts().back().text.ends_with(" ")) << "the cause is followed by a space";
    const float factor = ValueFactor();
    ExpectWholeRecords(ReadBytes(path), shape, whole,
                       [&](size_t r, int i)
                       { return (1000.0f * static_cast<float>(r) + static_cast<float>(i)) * factor; });

    // The scan's own reader finds the same sweeps.
    m_prompts.Expect("", PromptKind::FileOpen).ReplyPath(path);
    ASSERT_TRUE(m_scan->OpenLogForView());
    EXPECT_EQ(Field(*m_scan, &OpenScan::m_nLogRecordCount), static_cast<int>(whole));
    m_scan->ViewLogScan(LOG_RECORD_PREVIOUS);
    EXPECT_EQ(Field(*m_scan, &OpenScan::m_nLogRecordIndex), static_cast<int>(whole) - 1);
    EXPECT_FLOAT_EQ(m_display->Sweep()[1], (1000.0f * (whole - 1) + 1) * factor);
    m_scan->CloseBinaryLog();
}

TEST_P(SpectrumLogFullTest, ADiskFullAtTheStartLeavesNoLogAndTheRunEndsNormally)
{
    auto& warning = m_prompts.Expect("Error writing to file").Reply(IDOK);
    {
        kel::testkit::FileSizeLimit limit(Shape().header / 2);
        Run(SCAN_MODE_NSCANS, 3);
    }
    EXPECT_EQ(warning.Calls(), 1);
    EXPECT_TRUE(m_scan->EndedNormally());
    EXPECT_TRUE(Eventually([&] { return m_view.DataMessages() == 3 * Points(); })) << "every sweep was shown";
    EXPECT_FALSE(Field(*m_scan, &OpenScan::m_bLoggingOn));
    EXPECT_TRUE(m_folder.Files().empty()) << "no header cut short is left as if it were a log";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpectrumLogFullTest, testing::Values(kAnalogKind, kBarKind),
                         [](const testing::TestParamInfo<int>& info)
                         { return info.param == kBarKind ? "Histogram" : "Analog"; });

// ---- The table scan's binary log and the channel scans' text logs ----

class ChannelLogFullTest : public ChannelScanFixture
{
protected:
    CTableScans& Table() { return static_cast<CTableScans&>(*m_scan); }
    // The table and panel run continuously; the trend is started as its test starts it, with one
    // step task per trigger of RunUntil.
    void StartRun()
    {
        if (m_scan->GetScanKind() == kPvsTKind)
        {
            m_scan->StampStartTime();
            m_scan->OpenScanLog();
            ASSERT_TRUE(m_scan->StartContinuous());
            return;
        }
        m_table->m_scanMode = SCAN_MODE_CONTINUOUS;
        m_document->Start();
    }
    // Runs until done() holds: the trend one trigger at a time, the others on their own.
    bool RunUntil(const std::function<bool()>& done)
    {
        if (m_scan->GetScanKind() != kPvsTKind)
            return Eventually(done, 20000);
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            m_document->QueueStep();
            if (!WaitForIdle())
                return false;
        }
        return done();
    }
    // Complete cycles (samples of the trend); read while the scan runs.
    uint32_t Cycles()
    {
        return m_scan->GetScanKind() == kPvsTKind
                   ? static_cast<uint32_t>(static_cast<CPvsTScans&>(*m_scan).GetSampleIndex())
                   : m_scan->GetCycleCount();
    }
};

TEST_F(ChannelLogFullTest, TableBinaryLogEndsWithAMessageAtTheLastWholeSweepAndTheScanGoesOn)
{
    Build(kTableKind, {{2}, {4}});
    const LogShape shape{136, 2};
    const size_t whole = 5;
    const std::string path = m_folder.Path("run.tbl");
    ASSERT_TRUE(Table().CreateBinaryLogAt(path.c_str(), 100000, 1, 1));
    auto& warning = m_prompts.Expect("Error writing to file").Reply(IDOK);
    uint32_t cyclesAtWarning = 0;
    {
        kel::testkit::FileSizeLimit limit(shape.header + whole * shape.Record() + shape.Record() / 2);
        StartRun();
        ASSERT_TRUE(Eventually([&] { return warning.Calls() == 1; })) << "the user is told";
        cyclesAtWarning = Cycles();
    }
    ASSERT_TRUE(Eventually([&] { return Cycles() >= cyclesAtWarning + 3; }))
        << "the scan goes on without its log";
    m_document->StopNow();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_EQ(warning.Calls(), 1) << "said once";
    EXPECT_FALSE(Table().IsBinaryLogOn());
    const float f = Factor();
    ExpectWholeRecords(ReadBytes(path), shape, whole,
                       [&](size_t, int i) { return (i == 0 ? 200.0f : 400.0f) * f; });
    ASSERT_TRUE(Table().OpenLogAt(path.c_str()));
    EXPECT_EQ(Table().GetViewCount(), static_cast<int>(whole));
    Table().CloseBinaryLog();
}

TEST_F(ChannelLogFullTest, TableBinaryLogThatCannotTakeItsHeaderIsNotLeftBehind)
{
    Build(kTableKind, {{2}, {4}});
    const std::string path = m_folder.Path("run.tbl");
    auto& warning = m_prompts.Expect("Error writing to file").Reply(IDOK);
    {
        kel::testkit::FileSizeLimit limit(60);
        EXPECT_FALSE(Table().CreateBinaryLogAt(path.c_str(), 100, 1, 1));
    }
    EXPECT_EQ(warning.Calls(), 1);
    EXPECT_FALSE(Table().IsBinaryLogOn());
    EXPECT_TRUE(m_folder.Files().empty());
}

TEST_F(ChannelLogFullTest, TextLogEndsWithAMessageAtTheLastWholeLineAndTheScanGoesOn)
{
    for (int kind : {kTableKind, kPanelKind, kPvsTKind})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        Build(kind, {{2}, {4}});
        EnableTextLog();
        auto& warning = m_prompts.Expect("could not be written").Reply(IDOK);
        uint32_t cyclesAtWarning = 0;
        {
            // Room for the header and a few dozen lines.
            kel::testkit::FileSizeLimit limit(2000);
            StartRun();
            ASSERT_TRUE(RunUntil([&] { return warning.Calls() == 1; })) << "the user is told";
            cyclesAtWarning = Cycles();
            EXPECT_FALSE(m_scan->IsTextLogOpen()) << "the writer thread has ended";
        }
        ASSERT_TRUE(RunUntil([&] { return Cycles() >= cyclesAtWarning + 3; }))
            << "the scan goes on without its log";
        m_document->StopNow();
        ASSERT_TRUE(m_document->WaitForRunEnd());
        EXPECT_EQ(warning.Calls(), 1) << "said once";

        const std::string path(m_scan->GetTextLogPath());
        const std::string text = ReadText(path);
        EXPECT_LE(text.size(), 2000u);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "no line cut short";
        const auto rows = LogRows(path);
        EXPECT_GT(rows.size(), 10u) << "the lines written before the disk filled stay";
        EXPECT_LT(rows.size(), cyclesAtWarning);
        for (size_t r = 0; r < rows.size(); ++r)
        {
            SCOPED_TRACE(testing::Message() << "row " << r);
            ASSERT_EQ(rows[r].size(), 3u) << "the time, then one value per channel";
            EXPECT_NEAR(rows[r][1], 200.0 * Factor(), 1e-5 * 200.0 * Factor());
            EXPECT_NEAR(rows[r][2], 400.0 * Factor(), 1e-5 * 400.0 * Factor());
        }
        TearDown();
    }
}

// ---- The leak file, written when the run stops ----

class LeakLogFullTest : public LeakScan, public testing::WithParamInterface<int>
{
};

TEST_P(LeakLogFullTest, AFullDiskAtTheStopSaysSoLeavesNoPartOfAFileAndKeepsThePoints)
{
    TempFolder folder;
    LogTo(folder, GetParam());
    m_document->m_serialize = [this](CArchive& ar) { ar.WriteObject(m_leak.get()); };
    auto& warning = m_prompts.Expect("Error writing to file").Reply(IDOK);
    m_leak->m_nScanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    ASSERT_TRUE(Eventually([&] { return m_head.readings >= 20; }));
    {
        kel::testkit::FileSizeLimit limit(40); // less than the file's first lines
        m_document->StopNow();
        ASSERT_TRUE(m_document->WaitForRunEnd());
    }
    EXPECT_EQ(warning.Calls(), 1);
    EXPECT_FALSE(m_scan->IsRunning());
    EXPECT_FALSE(m_scan->IsAcquiring());
    EXPECT_GE(m_document->m_finished.load(), 1);
    EXPECT_TRUE(folder.Files().empty()) << "no part of a file is left as if it were the leak file";

    // The points were not lost: with room again they are written whole.
    const size_t points = m_display.Points().size();
    ASSERT_GE(points, 20u);
    const std::string again = folder.Path("again.txt");
    m_prompts.Expect("", PromptKind::FileSave).ReplyPath(again);
    m_scan->ExportAscii();
    const std::string text = ReadText(again);
    const size_t table = text.find("Time(s)    Data\n");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin() + static_cast<long>(table), text.end(), '\n')),
              points + 1);
}

INSTANTIATE_TEST_SUITE_P(FileTypes, LeakLogFullTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info)
                         { return info.param ? "Document" : "Text"; });

} // namespace
