// Dynamic texts and message objects fed through their data sets: what is drawn incrementally must
// equal a full repaint, numbers take their own or a borrowed colour, messages follow the bit word.
#include "ScrollGraph.h"
#include "TrendkitFixture.h"
#include "testkit/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);   // palette 12
constexpr COLORREF kBlue = RGB(0x00, 0x00, 0xFF);  // palette 9
constexpr COLORREF kGreen = RGB(0x00, 0xFF, 0x00); // palette 10

// Counts pixels exactly equal to colour inside r, clipped to the image. The default rectangle is
// larger than any image, so it counts the whole picture. Exact equality is why the tests use pure
// palette colours.
int Count(const Image& image, COLORREF colour, RECT r = {0, 0, 100000, 100000})
{
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, image.height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, image.width); ++x)
            if (image.Pixel(x, y) == colour)
                ++n;
    return n;
}

class TextsTest : public TrendkitTest
{
protected:
    // The object's rectangle in device pixels.
    static RECT DeviceRect(GrDesc* graph, WORD number)
    {
        RECT r = GetObjDesc(graph, number, nullptr)->extent;
        LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

DynTextDesc* Text(GrDesc* graph, WORD number)
{
    return reinterpret_cast<DynTextDesc*>(GetObjDesc(graph, number, nullptr));
}

// Four refused calls, each with its own prompt: set 77 was never defined; value 3 does not exist
// in a three-value set; value 1 does not exist in a one-value set; and 9, given where the
// transparency test passes its scroll graph, names no object.
TEST_F(TextsTest, DynTextRefusesBadArgumentsAndSizesItself)
{
    const int slot = DefineSet(3);
    const int single = DefineSet(1);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("Bad data set handle - WRSetDynText").Reply(IDYES);
        prompts.Expect("Illegal parameter for  - WRSetDynText").Reply(IDYES).Times(2);
        prompts.Expect("Bad object handle - WRSetDynText").Reply(IDYES);
        RangedGraph(
            [&](GrDesc* g)
            {
                EXPECT_EQ(WRSetDynText(g, 77, 0, 0, 0, 0, 0, -1, 0, nullptr, 15, 0, 4, 1, 0, 0), 0);
                EXPECT_EQ(WRSetDynText(g, slot, 3, 0, 0, 0, 0, -1, 0, nullptr, 15, 0, 4, 1, 0, 0), 0);
                EXPECT_EQ(WRSetDynText(g, single, 1, 0, 0, 0, 0, -1, 0, nullptr, 15, 0, 4, 1, 0, 0), 0)
                    << "a one-value set has no value 1";
                EXPECT_EQ(WRSetDynText(g, slot, 0, 0, 0, 0, 0, -1, 0, nullptr, 15, 0, 4, 1, 9, 0), 0);
                // The cursor still stands where the empty graph left it, so no refused call added
                // an object.
                EXPECT_EQ(g->cursor, 2) << "nothing added";
            });
    }
    // Refused calls bind nothing, so the set's use count stays 0.
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 0);
    EXPECT_TRUE(exits.empty());

