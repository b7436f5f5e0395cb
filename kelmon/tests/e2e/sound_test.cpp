// What kelmon's sound does, heard where it ends up: the program plays through its real sound
// output to a sound server of the test's own (a null sink), whose recording is analysed. The leak
// tone sounds for every reading for as long as a leak test runs, at the reading's pitch, falls
// silent at Stop Now and comes back with Start; a table alarm's sound loops while its level is
// crossed.
#include "dialogs/BaseParameterDlg.h"
#include "displays/LeakDisplay.h"
#include "KelmonE2eTest.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "scans/LeakScans.h"
#include "scans/ScanDialog.h"
#include "sound/AlarmSound.h"
#include "sound/Audio.h"

#include "testkit/SoundServer.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <sstream>

namespace
{

using kel::testkit::SoundServer;
using kel::testkit::UiTest;
using Clock = SoundServer::Clock;
using Seconds = std::chrono::duration<double>;

constexpr int kRate = SoundServer::kRate;
// A sample this far from silence (128) sounds; the tone swings by 127, the alarm file by 64.
constexpr int kLoud = 24;
// The recording is looked at in blocks of 10 ms.
constexpr size_t kBlock = kRate / 100;
// Sound less than 50 ms apart is one burst: a leak reading's two buffers, however late the second.
constexpr size_t kJoin = kRate / 20;

Clock::duration Secs(double s)
{
    return std::chrono::duration_cast<Clock::duration>(Seconds(s));
}

// Seconds from sample a to sample b (negative when b comes first).
double SecondsBetween(size_t a, size_t b)
{
    return (static_cast<double>(b) - static_cast<double>(a)) / kRate;
}

bool Loud(BYTE s)
{
    return std::abs(static_cast<int>(s) - 128) > kLoud;
}

// The pitch (Hz) of samples[from, to): the mean period between rising crossings of silence's
// level, leaving out the periods a pause broke (more than a tenth off their median); 0 without
// three crossings.
double Pitch(const std::vector<BYTE>& samples, size_t from, size_t to)
{
    std::vector<double> crossings;
    for (size_t n = from + 1; n < to; ++n)
    {
        const double a = samples[n - 1] - 127.5, b = samples[n] - 127.5;
        if (a < 0 && b >= 0)
            crossings.push_back(static_cast<double>(n - 1) - a / (b - a));
    }
    if (crossings.size() < 3)
        return 0.0;
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    std::vector<double> sorted = periods;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int count = 0;
    for (double p : periods)
        if (std::abs(p - median) <= median / 10)
        {
            sum += p;
            ++count;
        }
    return kRate * count / sum;
}

// A stretch of the recording that sounds, from its first loud sample to its last, with its pitch.
struct Burst
{
    size_t from, to;
    double frequency;
};

// The bursts of samples[from, to): sound less than `join` samples apart is one burst.
std::vector<Burst> Bursts(const std::vector<BYTE>& samples, size_t from, size_t to, size_t join = kJoin)
{
    std::vector<Burst> bursts;
    to = std::min(to, samples.size());
    size_t start = 0, last = 0;
    bool open = false;
    const auto close = [&] { bursts.push_back({start, last + 1, Pitch(samples, start, last + 1)}); };
    for (size_t n = from; n < to; ++n)
    {
        if (!Loud(samples[n]))
            continue;
        if (open && n - last > join)
        {
            close();
            open = false;
        }
        if (!open)
            start = n;
        open = true;
        last = n;
    }
    if (open)
        close();
    return bursts;
}

// The half-second windows of samples[from, to) in which nothing sounds, as "at <seconds>" from
// `from`, one a line; and how many.
struct Silences
{
    std::string text;
    size_t count = 0;
};
Silences SilentHalfSeconds(const std::vector<BYTE>& samples, size_t from, size_t to)
{
    Silences silent;
    std::ostringstream text;
    const size_t window = kRate / 2;
    for (size_t at = from; at + window <= to; at += window)
        if (std::none_of(samples.begin() + static_cast<long>(at),
                         samples.begin() + static_cast<long>(at + window), Loud))
        {
            text << "at " << SecondsBetween(from, at) << " s\n";
            ++silent.count;
        }
    silent.text = text.str();
    return silent;
}

// How many half-second windows the leak tone may leave silent in a run whose readings came at
// `times` (seconds): it sounds when a reading comes, so a pause in the readings (the program held
// up on a busy machine) makes a pause in the tone.
size_t HalfSecondsWithoutReadings(const std::vector<float>& times)
{
    size_t windows = 0;
    for (size_t i = 1; i < times.size(); ++i)
        windows += static_cast<size_t>((times[i] - times[i - 1]) / 0.5f);
    return windows;
}

// The middles of the quiet spots of samples[from, to) at least 3.6 ms long (40 samples).
std::vector<double> QuietSpots(const std::vector<BYTE>& samples, size_t from, size_t to)
{
    std::vector<double> spots;
    size_t run = 0;
    for (size_t n = from; n < to; ++n)
    {
        if (!Loud(samples[n]))
        {
            ++run;
            continue;
        }
        if (run >= 40)
            spots.push_back(static_cast<double>(n) - static_cast<double>(run) / 2);
        run = 0;
    }
    return spots;
}

// The pitches of the bursts of at least 20 ms that do not lie within `tolerance` of `expected`.
std::string PitchesOff(const std::vector<Burst>& bursts, double expected, double tolerance)
{
    std::ostringstream off;
    for (const Burst& b : bursts)
        if (b.to - b.from >= 2 * kBlock && std::abs(b.frequency - expected) > tolerance)
            off << b.frequency << " Hz at sample " << b.from << "\n";
    return off.str();
}

class SoundOutputTest : public kel::e2e::KelmonE2eTest
{
protected:
    // One server for the whole program: its sound output connects once per process.
    static void SetUpTestSuite() { s_server = new SoundServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        ASSERT_EQ(s_server->Error(), "");
    }
    void TearDown() override
    {
        KelmonE2eTest::TearDown();
        CAlarmSound::Instance().StopAll();
    }
    static SoundServer& Server() { return *s_server; }
    static size_t SampleAt(Clock::time_point t) { return Server().SampleAt(t); }
    // Serves the program until the recording holds what the sink played up to t.
    void RecordUntil(Clock::time_point t)
    {
        const size_t wanted = SampleAt(t);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return Server().SampleCount() > wanted; }, kel::e2e::kHangMs));
    }
    // Stop Now; the time it was given. The run is over when it returns.
    Clock::time_point StopNow(CKelDoc* doc)
    {
        const Clock::time_point at = Clock::now();
        Click(ID_SCAN_STOPNOW, 0);
        EXPECT_TRUE(Stopped(doc));
        return at;
    }
    // The sound that was playing at t (a stop) ended at most `quiet` seconds later, and nothing
    // sounds again until `until`.
    void ExpectSilentAfter(Clock::time_point t, Clock::time_point until, double quiet)
    {
        RecordUntil(until);
        const size_t at = SampleAt(t);
        const auto bursts =
            Bursts(Server().Samples(), at - std::min(at, static_cast<size_t>(2 * kRate)), SampleAt(until));
        ASSERT_FALSE(bursts.empty()) << "nothing sounded before the stop";
        EXPECT_LE(SecondsBetween(at, bursts.back().to), quiet) << "the sound went on after the stop";
    }

    static SoundServer* s_server;
};

