// The time axis and time labels edit dialogs driven offscreen: each opens on a copy, OK writes it
// back, Cancel leaves the object as it was.
#include "TrendkitFixture.h"
#include "ScrollGraph.h"
#include "TimeAxis.h"
#include "res/resource.h"

#include "testkit/DialogDriver.h"
#include "testkit/Image.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

// Copies the raw bytes of a record so the Cancel tests can compare a whole descriptor before and
// after a dialog; size must not exceed the record it reads from.
std::vector<BYTE> Bytes(const void* record, size_t size)
{
    const auto* p = static_cast<const BYTE*>(record);
    return std::vector<BYTE>(p, p + size);
}

// Saves a PNG only when KEL_KEEP_SCREENSHOTS is set, into that directory with a trendkit_ prefix,
// so normal runs write nothing.
void Screenshot(DialogDriver& d, const char* name)
{
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()), std::string(keep) + "/trendkit_" + name + ".png");
}

bool Enabled(DialogDriver& d, int id)
{
    return IsWindowEnabled(d.Item(id)) != FALSE;
}

// Each test starts from one graph holding a horizontal time axis (xAxis) and a vertical one
// (yAxis), each with its own time labels object; later cases in a loop see what earlier cases
// wrote.
class TimeAxisDialogsTest : public TrendkitTest
{
protected:
    // Object numbers filled in by SetUp; a zero means creation failed, which the assertion after
    // the graph is built rejects.
    WORD xAxis = 0, yAxis = 0, xLabels = 0, yLabels = 0;
    GrDesc* graph = nullptr;

    void SetUp() override
    {
        TrendkitTest::SetUp();
        graph = RangedGraph(
            [&](GrDesc* g)
            {
                // The tick side test uses xAxis as the horizontal case and yAxis as the vertical
                // one.
                xAxis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 1, 0, 1, 0));
                yAxis = static_cast<WORD>(WRDrawTimeAxis(g, 25, 0, 1, 0, 0));
                // The 10 and 30 reappear as the frozen start hours and seconds in the axis dialog,
                // and "now" as the last label text the labels dialog shows.
                xLabels = WRLabelTimeAxis(g, xAxis, 0, 1, -1, 10, 20, 30, 0, 2, "now");
                // The 0.5f reappears as yLabels' liveStart, which the frozen-labels test expects
                // to survive an edit of the history start.
                yLabels = WRLabelTimeAxis(g, yAxis, 1, 0, 2, 0, 0, 0, 0.5f, 0, nullptr);
            });
        ASSERT_TRUE(xAxis && yAxis && xLabels && yLabels);
    }

    // Both casts trust the caller to pass a number of the matching kind; the lookup itself is not
    // checked.
    AxisDesc* Axis(WORD n) { return reinterpret_cast<AxisDesc*>(GetObjDesc(graph, n, nullptr)); }
    TimeLabelsDesc* Labels(WORD n) { return reinterpret_cast<TimeLabelsDesc*>(GetObjDesc(graph, n, nullptr)); }
    // Width of the axis range, hi minus lo; the intercept is read only because the call fills it.
    float Span(WORD n)
    {
        float lo = 0, hi = 0, intercept = 0;
        WGGetAxisRange(graph, n, &lo, &hi, &intercept);
        return hi - lo;
    }
    void Ticks(WORD n, float* step, int* minor, int* style) { WGGetAxisTicks(graph, n, step, minor, style); }

    // Selects the object, queues a scripted prompt that runs drive once a dialog with this title
    // opens, then runs the default editor. Its result is the button that closed the dialog: IDOK
    // is 1 and IDCANCEL is 2 in Win32, which is what the tests expect.
    int Edit(WORD number, const char* title, std::function<void(DialogDriver&)> drive)
    {
        WGSelObject(graph, number);
        ScriptedPrompts prompts;
        // The prompt must be queued before rtDefEditObject, since the modal dialog only returns
        // after drive clicks a button.
        prompts.Expect(title).Drive(std::move(drive));
        return rtDefEditObject(graph);
    }
};

