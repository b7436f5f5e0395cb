// Axis labels: where each label stands on linear and logarithmic axes, the number formats, the
// crossing label, the last label, names and strings, and the accessors.
#include "PlotkitFixture.h"

#include "testkit/Image.h"

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

namespace plotkit::test
{
namespace
{

// The plot area in the graph's logical units. With the default axis, 10 data units span 10000
// logical units, so tick value v stands at 2000 + 1000·v; tick 4 lands at 6000.
constexpr RECT kPlot{2000, 1000, 12000, 8000};

// An axis's range, ticks and crossing as plain values, copied field by field into an AxisDesc by
// AddAxis. `ticks` is one less than the number of ticks labelled: the default 5 labels 0, 2, 4, 6,
// 8 and 10, and 0 labels the first tick alone.
struct AxisSpec
{
    int direction = 1; // 1 X, 0 Y
    float min = 0, max = 10, step = 2, firstTick = 0;
    int ticks = 5;
    // For an X axis, yIntercept is read against the fixed 0 to 100 Y range AddAxis gives it, so 50
    // puts the axis halfway up. xIntercept is the X value of the crossing, whose label may be
    // dropped beside the axis.
    float xIntercept = 0, yIntercept = 0;
    int scale = 0;
    // The logarithmic test sets min and max to 1 and 1000 and leaves these at their defaults,
    // which hold the same range.
    float logMin = 1, logMax = 1000;
};

class LabelsTest : public PlotkitTest
{
protected:
    // An axis whose geometry is given, not computed: the labels read it as they find it.
    static int AddAxis(GrDesc* g, const AxisSpec& s)
    {
        // The axis type is registered only when it is not found yet, so several AddAxis calls on
        // one graph share one registration.
        if (FindObjectType(PK_TYPE_AXIS) == nullptr)
        {
            PlotObjectType axis{};
            axis.type = PK_TYPE_AXIS;
            axis.size = sizeof(AxisDesc);
            axis.hitPass = 2;
            RegisterOwnObjectType(axis);
        }
        // NewObjDesc hands out an object of the type's registered size, sizeof(AxisDesc), so the
        // cast covers the whole block. Every field is filled before CommitObjDesc, whose result is
        // the number the labels and accessors use for this axis.
        auto* a = reinterpret_cast<AxisDesc*>(NewObjDesc(g, PK_TYPE_AXIS, 0));
        // With no draw routine the axis leaves no ink; only objects built on it, such as labels,
        // show.
        a->head.draw = nullptr;
        a->direction = static_cast<SHORT>(s.direction);
        // The direction not being set keeps a fixed 0 to 10 or 0 to 100 range on the other
        // coordinate, so only `min` and `max` vary between tests.
        a->xMin = s.direction ? s.min : 0;
        a->xMax = s.direction ? s.max : 10;
        a->yMin = s.direction ? 0 : s.min;
        a->yMax = s.direction ? 100 : s.max;
        a->tickStep = s.step;
        a->firstTick = s.firstTick;
        a->tickCount = static_cast<SHORT>(s.ticks);
        a->xIntercept = s.xIntercept;
        a->yIntercept = s.yIntercept;
        a->scale = static_cast<SHORT>(s.scale);
        a->logMin = s.logMin;
        a->logMax = s.logMax;
        // An X axis is a band 100 units deep just under the plot area, a Y axis a band 100 wide
        // just left of it. Label placement measures from this band: X labels stand below
        // kPlot.bottom + 100, and Y labels end left of kPlot.left - 100.
        a->head.extent = s.direction ? RECT{kPlot.left, kPlot.bottom, kPlot.right, kPlot.bottom + 100}
                                     : RECT{kPlot.left - 100, kPlot.top, kPlot.left, kPlot.bottom};
        return CommitObjDesc(g);
    }

