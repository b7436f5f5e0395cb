// The leak display offscreen: its page built in a document's view, readings fed as the leak scan
// feeds them, the trend and its time axis, the read-outs, the alarm lines, the history view, the
// data cursor, Clear, the scale switch and the display through the document file.
#include "DisplayFixture.h"

#include "displays/ChartHost.h"
#include "displays/LeakDisplay.h"
#include "displays/LeakGraphPainters.h"
#include "doc/KelDoc.h"
#include "model/LeakData.h"
#include "model/Units.h"
#include "res/resource.h"
#include "scans/LeakScans.h"
#include "settings/AppSettings.h"
#include "testkit/DialogDriver.h"
#include "testkit/Image.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

class LeakDisplayTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        // A reading a second, 600 on a screen: triggered readings keep the period they were given
        // when the head reads faster.
        Leak().m_nScanMode = 2;
        Leak().m_fTriggerPeriod = 1.0f;
        Leak().m_fSamplePeriod = 1.0f;
        CAppSettings::GetInstance()->m_leakFactor = 2.0f;
    }

    CLeakData& Leak() { return *m_doc->GetLeakData(); }

    CLeakDisplay* NewDisplay() { return DisplayTest::NewDisplay<CLeakDisplay>(&Leak()); }

    static float Value(int i) { return 2e-7f * (1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i))); }

    // Readings first..first+count-1 as the scan sends them: the reading number, then the pair.
    static void Feed(CLeakDisplay* d, int first, int count, float interval = 1.0f)
    {
        for (int i = first; i < first + count; ++i)
        {
            d->m_nSampleCounter = i;
            LeakPointRecord r{static_cast<float>(i) * interval, Value(i)};
            d->UpdateData(&r, 0);
        }
    }

    static void XRange(CLeakDisplay* d, float* lo, float* hi)
    {
        float intercept = 0.0f;
        WGGetAxisRange(d->GetGraph(), d->Objects().m_xAxis, lo, hi, &intercept);
    }

    // Where the value axis and the right axis cross the time axis.
    static void Crossings(CLeakDisplay* d, float* left, float* right)
    {
        float lo = 0.0f, hi = 0.0f;
        WGGetAxisRange(d->GetGraph(), d->Objects().m_yAxis, &lo, &hi, left);
        WGGetAxisRange(d->GetGraph(), d->Objects().m_rightAxis, &lo, &hi, right);
    }

    static std::string Message(CLeakDisplay* d)
    {
        char* text = nullptr;
        WRGetMessageParams(d->GetGraph(), d->Objects().m_message, &text, nullptr, d->GetBlinkState());
        return text != nullptr ? text : "";
    }
};

} // namespace

TEST(LeakValueTicks, TheStepFollowsTheSeriesWithItsMinorTicks)
{
    const struct
    {
        float span, step;
        int minor;
    } cases[] = {{5.0f, 1.0f, 5}, {7.0f, 1.25f, 4}, {12.0f, 2.0f, 3}, {1e-6f, 2e-7f, 3}, {37.5f, 7.5f, 2}};
    for (const auto& c : cases)
    {
        float step = 0.0f;
        int minor = 0;
        ASSERT_TRUE(CLeakDisplay::ComputeValueTicks(c.span, &step, &minor)) << c.span;
        EXPECT_NEAR(step, c.step, c.step * 1e-4f) << c.span;
        EXPECT_EQ(minor, c.minor) << c.span;
    }
    float step = 0.0f;
    int minor = 0;
    EXPECT_FALSE(CLeakDisplay::ComputeValueTicks(1e-21f, &step, &minor));
}