    WORD narrow = 0, wide = 0, one = 0, column = 0, row = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            // narrow and wide differ only in digits, 2 against 5. column and row both ask for all
            // values (-1) and differ in the 0 or 1 that follows the 15.
            narrow = WRSetDynText(g, slot, 0, 0.1f, 0.1f, 0, 0, 0, 1, nullptr, 15, 0, 2, 1, 0, 0);
            wide = WRSetDynText(g, slot, 0, 0.1f, 0.3f, 0, 0, 0, 1, nullptr, 15, 0, 5, 1, 0, 0);
            one = WRSetDynText(g, single, -1, 0.1f, 0.5f, 0, 0, 0, 1, nullptr, 15, 1, 4, 1, 0, 0);
            column = WRSetDynText(g, slot, -1, 0.5f, 0.1f, 0, 0, 0, 1, nullptr, 15, 0, 4, 1, 0, 0);
            row = WRSetDynText(g, slot, -1, 0.5f, 0.6f, 0, 0, 0, 1, nullptr, 15, 1, 4, 1, 0, 0);
        });
    ASSERT_TRUE(narrow && wide && one && column && row);
    EXPECT_EQ(Text(graph, one)->shown, 0) << "a one-value set shows its value, asked for all";
    // Digits 5 measure "-.0000", digits 2 "-.0".
    SIZE five{}, two{};
    // The wide text's font is selected into the build DC for measuring. Afterwards the system font
    // is selected back and the font it displaces is deleted.
    HFONT font = ConfigureText(graph, graph->buildDc, &Text(graph, wide)->font, 0);
    GetTextExtentPoint32A(graph->buildDc, "-.0000", 6, &five);
    GetTextExtentPoint32A(graph->buildDc, "-.0", 3, &two);
    DeleteObject(SelectObject(graph->buildDc, GetStockObject(SYSTEM_FONT)));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Text(graph, wide)->widest, five.cx);
    EXPECT_EQ(Text(graph, narrow)->widest, two.cx);
    const RECT c = Text(graph, column)->rt.head.extent, r = Text(graph, row)->rt.head.extent;
    // Three values in a column need more than three text heights; in a row, more than three of the
    // widest cells.
    EXPECT_GT(c.bottom - c.top, 3 * Text(graph, column)->textHeight) << "three rows";
    EXPECT_GT(r.right - r.left, 3 * Text(graph, row)->widest) << "three cells across";
    EXPECT_EQ(graph->realTimeCount, 5);
    // The four objects on slot count toward its use; the fifth is bound to single.
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 4);
}

TEST_F(TextsTest, DynTextFollowsItsSetLikeARepaint)
{
    const int slot = DefineSet(3);
    // Palette indices for red, blue and green. Each of the column's three values must appear in
    // its own colour.
    const int colours[] = {12, 9, 10};
    WORD column = 0, single = 0, row = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            column = WRSetDynText(g, slot, -1, 0.12f, 0.12f, 0, 0, 0, 1, colours, 15, 0, 6, 2, 0, 0);
            single = WRSetDynText(g, slot, 1, 0.5f, 0.12f, 0, 0, 0, 1, colours, 7, 1, 6, 1, 0, 2);
            row = WRSetDynText(g, slot, -1, 0.12f, 0.6f, 0, 0, 0, 1, colours, 15, 1, 6, 0, 0, 5);
        });
    ASSERT_TRUE(column && single && row);
    // Each stage changes some values and keeps others (1.5 stays, then 7), so redrawing after an
    // unchanged value is tested too.
    const float values[][3] = {{1.5f, -20.25f, 300}, {1.5f, 7, 8888.5f}, {-0.75f, 7, 1}};
    int stage = 0;
    for (const auto& v : values)
    {
        WRUpdateData(slot, v, graph);
        // Each stage must look like a full repaint, and is saved under its stage name.
        const Image shown = ExpectLikeRepaint(graph, "dyntext_" + std::to_string(stage++));
        const RECT box = DeviceRect(graph, column);
        EXPECT_GT(Count(shown, kRed, box), 0);
        EXPECT_GT(Count(shown, kBlue, box), 0);
        EXPECT_GT(Count(shown, kGreen, box), 0);
        EXPECT_GT(Count(shown, kRed, DeviceRect(graph, single)), 0) << "value 1 takes the first colour entry";
        EXPECT_EQ(Count(shown, kBlue, DeviceRect(graph, single)), 0);
    }
    EXPECT_EQ(Text(graph, single)->align, static_cast<UINT>(TA_CENTER | TA_BASELINE));

    // While flashing the numbers take the background colour.
    Text(graph, column)->rt.head.flash = 1;
    const Image flashing = Repainted(graph);
    EXPECT_EQ(Count(flashing, kRed, DeviceRect(graph, column)), 0);
    Text(graph, column)->rt.head.flash = 0;
}

