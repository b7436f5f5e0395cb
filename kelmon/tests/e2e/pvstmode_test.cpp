// The pressure-versus-time mode through the real application and its menus, offscreen: Mode > P vs T
// on the simulated head, the trend running with its samples reaching the display, the history
// view moved back and resumed from the scan bar, Stop Now, the document saved, closed and opened
// again in the mode. The scan bar shown and hidden by View > Time Axis Bar, and the screenfuls of
// the trend its scroll bar shows, pixel by pixel.
#include "app/ScanBar.h"
#include "displays/AnalogDisplay.h"
#include "displays/PvsTDisplay.h"
#include "displays/SplitDisplay.h"
#include "head/KELDummyHead.h"
#include "KelMessages.h"
#include "KelmonE2eTest.h"
#include "ScanBarSteps.h"
#include "model/Table.h"
#include "scans/PvsTScan.h"
#include "scans/SplitScan.h"
#include "settings/AppSettings.h"
#include "tests/PvsTTrace.h"
#include "tests/TextLogRows.h"
#include "testkit/FakeClock.h"
#include "view/KelView.h"
#include "win32/textfield.h"

#include <plotkit.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using kel::testkit::UiTest;

class PvsTModeTest : public kel::e2e::KelmonE2eTest
{
protected:
    static CPvsTDisplay* Display(CKelDoc* doc)
    {
        return dynamic_cast<CPvsTDisplay*>(doc->GetCurrentDisplay());
    }

    // Oxygen and water beside the table's nitrogen, in table slots 2 and 3.
    static void AddChannels(CTable& t)
    {
        const char* names[] = {"Oxygen", "Water"};
        const int masses[] = {32, 18};
        for (int i = 0; i < 2; ++i)
        {
            CTableData& c = t.m_configured[i + 1];
            kel::CopyToField(c.m_szGasName, names[i]);
            c.m_mass = masses[i];
            c.m_enabled = 1;
        }
        t.CollectEnabledChannels();
    }

    // ---- The scan bar, as the user works it