TEST_F(LeakDisplayTest, ThePageHasBothGraphsAndTheCaptionFollowsTheRawPressureFlag)
{
    CLeakDisplay* d = NewDisplay();
    ASSERT_NE(d->GetGraph(), nullptr);
    ASSERT_NE(d->GetBarGraph(), nullptr);
    EXPECT_EQ(d->GetKind(), 2);
    EXPECT_EQ(m_doc->GetModeWords().mode, kModeLeakTest);
    EXPECT_EQ(std::string(d->Objects().m_szGraphName), std::string(d->GetPageName()) + ".Leak#1");
    for (int object : {d->Objects().m_trace, d->Objects().m_xAxis, d->Objects().m_yAxis,
                       d->Objects().m_rightAxis, d->Objects().m_alarmLines, d->Objects().m_alarmMarks,
                       d->Objects().m_alarmText, d->Objects().m_message, d->Objects().m_caption,
                       d->Objects().m_dataCursor, d->Objects().m_readout, d->Objects().m_bars})
        EXPECT_NE(object, 0);
    EXPECT_NE(d->Objects().m_nDataSet, 0);
    EXPECT_NE(d->Objects().m_nBarSet, 0);
    float lo = 0.0f, hi = 0.0f;
    XRange(d, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 600.0f);

    // Raw pressure: the bare caption and the reading as it came.
    Leak().m_nLastValueUnits = 1;
    d->RefreshReadout();
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_caption, 0), "Helium (4)");
    Feed(d, 0, 1);
    d->m_nSampleCounter = 1;
    LeakPointRecord r{1.0f, 1.234e-7f};
    d->UpdateData(&r, 0);
    EXPECT_EQ(Message(d), " 1.2E-07");
    // A leak rate: the unit in the caption and the reading times the leak factor.
    Leak().m_nLastValueUnits = 0;
    d->RefreshReadout();
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_caption, 0), "Helium (4) (Torr*L/s)");
    EXPECT_EQ(Message(d), " 2.5E-07");
}

TEST_F(LeakDisplayTest, ReadingsGrowTheTrendAndTheWindowMovesOnByHalf)
{
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 500);
    EXPECT_EQ(d->GetValueCount(), 500);
    EXPECT_EQ(d->Times().size(), 500u);
    EXPECT_EQ(d->GetHistoryCount(), 500);
    EXPECT_FLOAT_EQ(d->GetValueAt(123), Value(123));
    EXPECT_FLOAT_EQ(d->GetSecondValueAt(123), 123.0f);
    // The blinking value alternates its message with each reading.
    const int blink = d->GetBlinkState();
    Feed(d, 500, 1);
    EXPECT_NE(d->GetBlinkState(), blink);
    // The scale takes in what is shown, with a margin.
    EXPECT_GE(Leak().m_fScaleTop, 3e-7f);
    EXPECT_LT(Leak().m_fScaleTop, 3.3e-7f);
    // The value axis stands at the window's start, the right axis at its end.
    float left = 0.0f, right = 0.0f;
    Crossings(d, &left, &right);
    EXPECT_FLOAT_EQ(left, 0.0f);
    EXPECT_FLOAT_EQ(right, 600.0f);
    KeepPage(d, "leak_trend");

    // At the end of the axis the window moves on by half of it, never by a whole window.
    Feed(d, 501, 150);
    float lo = 0.0f, hi = 0.0f;
    XRange(d, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 300.0f);
    EXPECT_FLOAT_EQ(hi, 900.0f);
    EXPECT_FLOAT_EQ(LeakLayout::XMaximum(Leak()), 900.0f);
    Crossings(d, &left, &right);
    EXPECT_FLOAT_EQ(left, 300.0f);
    EXPECT_FLOAT_EQ(right, 900.0f);

    // The stored count stops at the point limit while the arrays go on.
    Leak().m_nMaxPoints = 700;
    Feed(d, 651, 100);
    EXPECT_EQ(d->GetHistoryCount(), 700);
    EXPECT_EQ(d->GetValueCount(), 751);

    // A new run (reading number 0) starts from empty arrays.
    Feed(d, 0, 3);
    EXPECT_EQ(d->GetValueCount(), 3);
    EXPECT_EQ(d->Times().size(), 3u);
    EXPECT_EQ(d->GetHistoryCount(), 3);
}