// A number wider than the digits its box was made for is drawn whole; when the next, narrower one
// comes, nothing of the wide one stays beside it: the window shows what a repaint shows.
TEST_F(TextsTest, ANumberWiderThanItsBoxLeavesNothingBehindWhenItChanges)
{
    const int slot = DefineSet(2);
    WORD single = 0, column = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            single = WRSetDynText(g, slot, 0, 0.3f, 0.3f, 0, 0, 0, 1, nullptr, 7, 1, 2, 1, 0, 0);
            column = WRSetDynText(g, slot, -1, 0.3f, 0.6f, 0, 0, 0, 1, nullptr, 7, 0, 2, 1, 0, 0);
        });
    ASSERT_TRUE(single && column);
    // The boxes were made for 2 digits, so 12345.5 and -98765.5 overflow them. The narrower values
    // that follow must erase every trace of them.
    const float values[][2] = {{12345.5f, -98765.5f}, {-2.5f, 3}, {3, 4}, {150, -20}, {-20, 150}};
    int stage = 0;
    for (const auto& v : values)
    {
        WRUpdateData(slot, v, graph);
        ExpectLikeRepaint(graph, "dyntext_wide_" + std::to_string(stage++));
    }
}

TEST_F(TextsTest, TransparentTextIsRepaintedAndBorrowedColoursFollowTheTrace)
{
    const int slot = DefineSet(2);
    // Trace colours 12 and 10, red and green. The text has no colours of its own (-1), no
    // background (-1), and is tied to the scroll graph, so its numbers borrow the trace colours.
    const int pens[] = {12, 10};
    const int noColours[] = {-1};
    WORD scroll = 0, text = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            scroll = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, pens);
            text = WRSetDynText(g, slot, -1, 0.7f, 0.15f, 0, 0, 0, 1, noColours, -1, 0, 5, 1, scroll, 0);
        });
    ASSERT_TRUE(scroll && text);
    const float v[] = {12.5f, 80};
    WRUpdateData(slot, v, graph);
    RECT pending{};
    // A transparent box cannot erase its old digits itself, so the update must leave the window an
    // update region.
    EXPECT_TRUE(GetUpdateRect(graph->window, &pending, FALSE)) << "a transparent box is invalidated";
    const Image shown = ExpectLikeRepaint(graph, "dyntext_transparent");
    const RECT box = DeviceRect(graph, text);
    EXPECT_GT(Count(shown, kRed, box), 0);
    EXPECT_GT(Count(shown, kGreen, box), 0);
    // The same value again changes nothing and invalidates nothing.
    WRUpdateData(slot, v, graph);
    WRUpdateData(slot, v, graph);
    UpdateWindow(graph->window);
    WRUpdateData(slot, v, graph);
    EXPECT_FALSE(GetUpdateRect(graph->window, &pending, FALSE));
}

MessageDesc* Message(GrDesc* graph, WORD number)
{
    return reinterpret_cast<MessageDesc*>(GetObjDesc(graph, number, nullptr));
}

// Rows of 42 characters as the host passes them.
std::vector<char> Rows(std::initializer_list<const char*> texts)
{
    // Each row is RT_MESSAGE_MAX + 1 bytes, zero-filled. At most a whole row is copied, so a text
    // that fills its row has no terminator.
    std::vector<char> rows(texts.size() * (RT_MESSAGE_MAX + 1), '\0');
    size_t k = 0;
    for (const char* t : texts)
        std::memcpy(&rows[k++ * (RT_MESSAGE_MAX + 1)], t,
                    std::min<size_t>(std::strlen(t), RT_MESSAGE_MAX + 1));
    return rows;
}