    CScanBar& Bar() { return Frame()->GetScanBar(); }
    kel::e2e::ScanBarSteps BarSteps() { return {app, Bar()}; }
    HWND BarItem(int id) { return BarSteps().Item(id); }
    void Idle() { BarSteps().Idle(); }
    void ClickBar(int id) { BarSteps().Click(id); }
    void KeyOnScrollBar(UINT vk) { BarSteps().Key(vk); }
    // The thumb dragged to a position and let go: what the scroll bar tells the bar.
    void DragThumbTo(int pos)
    {
        Idle();
        HWND scroll = BarItem(IDC_SCANBAR_SCROLL);
        ASSERT_TRUE(::IsWindowEnabled(scroll));
        ::SendMessage(Bar().GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos),
                      reinterpret_cast<LPARAM>(scroll));
        ::SendMessage(Bar().GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos),
                      reinterpret_cast<LPARAM>(scroll));
        ::SendMessage(Bar().GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                      reinterpret_cast<LPARAM>(scroll));
        Idle();
    }
    int Thumb() { return BarSteps().Thumb(); }
    // Whether the menu that holds the command shows its check mark, opened as the user opens it.
    bool MenuChecks(UINT id)
    {
        HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
            if (HMENU sub = ::GetSubMenu(bar, i);
                sub && ::GetMenuState(sub, id, MF_BYCOMMAND) != static_cast<UINT>(-1))
            {
                Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
                return (::GetMenuState(sub, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
            }
        ADD_FAILURE() << "no menu holds " << id;
        return false;
    }
    static CRect ScreenRect(HWND window)
    {
        CRect rect;
        ::GetWindowRect(window, &rect);
        return rect;
    }
};

// The bar as the user sees it: across the main window below the toolbars, the instrument windows'
// area below it, its buttons, label and scroll bar whole and apart.
void ExpectScanBarLaidOut(CMainFrame* frame, CScanBar& bar)
{
    CRect client;
    frame->GetClientRect(&client);
    frame->ClientToScreen(&client);
    const CRect strip = [&]
    {
        CRect r;
        bar.GetWindowRect(&r);
        return r;
    }();
    EXPECT_EQ(strip.left, client.left);
    EXPECT_EQ(strip.right, client.right);
    CRect tools;
    frame->GetMainToolBar().GetWindowRect(&tools);
    EXPECT_GE(strip.top, tools.bottom) << "below the toolbars";
    CRect mdi;
    ::GetWindowRect(frame->m_hWndMDIClient, &mdi);
    EXPECT_EQ(mdi.top, strip.bottom) << "the instrument windows start below the bar";

    std::vector<std::pair<std::string, CRect>> items;
    for (HWND child = ::GetWindow(bar.GetSafeHwnd(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
    {
        char text[64] = {};
        ::GetWindowText(child, text, sizeof text);
        CRect r;
        ::GetWindowRect(child, &r);
        items.emplace_back(std::to_string(::GetDlgCtrlID(child)) + " " + text, r);
        EXPECT_TRUE(::IsWindowVisible(child)) << text;
        EXPECT_GE(r.left, strip.left) << text;
        EXPECT_LE(r.right, strip.right) << text;
        EXPECT_GE(r.top, strip.top) << text;
        EXPECT_LE(r.bottom, strip.bottom) << text;
    }
    // The label's words stand whole in its box: the ink keeps off its last column and row.
    HWND label = ::FindWindowEx(bar.GetSafeHwnd(), NULL, "STATIC", "History");
    ASSERT_NE(label, nullptr);
    const kel::testkit::Image picture = kel::testkit::CaptureWindow(bar.GetSafeHwnd());
    CRect box;
    ::GetWindowRect(label, &box);
    box.OffsetRect(-strip.left, -strip.top);
    const auto ink = [&](int x, int y)
    {
        const DWORD c = picture.Pixel(x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100;
    };
    int inked = 0, atEdge = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (ink(x, y))
            {
                ++inked;
                atEdge += x == box.right - 1 || y == box.bottom - 1;
            }
    EXPECT_GT(inked, 20) << "the label is drawn";
    EXPECT_EQ(atEdge, 0) << "the label's text is cut";
    EXPECT_EQ(items.size(), 6u) << "four buttons, the label and the scroll bar";
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
        {
            CRect overlap;
            EXPECT_FALSE(overlap.IntersectRect(&items[i].second, &items[j].second))
                << items[i].first << " and " << items[j].first;
        }
}

TEST_F(PvsTModeTest, TheTrendRunsOnSoft0ItsHistoryIsBrowsedAndTheModeComesBackFromItsFile)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    CTable& table = *doc->GetTable();
    AddChannels(table);
    // A short screen, so that the history view (which needs a full screen) opens after a few samples.
    table.m_timePoints = 8;
    ASSERT_EQ(table.m_activeCount, 3);

    // Mode > P vs T: the trend display over the table and its scan.
    Click(ID_MODE_PVST, 200);
    CPvsTDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetKind(), 4);
    EXPECT_EQ(display->GetTable(), doc->GetTable());
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    EXPECT_EQ(doc->GetCurrentScan()->GetScanKind(), kPvsTKind);
    EXPECT_EQ(doc->GetModeWords().mode, kModePvsT);
    ASSERT_NE(display->Objects().m_legend, 0);
    for (int line = 1; line <= 3; ++line) // 0 is the title
        EXPECT_STREQ(WGGetString(display->GetGraph(), display->Objects().m_legend, line),
                     table.m_active[line - 1].m_szGasName);

    // The trend: the samples reach the display, one time and value per channel each.
    doc->GetLogSettings(kPvsTKind).m_folder = files.path().string().c_str();
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetHistoryCount() >= 10; }, kel::e2e::kHangMs));
    ASSERT_EQ(display->ChannelValues().size(), 3u);
    for (const auto& values : display->ChannelValues())
    {
        ASSERT_FALSE(values.empty());
        EXPECT_GT(values.back(), 0.0f);
    }
    EXPECT_GT(display->XValues().back(), display->XValues().front());
    float latest[4 * CTable::kChannels] = {};
    display->GetLastData(latest);
    EXPECT_GT(latest[3 + 1], 0.0f) << "the newest oxygen sample is in the trend's data set";

    // History, from the scan bar: frozen at the newest sample by its History button, moved back
    // by its scroll bar, then live again by its Resume button. (The start's clear gave the table its
    // default screen length; the trace keeps the 8 samples it was built with, which the bar pages by.)
    table.m_timePoints = 8;
    Click(ID_VIEW_TIME_AXIS_BAR);
    ClickBar(IDC_SCANBAR_HISTORY);
    EXPECT_NE(display->IsHistoryShown(), 0);
    KeyOnScrollBar(VK_PRIOR);
    EXPECT_LT(Thumb(), CScanBar::kScrollMax);
    EXPECT_NE(display->IsHistoryShown(), 0);
    const int before = display->GetHistoryCount();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetHistoryCount() > before; }, kel::e2e::kHangMs))
        << "sampling goes on while the history is shown";
    ClickBar(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    EXPECT_EQ(Thumb(), CScanBar::kScrollMax);

    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    UiTest::Pump(100);
    UpdateWindow(display->GetGraph()->window);
    Screenshot("kelmon_pvst.png");

    // Saved, closed, opened: the mode, the table and the trend come back.
    const int held = display->GetHistoryCount();
    const auto path = files / "trend.kel";
    SaveAs(doc, path);
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetModeWords().mode, kModePvsT);
    CPvsTDisplay* back = Display(opened);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTable(), opened->GetTable());
    const CTable& loaded = *opened->GetTable();
    ASSERT_EQ(loaded.m_activeCount, 3);
    EXPECT_STREQ(loaded.m_active[1].m_szGasName, "Oxygen");
    EXPECT_EQ(loaded.m_active[2].m_mass, 18);
    EXPECT_EQ(back->GetHistoryCount(), held);
}

