// The spectrum settings record: mass ticks by range, the peak-tuning narrowing, and its stored form
// (the same bytes after a round trip, checked fields, text cut to its fields).
#include "model/AnalogData.h"

#include "testsupport/HeadAccess.h"

#include <afx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Serializes the record into a memory file and returns its bytes. The archive lives in its own
// block because a CArchive buffers writes and flushes them to the file when destroyed, so the
// length read afterwards covers every byte.
std::vector<BYTE> Store(CAnalogData& record)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        record.Serialize(ar);
    }
    const UINT size = static_cast<UINT>(file.GetLength());
    std::vector<BYTE> bytes(size);
    file.SeekToBegin();
    file.Read(bytes.data(), size);
    return bytes;
}

// The bytes are taken by value because the memory file reads them in place rather than copying
// them. This keeps the buffer alive through the load, and lets a caller pass a temporary such as
// Store(record).
void Load(CAnalogData& record, std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    record.Serialize(ar);
}

TEST(AnalogData, MassTicksFollowTheNumberOfMasses)
{
    struct Case
    {
        int first, last;
        float tick;
        int minor;
    } cases[] = {{1, 11, 1.0f, 9}, {1, 12, 1.0f, 0}, {1, 30, 1.0f, 0}, {1, 65, 3.0f, 2}, {1, 200, 10.0f, 9}};
    // One record serves every case, and each case sets both ends of the range before recomputing.
    // By the table, 1..11 gives a tick of 1 with 9 minor ticks, while 1..12 already gives none.
    CAnalogData record(kModeAnalog, nullptr, nullptr);
    for (const Case& c : cases)
    {
        record.m_startMass = c.first;
        record.m_stopMass = c.last;
        record.ComputeMassTicks();
        EXPECT_FLOAT_EQ(record.m_massTick, c.tick) << c.last;
        EXPECT_EQ(record.m_massMinorTicks, c.minor) << c.last;
    }
}

TEST(AnalogData, ALinearPressureAxisKeepsASetTickWhileItGivesOneToTwentyIntervals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With a range of 100, a tick of 5 gives twenty intervals and stays, and 100 gives one
    // interval and stays. A tick of 4 would give 25 intervals and becomes 5, while 200 gives less
    // than one and becomes 10. An automatic, zero, negative or NaN tick also becomes 10.
    struct Case
    {
        const char* what;
        int automatic;
        float tick, range, expected;
    } cases[] = {{"automatic", 1, 5.0f, 100.0f, 10.0f},       {"unset", 0, 0.0f, 100.0f, 10.0f},
                 {"negative", 0, -2.0f, 100.0f, 10.0f},       {"not a number", 0, nan, 100.0f, 10.0f},
                 {"twenty intervals", 0, 5.0f, 100.0f, 5.0f}, {"one interval", 0, 100.0f, 100.0f, 100.0f},
                 {"too dense", 0, 4.0f, 100.0f, 5.0f},        {"too sparse", 0, 200.0f, 100.0f, 10.0f}};
    CAnalogData record(kModeAnalog, nullptr, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        record.m_autoLinearTick = c.automatic;
        record.m_linearTick = c.tick;
        record.FitLinearTick(c.range);
        EXPECT_FLOAT_EQ(record.m_linearTick, c.expected);
    }
}