// The live window keeps the newest reading in sight however far apart the readings come: further
// than half a window, or on a window narrowed to a second, whose half rounds back to itself.
TEST_F(LeakDisplayTest, TheLiveWindowKeepsTheNewestReadingInSight)
{
    const struct
    {
        const char* what;
        float interval;
        int count;
        float width;
    } cases[] = {
        {"readings 400 s apart on a 600-s window", 400.0f, 8, 600.0f},
        {"readings 0.1 s apart on a one-second window", 0.1f, 40, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CLeakDisplay* d = NewDisplay();
        Feed(d, 0, 1, c.interval);
        ASSERT_TRUE(d->SetTimeRange(0.0f, c.width));
        for (int i = 1; i < c.count; ++i)
        {
            Feed(d, i, 1, c.interval);
            float lo = 0.0f, hi = 0.0f;
            XRange(d, &lo, &hi);
            const float newest = d->Times().back();
            ASSERT_TRUE(lo <= newest && newest <= hi) << newest << " on " << lo << ".." << hi;
            EXPECT_FLOAT_EQ(hi - lo, c.width) << "the window keeps its width";
        }
        m_doc->DeleteDisplayOfKind(d->GetKind());
    }
}

TEST_F(LeakDisplayTest, AlarmLinesFollowTheirDialogAndTheAlarmsTheirEnables)
{
    // Levels High and High-high enabled, Low and Low-low not.
    Leak().m_alarmFlag[CLeakData::kLowEnabled] = 0;
    Leak().m_alarmFlag[CLeakData::kLowLowEnabled] = 0;
    CLeakDisplay* d = NewDisplay();
    const struct
    {
        int kind;
        int enabled;
        float limit;
    } alarms[] = {{1, 1, 5e-6f}, {2, 0, 0.0f}, {3, 1, 8e-6f}, {4, 0, 0.0f}};
    for (const auto& a : alarms)
    {
        float limit = 0.0f;
        int enabled = -1;
        char* message = nullptr;
        ASSERT_EQ(WRGetAlarm(d->Objects().m_nDataSet, a.kind, &limit, &enabled, &message), 1) << a.kind;
        EXPECT_EQ(enabled != 0, a.enabled != 0) << a.kind;
        if (a.enabled)
        {
            EXPECT_FLOAT_EQ(limit, a.limit) << a.kind;
        }
    }
    for (int line = 0; line < 5; ++line)
        EXPECT_EQ(WRGetAlarmLineState(d->GetGraph(), d->Objects().m_alarmLines, line), 0)
            << "hidden by default";

    Feed(d, 0, 50);
    ASSERT_EQ(d->Zoom(0.5f), 1);
    float zoomedFrom = 0.0f, zoomedTo = 0.0f;
    XRange(d, &zoomedFrom, &zoomedTo);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_ALARM_LINES)
            .Drive(
                [](kel::testkit::DialogDriver& dlg)
                {
                    dlg.Check(IDC_LINE_SHOW_HIGH);
                    dlg.Check(IDC_LINE_SHOW_REFERENCE);
                    dlg.Click(IDOK);
                });
        d->EditAlarmLines();
    }
    EXPECT_EQ(Leak().m_alarmLineShown[1], 1);
    EXPECT_EQ(WRGetAlarmLineState(d->GetGraph(), d->Objects().m_alarmLines, 0), 1);
    EXPECT_EQ(WRGetAlarmLineState(d->GetGraph(), d->Objects().m_alarmLines, 1), 1);
    EXPECT_EQ(WRGetAlarmLineState(d->GetGraph(), d->Objects().m_alarmLines, 2), 0);
    EXPECT_TRUE(m_doc->IsModified());
    // The page made again keeps the run.
    EXPECT_EQ(d->GetHistoryCount(), 50);
    float latest[2] = {}, previous[2] = {};
    WRGetLastData(d->Objects().m_nDataSet, latest, previous);
    EXPECT_FLOAT_EQ(latest[1], Value(49));
    float from = 0.0f, to = 0.0f;
    XRange(d, &from, &to);
    EXPECT_FLOAT_EQ(from, zoomedFrom) << "the zoomed window stays";
    EXPECT_FLOAT_EQ(to, zoomedTo);
    KeepPage(d, "leak_alarmlines");

    // Cancel changes nothing.
    m_doc->SetModifiedFlag(FALSE);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_ALARM_LINES).Reply(IDCANCEL);
        d->EditAlarmLines();
    }
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(LeakDisplayTest, EachAxisEditorShowsAndKeepsTheGridsOfItsOwnAxis)
{
    using L = LeakLayout;
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 50);
    const struct
    {
        const char* what;
        int dialog;
        void (CLeakDisplay::*open)();
        int majorBox, minorBox;
        int majorWord, minorWord, otherMajorWord, otherMinorWord;
        uint16_t LeakDisplayObjects::*axis;
    } cases[] = {
        {"time axis", IDD_X_AXIS, &CLeakDisplay::EditXAxis, IDC_XAXIS_MAJOR_GRID, IDC_XAXIS_MINOR_GRID,
         L::kXMajorGrid, L::kXMinorGrid, L::kYMajorGrid, L::kYMinorGrid, &LeakDisplayObjects::m_xAxis},
        {"value axis", IDD_Y_AXIS, &CLeakDisplay::EditYAxis, IDC_YAXIS_MAJOR_GRID, IDC_YAXIS_MINOR_GRID,
         L::kYMajorGrid, L::kYMinorGrid, L::kXMajorGrid, L::kXMinorGrid, &LeakDisplayObjects::m_yAxis}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Leak().m_layout[c.majorWord] = 1;
        Leak().m_layout[c.minorWord] = 0;
        const int otherMajor = Leak().m_layout[c.otherMajorWord];
        const int otherMinor = Leak().m_layout[c.otherMinorWord];
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect(c.dialog).Drive(
                [&](kel::testkit::DialogDriver& dlg)
                {
                    EXPECT_TRUE(dlg.IsChecked(c.majorBox));
                    EXPECT_FALSE(dlg.IsChecked(c.minorBox));
                    dlg.Check(c.majorBox, false);
                    dlg.Check(c.minorBox);
                    dlg.Click(IDOK);
                });
            (d->*c.open)();
        }
        EXPECT_EQ(Leak().m_layout[c.majorWord], 0);
        EXPECT_EQ(Leak().m_layout[c.minorWord], 1);
        EXPECT_EQ(Leak().m_layout[c.otherMajorWord], otherMajor);
        EXPECT_EQ(Leak().m_layout[c.otherMinorWord], otherMinor);
        int majorOn = -1, minorOn = -1;
        LineDesc* major = nullptr;
        LineDesc* minor = nullptr;
        WGGetGrid(d->GetGraph(), d->Objects().*c.axis, &majorOn, &minorOn, &major, &minor);
        EXPECT_EQ(majorOn, 0);
        EXPECT_EQ(minorOn, 1);
    }
}