// History from the first sample: before the trend fills its screen the History button holds the
// trend still (the samples taken meanwhile are not drawn and the time axis stays), and Resume draws
// every one of them.
TEST_F(PvsTModeTest, HistoryHoldsTheTrendFromItsFirstSampleAndResumeDrawsTheSamplesTakenMeanwhile)
{
    kel::testkit::FakeClock clock(5000000);
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    CTable& table = *doc->GetTable();
    ASSERT_EQ(table.m_timePoints, 301);
    constexpr float kPeriod = 2.0f;
    table.m_currentPeriod = kPeriod;
    Click(ID_MODE_PVST, 200);
    CPvsTDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    Click(ID_GRAPH_LINEAR);
    if (display->IsLegendShown())
        Click(ID_VIEW_LEGENDS);
    const auto value = [](int i) { return 2e-7f * (1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i))); };
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    const uint64_t start = clock.Now();
    auto feed = [&](int first, int count)
    {
        for (int i = first; i < first + count; ++i)
        {
            clock.Set(start + static_cast<uint64_t>(i) * 2000);
            float record[2] = {static_cast<float>(i) * kPeriod, value(i)};
            display->m_nSampleCounter = i;
            view->SendMessage(WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record),
                              reinterpret_cast<LPARAM>(static_cast<CDisplaySink*>(display)));
        }
    };
    // The first sample, History: held.
    feed(0, 1);
    Click(ID_VIEW_TIME_AXIS_BAR);
    ClickBar(IDC_SCANBAR_HISTORY);
    EXPECT_NE(display->IsHistoryShown(), 0) << "History holds the trend from its first sample";
    EXPECT_TRUE(::IsWindowEnabled(BarItem(IDC_SCANBAR_RESUME)));
    ClickBar(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);

    // 200 samples, two thirds of a screen: History holds them, 60 more are taken meanwhile.
    feed(1, 199);
    float from = 0, to = 0, unused = 0;
    WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &from, &to, &unused);
    ClickBar(IDC_SCANBAR_HISTORY);
    ASSERT_NE(display->IsHistoryShown(), 0);
    feed(200, 60);
    Idle();
    EXPECT_EQ(display->GetHistoryCount(), 260) << "the samples taken meanwhile are kept";
    EXPECT_NE(display->IsHistoryShown(), 0);
    float heldFrom = 0, heldTo = 0;
    WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &heldFrom, &heldTo, &unused);
    EXPECT_FLOAT_EQ(heldFrom, from);
    EXPECT_FLOAT_EQ(heldTo, to);
    kel::kelmontest::ExpectTraceShowsSamples(display, value, kPeriod, 199);
    UpdateWindow(Frame()->GetSafeHwnd());
    Screenshot("kelmon_pvst_held.png");

    // Resume: all 260 on the trace.
    ClickBar(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    kel::kelmontest::ExpectTraceShowsSamples(display, value, kPeriod, 259);
    // And it goes on live.
    feed(260, 10);
    kel::kelmontest::ExpectTraceShowsSamples(display, value, kPeriod, 269);
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

} // namespace

TEST_F(PvsTModeTest, TheLegendTheUserDragsStaysThereWhenTheScanPeriodBuildsThePageAgain)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    AddChannels(*doc->GetTable());
    Click(ID_MODE_PVST, 200);
    CPvsTDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->Objects().m_legend, 0);

    // The user drags the legend by its middle a fifth of the graph to the left and down.
    const auto legendBox = [&](float v[4])
    { WGGetObjectCoordNorm(display->GetGraph(), display->Objects().m_legend, &v[0], &v[1], &v[2], &v[3]); };
    float before[4] = {};
    legendBox(before);
    const auto mouse = [&](UINT message, float x, float y, WPARAM keys)
    {
        HWND window = display->GetGraph()->window;
        RECT client{};
        GetClientRect(window, &client);
        SendMessage(window, message, keys,
                    MAKELPARAM(static_cast<int>(x * static_cast<float>(client.right)),
                               static_cast<int>(y * static_cast<float>(client.bottom))));
    };
    const float fromX = (before[0] + before[2]) / 2, fromY = (before[1] + before[3]) / 2;
    mouse(WM_LBUTTONDOWN, fromX, fromY, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, fromX - 0.1f, fromY + 0.1f, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, fromX - 0.2f, fromY + 0.2f, MK_LBUTTON);
    mouse(WM_LBUTTONUP, fromX - 0.2f, fromY + 0.2f, 0);
    float dragged[4] = {};
    legendBox(dragged);
    // (The press shows the cursor's read-out, which widens the legend where it stands first.)
    ASSERT_LT(dragged[0], before[0] - 0.15f);
    ASSERT_GT(dragged[1], before[1] + 0.15f);

    // Scan > Frequency, OK: the page is built anew (a title changed on the chart alone is gone)
    // and its legend stands where the user left it.
    WGChangeString(display->GetGraph(), display->Objects().m_graphTitle, "not the table's title", 0);
    prompts->Expect(IDD_SCAN_PERIOD).Drive([](kel::testkit::DialogDriver& d) { d.Click(IDOK); });
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_FREQUENCY, 0);
    ASSERT_EQ(Display(doc), display);
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->Objects().m_graphTitle, 0),
                 doc->GetTable()->m_szPvsTTitle);
    float after[4] = {};
    legendBox(after);
    EXPECT_NEAR(after[0], dragged[0], 0.005f);
    EXPECT_NEAR(after[1], dragged[1], 0.005f);
    EXPECT_TRUE(WGIsObjectVisible(display->GetGraph(), display->Objects().m_legend));
    prompts->Expect("Save changes").Reply(IDNO); // the new period made the document modified
}

