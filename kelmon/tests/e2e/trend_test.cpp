// The two trend modes, leak test and P vs T, worked the same way through the real application and its
// menus, offscreen: samples handed to the view as the scans hand them, every 1.5 s so that half of
// them fall between whole seconds, then the history browsed from the scan bar and resumed, and the
// time axis zoomed and panned from the View menu. Each kind must answer alike.
#include "app/ScanBar.h"
#include "displays/LeakDisplay.h"
#include "displays/PvsTDisplay.h"
#include "KelMessages.h"
#include "KelmonE2eTest.h"
#include "ScanBarSteps.h"
#include "TrendSamples.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "scans/LeakScans.h"
#include "testkit/FakeClock.h"
#include "view/KelView.h"

#include <plotkit.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr float kPeriod = 1.5f;

float Value(int i)
{
    return 2e-7f * (1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i)));
}

// What the test needs to know of a kind: its mode command, how it is set up for samples a period
// apart, and where its display keeps its trace and its samples.
struct TrendKind
{
    const char* name;
    UINT mode;
    std::function<void(CKelDoc*, float)> prepare;
    std::function<kel::e2e::TraceObjects(CDisplay*)> trace;
    std::function<std::vector<float>(CDisplay*)> times;
    std::function<std::vector<float>(CDisplay*)> values;
};

void PrintTo(const TrendKind& kind, std::ostream* os)
{
    *os << kind.name;
}

template <class D> kel::e2e::TraceObjects TraceOf(CDisplay* d)
{
    const auto& o = dynamic_cast<D*>(d)->Objects();
    return {d->GetGraph(), o.m_xAxis, o.m_yAxis, o.m_trace};
}

const TrendKind kKinds[] = {
    {"Leak", ID_MODE_LEAKTEST, [](CKelDoc* doc, float) { doc->GetLeakData()->m_nTimeAxisPoints = 301; },
     TraceOf<CLeakDisplay>, [](CDisplay* d) { return dynamic_cast<CLeakDisplay*>(d)->Times(); },
     [](CDisplay* d) { return dynamic_cast<CLeakDisplay*>(d)->Values(); }},
    {"PvsT", ID_MODE_PVST, [](CKelDoc* doc, float period) { doc->GetTable()->m_currentPeriod = period; },
     TraceOf<CPvsTDisplay>, [](CDisplay* d) { return dynamic_cast<CPvsTDisplay*>(d)->XValues(); },
     [](CDisplay* d) { return dynamic_cast<CPvsTDisplay*>(d)->ChannelValues().front(); }},
};

// Samples handed to the view as the scans hand them: the time, then the value.
void Feed(CDisplay* display, CView* view, int first, int count, float period, float (*value)(int))
{
    for (int i = first; i < first + count; ++i)
    {
        float record[2] = {static_cast<float>(i) * period, value(i)};
        display->m_nSampleCounter = i;
        view->SendMessage(WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record),
                          reinterpret_cast<LPARAM>(static_cast<CDisplaySink*>(display)));
    }
}

class TrendKindTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<TrendKind>
{
protected:
    kel::e2e::ScanBarSteps BarSteps() { return {app, Frame()->GetScanBar()}; }
    void TimeRange(float* from, float* to)
    {
        float unused = 0;
        WGGetAxisRange(display->GetGraph(), GetParam().trace(display).xAxis, from, to, &unused);
    }

    CDisplay* display = nullptr;
};