TEST_F(LeakDisplayTest, ANewTraceColourIsKeptAndTheRunDrawnAgainInIt)
{
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 80);
    GrDesc* graph = d->GetGraph();
    ASSERT_EQ(d->Zoom(0.5f), 1);
    float start = 0, end = 0, intercept = 0;
    WGGetAxisRange(graph, d->Objects().m_xAxis, &start, &end, &intercept);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_TRACE_COLOR)
            .Drive(
                [](kel::testkit::DialogDriver& dlg)
                {
                    dlg.Select(IDC_TRACE_COLOR, 9);
                    dlg.Click(IDOK);
                });
        EXPECT_EQ(d->EditMessageObject(d->GetGraph(), d->Objects().m_message), 1);
    }
    EXPECT_EQ(LeakLayout::TraceColour(Leak()), 9);
    EXPECT_TRUE(m_doc->IsModified());
    int colour = -1;
    ASSERT_EQ(WRGetMessageParams(d->GetGraph(), d->Objects().m_message, nullptr, &colour, d->GetBlinkState()),
              1);
    EXPECT_EQ(colour, 9);
    // The trace and the bar take the colour in place: the same graph, still zoomed.
    EXPECT_EQ(d->GetGraph(), graph);
    float zoomedStart = 0, zoomedEnd = 0;
    WGGetAxisRange(graph, d->Objects().m_xAxis, &zoomedStart, &zoomedEnd, &intercept);
    EXPECT_EQ(zoomedStart, start);
    EXPECT_EQ(zoomedEnd, end);
    EXPECT_EQ(WGGetLineColor(graph, d->Objects().m_trace, 0), 9);
    EXPECT_EQ(WGGetAreaColor(d->GetBarGraph(), d->Objects().m_bars, 0), WGGetRGBColor(9));
    EXPECT_EQ(d->GetHistoryCount(), 80);
    float buffer[100] = {};
    ASSERT_EQ(d->ReadData(buffer, 100), 80);
    EXPECT_FLOAT_EQ(buffer[79], Value(79));
    // Another graph's object is not the display's to edit.
    EXPECT_EQ(d->EditMessageObject(nullptr, d->Objects().m_message), 0);
}

TEST_F(LeakDisplayTest, TheHistoryViewMovesResumesAndItsLengthIsBounded)
{
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 1400);
    ASSERT_EQ(d->IsHistoryShown(), 0);
    EXPECT_NEAR(d->ShowHistory(-300, 0), -300, 1) << "300 points back";
    EXPECT_NE(d->IsHistoryShown(), 0);
    KeepPage(d, "leak_history");
    EXPECT_GT(d->ShowHistory(100, 0), 0);
    Feed(d, 1400, 5);
    EXPECT_EQ(d->ResumeScrolling(), 1);
    EXPECT_EQ(d->IsHistoryShown(), 0);
    EXPECT_EQ(d->GetValueCount(), 1405) << "readings taken meanwhile are kept";

    const struct
    {
        int length;
        int direction;
        int allowed;
    } cases[] = {{50, 0, 0}, {51, 0, 1}, {2000, 1, 0}, {1405, 1, 1}, {1406, 1, 0}, {600, 7, 1}};
    for (const auto& c : cases)
    {
        Leak().m_nTimeAxisPoints = c.length;
        int current = 0;
        EXPECT_EQ(d->CanChangeHistoryLength(c.direction, &current), c.allowed)
            << c.length << "/" << c.direction;
        EXPECT_EQ(current, c.length);
    }
}

