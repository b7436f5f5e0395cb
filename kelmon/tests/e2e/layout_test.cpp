// The texts of every display through the real application: each mode and split layout from its
// menu, filled as the scans fill it (a sweep of values, the read-outs, the logging labels, the
// time stamp of a viewed log), at the size a new window opens with, in the half of the view a
// split pane has, and after the user resizes the window. No text may overlap another or be cut.
#include "KelmonE2eTest.h"
#include "KelMessages.h"
#include "TextLayout.h"
#include "doc/ActiveView.h"

#include "displays/AnalogDisplay.h"
#include "displays/BarDisplay.h"
#include "displays/LeakDisplay.h"
#include "displays/PanelDisplay.h"
#include "displays/PvsTDisplay.h"
#include "displays/SplitDisplay.h"
#include "displays/TableDisplay.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "scans/AnalogScan.h"
#include "scans/ChannelScan.h"
#include "scans/LeakScans.h"
#include "testkit/PaintRecorder.h"
#include "testkit/ScriptedPrompts.h"
#include "win32/textfield.h"

#include <plotkit.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kel::testkit::UiTest;

// A spectrum with peaks over a noise floor, in Torr.
float Spectrum(float mass)
{
    float value = 2e-10f;
    for (auto [at, height] : {std::pair{2.0f, 3e-8f}, {18.0f, 4e-7f}, {28.0f, 2e-7f}, {44.0f, 1e-8f}})
        value += height * std::exp(-(mass - at) * (mass - at) / 0.03f);
    return value;
}