TEST_F(TextsTest, MessageFollowsTheLowestBitOfItsWindow)
{
    const int slot = DefineSet(1);
    std::vector<char> rows = Rows({"Pumping", "Venting", "Baking", "Scanning"});
    // Red, blue and green for texts 0 to 2; the fourth text is never chosen in this test.
    const int colours[] = {12, 9, 10, 0};
    WORD number = 0, clear = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            // First bit 3 and four texts watch bits 3 to 6. clear differs only in its background
            // of -1.
            number = WRSetMessage(g, slot, 3, 0.2f, 0.2f, 0, 1, 15, 4, rows.data(), colours);
            clear = WRSetMessage(g, slot, 3, 0.2f, 0.5f, 0, 1, -1, 4, rows.data(), colours);
        });
    ASSERT_TRUE(number && clear);
    MessageDesc* m = Message(graph, number);
    // Before any bit word arrives, no text is chosen.
    EXPECT_EQ(m->current, -1);
    struct Case
    {
        WORD bits;
        int shown;
        COLORREF colour;
    };
    // For example, bits 4 and 6 together make bit 4 the lowest in the window, so text 4 - 3 = 1 is
    // shown, in blue. Bit 2 lies below the window and a word of 0 sets none, so both keep the last
    // text.
    const Case cases[] = {
        {1u << 3, 0, kRed},   {(1u << 4) | (1u << 6), 1, kBlue}, // the lowest set bit of the window wins
        {1u << 2, 1, kBlue}, // bits outside the window leave the last text
        {1u << 5, 2, kGreen}, {0, 2, kGreen},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        WRUpdateBinaryData(slot, c.bits, graph);
        const Image shown = ExpectLikeRepaint(graph, "message_" + std::to_string(c.bits));
        EXPECT_EQ(m->current, c.shown);
        EXPECT_EQ(Message(graph, clear)->current, c.shown);
        EXPECT_GT(Count(shown, c.colour, DeviceRect(graph, number)), 0);
        EXPECT_GT(Count(shown, c.colour, DeviceRect(graph, clear)), 0);
    }
}

TEST_F(TextsTest, MessageTextsAreKeptWithinTheirFieldAndTheBoxOnlyGrows)
{
    const int slot = DefineSet(1);
    // Twelve rows with no terminators at all, first bit 14. The count is cut to 8 and each text to
    // RT_MESSAGE_MAX characters, while the caller's buffer stays unchanged.
    std::vector<char> rows(12 * (RT_MESSAGE_MAX + 1), 'x'); // no terminators at all
    const std::vector<char> before = rows;
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g)
                   { number = WRSetMessage(g, slot, 14, 0.1f, 0.1f, 0, 1, 15, 12, rows.data(), nullptr); });
    ASSERT_NE(number, 0);
    MessageDesc* m = Message(graph, number);
    EXPECT_EQ(m->count, 8);
    EXPECT_EQ(rows, before) << "the caller's rows are not cut";
    EXPECT_EQ(std::strlen(m->messages[7].text), static_cast<size_t>(RT_MESSAGE_MAX));
    // With no colour table, every text's colour is 0.
    EXPECT_EQ(m->messages[0].color, 0);
    // Bits above 15 never arrive through the 16-bit word: only messages 0 and 1 can be chosen.
    WRUpdateBinaryData(slot, 0xFFFF, graph);
    EXPECT_EQ(m->current, 0);

    char* text = nullptr;
    int colour = -1;
    const RECT wide = m->rt.head.extent;
    // Row 0 becomes "ok" with colour 9 and reads back so. The box keeps its right edge rather than
    // shrinking to the shorter text.
    EXPECT_EQ(WRChangeMessage(graph, number, "ok", 9, 0), 1);
    EXPECT_EQ(WRGetMessageParams(graph, number, &text, &colour, 0), 1);
    EXPECT_STREQ(text, "ok");
    EXPECT_EQ(colour, 9);
    EXPECT_EQ(m->rt.head.extent.right, wide.right) << "a shorter text leaves the box";
    std::vector<char> small = Rows({"a"});
    WORD narrow = 0;
    // A second graph whose one-character message grows to a longer text, widening its box; the
    // result must still look like a repaint.
    GrDesc* other =
        WhiteGraph([&](GrDesc* g)
                   { narrow = WRSetMessage(g, slot, 0, 0.1f, 0.1f, 0, 1, 15, 1, small.data(), nullptr); });
    const RECT before2 = Message(other, narrow)->rt.head.extent;
    EXPECT_EQ(WRChangeMessage(other, narrow, "A much longer text than before", 12, 0), 1);
    EXPECT_GT(Message(other, narrow)->rt.head.extent.right, before2.right);
    ExpectLikeRepaint(other, "message_grown");

    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Illegal parameter for  - WRGetMessage").Reply(IDYES);
    prompts.Expect("Bad object handle - WRGetMessage").Reply(IDYES);
    prompts.Expect("Bad data set handle - WRSetMessage").Reply(IDYES);
    // Row 8 is beyond the count of 8, object 40 does not exist, and set 150 was never defined;
    // each fails with its own prompt.
    EXPECT_EQ(WRGetMessageParams(graph, number, &text, &colour, 8), 0);
    EXPECT_EQ(WRChangeMessage(graph, 40, "x", 1, 0), 0);
    RangedGraph([&](GrDesc* g)
                { EXPECT_EQ(WRSetMessage(g, 150, 0, 0, 0, -1, 0, -1, 1, small.data(), nullptr), 0); });
    EXPECT_TRUE(exits.empty());
}

