// The spectrum's chart editors end to end, on the analog display every new window starts with: the
// Graph menu's axis, label and title dialogs, the same dialogs from a double-click on the chart
// object, and the Units command from a click on the unit's name; with two windows open, an edit on
// the background window's display changes that window's document, not the active one, and the
// display dialogs' document helpers reach the document they are given, or else the active one.
#include "displays/AnalogDisplay.h"
#include "displays/DisplayDocument.h"
#include "KelmonE2eTest.h"
#include "model/AnalogData.h"

#include <plotkit.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;

class GraphEditorsTest : public kel::e2e::KelmonE2eTest
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        spectrum = dynamic_cast<CAnalogDisplay*>(doc->GetCurrentDisplay());
        ASSERT_NE(spectrum, nullptr) << "a new window shows the analog display";
        graph = spectrum->GetGraph();
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override
    {
        for (CKelDoc* d : {doc, other})
            if (d != nullptr)
                d->SetModifiedFlag(FALSE); // closes without asking
        KelmonE2eTest::TearDown();
    }

    // A double-click on a chart object where it is drawn, as the graph window gets it from the mouse.
    void DoubleClick(int object)
    {
        UiTest::Pump(); // the graph is drawn as it stands now
        const ObjDesc* o = GetObjDesc(graph, object, nullptr);
        ASSERT_NE(o, nullptr);
        POINT p{(o->extent.left + o->extent.right) / 2, (o->extent.top + o->extent.bottom) / 2};
        MapGraph(graph, graph->buildDc);
        LPtoDP(graph->buildDc, &p, 1);
        const LPARAM at = MAKELPARAM(p.x, p.y);
        HWND window = graph->window;
        ::SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ASSERT_EQ(WGGetSelObject(graph, nullptr, nullptr), object) << "the click lands on the object";
        ::SendMessage(window, WM_LBUTTONUP, 0, at);
        ::SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::SendMessage(window, WM_LBUTTONUP, 0, at);
    }

    static std::string Range(GrDesc* g, int axis)
    {
        float from = 0.0f, to = 0.0f, intercept = 0.0f;
        WGGetAxisRange(g, axis, &from, &to, &intercept);
        char text[64];
        std::snprintf(text, sizeof text, "%g..%g", from, to);
        return text;
    }
    static std::string Text(GrDesc* g, int object)
    {
        const char* text = WGGetString(g, object, 0);
        return text != nullptr ? text : "";
    }

    CKelDoc* doc = nullptr;
    CAnalogDisplay* spectrum = nullptr;
    GrDesc* graph = nullptr;
    CKelDoc* other = nullptr; // a second window's document, when a test opens one
};