namespace
{

class ScanBarTest : public PvsTModeTest
{
};

TEST_F(ScanBarTest, TimeAxisBarShowsAndHidesTheScanBarBelowTheToolbarsWithItsCheckMark)
{
    Start();
    CMainFrame* frame = Frame();
    // Made by the main frame as its child 238, hidden at start.
    ASSERT_EQ(::GetDlgItem(frame->GetSafeHwnd(), IDW_SCAN_BAR), Bar().GetSafeHwnd());
    ASSERT_NE(Bar().GetSafeHwnd(), nullptr);
    EXPECT_FALSE(Bar().IsWindowVisible());
    EXPECT_FALSE(MenuChecks(ID_VIEW_TIME_AXIS_BAR));
    const CRect mdiHidden = ScreenRect(frame->m_hWndMDIClient);

    Click(ID_VIEW_TIME_AXIS_BAR);
    EXPECT_TRUE(Bar().IsWindowVisible());
    EXPECT_TRUE(MenuChecks(ID_VIEW_TIME_AXIS_BAR));
    EXPECT_EQ(frame->IsTimeAxisBarShown(), 1);
    ExpectScanBarLaidOut(frame, Bar());
    // The buttons show their pictures; without a display in history view the scroll bar and
    // Resume are off, History is offered.
    Idle();
    EXPECT_TRUE(::IsWindowEnabled(BarItem(IDC_SCANBAR_HISTORY)));
    EXPECT_FALSE(::IsWindowEnabled(BarItem(IDC_SCANBAR_RESUME)));
    EXPECT_FALSE(::IsWindowEnabled(BarItem(IDC_SCANBAR_SCROLL)));
    for (CBitmapButton* button : {&Bar().m_zoomIn, &Bar().m_zoomOut, &Bar().m_scroll, &Bar().m_history})
        EXPECT_NE(button->GetBitmap(), nullptr);
    UpdateWindow(frame->GetSafeHwnd());
    Screenshot("kelmon_scan_bar.png");

    Click(ID_VIEW_TIME_AXIS_BAR);
    EXPECT_FALSE(Bar().IsWindowVisible());
    EXPECT_FALSE(MenuChecks(ID_VIEW_TIME_AXIS_BAR));
    EXPECT_EQ(frame->IsTimeAxisBarShown(), 0);
    EXPECT_EQ(ScreenRect(frame->m_hWndMDIClient), mdiHidden) << "the bar's strip is given back";
}

// A maximised instrument window fills the room the bars leave it, whichever bars are shown: its
// client area is the instrument windows' area, none of it behind the status bar.
// An instrument window that fills the client area, maximised or placed there by the program (a new
// window whose page is larger than the client area, as at 1280 x 900), fills it again after each
// bar is shown or hidden: its bottom edge never goes behind the status bar.
TEST_F(ScanBarTest, ShowingOrHidingABarFitsTheMaximisedInstrumentWindowAgain)
{
    Start();
    CMainFrame* frame = Frame();
    const auto clientOnScreen = [](HWND window)
    {
        CRect r;
        ::GetClientRect(window, &r);
        ::MapWindowPoints(window, NULL, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const auto windowInClient = [&](HWND window)
    {
        CRect r;
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(NULL, frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const auto fits = [&](CMDIChildWnd* child, bool maximised, const char* what)
    {
        SCOPED_TRACE(what);
        const CRect area = clientOnScreen(frame->m_hWndMDIClient);
        const auto text = [](const CRect& r)
        {
            return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
                   "," + std::to_string(r.bottom);
        };
        if (maximised)
            EXPECT_EQ(text(clientOnScreen(child->GetSafeHwnd())), text(area));
        else
            EXPECT_EQ(text(windowInClient(child->GetSafeHwnd())),
                      text(CRect(0, 0, area.Width(), area.Height())));
        CRect status;
        ::GetWindowRect(frame->GetStatusBar().GetSafeHwnd(), &status);
        // What shows of it: a maximised window's frame lies outside the client area.
        CRect shown = clientOnScreen(child->GetSafeHwnd());
        if (!maximised)
            ::GetWindowRect(child->GetSafeHwnd(), &shown);
        EXPECT_LE(shown.bottom, status.top) << "behind the status bar";
    };
    const auto toggleBars = [&](CMDIChildWnd* child, bool maximised)
    {
        for (UINT bar : {ID_VIEW_TIME_AXIS_BAR, ID_VIEW_CONTROL_BAR})
            for (const char* what : {"bar toggled", "bar toggled back"})
            {
                SCOPED_TRACE(bar);
                Click(bar);
                fits(child, maximised, what);
            }
    };

    // A new instrument window whose saved place is larger than the client area: the program
    // places it over all of the client area.
    CAppSettings* settings = CAppSettings::GetInstance();
    settings->m_graphLeft = settings->m_graphTop = -20;
    settings->m_graphRight = ::GetSystemMetrics(SM_CXSCREEN) - 5;
    settings->m_graphBottom = ::GetSystemMetrics(SM_CYSCREEN) - 5;
    CPageDisplay::ForgetPlacement(); // as in a program just started: no page placed before
    Click(ID_FILE_NEW, 200);
    CMDIChildWnd* placed = frame->MDIGetActive();
    ASSERT_NE(placed, nullptr);
    ASSERT_FALSE(placed->IsZoomed());
    {
        SCOPED_TRACE("placed over the client area");
        fits(placed, false, "placed");
        if (HasFailure())
            return;
    }
    toggleBars(placed, false);
    UpdateWindow(frame->GetSafeHwnd());
    Screenshot("kelmon_placed_bars.png");

    // Maximised as the user does it, by the window's own maximise command.
    placed->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    UiTest::Pump(50);
    BOOL maximised = FALSE;
    frame->MDIGetActive(&maximised);
    ASSERT_TRUE(maximised);
    fits(placed, true, "maximised");
    toggleBars(placed, true);
    UpdateWindow(frame->GetSafeHwnd());
    Screenshot("kelmon_maximised_bars.png");
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

// What the user sees of the trend's history: the History button freezes it at its newest screenful,
// at the scroll bar's right end; every position of the scroll bar shows the screenful it stands for,
// the oldest held at the left end. Samples of a known curve are fed as the P-vs-T scan feeds them,
// a sample every two seconds of the layer's (fake) clock; the trace trendkit draws is checked
// against them pixel by pixel, with the time axis under it.
TEST_F(ScanBarTest, EachScrollPositionShowsTheTrendsScreenfulItStandsFor)
{
    kel::testkit::FakeClock clock(5000000);
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    CTable& table = *doc->GetTable();
    ASSERT_EQ(table.m_activeCount, 1);
    const int screen = table.m_timePoints;
    ASSERT_EQ(screen, 301);
    constexpr float kPeriod = 2.0f;
    table.m_currentPeriod = kPeriod;
    Click(ID_MODE_PVST, 200);
    CPvsTDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    Click(ID_GRAPH_LINEAR);
    if (display->IsLegendShown())
        Click(ID_VIEW_LEGENDS); // it would cover part of the trace
    ASSERT_EQ(display->IsLegendShown(), 0);

    // 1500 samples, all held: the screenfuls end at samples 300 to 1499.
    const auto value = [](int i) { return 2e-7f * (1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i))); };
    constexpr int kSamples = 1500;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    const uint64_t start = clock.Now();
    auto feed = [&](int first, int count)
    {
        for (int i = first; i < first + count; ++i)
        {
            clock.Set(start + static_cast<uint64_t>(i) * 2000);
            const float seconds = std::floor((static_cast<float>(clock.Now() - start) + 500.0f) / 1000.0f);
            float record[2] = {seconds, value(i)};
            display->m_nSampleCounter = i;
            view->SendMessage(WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record),
                              reinterpret_cast<LPARAM>(static_cast<CDisplaySink*>(display)));
        }
    };
    feed(0, kSamples);
    ASSERT_EQ(display->GetHistoryCount(), kSamples);

    Click(ID_VIEW_TIME_AXIS_BAR);
    ClickBar(IDC_SCANBAR_HISTORY);
    ASSERT_NE(display->IsHistoryShown(), 0);

    // Each step names how many samples back of the newest the newest sample the view shows is: an
    // arrow moves one sample, a page one screen, and the thumb stands for where that is.
    const int span = kSamples - screen; // samples between the newest and the oldest screenful's end
    const struct
    {
        const char* what;
        std::function<void()> act;
        int back;
    } steps[] = {
        {"History: the newest screenful", [] {}, 0},
        {"Home: the oldest screenful", [&] { KeyOnScrollBar(VK_HOME); }, span},
        {"one step right", [&] { KeyOnScrollBar(VK_RIGHT); }, span - 1},
        {"a page right", [&] { KeyOnScrollBar(VK_NEXT); }, span - 1 - screen},
        {"the thumb in the middle", [&] { DragThumbTo(500); }, (500 * span + 500) / 1000},
        {"a page left", [&] { KeyOnScrollBar(VK_PRIOR); }, (500 * span + 500) / 1000 + screen},
        {"End: the newest screenful again", [&] { KeyOnScrollBar(VK_END); }, 0},
        {"one step left", [&] { KeyOnScrollBar(VK_LEFT); }, 1},
    };
    int newest = kSamples - 1;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_NE(display->IsHistoryShown(), 0);
        newest = kSamples - 1 - step.back;
        EXPECT_EQ(Thumb(),
                  std::string(step.what) == "the thumb in the middle" ? 500 : Bar().PositionOf(step.back));
        const int oldest = newest - screen + 1;
        float from = 0, to = 0, unused = 0;
        WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &from, &to, &unused);
        EXPECT_FLOAT_EQ(from, static_cast<float>(oldest) * kPeriod);
        EXPECT_FLOAT_EQ(to, static_cast<float>(newest) * kPeriod);
        Idle();
        kel::kelmontest::ExpectTraceShowsSamples(display, value, kPeriod, newest);
    }
    UpdateWindow(Frame()->GetSafeHwnd());
    Screenshot("kelmon_pvst_history.png");

    // Samples taken meanwhile leave the view where it is; Resume shows them, the thumb at the right.
    feed(kSamples, 40);
    Idle();
    float from = 0, to = 0, unused = 0;
    WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &from, &to, &unused);
    EXPECT_FLOAT_EQ(to, static_cast<float>(newest) * kPeriod);
    ClickBar(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    EXPECT_EQ(Thumb(), CScanBar::kScrollMax);
    EXPECT_FALSE(::IsWindowEnabled(BarItem(IDC_SCANBAR_SCROLL)));
    kel::kelmontest::ExpectTraceShowsSamples(display, value, kPeriod, kSamples + 39);
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

} // namespace

// ---- Logs, exports and the document file after a split run

namespace
{

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files of folder whose names end with suffix, by name.
std::vector<std::string> NamesEndingWith(const fs::path& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The first column of the lines of an export that follow its header.
std::vector<double> ExportTimes(const std::string& text)
{
    std::vector<double> times;
    std::istringstream lines(text);
    std::string line;
    bool body = false;
    while (std::getline(lines, line))
    {
        if (line.rfind("1,", 0) == 0 && line.find("Nitrogen") != std::string::npos)
        {
            body = true;
            continue;
        }
        if (body && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            times.push_back(std::stod(line));
    }
    return times;
}

class TrendPeriodTest : public PvsTModeTest
{
protected:
    // Serves messages until done. The layer's clock is fake: it moves as the simulated head takes
    // its points, and while nothing but the repeat timer is left to happen the test moves it on
    // 10 ms at a time, so every sample is taken at the moment its trigger says. A task of the
    // document still queued or running (a start that has yet to stamp its run, a stop) holds the
    // clock: on a busy machine it may wait long for its worker.
    bool RunUntil(CKelDoc* doc, const std::function<bool()>& done)
    {
        return UiTest::PumpUntil(
            [&]
            {
                if (done())
                    return true;
                CPortMonitor& monitor = CPortMonitor::Instance();
                if (doc->GetCurrentScan() != nullptr && !doc->GetCurrentScan()->IsRunning() &&
                    !doc->GetScanControl().IsStepping() && !doc->GetScanControl().HasTasks() &&
                    monitor.IsIdle() && monitor.GetQueueLength() == 0)
                {
                    clock.Advance(10);
                    UiTest::Pump(0);
                }
                return false;
            },
            kel::e2e::kHangMs);
    }
    // Start at the wall-clock moment given, samples taken until the trend holds count of them,
    // Stop Now.
    void RunTrend(CKelDoc* doc, int64_t wall, const std::function<int()>& samples, int count)
    {
        clock.SetWall(wall);
        Click(ID_SCAN_START);
        // The count is the last run's until the start task has begun this one (its repeat timer
        // runs from then), and Stop Now is disabled until then.
        ASSERT_TRUE(RunUntil(doc, [&] { return doc->GetScanControl().IsRepeating(); }));
        ASSERT_TRUE(RunUntil(doc, [&] { return samples() >= count; }));
        Click(ID_SCAN_STOPNOW);
        ASSERT_TRUE(RunUntil(doc, [&] { return !doc->GetScanControl().IsRepeating(); }));
        ASSERT_TRUE(Stopped(doc));
    }
    static std::string Stamp(int64_t wall)
    {
        return static_cast<LPCTSTR>(FormatTime(wall, kScanFileStampFormat));
    }
    static std::string Caption(int64_t wall)
    {
        return static_cast<LPCTSTR>(FormatTime(wall, kScanTimeFormat));
    }

    // Mode > P vs T, then a run from the wall-clock moment given until its trend holds count
    // samples: the mode's scan (null when the mode has none).
    CPvsTScans* RunPvsTMode(CKelDoc* doc, int64_t wall, int count)
    {
        Click(ID_MODE_PVST, 200);
        auto* scan = dynamic_cast<CPvsTScans*>(doc->GetCurrentScan());
        if (Display(doc) == nullptr || scan == nullptr)
            return nullptr;
        RunTrend(
            doc, wall, [&] { return scan->GetSampleIndex(); }, count);
        return scan;
    }
    // The program started, the simulated head connected with its filament on, the trend mode and the
    // split layouts logging: the document (null when there is none).
    CKelDoc* StartLogging()
    {
        Start();
        CKelDoc* doc = GetActiveKelDoc();
        if (doc == nullptr)
            return nullptr;
        ConnectSoft0(doc);
        FilamentOn(doc);
        LogAllIntoFiles(doc);
        return doc;
    }
    // Logging of the trend mode and of split layouts (every pane's), into the test's folder.
    void LogAllIntoFiles(CKelDoc* doc)
    {
        for (int kind : {kPvsTKind, kSplitKind})
        {
            doc->GetLogSettings(kind).m_enabled = 1;
            doc->GetLogSettings(kind).m_folder = files.path().string().c_str();
        }
    }

    kel::testkit::FakeClock clock{1000000};
};

// Samples 1 s apart state a period of 1 s in their log and export, and come back from the file at
// 1 s apart, after a split layout whose trend took its samples at the sweeps' pace; and each run
// of the split layout names and heads its trend log with its own start, as its spectrum log is.
TEST_F(TrendPeriodTest, EachLogExportAndFileStatesThePeriodAndStartOfItsOwnRun)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    for (int kind : {kAnalogKind, kPvsTKind, kSplitKind})
    {
        doc->GetLogSettings(kind).m_enabled = 1;
        doc->GetLogSettings(kind).m_folder = files.path().string().c_str();
    }
    CTable& table = *doc->GetTable();
    ASSERT_FLOAT_EQ(table.m_triggerPeriod, 1.0f);

    // Analog, Split > P vs T: the trend takes a sample after each sweep.
    Click(ID_MODE_ANALOG, 200);
    Click(ID_SPLIT_PVST, 200);
    auto* split = dynamic_cast<CSplitScan*>(doc->GetCurrentScan());
    ASSERT_NE(split, nullptr);
    auto* child = dynamic_cast<CPvsTScans*>(split->GetChild(1));
    ASSERT_NE(child, nullptr);
    ASSERT_GT(table.m_currentPeriod, 1.0f) << "the trend below the spectrum samples at the sweeps' pace";
    const auto childSamples = [&] { return child->GetSampleIndex(); };
    // Three runs, each started at a moment of its own.
    const int64_t runs[] = {1709647629, 1709647749, 1709647869};
    for (int64_t wall : runs)
        RunTrend(doc, wall, childSamples, 2);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(Stamp(runs[i]));
        const fs::path log = files / ("kel1_split1_" + Stamp(runs[i]) + ".txt");
        ASSERT_TRUE(fs::exists(log)) << "the trend log is named with its run's start";
        EXPECT_TRUE(fs::exists(files / ("split0_kel1_" + Stamp(runs[i]) + ".ana")))
            << "so is the spectrum's, its pane in front";
        const std::string text = ReadText(log);
        EXPECT_EQ(text.rfind(Caption(runs[i]), 0), 0u) << text;
        EXPECT_NE(text.find("Start time, " + Caption(runs[i]) + " \n"), std::string::npos) << text;
    }
    EXPECT_EQ(NamesEndingWith(files.path(), ".txt").size(), 3u);

    // Mode > P vs T: samples at the trigger period, 1 s.
    const int64_t plainRun = 1709648169;
    CPvsTScans* scan = RunPvsTMode(doc, plainRun, 12);
    ASSERT_NE(scan, nullptr);
    const int taken = scan->GetSampleIndex();
    ASSERT_GE(taken, 12);
    for (int i = 1; i < taken; ++i)
        ASSERT_NEAR((scan->GetSampleTick(i) - scan->GetSampleTick(i - 1)) * 0.001, 1.0, 0.05)
            << "the samples are taken a second apart";
    const std::string period = "Sample Period, 1.00, sec";

    // Its log.
    const fs::path log = files / ("kel1_" + Stamp(plainRun) + ".txt");
    ASSERT_TRUE(fs::exists(log));
    const std::string logText = ReadText(log);
    EXPECT_NE(logText.find(period), std::string::npos) << logText;
    EXPECT_NE(logText.find("Start time, " + Caption(plainRun) + " \n"), std::string::npos) << logText;
    const auto rows = kel::kelmontest::LogRows(log.string());
    ASSERT_EQ(static_cast<int>(rows.size()), taken);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i][0], static_cast<double>(i), 0.05 * static_cast<double>(i + 1)) << i;