    // A graph over a whole 640 x 480 anisotropic page with the plot area kPlot; `build` adds objects.
    GrDesc* MakeLabelsGraph(std::function<void(GrDesc*)> build)
    {
        PgDesc* page = MakePage("labels", 8);
        EXPECT_NE(page, nullptr);
        // The plot area is set directly rather than through WGSetPlotArea, so every expected
        // position can be computed from kPlot. The white fill gives the page a known background
        // under the labels.
        return MakeGraph(page, 0, 0, 1, 1,
                         [build](GrDesc* g, HWND)
                         {
                             g->plot = kPlot;
                             AddObject(g, kFill, RECT{0, 0, g->logWidth, g->logHeight}, RGB(255, 255, 255));
                             build(g);
                         });
    }

    static LabelsDesc* Labels(GrDesc* g, int n)
    {
        // Only valid when `n` names a labels object; the cast is not checked.
        return reinterpret_cast<LabelsDesc*>(GetObjDesc(g, n, nullptr));
    }

    // The labels as they stand, with the labels' font selected, and the font's height.
    static std::vector<LabelItem> Place(GrDesc* g, int n, int* height = nullptr)
    {
        // The DC is mapped to the graph's logical units, so tmHeight and the positions PlaceLabels
        // returns share the units of kPlot.
        HDC dc = GetMappedDC(g);
        LabelsDesc* l = Labels(g, n);
        // PlaceLabels measures with whatever font is selected, so the labels' own font is built
        // from their LOGFONT and selected first. It is deselected before DeleteObject and the DC
        // is released to the graph's window, in that order.
        HFONT font = CreateFontIndirect(&l->font.logFont);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        if (height)
            *height = tm.tmHeight;
        std::vector<LabelItem> items = PlaceLabels(g, dc, l);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(g->window, dc);
        return items;
    }
    static std::vector<std::string> Texts(const std::vector<LabelItem>& items)
    {
        std::vector<std::string> texts;
        for (const LabelItem& i : items)
            texts.push_back(i.main + (i.exponent.empty() ? "" : "^" + i.exponent));
        return texts;
    }
};

TEST_F(LabelsTest, LinearXLabelsStandAtTheTicksBelowTheAxis)
{
    int x = 0, labels = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            x = AddAxis(g, AxisSpec{});
            // Position 3 asks for the labels below, format 0 is fixed-point, and precision -1
            // gives the whole numbers seen here with no decimals.
            labels = WGLabelAxis(g, g->buildDc, x, 3, 0, -1, 0, nullptr);
        });
    ASSERT_NE(labels, 0);
    EXPECT_EQ(WGGetLabelsPos(g, labels), 0) << "position 3 is below an X axis";
    int h = 0;
    const std::vector<LabelItem> items = Place(g, labels, &h);
    ASSERT_EQ(Texts(items), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Tick i has the value 2i and stands at 2000 + 1000·2i. With a font 200 units high, each
        // baseline would sit at 8000 + 100 + 175 = 8275.
        EXPECT_EQ(items[i].x, 2000 + 2000 * static_cast<int>(i));
        EXPECT_EQ(items[i].y, kPlot.bottom + 100 + 7 * h / 8);
    }
    const RECT e = Labels(g, labels)->head.extent;
    // The extent reaches one font height past each end of the plot area, leaving room for the
    // first and last labels to spread past their ticks. It is exactly one font height tall and
    // reaches a tenth of the height below the baseline.
    EXPECT_EQ(e.left, kPlot.left - h);
    EXPECT_EQ(e.right, kPlot.right + h);
    EXPECT_EQ(e.bottom, items[0].y + h / 10);
    EXPECT_EQ(e.bottom - e.top, h);
}

TEST_F(LabelsTest, ATickAtZeroReadsZeroNotMinusZero)
{
    // -1.2 + 3 x 0.4 in floats is a hair below zero.
    int y = 0, labels = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            AxisSpec spec;
            spec.direction = 0;
            spec.min = -1.2f;
            spec.max = 1.2f;
            spec.step = 0.4f;
            spec.firstTick = -1.2f;
            spec.ticks = 6;
            spec.yIntercept = -1.2f;
            y = AddAxis(g, spec);
            labels = WGLabelAxis(g, g->buildDc, y, 8, 0, -1, 0, nullptr);
        });
    ASSERT_NE(labels, 0);
    EXPECT_EQ(Texts(Place(g, labels)),
              (std::vector<std::string>{"-1.2", "-0.8", "-0.4", "0", "0.4", "0.8", "1.2"}));
}