TEST(AnalogData, DefaultsByModeAndPeakTuningNarrowsTheRangeAndGivesItBack)
{
    CAnalogData analog(kModeAnalog, nullptr, nullptr);
    EXPECT_EQ(analog.m_pointCount, 641);
    EXPECT_STREQ(analog.m_graphTitle, "Analog Scan");
    EXPECT_STREQ(analog.m_xAxisTitle, "mass");
    EXPECT_EQ(analog.m_enabledFlag, 0);
    CAnalogData library(kModeLibrary, nullptr, nullptr);
    EXPECT_EQ(library.m_stopMass, 150);
    EXPECT_EQ(library.m_traceCount, 1);
    EXPECT_STREQ(library.m_graphTitle, "Library");

    // SaveState narrows the range around m_tuneMass at 20 points per mass, so 35..45 holds (45 -
    // 35) x 20 + 1 = 201 points. RestoreState gives back 1..65 at 10 points per mass, which is (65
    // - 1) x 10 + 1 = 641.
    struct Case
    {
        int tune, first, last;
    } cases[] = {{3, 1, 10}, {40, 35, 45}};
    for (const Case& c : cases)
    {
        CAnalogData record(kModeAnalog, nullptr, nullptr);
        record.m_tuneMass = c.tune;
        record.SaveState();
        EXPECT_EQ(record.m_startMass, c.first);
        EXPECT_EQ(record.m_stopMass, c.last);
        EXPECT_EQ(record.m_pointsPerAmu, 20);
        EXPECT_EQ(record.m_pointCount, (c.last - c.first) * 20 + 1);
        EXPECT_EQ(record.m_xMajorGrid, 1);
        record.RestoreState();
        EXPECT_EQ(record.m_startMass, 1);
        EXPECT_EQ(record.m_stopMass, 65);
        EXPECT_EQ(record.m_pointCount, 641);
        EXPECT_EQ(record.m_traceCount, 641) << "the trace holds the whole sweep again";
        EXPECT_EQ(record.m_pointsPerAmu, 10);
        EXPECT_EQ(record.m_xMajorGrid, 0);
    }
}

TEST(AnalogData, ARecordStoredAndReadBackGivesTheSameBytes)
{
    CAnalogData record(kModeHistogram, nullptr, nullptr);
    record.SetDefaults(); // enables the record
    record.m_title = "title";
    record.m_triggerPeriod = 2.5f;
    record.m_scanMode = 2;
    record.m_barScale = 0.5f;
    record.m_strings[3] = "kept";
    std::strcpy(record.m_comment, "comment");
    const auto bytes = Store(record);

    // A default-built record takes its mode and titles from the archive: the graph title checked
    // below comes from the stored histogram mode.
    CAnalogData back;
    Load(back, bytes);
    EXPECT_EQ(back.m_mode, kModeHistogram);
    EXPECT_FLOAT_EQ(back.m_triggerPeriod, 2.5f);
    EXPECT_EQ(back.m_scanMode, 2);
    EXPECT_FLOAT_EQ(back.m_barScale, 0.5f);
    EXPECT_EQ(back.m_strings[3], "kept");
    EXPECT_STREQ(back.m_graphTitle, "Bargraph Scan");
    EXPECT_EQ(back.m_enabledFlag, 1);
    // A second store of what was read must match the first byte for byte, so no field is lost or
    // altered on the way through.
    EXPECT_EQ(Store(back), bytes);

    // A clone must store the same bytes as the record it was made from.
    std::unique_ptr<CAnalogData> copy(record.Clone());
    EXPECT_EQ(Store(*copy), bytes);
}

TEST(AnalogData, LoadingChecksWhatOthersSizeByAndCutsLongTexts)
{
    CAnalogData record(kModeAnalog, nullptr, nullptr);
    // Out-of-range values are written as they stand; on reading, the flag falls back to 0 and the
    // point count to the default 641, and the trace count follows the point count.
    record.m_enabledFlag = 2;
    record.m_pointCount = 5000000; // a count that does not fit the range
    auto bytes = Store(record);
    CAnalogData back;
    Load(back, bytes);
    EXPECT_EQ(back.m_enabledFlag, 0);
    EXPECT_EQ(back.m_pointCount, 641);
    EXPECT_EQ(back.m_traceCount, 641);

    // A graph title of 300 characters keeps 99 and its terminator.
    CAnalogData longTitle(kModeAnalog, nullptr, nullptr);
    auto stored = Store(longTitle);
    const char title[] = "Analog Scan";
    // The default title's bytes locate the stored graph title inside the archive.
    auto at = std::search(stored.begin(), stored.end(), title, title + sizeof title - 1);
    ASSERT_NE(at, stored.end());
    ASSERT_EQ(*(at - 1), sizeof title - 1); // one-byte length prefix
    std::vector<BYTE> patched(stored.begin(), at - 1);
    patched.push_back(0xFF); // a 16-bit length follows
    // With 0xFF the length goes on as a 16-bit little-endian word: 44 + 1 x 256 = 300.
    patched.push_back(44);
    patched.push_back(1); // 300
    patched.insert(patched.end(), 300, 'T');
    // The rest of the stream follows the original title unchanged, so only the title's length and
    // text differ.
    patched.insert(patched.end(), at + (sizeof title - 1), stored.end());
    CAnalogData cut;
    Load(cut, patched);
    EXPECT_EQ(std::strlen(cut.m_graphTitle), 99u);
}