TEST_P(TrendKindTest, HistoryShowsEachScreenfulWholeAndZoomAndPanKeepTheWindowInTheRun)
{
    const TrendKind& kind = GetParam();
    kel::testkit::FakeClock clock(5000000);
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    kind.prepare(doc, kPeriod);
    Click(kind.mode, 200);
    display = doc->GetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_STREQ(display->GetRuntimeClass()->m_lpszClassName,
                 std::string("C").append(kind.name).append("Display").c_str());
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    constexpr int kSamples = 1000;
    Feed(display, view, 0, kSamples, kPeriod, Value);
    ASSERT_EQ(display->GetHistoryCount(), kSamples);
    int screen = 0;
    display->CanChangeHistoryLength(2, &screen);
    ASSERT_EQ(screen, 301);
    const std::vector<float> times = kind.times(display);
    float liveFrom = 0, liveTo = 0;
    TimeRange(&liveFrom, &liveTo);

    // History from the scan bar: each screenful it moves to spans its samples in whole seconds, the
    // oldest and the newest on the axis.
    Click(ID_VIEW_TIME_AXIS_BAR);
    CScanBar& bar = Frame()->GetScanBar();
    BarSteps().Click(IDC_SCANBAR_HISTORY);
    ASSERT_NE(display->IsHistoryShown(), 0);
    const struct
    {
        const char* what;
        UINT vk; // 0: none
    } steps[] = {{"the newest screenful", 0}, {"Home: the oldest", VK_HOME}, {"one step right", VK_RIGHT},
                 {"a page right", VK_NEXT},   {"one more step", VK_RIGHT},   {"End: the newest", VK_END}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.vk != 0)
            BarSteps().Key(step.vk);
        const int newest = kSamples - 1 - bar.GetPointsBack();
        const int oldest = newest - screen + 1;
        float from = 0, to = 0;
        TimeRange(&from, &to);
        EXPECT_FLOAT_EQ(from, std::floor(times[static_cast<size_t>(oldest)]));
        EXPECT_FLOAT_EQ(to, std::ceil(times[static_cast<size_t>(newest)]));
    }
    // From the oldest screenful, a move toward newer samples past the newest screenful stops there
    // while the oldest sample it would show is still one or more back; a move that would put it
    // at the newest is refused, and nothing changes.
    BarSteps().Key(VK_HOME);
    const int span = kSamples - screen;
    float from = 0, to = 0, oldestFrom = 0, oldestTo = 0;
    TimeRange(&oldestFrom, &oldestTo);
    EXPECT_EQ(display->ShowHistory(span + screen - 1, 0), 0);
    TimeRange(&from, &to);
    EXPECT_FLOAT_EQ(from, oldestFrom);
    EXPECT_FLOAT_EQ(to, oldestTo);
    EXPECT_NE(display->ShowHistory(span + screen - 2, 0), 0);
    TimeRange(&from, &to);
    EXPECT_FLOAT_EQ(to, std::ceil(times.back())) << "the newest screenful";
    BarSteps().Click(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    TimeRange(&from, &to);
    EXPECT_FLOAT_EQ(from, liveFrom) << "the live window back";
    EXPECT_FLOAT_EQ(to, liveTo);

    // Zoom in keeps the middle half; pan left moves back by a quarter of the window; zoom out doubles
    // it again, inside the run; zoom in on a second's window applies that window again.
    Click(ID_VIEW_ZOOM_IN);
    float zoomedFrom = 0, zoomedTo = 0;
    TimeRange(&zoomedFrom, &zoomedTo);
    EXPECT_FLOAT_EQ(zoomedFrom, std::round(liveFrom + (liveTo - liveFrom) / 4));
    EXPECT_FLOAT_EQ(zoomedTo, std::round(liveTo - (liveTo - liveFrom) / 4));
    Click(ID_VIEW_PAN_LEFT);
    TimeRange(&from, &to);
    const float shift = std::max(1.0f, std::floor((zoomedTo - zoomedFrom) * 0.25f));
    EXPECT_NEAR(from, zoomedFrom - shift, 1.0f);
    EXPECT_FLOAT_EQ(to - from, zoomedTo - zoomedFrom);
    Click(ID_VIEW_FULL_SCALE);
    float fullFrom = 0, fullTo = 0;
    TimeRange(&fullFrom, &fullTo);
    Click(ID_VIEW_ZOOM_IN);
    Click(ID_VIEW_ZOOM_OUT);
    Click(ID_VIEW_ZOOM_OUT);
    TimeRange(&from, &to);
    EXPECT_FLOAT_EQ(from, fullFrom) << "zoom out stays inside the run";
    EXPECT_FLOAT_EQ(to, fullTo);
    for (int i = 0; i < 20; ++i)
        display->Zoom(0.5f);
    TimeRange(&from, &to);
    EXPECT_FLOAT_EQ(to - from, 1.0f) << "halving stops at a second";
    EXPECT_EQ(display->Zoom(0.5f), 1) << "a second's window is taken, rounded back to itself";
    float narrowFrom = 0, narrowTo = 0;
    TimeRange(&narrowFrom, &narrowTo);
    EXPECT_FLOAT_EQ(narrowFrom, from);
    EXPECT_FLOAT_EQ(narrowTo, to);
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TrendKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TrendKind>& info) { return info.param.name; });

// A long trend seen whole: Zoom Out and Full Scale widen the time axis past the trace's screen, live
// and in History, and the trace draws every sample held inside the axis they show; an arrow of the
// scan bar moves the history by one sample, a page by one screen. A sample a second, of a curve slow
// enough to read in the pictures of a whole day's axis.
struct LongTrend
{
    const TrendKind* kind;
    int samples;
};