TEST_F(LabelsTest, TheLabelAtTheCrossingIsLeftOutBesideTheAxisOnly)
{
    // The Y axis crosses at x = 4, so that tick's label is the one that would collide beside the X
    // axis.
    AxisSpec middle; // the X axis halfway up, the Y axis at x = 4
    middle.yIntercept = 50;
    middle.xIntercept = 4;
    int beside = 0, below = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            const int x = AddAxis(g, middle);
            beside = WGLabelAxis(g, g->buildDc, x, 0, 0, 0, 0, nullptr);
            below = WGLabelAxis(g, g->buildDc, x, 6, 0, 0, 0, nullptr);
        });
    EXPECT_EQ(Texts(Place(g, beside)), (std::vector<std::string>{"0", "2", "6", "8", "10"}));
    EXPECT_EQ(Texts(Place(g, below)), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}))
        << "below the plot area nothing collides";
}

TEST_F(LabelsTest, LogarithmicYLabelsStandAtTheDecades)
{
    AxisSpec log;
    log.direction = 0;
    log.scale = 1;
    log.min = 1;
    log.max = 1000;
    int labels = 0, right = 0, exponent = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            const int y = AddAxis(g, log);
            // The same log axis is labelled three ways: position 3 on the left, position 9 on the
            // right, and format 1, which writes each decade as a power of ten.
            labels = WGLabelAxis(g, g->buildDc, y, 3, 0, -1, 0, nullptr);
            right = WGLabelAxis(g, g->buildDc, y, 9, 0, -1, 0, nullptr);
            exponent = WGLabelAxis(g, g->buildDc, y, 1, 1, -1, 0, nullptr);
        });
    int h = 0;
    const std::vector<LabelItem> items = Place(g, labels, &h);
    ASSERT_EQ(Texts(items), (std::vector<std::string>{"1", "10", "100", "1000"}));
    int px = 0, py = 0;
    // GetAbsPix gives the logical size of one screen pixel in each direction, so pixel gaps can be
    // checked in logical units.
    GetAbsPix(g, &px, &py);
    const int height = kPlot.bottom - kPlot.top;
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].x, kPlot.left - 100 - 2 * px) << "two pixels left of the ticks";
        // Decades split the 7000-unit height in thirds, so decade i stands i·7000/3 above the
        // bottom. The 3h/8 drop centres the text on its tick, and the tolerance of 1 allows for
        // the rounding of the thirds.
        EXPECT_NEAR(items[i].y, kPlot.bottom - static_cast<double>(height) * i / 3 + 3 * h / 8, 1);
    }
    const LabelsDesc* l = Labels(g, labels);
    EXPECT_EQ(l->head.extent.right, kPlot.left - 100 - 2 * px);
    EXPECT_GT(l->widest, 0);
    EXPECT_EQ(l->head.extent.left, l->head.extent.right - l->widest) << "as wide as the widest label";

    const std::vector<LabelItem> outside = Place(g, right);
    // Labels on the right stand four pixels off the plot area's right edge.
    EXPECT_EQ(outside[0].x, kPlot.right + 4 * px);
    EXPECT_EQ(Texts(Place(g, exponent)), (std::vector<std::string>{"1x10^0", "1x10^1", "1x10^2", "1x10^3"}));
}

struct FormatCase
{
    int format;
    int precision;
    float value;
    const char* text;
};

