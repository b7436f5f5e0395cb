// The leak scan on the simulated head: readings scaled, zeroed and stamped with the time since the
// first, handed to the display; the tone or the alarm levels driven by each reading; the ends of a
// run (stop, count, point limit, a head that goes quiet) and the leak file they leave.
#include "LeakTestSupport.h"

#include "sound/AlarmSound.h"
#include "sound/Audio.h"
#include "testkit/FakeClock.h"
#include "testkit/RecordingWaveSink.h"
#include "testkit/SoundRecorder.h"
#include "OpenScan.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

using kel::testkit::Field;
using kel::testkit::OpenScan;

using namespace scantest;

namespace
{

// What reaches the one sound slot; every owner silenced afterwards.
class SoundSlot : public kel::testkit::SoundRecorder
{
public:
    ~SoundSlot() { CAlarmSound::Instance().StopAll(); }
};

TEST_F(LeakScan, ContinuousRunStoppedByTheUserWritesItsLeakFile)
{
    TempFolder folder;
    LogTo(folder);
    RunContinuous(5);

    const auto points = m_display.Points();
    ASSERT_GE(points.size(), 5u);
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_FLOAT_EQ(points[i].value, Shown(1000 + 100 * static_cast<int>(i))) << i;
        EXPECT_GE(points[i].seconds, i ? points[i - 1].seconds : 0.0f) << i;
        EXPECT_EQ(m_display.Counters()[i], static_cast<int>(i)) << "sample counter before point " << i;
    }
    EXPECT_FLOAT_EQ(points[0].seconds, 0.0f);
    EXPECT_EQ(m_head.masses.front(), 4) << "the tracer mass";
    EXPECT_FALSE(m_scan->IsRunning());
    EXPECT_FALSE(m_scan->IsAcquiring());
    EXPECT_GE(m_document->m_finished.load(), 1);
    EXPECT_FLOAT_EQ(m_leak->m_fTriggerPeriod, 0.25f);

    // One file, in the folder with one separator, named after the document and the run's start.
    const auto files = folder.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::string(m_scan->GetLogFilePath()), folder.Path(files[0]));
    EXPECT_EQ(files[0].rfind("Doc1_", 0), 0u);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".txt");
    const std::string text = ReadText(folder.Path(files[0]));
    EXPECT_NE(text.find("\nKEL Monitor \nKEL Software Version, 3.00\n\nLeak Test Scan Setup:\n\n"),
              std::string::npos)
        << text;
    // The period stated is the one the rows were taken at: their mean spacing, whatever the time per
    // reading the settings estimated.
    char period[64];
    std::snprintf(period, sizeof period, "Sample Period, %1.2f, sec\n",
                  static_cast<double>(points.back().seconds - points.front().seconds) /
                      static_cast<double>(points.size() - 1));
    EXPECT_NE(text.find(std::string("Mass, 4 \nName, Helium \nUnits, Torr \nNoise Floor, 3\nCEM Status, OFF\n"
                                    "\t\t\t\t   Calibration Factor, 1.00 \n") +
                        period),
              std::string::npos)
        << text;
    const size_t table = text.find("Time(s)    Data\n");
    ASSERT_NE(table, std::string::npos);
    std::istringstream lines(text.substr(table + 16));
    std::string line;
    size_t rows = 0;
    for (; std::getline(lines, line); ++rows)
    {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%4.3f,   %1.2E ", static_cast<double>(points[rows].seconds),
                      static_cast<double>(points[rows].value));
        EXPECT_EQ(line, expected) << rows;
    }
    EXPECT_EQ(rows, points.size());
}

TEST_F(LeakScan, ZeroRequestsMakeReadingsRelative)
{
    ASSERT_TRUE(m_scan->StartContinuous());
    ASSERT_EQ(m_scan->Step(), 1); // 1000
    m_scan->RequestTakeZero();
    ASSERT_EQ(m_scan->Step(), 1); // 1100 becomes the zero
    ASSERT_EQ(m_scan->Step(), 1); // 1200
    m_scan->RequestClearZero();
    ASSERT_EQ(m_scan->Step(), 1); // 1300, absolute again
    m_scan->RequestTakeZero();
    m_scan->RequestClearZero();
    ASSERT_EQ(m_scan->Step(), 1); // both in one step: the offset ends at 0
    const auto points = m_display.Points();
    ASSERT_EQ(points.size(), 5u);
    EXPECT_FLOAT_EQ(points[0].value, Shown(1000));
    EXPECT_FLOAT_EQ(points[1].value, 0.0f);
    EXPECT_FLOAT_EQ(points[2].value, Shown(1200) - Shown(1100));
    EXPECT_FLOAT_EQ(points[3].value, Shown(1300));
    EXPECT_FLOAT_EQ(points[4].value, Shown(1400));
    EXPECT_FLOAT_EQ(m_scan->GetZeroOffset(), 0.0f);
    m_scan->RequestStopNow();
    EXPECT_EQ(m_scan->Step(), 0);
}

