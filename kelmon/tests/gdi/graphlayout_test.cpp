// The graph-layout file of the real displays, offscreen: what a display's layout object writes is
// what its chart shows, a file read back and applied changes the chart, an item hides and shows its
// chart object, a write that fails is reported, and the P-vs-T legend keeps the place it was given
// when the page is built again.
#include "PvsTFixture.h"

#include "displays/AnalogDisplay.h"
#include "displays/BarDisplay.h"
#include "displays/LayoutFile.h"
#include "displays/LeakDisplay.h"
#include "displays/LibDisplay.h"
#include "displays/TableDisplay.h"
#include "model/AnalogData.h"
#include "testkit/Faults.h"
#include "testkit/SaveTargets.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"

#include <plotkit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using kel::testkit::ScriptedPrompts;
using kel::testkit::TempDir;

// Adds to the P-vs-T fixture the helpers the layout tests share: reading a written file, splitting
// it into item lines, reading an object's normalised box and sending mouse input to a graph
// window.
class GraphLayoutTest : public PvsTTest
{
protected:
    // Dereferences the display's layout pointer at once, so callers pass only displays that keep a
    // layout object.
    static CLayoutFile& Layout(CDisplay* d) { return *d->GetLayoutItems(); }

    static std::string ReadText(const std::filesystem::path& path)
    {
        // Read as bytes rather than through a text stream, so the CR LF pairs stay in the string
        // for ItemLines to split on.
        const std::vector<char> bytes = ReadBytes(path);
        return {bytes.begin(), bytes.end()};
    }

    // The lines after the two header lines, each without its CR LF.
    static std::vector<std::string> ItemLines(const std::string& text)
    {
        std::vector<std::string> lines;
        // Only a CR LF pair ends a line, and `at` steps past both characters. Text after the last
        // pair is not taken, so "H1\r\nH2\r\nA\r\nB" gives H1, H2 and A, and drops B.
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        // With fewer than two lines a failure is recorded, but the function still returns what it
        // found, with nothing erased.
        EXPECT_GE(lines.size(), 2u);
        if (lines.size() >= 2)
            lines.erase(lines.begin(), lines.begin() + 2);
        return lines;
    }

    static void Box(CDisplay* d, int object, float v[4])
    {
        // v gets x1, y1, x2, y2 in that order. A failed ASSERT here ends only this helper, so
        // every caller zeroes its array first and then sees zeros.
        ASSERT_NE(WGGetObjectCoordNorm(d->GetGraph(), object, &v[0], &v[1], &v[2], &v[3]), 0);
    }

    static std::string Name(CLayoutFile& layout, int index)
    {
        std::string name;
        // On failure the name is empty and a failure is recorded, so a name comparison fails
        // visibly instead of stopping the test.
        EXPECT_TRUE(layout.GetItemName(index, name));
        return name;
    }

    // The first text item of the layout (the P-vs-T display lists its legend first).
    static int FirstText(CLayoutFile& layout)
    {
        // Items whose object is 0 are passed over, as the written-file check passes over them. The
        // function returns -1 when no text item has an object, and callers assert on that.
        for (int i = 0; i < layout.GetCount(); ++i)
            if (dynamic_cast<CTextLayoutItem*>(layout.GetItem(i)) != nullptr &&
                layout.GetItem(i)->GetObject() != 0)
                return i;
        return -1;
    }

    // The legend's box on the graph, each corner to about a pixel.
    static void ExpectLegendAt(CPvsTDisplay* d, float x1, float y1)
    {
        float v[4] = {};
        Box(d, d->Objects().m_legend, v);
        // Only x1 and y1 are compared, so a legend that changes size but keeps its corner still
        // passes. Its visibility is checked as well.
        EXPECT_NEAR(v[0], x1, 0.005f);
        EXPECT_NEAR(v[1], y1, 0.005f);
        EXPECT_TRUE(WGIsObjectVisible(d->GetGraph(), d->Objects().m_legend));
    }