TEST_F(LeakDisplayTest, TheCursorSnapsToReadingsAndReadsTheirTime)
{
    Leak().m_nTimeAxisPoints = 4000;
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 3800);
    const struct
    {
        float at;
        int step;
        BOOL found;
        float time;
        float value;
    } cases[] = {
        {3725.4f, 0, TRUE, 3726.0f, Value(3726)}, // the later neighbour, within a second
        {3725.0f, 0, TRUE, 3725.0f, Value(3725)}, // on a reading
        {100.2f, 2, TRUE, 103.0f, Value(103)},    // moved on by two readings
        {3900.0f, 1, TRUE, 3901.0f, 0.0f},        // past the readings: reads 0
        {4100.0f, 0, FALSE, 0.0f, 0.0f},          // beyond the axis
    };
    for (const auto& c : cases)
    {
        float time = 0.0f, value = 0.0f;
        EXPECT_EQ(d->FindNearestPoint(c.at, c.step, &time, &value), c.found) << c.at;
        if (!c.found)
            continue;
        EXPECT_FLOAT_EQ(time, c.time) << c.at;
        EXPECT_FLOAT_EQ(value, c.value) << c.at;
    }
    // The read-out: hours, minutes and seconds of the reading under the cursor.
    const float times[] = {3720.0f, 3725.4f, 3731.0f};
    for (int i = 0; i < 3; ++i)
    {
        d->m_nSampleCounter = i;
        LeakPointRecord r{times[i], 1e-7f * static_cast<float>(i + 1)};
        d->UpdateData(&r, 0);
    }
    ASSERT_EQ(d->IsCursorShown(), 1);
    d->SetCursorTime(3725.4f);
    EXPECT_EQ(d->TrackMouseCursor(d->GetGraph(), 0, 0), 1);
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_readout, 0), "Time:01:02:05 Y = 2.00e-07");
    EXPECT_EQ(d->TrackMouseCursor(nullptr, 0, 0), 0);
    // Hidden, the read-out goes with it.
    d->ToggleCursor();
    EXPECT_EQ(d->IsCursorShown(), 0);
    EXPECT_FALSE(WGIsObjectVisible(d->GetGraph(), d->Objects().m_readout));
}

TEST_F(LeakDisplayTest, ClearLeavesTheZeroReadingAndAnEmptyRun)
{
    CLeakDisplay* d = NewDisplay();
    Leak().m_nLastValueUnits = 1;
    Feed(d, 0, 700);
    ASSERT_TRUE(d->ClearData());
    EXPECT_EQ(Message(d), " 0.0E+00");
    EXPECT_EQ(d->GetValueCount(), 0);
    EXPECT_TRUE(d->Times().empty());
    EXPECT_EQ(d->GetHistoryCount(), 0);
    EXPECT_FALSE(d->IsAutoScale());
    float buffer[16] = {};
    EXPECT_EQ(d->ReadData(buffer, 16), 0) << "the history is empty";
    float lo = 0.0f, hi = 0.0f;
    XRange(d, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 600.0f);
    EXPECT_FLOAT_EQ(LeakLayout::XMaximum(Leak()), 600.0f);
    KeepPage(d, "leak_cleared");
}

// A new unit converts the run and draws it again where its readings were taken: a run read faster
// than the time per reading says stays on its time axis, with the times the cursor and the export
// read. The caption names the new unit.
TEST_F(LeakDisplayTest, ANewUnitDrawsTheRunAgainAtTheTimesOfItsReadings)
{
    Leak().m_nLastValueUnits = 0; // leak rates: the caption names the unit
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 40, 0.25f);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_GLOBAL_UNITS)
            .Drive(
                [](kel::testkit::DialogDriver& dlg)
                {
                    dlg.Check(IDC_UNITS_TORR, false);
                    dlg.Check(IDC_UNITS_MBAR);
                    dlg.Click(IDOK);
                });
        EXPECT_EQ(d->EditTextObject(d->GetGraph(), d->Objects().m_yTitle), 1);
    }
    EXPECT_STREQ(Leak().m_pUnits->m_szUnitName, "mbar");
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_caption, 0), "Helium (4) (mbar*L/s)");
    ASSERT_EQ(d->GetValueCount(), 40);
    EXPECT_GT(d->GetValueAt(39), Value(39) * 1.3f) << "the readings in mbar";
    float times[64] = {}, values[64] = {};
    ASSERT_EQ(WRGetHistData(d->Objects().m_nDataSet, 0, times, 64, 64), 40);
    ASSERT_EQ(WRGetHistData(d->Objects().m_nDataSet, 1, values, 64, 64), 40);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_FLOAT_EQ(times[i], 0.25f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(values[i], d->GetValueAt(i)) << i;
    }
}