// A message needs at least one text, and its first bit among the 16 the bit word carries.
TEST_F(TextsTest, AMessageWithoutTextsOrBeyondTheBitWordIsRefused)
{
    const int slot = DefineSet(1);
    std::vector<char> rows = Rows({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    const struct
    {
        int count, firstBit;
    } refused[] = {{0, 0}, {-1, 0}, {1, 30}, {8, -3}, {1, 16}};
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Illegal parameter for  - WRSetMessage").Reply(IDYES).Times(5);
    WORD nine = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            for (const auto& r : refused)
                EXPECT_EQ(
                    WRSetMessage(g, slot, r.firstBit, 0.1f, 0.1f, 0, 1, 15, r.count, rows.data(), nullptr), 0)
                    << r.count << " texts from bit " << r.firstBit;
            // Nine texts from bit 15 are accepted but keep only eight, and bit 15 alone chooses
            // text 0, "a".
            nine = WRSetMessage(g, slot, 15, 0.1f, 0.5f, 0, 1, 15, 9, rows.data(), nullptr);
        });
    EXPECT_EQ(prompts.Prompts().size(), 5u);
    ASSERT_NE(nine, 0) << "more than eight texts keep the first eight";
    EXPECT_EQ(Message(graph, nine)->count, 8);
    WRUpdateBinaryData(slot, 0x8000, graph);
    char* text = nullptr;
    EXPECT_EQ(Message(graph, nine)->current, 0);
    // A null colour pointer is accepted when only the text is asked for.
    EXPECT_EQ(WRGetMessageParams(graph, nine, &text, nullptr, 0), 1);
    EXPECT_STREQ(text, "a");
    EXPECT_TRUE(exits.empty());
}

// A page made smaller scales the real-time texts' fonts as it scales its own texts, so a read-out
// keeps its size beside its caption.
TEST_F(TextsTest, RealTimeTextsScaleWithThePageLikeItsOwnTexts)
{
    const int slot = DefineSet(1);
    std::vector<char> rows = Rows({"Pumping"});
    WORD message = 0, value = 0;
    int caption = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            // Arial 12 is set before the objects are made, so the caption and both real-time texts
            // start at 12 points.
            WGSetTextByName(0, "Arial", 12, 0);
            caption = WGTextNorm(g, g->buildDc, "Total Pressure", 0.1f, 0.05f, 0, 0);
            message = WRSetMessage(g, slot, 0, 0.5f, 0.05f, 0, 1, 15, 1, rows.data(), nullptr);
            value = WRSetDynText(g, slot, 0, 0.5f, 0.5f, 0.0f, 0.0f, 0, 1, nullptr, 15, 0, 6, 2, 0, 0);
        },
        8);
    ASSERT_TRUE(caption && message && value);
    RECT client{};
    GetClientRect(graph->page->window, &client);
    // The page window is shrunk to half its height and ResizePage is run on it. All three fonts
    // must then halve, from 12 to 6 points.
    SetWindowPos(graph->page->window, nullptr, 0, 0, client.right, client.bottom / 2,
                 SWP_NOMOVE | SWP_NOZORDER);
    ResizePage(graph->page->window, client.right, client.bottom / 2);
    EXPECT_EQ(WGGetFontSize(graph, caption), 6);
    EXPECT_EQ(WGGetFontSize(graph, message), 6);
    EXPECT_EQ(WGGetFontSize(graph, value), 6);
}