TEST_F(GraphEditorsTest, EachGraphMenuEditorOpensItsDialogAndOnlyOkChangesTheChart)
{
    CAnalogDisplay* d = spectrum;
    kel::PromptFont courier;
    courier.face = "Courier New";
    courier.pointSize10 = 120;
    const struct
    {
        const char* what;
        UINT command;
        UINT dialog;
        int object; // the chart object whose double-click opens the same dialog
        std::function<void(DialogDriver&)> fill;
        std::function<void(ScriptedPrompts&)> inner; // a dialog the first one opens
        std::function<std::string()> chart;          // what the chart shows of the edit
        std::string edited;
        std::function<std::string()> kept; // what the settings keep of it
    } cases[] = {
        {"Y-Axis", ID_GRAPH_YAXIS, IDD_Y_AXIS, d->Objects().m_yAxis,
         [](DialogDriver& x)
         {
             x.SetText(IDC_AXIS_FROM, "1e-9");
             x.SetText(IDC_AXIS_TO, "1e-6");
         },
         nullptr, [&] { return Range(graph, d->Objects().m_yAxis); }, "1e-09..1e-06",
         [&]
         {
             char text[64];
             std::snprintf(text, sizeof text, "%g..%g", d->Settings()->m_pressureBottom,
                           d->Settings()->m_pressureTop);
             return std::string(text);
         }},
        {"Y-Axis Labels", ID_GRAPH_YAXIS_LABELS, IDD_AXIS_LABELS, d->Objects().m_yLabels,
         [](DialogDriver& x) { x.SetText(IDC_LABELS_PLACES, "3"); }, nullptr,
         [&] { return std::to_string(WGGetLabelsPrec(graph, d->Objects().m_yLabels)); }, "3",
         [&] { return std::to_string(d->Settings()->m_labelPrecision); }},
        {"X-Axis", ID_GRAPH_XAXIS, IDD_X_AXIS, d->Objects().m_xAxis,
         [](DialogDriver& x)
         {
             x.SetText(IDC_AXIS_FROM, "5");
             x.SetText(IDC_AXIS_TO, "20");
         },
         nullptr, [&] { return Range(graph, d->Objects().m_xAxis); }, "5..20", nullptr},
        {"X-Axis Labels", ID_GRAPH_XAXIS_LABELS, IDD_AXIS_LABELS, d->Objects().m_xLabels,
         [](DialogDriver& x) { x.Click(IDC_LABELS_FONTS); },
         [&](ScriptedPrompts& p) { p.Expect("", kel::PromptKind::Font).ReplyFont(courier); },
         [&]
         {
             const char* face = WGGetFontName(graph, d->Objects().m_xLabels);
             return std::string(face != nullptr ? face : "") + " " +
                    std::to_string(WGGetFontSize(graph, d->Objects().m_xLabels));
         },
         "Courier New 12",
         [&]
         {
             const CAnalogData::TextStyle& s = d->Settings()->m_textStyle[0];
             return std::string(s.face) + " " + std::to_string(s.size);
         }},
        // Graph Title and X-Axis Title are one command.
        {"Graph Title", ID_GRAPH_TITLE, IDD_TEXT_PARAMETERS, d->Objects().m_graphTitle,
         [](DialogDriver& x) { x.SetText(IDC_TEXT_STRING, "Chamber B"); }, nullptr,
         [&] { return Text(graph, d->Objects().m_graphTitle); }, "Chamber B",
         [&] { return std::string(d->Settings()->m_graphTitle); }},
        {"title text", ID_GRAPH_TITLE_TEXT, IDD_TEXT_PARAMETERS, d->Objects().m_titleText,
         [](DialogDriver& x) { x.SetText(IDC_TEXT_STRING, "Mass (amu)"); }, nullptr,
         [&] { return Text(graph, d->Objects().m_titleText); }, "Mass (amu)",
         [&] { return std::string(d->Settings()->m_xAxisTitle); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string before = c.chart();
        ASSERT_NE(before, c.edited);
        const std::string keptBefore = c.kept ? c.kept() : "";
        {
            ScriptedPrompts p;
            p.Expect(c.dialog).Drive([](DialogDriver& x) { x.Click(IDCANCEL); });
            Click(c.command);
        }
        EXPECT_EQ(c.chart(), before) << "Cancel changes nothing";
        if (c.kept)
        {
            EXPECT_EQ(c.kept(), keptBefore);
        }
        EXPECT_FALSE(doc->IsModified());

        {
            ScriptedPrompts p;
            p.Expect(c.dialog).Drive(
                [&](DialogDriver& x)
                {
                    c.fill(x);
                    x.Click(IDOK);
                });
            if (c.inner)
                c.inner(p);
            Click(c.command);
        }
        EXPECT_EQ(c.chart(), c.edited);
        if (c.kept)
        {
            EXPECT_EQ(c.kept(), c.edited) << "the settings keep it";
        }
        EXPECT_TRUE(doc->IsModified());
        doc->SetModifiedFlag(FALSE);

        // A double-click on the object opens the same dialog.
        {
            ScriptedPrompts p;
            p.Expect(c.dialog).Drive([](DialogDriver& x) { x.Click(IDCANCEL); });
            DoubleClick(c.object);
        }
        EXPECT_EQ(c.chart(), c.edited);
        EXPECT_FALSE(doc->IsModified());
    }
    Screenshot("kelmon_spectrum_edited.png");
}

TEST_F(GraphEditorsTest, ClickingTheUnitsNameOpensTheUnitsCommandAndTheChartTakesTheNewUnit)
{
    CAnalogData* s = spectrum->Settings();
    const std::string unit = Text(graph, spectrum->Objects().m_yTitle);
    ASSERT_EQ(unit, "Torr");
    const float top = s->m_pressureTop;

    // A double-click on the unit's name; mbar chosen in the Units dialog, which is left by button.
    const auto chooseMbar = [&](UINT button)
    {
        ScriptedPrompts p;
        p.Expect(IDD_GLOBAL_UNITS)
            .Drive(
                [button](DialogDriver& x)
                {
                    x.Check(IDC_UNITS_TORR, false);
                    x.Check(IDC_UNITS_MBAR);
                    x.Click(button);
                });
        DoubleClick(spectrum->Objects().m_yTitle);
    };
    chooseMbar(IDCANCEL);
    EXPECT_EQ(Text(graph, spectrum->Objects().m_yTitle), "Torr");
    EXPECT_EQ(s->m_pressureTop, top);
    EXPECT_FALSE(doc->IsModified());

    chooseMbar(IDOK);
    EXPECT_EQ(Text(graph, spectrum->Objects().m_yTitle), "mbar");
    EXPECT_NEAR(s->m_pressureTop, top * 1.33322f, top * 1e-4f) << "the axis is kept in the new unit";
    float from = 0.0f, to = 0.0f, intercept = 0.0f;
    WGGetAxisRange(graph, spectrum->Objects().m_yAxis, &from, &to, &intercept);
    EXPECT_GE(to, s->m_pressureTop) << "the chart shows the converted range";
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(GraphEditorsTest, AnEditOnTheBackgroundWindowsDisplayChangesItsOwnDocumentAndNotTheActiveOne)
{
    Click(ID_FILE_NEW, 200);
    other = GetActiveKelDoc();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, doc) << "the new window is the active one";
    auto* otherSpectrum = dynamic_cast<CAnalogDisplay*>(other->GetCurrentDisplay());
    ASSERT_NE(otherSpectrum, nullptr);
    ASSERT_FALSE(doc->IsModified());
    ASSERT_FALSE(other->IsModified());

    // Each edit is made on the first window's display, left by its dialog's OK.
    const struct
    {
        const char* what;
        UINT dialog;
        std::function<void(DialogDriver&)> fill;
        std::function<void()> edit;
    } cases[] = {
        {"the Y-axis dialog", IDD_Y_AXIS,
         [](DialogDriver& x)
         {
             x.SetText(IDC_AXIS_FROM, "1e-9");
             x.SetText(IDC_AXIS_TO, "1e-6");
         },
         [&] { spectrum->EditAxis(graph, spectrum->Objects().m_yAxis); }},
        {"the Units command from the unit's name", IDD_GLOBAL_UNITS,
         [](DialogDriver& x)
         {
             x.Check(IDC_UNITS_TORR, false);
             x.Check(IDC_UNITS_MBAR);
         },
         [&] { spectrum->EditTextObject(graph, spectrum->Objects().m_yTitle); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            ScriptedPrompts p;
            p.Expect(c.dialog).Drive(
                [&](DialogDriver& x)
                {
                    c.fill(x);
                    x.Click(IDOK);
                });
            c.edit();
        }
        EXPECT_TRUE(doc->IsModified()) << "the display's own document";
        EXPECT_FALSE(other->IsModified()) << "the active document";
        doc->SetModifiedFlag(FALSE);
    }
    EXPECT_EQ(Text(graph, spectrum->Objects().m_yTitle), "mbar");
    EXPECT_EQ(Text(otherSpectrum->GetGraph(), otherSpectrum->Objects().m_yTitle), "Torr");
}

TEST_F(GraphEditorsTest, TheDocumentHelpersReachTheDocumentGivenOrElseTheActiveOne)
{
    Click(ID_FILE_NEW, 200);
    other = GetActiveKelDoc();
    ASSERT_TRUE(other != nullptr && other != doc) << "the new window is the active one";

    MarkActiveDocumentModified();
    EXPECT_TRUE(other->IsModified());
    EXPECT_FALSE(doc->IsModified());
    MarkActiveDocumentModified(doc);
    EXPECT_TRUE(doc->IsModified());

    int active[3] = {-1, -1, -1}, got[3] = {-1, -1, -1};
    other->GetCursorStyle(&active[0], &active[1], &active[2]);
    GetDocumentCursorStyle(&got[0], &got[1], &got[2]);
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(active, active + 3));

    {
        ScriptedPrompts p;
        p.Expect(IDD_GLOBAL_UNITS)
            .Drive(
                [](DialogDriver& x)
                {
                    x.Check(IDC_UNITS_TORR, false);
                    x.Check(IDC_UNITS_MBAR);
                    x.Click(IDOK);
                });
        ApplyUnitsToActiveDocument();
    }
    auto* otherSpectrum = dynamic_cast<CAnalogDisplay*>(other->GetCurrentDisplay());
    ASSERT_NE(otherSpectrum, nullptr);
    EXPECT_EQ(Text(otherSpectrum->GetGraph(), otherSpectrum->Objects().m_yTitle), "mbar");
    EXPECT_EQ(Text(graph, spectrum->Objects().m_yTitle), "Torr");
}

} // namespace
