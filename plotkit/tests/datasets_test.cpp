// Data sets: defining and reusing numbers, the size checks, sorting, marks, compression, pasting,
// binding plot objects and the nearest-point search, and the data cursor.
#include "PlotkitFixture.h"

#include "testkit/Clipboard.h"
#include "testkit/ScriptedPrompts.h"

#include <cstring>
#include <string>
#include <vector>

namespace plotkit::test
{
namespace
{

// A plot object as a curve keeps one: the head, then its binding.
struct FakePlot
{
    // The head is the first member, so a pointer to it is also a pointer to the whole FakePlot.
    // FakeLink and FakeDrop rely on this when they cast an ObjDesc pointer back.
    ObjDesc head;
    // AttachDataSet fills in this binding and ReleaseDataSet clears it. After release its number
    // reads back as 0.
    DataSetLink link;
    // FakeDrop bumps this counter on each call. The binding test reads it before and after
    // release, so only the difference matters, not the starting value.
    int dropped;
};

// The library calls this for curve objects to find where an object keeps its data-set binding. It
// is only valid for objects laid out as FakePlot.
DataSetLink* FakeLink(ObjDesc* o)
{
    return &reinterpret_cast<FakePlot*>(o)->link;
}

// This drop callback is registered next to FakeLink and does nothing but count its calls.
void FakeDrop(ObjDesc* o)
{
    ++reinterpret_cast<FakePlot*>(o)->dropped;
}

class DataSetsTest : public PlotkitTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first. Then the library's own curve and axis registrations are
        // copied out before they are overwritten, so TearDown can put them back.
        PlotkitTest::SetUp();
        // Stand-in curves (type 1) for the binding and the nearest-point search, and bare axes;
        // whatever the library registered for them comes back afterwards.
        for (int type : {PK_TYPE_CURVE, PK_TYPE_AXIS})
            if (const PlotObjectType* t = FindObjectType(type))
                savedTypes.push_back(*t);
        // The ops are copied only if the library has some for curves. Otherwise savedOps stays
        // value-initialised, and TearDown registers that empty record.
        if (const PlotDataOps* ops = FindPlotDataOps(PK_TYPE_CURVE))
            savedOps = *ops;
        // The record is zero-initialised, so only the type and the record size are set for each
        // registration.
        PlotObjectType t{};
        t.type = PK_TYPE_CURVE;
        t.size = sizeof(FakePlot);
        RegisterOwnObjectType(t);
        // Bare axes carry the ranges the data cursor reads.
        t.type = PK_TYPE_AXIS;
        t.size = sizeof(AxisDesc);
        RegisterOwnObjectType(t);
        // The third callback slot is left null.
        RegisterPlotDataOps(PK_TYPE_CURVE, PlotDataOps{FakeLink, FakeDrop, nullptr});
    }
    void TearDown() override
    {
        // The base tear-down runs before the registrations are restored.
        PlotkitTest::TearDown();
        // Only types that existed at SetUp are restored. A type the library had not registered
        // keeps the fake registration.
        for (const PlotObjectType& t : savedTypes)
            RegisterOwnObjectType(t);
        RegisterPlotDataOps(PK_TYPE_CURVE, savedOps);
    }

    // A float block holding `values`.
    static HGLOBAL Block(const std::vector<float>& values)
    {
        // GHND gives a movable, zero-filled block. It is unlocked again before it is returned, so
        // the caller receives an unlocked handle.
        HGLOBAL h = GlobalAlloc(GHND, values.size() * sizeof(float));
        std::memcpy(GlobalLock(h), values.data(), values.size() * sizeof(float));
        GlobalUnlock(h);
        return h;
    }

    // Passing null for the Y and per-X outputs asks for X alone. The values are copied out so the
    // comparison holds after the set is changed or freed.
    static std::vector<float> Xs(int number)
    {
        float* x = nullptr;
        int count = 0;
        WGGetDataSetArraysPtr(number, &x, nullptr, &count, nullptr);
        return std::vector<float>(x, x + count);
    }
    static std::vector<float> Ys(int number)
    {
        float* y = nullptr;
        int count = 0, per = 0;
        WGGetDataSetArraysPtr(number, nullptr, &y, &count, &per);
        // Y holds count × per values. For example, a group set of 2 points with 3 Y values each
        // gives 6.
        return std::vector<float>(y, y + count * per);
    }

    // These hold the registrations found at SetUp and are re-registered by TearDown.
    std::vector<PlotObjectType> savedTypes;
    PlotDataOps savedOps{};
};

