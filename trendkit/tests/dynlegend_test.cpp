// Dynamic legends: entries bound to a live object's channels, drawn in its present colours.
#include "ScrollGraph.h"
#include "TrendkitFixture.h"

#include "PlotkitExtension.h"
#include "testkit/Image.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

// A legend's layout and item texts as plotkit's extension interface gives them.
PlotLegendLayout LayoutOf(GrDesc* graph, WORD legend)
{
    // When plotkit refuses the object, the EXPECT fails the test and names the object, and a
    // zeroed layout is returned.
    PlotLegendLayout layout{};
    EXPECT_TRUE(PlotGetLegendLayout(GetObjDesc(graph, legend, nullptr), &layout)) << "object " << legend;
    return layout;
}
std::string ItemText(GrDesc* graph, WORD legend, int item)
{
    // A missing item reads as "(none)", so it can be told apart from an empty text.
    const char* text = PlotGetLegendItemText(GetObjDesc(graph, legend, nullptr), item);
    return text ? text : "(none)";
}

// Counts pixels of the colour inside box, clipped to the image. Right and bottom are exclusive,
// and only the low 24 bits of pixel and colour are compared.
int CountColour(const Image& image, DWORD colour, RECT box)
{
    int n = 0;
    for (int y = std::max<int>(box.top, 0); y < std::min<int>(box.bottom, image.height); ++y)
        for (int x = std::max<int>(box.left, 0); x < std::min<int>(box.right, image.width); ++x)
            if ((image.Pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

class DynLegendTest : public TrendkitTest
{
protected:
    Image Repainted(GrDesc* graph, const char* name)
    {
        // Invalidating and then calling UpdateWindow paints at once, so the capture shows the
        // current state. With KEL_KEEP_SCREENSHOTS set, the image is also saved as a PNG in that
        // directory.
        InvalidateRect(graph->window, nullptr, TRUE);
        UpdateWindow(graph->window);
        Image image = kel::testkit::CaptureWindow(graph->window);
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(image, std::string(keep) + "/trendkit_" + name + ".png");
        return image;
    }
    // The legend's box in window pixels (the left half of the graph's lower part).
    static RECT LegendPixels(const Image& image) { return RECT{0, image.height * 3 / 5, image.width / 2, image.height}; }
};

TEST_F(DynLegendTest, EntriesFollowTheColoursOfTheirScrollGraph)
{
    const int slot = DefineSet(3, 0, "Pressures");
    std::strcpy(GetDynDataSet(slot)->labels[0], "Chamber");
    std::strcpy(GetDynDataSet(slot)->labels[1], "Foreline");
    std::strcpy(GetDynDataSet(slot)->labels[2], "Load lock");
    const int colours[3] = {4, 2, 1}; // red, green, blue
    const int widths[3] = {3, 3, 3};
    WORD scroll = 0, legend = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            scroll = WRSetScrollGraph(g, slot, 1, 0.5f, 1, 0, nullptr, widths, colours);
            legend = WRDynLegendPtr(g, 0.05f, 0.65f, 0.45f, 0.95f, 0, 1, -1, 15, 0, nullptr, scroll, 0);
        });
    ASSERT_NE(scroll, 0);
    ASSERT_NE(legend, 0);
    ObjDesc* l = GetObjDesc(graph, legend, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(LayoutOf(graph, legend).itemCount, 4); // the heading and three channels
    // Item 0 is the heading, so item k shows label k-1: item 2 is "Foreline".
    EXPECT_EQ(ItemText(graph, legend, 2), "Foreline");

    Image image = Repainted(graph, "dynlegend");
    const RECT box = LegendPixels(image);
    EXPECT_GT(CountColour(image, WGGetRGBColor(4), box), 0);
    EXPECT_GT(CountColour(image, WGGetRGBColor(2), box), 0);
    // Magenta already in the box is counted first, so the later check measures growth.
    const int magentaBefore = CountColour(image, WGGetRGBColor(5), box);

    // The first channel turns magenta: the legend shows it at the next repaint.
    auto* s = reinterpret_cast<ScrollDesc*>(GetObjDesc(graph, scroll, nullptr));
    // The pen is changed on the scroll object directly, with no call to the legend; the legend
    // takes the colour from the object when it paints.
    s->pens[0].color = WGGetRGBColor(5);
    image = Repainted(graph, "dynlegend_recoloured");
    EXPECT_GT(CountColour(image, WGGetRGBColor(5), box), magentaBefore);
    // Channel 0 was the only red one, so no red remains in the legend box.
    EXPECT_EQ(CountColour(image, WGGetRGBColor(4), box), 0);

    // Item positions: a column of equal rows; a negative index or one past the items is refused.
    int x = -7, y = -7;
    // Items 0 and 1 lie in one column, the second lower.
    TextItemCoords(graph, l, 0, 0, &x, &y);
    int x1 = 0, y1 = 0;
    TextItemCoords(graph, l, 1, 0, &x1, &y1);
    EXPECT_EQ(x1, x);
    EXPECT_GT(y1, y);
    int nx = -7, ny = -7;
    TextItemCoords(graph, l, -1, 0, &nx, &ny);
    TextItemCoords(graph, l, 3, 0, &nx, &ny);
    // The outputs keep their -7 start values, so the refused calls wrote nothing.
    EXPECT_EQ(nx, -7);
    EXPECT_EQ(ny, -7);
}

TEST_F(DynLegendTest, BarSamplesTakeTheirBarsHatchAndOutline)
{
    const int slot = DefineSet(2, 0, "Bars");
    std::strcpy(GetDynDataSet(slot)->labels[0], "Hatched");
    std::strcpy(GetDynDataSet(slot)->labels[1], "Plain");
    const COLORREF fills[2] = {RGB(255, 0, 0), RGB(0, 160, 0)};
    // The second bar gets -1 in place of a hatch style.
    const int hatches[2] = {HS_DIAGCROSS, -1};
    WORD bars = 0, legend = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            bars = WRSetBargraph(g, slot, 0, 0, 25, 75, 0, fills, hatches, nullptr);
            legend = WRDynLegendPtr(g, 0.05f, 0.55f, 0.45f, 0.95f, -1, 0, -1, 15, 0, nullptr, bars, 0);
        });
    ASSERT_NE(bars, 0);
    ASSERT_NE(legend, 0);
    const Image image = Repainted(graph, "dynlegend_bars");
    ObjDesc* l = GetObjDesc(graph, legend, nullptr);
    const PlotLegendLayout layout = LayoutOf(graph, legend);
    // The heading plus the two bars.
    ASSERT_EQ(layout.itemCount, 3);
    // The inside of the sample of the k-th item shown (a pixel in from its edges), in window pixels.
    auto sample = [&](int k)
    {
        int x = 0, y = 0;
        TextItemCoords(graph, l, k, 0, &x, &y);
        const int h = layout.fontHeight;
        // The sample spans two character widths and one font height, ending 8/15 of a line below
        // y. With a height of 15 that is y-7 to y+8.
        POINT corners[2] = {{x, y + 8 * h / 15 - h}, {x + 2 * layout.fx, y + 8 * h / 15}};
        // Corners are in logical units of the build DC, and LPtoDP turns them into window pixels.
        // The returned box is one pixel inside them on each side.
        LPtoDP(graph->buildDc, corners, 2);
        return RECT{corners[0].x + 1, corners[0].y + 1, corners[1].x - 1, corners[1].y - 1};
    };
    const RECT hatched = sample(0), plain = sample(1);
    ASSERT_GT(hatched.right - hatched.left, 4);
    EXPECT_GT(CountColour(image, RGB(0, 0, 0), hatched), 0) << "the hatch lines of the first bar";
    EXPECT_GT(CountColour(image, fills[0], hatched), 0);
    // A bar without a border is outlined in its own colour, as on the plot.
    const RECT around = {plain.left - 2, plain.top - 2, plain.right + 2, plain.bottom + 2};
    // The two pixels around the plain sample contain no black, so its outline is drawn in its fill
    // colour.
    EXPECT_EQ(CountColour(image, RGB(0, 0, 0), around), 0);
    EXPECT_GT(CountColour(image, fills[1], plain), 0);
}