TEST_F(LeakDisplayTest, LogScaleKeepsTheRangeAboveZero)
{
    CLeakDisplay* d = NewDisplay();
    const struct
    {
        float bottom, top;
        float expectBottom, expectTop;
    } cases[] = {
        {0.0f, 1e-5f, 1e-12f, 1e-5f},   // a bottom at or below zero
        {1e-25f, 1e-5f, 1e-20f, 1e-5f}, // a bottom below 1e-20
        {1e-4f, 1e-6f, 1e-12f, 1e-5f},  // an upside-down range falls back on the saved top
    };
    for (const auto& c : cases)
    {
        Leak().m_fScaleBottom = c.bottom;
        Leak().m_fScaleTop = c.top;
        ASSERT_EQ(d->SetLogScale(1), 1);
        EXPECT_FLOAT_EQ(Leak().m_fScaleBottom, c.expectBottom) << c.bottom;
        EXPECT_FLOAT_EQ(Leak().m_fScaleTop, c.expectTop) << c.bottom;
        EXPECT_EQ(WGGetAxisScale(d->GetGraph(), d->Objects().m_yAxis), 1);
        EXPECT_EQ(WGGetAxisScale(d->GetBarGraph(), d->Objects().m_barYAxis), 1);
    }
    EXPECT_EQ(d->IsLogScale(), 1);
    Feed(d, 0, 100);
    KeepPage(d, "leak_log");
    ASSERT_EQ(d->SetLogScale(0), 1);
    EXPECT_EQ(d->IsLogScale(), 0);
    EXPECT_EQ(WGGetAxisScale(d->GetGraph(), d->Objects().m_rightAxis), 0);
}

// The readings come in the unit in force (the scan converts them): on a log axis, Auto Scale rounds
// them to whole decades of that unit as they are, in mbar as in Torr.
TEST_F(LeakDisplayTest, AutoScaleOnALogAxisRoundsTheReadingsInTheUnitInForce)
{
    for (float factor : {1.0f, 1.3332f})
    {
        SCOPED_TRACE(factor);
        ASSERT_NE(Leak().m_pUnits, nullptr);
        Leak().m_pUnits->m_fUnitFactor = factor;
        CLeakDisplay* d = NewDisplay();
        ASSERT_EQ(d->SetLogScale(1), 1);
        for (int i = 0; i < 10; ++i)
        {
            d->m_nSampleCounter = i;
            LeakPointRecord r{static_cast<float>(i), i % 2 ? 3e-7f : 8e-7f};
            d->UpdateData(&r, 0);
        }
        ASSERT_EQ(d->AutoScale(), 1);
        EXPECT_FLOAT_EQ(Leak().m_fScaleTop, 1e-6f * 1.05f * 10.0f);
        EXPECT_FLOAT_EQ(Leak().m_fScaleBottom, 1e-7f * 0.98f * 0.1f);
    }
}