// The charting library's font accessors reach a real-time text's own font block, past the
// real-time head, and leave the rest of the record alone.
TEST_F(TextsTest, FontAccessorsReachTheFontOfRealTimeTexts)
{
    const int slot = DefineSet(1);
    std::vector<char> rows = Rows({"Pumping", "Venting"});
    WORD message = 0, alarm = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            WGSetTextByName(0, "Arial", 12, 0);
            message = WRSetMessage(g, slot, 0, 0.2f, 0.2f, 0, 1, 15, 2, rows.data(), nullptr);
            alarm = WRSetAlarmText(g, slot, 0, 0.2f, 0.5f, 0.6f, 0.0f, 0, 1, 15, "NORMAL", nullptr, 6, 0);
        });
    ASSERT_TRUE(message && alarm);
    for (WORD number : {message, alarm})
    {
        SCOPED_TRACE(number);
        // The update routine and data set are read from the real-time head before the font change.
        // If they are unchanged afterwards, the font write landed in the font block and not on the
        // head.
        auto* rt = reinterpret_cast<RtObjDesc*>(GetObjDesc(graph, number, nullptr));
        const RtUpdateProc update = rt->update;
        DynDataSetDesc* const set = rt->dataSet;
        EXPECT_EQ(WGGetFontSize(graph, number), 12);
        EXPECT_STREQ(WGGetFontName(graph, number), "Arial");
        // Size 7, weight 700 and underline 1 must each read back through the charting library's
        // own getters.
        ASSERT_TRUE(WGChangeFont(graph, number, "Arial", 7, 0, 700, 0, 1));
        EXPECT_EQ(WGGetFontSize(graph, number), 7);
        EXPECT_EQ(WGGetFontWeight(graph, number), 700);
        EXPECT_EQ(WGGetFontUnder(graph, number), 1);
        EXPECT_EQ(rt->update, update);
        EXPECT_EQ(rt->dataSet, set);
    }
    const float value = 1.0f;
    // The objects' update routines run once with the changed font.
    WRUpdateData(slot, &value, graph); // runs the objects' update routines
}

// The columns of a band of the image that hold anything but white: [first, last + 1), or an empty
// range when the band is blank.
std::pair<int, int> InkColumns(const Image& image, const RECT& band)
{
    // Starts with first past the band and last before it. A blank band then returns {band.right,
    // band.left}, a range whose end is not after its start.
    int first = band.right, last = band.left - 1;
    for (int y = std::max<int>(band.top, 0); y < std::min<int>(band.bottom, image.height); ++y)
        for (int x = std::max<int>(band.left, 0); x < std::min<int>(band.right, image.width); ++x)
            if (image.Pixel(x, y) != RGB(255, 255, 255))
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last + 1};
}