TEST_F(DynLegendTest, BindingAndTextsAreChecked)
{
    const int slot = DefineSet(4);
    WORD scroll = 0, unknown = 1, empty = 1, plain = 0, shortTexts = 0, fromHandle = 0;
    // 42 A's followed by "Second", with no terminating zero in the block.
    const std::string rows = std::string(42, 'A') + "Second";
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, rows.size());
    std::memcpy(GlobalLock(handle), rows.data(), rows.size());
    GlobalUnlock(handle);
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            scroll = WRSetScrollGraph(g, slot, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr);
            // 77 names no object, so the legend is refused with 0.
            unknown = WRDynLegendPtr(g, 0.1f, 0.1f, 0.4f, 0.4f, 0, 1, -1, -1, 0, "a", 77, 0);
            // An empty text with no source object is refused, and so is a null handle with no
            // source.
            empty = WRDynLegendPtr(g, 0.1f, 0.1f, 0.4f, 0.4f, 0, 1, -1, -1, 0, "", 0, 0);
            EXPECT_EQ(WRDynLegend(g, 0.1f, 0.1f, 0.4f, 0.4f, 0, 1, -1, -1, 0, nullptr, 0, 0), 0);
            // A text alone, with no source object, makes a legend.
            plain = WRDynLegendPtr(g, 0.5f, 0.1f, 0.9f, 0.4f, 0, 1, -1, -1, 0, "X axis", 0, 0);
            // A caller's text shorter than the entries: the rows past it are empty, never read.
            shortTexts = WRDynLegendPtr(g, 0.1f, 0.5f, 0.4f, 0.9f, 0, 1, -1, -1, 1, "Only", scroll, 1);
            fromHandle = WRDynLegend(g, 0.5f, 0.5f, 0.9f, 0.9f, 0, 1, -1, -1, 0, handle, scroll, 0);
        });
    // The handle is freed right after the graph is built, yet the rows are read later, so the
    // legend keeps its own copy of them.
    GlobalFree(handle);
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(empty, 0);
    EXPECT_NE(plain, 0);
    ASSERT_NE(shortTexts, 0);
    const PlotLegendLayout l = LayoutOf(graph, shortTexts);
    // The heading and four entries for the four-value set: item 1 shows "Only", and item 4 is
    // empty.
    ASSERT_EQ(l.itemCount, 5);
    EXPECT_EQ(ItemText(graph, shortTexts, 1), "Only");
    EXPECT_EQ(ItemText(graph, shortTexts, 4), "");
    // These come from the last two arguments, 1 and scroll.
    EXPECT_EQ(l.shortSamples, 1);
    EXPECT_EQ(l.source, scroll);

    // Rows from a handle are read no further than its block, each ended after 41 characters.
    ASSERT_NE(fromHandle, 0);
    // Rows are 42-byte fields. The first holds the 42 A's, cut to 41. The second is the six bytes
    // of "Second" up to the block's end, and the third lies past it and is empty.
    EXPECT_EQ(ItemText(graph, fromHandle, 1), std::string(41, 'A'));
    EXPECT_EQ(ItemText(graph, fromHandle, 2), "Second");
    EXPECT_EQ(ItemText(graph, fromHandle, 3), "");
    Repainted(graph, "dynlegend_rows");
}