TEST_F(LeakScan, SingleAndTriggeredReadingsEndByCountWithoutAFile)
{
    TempFolder folder;
    LogTo(folder);
    kel::testkit::FakeClock clock(5000);
    for (int mode : {SCAN_MODE_SINGLE, SCAN_MODE_TRIGGERED})
    {
        m_leak->m_nScanMode = mode;
        for (int trigger = 0; trigger < 3; ++trigger)
        {
            SCOPED_TRACE(mode * 10 + trigger);
            if (mode == SCAN_MODE_SINGLE || trigger == 0)
            {
                ASSERT_TRUE(m_scan->CheckMassRange()); // the document's start resets the time base
                ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
            }
            ASSERT_TRUE(m_scan->StartSeries());
            EXPECT_EQ(m_scan->Step(), 0) << "one reading per start";
            EXPECT_FALSE(m_scan->IsRunning());
            EXPECT_TRUE(m_scan->EndedNormally());
            clock.Advance(1500);
        }
    }
    const auto points = m_display.Points();
    ASSERT_EQ(points.size(), 6u);
    // Single starts each begin the time base again; triggers go on from the first reading.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(points[static_cast<size_t>(i)].seconds, 0.0f) << i;
    EXPECT_FLOAT_EQ(points[3].seconds, 0.0f);
    EXPECT_FLOAT_EQ(points[4].seconds, 1.5f);
    EXPECT_FLOAT_EQ(points[5].seconds, 3.0f);
    EXPECT_TRUE(folder.Files().empty());
    EXPECT_EQ(m_document->m_finished.load(), 0);
}

TEST_F(LeakScan, ThePointLimitStopsTheRunAndKeepsItsPoints)
{
    TempFolder folder;
    LogTo(folder, 1); // the document format
    m_document->m_serialize = [this](CArchive& ar) { ar.WriteObject(m_leak.get()); };
    m_leak->m_nMaxPoints = 3;
    m_prompts.Expect("All 256000 points in the buffer have been filled.  Scan has been stopped.").Reply(IDOK);
    m_leak->m_nScanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    ASSERT_TRUE(m_document->WaitForRunEnd());
    EXPECT_EQ(m_display.Points().size(), 3u);
    EXPECT_TRUE(m_scan->EndedNormally());
    const auto files = folder.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".kel");

    // With Stop At End pending, the limit also starts the point count again.
    m_prompts.Expect("All 256000 points").Reply(IDOK);
    ASSERT_TRUE(m_scan->StartContinuous());
    m_scan->RequestStopAtEnd();
    EXPECT_EQ(m_scan->Step(), 1);
    EXPECT_EQ(m_scan->Step(), 1);
    EXPECT_EQ(m_scan->Step(), 0);
    EXPECT_EQ(Field(*m_scan, &OpenScan::m_nPointIndex), 0);
    EXPECT_FALSE(m_scan->IsRunning());
}

TEST_F(LeakScan, AHeadThatGoesQuietEndsTheRunCleanly)
{
    TempFolder folder;
    LogTo(folder);
    m_head.failAfter = 2;
    m_leak->m_nScanMode = SCAN_MODE_CONTINUOUS;
    m_document->Start();
    ASSERT_TRUE(m_document->WaitForRunEnd()) << "a short read must not leave the run marked as running";
    EXPECT_EQ(m_display.Points().size(), 2u);
    EXPECT_FALSE(m_scan->IsAcquiring());
    EXPECT_FALSE(m_scan->EndedNormally());
    EXPECT_EQ(m_document->m_finished.load(), 1);
    EXPECT_EQ(folder.Files().size(), 1u) << "the points of a failed run are kept";

    // A step that finds the scan not acquiring asks for nothing more.
    EXPECT_EQ(m_scan->Step(), 0);
}

TEST_F(LeakScan, EachReadingDrivesTheToneOrElseTheAlarmLevels)
{
    SoundSlot slot;
    kel::testkit::RecordingWaveSink wave;
    m_leak->m_bAudibleAlarm = 1;
    m_leak->m_strAlarmWave = "leak.wav";
    // Readings far above High: the alarm would sound. Each takes 25 ms, so the tone plays on.
    m_leak->m_alarmLevel[CLeakData::kHigh] = 1e-12f;
    m_head.value = [](int) { return 1000000000; };
    m_head.SetReadingTime(25);

    // The tone in use: no alarm check. The run goes through the port monitor's workers, so the
    // tone hears its readings from a worker thread.
    m_scan->ApplyAudioSettings(1, 2, 1e-9f, 1e-3f);
    ASSERT_NE(m_scan->GetTone(), nullptr);
    EXPECT_TRUE(m_scan->GetTone()->IsOpen());
    EXPECT_EQ(m_document->m_modified.load(), 1);
    // The tone's own thread plays: the run lasts until it has played past its first two buffers.
    RunContinuous(8, [&] { return wave.BufferCount() >= 4u; });
    EXPECT_GE(wave.BufferCount(), 4u) << "two from the start, then about two a reading";
    EXPECT_TRUE(slot.Calls().empty());
    EXPECT_EQ(m_scan->GetTone()->GetFrequency(), m_scan->GetTone()->FrequencyOf(Shown(1000000000)));

    // Audio switched off: the tone goes and the levels are checked.
    m_scan->ApplyAudioSettings(0, 2, 1e-9f, 1e-3f);
    EXPECT_EQ(m_scan->GetTone(), nullptr);
    ASSERT_TRUE(m_scan->AttachDocument(m_document.get()));
    RunContinuous(3);
    EXPECT_EQ(slot.Calls(), (std::vector<std::string>{"play leak.wav"}));
}