TEST_F(LabelsTest, NumbersInEachFormat)
{
    // Each case is a format, a precision, the value of the one tick, and the expected text. Format
    // 2 picks a suffix, so 1500 reads "1.5K", and falls back to a power of ten past the largest
    // suffix. Format 5 is clock time with seconds cut, not rounded: 3725 = 3600 + 120 + 5 reads
    // "01:02:05", and 59.9 reads "00:00:59".
    const FormatCase cases[] = {
        {0, 2, 12.5f, "12.50"},
        {0, 3, 0.05f, "0.050"},
        {0, 0, -3, "-3"},
        {1, 1, 0.0015f, "1.5x10^-3"},
        {1, 2, 12345, "1.23x10^4"},
        {1, 1, 1e-41f, "0"},
        {2, -1, 1500, "1.5K"},
        {2, -1, 0.002f, "2m"},
        {2, -1, 2e6f, "2M"},
        {2, -1, 0, "0"},
        {2, -1, 17592186044416.0f, "2x10^13"},
        {5, 0, 3725, "01:02:05"},
        {5, 0, 59.9f, "00:00:59"},
    };
    int axis = 0;
    std::vector<int> numbers;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            // A crossing far outside the range keeps the crossing rule from dropping the single
            // label.
            AxisSpec one; // one label, the first tick, far from the crossing
            one.ticks = 0;
            one.xIntercept = -1000;
            axis = AddAxis(g, one);
            for (const FormatCase& c : cases)
                numbers.push_back(WGLabelAxis(g, g->buildDc, axis, 0, c.format, c.precision, 0, nullptr));
        });
    auto* a = reinterpret_cast<AxisDesc*>(GetObjDesc(g, axis, nullptr));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].text);
        // Labels read the axis when they are placed, so moving the first tick before each Place
        // makes that case's value the one label shown.
        a->firstTick = cases[i].value;
        EXPECT_EQ(Texts(Place(g, numbers[i])), std::vector<std::string>{cases[i].text});
    }
}

TEST_F(LabelsTest, TheLastLabelIsLeftOutOrReplaced)
{
    int out = 0, replaced = 0, x = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            x = AddAxis(g, AxisSpec{});
            // The last-label flag: 1 drops the label at the last tick, and 2 shows the given text
            // there instead, at kPlot.right, where tick 10 stands.
            out = WGLabelAxis(g, g->buildDc, x, 0, 0, 0, 1, nullptr);
            replaced = WGLabelAxis(g, g->buildDc, x, 0, 0, 0, 2, "amu and more");
        });
    EXPECT_EQ(Texts(Place(g, out)), (std::vector<std::string>{"0", "2", "4", "6", "8"}));
    const std::vector<LabelItem> items = Place(g, replaced);
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"0", "2", "4", "6", "8", "amu and more"}));
    EXPECT_EQ(items.back().x, kPlot.right);
    EXPECT_STREQ(WGGetLastLabelText(g, replaced), "amu and more");
    EXPECT_EQ(WGGetLastLabelText(g, out), nullptr);
    // Twelve characters at most, whichever call sets the text.
    EXPECT_TRUE(WGChangeLastLabel(g, out, 2, "Partial pressures"));
    // "Partial pressures" cut to twelve characters leaves "Partial pres".
    EXPECT_STREQ(WGGetLastLabelText(g, out), "Partial pres");
    EXPECT_EQ(WGGetLastLabelFlag(g, out), 2);
}

TEST_F(LabelsTest, MonthAndWeekdayNamesRunOnFromTheFirst)
{
    AxisSpec four;
    // Three tick intervals give four names. The names run on past the year's or week's end:
    // November, December, January, February.
    four.ticks = 3;
    int months = 0, days = 0, later = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            const int x = AddAxis(g, four);
            months = WGLabelAxisMonth(g, g->buildDc, x, 0, 0, 11, FALSE);
            days = WGLabelAxisDayWk(g, g->buildDc, x, 0, 0, 7, TRUE);
            later = WGLabelAxisMonth(g, g->buildDc, x, 0, 2, 0, FALSE);
        });
    EXPECT_EQ(Texts(Place(g, months)),
              (std::vector<std::string>{"November", "December", "January", "February"}));
    EXPECT_EQ(Texts(Place(g, days)), (std::vector<std::string>{"Sat", "Sun", "Mon", "Tue"}));
    const std::vector<LabelItem> items = Place(g, later);
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"January", "February"})) << "from the third tick on";
    // The 2 in the third call starts the names at the third tick, 2000 + 2 × 2000 = 6000, so only
    // two of the four ticks are named.
    EXPECT_EQ(items[0].x, 2000 + 2 * 2000);
}