class DisplayLayoutTest : public kel::e2e::KelmonE2eTest
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        view = ActiveKelViewWindow();
        ASSERT_NE(view, nullptr);
        child = ::GetParent(view);
        ::GetWindowRect(child, &opened);
        ::MapWindowPoints(NULL, ::GetParent(child), reinterpret_cast<POINT*>(&opened), 2);

        // The user's set-up: every read-out shown, channels with the longest names a gas has.
        for (int i = 0; i < 5; ++i)
            doc->GetAnalogSettings(i)->m_alarmMessageShown = 1;
        CTable& t = *doc->GetTable();
        const char* names[] = {"Perfluorotributylamine", "Carbon Dioxide", "Nitrogen", "Water"};
        const int masses[] = {69, 44, 28, 18};
        for (int k = 0; k < 4; ++k)
        {
            CTableData& c = t.m_configured[k];
            kel::CopyToField(c.m_szGasName, names[k]);
            c.m_mass = masses[k];
            c.m_enabled = 1;
        }
        t.CollectEnabledChannels();
        t.m_displayWords[PvsTWords::kTotalShown] = 1;
        doc->GetCurrentDisplay()->Rebuild();
    }
    void TearDown() override
    {
        if (doc != nullptr)
            doc->SetModifiedFlag(FALSE); // closes without asking
        KelmonE2eTest::TearDown();
    }

    // The MDI child frame at width x height (0: as it opened).
    void Resize(int width, int height)
    {
        if (width == 0)
            ::SetWindowPos(child, NULL, opened.left, opened.top, opened.right - opened.left,
                           opened.bottom - opened.top, SWP_NOZORDER | SWP_NOACTIVATE);
        else
            ::SetWindowPos(child, NULL, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        UiTest::Pump();
    }

    // What the scans show on a display: a sweep or a run of readings, the total pressure, the
    // averaging and logging labels, the time stamp and counter of a viewed log, the cursor read-out.
    void Fill(CDisplay* d)
    {
        const auto send = [&](void* record) {
            ::SendMessage(view, WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record),
                          reinterpret_cast<LPARAM>(d));
        };
        CTable& t = *doc->GetTable();
        switch (d->GetKind())
        {
        case 1:
        {
            const CAnalogData& s = *static_cast<CAnalogDisplay*>(d)->Settings();
            for (int i = 0; i < s.m_pointCount; ++i)
            {
                const float mass = s.m_startMass + static_cast<float>(i) / s.m_pointsPerAmu;
                AnalogPointRecord point{mass, Spectrum(mass)};
                send(&point);
            }
            break;
        }
        case 5:
        {
            const CAnalogData& s = *static_cast<CBarDisplay*>(d)->Settings();
            for (int i = 0; i < s.m_pointCount; ++i)
            {
                float value = Spectrum(static_cast<float>(s.m_startMass + i));
                send(&value);
            }
            break;
        }
        case 3:
        case 6:
            for (int k = 0; k < t.m_activeCount; ++k)
            {
                ChannelPointRecord point{k, -1.23e-10f * static_cast<float>(k + 1)};
                send(&point);
            }
            break;
        case 4:
        {
            const int n = t.m_activeCount;
            std::vector<float> record(static_cast<size_t>(2 * n));
            for (int i = 0; i < 40; ++i)
            {
                d->m_nSampleCounter = i;
                for (int k = 0; k < n; ++k)
                {
                    record[k] = static_cast<float>(i);
                    record[n + k] = 1e-7f * (1.0f + 0.5f * std::sin(0.2f * i + k));
                }
                send(record.data());
            }
            break;
        }
        case 2:
            for (int i = 0; i < 40; ++i)
            {
                d->m_nSampleCounter = i;
                LeakPointRecord point{static_cast<float>(i), 2e-7f * (1.0f + 0.5f * std::sin(0.3f * i))};
                send(&point);
            }
            break;
        default:
            break;
        }
        float total = -1.23e-10f;
        d->ShowAlarmMessage(&total);
        d->ShowLogStatus(1, 100, 100);
        d->ShowLogProgress(10, 100, 100, 1);
        d->ShowInfoText(1, "Sep 28, 2024  10:22:31 PM");
        d->ShowScanCounter(1, 119, 120);
        d->TrackMouseCursor(d->GetGraph(), 0, 1);
        UiTest::Pump();
    }

    void FillShown()
    {
        CDisplay* shown = doc->GetCurrentDisplay();
        ASSERT_NE(shown, nullptr);
        if (auto* split = dynamic_cast<CSplitDisplay*>(shown))
        {
            ASSERT_NE(split->GetPane(0), nullptr);
            ASSERT_NE(split->GetPane(1), nullptr);
            Fill(split->GetPane(0));
            Fill(split->GetPane(1));
        }
        else
            Fill(shown);
    }

    // The view as the user sees it, as screenshots/layout_<name>.png (or in the folder
    // KEL_KEEP_SCREENSHOTS names) to look at.
    void Keep(const std::string& name)
    {
        const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS");
        const std::filesystem::path folder = keep != nullptr ? keep : "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(kel::testkit::SavePng(kel::testkit::CaptureWindow(view),
                                          (folder / ("layout_" + name + ".png")).string()));
    }

    // Every text reads as a whole repaint draws it: no update left a text cut short or drawn over
    // the one before.
    static void ExpectTextsAsRepainted(const kel::testkit::Image& updated,
                                       const kel::testkit::Image& repainted,
                                       const kel::e2e::TextLayout& texts)
    {
        ASSERT_EQ(updated.width, repainted.width);
        ASSERT_EQ(updated.height, repainted.height);
        for (const kel::e2e::DrawnText& text : texts.texts)
        {
            int differing = 0;
            for (LONG y = std::max<LONG>(text.box.top, 0);
                 y < std::min<LONG>(text.box.bottom, updated.height); ++y)
                for (LONG x = std::max<LONG>(text.box.left, 0);
                     x < std::min<LONG>(text.box.right, updated.width); ++x)
                    differing += updated.Pixel(x, y) != repainted.Pixel(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0) << "\"" << text.text << "\" as the updates left it";
        }
    }

    // The value labels beside and below a plot ("1.5x10", "-2.50", "4.0E-07", "00:01:15") smaller
    // than a reader can take in: a line under kReadablePixels pixels.
    static constexpr int kReadablePixels = 10;
    static std::vector<std::string> UnreadableLabels(const kel::e2e::TextLayout& texts)
    {
        const auto isLabel = [](const std::string& t)
        {
            size_t i = t[0] == '-' ? 1 : 0;
            const auto digits = [&]
            {
                const size_t from = i;
                while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
                    ++i;
                return i > from;
            };
            if (t.size() == 8 && t[2] == ':' && t[5] == ':')
                return true;
            if (!digits() || i >= t.size() || t[i] != '.')
                return false;
            ++i;
            if (!digits())
                return false;
            const std::string rest = t.substr(i);
            if (rest.empty() || rest == "x10")
                return true;
            if (rest[0] != 'E' && rest[0] != 'e')
                return false;
            i += rest.size() > 1 && (rest[1] == '-' || rest[1] == '+') ? 2 : 1;
            return digits() && i == t.size();
        };
        std::vector<std::string> small;
        for (const kel::e2e::DrawnText& text : texts.texts)
            if (!text.text.empty() && isLabel(text.text) && text.box.bottom - text.box.top < kReadablePixels)
                small.push_back("\"" + text.text + "\" is " + std::to_string(text.box.bottom - text.box.top) +
                                " pixels high");
        return small;
    }

    CKelDoc* doc = nullptr;
    HWND view = NULL;
    HWND child = NULL;
    RECT opened{};
};

