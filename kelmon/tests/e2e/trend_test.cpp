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

// What the test needs to know of a kind: its mode command, its samples' record and where its
// display keeps its time axis and its samples' times.
struct TrendKind
{
    const char* name;
    UINT mode;
    std::function<void(CKelDoc*)> prepare;
    std::function<std::vector<float>(int)> record; // sample i as the scan hands it to the view
    std::function<uint16_t(CDisplay*)> timeAxis;
    std::function<std::vector<float>(CDisplay*)> times;
};

void PrintTo(const TrendKind& kind, std::ostream* os)
{
    *os << kind.name;
}

const TrendKind kKinds[] = {
    {"Leak", ID_MODE_LEAKTEST, [](CKelDoc* doc) { doc->GetLeakData()->m_nTimeAxisPoints = 301; },
     [](int i) {
         return std::vector<float>{static_cast<float>(i) * kPeriod, Value(i)};
     },
     [](CDisplay* d) { return dynamic_cast<CLeakDisplay*>(d)->Objects().m_xAxis; },
     [](CDisplay* d) { return dynamic_cast<CLeakDisplay*>(d)->Times(); }},
    {"PvsT", ID_MODE_PVST, [](CKelDoc* doc) { doc->GetTable()->m_currentPeriod = kPeriod; },
     [](int i) {
         return std::vector<float>{static_cast<float>(i) * kPeriod, Value(i)};
     },
     [](CDisplay* d) { return dynamic_cast<CPvsTDisplay*>(d)->Objects().m_xAxis; },
     [](CDisplay* d) { return dynamic_cast<CPvsTDisplay*>(d)->XValues(); }},
};

class TrendKindTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<TrendKind>
{
protected:
    kel::e2e::ScanBarSteps BarSteps() { return {app, Frame()->GetScanBar()}; }
    void TimeRange(float* from, float* to)
    {
        float unused = 0;
        WGGetAxisRange(display->GetGraph(), GetParam().timeAxis(display), from, to, &unused);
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
    kind.prepare(doc);
    Click(kind.mode, 200);
    display = doc->GetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_STREQ(display->GetRuntimeClass()->m_lpszClassName,
                 std::string("C").append(kind.name).append("Display").c_str());
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    constexpr int kSamples = 1000;
    for (int i = 0; i < kSamples; ++i)
    {
        std::vector<float> record = kind.record(i);
        display->m_nSampleCounter = i;
        view->SendMessage(WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record.data()),
                          reinterpret_cast<LPARAM>(static_cast<CDisplaySink*>(display)));
    }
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
        const int newest = kSamples - 1 - bar.PointsBackAt(BarSteps().Thumb());
        const int oldest = newest - screen + 1;
        float from = 0, to = 0;
        TimeRange(&from, &to);
        EXPECT_FLOAT_EQ(from, std::floor(times[static_cast<size_t>(oldest)]));
        EXPECT_FLOAT_EQ(to, std::ceil(times[static_cast<size_t>(newest)]));
    }
    BarSteps().Click(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    float from = 0, to = 0;
    TimeRange(&from, &to);
    EXPECT_FLOAT_EQ(from, liveFrom) << "the live window back";
    EXPECT_FLOAT_EQ(to, liveTo);

    // Zoom in keeps the middle half; pan left moves back by a quarter of the window; zoom out doubles
    // it again, inside the run; zoom in on a second's window is refused.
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
    EXPECT_GE(to - from, 1.0f);
    EXPECT_EQ(display->Zoom(0.5f), 0) << "a window as narrow as it gets is refused";
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TrendKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TrendKind>& info) { return info.param.name; });

} // namespace