TEST_F(TimeAxisDialogsTest, TimeAxisOkWritesTheCopyBack)
{
    const float before = Span(xAxis);
    EXPECT_EQ(Edit(xAxis, "Time Axis",
                   [&](DialogDriver& d)
                   {
                       EXPECT_EQ(d.GetText(IDC_TA_BELOW), "&Below");
                       EXPECT_TRUE(d.IsChecked(IDC_TA_BELOW));
                       EXPECT_EQ(d.GetText(IDC_TA_UNIT), "seconds");
                       // With unfrozen labels neither the numeric start nor the hours field can be
                       // typed into.
                       EXPECT_FALSE(Enabled(d, IDC_TA_START)) << "labels not frozen";
                       EXPECT_FALSE(Enabled(d, IDC_TA_HOURS));
                       d.SetText(IDC_TA_RANGE, "40");
                       d.SetText(IDC_TA_STEP, "5");
                       d.SetText(IDC_TA_MINOR, "3");
                       d.Click(IDC_TA_ABOVE);
                       d.Check(IDC_TA_GRID_MAJOR);
                       EXPECT_TRUE(Enabled(d, IDC_TA_MAJOR_STYLE));
                       // Read while the dialog is still open, so a change here would mean the
                       // dialog edits the live axis instead of a copy.
                       EXPECT_FLOAT_EQ(Span(xAxis), before) << "the live axis waits for OK";
                       Screenshot(d, "time_axis");
                       d.Click(IDOK);
                   }),
              1);
    float step = 0;
    int minor = 0, style = 0;
    Ticks(xAxis, &step, &minor, &style);
    EXPECT_FLOAT_EQ(Span(xAxis), 40);
    EXPECT_FLOAT_EQ(step, 5);
    EXPECT_EQ(minor, 3);
    // 4 is the style of the Above side on a horizontal axis, as in the tick side table below.
    EXPECT_EQ(style, 4);
    int majorOn = 0, minorOn = 0;
    LineDesc *major = nullptr, *minorLine = nullptr;
    // Only the major grid flag is checked; the line descriptors are fetched because the call fills
    // them.
    WGGetGrid(graph, xAxis, &majorOn, &minorOn, &major, &minorLine);
    EXPECT_EQ(majorOn, 1);
}