    // File > Save ASCII Data.
    prompts.emplace();
    prompts->Expect("", kel::PromptKind::FileSave).ReplyPath((files / "export.txt").string());
    prompts->Expect("").Reply(IDOK).AnyTimes();
    Click(ID_FILE_SAVE_ASCII, 100);
    const std::string exported = ReadText(files / "export.txt");
    EXPECT_EQ(exported.rfind(Caption(plainRun), 0), 0u) << "the export carries its run's start\n" << exported;
    EXPECT_NE(exported.find(period), std::string::npos) << exported;
    const std::vector<double> times = ExportTimes(exported);
    ASSERT_EQ(static_cast<int>(times.size()), taken) << exported;
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], static_cast<double>(i), 0.05 * static_cast<double>(i + 1)) << i;

    // Saved, closed, opened: the samples stand a second apart on a time axis of 301 s.
    const auto path = files / "trend.kel";
    SaveAs(doc, path);
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    CPvsTDisplay* back = Display(opened);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(opened->GetTable()->m_currentPeriod, 1.0f);
    ASSERT_EQ(static_cast<int>(back->XValues().size()), taken);
    for (size_t i = 0; i < back->XValues().size(); ++i)
        EXPECT_NEAR(back->XValues()[i], static_cast<float>(i), 0.05f * static_cast<float>(i + 1)) << i;
    float from = 0, to = 0, unused = 0;
    WGGetAxisRange(back->GetGraph(), back->Objects().m_xAxis, &from, &to, &unused);
    EXPECT_FLOAT_EQ(from, 0.0f);
    EXPECT_LE(to, 301.0f);
}