    // A mouse message at a normalised point of the display's graph window.
    static void Mouse(CDisplay* d, UINT message, float x, float y, WPARAM keys = 0)
    {
        HWND window = d->GetGraph()->window;
        RECT client{};
        GetClientRect(window, &client);
        // A client rectangle starts at 0, 0, so scaling by right and bottom maps 0..1 onto pixels.
        // For example, x 0.5 on a 640-pixel-wide client gives px 320, and the cast truncates.
        const int px = static_cast<int>(x * static_cast<float>(client.right));
        const int py = static_cast<int>(y * static_cast<float>(client.bottom));
        // SendMessage runs the window procedure before it returns, so the graph has handled each
        // step of a drag before the next one is sent.
        SendMessage(window, message, keys, MAKELPARAM(px, py));
    }

    // The user drags the legend by its middle so that its top left corner comes to (x1, y1).
    static void DragLegend(CPvsTDisplay* d, float x1, float y1)
    {
        float v[4] = {};
        Box(d, d->Objects().m_legend, v);
        // Grabbing the middle keeps the press inside the legend, and the target is the middle
        // shifted by the corner's offset. A box (0.7, 0.1, 0.9, 0.3) with target (0.3, 0.5) gives
        // from (0.8, 0.2) and to (0.4, 0.6).
        const float fromX = (v[0] + v[2]) / 2, fromY = (v[1] + v[3]) / 2;
        const float toX = fromX + (x1 - v[0]), toY = fromY + (y1 - v[1]);
        Mouse(d, WM_LBUTTONDOWN, fromX, fromY, MK_LBUTTON);
        // A halfway move, with the button flag held, comes between the press and the final
        // position.
        Mouse(d, WM_MOUSEMOVE, (fromX + toX) / 2, (fromY + toY) / 2, MK_LBUTTON);
        Mouse(d, WM_MOUSEMOVE, toX, toY, MK_LBUTTON);
        Mouse(d, WM_LBUTTONUP, toX, toY);
        Mouse(d, WM_LBUTTONDOWN, 0.99f, 0.99f, MK_LBUTTON); // a click elsewhere ends the activation
        Mouse(d, WM_LBUTTONUP, 0.99f, 0.99f);
    }

    // Each test gets a new fixture object, so this folder starts empty for each test; the
    // failing-write test relies on that when it counts the folder's entries.
    TempDir m_dir{"graphlayout-"};
};

// ---- Every display that keeps a layout

class EachDisplayLayout;

// One kind for the parameterised suite. The name labels the test instance, and make builds the
// display through the fixture that runs the test.
struct DisplayKind
{
    const char* name;
    CDisplay* (*make)(EachDisplayLayout& test);
};