TEST_F(TimeAxisDialogsTest, TimeAxisShowsItsUnitFromTheStringTable)
{
    const struct
    {
        BYTE unit;
        UINT string;
        const char* name;
    } cases[] = {{0, 56, "seconds"}, {1, 55, "minutes"}, {2, 54, "hours"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Checks the string table first, so a failure points at the resources rather than at the
        // dialog.
        EXPECT_EQ(LoadText(c.string), c.name);
        // The unit is written straight into the record before each open; Cancel then leaves
        // nothing else changed between cases.
        Axis(xAxis)->timeUnit = c.unit;
        EXPECT_EQ(Edit(xAxis, "Time Axis",
                       [&](DialogDriver& d)
                       {
                           EXPECT_EQ(d.GetText(IDC_TA_UNIT), c.name);
                           d.Click(IDCANCEL);
                       }),
                  2);
    }
}

TEST_F(TimeAxisDialogsTest, TimeAxisCancelLeavesTheAxis)
{
    const std::vector<BYTE> axis = Bytes(Axis(xAxis), sizeof(AxisDesc));
    // The labels record is snapshot too, because the axis dialog also shows the labels' start
    // fields.
    const std::vector<BYTE> labels = Bytes(Labels(xLabels), sizeof(TimeLabelsDesc));
    EXPECT_EQ(Edit(xAxis, "Time Axis",
                   [](DialogDriver& d)
                   {
                       d.SetText(IDC_TA_RANGE, "7");
                       d.SetText(IDC_TA_STEP, "1");
                       d.Click(IDC_TA_MIDDLE);
                       d.Click(IDCANCEL);
                   }),
              2);
    EXPECT_TRUE(Bytes(Axis(xAxis), sizeof(AxisDesc)) == axis);
    EXPECT_TRUE(Bytes(Labels(xLabels), sizeof(TimeLabelsDesc)) == labels);
    // Besides leaving both records unchanged byte for byte, Cancel must leave no extra object
    // behind in the graph.
    EXPECT_EQ(GetObjDesc(graph, 32001, nullptr), nullptr) << "the edit copy is discarded";
}

// The same three radio controls are relabelled by orientation: horizontal Below, Above and Middle
// give styles 0, 4 and 3; vertical Left, Right and Middle give 1, 2 and 3.
TEST_F(TimeAxisDialogsTest, TimeAxisTickSideByDirection)
{
    struct Case
    {
        bool vertical;
        int radio;
        const char* shown;
        int style;
    } cases[] = {
        {false, IDC_TA_BELOW, "&Below", 0}, {false, IDC_TA_ABOVE, "&Above", 4}, {false, IDC_TA_MIDDLE, "&Middle", 3},
        {true, IDC_TA_BELOW, "Left", 1},    {true, IDC_TA_ABOVE, "Right", 2},   {true, IDC_TA_MIDDLE, "&Middle", 3},
    };
    for (const Case& c : cases)
    {
        // Each OK persists, so each case starts from the style the previous case left.
        const WORD n = c.vertical ? yAxis : xAxis;
        EXPECT_EQ(Edit(n, "Time Axis",
                       [&](DialogDriver& d)
                       {
                           EXPECT_EQ(d.GetText(c.radio), c.shown);
                           d.Click(c.radio);
                           d.Click(IDOK);
                       }),
                  1);
        float step = 0;
        int minor = 0, style = 0;
        Ticks(n, &step, &minor, &style);
        EXPECT_EQ(style, c.style) << c.shown << (c.vertical ? " vertical" : " horizontal");
    }
}

TEST_F(TimeAxisDialogsTest, TimeAxisRangeAndStepAsTyped)
{
    struct Case
    {
        const char* range;
        const char* step;
        float span;      // after OK
        float finalStep; // after OK
    } cases[] = {
        {"30", "10", 30, 10},
        {"0", "10", -1, 10},   // a span of 0 is not applied: the previous span stays
        {"", "10", -1, 10},    // empty keeps the span
        {"abc", "10", -1, 10}, // no number keeps the span
        {"4", "10", 4, 4},     // a step beyond the span is cut to it
        {"1e60", "10", -1, 10},
    };
    for (const Case& c : cases)
    {
        // Read each time because the reset at the end of the loop puts the span at 100 after the
        // first case.
        const float before = Span(xAxis);
        EXPECT_EQ(Edit(xAxis, "Time Axis",
                       [&](DialogDriver& d)
                       {
                           d.SetText(IDC_TA_RANGE, c.range);
                           d.SetText(IDC_TA_STEP, c.step);
                           d.Click(IDOK);
                       }),
                  1);
        float step = 0;
        int minor = 0, style = 0;
        Ticks(xAxis, &step, &minor, &style);
        // Trace: typing "0" leaves the span at before, while "4" with step "10" gives a span of 4
        // and a step cut to 4.
        EXPECT_FLOAT_EQ(Span(xAxis), c.span < 0 ? before : c.span) << "range " << c.range;
        EXPECT_FLOAT_EQ(step, c.finalStep) << "range " << c.range;
        // back to a known span for the next case
        float lo = 0, hi = 0, intercept = 0;
        WGGetAxisRange(graph, xAxis, &lo, &hi, &intercept);
        // Keeps lo and sets the span to 100, so the next rejected range is compared against a
        // known span wider than any step typed.
        WGChangeAxisRange(graph, xAxis, lo, lo + 100, FALSE);
    }
}

TEST_F(TimeAxisDialogsTest, TimeAxisFrozenLabelsTakeTheStart)
{
    // freeze is a function pointer, so it is checked for null before it is called.
    ASSERT_TRUE(TimeLabels().freeze);
    TimeLabels().freeze(graph, xLabels, true);
    TimeLabels().freeze(graph, yLabels, true);
    EXPECT_EQ(Edit(xAxis, "Time Axis",
                   [&](DialogDriver& d)
                   {
                       // Frozen horizontal labels use the clock format: the start goes in hours,
                       // minutes and seconds, not in the numeric field.
                       EXPECT_FALSE(Enabled(d, IDC_TA_START)) << "clock format";
                       EXPECT_EQ(d.GetText(IDC_TA_HOURS), "10");
                       EXPECT_EQ(d.GetText(IDC_TA_SECONDS), "30");
                       d.SetText(IDC_TA_HOURS, "1");
                       d.SetText(IDC_TA_MINUTES, "2");
                       d.SetText(IDC_TA_SECONDS, "3");
                       d.Click(IDOK);
                   }),
              1);
    TimeLabelsDesc* l = Labels(xLabels);
    EXPECT_EQ(l->startHours, 1u);
    EXPECT_EQ(l->startMinutes, 2);
    EXPECT_EQ(l->startSeconds, 3);
    // 1 h 2 min 3 s gives 1*3600 + 2*60 + 3 = 3723 seconds.
    EXPECT_FLOAT_EQ(l->historyCopy, 3723);

    EXPECT_EQ(Edit(yAxis, "Time Axis",
                   [&](DialogDriver& d)
                   {
                       // The vertical labels use the number format, so the numeric start is the
                       // one enabled.
                       EXPECT_TRUE(Enabled(d, IDC_TA_START)) << "number format";
                       EXPECT_FALSE(Enabled(d, IDC_TA_HOURS));
                       d.SetText(IDC_TA_START, "12.5");
                       d.Click(IDOK);
                   }),
              1);
    EXPECT_FLOAT_EQ(Labels(yLabels)->liveStart, 0.5f) << "the start typed is the history's";
    EXPECT_FLOAT_EQ(Labels(yLabels)->historyCopy, 12.5f);
}

TEST_F(TimeAxisDialogsTest, AStartTypedWhileHistoryIsShownMovesTheHistoryWindow)
{
    // The data set holds up to 300 values, and the 280 pushed below stay within it.
    const int slot = DefineSet(1, 300);
    WORD axis = 0, labels = 0, scroll = 0;
    // The scroll graph binds to the time axis: the first X axis over its range.
    GrDesc* g = RangedGraph(
        [&](GrDesc* b)
        {
            // The X range is set before the axis is drawn so the scroll graph created afterwards
            // binds to it.
            WGChangeAxisRange(b, 1, 0, 50, FALSE);
            axis = static_cast<WORD>(WRDrawTimeAxis(b, 20, 0, 0, 1, 0));
            labels = WRLabelTimeAxis(b, axis, 3, 0, 0, 0, 0, 0, 0, 0, nullptr);
            scroll = WRSetScrollGraph(b, slot, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr);
        });
    ASSERT_TRUE(axis && labels && scroll);
    auto* s = AsScroll(GetObjDesc(g, scroll, nullptr));
    ASSERT_EQ(s->r.rt.head.xAxis, axis);
    // Each pushed value equals its sample index, so a window moved by 20 samples shows values
    // larger by 20.
    for (int i = 0; i < 280; ++i)
    {
        const float v = static_cast<float>(i);
        WRUpdateData(slot, &v, g);
    }
    float used = 0;
    ASSERT_EQ(WRShowHist(g, scroll, 60, 0, &used), 1);
    auto* l = reinterpret_cast<TimeLabelsDesc*>(GetObjDesc(g, labels, nullptr));
    // Showing history must freeze the labels, since the start typed later is only taken by frozen
    // labels.
    ASSERT_EQ(l->frozen, 1);
    const float live = l->liveStart, shown = l->historyStart;
    const int oldest = s->oldestShown;
    // Value of the newest sample in the history window, used to prove the window moved and not
    // just the label.
    const float newestShown = s->values[s->position - 1];

    // Edit works on the fixture's graph member, so it is pointed at this graph.
    graph = g;
    EXPECT_EQ(Edit(axis, "Time Axis",
                   [&](DialogDriver& d)
                   {
                       ASSERT_TRUE(Enabled(d, IDC_TA_START));
                       // The shown start is truncated to an integer before 20 is added, so the
                       // typed start is whole.
                       d.SetText(IDC_TA_START, std::to_string(static_cast<int>(shown) + 20).c_str());
                       d.Click(IDOK);
                   }),
              1);
    EXPECT_FLOAT_EQ(l->historyStart, shown + 20);
    EXPECT_FLOAT_EQ(l->historyCopy, shown + 20);
    // oldestShown falls by 20 as the window moves 20 samples toward the newest data.
    EXPECT_EQ(s->oldestShown, oldest - 20) << "20 samples newer";
    EXPECT_FLOAT_EQ(s->values[s->position - 1], newestShown + 20);
    EXPECT_FLOAT_EQ(l->liveStart, live) << "the live start is not the history's";

    // OK without a new start leaves the window where it is.
    EXPECT_EQ(Edit(axis, "Time Axis", [&](DialogDriver& d) { d.Click(IDOK); }), 1);
    EXPECT_EQ(s->oldestShown, oldest - 20);
    // History mode is left so the scroll graph returns to live data before teardown.
    ASSERT_EQ(WRResumeScroll(g, scroll), 1);
}

TEST_F(TimeAxisDialogsTest, TimeLabelsOkWritesTheWorkingCopy)
{
    EXPECT_EQ(Edit(xLabels, "Time Labels",
                   [&](DialogDriver& d)
                   {
                       // The labels dialog opens with the current placement, clock format and
                       // last-label text of xLabels.
                       EXPECT_TRUE(d.IsChecked(IDC_TL_BELOW_AXIS));
                       EXPECT_FALSE(Enabled(d, IDC_TL_PRECISION_SET)) << "clock format";
                       EXPECT_FALSE(Enabled(d, IDC_TL_PLACES));
                       EXPECT_TRUE(d.IsChecked(IDC_TL_LAST_TEXT));
                       EXPECT_EQ(d.GetText(IDC_TL_TEXT), "now");
                       d.SetText(IDC_TL_TEXT, "twelve chars");
                       d.Click(IDC_TL_ABOVE_PLOT);
                       Screenshot(d, "time_labels");
                       d.Click(IDOK);
                   }),
              1);
    TimeLabelsDesc* l = Labels(xLabels);
    // 7 is the position code for Above Plot on horizontal labels; the field-by-case table lists
    // the others.
    EXPECT_EQ(l->position, 7);
    // "twelve chars" has 12 characters and only the first 9 are stored.
    EXPECT_STREQ(l->lastText, "twelve ch") << "cut to 9 characters";
}

// Both dialogs show in the system font; the labels dialog has no close box.
TEST_F(TimeAxisDialogsTest, TheTimeDialogsTemplates)
{
    const struct
    {
        // Pointers to fixture members, read when each case runs, so the numbers SetUp assigned are
        // the ones used.
        WORD* object;
        const char* title;
        bool sysMenu;
    } cases[] = {{&xAxis, "Time Axis", true}, {&xLabels, "Time Labels", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Edit(*c.object, c.title,
                       [&](DialogDriver& d)
                       {
                           const LONG_PTR style = GetWindowLongPtr(d.Dialog(), GWL_STYLE);
                           EXPECT_EQ((style & WS_SYSMENU) != 0, c.sysMenu);
                           // WM_GETFONT returns NULL when a window draws with the system font, so
                           // both the dialog and its OK button must report 0.
                           EXPECT_EQ(SendMessage(d.Dialog(), WM_GETFONT, 0, 0), 0) << "the system font";
                           EXPECT_EQ(SendMessage(d.Item(IDOK), WM_GETFONT, 0, 0), 0);
                           Screenshot(d, c.sysMenu ? "time_axis_font" : "time_labels_font");
                           d.Click(IDCANCEL);
                       }),
                  2);
    }
}

// A size chosen in the labels' text dialog is the size at the page's present scale: a later rescale
// of the page keeps it in proportion instead of going back to the size the labels were made with.
TEST_F(TimeAxisDialogsTest, TimeLabelsKeepTheirDialogsTextSizeAcrossARescale)
{
    WORD labels = 0;
    GrDesc* scaled = RangedGraph(
        [&](GrDesc* g)
        {
            const int axis = WRDrawTimeAxis(g, 20, 1, 0, 1, 0);
            labels = WRLabelTimeAxis(g, axis, 0, 0, -1, 0, 0, 0, 0, 0, nullptr);
        },
        8);
    ASSERT_NE(labels, 0);
    auto* l = reinterpret_cast<TimeLabelsDesc*>(GetObjDesc(scaled, labels, nullptr));
    HWND page = scaled->page->window;
    RECT client{};
    GetClientRect(page, &client);
    // Doubling the client area doubles the labels' current text size, from 10 to 20 as asserted.
    MoveWindow(page, 0, 0, 2 * client.right, 2 * client.bottom, TRUE);
    ASSERT_EQ(l->font.currentSize, 20) << "10 points at twice the size";
    {
        WGSelObject(scaled, labels);
        ScriptedPrompts prompts;
        // The two prompts are answered in order: the font button opens the Text dialog inside the
        // labels dialog, and only after that closes does the labels dialog get its OK.
        prompts.Expect("Time Labels")
            .Drive(
                [](DialogDriver& d)
                {
                    d.Click(IDC_TL_FONT);
                    d.Click(IDOK);
                });
        prompts.Expect("Text").Drive(
            [](DialogDriver& d)
            {
                // Control id of the size field inside plotkit's text dialog.
                constexpr int kTextSize = 1101; // of plotkit's text dialog
                d.SetText(kTextSize, "14");
                d.Click(IDOK);
            });
        EXPECT_EQ(rtDefEditObject(scaled), 1);
    }
    // The size typed is taken at the present double scale, not converted back to the original
    // scale.
    EXPECT_EQ(l->font.currentSize, 14);
    // Back to the original client size, which halves every scaled text size.
    MoveWindow(page, 0, 0, client.right, client.bottom, TRUE);
    EXPECT_EQ(l->font.currentSize, 7) << "half of 14 at half the size";
}

TEST_F(TimeAxisDialogsTest, TimeLabelsCancelLeavesTheRecord)
{
    // Cancel after changing both the placement and the last-label mode must leave every byte of
    // the record as it was.
    const std::vector<BYTE> before = Bytes(Labels(yLabels), sizeof(TimeLabelsDesc));
    EXPECT_EQ(Edit(yLabels, "Time Labels",
                   [](DialogDriver& d)
                   {
                       d.Click(IDC_TL_BELOW_PLOT);
                       d.Click(IDC_TL_LAST_OFF);
                       d.Click(IDCANCEL);
                   }),
              2);
    EXPECT_TRUE(Bytes(Labels(yLabels), sizeof(TimeLabelsDesc)) == before);
}

TEST_F(TimeAxisDialogsTest, TimeLabelsFieldsByCase)
{
    // One row per labels edit: the placement radio with its shown text and stored position code,
    // an optional precision typed, and the last-label radio with the mode it stores.
    struct Case
    {
        bool vertical;
        int radio;
        const char* shown;
        SHORT position;
        const char* places; // typed into "# Places" after setting precision (number format only)
        int precision;
        int lastRadio;
        SHORT lastMode;
    } cases[] = {
        {false, IDC_TL_ABOVE_AXIS, "&Above Axis", 4, nullptr, -1, IDC_TL_LAST_ON, 0},
        {false, IDC_TL_BELOW_PLOT, "B&elow Plot", 6, nullptr, -1, IDC_TL_LAST_OFF, 1},
        {true, IDC_TL_ABOVE_PLOT, "Right of Plot", 9, "3", 3, IDC_TL_LAST_ON, 0},
        {true, IDC_TL_BELOW_PLOT, "Left of Plot", 8, "300", 44, IDC_TL_LAST_OFF, 1}, // cut to a byte
        {true, IDC_TL_ABOVE_AXIS, "Right of Axis", 2, "0", 0, IDC_TL_LAST_TEXT, 2},
        {true, IDC_TL_BELOW_AXIS, "Left of Axis", 1, "", 0, IDC_TL_LAST_ON, 0},
    };
    for (const Case& c : cases)
    {
        const WORD n = c.vertical ? yLabels : xLabels;
        // Taken before the edit, since a case with no places typed must leave the precision
        // untouched.
        const signed char precisionBefore = Labels(n)->precision;
        EXPECT_EQ(Edit(n, "Time Labels",
                       [&](DialogDriver& d)
                       {
                           EXPECT_EQ(d.GetText(c.radio), c.shown);
                           d.Click(c.radio);
                           if (c.places)
                           {
                               // Only the vertical labels get places typed, since the number
                               // format is what enables the places field.
                               d.Check(IDC_TL_PRECISION_SET);
                               EXPECT_TRUE(Enabled(d, IDC_TL_PLACES));
                               d.SetText(IDC_TL_PLACES, c.places);
                           }
                           d.Click(c.lastRadio);
                           // The text field is enabled only in mode 2, the last-text radio; On
                           // stores 0 and Off stores 1.
                           EXPECT_EQ(Enabled(d, IDC_TL_TEXT), c.lastMode == 2);
                           d.Click(IDOK);
                       }),
                  1);
        const TimeLabelsDesc* l = Labels(n);
        EXPECT_EQ(l->position, c.position) << c.shown;
        EXPECT_EQ(l->lastMode, c.lastMode) << c.shown;
        // An empty places field stores 0, like typing "0".
        EXPECT_EQ(l->precision, c.places ? c.precision : precisionBefore) << c.shown;
        if (c.places)
        {
            EXPECT_EQ(l->precisionSet, 1);
        }
    }
}

} // namespace
} // namespace trendkit::test