// A split run stopped halfway through a sweep leaves nothing behind in the head: the P vs T run
// after it reads the chamber, every sample in its log and on its trace the simulated head's nitrogen
// (7.6e-9 Torr), not the points the stopped sweep still had queued.
TEST_F(TrendPeriodTest, APvsTRunAfterASplitStoppedMidSweepReadsTheChamber)
{
    CKelDoc* doc = StartLogging();
    ASSERT_NE(doc, nullptr);
    Click(ID_MODE_ANALOG, 200);
    Click(ID_SPLIT_PVST, 200);
    auto* split = dynamic_cast<CSplitDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    auto* spectrum = dynamic_cast<CAnalogDisplay*>(split->GetPane(0));
    ASSERT_NE(spectrum, nullptr);
    const int sweep = static_cast<CAnalogData*>(spectrum->GetSettings())->m_pointCount;
    clock.SetWall(1709647629);
    Click(ID_SCAN_START);
    ASSERT_TRUE(RunUntil(doc, [&] { return spectrum->GetPointsReceived() >= sweep / 5; }));
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_STOPNOW, 0);
    ASSERT_TRUE(RunUntil(doc, [&] { return !doc->GetScanControl().IsRepeating(); }));
    ASSERT_TRUE(Stopped(doc));
    ASSERT_LT(spectrum->GetPointsReceived(), sweep) << "stopped in the middle of the sweep";
    auto* head = dynamic_cast<CKELDummyHead*>(doc->GetHead());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetQueuedPoints(), 0) << "the stopped sweep's points are purged";

    const int64_t run = 1709648169;
    ASSERT_NE(RunPvsTMode(doc, run, 8), nullptr);
    CPvsTDisplay* display = Display(doc);
    const auto chamber = [](double v) { return v > 6.5e-9 && v < 8.7e-9; };
    ASSERT_EQ(display->ChannelValues().size(), 1u);
    const std::vector<float>& shown = display->ChannelValues().front();
    ASSERT_GE(shown.size(), 8u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(chamber(shown[i])) << "sample " << i << " on the trace: " << shown[i];
    const auto rows = kel::kelmontest::LogRows((files / ("kel1_" + Stamp(run) + ".txt")).string());
    ASSERT_EQ(rows.size(), shown.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        ASSERT_EQ(rows[i].size(), 2u);
        EXPECT_TRUE(chamber(rows[i][1])) << "row " << i << " of the log: " << rows[i][1];
    }
}