void PrintTo(const LongTrend& t, std::ostream* os)
{
    *os << t.kind->name << t.samples;
}

float SlowValue(int i)
{
    return 2e-7f * (1.0f + 0.5f * std::sin(static_cast<float>(i) * 6.2831853f / 3600.0f));
}

class LongTrendTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<LongTrend>
{
protected:
    kel::e2e::ScanBarSteps BarSteps() { return {app, Frame()->GetScanBar()}; }
    void TimeRange(float* from, float* to)
    {
        float unused = 0;
        WGGetAxisRange(display->GetGraph(), kind().trace(display).xAxis, from, to, &unused);
    }
    const TrendKind& kind() const { return *GetParam().kind; }
    // Every sample the axis shows of the first `count` (all: -1) is on the trace; the axis reaches
    // from the first sample to the newest when it spans the run.
    void ExpectAllOnTheAxisDrawn(const char* what, bool wholeRun, int count = -1)
    {
        SCOPED_TRACE(what);
        Click(ID_GRAPH_AUTOSCALE); // the value axis to the samples the time axis shows
        float from = 0, to = 0;
        TimeRange(&from, &to);
        std::vector<float> times = kind().times(display), values = kind().values(display);
        if (count >= 0)
        {
            times.resize(static_cast<size_t>(count));
            values.resize(static_cast<size_t>(count));
        }
        if (wholeRun)
        {
            EXPECT_LE(from, times.front());
            EXPECT_GE(to, times.back());
        }
        kel::e2e::ExpectEverySampleOnTheAxisDrawn(kind().trace(display), times, values);
        Screenshot(std::string("kelmon_long_") + kind().name + std::to_string(GetParam().samples) + "_" +
                   what + ".png");
    }

    CDisplay* display = nullptr;
};

