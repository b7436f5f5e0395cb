// The P-vs-T display's history after a day of samples: a sample every 3 s for 24 hours fed as the
// scan feeds them, into a history shorter than the run so that its ring has wrapped, then the history
// view moved to the newest samples, the middle of the run, across the ring's wrap, the oldest samples
// held and back, and resumed; what is shown is checked against what was fed, through the time axis,
// the trace's pixels and the cursor's read-out. Labelled long: the feeding takes a few seconds.
#include "PvsTFixture.h"
#include "tests/PvsTTrace.h"

#include "testkit/TempDir.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr float kPeriod = 3.0f;
constexpr int kDay = 28800;     // samples in 24 hours at kPeriod
constexpr int kHistory = 20000; // samples the history keeps: the ring wraps between 19999 and 20000

class PvsTHistoryTest : public PvsTTest
{
protected:
    // Channel 0's trace (the only one drawn) shows the fed samples up to sample `last`.
    static void ExpectTraceShowsSamples(CPvsTDisplay* d, int last)
    {
        Pump();
        kel::kelmontest::ExpectTraceShowsSamples(
            d, [](int i) { return Pressure(0, i); }, kPeriod, last);
    }

    // The cursor reads sample i of the run at its time.
    static void ExpectCursorReads(CPvsTDisplay* d, int i)
    {
        SCOPED_TRACE(i);
        d->SetCursorX(static_cast<float>(i) * kPeriod);
        ASSERT_EQ(d->TrackMouseCursor(d->GetGraph(), 0, 0), 1);
        EXPECT_FLOAT_EQ(d->GetCursorX(), static_cast<float>(i) * kPeriod);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%1.2e Nitrogen", static_cast<double>(Pressure(0, i)));
        EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 1), expected);
        const int seconds = i * static_cast<int>(kPeriod);
        std::snprintf(expected, sizeof expected, "Time:%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 0), expected);
    }
};

} // namespace

TEST_F(PvsTHistoryTest, ADayOfSamplesIsShownRightFromItsOldestToItsNewestAndLiveAgain)
{
    CTable& t = ThreeChannels();
    t.m_currentPeriod = kPeriod;
    t.m_displayWords[CTable::kWordHistory] = kHistory;
    t.m_flags[1] = t.m_flags[2] = 0; // channel 0's trace alone, so its pixels are its own
    CPvsTDisplay* d = NewDisplay();
    ASSERT_NE(d->GetGraph(), nullptr);
    d->RefreshReadout();
    d->ToggleLegend(0); // the legend would cover part of the plot
    Feed(d, t, 0, kDay, kPeriod);
    float liveFrom = 0, liveTo = 0;
    XRange(d, &liveFrom, &liveTo);
    ASSERT_GT(liveTo, (kDay - 1) * kPeriod);

    // Memory as the design has it: every sample of the run in the lists, the history's length in
    // the ring, read back in time order across the ring's wrap.
    EXPECT_EQ(d->GetHistoryCount(), kHistory);
    EXPECT_EQ(d->XValues().size(), static_cast<size_t>(kDay));
    for (const auto& values : d->ChannelValues())
        EXPECT_EQ(values.size(), static_cast<size_t>(kDay));
    {
        std::vector<float> history(static_cast<size_t>(kHistory) * 3);
        ASSERT_EQ(d->ReadData(history.data(), static_cast<int>(history.size())), kHistory);
        int wrong = 0;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < kHistory; ++i)
                wrong += history[static_cast<size_t>(k * kHistory + i)] != Pressure(k, kDay - kHistory + i);
        EXPECT_EQ(wrong, 0);
    }

    // The view holds a screen of 301 samples; each step names the newest sample it should show.
    const int screen = t.m_timePoints;
    const struct
    {
        const char* where;
        int points; // ShowHistory's argument: samples back (negative) or on
        int newest;
    } steps[] = {
        {"the newest samples", 0, kDay - 1},
        {"the middle of the day", -14400, kDay - 1 - 14400},
        {"across the ring's wrap", 20150 - (kDay - 1 - 14400), 20150},
        {"the oldest samples held, asked for more", -100000, kDay - kHistory + screen - 1},
        {"the newest again", kHistory - screen, kDay - 1},
        {"one sample back", -1, kDay - 2},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.where);
        d->ShowHistory(step.points, 0);
        ASSERT_NE(d->IsHistoryShown(), 0);
        const int oldest = step.newest - screen + 1;
        float from = 0, to = 0;
        XRange(d, &from, &to);
        EXPECT_FLOAT_EQ(from, oldest * kPeriod);
        EXPECT_FLOAT_EQ(to, step.newest * kPeriod);
        ExpectTraceShowsSamples(d, step.newest);
        for (int i : {oldest, (oldest + step.newest) / 2, step.newest})
            ExpectCursorReads(d, i);
        KeepGraph(d, "pvst_day_history");
    }

    // Samples taken while the history is shown leave it where it is and are there after resuming,
    // with the live window moved on to them.
    Feed(d, t, kDay, 600, kPeriod);
    float from = 0, to = 0;
    XRange(d, &from, &to);
    EXPECT_FLOAT_EQ(to, (kDay - 2) * kPeriod);
    ASSERT_EQ(d->ResumeScrolling(), 1);
    EXPECT_EQ(d->IsHistoryShown(), 0);
    XRange(d, &from, &to);
    EXPECT_FLOAT_EQ(to - from, liveTo - liveFrom);
    EXPECT_GT(to, (kDay + 599) * kPeriod);
    EXPECT_LE(from, (kDay + 599) * kPeriod);
    ExpectTraceShowsSamples(d, kDay + 599);
    ExpectCursorReads(d, kDay + 590);
    float latest[4 * CTable::kChannels] = {};
    d->GetLastData(latest);
    EXPECT_FLOAT_EQ(latest[3], Pressure(0, kDay + 599));
    KeepGraph(d, "pvst_day_resumed");
    EXPECT_EQ(d->XValues().size(), static_cast<size_t>(kDay + 600));

    // Stored with the sample times kept as they are, the history comes back with each sample at its
    // own time, not at the run's first ones.
    t.m_displayWords[CTable::kWordTimeMode] = 3;
    kel::testkit::TempDir dir{"pvst-day-"};
    const auto path = dir / "day.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    CKelDoc* loaded = OpenCopy(path);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<CPvsTDisplay*>(loaded->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetHistoryCount(), kHistory);
    ASSERT_EQ(back->XValues().size(), static_cast<size_t>(kHistory));
    const int first = kDay + 600 - kHistory;
    for (int i : {0, 1, kHistory / 2, kHistory - 1})
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(back->XValues()[static_cast<size_t>(i)], (first + i) * kPeriod);
        EXPECT_FLOAT_EQ(back->ChannelValues()[0][static_cast<size_t>(i)], Pressure(0, first + i));
    }
    CloseDocument(loaded);
}