// Each layout with a trend pane takes the trend's samples at the period that its log, its export and
// the document file state: the rows stand that period apart, on the layer's fake clock. The trend
// pane below a spectrum samples after each sweep, every sweep time; the trend over the table and the
// one over the library every trigger period. Logs are named by the pane their display stands in,
// the trend over the library's too; the table pane below a trend shows the trend's newest readings
// and logs none of its own: its log holds its header only, the readings are in the trend's log.
TEST_F(TrendPeriodTest, EachSplitLayoutsTrendPaneStatesThePeriodItSamplesAt)
{
    Start();
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    const struct
    {
        const char* name;
        UINT mode, split;
        int pane; // of the trend
    } layouts[] = {
        {"analog_over_pvst", ID_MODE_ANALOG, ID_SPLIT_PVST, 1},
        {"histogram_over_pvst", ID_MODE_HISTOGRAM, ID_SPLIT_PVST, 1},
        {"pvst_over_table", ID_MODE_TABLE, ID_SPLIT_PVST, 0},
        {"pvst_over_library", ID_MODE_PVST, ID_SPLIT_LIBRARY, 0},
    };
    int64_t wall = 1709647629;
    std::string title = "kel1";
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        prompts.emplace();
        ConnectSoft0(doc);
        FilamentOn(doc);
        LogAllIntoFiles(doc);
        Click(layout.mode, 200);
        Click(layout.split, 200);
        CDisplay* shown = doc->GetCurrentDisplay();
        ASSERT_NE(shown, nullptr);
        auto* trendPane = dynamic_cast<CPvsTDisplay*>(shown->GetPane(layout.pane));
        ASSERT_NE(trendPane, nullptr);
        auto* splitScan = dynamic_cast<CSplitScan*>(doc->GetCurrentScan());
        auto* trend = dynamic_cast<CPvsTScans*>(splitScan != nullptr ? splitScan->GetChild(layout.pane)
                                                                     : doc->GetCurrentScan());
        ASSERT_NE(trend, nullptr);
        RunTrend(
            doc, wall, [&] { return trend->GetSampleIndex(); }, 4);
        const float period = doc->GetTable()->m_currentPeriod;
        char stated[64];
        std::snprintf(stated, sizeof stated, "Sample Period, %1.2f, sec", static_cast<double>(period));
        const auto expectApart = [&](const std::vector<double>& times, const char* what)
        {
            ASSERT_GE(times.size(), 4u) << what;
            for (size_t i = 1; i < times.size(); ++i)
                EXPECT_NEAR(times[i] - times[i - 1], period, 0.02) << what << ", row " << i;
        };

        // The trend's log, named by its pane.
        const std::string pane = "_split" + std::to_string(layout.pane) + "_";
        const fs::path log = files / (title + pane + Stamp(wall) + ".txt");
        ASSERT_TRUE(fs::exists(log)) << log;
        EXPECT_NE(ReadText(log).find(stated), std::string::npos) << ReadText(log);
        std::vector<double> logTimes;
        for (const auto& row : kel::kelmontest::LogRows(log.string()))
            logTimes.push_back(row[0]);
        expectApart(logTimes, "log");
        EXPECT_EQ(static_cast<int>(logTimes.size()), trend->GetSampleIndex());
        if (layout.split == ID_SPLIT_PVST && layout.pane == 0)
        {
            const fs::path table = files / (title + "_split1_" + Stamp(wall) + ".txt");
            ASSERT_TRUE(fs::exists(table));
            EXPECT_NE(ReadText(table).find("Table Scan Setup:"), std::string::npos);
            EXPECT_TRUE(kel::kelmontest::LogRows(table.string()).empty())
                << "the table pane logs no readings of its own";
        }

        // File > Save ASCII Data: one file per pane of a split scan.
        prompts.emplace();
        const int exports = splitScan != nullptr ? 2 : 1;
        for (int i = 0; i < exports; ++i)
            prompts->Expect("", kel::PromptKind::FileSave)
                .ReplyPath((files / (std::string(layout.name) + std::to_string(i) + ".txt")).string());
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(ID_FILE_SAVE_ASCII, 100);
        const std::string exported =
            ReadText(files / (std::string(layout.name) +
                              std::to_string(splitScan != nullptr ? layout.pane : 0) + ".txt"));
        EXPECT_NE(exported.find(stated), std::string::npos) << exported;
        expectApart(ExportTimes(exported), "export");

        // Saved, closed, opened: the trend's samples stand the period apart.
        const fs::path file = files / (std::string(layout.name) + ".kel");
        prompts.emplace();
        prompts->Expect("", kel::PromptKind::FileSave).ReplyPath(file.string());
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(ID_FILE_SAVE_AS, 100);
        ASSERT_TRUE(fs::exists(file));
        doc = CloseAndOpen(file);
        ASSERT_NE(doc, nullptr);
        title = layout.name;
        EXPECT_FLOAT_EQ(doc->GetTable()->m_currentPeriod, period);
        CDisplay* back = doc->GetCurrentDisplay();
        ASSERT_NE(back, nullptr);
        auto* backTrend = dynamic_cast<CPvsTDisplay*>(back->GetPane(layout.pane));
        ASSERT_NE(backTrend, nullptr);
        std::vector<double> fileTimes(backTrend->XValues().begin(), backTrend->XValues().end());
        expectApart(fileTimes, "document file");
        wall += 3600;
    }
}