TEST_F(LabelsTest, StringLabelsKeepTheirOwnCopyOfTheText)
{
    auto piece = [](std::string s)
    {
        // Each string but the last fills a field of PK_LABEL_STRING characters, padded with spaces
        // or cut to that length.
        s.resize(PK_LABEL_STRING, ' ');
        return s;
    };
    const std::string text = piece("Argon") + piece("Helium") + "Neon";
    std::vector<char> caller(text.begin(), text.end());
    caller.push_back(0);
    const std::vector<char> before = caller;
    int labels = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            AxisSpec three;
            three.ticks = 2;
            const int x = AddAxis(g, three);
            labels = WGLabelAxisStringsNew(g, g->buildDc, x, 0, 0, caller.data());
            // A null text makes no labels and returns 0.
            EXPECT_EQ(WGLabelAxisStringsNew(g, g->buildDc, x, 0, 0, nullptr), 0);
        });
    EXPECT_EQ(caller, before) << "the caller's text is not cut";
    EXPECT_EQ(Texts(Place(g, labels)), (std::vector<std::string>{"Argon", "Helium", "Neon"}));
    // Index 1 replaces the second string; text longer than its field is cut.
    EXPECT_TRUE(WGChangeString(g, labels, "Xenon, a gas heavier than air by far and more", 1));
    EXPECT_EQ(Texts(Place(g, labels)),
              (std::vector<std::string>{"Argon", "Xenon, a gas heavier than air by far and ", "Neon"}));
    EXPECT_FALSE(WGChangeString(g, labels, "beyond", 100)) << "not past the block";
    // The edit copy has strings of its own: discarding it leaves the labels theirs.
    ASSERT_EQ(WGDuplicateObject(g, labels), PK_EDIT_COPY);
    WGDeleteObject(g, PK_EDIT_COPY);
    EXPECT_EQ(Texts(Place(g, labels))[0], "Argon");
}

// Centres of the runs of `hit` positions, runs split by gaps of more than `gap`.
std::vector<double> Clusters(const std::vector<int>& hit, int gap)
{
    std::vector<double> centres;
    size_t start = 0;
    // The loop runs one past the end so the last run is closed too. For hits {10, 11, 12, 30, 31}
    // with gap 6 it yields centres 11 and 30.5. An empty input yields no centres, and a single hit
    // is its own centre.
    for (size_t i = 1; i <= hit.size(); ++i)
        if (i == hit.size() || hit[i] - hit[i - 1] > gap)
        {
            centres.push_back((hit[start] + hit[i - 1]) / 2.0);
            start = i;
        }
    return centres;
}