TEST_F(DataSetsTest, NumbersAreReusedAndNamesKept)
{
    float x[3] = {1, 2, 3}, y[3] = {4, 5, 6};
    // In a fresh fixture the first set gets 1, which leaves 0 free to mean failure throughout.
    const int a = WGDefineDataSetPtr("first", x, y, 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(WGDefineDataSetPtr("first", x, y, 3), a); // the same arrays, count and name
    // The 25-character name is cut to its first 20 characters.
    const int b = WGDefineDataSetPtr("abcdefghijklmnopqrstuvwxy", x, y, 2);
    EXPECT_EQ(b, 2);
    EXPECT_STREQ(DataSetAt(b)->name, "abcdefghijklmnopqrst");
    // A null name gets a generated one that carries the set's number, 3 here.
    const int c = WGDefineDataSetPtr(nullptr, x, y, 1);
    EXPECT_STREQ(DataSetAt(c)->name, "Data Set # 3");

    // FALSE is used because x and y are stack arrays. With TRUE, the short-block test expects the
    // global blocks to be released along with the set.
    WGFreeDataSet(a, FALSE);
    EXPECT_EQ(DataSetAt(a), nullptr);
    // Number 1 is free again, and it is taken ahead of a new number 4.
    EXPECT_EQ(WGDefineDataSetPtr("again", x, y, 3), a); // lowest free number first
    int count = 0, per = 0;
    EXPECT_TRUE(WGGetDataSetArrays(b, nullptr, nullptr, &count, &per));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(per, 1);
    EXPECT_FALSE(WGGetDataSetArrays(0, nullptr, nullptr, &count, &per)); // silently
}

// Before start-up a data set is refused with message 6 shown, whatever the reporter's switches.
TEST_F(DataSetsTest, ADataSetBeforeStartUpShowsMessageSix)
{
    float x[2] = {1, 2}, y[2] = {3, 4};
    // Clearing top makes the library look unstarted. The saved pointer goes back at the end so the
    // fixture's tear-down sees a started library.
    TopDesc* started = Lib().top;
    Lib().top = nullptr;
    {
        kel::testkit::ScriptedPrompts prompts;
        // The plain and group define calls each raise the same prompt, hence Times(2).
        prompts.Expect("DLL is not initialized.\nCall WGStart.").Reply(IDOK).Times(2);
        EXPECT_EQ(WGDefineDataSetPtr("early", x, y, 2), 0);
        EXPECT_EQ(WGDefineGroupDataSetPtr("early", x, y, 1, 2), 0);
    }
    EXPECT_EQ(WGGetLastError(), 6);
    Lib().top = started;
}

TEST_F(DataSetsTest, TheEighteenHundredthIsRefused)
{
    float x[1] = {0}, y[1] = {0};
    // This fills every number from 1 to PK_MAX_DATASETS. The ASSERT stops at the first number
    // handed out out of order.
    for (int n = 1; n <= PK_MAX_DATASETS; ++n)
        ASSERT_EQ(WGDefineDataSetPtr(("s" + std::to_string(n)).c_str(), x, y, 1), n);
    kel::testkit::ScriptedPrompts prompts;
    // The prompt is answered with IDYES, yet the define still returns 0.
    prompts.Expect("Too many data sets").Reply(IDYES);
    EXPECT_EQ(WGDefineDataSetPtr("one more", x, y, 1), 0);
    EXPECT_EQ(WGGetLastError(), 59);
}

TEST_F(DataSetsTest, BlocksShorterThanTheCountAreNotReadPastTheirEnd)
{
    kel::testkit::ScriptedPrompts prompts;
    // Each of the two short definitions below raises the prompt once.
    prompts.Expect("Wrong data set size - short").Reply(IDYES).Times(2);
    // X holds 4 values, Y only 3: the set keeps the 3 points both hold.
    HGLOBAL xh = Block({1, 2, 3, 4});
    HGLOBAL yh = Block({5, 6, 7});
    // A count of 4 is asked for, but the Y block holds 3 floats. The count falls to the number of
    // points both blocks can supply.
    const int n = WGDefineDataSet("short", xh, yh, 4);
    ASSERT_NE(n, 0);
    EXPECT_EQ(DataSetAt(n)->count, 3);
    // A group set needs count x members Y values.
    HGLOBAL gx = Block({1, 2});
    HGLOBAL gy = Block({1, 2, 3});
    // gy holds 3 floats at 2 per X, so only 1 whole point fits (3 / 2 rounded down), and gx could
    // hold 2.
    const int g = WGDefineGroupDataSet("short", gx, gy, 2, 2);
    EXPECT_EQ(DataSetAt(g)->count, 1);
    WGFreeDataSet(n, TRUE);
    WGFreeDataSet(g, TRUE);
    EXPECT_EQ(GlobalSize(xh), 0u); // freed with the set
}

TEST_F(DataSetsTest, CombSortMovesYWithX)
{
    // 12 points take the gap sequence 9, 11, 8, ... on the way down.
    std::vector<float> x = {5, 11, 2, 8, 0, 9, 3, 7, 10, 1, 6, 4};
    std::vector<float> y;
    // Y is ten times X, so the pairing can be checked after the sort.
    for (float v : x)
        y.push_back(v * 10);
    const int n = WGDefineDataSetPtr("sort", x.data(), y.data(), 12);
    // The set was defined over the caller's arrays, so the sort rearranges x and y themselves.
    // FALSE gives descending order, 11 down to 0.
    ASSERT_TRUE(WGSortDataX(n, FALSE));
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(x[i], 11 - i);
        EXPECT_EQ(y[i], x[i] * 10);
    }
    // TRUE sorts ascending by Y. Since y = 10x, x starts at 0 and y ends at 110.
    ASSERT_TRUE(WGSortDataY(n, TRUE));
    EXPECT_EQ(x.front(), 0);
    EXPECT_EQ(y.back(), 110);

    float gx[2] = {2, 1}, gy[6] = {1, 2, 3, 4, 5, 6};
    const int g = WGDefineGroupDataSetPtr("group", gx, gy, 2, 3);
    // A group set refuses a Y sort and leaves its arrays as they were.
    EXPECT_FALSE(WGSortDataY(g, TRUE));
    EXPECT_EQ(gx[0], 2);
    // An X sort moves each point's three Y values as one block. {1,2,3} and {4,5,6} swap, so gy
    // starts with 4 and ends with 3.
    ASSERT_TRUE(WGSortDataX(g, TRUE));
    EXPECT_EQ(gx[0], 1);
    EXPECT_EQ(gy[0], 4);
    EXPECT_EQ(gy[5], 3);
}