TEST_F(DisplayLayoutTest, NoTextOfAnyDisplayOverlapsAnotherOrIsCutAtAnySize)
{
    const struct
    {
        const char* name;
        UINT mode;
        UINT split; // 0: the mode alone
    } layouts[] = {
        {"analog", ID_MODE_ANALOG, 0},
        {"histogram", ID_MODE_HISTOGRAM, 0},
        {"table", ID_MODE_TABLE, 0},
        {"pvst", ID_MODE_PVST, 0},
        {"leak", ID_MODE_LEAKTEST, 0},
        {"panel", ID_MODE_ANNUNCIATOR, 0},
        {"library", ID_MODE_LIBRARY, 0},
        {"split_analog", ID_MODE_ANALOG, ID_SPLIT_ANALOG},
        {"split_histogram", ID_MODE_HISTOGRAM, ID_SPLIT_HISTOGRAM},
        {"split_analog_table", ID_MODE_ANALOG, ID_SPLIT_TABLE},
        {"split_histogram_pvst", ID_MODE_HISTOGRAM, ID_SPLIT_PVST},
        {"split_pvst_table", ID_MODE_TABLE, ID_SPLIT_PVST},
        {"split_analog_library", ID_MODE_ANALOG, ID_SPLIT_LIBRARY},
    };
    const struct
    {
        const char* name;
        int width, height; // 0: as the window opened
        bool readable;     // a size a window has unless the user makes it smaller: every label readable
    } sizes[] = {{"default", 0, 0, true},
                 {"small", 560, 380, false},
                 {"large", 790, 700, false},
                 {"new_window", 800, 517, true}}; // as File > New opens it on a screen too large to fill

    prompts->Expect("").Reply(IDOK).AnyTimes();
    kel::testkit::PaintRecorder recorder;
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        Click(layout.mode, 100);
        if (layout.split != 0)
            Click(layout.split, 100);
        FillShown();
        // What the updates left on the screen, to hold against a whole repaint below.
        const kel::testkit::Image updated = kel::testkit::CaptureWindow(view);
        for (const auto& size : sizes)
        {
            SCOPED_TRACE(size.name);
            Resize(size.width, size.height);
            const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
            EXPECT_GT(texts.texts.size(), 3u);
            EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
            Keep(std::string(layout.name) + "_" + size.name);
            if (size.width == 0)
            {
                ExpectTextsAsRepainted(updated, kel::testkit::CaptureWindow(view), texts);
            }
            if (size.readable)
            {
                EXPECT_TRUE(UnreadableLabels(texts).empty()) << kel::e2e::Lines(UnreadableLabels(texts));
            }
        }
        Resize(0, 0);
    }
}

// A P-vs-T pane as it first shows, linear from 0 with a tick at every tenth, below a histogram in a
// window as File > New opens it: its pressure labels stay readable, on every other tick if need be.
TEST_F(DisplayLayoutTest, AFreshTrendPaneKeepsItsPressureLabelsReadable)
{
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_MODE_HISTOGRAM, 100);
    Click(ID_SPLIT_PVST, 100);
    kel::testkit::PaintRecorder recorder;
    for (const auto& [width, height] : {std::pair{800, 517}, std::pair{0, 0}})
    {
        SCOPED_TRACE(width);
        Resize(width, height);
        const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
        EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
        EXPECT_TRUE(UnreadableLabels(texts).empty()) << kel::e2e::Lines(UnreadableLabels(texts));
        // The digits' own ink, row by row over the label's box: a readable line of text has digits
        // 7 pixels high or more.
        const kel::testkit::Image shown = kel::testkit::CaptureWindow(view);
        int labels = 0;
        for (const kel::e2e::DrawnText& text : texts.texts)
        {
            if (text.text.size() < 4 || text.text.compare(text.text.size() - 3, 3, "x10") != 0)
                continue;
            ++labels;
            const DWORD background = shown.Pixel(text.box.left, text.box.top);
            int top = -1, bottom = -1;
            for (LONG y = text.box.top; y < text.box.bottom; ++y)
                for (LONG x = text.box.left; x < text.box.right; ++x)
                    if (shown.Pixel(x, y) != background)
                    {
                        top = top < 0 ? y : top;
                        bottom = y;
                        break;
                    }
            EXPECT_GE(bottom - top + 1, 7) << "\"" << text.text << "\" at " << text.box.top;
        }
        EXPECT_GT(labels, 6);
        Keep(std::string("fresh_trend_pane_") + std::to_string(width));
    }
}