TEST_F(LeakScan, AToneReadBackFromTheDocumentOpensAtTheNextAttach)
{
    kel::testkit::RecordingWaveSink wave;
    m_scan->ApplyAudioSettings(1, 1, 1e-7f, 1e-4f);
    ASSERT_NE(m_scan->GetTone(), nullptr);
    m_scan->SetDisplay(nullptr); // the test's display has no place in a document file

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(m_leak.get());
        ar.WriteObject(m_scan.get());
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CLeakData> leak(static_cast<CLeakData*>(ar.ReadObject(RUNTIME_CLASS(CLeakData))));
    std::unique_ptr<CLeakScans> scan(static_cast<CLeakScans*>(ar.ReadObject(RUNTIME_CLASS(CScan))));
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->GetLeakData(), leak.get());
    ASSERT_NE(scan->GetTone(), nullptr);
    EXPECT_FALSE(scan->GetTone()->IsOpen()) << "an archive carries only the tone's class";
    EXPECT_EQ(scan->GetScanKind(), kLeakKind);

    // Bound to this document's head again, the scan opens its tone.
    CHead* storedHead = scan->GetHead();
    scan->SetHead(&m_head);
    ASSERT_TRUE(scan->AttachDocument(m_document.get()));
    EXPECT_TRUE(scan->GetTone()->IsOpen());
    scan.reset();
    EXPECT_EQ(storedHead, leak->m_pHead) << "one head, referred to twice";
    delete leak->m_pUnits;
    delete leak->m_pHead;
}

TEST_F(LeakScan, AScanCutShortAfterItsSettingsFreesWhatItRead)
{
    // Stored alone, the scan carries a settings record of its own (with its units and head) where
    // the document's belongs; a file cut short after it fails to load and the record goes with the
    // failed load (the leak checker watches).
    m_scan->SetDisplay(nullptr);
    std::vector<BYTE> bytes = StoredBytes({m_scan.get()});
    CMemFile cut(bytes.data(), static_cast<UINT>(bytes.size() - 8));
    CArchive ar(&cut, CArchive::load);
    EXPECT_TRUE(ReadFails([&] { std::unique_ptr<CObject> scan(ar.ReadObject(RUNTIME_CLASS(CScan))); }));
}

TEST_F(LeakScan, SettingsAndRefusals)
{
    // A tracer mass past the head's range is refused with its gas named.
    m_leak->m_nMass = m_head.GetMassRange() + 1;
    m_prompts
        .Expect("The value of mass (" + std::to_string(m_leak->m_nMass) + ") for gas:Helium is out of range")
        .Reply(IDOK);
    EXPECT_FALSE(m_scan->CheckMassRange());
    m_leak->m_nMass = 4;
    EXPECT_TRUE(m_scan->CheckMassRange());

    // The schedule words are the leak settings'.
    m_scan->SetTriggerPeriod(90.0f);
    m_scan->SetPeriodUnits(1);
    m_scan->SetScanMode(SCAN_MODE_TRIGGERED);
    m_scan->SetOptionWord(7);
    m_scan->SetKindValue(2);
    EXPECT_FLOAT_EQ(m_leak->m_fTriggerPeriod, 90.0f);
    EXPECT_EQ(m_leak->m_nPeriodUnits, 1);
    EXPECT_EQ(m_leak->m_nScanMode, SCAN_MODE_TRIGGERED);
    EXPECT_EQ(m_leak->m_nScheduleWord, 7);
    EXPECT_FLOAT_EQ(m_leak->m_fSamplePeriod, 2.0f);
    int seconds = -1;
    EXPECT_TRUE(m_scan->EstimateSweepTime(seconds));
    EXPECT_EQ(seconds, static_cast<int>(std::ceil(m_leak->m_fTimePerReading)));
    EXPECT_EQ(m_scan->GetSettings(), m_leak.get());

    // A file that cannot be opened: the cause's number, nothing written.
    m_prompts.Expect("Could not open file").Reply(IDOK);
    EXPECT_FALSE(m_scan->WriteAsciiFile("/nonexistent-folder/leak.txt"));

    // An empty display writes the header and the column line only.
    TempFolder folder;
    ASSERT_TRUE(m_scan->WriteAsciiFile(folder.Path("empty.txt").c_str()));
    const std::string text = ReadText(folder.Path("empty.txt"));
    EXPECT_EQ(text.substr(text.size() - 16), "Time(s)    Data\n");
}

} // namespace