TEST_F(DataSetsTest, MarksStayInRangeAndGroupsIgnoreThem)
{
    // The negative y[1] shows that a bad point is left out of the minimum and maximum.
    float x[4] = {1, 2, 3, 4}, y[4] = {10, -20, 30, 40};
    const int n = WGDefineDataSetPtr("marks", x, y, 4);
    EXPECT_FALSE(WGMarkDataPoint(n, 4, TRUE)); // the count itself is out of range
    EXPECT_FALSE(WGIsDataPointGood(n, 4));
    // With points 1 and 3 bad, the range comes from points 0 and 2: Y from 10 to 30, X from 1 to
    // 3.
    EXPECT_TRUE(WGMarkDataPoint(n, 1, TRUE));
    EXPECT_TRUE(WGMarkDataPoint(n, 3, TRUE));
    EXPECT_FALSE(WGIsDataPointGood(n, 1));
    EXPECT_TRUE(WGIsDataPointGood(n, 2));
    float lo = 0, hi = 0;
    WGGetMinMaxY(n, &lo, &hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 30);
    WGGetMinMaxX(n, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    // FALSE marks the point good again.
    EXPECT_TRUE(WGMarkDataPoint(n, 3, FALSE));
    EXPECT_TRUE(WGIsDataPointGood(n, 3));
    // Points 1, 2, 0 and 3 are marked in turn, leaving no good point at all.
    for (int p : {1, 2})
        WGMarkDataPoint(n, p, TRUE);
    WGMarkDataPoint(n, 0, TRUE);
    WGMarkDataPoint(n, 3, TRUE);
    WGGetMinMaxX(n, &lo, &hi);
    EXPECT_EQ(lo, 1e21f); // no good point: the start values
    EXPECT_EQ(hi, -1e21f);

    float gy[8] = {};
    // On a group set a mark reports success but changes nothing.
    const int g = WGDefineGroupDataSetPtr("group", x, gy, 4, 2);
    EXPECT_TRUE(WGMarkDataPoint(g, 2, TRUE));
    EXPECT_TRUE(WGIsDataPointGood(g, 2));
}

TEST_F(DataSetsTest, CompressionByBlocks)
{
    std::vector<float> x(100), y(100);
    for (int i = 0; i < 100; ++i)
    {
        x[i] = static_cast<float>(i);
        y[i] = static_cast<float>(i % 7);
    }
    const int n = WGDefineDataSetPtr("raw", x.data(), y.data(), 100);
    // Method 1 averages each block of 10 points. Block b covers X b*10 to b*10+9, so its mean X is
    // b*10+4.5.
    const int mean = WGCompressData(n, 1, 10, 0, 0, "mean");
    ASSERT_NE(mean, 0);
    const std::vector<float> mx = Xs(mean);
    ASSERT_EQ(mx.size(), 10u);
    for (int b = 0; b < 10; ++b)
        EXPECT_FLOAT_EQ(mx[b], b * 10 + 4.5f);

    // Each case gives the method, factor, start and end passed to WGCompressData and the expected
    // arrays. In the cases below, method 0 keeps the first point of each block: y[10] = 3 and
    // y[20] = 6. The end is exclusive: 3 to 6 gives points 3, 4 and 5. For the mean of 20..24, X
    // is 22 and Y is (6+0+1+2+3)/5 = 2.4.
    struct Case
    {
        int method, factor, start, end;
        std::vector<float> x, y;
    };
    // 25 points 0..24 with y = x % 7 (0..6, 0..6, 0..6, 0..3).
    const Case cases[] = {
        {0, 10, 0, 0, {0, 10, 20}, {0, 3, 6}}, // the whole set keeps its last block
        {0, 10, 7, 7, {0, 10, 20}, {0, 3, 6}}, // equal ends anywhere mean the whole set
        {2, 10, 0, 0, {0, 10, 20}, {6, 6, 6}}, // maxima
        {3, 10, 0, 0, {0, 10, 20}, {0, 0, 0}}, // minima
        {1, 10, 20, 99, {22}, {2.4f}},         // an end beyond the set: 20..24
        {2, 1, 3, 6, {3, 4, 5}, {3, 4, 5}},    // factor 1 takes each point
    };
    std::vector<float> sx(25), sy(25);
    for (int i = 0; i < 25; ++i)
    {
        sx[i] = static_cast<float>(i);
        sy[i] = static_cast<float>(i % 7);
    }
    const int s = WGDefineDataSetPtr("small", sx.data(), sy.data(), 25);
    // Each result is a new set. It is freed after comparison so the set numbers do not pile up.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " factor " << c.factor << " from "
                                        << c.start << " to " << c.end);
        const int out = WGCompressData(s, c.method, c.factor, c.start, c.end, "out");
        ASSERT_NE(out, 0);
        EXPECT_EQ(Xs(out), c.x);
        EXPECT_EQ(Ys(out), c.y);
        WGFreeDataSet(out, TRUE);
    }
    // A factor of 0 returns the source set's own number instead of a new set.
    EXPECT_EQ(WGCompressData(s, 1, 0, 0, 0, "same"), s);

    // Only methods 0-3 exist.
    kel::testkit::ScriptedPrompts prompts;
    // Both out-of-range methods below raise this prompt, and the last error is read after the
    // second one.
    prompts.Expect("Illegal parameter for WGCompressData").Reply(IDYES).Times(2);
    EXPECT_EQ(WGCompressData(s, 9, 10, 0, 0, "nine"), 0);
    EXPECT_EQ(WGCompressData(s, -1, 10, 0, 0, "minus"), 0);
    EXPECT_EQ(WGGetLastError(), 30);

    // Bad points are left out of the blocks.
    WGMarkDataPoint(s, 0, TRUE);
    // Blocks are counted over good points only. The 24 good points 1..24 split into 1..10, 11..20
    // and 21..24, giving first X values 1, 11 and 21.
    const int good = WGCompressData(s, 0, 10, 0, 0, "good");
    EXPECT_EQ(Xs(good), (std::vector<float>{1, 11, 21}));
}