// The level bar beside the trend reads on the trend's scale, its ticks on its own side, whichever
// command last set the values shown.
TEST_F(LeakDisplayTest, TheLevelBarReadsOnTheTrendsScaleWhicheverCommandSetIt)
{
    CLeakDisplay* d = NewDisplay();
    const struct
    {
        const char* command;
        std::function<void()> run;
    } cases[] = {
        {"a rescale to new readings", [&] { Feed(d, 0, 40); }},
        {"a zoom box", [&] { ASSERT_TRUE(d->ApplyZoomRange(5.0f, 30.0f, 1.7e-7f, 2.6e-7f)); }},
        {"a rescale", [&] { ASSERT_EQ(d->AutoScale(), 1); }},
        {"the log switch", [&] { ASSERT_EQ(d->SetLogScale(1), 1); }},
        {"a unit change", [&] { ASSERT_EQ(d->OnUnitsChanged(1), 1); }},
        {"the linear switch", [&] { ASSERT_EQ(d->SetLogScale(0), 1); }},
    };
    for (const auto& c : cases)
    {
        c.run();
        float bottom = 0.0f, top = 0.0f, barBottom = 0.0f, barTop = 0.0f, unused = 0.0f;
        WGGetAxisRange(d->GetGraph(), d->Objects().m_yAxis, &bottom, &top, &unused);
        WGGetAxisRange(d->GetBarGraph(), d->Objects().m_barYAxis, &barBottom, &barTop, &unused);
        EXPECT_FLOAT_EQ(barBottom, bottom) << c.command;
        EXPECT_FLOAT_EQ(barTop, top) << c.command;
        float step = 0.0f, barStep = 0.0f;
        int minor = 0, barMinor = 0, style = 0, barStyle = 0;
        WGGetAxisTicks(d->GetGraph(), d->Objects().m_yAxis, &step, &minor, &style);
        WGGetAxisTicks(d->GetBarGraph(), d->Objects().m_barYAxis, &barStep, &barMinor, &barStyle);
        EXPECT_FLOAT_EQ(barStep, step) << c.command;
        EXPECT_EQ(barMinor, minor) << c.command;
        EXPECT_EQ(barStyle, 2) << c.command << ": the ticks stand outside the bar, by its labels";
        EXPECT_EQ(WGGetAxisScale(d->GetBarGraph(), d->Objects().m_barYAxis),
                  WGGetAxisScale(d->GetGraph(), d->Objects().m_yAxis))
            << c.command;
    }
}

// The page a run leaves is the same whether or not the window was drawn between its rescales:
// readings close together first (labels with more digits), then a wider spread (fewer). The plot
// makes room for the labels the last rescale wrote, not for the widest ones drawn before it.
TEST_F(LeakDisplayTest, ThePlotFitsTheLabelsOfTheLastRescaleWhateverWasDrawnBefore)
{
    const float scaleBottom = Leak().m_fScaleBottom, scaleTop = Leak().m_fScaleTop;
    const auto run = [&](bool drawnBetween)
    {
        Leak().m_fScaleBottom = scaleBottom;
        Leak().m_fScaleTop = scaleTop;
        CLeakDisplay* d = NewDisplay();
        Pump();
        for (int i = 0; i < 10; ++i)
        {
            d->m_nSampleCounter = i;
            LeakPointRecord r{static_cast<float>(i), 2e-7f * (1.0f + 1e-4f * static_cast<float>(i))};
            d->UpdateData(&r, 0);
            if (drawnBetween)
                Pump();
        }
        for (int i = 10; i < 14; ++i)
        {
            d->m_nSampleCounter = i;
            LeakPointRecord r{static_cast<float>(i), 2e-7f * (1.0f + 0.3f * static_cast<float>(i - 9))};
            d->UpdateData(&r, 0);
            if (drawnBetween)
                Pump();
        }
        KeepPage(d, drawnBetween ? "leak_rescaled_drawn" : "leak_rescaled");
        std::array<float, 4> plot{};
        WGGetPlotPos(d->GetGraph(), &plot[0], &plot[1], &plot[2], &plot[3]);
        // The next display's page takes this one's place.
        m_doc->DeleteDisplayOfKind(d->GetKind());
        return plot;
    };
    const std::array<float, 4> drawn = run(true), undrawn = run(false);
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_FLOAT_EQ(drawn[i], undrawn[i]) << "plot edge " << i;
}