TEST_P(LongTrendTest, FullScaleAndZoomOutDrawEverySampleAndTheArrowsMoveBySamples)
{
    kel::testkit::FakeClock clock(5000000);
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    kind().prepare(doc, 1.0f);
    Click(kind().mode, 200);
    display = doc->GetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    if (auto* pvst = dynamic_cast<CPvsTDisplay*>(display); pvst != nullptr && pvst->IsLegendShown())
        Click(ID_VIEW_LEGENDS); // it would cover part of the trace
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    const int samples = GetParam().samples;
    Feed(display, view, 0, samples, 1.0f, SlowValue);
    ASSERT_EQ(display->GetHistoryCount(), samples);
    int screen = 0;
    display->CanChangeHistoryLength(2, &screen);
    ASSERT_EQ(screen, 301);

    // Live: the window doubled, then the whole run; samples taken later go on being drawn.
    Click(ID_VIEW_ZOOM_OUT);
    ExpectAllOnTheAxisDrawn("live_zoom_out", false);
    Click(ID_VIEW_FULL_SCALE);
    ExpectAllOnTheAxisDrawn("live_full_scale", true);
    Feed(display, view, samples, 30, 1.0f, SlowValue);
    ExpectAllOnTheAxisDrawn("live_full_scale_on", false);

    // History: the newest screenful, then the whole run, then a zoom in and out of it.
    Click(ID_VIEW_TIME_AXIS_BAR);
    BarSteps().Click(IDC_SCANBAR_HISTORY);
    ASSERT_NE(display->IsHistoryShown(), 0);
    const int held = samples + 30;
    Feed(display, view, held, 10, 1.0f, SlowValue); // taken meanwhile: not in the history
    Click(ID_VIEW_FULL_SCALE);
    ExpectAllOnTheAxisDrawn("history_full_scale", false, held);
    Click(ID_VIEW_ZOOM_IN);
    Click(ID_VIEW_ZOOM_OUT);
    ExpectAllOnTheAxisDrawn("history_zoom_out", false, held);

    // The arrows and pages of the scan bar, from the newest screenful of the history held.
    const std::vector<float> times = kind().times(display);
    const struct
    {
        const char* what;
        UINT vk;
        int back; // samples back of the newest held that the screenful's newest is
    } steps[] = {
        {"one step left", VK_LEFT, 1},
        {"a page left", VK_PRIOR, 1 + screen},
        {"one step right", VK_RIGHT, screen},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        BarSteps().Key(step.vk);
        EXPECT_EQ(Frame()->GetScanBar().GetPointsBack(), step.back);
        const int newest = held - 1 - step.back;
        float from = 0, to = 0;
        TimeRange(&from, &to);
        EXPECT_FLOAT_EQ(to, std::ceil(times[static_cast<size_t>(newest)]));
        EXPECT_FLOAT_EQ(from, std::floor(times[static_cast<size_t>(newest - screen + 1)]));
        kel::e2e::ExpectSamplesDrawn(kind().trace(display), times, kind().values(display),
                                     newest - screen + 2, newest);
    }
    BarSteps().Click(IDC_SCANBAR_RESUME);
    ExpectAllOnTheAxisDrawn("resumed", false);
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

INSTANTIATE_TEST_SUITE_P(TenMinutesAndEightHours, LongTrendTest,
                         ::testing::Values(LongTrend{&kKinds[0], 600}, LongTrend{&kKinds[0], 28800},
                                           LongTrend{&kKinds[1], 600}, LongTrend{&kKinds[1], 28800}),
                         [](const ::testing::TestParamInfo<LongTrend>& info)
                         { return std::string(info.param.kind->name) + std::to_string(info.param.samples); });

// The leak trend at the head's fastest pace, a reading every few milliseconds: Full Scale shows the
// whole run and goes on showing it as readings come; in History each arrow of the scan bar moves
// what is shown, and a thumb dragged back and then to the right end shows the newest screenful, from
// which the arrows move on.
class FastLeakTrendTest : public kel::e2e::KelmonE2eTest
{
protected:
    kel::e2e::ScanBarSteps BarSteps() { return {app, Frame()->GetScanBar()}; }
    void TimeRange(float* from, float* to)
    {
        float unused = 0;
        WGGetAxisRange(display->GetGraph(), kKinds[0].trace(display).xAxis, from, to, &unused);
    }
    CDisplay* display = nullptr;
};

TEST_F(FastLeakTrendTest, FullScaleKeepsTheRunAndTheScanBarMovesWhatIsShown)
{
    kel::testkit::FakeClock clock(5000000);
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    doc->GetLeakData()->m_nSpeed = 7;
    Click(ID_MODE_LEAKTEST, 200);
    display = doc->GetCurrentDisplay();
    ASSERT_NE(dynamic_cast<CLeakDisplay*>(display), nullptr);
    const float period = doc->GetLeakData()->m_fSamplePeriod;
    ASSERT_GT(period, 0.0f);
    ASSERT_LT(period, 0.05f) << "the fastest pace";
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    constexpr int kSamples = 50000;
    Feed(display, view, 0, kSamples, period, SlowValue);
    ASSERT_EQ(display->GetHistoryCount(), kSamples);

    // Full Scale, live: the whole run, before and after more readings come.
    Click(ID_VIEW_FULL_SCALE);
    for (int more : {0, 2000})
    {
        SCOPED_TRACE(more);
        Feed(display, view, kSamples, more, period, SlowValue);
        const std::vector<float> times = kKinds[0].times(display);
        float from = 0, to = 0;
        TimeRange(&from, &to);
        EXPECT_LE(from, times.front());
        EXPECT_GE(to, times.back());
    }
    Screenshot("kelmon_fast_leak_full_scale.png");

    // History: every arrow moves the screenful shown, and so does a drag back and to the right end.
    Click(ID_VIEW_TIME_AXIS_BAR);
    BarSteps().Click(IDC_SCANBAR_HISTORY);
    ASSERT_NE(display->IsHistoryShown(), 0);
    float from = 0, to = 0, lastFrom = 0, lastTo = 0;
    TimeRange(&lastFrom, &lastTo);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        BarSteps().Key(VK_LEFT);
        TimeRange(&from, &to);
        EXPECT_TRUE(from != lastFrom || to != lastTo) << "an arrow moves the view";
        lastFrom = from, lastTo = to;
    }
    BarSteps().Drag(400);
    float draggedFrom = 0, draggedTo = 0;
    TimeRange(&draggedFrom, &draggedTo);
    BarSteps().Drag(1000);
    EXPECT_EQ(BarSteps().Thumb(), 1000);
    EXPECT_EQ(Frame()->GetScanBar().GetPointsBack(), 0);
    const std::vector<float> held = kKinds[0].times(display);
    TimeRange(&from, &to);
    EXPECT_GT(to, draggedTo) << "the thumb at the right end shows the newest screenful";
    EXPECT_GE(to, held.back() - period);
    BarSteps().Key(VK_LEFT);
    EXPECT_GE(Frame()->GetScanBar().GetPointsBack(), 1);
    float leftFrom = 0, leftTo = 0;
    TimeRange(&leftFrom, &leftTo);
    EXPECT_TRUE(leftFrom != from || leftTo != to) << "the next arrow moves on";
    Screenshot("kelmon_fast_leak_history.png");
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

} // namespace