TEST_F(DataSetsTest, PastedTables)
{
    // The helper puts each case's text on the clipboard before the paste.
    kel::testkit::Clipboard clipboard;
    struct Case
    {
        const char* text;
        int count, per;
        std::vector<float> x, y;
    };
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", 2, 2, {1, 4}, {2, 3, 5, 6}},
        {"1\t2\r\n3\t4\r\n", 2, 1, {1, 3}, {2, 4}}, // CR LF counts once
        {"x y\n1 2\n3 4", 2, 1, {1, 3}, {2, 4}},    // the last row has no line end
        {"1 2", 1, 1, {1}, {2}},                    // a short text is a table too
        {"-1.5e2 .5\n+2 3E-1\n", 2, 1, {-150, 2}, {0.5f, 0.3f}},
    };
    // The first number of a row is X, and the remaining numbers are its Y values. Three columns
    // give per = 2, and the header row "x y" adds no point.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        clipboard.PutText(c.text);
        const int n = WGPasteDataSet("pasted");
        ASSERT_NE(n, 0);
        EXPECT_EQ(DataSetAt(n)->count, c.count);
        EXPECT_EQ(DataSetAt(n)->yPerX, c.per);
        EXPECT_EQ(Xs(n), c.x);
        EXPECT_EQ(Ys(n), c.y);
        WGFreeDataSet(n, TRUE);
    }

    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("No data in the Clipboard").Reply(IDOK).Times(2);
    // A single column supplies X with no Y, and the paste rejects it with the same prompt as text
    // that holds no numbers.
    clipboard.PutText("1\n2\n3\n"); // one column
    EXPECT_EQ(WGPasteDataSet("one"), 0);
    clipboard.PutText("no numbers here");
    EXPECT_EQ(WGPasteDataSet("none"), 0);
}