SoundServer* SoundOutputTest::s_server = nullptr;

// A leak test with the tone switched on, at the default speed (a reading every 0.136 s, each
// sounding about 36 ms): for over ten seconds, with a Null halfway, then Stop Now; Start, Stop Now.
// The tone sounds in every half-second but those in which no reading came (a busy machine may
// hold the readings up).
TEST_F(SoundOutputTest, TheLeakToneSoundsEveryReadingAtItsPitchUntilStopNowAndAgainAfterStart)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    Click(ID_MODE_LEAKTEST, 200);
    auto* display = dynamic_cast<CLeakDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(display, nullptr);
    doc->GetLogSettings(kLeakKind).m_folder = files.path().string().c_str();
    auto* scan = dynamic_cast<CLeakScans*>(doc->GetCurrentScan());
    ASSERT_NE(scan, nullptr);
    // Scan > Parameters (the Leak Test Setup), applied: the speed index and a tracer the
    // simulated head shows far above its noise.
    Click(ID_SCAN_PARAMETERS, 100);
    auto* setup = dynamic_cast<CBaseParameterDlg*>(scan->GetParameterDialog());
    ASSERT_NE(setup, nullptr);
    kel::testkit::DialogDriver parameters(setup->GetSafeHwnd());
    const auto applySetup = [&](int speed)
    {
        parameters.Select(IDC_LEAK_SPEED, speed);
        parameters.SetText(IDC_LEAK_GAS_MASS, "28");
        parameters.Click(IDOK); // Apply
        UiTest::Pump(100);
        ASSERT_EQ(doc->GetLeakData()->m_nSpeed, speed);
        ASSERT_EQ(doc->GetLeakData()->m_nMass, 28);
    };
    applySetup(3); // a reading every 0.136 s
    const auto readings = [&] { return display->GetValueCount(); };
    const auto readUntil = [&](int count)
    { ASSERT_TRUE(UiTest::PumpUntil([&] { return readings() >= count; }, kel::e2e::kHangMs)); };
    // Scan > Start: the display starts empty, the run's readings come.
    const auto start = [&]
    {
        Click(ID_SCAN_START, 0);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return scan->IsRunning() != 0; }, kel::e2e::kHangMs));
    };

    // A run without the tone shows where the readings lie.
    start();
    readUntil(20);
    StopNow(doc);
    const std::vector<float>& values = display->Values();
    const float level =
        std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
    ASSERT_GT(level, 0.0f);

    // Utilities > Leak Audio: the tone on, medium pitches over a range below the readings.
    SwitchLeakToneOn(level / 4.0f, level / 2.0f);
    ASSERT_NE(scan->GetTone(), nullptr);
    const double high = scan->GetTone()->GetHighFrequency(), low = scan->GetTone()->GetLowFrequency();

    // Start: the readings lie above the range; after the Null about zero, below it.
    const Clock::time_point clicked = Clock::now();
    start();
    readUntil(1);
    const Clock::time_point started = Clock::now(); // the first reading has come
    readUntil(45);
    const Clock::time_point nulled = Clock::now();
    Click(ID_UTIL_NULL, 0);
    readUntil(90);
    const Clock::time_point stopped = StopNow(doc);
    ASSERT_GE(Seconds(stopped - started).count(), 10.0);
    for (size_t i = 0; i < 45; ++i)
        ASSERT_GT(values[i], level / 2.0f) << "reading " << i;
    for (size_t i = 55; i < 90; ++i)
        ASSERT_LT(values[i], level / 4.0f) << "reading " << i;

    // Stop Now silences the tone, until the next Start.
    const Clock::time_point restarted = stopped + Secs(1.5);
    ExpectSilentAfter(stopped, restarted, 0.2);
    const std::vector<BYTE> samples = Server().Samples();
    // Start sounds the pitch in force before the first reading; the readings' bursts follow.
    const auto run = Bursts(samples, SampleAt(clicked), SampleAt(stopped));
    ASSERT_GE(run.size(), 2u) << "the run made no sound";
    EXPECT_LT(SecondsBetween(SampleAt(started), run[1].from), 0.5) << "the tone comes with the readings";
    const Silences silent = SilentHalfSeconds(samples, run.front().from, SampleAt(stopped));
    EXPECT_LE(silent.count, HalfSecondsWithoutReadings(display->Times()))
        << "half-seconds without the tone:\n"
        << silent.text;
    const auto between = [&](Clock::time_point a, Clock::time_point b)
    {
        std::vector<Burst> in;
        std::copy_if(run.begin() + 1, run.end(), std::back_inserter(in),
                     [&](const Burst& x) { return x.from >= SampleAt(a) && x.to <= SampleAt(b); });
        return in;
    };
    EXPECT_EQ(PitchesOff(between(started, nulled), high, 30.0), "") << "readings above the range";
    EXPECT_EQ(PitchesOff(between(nulled + Secs(1.5), stopped), low, 15.0), "") << "readings below it";

    // Start brings it back, here at a slow speed (a reading every 0.675 s): without the Null the
    // readings lie above the range again, and each sounds a burst of its own, about 36 ms long
    // (its buffers may come apart on a busy machine). The first reading's may come before the
    // test saw that reading, the last one's after Stop Now: seven to nine for nine readings.
    applySetup(1);
    start();
    readUntil(1);
    const Clock::time_point resumed = Clock::now();
    readUntil(9);
    const Clock::time_point ended = StopNow(doc);
    ExpectSilentAfter(ended, ended + Secs(1.0), 0.2);
    const auto back = Bursts(Server().Samples(), SampleAt(resumed), SampleAt(ended), kRate * 3 / 10);
    EXPECT_GE(back.size(), 7u) << "Start brings the tone back, a burst for every reading";
    EXPECT_LE(back.size(), 9u);
    for (const Burst& b : back)
        EXPECT_LT(SecondsBetween(b.from, b.to), 0.2) << "a reading's own burst at sample " << b.from;
    EXPECT_EQ(PitchesOff(back, high, 30.0), "");
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