// A long trend in a wide window: Full Scale and the History's Full Scale put their time labels on
// ticks far enough apart that none runs into the next.
TEST_F(DisplayLayoutTest, TheTrendsTimeLabelsStayApartAtFullScaleInAWideWindow)
{
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_MODE_PVST, 100);
    auto* d = dynamic_cast<CPvsTDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(d, nullptr);
    Resize(1600, 1000);
    const int n = doc->GetTable()->m_activeCount;
    std::vector<float> record(static_cast<size_t>(2 * n));
    for (int i = 0; i < 3000; ++i)
    {
        d->m_nSampleCounter = i;
        for (int k = 0; k < n; ++k)
        {
            record[k] = static_cast<float>(i);
            record[n + k] = 1e-7f * (1.0f + 0.5f * std::sin(0.01f * i + k));
        }
        ::SendMessage(view, WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record.data()),
                      reinterpret_cast<LPARAM>(d));
    }
    kel::testkit::PaintRecorder recorder;
    for (bool history : {false, true})
    {
        SCOPED_TRACE(history ? "history" : "live");
        if (history)
            Click(ID_HISTORY_SHOW, 100);
        Click(ID_VIEW_FULL_SCALE, 100);
        const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
        EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
        Keep(history ? "wide_trend_history_full_scale" : "wide_trend_full_scale");
    }
}

} // namespace