TEST_F(LeakDisplayTest, TheRunGoesThroughTheDocumentFileFromTheDisplaysOwnArrays)
{
    // A history of 100 readings that has wrapped: the run of 150 readings still pairs its times
    // with its values.
    Leak().m_nMaxPoints = 100;
    Leak().m_nLastValueUnits = 0;
    CLeakDisplay* d = NewDisplay();
    Feed(d, 0, 150);
    Leak().m_nScanMode = 1;
    kel::testkit::TempDir dir{"leak-"};
    const auto first = dir / "first.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(first.c_str()));

    CKelDoc* loaded = OpenCopy(first);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<CLeakDisplay*>(loaded->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Settings(), loaded->GetLeakData());
    EXPECT_EQ(loaded->GetModeWords().mode, kModeLeakTest);
    ASSERT_EQ(back->GetValueCount(), 100);
    // The newest 100 readings, each at the time it was taken, a continuous run's too.
    EXPECT_FLOAT_EQ(back->GetValueAt(0), Value(50));
    EXPECT_FLOAT_EQ(back->GetValueAt(99), Value(149));
    EXPECT_FLOAT_EQ(back->GetSecondValueAt(7), 57.0f);
    const auto second = dir / "second.kel";
    ASSERT_TRUE(loaded->OnSaveDocument(second.c_str()));
    // Shown in a view, the run is drawn again.
    MoveView(m_doc, loaded);
    ASSERT_TRUE(back->BuildPage());
    EXPECT_EQ(back->ShowScanData(nullptr), 1);
    EXPECT_EQ(back->GetHistoryCount(), 100);
    // The last reading reads as the live run showed it: a leak rate, times the leak factor.
    char last[32];
    FormatShortValue(last, sizeof last, Value(149) * 2.0f);
    EXPECT_EQ(Message(back), last) << "the last reading as the run showed it";
    EXPECT_EQ(back->FullScale(), TRUE);
    KeepPage(back, "leak_loaded");
    MoveView(loaded, m_doc);
    CloseDocument(loaded);
    EXPECT_EQ(ReadBytes(first).size(), ReadBytes(second).size());

    // A triggered run keeps its own times.
    Leak().m_nScanMode = 2;
    const auto triggered = dir / "triggered.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(triggered.c_str()));
    CKelDoc* timed = OpenCopy(triggered);
    ASSERT_NE(timed, nullptr);
    auto* kept = dynamic_cast<CLeakDisplay*>(timed->GetCurrentDisplay());
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(kept->GetSecondValueAt(7), 57.0f);
    CloseDocument(timed);

    // A stored count past the point limit is refused, and so is a negative one.
    const auto bytes = ReadBytes(first);
    const char name[] = "CLeakDisplay";
    const auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name - 1);
    ASSERT_NE(at, bytes.end());
    const size_t count = static_cast<size_t>(at - bytes.begin()) + (sizeof name - 1) + 2;
    int32_t stored = 0;
    std::memcpy(&stored, &bytes[count], 4);
    ASSERT_EQ(stored, 100);
    for (int32_t bad : {101, 300000, -1})
    {
        auto damaged = bytes;
        std::memcpy(&damaged[count], &bad, 4);
        const auto path = dir / "bad.kel";
        WriteBytes(path, damaged);
        SCOPED_TRACE(bad);
        ExpectRefused(path);
    }
    // Times out of order, not a number or beyond what the run's tick count measures are no record of
    // the run: they are counted by the time per reading.
    const struct
    {
        int index;
        float time;
    } wrongTimes[] = {{3, 1e6f}, {3, std::nanf("")}, {99, 1e30f}, {0, -5.0f}};
    for (const auto& c : wrongTimes)
    {
        SCOPED_TRACE(c.time);
        auto damaged = bytes;
        std::memcpy(&damaged[count + 4 + 100 * 4 + c.index * 4], &c.time, 4);
        const auto path = dir / "unordered.kel";
        WriteBytes(path, damaged);
        CKelDoc* counted = OpenCopy(path);
        ASSERT_NE(counted, nullptr);
        auto* d2 = dynamic_cast<CLeakDisplay*>(counted->GetCurrentDisplay());
        ASSERT_NE(d2, nullptr);
        EXPECT_FLOAT_EQ(d2->GetSecondValueAt(7), 7.0f * LeakLayout::TimePerReading(*counted->GetLeakData()));
        CloseDocument(counted);
    }
}

TEST_F(LeakDisplayTest, ALeakScanWithASettingsRecordOfItsOwnIsRefused)
{
    // A damaged file may give the leak scan a record of its own where it refers to the document's:
    // the load is refused and that record freed (the leak checker watches).
    m_doc->OnCmdMsg(ID_MODE_LEAKTEST, CN_COMMAND, nullptr, nullptr);
    auto* scan = dynamic_cast<CLeakScans*>(m_doc->GetCurrentScan());
    ASSERT_NE(scan, nullptr);
    CLeakData foreign(m_doc->GetUnits(), m_doc->GetHead());
    foreign.SetDefaults();
    CLeakData* const own = scan->GetLeakData();
    scan->SetSettings(&foreign);
    kel::testkit::TempDir dir{"leak-foreign-"};
    const auto path = dir / "foreign.kel";
    const BOOL saved = m_doc->OnSaveDocument(path.c_str());
    scan->SetSettings(own);
    ASSERT_TRUE(saved);

    ExpectRefused(path);
}