// The document's own trend, shown again after Split P vs T stood its pane on the same table, stays a
// whole-view display when its page is built again (a new period): its page fills the view and its
// log carries no pane in its name.
TEST_F(TrendPeriodTest, TheTrendShownAgainAfterASplitStaysAWholeViewDisplay)
{
    CKelDoc* doc = StartLogging();
    ASSERT_NE(doc, nullptr);
    Click(ID_MODE_PVST, 200);
    CDisplay* plain = doc->GetCurrentDisplay();
    ASSERT_NE(plain, nullptr);
    Click(ID_MODE_TABLE, 200);
    Click(ID_SPLIT_PVST, 200);
    ASSERT_NE(doc->GetCurrentDisplay()->GetPane(0), nullptr);
    Click(ID_MODE_PVST, 200);
    ASSERT_EQ(doc->GetCurrentDisplay(), plain);
    prompts.emplace();
    prompts->Expect(IDD_SCAN_PERIOD).Drive([](kel::testkit::DialogDriver& d) { d.Click(IDOK); });
    Frame()->SendMessage(WM_COMMAND, ID_SCAN_FREQUENCY, 0);
    EXPECT_EQ(plain->GetPosition(), 0);
    const int64_t run = 1709648169;
    ASSERT_NE(RunPvsTMode(doc, run, 3), nullptr);
    EXPECT_TRUE(fs::exists(files / ("kel1_" + Stamp(run) + ".txt")));
    EXPECT_EQ(NamesEndingWith(files.path(), ".txt"), std::vector<std::string>{"kel1_" + Stamp(run) + ".txt"});
    prompts->Expect("").Reply(IDNO).AnyTimes();
}

} // namespace