namespace
{

// A font the user picks in the font dialog a chart dialog opens: Arial at points.
kel::PromptFont Arial(int points)
{
    kel::PromptFont font;
    font.face = "Arial";
    font.weight = 700;
    font.pointSize10 = points * 10;
    return font;
}

TEST_F(DisplayLayoutTest, AFontEditOfTheSpectrumsTextsFitsThemAgain)
{
    const struct
    {
        const char* what;
        UINT command;
        UINT dialog;
        UINT fonts; // the dialog's button that opens the font dialog
        int points;
    } edits[] = {
        {"mass labels", ID_GRAPH_XAXIS_LABELS, IDD_AXIS_LABELS, IDC_LABELS_FONTS, 12},
        {"pressure labels", ID_GRAPH_YAXIS_LABELS, IDD_AXIS_LABELS, IDC_LABELS_FONTS, 14},
        {"mass title", ID_GRAPH_TITLE_TEXT, IDD_TEXT_PARAMETERS, IDC_TEXT_FONTS, 20},
        {"graph title", ID_GRAPH_TITLE, IDD_TEXT_PARAMETERS, IDC_TEXT_FONTS, 24},
    };
    kel::testkit::PaintRecorder recorder;
    for (UINT mode : {ID_MODE_ANALOG, ID_MODE_HISTOGRAM})
    {
        SCOPED_TRACE(mode == ID_MODE_ANALOG ? "analog" : "histogram");
        prompts.emplace();
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(mode, 100);
        FillShown();
        for (const auto& edit : edits)
        {
            SCOPED_TRACE(edit.what);
            {
                kel::testkit::ScriptedPrompts p;
                p.Expect(edit.dialog)
                    .Drive(
                        [&](kel::testkit::DialogDriver& d)
                        {
                            d.Click(edit.fonts);
                            d.Click(IDOK);
                        });
                p.Expect("", kel::PromptKind::Font).ReplyFont(Arial(edit.points));
                Click(edit.command, 100);
            }
            const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
            EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
        }
        Keep(std::string(mode == ID_MODE_ANALOG ? "analog" : "histogram") + "_fonts_edited");
        doc->SetModifiedFlag(FALSE);
    }
}

// A wide mass range on the histogram and library pages: at every window size the mass axis labels
// ticks between its ends, not only the first and last mass.
TEST_F(DisplayLayoutTest, AWideMassRangeIsLabelledBetweenItsEndsAtEverySize)
{
    prompts->Expect("").Reply(IDOK).AnyTimes();
    kel::testkit::PaintRecorder recorder;
    for (const auto& [mode, record] : {std::pair{ID_MODE_HISTOGRAM, 2}, std::pair{ID_MODE_LIBRARY, 4}})
    {
        SCOPED_TRACE(mode == ID_MODE_HISTOGRAM ? "histogram" : "library");
        Click(mode, 100);
        CAnalogData& s = *doc->GetAnalogSettings(record);
        s.m_startMass = 1;
        s.m_stopMass = 300;
        s.UpdateDerived();
        doc->GetCurrentDisplay()->Rebuild();
        FillShown();
        for (const auto& [width, height] : {std::pair{560, 373}, std::pair{0, 0}, std::pair{1200, 800}})
        {
            SCOPED_TRACE(width);
            Resize(width, height);
            const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
            EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
            std::vector<std::string> masses;
            for (const kel::e2e::DrawnText& text : texts.texts)
                if (!text.text.empty() && std::all_of(text.text.begin(), text.text.end(),
                                                      [](unsigned char c) { return std::isdigit(c) != 0; }))
                    masses.push_back(text.text);
            EXPECT_GT(masses.size(), 4u) << kel::e2e::Lines(masses);
            Keep(std::string("wide_range_") + (mode == ID_MODE_HISTOGRAM ? "histogram_" : "library_") +
                 std::to_string(width));
        }
        Resize(0, 0);
    }
}

TEST_F(DisplayLayoutTest, TheCursorReadOutFollowsTheMouseWithoutDrawingOverItsLastText)
{
    prompts->Expect("").Reply(IDOK).AnyTimes();
    kel::testkit::PaintRecorder recorder;
    for (UINT mode : {ID_MODE_ANALOG, ID_MODE_HISTOGRAM})
    {
        SCOPED_TRACE(mode == ID_MODE_ANALOG ? "analog" : "histogram");
        Click(mode, 100);
        CDisplay* display = doc->GetCurrentDisplay();
        ASSERT_NE(display, nullptr);
        Fill(display);
        ASSERT_TRUE(display->IsCursorShown());
        HWND graph = display->GetGraph()->window;
        RECT client{};
        ::GetClientRect(graph, &client);
        const int y = client.bottom / 2;
        // The user drags the cursor along the spectrum.
        std::string before;
        bool pressed = false;
        for (int x : {client.right / 4, client.right / 2, 3 * client.right / 4, client.right / 3})
        {
            SCOPED_TRACE(x);
            ::SendMessage(graph, pressed ? WM_MOUSEMOVE : WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            pressed = true;
            UiTest::Pump();
            const kel::testkit::Image moved = kel::testkit::CaptureWindow(view);
            const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
            EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
            ExpectTextsAsRepainted(moved, kel::testkit::CaptureWindow(view), texts);
            std::string readout;
            for (const kel::e2e::DrawnText& text : texts.texts)
                if (text.text.rfind("X", 0) == 0)
                    readout = text.text;
            EXPECT_NE(readout, before) << "the read-out follows the cursor";
            before = readout;
        }
        ::SendMessage(graph, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 3, y));
    }
}

TEST_F(DisplayLayoutTest, ThePanelsTitlesStandInTheMiddleOfTheirCells)
{
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_MODE_ANNUNCIATOR, 100);
    auto* panel = dynamic_cast<CPanelDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(panel, nullptr);
    kel::testkit::PaintRecorder recorder;
    for (int width : {0, 560})
    {
        SCOPED_TRACE(width);
        Resize(width, 380);
        const kel::e2e::TextLayout texts = kel::e2e::CheckTextLayout(view, recorder);
        EXPECT_TRUE(texts.faults.empty()) << kel::e2e::Lines(texts.faults);
        for (int i = 0; i < CPanelDisplay::kChannels; ++i)
        {
            SCOPED_TRACE(i);
            HWND cell = panel->Objects().m_graphs[i]->window;
            RECT client{};
            ::GetClientRect(cell, &client);
            ::MapWindowPoints(cell, view, reinterpret_cast<POINT*>(&client), 2);
            // The title is the cell's top text: written as it is, a gas name without blanks around
            // it and an unused channel's mark with its five leading ones, and centred across the cell.
            const kel::e2e::DrawnText* title = nullptr;
            for (const kel::e2e::DrawnText& text : texts.texts)
                if (text.window == cell && (title == nullptr || text.box.top < title->box.top))
                    title = &text;
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text,
                      WGGetString(panel->Objects().m_graphs[i], panel->Objects().m_titleCells[i], 0));
            if (title->text != "     Disabled")
            {
                EXPECT_NE(title->text.front(), ' ') << title->text;
                EXPECT_NE(title->text.back(), ' ') << title->text;
            }
            EXPECT_NEAR((title->box.left + title->box.right) / 2.0, (client.left + client.right) / 2.0, 2.0);
        }
    }
}

} // namespace