// A font change measures a real-time text again: its box gets the width an object made in that
// font gets, keeps the edge (or centre) its alignment names, and holds all a repaint draws of it.
TEST_F(TextsTest, AFontChangeMeasuresARealTimeTextAgain)
{
    // numbers feeds the dynamic texts and the message; alarms has a high limit of 50, so 12345.5
    // puts its alarm texts in alarm.
    const int numbers = DefineSet(1), alarms = DefineSet(1);
    WRSetAlarm(alarms, RT_ALARM_HIGH, 50, "HIGH PRESSURE");
    std::vector<char> rows = Rows({"Pumping down", "Venting"});
    // Which edge of its box a text must keep when its font changes.
    enum Kept
    {
        LEFT,
        RIGHT,
        CENTRE
    };
    const struct
    {
        const char* name;
        std::function<WORD(GrDesc*, float y)> make;
        Kept kept;
    } cases[] = {
        {"number in a column",
         [&](GrDesc* g, float y)
         { return WRSetDynText(g, numbers, 0, 0.45f, y, 0, y + 0.1f, -1, 0, nullptr, 15, 0, 6, 1, 0, 0); },
         RIGHT},
        {"number in a row",
         [&](GrDesc* g, float y)
         { return WRSetDynText(g, numbers, 0, 0.45f, y, 0, 0, -1, 0, nullptr, 15, 1, 6, 1, 0, 0); },
         CENTRE},
        {"alarm text centred",
         [&](GrDesc* g, float y)
         { return WRSetAlarmText(g, alarms, 0, 0.45f, y, 0, 0, -1, 0, 15, "NORMAL", nullptr, 6, 0); },
         CENTRE},
        {"alarm text to the right",
         [&](GrDesc* g, float y)
         { return WRSetAlarmText(g, alarms, 0, 0.45f, y, 0, 0, -1, 0, 15, "NORMAL", nullptr, 2, 0); },
         RIGHT},
        {"alarm text to the left",
         [&](GrDesc* g, float y)
         { return WRSetAlarmText(g, alarms, 0, 0.45f, y, 0, 0, -1, 0, 15, "NORMAL", nullptr, 0, 0); },
         LEFT},
        {"message",
         [&](GrDesc* g, float y)
         { return WRSetMessage(g, numbers, 0, 0.45f, y, -1, 0, 15, 2, rows.data(), nullptr); },
         LEFT},
    };
    // The same objects on a graph made in the small font and on one made in the large font.
    auto build = [&](int points, std::vector<WORD>& made)
    {
        WGSetTextByName(0, "Arial", points, 0);
        return WhiteGraph(
            [&](GrDesc* g)
            {
                // Six objects placed 0.13 apart, from 0.12 down to 0.77, so the bands measured
                // later do not overlap.
                float y = 0.12f;
                for (const auto& c : cases)
                {
                    made.push_back(c.make(g, y));
                    y += 0.13f;
                }
            });
    };
    std::vector<WORD> changed, reference;
    // The same objects made in 8 points (to be changed) and in 16 points (the reference for width
    // and ink).
    GrDesc* graph = build(8, changed);
    GrDesc* large = build(16, reference);
    const float number = 12345.5f;
    for (GrDesc* g : {graph, large})
    {
        WRUpdateData(numbers, &number, g);
        WRUpdateData(alarms, &number, g);
        // Bit 0 makes the message show its first text, so each object has text to draw before the
        // change.
        WRSetBit(numbers, 0, 1, g);
        Repainted(g);
    }

    std::vector<RECT> before;
    for (WORD n : changed)
    {
        before.push_back(GetObjDesc(graph, n, nullptr)->extent);
        // Every object in the 8-point graph is changed to 16-point Arial; each box's old extent is
        // kept first.
        ASSERT_TRUE(WGChangeFont(graph, n, "Arial", 16, 0, FW_NORMAL, 0, 0));
    }
    const Image shown = ExpectLikeRepaint(graph, "font_change");
    const Image wanted = Repainted(large);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const RECT r = GetObjDesc(graph, changed[i], nullptr)->extent;
        const RECT fresh = GetObjDesc(large, reference[i], nullptr)->extent;
        // The changed box must be exactly as wide as the same object made in 16 points.
        EXPECT_EQ(r.right - r.left, fresh.right - fresh.left);
        const RECT& old = before[i];
        if (cases[i].kept == LEFT)
            EXPECT_EQ(r.left, old.left);
        else if (cases[i].kept == RIGHT)
            EXPECT_EQ(r.right, old.right);
        else
            EXPECT_NEAR(r.left + r.right, old.left + old.right, 1);
        // All of the text is drawn, and inside the box.
        const auto ink = [](GrDesc* g, const Image& image, WORD n)
        {
            // The middle third of the box and a little to either side, clear of the axes: the
            // text's own line, beside no other.
            const RECT box = DeviceRect(g, n);
            // For example, a box 30 pixels high gives a third of 10, so rows top + 10 to bottom -
            // 10 are scanned from 50 pixels left of the box to 50 pixels right of it.
            const int third = (box.bottom - box.top) / 3;
            const RECT band{box.left - 50, box.top + third, box.right + 50, box.bottom - third};
            const auto [first, end] = InkColumns(image, band);
            // Returns the clear room on the left, the clear room on the right, and the width of
            // the ink.
            return std::tuple{first - box.left, box.right - end, end - first};
        };
        const auto [leftRoom, rightRoom, width] = ink(graph, shown, changed[i]);
        // Both rooms being 0 or more means all the ink lies within the box. The ink width must
        // match the reference drawing to within a pixel.
        EXPECT_GE(leftRoom, 0);
        EXPECT_GE(rightRoom, 0);
        EXPECT_NEAR(width, std::get<2>(ink(large, wanted, reference[i])), 1);
    }
}

} // namespace
} // namespace trendkit::test