TEST_F(LabelsTest, LabelsAndTitlesOfRealAxesAreDrawnAtTheirTicks)
{
    // The plot runs from pixel 128 to 576 across and 48 to 408 down: X 0..8 linear, ticks every 2
    // (112 pixels); Y 1..1000 logarithmic, a decade every 120 pixels.
    PgDesc* page = MakePage("drawn", 8);
    int xTitle = 0, yTitle = 0;
    GrDesc* g = MakeGraph(page, 0, 0, 1, 1,
                          [&](GrDesc* g, HWND)
                          {
                              HDC dc = g->buildDc;
                              WGSetPlotArea(g, dc, 0.2f, 0.1f, 0.9f, 0.85f, 15);
                              WGSetAxesScale(g, 0, 1);
                              WGScalePlotArea(g, 0, 1, 8, 1000);
                              WGSetXYIntercepts(g, 0, 1);
                              const int x = WGDrawXAxis(g, dc, 2, 1, 0);
                              const int y = WGDrawYAxis(g, dc, 200, 1, 1);
                              WGLabelAxis(g, dc, x, 0, 0, -1, 0, nullptr);
                              WGLabelAxis(g, dc, y, 1, 0, -1, 0, nullptr);
                              xTitle = WGTitleAxis(g, dc, x, 0, "Mass");
                              yTitle = WGTitleAxis(g, dc, y, 1, "Pressure");
                          });
    ASSERT_NE(yTitle, 0);
    InvalidateRect(g->window, nullptr, TRUE);
    UpdateWindow(g->window);
    const kel::testkit::Image image = kel::testkit::CaptureWindow(page->window);
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::testkit::SavePng(image, std::string(keep) + "/plotkit_labels.png");
    auto dark = [&](int x, int y) { return image.Pixel(x, y) == RGB(0, 0, 0); };

    // X labels: in the band below the ticks, one cluster of ink centred on each tick.
    std::vector<int> columns;
    // For each column, only the first dark pixel in the band under the axis counts, so each column
    // is listed at most once however much ink it has.
    for (int x = 0; x < 640; ++x)
        for (int y = 419; y < 440; ++y)
            if (dark(x, y))
            {
                columns.push_back(x);
                break;
            }
    const std::vector<double> across = Clusters(columns, 6);
    ASSERT_EQ(across.size(), 5u);
    // X runs 0 to 8 over 448 pixels, 56 per unit, so ticks every 2 sit 112 pixels apart from 128.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(across[i], 128 + 112 * i, 2.5) << i;
    // Y labels: left of the ticks, one cluster per decade at its height.
    std::vector<int> rows;
    for (int y = 0; y < 480; ++y)
        for (int x = 70; x < 122; ++x)
            if (dark(x, y))
            {
                rows.push_back(y);
                break;
            }
    const std::vector<double> up = Clusters(rows, 6);
    ASSERT_EQ(up.size(), 4u);
    // Three decades over 360 pixels put one every 120 pixels. The top cluster, at 48, is the 1000
    // label.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(up[i], 48 + 120 * i, 4) << i;
    // The Y labels end two pixels left of the ticks.
    int rightmost = 0;
    for (int y = 40; y < 412; ++y)
        for (int x = 70; x < 122; ++x)
            if (dark(x, y))
                rightmost = std::max(rightmost, x);
    // The bound 122 = 128 − 4 − 2 puts the tick ends at pixel 124; the lower bound allows a few
    // blank pixels at the glyphs' right edge.
    EXPECT_LE(rightmost, 128 - 4 - 2);
    EXPECT_GE(rightmost, 128 - 4 - 5);

    // The titles stand beyond the labels: "Mass" below the X labels, "Pressure" upright left of the
    // Y labels.
    const RECT x = Ordered(GetObjDesc(g, xTitle, nullptr)->extent);
    // Objects were made in the order X axis, Y axis, X labels, Y labels, X title, Y title, so two
    // below each title is the labels of the same axis.
    const RECT xl = Ordered(GetObjDesc(g, xTitle - 2, nullptr)->extent);
    EXPECT_GT(x.top, xl.bottom - 2);
    const RECT y = Ordered(GetObjDesc(g, yTitle, nullptr)->extent);
    const RECT yl = Ordered(GetObjDesc(g, yTitle - 2, nullptr)->extent);
    EXPECT_LT(y.right, yl.left);
    // A title box taller than it is wide is upright text.
    EXPECT_GT(y.bottom - y.top, y.right - y.left);
}

