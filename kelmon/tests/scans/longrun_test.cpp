// A day of logging in well under a minute: the table scan (a sweep every 5 s) with its .tbl and text
// logs and the P-vs-T trend (a sample every 3 s) with its text log, triggered as the document's
// repeat timer triggers them, on the simulated head under the fake clock moved one period per
// trigger, so every time in the logs is exact. The day starts 12 h before the 32-bit tick count
// wraps, as on a PC that has been up for 49 days. Memory must stay flat, every row must reach the
// logs once and in order, and the history must still give back what was logged.
#include "ChannelTestSupport.h"

#include "testkit/FakeClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KEL_LONGRUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_LONGRUN_ASAN 1
#endif
#endif

#ifdef KEL_LONGRUN_ASAN
// The sanitizer runtime exports it; g++ ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace scantest;

namespace
{

// Heap bytes the process has in use (the sanitizer's allocator replaces malloc's arenas).
size_t HeapInUse()
{
#ifdef KEL_LONGRUN_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

constexpr uint64_t kDayMs = 24ull * 3600 * 1000;
// What the memory may grow by after the warm-up, whatever the length of the run: a leak of one
// small block per row (tens of thousands of rows) is far above it.
constexpr size_t kMemoryBound = 64 * 1024;

// The head's reading of mass the n-th time: distinct from its neighbours in the text log's six
// digits.
int32_t Raw(int mass, int n)
{
    return 1000 * mass + n % 1000;
}

class LongRunTest : public ChannelScanFixture
{
protected:
    LongRunTest() : ChannelScanFixture(false) {}

    void Prepare(int kind, const std::vector<ChannelSpec>& channels)
    {
        Build(kind, channels);
        m_display->SetRecording(false);
        m_head.reading = Raw;
        m_head.recordStarts = false;
        m_table->m_totalPressureFlag = 1;
        m_table->m_scanMode = SCAN_MODE_TRIGGERED;
        EnableTextLog();
    }

    // Runs triggers one period apart: the first as the document's start does, the others as its
    // repeat timer does (a series started, one step queued). Samples the heap at checkpoints after
    // a warm-up; returns how much the lowest sample of the later half lies above the lowest of the
    // earlier half (the lowest, as the writer thread's batches come and go with the machine's load).
    size_t RunTriggers(int triggers, uint64_t periodMs)
    {
        m_document->m_repeating = 1;
        m_document->Start();
        EXPECT_TRUE(m_document->WaitForStepTasks(1)) << "the first trigger";
        const int warmUp = std::min(1000, triggers / 4);
        std::vector<size_t> heap;
        for (int i = 1; i < triggers; ++i)
        {
            m_clock.Advance(periodMs);
            if (!m_scan->StartSeries())
            {
                ADD_FAILURE() << "trigger " << i << " could not start its series";
                break;
            }
            m_document->QueueStep();
            if (!m_document->WaitForStepTasks(i + 1))
            {
                ADD_FAILURE() << "trigger " << i << " did not end";
                break;
            }
            if (i >= warmUp && i % 1000 == 0)
                heap.push_back(HeapInUse());
        }
        heap.push_back(HeapInUse());
        const auto middle = heap.begin() + static_cast<std::ptrdiff_t>(heap.size() / 2);
        const size_t early = *std::min_element(heap.begin(), middle);
        const size_t late = *std::min_element(middle, heap.end());
        const size_t growth = late > early ? late - early : 0;
        // Stop as the document stops a triggered run: the timer off, then Stop Now.
        m_document->m_repeating = 0;
        m_document->StopNow();
        EXPECT_TRUE(m_document->WaitForRunEnd());
        EXPECT_FALSE(m_scan->IsTextLogOpen()) << "the stop writes the text log whole";
        return growth;
    }

    // The text log's rows: one per trigger, in order, at the trigger's time from the first, with
    // each channel's reading.
    void CheckTextLog(int rows, int periodS, const std::vector<int>& masses)
    {
        const auto logged = LogRows(std::string(m_scan->GetTextLogPath()));
        ASSERT_EQ(logged.size(), static_cast<size_t>(rows)) << "one row per trigger, none lost or repeated";
        int bad = 0;
        for (int i = 0; i < rows && bad < 5; ++i)
        {
            const auto& row = logged[static_cast<size_t>(i)];
            bool ok = row.size() == masses.size() + 1 && row[0] == static_cast<double>(i) * periodS;
            for (size_t k = 0; ok && k < masses.size(); ++k)
            {
                const double expected = static_cast<float>(Raw(masses[k], i)) * Factor();
                ok = std::fabs(row[k + 1] - expected) <= 1e-5 * std::fabs(expected);
            }
            if (!ok)
            {
                ++bad;
                ADD_FAILURE() << "row " << i << " reads " << ::testing::PrintToString(row);
            }
        }
    }

    kel::testkit::FakeClock m_clock{0x100000000ull - kDayMs / 2};
};

TEST_F(LongRunTest, ADayOfTableLoggingKeepsEveryRowFlatMemoryAndItsHistory)
{
    constexpr int kPeriodS = 5;
    constexpr int kCycles = static_cast<int>(kDayMs / 1000 / kPeriodS);
    const std::vector<int> masses = {2, 4};
    Prepare(kTableKind, {{2}, {4}});
    auto& scan = static_cast<CTableScans&>(*m_scan);
    const std::string tbl = m_folder.Path("day.tbl");
    ASSERT_TRUE(scan.CreateBinaryLogAt(tbl.c_str(), kCycles + 100, 1, 1));

    const size_t growth = RunTriggers(kCycles, kPeriodS * 1000);
    EXPECT_EQ(m_scan->GetCycleCount(), static_cast<uint32_t>(kCycles));
    EXPECT_EQ(m_display->Received(), 2 * kCycles);
    EXPECT_LE(growth, kMemoryBound) << "memory grew with the rows logged";
    CheckTextLog(kCycles, kPeriodS, masses);

    // The .tbl: the header, then one whole record per sweep with the displayed values, at times
    // that never go back.
    std::ifstream in(tbl, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const size_t header = tablelog::HeaderSize(2), record = tablelog::RecordSize(2);
    ASSERT_EQ(bytes.size(), header + kCycles * record);
    time_t previous = 0;
    int bad = 0;
    for (int i = 0; i < kCycles && bad < 5; ++i)
    {
        const char* at = bytes.data() + header + static_cast<size_t>(i) * record;
        std::tm fields{};
        fields.tm_isdst = -1;
        const char* end = strptime(at, "%b %d, %Y  %I:%M:%S %p", &fields);
        const time_t when = end ? std::mktime(&fields) : 0;
        float values[2];
        std::memcpy(values, at + CTableLogHeader::kTimeSize, sizeof values);
        if (!end || when < previous || values[0] != static_cast<float>(Raw(2, i)) * Factor() ||
            values[1] != static_cast<float>(Raw(4, i)) * Factor())
        {
            ++bad;
            ADD_FAILURE() << "record " << i << ": " << at << " " << values[0] << " " << values[1];
        }
        previous = when;
    }

    // Viewing the log: back from the first record through every one, each showing its values.
    ASSERT_TRUE(scan.OpenLogAt(tbl.c_str()));
    ASSERT_EQ(scan.GetViewCount(), kCycles);
    for (int step = 1; step <= kCycles && bad < 5; ++step)
    {
        scan.ViewLogScan(LOG_RECORD_PREVIOUS);
        const int i = kCycles - step;
        const std::vector<float> shown = m_display->Current();
        if (scan.GetViewIndex() != i || shown[0] != static_cast<float>(Raw(2, i)) * Factor() ||
            shown[1] != static_cast<float>(Raw(4, i)) * Factor())
        {
            ++bad;
            ADD_FAILURE() << "back " << step << " shows record " << scan.GetViewIndex() << ": " << shown[0];
        }
    }
    scan.CloseBinaryLog();
}

TEST_F(LongRunTest, ADayOfPressureVersusTimeLoggingKeepsEverySampleFlatMemoryAndItsTicks)
{
    constexpr int kPeriodS = 3;
    constexpr int kSamples = static_cast<int>(kDayMs / 1000 / kPeriodS);
    const std::vector<int> masses = {2, 4, 16};
    Prepare(kPvsTKind, {{2}, {4}, {16}});
    m_table->m_currentPeriod = kPeriodS;
    auto& scan = static_cast<CPvsTScans&>(*m_scan);

    const size_t growth = RunTriggers(kSamples, kPeriodS * 1000);
    ASSERT_EQ(scan.GetSampleIndex(), kSamples);
    EXPECT_EQ(m_display->Received(), kSamples);
    EXPECT_LE(growth, kMemoryBound) << "memory grew with the samples logged";
    CheckTextLog(kSamples, kPeriodS, masses);

    // The trend's history: every sample's tick one period after the one before it, across the
    // wrap of the tick count, and the display's last sample at the day's end.
    int bad = 0;
    for (int i = 1; i < kSamples && bad < 5; ++i)
        if (scan.GetSampleTick(i) - scan.GetSampleTick(i - 1) != kPeriodS * 1000u)
        {
            ++bad;
            ADD_FAILURE() << "sample " << i << " at tick " << scan.GetSampleTick(i);
        }
    float last[2 * 3] = {};
    m_display->GetLastData(last);
    EXPECT_EQ(last[0], static_cast<float>((kSamples - 1) * kPeriodS));
    EXPECT_FLOAT_EQ(last[5], static_cast<float>(Raw(16, kSamples - 1)) * Factor());
}

} // namespace