TEST_F(DataSetsTest, BindingCountsCurvesWithoutWrapping)
{
    float x[3] = {0, 1, 2}, y[3] = {0, 1, 4};
    const int n = WGDefineDataSetPtr("bound", x, y, 3);
    // 300 bindings go past what an 8-bit counter could hold.
    std::vector<FakePlot> plots(300);
    for (FakePlot& p : plots)
    {
        p.head.type = PK_TYPE_CURVE;
        // The graph is null here, and each attach returns 3.
        EXPECT_EQ(AttachDataSet(nullptr, &p.head, n), 3);
    }
    EXPECT_EQ(DataSetAt(n)->curves, 300);
    // A baseline is taken because the drop count before release is not pinned down.
    const int dropped = plots[0].dropped;
    for (FakePlot& p : plots)
        ReleaseDataSet(nullptr, &p.head);
    EXPECT_EQ(DataSetAt(n)->curves, 0);
    EXPECT_EQ(plots[0].link.number, 0);
    EXPECT_EQ(plots[0].dropped, dropped + 1); // its computed points go with the binding
}

TEST_F(DataSetsTest, ReconnectAndNearestPoint)
{
    float ax[4] = {0, 1, 2, 3}, ay[4] = {0, 10, 20, 30};
    float bx[3] = {0.4f, 1.6f, 2.5f}, by[3] = {5, 12, 19};
    const int a = WGDefineDataSetPtr("a", ax, ay, 4);
    const int b = WGDefineDataSetPtr("b", bx, by, 3);
    // The builder lambda runs while the graph is built. Each curve is bound before CommitObjDesc,
    // so the committed object already carries its set.
    PgDesc* page = MakePage("nearest");
    int curveA = 0, curveB = 0, box = 0;
    GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                              [&](GrDesc* g, HWND)
                              {
                                  for (int* number : {&curveA, &curveB})
                                  {
                                      ObjDesc* o = NewObjDesc(g, PK_TYPE_CURVE, 3);
                                      ASSERT_NE(o, nullptr);
                                      AttachDataSet(g, o, number == &curveA ? a : b);
                                      *number = CommitObjDesc(g);
                                  }
                                  // A box has no data set, so WGGetDataSet reports 0 for it.
                                  box = AddObject(g, kBox, RECT{0, 0, 10, 10});
                              });
    ASSERT_NE(box, 0);
    EXPECT_EQ(WGGetDataSet(graph, curveA), a);
    EXPECT_EQ(WGGetDataSet(graph, box), 0);

    // Each case is a search point and a mode, with the set number and point index expected. Mode 2
    // measures in the plane: (2.4, 19) is 0.1 from b's (2.5, 19) but about 1.08 from a's (2, 20).
    struct Case
    {
        float x, y;
        int mode;
        int set, index;
    };
    const Case cases[] = {
        {1.5f, 0, 0, b, 1},  // |X - 1.5|: 1.6 beats 1 and 2
        {0, 11, 1, a, 1},    // |Y - 11|: 10 ties 12, the first curve stands
        {2.4f, 19, 2, b, 2}, // the plane
        {2, 20, 7, a, 2},    // exact match only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        float px = 0, py = 0;
        int set = 0, index = -1;
        ASSERT_TRUE(WGGetNearestPoint(graph, c.x, c.y, c.mode, &px, &py, &set, &index));
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(index, c.index);
    }
    // Mode 7 with no point at (9, 9) fails, and the null outputs are accepted.
    EXPECT_FALSE(WGGetNearestPoint(graph, 9, 9, 7, nullptr, nullptr, nullptr, nullptr));
    // With b's 1.6 marked bad, a's 1 and 2 are both 0.5 from 1.5. Index 1 is returned, so the
    // earlier point wins the tie.
    WGMarkDataPoint(b, 1, TRUE);
    int index = 0, set = 0;
    WGGetNearestPoint(graph, 1.5f, 0, 0, nullptr, nullptr, &set, &index);
    EXPECT_EQ(set, a); // the bad point is passed over
    EXPECT_EQ(index, 1);

    // Rebinding curve A to b moves its count across: a drops to 0 and b rises to 2.
    EXPECT_EQ(WGReconnectDataSet(graph, curveA, b), 3);
    EXPECT_EQ(DataSetAt(a)->curves, 0);
    EXPECT_EQ(DataSetAt(b)->curves, 2);
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Bad data set handle").Reply(IDYES);
    // 77 was never defined as a set.
    WGReconnectDataSet(graph, curveA, 77);
    EXPECT_EQ(WGGetLastError(), 55);
    prompts.Expect("Illegal editing function for ").Reply(IDYES);
    // A box has no binding to swap, so the rebind is refused.
    WGReconnectDataSet(graph, box, a);
    EXPECT_EQ(WGGetLastError(), 29);
}