// Labels changed to a power-of-ten form and back are redrawn wherever they lay and lie, the
// raised powers too: the window shows what a whole repaint shows.
TEST_F(LabelsTest, LabelsChangedToPowersOfTenAreRedrawnWhole)
{
    PgDesc* page = MakePage("powers", 8);
    int xLabels = 0, yLabels = 0;
    GrDesc* g = MakeGraph(page, 0, 0, 1, 1,
                          [&](GrDesc* g, HWND)
                          {
                              HDC dc = g->buildDc;
                              WGSetPlotArea(g, dc, 0.2f, 0.1f, 0.9f, 0.85f, 15);
                              WGScalePlotArea(g, 0, 0, 8e-12f, 3e-12f);
                              WGSetXYIntercepts(g, 0, 0);
                              const int x = WGDrawXAxis(g, dc, 2e-12f, 1, 0);
                              const int y = WGDrawYAxis(g, dc, 1e-12f, 1, 1);
                              xLabels = WGLabelAxis(g, dc, x, 0, 0, 0, 0, nullptr);
                              yLabels = WGLabelAxis(g, dc, y, 1, 0, 0, 0, nullptr);
                          });
    ASSERT_NE(yLabels, 0);
    const auto wholeRepaint = [&]
    {
        InvalidateRect(g->window, nullptr, TRUE);
        UpdateWindow(g->window);
        return kel::testkit::CaptureWindow(page->window);
    };
    // A first whole repaint sets the window to what each later comparison expects.
    wholeRepaint();
    const struct
    {
        const char* what;
        int labels, format;
    } cases[] = {
        {"X to powers of ten", xLabels, 1},
        {"X back", xLabels, 0},
        {"Y to powers of ten", yLabels, 1},
        {"Y back", yLabels, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WGChangeLabelsFormat(g, c.labels, c.format));
        // Only the changed labels are redrawn, leaving the window to repaint the area they covered
        // before and cover now; a full repaint is the reference. `shown` is captured before
        // wholeRepaint invalidates the window.
        WGRedrawObject(g, c.labels, FALSE);
        UpdateWindow(g->window);
        const kel::testkit::Image shown = kel::testkit::CaptureWindow(page->window);
        EXPECT_EQ(kel::testkit::CountDifferences(shown, wholeRepaint(), 0), 0);
    }
}

TEST_F(LabelsTest, AccessorsAndCreatorsCheckWhatTheyAreGiven)
{
    int labels = 0, axis = 0, bad = 0, notAxis = 0;
    GrDesc* g = MakeLabelsGraph(
        [&](GrDesc* g)
        {
            axis = AddAxis(g, AxisSpec{});
            labels = WGLabelAxis(g, g->buildDc, axis, 0, 0, -1, 0, nullptr);
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("Axes not defined").Reply(IDYES).Times(2);
            // 300 names no object, and `labels` names an object that is not an axis. Each is
            // refused after an "Axes not defined" prompt and returns 0.
            bad = WGLabelAxis(g, g->buildDc, 300, 0, 0, -1, 0, nullptr);
            notAxis = WGLabelAxisMonth(g, g->buildDc, labels, 0, 0, 1, FALSE);
        });
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(notAxis, 0);

    kel::testkit::ScriptedPrompts prompts;
    // The three refused formats raise the first prompt. The lookups of number 77 and of the axis
    // raise the other two, as a bad handle and as an editing function an axis does not take.
    prompts.Expect("Illegal parameter for HXChangeLabelsFormat").Reply(IDYES).Times(3);
    prompts.Expect("Bad object handle").Reply(IDYES);
    prompts.Expect("Illegal editing function for AXIS").Reply(IDYES);
    EXPECT_TRUE(WGChangeLabelsFormat(g, labels, 4));
    EXPECT_EQ(WGGetLabelsFormat(g, labels), 4);
    EXPECT_FALSE(WGChangeLabelsFormat(g, labels, 5)) << "clock time is given at creation only";
    EXPECT_FALSE(WGChangeLabelsFormat(g, labels, 6));
    EXPECT_FALSE(WGChangeLabelsFormat(g, labels, -1));
    EXPECT_EQ(WGGetLabelsFormat(g, labels), 4);
    EXPECT_EQ(WGGetLastError(), 30);
    EXPECT_TRUE(WGChangeLabelsPrec(g, labels, 3));
    EXPECT_EQ(WGGetLabelsPrec(g, labels), 3);
    // Setting a precision marks it as fixed on the labels.
    EXPECT_EQ(Labels(g, labels)->precisionFixed, 1);
    EXPECT_TRUE(WGChangeLabelsPos(g, labels, 6));
    EXPECT_EQ(WGGetLabelsPos(g, labels), 6);
    EXPECT_EQ(WGGetLabelsPos(g, 77), 0);
    EXPECT_EQ(WGGetLabelsPos(g, axis), 0);
    // A null graph gives 0 as well; only two of the failed lookups are expected to prompt.
    EXPECT_EQ(WGGetLabelsPos(nullptr, labels), 0);
    EXPECT_EQ(WGGetTextColor(g, labels), 0) << "labels are text-bearing";
}

} // namespace
} // namespace plotkit::test