// A table channel whose high level every reading crosses: its alarm sound (the program's own wave
// file, a quarter second each of two pitches) loops without a break while the run goes, and stops
// with the run.
TEST_F(SoundOutputTest, ATableAlarmSoundLoopsWhileItsLevelIsCrossed)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    CTable& table = *doc->GetTable();
    CTableData& nitrogen = table.m_configured[0];
    kel::CopyToField(nitrogen.m_szGasName, "Nitrogen");
    nitrogen.m_mass = 28;
    nitrogen.m_enabled = 1;
    nitrogen.m_lowEnable = nitrogen.m_lowLowEnable = nitrogen.m_highHighEnable = 0;
    nitrogen.m_highEnable = 1;
    nitrogen.m_highLevel = 1e-14f;
    table.CollectEnabledChannels();
    table.m_bSoundOn = 1;
    table.m_scanMode = SCAN_MODE_CONTINUOUS;
    Click(ID_MODE_TABLE, 100);
    doc->GetLogSettings(kTableKind).m_folder = files.path().string().c_str();

    Click(ID_SCAN_START, 0);
    ASSERT_TRUE(
        UiTest::PumpUntil([&] { return CAlarmSound::Instance().IsSounding(&table); }, kel::e2e::kHangMs));
    const Clock::time_point alarmed = Clock::now();
    RecordUntil(alarmed + Secs(5.5));
    ASSERT_TRUE(CAlarmSound::Instance().IsSounding(&table)) << "the level is crossed still";
    const Clock::time_point stopped = StopNow(doc);
    ExpectSilentAfter(stopped, stopped + Secs(2.0), 1.0);

    const std::vector<BYTE> samples = Server().Samples();
    const auto bursts = Bursts(samples, SampleAt(alarmed), SampleAt(stopped));
    ASSERT_FALSE(bursts.empty()) << "the alarm made no sound";
    EXPECT_LT(SecondsBetween(SampleAt(alarmed), bursts.front().from), 0.5) << "it sounds at once";
    // Five seconds of one sound, the rounds following each other without a pause: the file fades
    // its two pitches in and out, so its quiet spots (about 8 ms) lie a quarter second apart,
    // across the rounds' joins too.
    const size_t from = bursts.front().from, to = from + 5 * static_cast<size_t>(kRate);
    EXPECT_EQ(SilentHalfSeconds(samples, from, to).text, "");
    const std::vector<double> spots = QuietSpots(samples, from, to);
    EXPECT_GE(spots.size(), 19u);
    for (size_t i = 1; i < spots.size(); ++i)
        EXPECT_NEAR(spots[i] - spots[i - 1], kRate / 4.0, kRate / 1000.0)
            << "quiet spots " << i - 1 << " and " << i << " at "
            << SecondsBetween(from, static_cast<size_t>(spots[i])) << " s";
    // Both of the file's pitches, about 740 Hz and 990 Hz, in every half-second.
    for (size_t at = from; at + kRate / 2 <= to; at += kRate / 2)
    {
        double lowest = 1e9, highest = 0;
        for (size_t a = at; a + kRate / 10 <= at + kRate / 2; a += kRate / 20)
        {
            lowest = std::min(lowest, Pitch(samples, a, a + kRate / 10));
            highest = std::max(highest, Pitch(samples, a, a + kRate / 10));
        }
        EXPECT_NEAR(lowest, 740.0, 25.0) << "at " << SecondsBetween(from, at) << " s";
        EXPECT_NEAR(highest, 990.0, 25.0) << "at " << SecondsBetween(from, at) << " s";
    }
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

} // namespace