TEST_F(DataSetsTest, DataCursorFollowsItsAxes)
{
    PgDesc* page = MakePage("cursor");
    int vertical = 0, box = 0;
    GrDesc* graph =
        MakeGraph(page, 0, 0, 1, 1,
                  [&](GrDesc* g, HWND)
                  {
                      // The plot rectangle is fixed so the axis ranges map onto a known area.
                      g->plot = RECT{1000, 1000, 9000, 9000};
                      // Direction 1 is made first and becomes the default X axis, then direction 0
                      // becomes the default Y axis. Both span X 0..100 and Y 0..10.
                      for (int direction : {1, 0})
                      {
                          auto* axis = reinterpret_cast<AxisDesc*>(NewObjDesc(g, PK_TYPE_AXIS, 0));
                          axis->direction = static_cast<SHORT>(direction);
                          axis->xMin = 0;
                          axis->xMax = 100;
                          axis->yMin = 0;
                          axis->yMax = 10;
                          const int number = CommitObjDesc(g);
                          (direction ? g->defaultXAxis : g->defaultYAxis) = static_cast<SHORT>(number);
                      }
                      // The two cursors differ only in the third argument, 0 versus 3.
                      vertical = WGSetDataCursor(g, g->buildDc, 0, 0, 0, 10, 4, 0, 1);
                      box = WGSetDataCursor(g, g->buildDc, 3, 0, 0, 10, 4, 0, 1);
                  });
    ASSERT_NE(vertical, 0);
    ASSERT_NE(box, 0);
    EXPECT_EQ(WGGetObjectType(graph, vertical), PK_TYPE_DATACURSOR);
    EXPECT_FALSE(GetObjDesc(graph, vertical, nullptr)->visible); // hidden until moved

    WGMoveDataCursor(graph, vertical, 25, 5, TRUE);
    float x = 0, y = 0;
    WGGetObjectCoord(graph, vertical, &x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 0); // spans the Y range from its start
    EXPECT_TRUE(GetObjDesc(graph, vertical, nullptr)->visible);

    float bx1 = 0, by1 = 0;
    // The position is read before the move because only the difference is checked.
    WGGetObjectCoord(graph, box, &bx1, &by1, nullptr, nullptr);
    WGMoveDataCursor(graph, box, 50, 5, TRUE);
    float nx1 = 0, ny1 = 0;
    WGGetObjectCoord(graph, box, &nx1, &ny1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(nx1 - bx1, 50); // moved with its centre from (0, 0)
    EXPECT_FLOAT_EQ(ny1 - by1, 5);
    // Moving with FALSE hides the cursor.
    WGMoveDataCursor(graph, box, 50, 5, FALSE);
    EXPECT_FALSE(GetObjDesc(graph, box, nullptr)->visible);
}

} // namespace
} // namespace plotkit::test