TEST_F(DynLegendTest, LogicTagsStandBesideTheLanesWhereTimeStarts)
{
    const int slot = DefineSet(3);
    std::strcpy(GetDynDataSet(slot)->labels[0], "Gate valve");
    std::strcpy(GetDynDataSet(slot)->labels[1], "Roughing");
    std::strcpy(GetDynDataSet(slot)->labels[2], "Ion gauge");
    WORD logic = 0, tags = 0, named = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            // The plot moves right, leaving room for the tag column on its left.
            WGChangePlotPos(g, 0.3f, 0.1f, 0.9f, 0.9f);
            // The 0.6f argument matches the 60% of the plot's height that the extent checks below
            // expect.
            logic = WRSetLogicGraph(g, slot, 1, 0.5f, 1, 3, 0.6f, nullptr, nullptr, nullptr);
            tags = WRLogicTagsPtr(g, -1, 0, -1, -1, nullptr, logic);
            named = WRLogicTagsPtr(g, -1, 0, 0, -1, "First", logic);
            // An object number that does not exist gives 0 and sets the last error to 56.
            EXPECT_EQ(WRLogicTags(g, -1, 0, -1, -1, nullptr, 99), 0);
            EXPECT_EQ(WGGetLastError(), 56);
        });
    ASSERT_NE(logic, 0);
    ASSERT_NE(tags, 0);
    EXPECT_EQ(LayoutOf(graph, tags).itemCount, 4);
    EXPECT_EQ(ItemText(graph, tags, 1), "Gate valve");
    EXPECT_EQ(ItemText(graph, tags, 3), "Ion gauge");
    // Time runs left to right: the column ends left of the plot and spans 60% of its height from the
    // bottom.
    const RECT extent = GetObjDesc(graph, tags, nullptr)->extent;
    EXPECT_LT(extent.right, graph->plot.left);
    // The bottom may differ by two pixels plus one logical unit, and the height by 2% of
    // logHeight.
    EXPECT_NEAR(extent.bottom, graph->plot.bottom, 2 * graph->unitsPerPixelY + 1);
    EXPECT_NEAR(extent.bottom - extent.top, 0.6 * (graph->plot.bottom - graph->plot.top),
                0.02 * graph->logHeight);
    EXPECT_EQ(ItemText(graph, named, 1), "First");
    // The caller's text "First" fills item 1 only, and item 2 is empty.
    EXPECT_EQ(ItemText(graph, named, 2), "");
    Repainted(graph, "logic_tags");
}

} // namespace
} // namespace trendkit::test