// Lets gtest print a parameter by its name in failure output instead of dumping its bytes.
void PrintTo(const DisplayKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// Show is public so the factory lambdas in kKinds, which are not members, can reach the fixture's
// display construction.
class EachDisplayLayout : public GraphLayoutTest, public ::testing::WithParamInterface<DisplayKind>
{
public:
    // The display of the kind, built in the test view as the document's current display.
    template <class D, class... Args> D* Show(Args&&... args)
    {
        return DisplayTest::NewDisplay<D>(std::forward<Args>(args)...);
    }
    CKelDoc* Doc() { return m_doc; }
    CTable* Channels()
    {
        // The P-vs-T and table displays are built on the channel table, so Channels makes the
        // channels first.
        ThreeChannels();
        return m_doc->GetTable();
    }

protected:
    CDisplay* Make() { return GetParam().make(*this); }
};

// One entry per display kind that keeps a layout. The analog-based kinds take the document's
// analog settings record at the index shown, the leak kind takes the document's leak data, and
// P-vs-T and table take the channel table.
const DisplayKind kKinds[] = {
    {"Analog",
     [](EachDisplayLayout& t) -> CDisplay*
     { return t.Show<CAnalogDisplay>(t.Doc()->GetAnalogSettings(0), 0); }},
    {"Histogram",
     [](EachDisplayLayout& t) -> CDisplay* { return t.Show<CBarDisplay>(t.Doc()->GetAnalogSettings(2), 0); }},
    {"Library",
     [](EachDisplayLayout& t) -> CDisplay* { return t.Show<CLibDisplay>(t.Doc()->GetAnalogSettings(4), 0); }},
    {"Leak", [](EachDisplayLayout& t) -> CDisplay* { return t.Show<CLeakDisplay>(t.Doc()->GetLeakData()); }},
    {"PvsT", [](EachDisplayLayout& t) -> CDisplay* { return t.Show<CPvsTDisplay>(t.Channels(), 0); }},
    {"Table", [](EachDisplayLayout& t) -> CDisplay* { return t.Show<CTableDisplay>(t.Channels(), 0); }},
};

// The generator turns each kind's name into the instance suffix, for example
// Displays/EachDisplayLayout.AReadLayoutIsAppliedToTheChart/Leak. These names must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Displays, EachDisplayLayout, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<DisplayKind>& info) { return info.param.name; });

TEST_P(EachDisplayLayout, TheWrittenLayoutHoldsWhatTheChartShows)
{
    CDisplay* d = Make();
    ASSERT_NE(d->GetGraph(), nullptr);
    CLayoutFile& layout = Layout(d);
    ASSERT_GT(layout.GetCount(), 0);
    GrDesc* graph = d->GetGraph();
    // One text moved, recoloured and hidden on the chart itself: the file must follow the chart.
    const int first = FirstText(layout);
    ASSERT_GE(first, 0);
    const int moved = layout.GetItem(first)->GetObject();
    // 0.3125 and 0.6875 are exact binary fractions (5/16 and 11/16). The later check still allows
    // 1e-3 for however the file prints floats.
    WGChangeObjectCoordNorm(graph, moved, 0.3125f, 0.6875f, 0.0f, 0.0f);
    WGChangeTextColor(graph, moved, 5);
    WGShowObject(graph, moved, FALSE);

    const auto path = m_dir / "display.lay";
    // Write returns 1 on success and 0 on failure, as the failing-write test also shows.
    ASSERT_EQ(layout.Write(path.c_str()), 1);
    const std::string text = ReadText(path);
    // rfind starting at 0 can match only at position 0, which makes this a starts-with test on the
    // two header lines.
    ASSERT_EQ(text.rfind("#VarloLayout_File\r\n#Version 1\r\n", 0), 0u) << text;
    const std::vector<std::string> lines = ItemLines(text);

    // Groups: 1 is the name, 2 visibility, 3 to 6 the box, 7 the font name, 8 orientation, 9 size,
    // 10 weight, 11 text colour, 12 underline and 13 italic. Each line ends with a space before
    // its stripped CR LF.
    const std::regex textLine(
        R"re(^(\S+) Visible= ([01]) x1= (\S+) y1= (\S+) x2= (\S+) y2= (\S+) )re"
        R"re(FontName= "([^"]*)" FontOrientation= (-?\d+) FontSize= (-?\d+) )re"
        R"re(FontWeight= (-?\d+) TextColor= (-?\d+) Underlined= (-?\d+) Italic= (-?\d+) $)re");
    // There are two spaces before Type. Groups 1 (visibility), 2 to 5 (the box), 9 (font name), 10
    // (size) and 14 (background colour) are compared with the chart; the other groups only have to
    // match the pattern.
    const std::regex legendLine(
        R"re(^Legend Visible= ([01]) x1= (\S+) y1= (\S+) x2= (\S+) y2= (\S+)  Type= ([01]) )re"
        R"re(Placement= (-?\d+) Orientation= (-?\d+) FontName= "([^"]*)" FontSize= (-?\d+) )re"
        R"re(FontWeight= (-?\d+) Underlined= (-?\d+) Italic= (-?\d+) BackgndColor= (-?\d+) )re"
        R"re(Border= (-?\d+) BorderColor= (-?\d+) BorderStyle= (-?\d+) BorderWidth= (-?\d+) $)re");
    // A line is consumed only for an item with a chart object, in layout order, so the file must
    // hold exactly one line per such item, in that order.
    size_t line = 0;
    for (int i = 0; i < layout.GetCount(); ++i)
    {
        const int object = layout.GetItem(i)->GetObject();
        if (object == 0)
            continue;
        ASSERT_LT(line, lines.size());
        const std::string& l = lines[line++];
        SCOPED_TRACE(l);
        float box[4] = {};
        Box(d, object, box);
        std::smatch m;
        // A legend is recognised by its chart type, not its item name, and all four corners of its
        // box are compared. Text lines compare only x1 and y1.
        if (WGGetObjectType(graph, object) == PK_TYPE_LEGEND)
        {
            ASSERT_TRUE(std::regex_match(l, m, legendLine));
            EXPECT_EQ(std::stoi(m[1]), WGIsObjectVisible(graph, object));
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(std::stof(m[2 + k]), box[k], 1e-5f);
            EXPECT_EQ(m[9].str(), WGGetFontName(graph, object));
            EXPECT_EQ(std::stoi(m[10]), WGGetFontSize(graph, object));
            EXPECT_EQ(std::stoi(m[14]), WGGetLegendAreaColor(graph, object));
            continue;
        }
        ASSERT_TRUE(std::regex_match(l, m, textLine));
        EXPECT_EQ(m[1].str(), Name(layout, i));
        EXPECT_EQ(std::stoi(m[2]), WGIsObjectVisible(graph, object));
        EXPECT_NEAR(std::stof(m[3]), box[0], 1e-5f);
        EXPECT_NEAR(std::stof(m[4]), box[1], 1e-5f);
        EXPECT_EQ(m[7].str(), WGGetFontName(graph, object));
        EXPECT_EQ(std::stoi(m[8]), WGGetFontOrient(graph, object));
        EXPECT_EQ(std::stoi(m[9]), WGGetFontSize(graph, object));
        EXPECT_EQ(std::stoi(m[10]), WGGetFontWeight(graph, object));
        EXPECT_EQ(std::stoi(m[11]), WGGetTextColor(graph, object));
        EXPECT_EQ(std::stoi(m[12]), WGGetFontUnder(graph, object));
        EXPECT_EQ(std::stoi(m[13]), WGGetFontItal(graph, object));
        // Beyond matching the chart, every text line must carry a non-empty font name and a
        // positive size.
        EXPECT_FALSE(m[7].str().empty());
        EXPECT_GT(std::stoi(m[9]), 0);
        if (i == first)
        {
            EXPECT_EQ(m[2].str(), "0");
            EXPECT_NEAR(std::stof(m[3]), 0.3125f, 1e-3f);
            EXPECT_NEAR(std::stof(m[4]), 0.6875f, 1e-3f);
            EXPECT_EQ(m[11].str(), "5");
        }
    }
    // Any lines left over after the loop mean the file wrote items that have no chart object.
    EXPECT_EQ(line, lines.size());
}

TEST_P(EachDisplayLayout, ItsTextsAreRegisteredAsTextsInTheirOrder)
{
    // Every text of a display is a "Text" item (a name of its own each); the P-vs-T legend comes
    // first. The table's title is the one item of its page.
    const std::map<std::string, std::vector<std::string>> names = {
        {"Analog", {"Text", "Text2", "Text3", "Text4", "Text5"}},
        {"Histogram", {"Text", "Text2", "Text3", "Text4", "Text5"}},
        {"Library", {"Text", "Text2", "Text3", "Text4"}},
        {"Leak", {"Text", "Text2", "Text3", "Text4"}},
        {"PvsT", {"Legend", "Text", "Text2", "Text3"}},
        {"Table", {"Title"}},
    };
    CDisplay* d = Make();
    ASSERT_NE(d->GetGraph(), nullptr);
    CLayoutFile& layout = Layout(d);
    std::vector<std::string> listed;
    for (int i = 0; i < layout.GetCount(); ++i)
        listed.push_back(Name(layout, i));
    // The map key is the kind's name, so a kind missing from the map throws from at().
    EXPECT_EQ(listed, names.at(GetParam().name));

    // The histogram lists its scan counter right after the cursor read-out, before the titles.
    if (auto* bar = dynamic_cast<CBarDisplay*>(d))
    {
        // Object ids are compared rather than names, because names only number the texts and
        // cannot tell the scan counter from a title.
        const std::vector<int> objects = {bar->Objects().m_cursorReadout, bar->BarObjects().m_scanCounterText,
                                          bar->Objects().m_xTitle, bar->Objects().m_unitsLabel,
                                          bar->Objects().m_graphTitle};
        std::vector<int> registered;
        for (int i = 0; i < layout.GetCount(); ++i)
            registered.push_back(layout.GetItem(i)->GetObject());
        EXPECT_EQ(registered, objects);
    }
}

TEST_P(EachDisplayLayout, AReadLayoutIsAppliedToTheChart)
{
    CDisplay* d = Make();
    ASSERT_NE(d->GetGraph(), nullptr);
    CLayoutFile& layout = Layout(d);
    GrDesc* graph = d->GetGraph();
    const int index = FirstText(layout);
    ASSERT_GE(index, 0);
    const int object = layout.GetItem(index)->GetObject();
    // Two points above the current size, so a match afterwards can come only from the file.
    const int size = WGGetFontSize(graph, object) + 2;
    std::ostringstream file;
    // Only the chosen item appears in the file. It keeps the chart's font name and sets hidden,
    // corner (0.25, 0.625), weight 700, colour 4, and underline and italic on.
    file << "#VarloLayout_File\r\n#Version 1\r\n"
         << Name(layout, index) << " Visible= 0 x1= 0.25 y1= 0.625 x2= 0 y2= 1 FontName= \""
         << WGGetFontName(graph, object) << "\" FontOrientation= 0 FontSize= " << size
         << " FontWeight= 700 TextColor= 4 Underlined= 1 Italic= 1 \r\n";
    const auto path = m_dir / "edited.lay";
    // Binary mode writes the CR LF pairs as they are; text mode on Windows would turn each \n into
    // CR LF and so double the CR.
    std::ofstream(path, std::ios::binary) << file.str();
    // The objects the file says nothing of.
    struct Kept
    {
        int object;
        int visible;
        float box[4];
    };
    // This snapshot is taken before the read, so the loop after ApplyAll shows that items absent
    // from the file keep their visibility and corner.
    std::vector<Kept> others;
    for (int i = 0; i < layout.GetCount(); ++i)
        if (int other = layout.GetItem(i)->GetObject(); i != index && other != 0)
        {
            others.push_back({other, WGIsObjectVisible(graph, other), {}});
            Box(d, other, others.back().box);
        }

    // Read returns 1 on success. The chart is checked only after ApplyAll has run.
    ASSERT_EQ(layout.Read(path.c_str()), 1);
    layout.ApplyAll();
    for (const Kept& k : others)
    {
        SCOPED_TRACE(k.object);
        float now[4] = {};
        Box(d, k.object, now);
        EXPECT_EQ(WGIsObjectVisible(graph, k.object), k.visible);
        EXPECT_NEAR(now[0], k.box[0], 1e-3f);
        EXPECT_NEAR(now[1], k.box[1], 1e-3f);
    }
    float box[4] = {};
    Box(d, object, box);
    EXPECT_NEAR(box[0], 0.25f, 1e-3f);
    EXPECT_NEAR(box[1], 0.625f, 1e-3f);
    EXPECT_FALSE(WGIsObjectVisible(graph, object));
    EXPECT_EQ(WGGetFontSize(graph, object), size);
    EXPECT_EQ(WGGetFontWeight(graph, object), 700);
    EXPECT_EQ(WGGetTextColor(graph, object), 4);
    EXPECT_EQ(WGGetFontUnder(graph, object), 1);
    EXPECT_EQ(WGGetFontItal(graph, object), 1);
}

TEST_P(EachDisplayLayout, EachItemHidesAndShowsItsChartObject)
{
    CDisplay* d = Make();
    ASSERT_NE(d->GetGraph(), nullptr);
    CLayoutFile& layout = Layout(d);
    GrDesc* graph = d->GetGraph();
    // Every item, the legend included, is switched off and then on, and both the item's flag and
    // its chart object are checked after each call.
    for (int i = 0; i < layout.GetCount(); ++i)
    {
        const int object = layout.GetItem(i)->GetObject();
        SCOPED_TRACE(Name(layout, i));
        layout.SetItemVisible(i, FALSE);
        EXPECT_FALSE(layout.IsItemVisible(i));
        EXPECT_FALSE(WGIsObjectVisible(graph, object));
        layout.SetItemVisible(i, TRUE);
        EXPECT_TRUE(layout.IsItemVisible(i));
        EXPECT_TRUE(WGIsObjectVisible(graph, object));
    }
}

// ---- Failures and the P-vs-T legend

TEST_F(GraphLayoutTest, AWriteThatFailsIsReportedAndLeavesTheOldFileWhole)
{
    ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    const auto kept = m_dir / "kept.lay";
    // A good layout is written first, and its bytes are kept so they can be compared after the
    // failures.
    ASSERT_EQ(Layout(d).Write(kept.c_str()), 1);
    std::ifstream in(kept, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // More than 100 bytes, so the 40-byte limit below cuts a write of the same layout part way
    // through.
    ASSERT_GT(before.size(), 100u);
    const struct
    {
        std::filesystem::path path;
        const char* message;
        uint64_t room; // bytes a file may hold (0: no limit)
    } cases[] = {
        {m_dir / "no" / "such" / "folder.lay", "Failed to create file", 0},
        {kept, "Failed to write file", 40}, // a full disk half-way through
        // A name far too long to open: the message still names it whole.
        {m_dir / std::string(1300, 'n'), "Failed to create file", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.string());
        ScriptedPrompts prompts;
        prompts.Expect(c.message).Reply(IDOK);
        {
            // The limit exists only inside this block, is made only when room is non-zero, and is
            // gone before the prompts are checked.
            std::optional<kel::testkit::FileSizeLimit> limit;
            if (c.room != 0)
                limit.emplace(c.room);
            EXPECT_EQ(Layout(d).Write(c.path.c_str()), 0);
        }
        // Each failure shows exactly one prompt, and its text holds the full path, including the
        // 1300-character one.
        ASSERT_EQ(prompts.Prompts().size(), 1u);
        EXPECT_NE(prompts.Prompts()[0].text.find(c.path.string()), std::string::npos) << "the path is named";
    }
    std::ifstream again(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), before)
        << "the layout written before is still there, whole";
    // Only kept.lay may remain. The missing-folder case and the long name created nothing, and the
    // write cut short left only kept.lay, unchanged.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(GraphLayoutTest, ALayoutIsWrittenWhereALinkLeadsAndAFolderPipeOrDeviceIsRefused)
{
    ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    kel::testkit::ExpectSavesFollowLinksAndRefuseOddFiles(
        m_dir / "places", ".lay",
        [&](const std::string& path)
        {
            ScriptedPrompts prompts;
            // Every prompt is answered IDOK, however many appear.
            prompts.Expect("").Reply(IDOK).AnyTimes();
            const int written = Layout(d).Write(path.c_str());
            std::string shown;
            for (const kel::PromptRequest& box : prompts.Prompts())
                shown += box.text + "\n";
            // A write that returns 1 must show no prompt, and one that returns 0 must show at
            // least one, so the result and the messages agree.
            EXPECT_EQ(written == 1, shown.empty()) << shown;
            return shown;
        });
}

TEST_F(GraphLayoutTest, AFolderPipeOrDeviceIsRefusedAtOnceWhenALayoutIsRead)
{
    ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    const std::filesystem::path folder = m_dir / "odd.lay", pipe = m_dir / "pipe.lay",
                                device = m_dir / "device.lay";
    // The folder carries a .lay name so that only its type, not its extension, sets it apart. The
    // pipe and the device must be made, or the test stops.
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(kel::testkit::MakeFifo(pipe));
    ASSERT_TRUE(kel::testkit::MakeDevice(device));
    for (const std::filesystem::path& path : {folder, pipe, device})
    {
        SCOPED_TRACE(path.string());
        // A pipe opened as a stream would wait here for a writer.
        ScriptedPrompts prompts;
        // The expected text puts the path after a line break; Read must show that prompt once and
        // return 0.
        prompts.Expect("Failed to open file \n " + path.string()).Reply(IDOK);
        EXPECT_EQ(Layout(d).Read(path.c_str()), 0);
    }
}

TEST_F(GraphLayoutTest, TheLegendKeepsThePlaceItWasGivenWhenThePageIsBuiltAgain)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 30);
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // The plot's left edge anchors the cases' x positions, so both places lie inside the plot.
    WGGetPlotPos(d->GetGraph(), &left, &top, &right, &bottom);
    // Places in the plot well away from the upper right corner where the program puts the legend,
    // and from each other.
    const struct
    {
        const char* how;
        float x1, y1;
        void (*place)(CPvsTDisplay* d, float x1, float y1, const std::filesystem::path& dir);
    } cases[] = {
        {"dragged by the user", left + 0.05f, 0.5f,
         [](CPvsTDisplay* d, float x1, float y1, const std::filesystem::path&) { DragLegend(d, x1, y1); }},
        {"read from a layout file", left + 0.25f, 0.3f,
         [](CPvsTDisplay* d, float x1, float y1, const std::filesystem::path& dir)
         {
             std::ostringstream file;
             file << "#VarloLayout_File\r\n#Version 1\r\nLegend Visible= 1 x1= " << x1 << " y1= " << y1
                  << " x2= " << x1 + 0.1f << " y2= " << y1 + 0.1f
                  << "  Type= 0 Placement= 0 Orientation= 0 FontName= \""
                  << WGGetFontName(d->GetGraph(), d->Objects().m_legend)
                  << "\" FontSize= " << WGGetFontSize(d->GetGraph(), d->Objects().m_legend)
                  << " FontWeight= 400 Underlined= 0 Italic= 0 BackgndColor= 0 Border= 1 BorderColor= 0 "
                     "BorderStyle= 0 BorderWidth= 1 \r\n";
             const auto path = dir / "legend.lay";
             std::ofstream(path, std::ios::binary) << file.str();
             ASSERT_EQ(Layout(d).Read(path.c_str()), 1);
             Layout(d).ApplyAll();
         }},
    };
    // The cursor is incremented before each use, so the two cases put it at 15 and then at 20.
    float cursor = 10.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        float before[4] = {};
        Box(d, d->Objects().m_legend, before);
        // Summed distance over 0.15, so the 0.005 tolerance of ExpectLegendAt cannot pass before
        // the legend has moved.
        ASSERT_GT(std::fabs(before[0] - c.x1) + std::fabs(before[1] - c.y1), 0.15f);
        c.place(d, c.x1, c.y1, m_dir.path());
        ExpectLegendAt(d, c.x1, c.y1);

        // Rebuild must succeed, and the legend must still sit at the corner it was given.
        ASSERT_TRUE(d->Rebuild());
        ExpectLegendAt(d, c.x1, c.y1);
        // The cursor's read-out arranges the legend again: it stays where it was put.
        Feed(d, t, 0, 30);
        d->SetCursorX(cursor += 5.0f);
        // TrackMouseCursor must return 1 for the display's own graph, so the read-out is really
        // rearranged before the check.
        ASSERT_EQ(d->TrackMouseCursor(d->GetGraph(), 0, 0), 1);
        ExpectLegendAt(d, c.x1, c.y1);
    }
    // Keeps an image of the graph, with the legend at the last case's place.
    KeepGraph(d, "graphlayout_legend_kept");
}

TEST_F(GraphLayoutTest, ALegendItsLayoutHidesStaysHiddenUntilTheLayoutShowsIt)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 30);
    CLayoutFile& layout = Layout(d);
    // The P-vs-T layout lists the legend first, so index 0 below is the legend item.
    ASSERT_EQ(Name(layout, 0), "Legend");
    GrDesc* graph = d->GetGraph();
    float automatic[4] = {};
    // The box the program gave the legend, kept to compare once the legend is shown again.
    Box(d, d->Objects().m_legend, automatic);

    layout.SetItemVisible(0, FALSE);
    EXPECT_FALSE(WGIsObjectVisible(graph, d->Objects().m_legend));
    // The cursor's read-out and a refresh arrange the legend again and again.
    for (float x : {10.0f, 20.0f})
    {
        d->SetCursorX(x);
        ASSERT_EQ(d->TrackMouseCursor(graph, 0, 0), 1);
        // Each pass moves the cursor and then refreshes, and the hidden legend must survive both.
        d->RefreshReadout();
        EXPECT_FALSE(WGIsObjectVisible(graph, d->Objects().m_legend)) << "cursor at " << x;
    }
    std::ostringstream out;
    // WriteTo writes the layout to a stream, so the hidden state can be checked without a file.
    ASSERT_EQ(layout.WriteTo(out), 1);
    EXPECT_NE(out.str().find("Legend Visible= 0 "), std::string::npos) << out.str();

    layout.SetItemVisible(0, TRUE);
    EXPECT_TRUE(WGIsObjectVisible(graph, d->Objects().m_legend));
    float back[4] = {};
    Box(d, d->Objects().m_legend, back);
    // The tolerance here is 0.01, looser than the 0.005 used for a placed legend.
    EXPECT_NEAR(back[0], automatic[0], 0.01f) << "placed by the program again";
    EXPECT_NEAR(back[1], automatic[1], 0.01f);
}

} // namespace