TEST(AnalogData, AStoredMassRangeNoHeadCanSweepRefusesTheRecordSayingWhich)
{
    const struct
    {
        int32_t mode;
        bool jov;
        int32_t start, stop;
        const char* told; // empty: the range loads
    } cases[] = {
        {kModeAnalog, false, 1, 300, ""},
        {kModeHistogram, false, 299, 300, ""},
        {kModeHistogram, true, 0, 6, ""}, // a JOV-family head sweeps from mass 0
        {kModeAnalog, false, 0, 300,
         "The Analog settings hold the mass range 0 to 300; a mass range runs up from 1 "
         "to 300 at most."},
        {kModeHistogram, false, 40, 40,
         "The Histogram settings hold the mass range 40 to 40; a mass range runs up "
         "from 1 to 300 at most."},
        {kModeHistogram, false, 65, 1,
         "The Histogram settings hold the mass range 65 to 1; a mass range runs up "
         "from 1 to 300 at most."},
        {kModeLibrary, false, 1, 301,
         "The Library settings hold the mass range 1 to 301; a mass range runs up from "
         "1 to 300 at most."},
        {kModeAnalog, true, -1, 6,
         "The Analog settings hold the mass range -1 to 6; a mass range runs up from 0 to "
         "300 at most."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.stop));
        CAnalogData record(c.mode, nullptr, nullptr);
        // The record keeps the inverse flag: a JOV-family case stores 0.
        record.m_notJov = c.jov ? 0 : 1;
        record.m_pointsPerAmu = 1;
        record.SetMassRange(c.start, c.stop);
        const auto bytes = Store(record);
        CAnalogData back;
        if (*c.told == '\0')
        {
            Load(back, bytes);
            EXPECT_EQ(back.m_startMass, c.start);
            EXPECT_EQ(back.m_stopMass, c.stop);
            continue;
        }
        // MFC throws archive exceptions as pointers. The handler reads the message text, then
        // frees the exception with Delete.
        try
        {
            Load(back, bytes);
            ADD_FAILURE() << "loaded";
        }
        catch (CArchiveException* e)
        {
            char text[512] = "";
            e->GetErrorMessage(text, sizeof text);
            e->Delete();
            // The message is MFC's out-of-range text followed by the record's own line. That line
            // names the mode, the stored range and the allowed range, which starts at 0 for a
            // JOV-family head and at 1 otherwise.
            EXPECT_EQ(std::string(text),
                      std::string("Stored data value is outside valid range.\nOperation Cancelled\n\n") +
                          c.told);
        }
    }

    // A record made before a JOV-family head was bound keeps the range from mass 0 set for it.
    kel::testkit::OpenHead jov;
    jov.m_nFamily = HEAD_FAMILY_JOV;
    CAnalogData record(kModeAnalog, nullptr, nullptr);
    // The record points at a head object owned by the test; the archive stores the head along with
    // the range.
    record.m_pHead = &jov;
    record.SetMassRange(0, 6);
    CAnalogData back;
    Load(back, Store(record));
    EXPECT_EQ(back.m_startMass, 0);
    ASSERT_NE(back.m_pHead, nullptr);
    // Loading built a new head for the record read back, so the test frees it here.
    delete back.m_pHead; // the archive made it; a document would own it
}

} // namespace
