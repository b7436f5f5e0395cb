// The document's graph and view commands through a real view in a stand-in main frame: which
// commands each display kind offers, what they hand to the display, and the ones that do more than
// forward (units, printing options, cursor properties, next item, the time stamp).
#include "ScanFakes.h"

#include "analysis/Library.h"
#include "app/ScanBar.h"
#include "displays/PageDisplay.h"
#include "displays/DisplayAlarmLines.h"
#include "displays/DisplayLegend.h"
#include "displays/TableGraphPainter.h"
#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "scans/AnalogScan.h"
#include "settings/AppSettings.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "tests/TestCmdUI.h"
#include "model/Units.h"

#include <plotkit.h>
#include "view/KelView.h"
#include "OpenScan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using kel::testkit::Field;
using kel::testkit::OpenScan;

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;

namespace
{

// A display of any kind that notes every operation the commands call.
class CGraphRecorder : public CPageDisplay, public IDisplayLegend, public IDisplayAlarmLines
{
public:
    // The kind code decides which commands the document enables for this display, as laid out in
    // the table of the first test.
    explicit CGraphRecorder(int kind) { m_nKind = kind; }

    void UpdateData(void*, int) override {}
    int ReadData(float*, int) override { return 0; }
    // No data or pages are handled; BuildPage reports success so the display can be used as the
    // current one.
    int BuildPage() override { return 1; }

    int SavePageMetafile() override { return Note("SavePageMetafile"); }
    int PrintPage() override
    {
        // Records the document's mode hold at the moment of printing, so the tests can check that
        // the modes are held during PrintPage and released afterwards.
        lockDuringPrint = document->GetModes().AreModesHeld();
        return Note("PrintPage");
    }
    int PrinterSetup() override { return Note("PrinterSetup"); }
    int CopyPage() override { return Note("CopyPage"); }
    BOOL ClearData() override { return Note("ClearData"); }
    // std::to_string on a float gives six decimals, so Zoom(0.5f) is recorded as "Zoom 0.500000",
    // which is the form the expected strings use.
    int Zoom(float f) override { return Note("Zoom " + std::to_string(f)); }
    int PanLeft(float f) override { return Note("PanLeft " + std::to_string(f)); }
    int PanRight(float f) override { return Note("PanRight " + std::to_string(f)); }
    int FullScale() override { return Note("FullScale"); }
    int AutoScale() override { return Note("AutoScale"); }
    // hasData lets a test turn the Auto Scale update state off and on without real data.
    BOOL IsAutoScale() override { return hasData; }
    // log starts at 1, so the first toggle in the command test takes the scale to linear.
    int IsLogScale() override { return log; }
    int SetLogScale(int on) override
    {
        log = on;
        return Note("SetLogScale " + std::to_string(on));
    }
    void EditYAxis() override { Note("EditYAxis"); }
    void EditYAxisLabels() override { Note("EditYAxisLabels"); }
    void EditXAxis() override { Note("EditXAxis"); }
    void EditXAxisLabels() override { Note("EditXAxisLabels"); }
    void EditGraphTitle() override { Note("EditGraphTitle"); }
    void EditTraces() override { Note("EditTraces"); }
    void EditAlarmLines() override { Note("EditAlarmLines"); }
    void EditWindowBackground() override { Note("EditWindowBackground"); }
    void EditGraphBackground() override { Note("EditGraphBackground"); }
    void EditTitleText() override { Note("EditTitleText"); }
    BOOL Redraw() override { return Note("Redraw"); }
    void ToggleCursor() override { Note("ToggleCursor"); }
    void SetCursorProperties() override { Note("SetCursorProperties"); }
    int ResumeScrolling() override { return Note("ResumeScrolling"); }
    int ShowHistory(int a, int b) override
    {
        // The two arguments are joined with no separator, so ShowHistory(0, 0) is recorded as
        // "ShowHistory 00".
        return Note("ShowHistory " + std::to_string(a) + std::to_string(b));
    }
    int IsHistoryShown() override { return historyShown; }
    int GetHistoryCount() override { return 1000; } // samples for the scan bar to page through
    int IsLegendShown() override { return legend; }
    void ArrangeLegend(int) override {}
    void ToggleLegend(int how) override
    {
        // Keeping the last value in legend lets IsLegendShown, and with it the Legends check mark,
        // follow each toggle.
        legend = how;
        Note("ToggleLegend " + std::to_string(how));
    }
    int OnUnitsChanged(int flag) override { return Note("OnUnitsChanged " + std::to_string(flag)); }
    BOOL ShowInfoText(int show, LPCTSTR) override { return Note("ShowInfoText " + std::to_string(show)); }

    // Every recorded operation returns 1, so each caller sees success; calls keeps the order in
    // which the operations ran.
    int Note(const std::string& call)
    {
        calls.push_back(call);
        return 1;
    }

    std::vector<std::string> calls;
    // Set by Show, so that PrintPage can ask this document whether its modes are held.
    CKelDoc* document = nullptr;
    // -1 means PrintPage has not run since the last reset; after a print it holds what
    // AreModesHeld returned.
    int lockDuringPrint = -1;
    int log = 1;
    int hasData = 1;
    int historyShown = 1;
    int legend = 0;
};

// A scan that notes log stepping and export instead of touching files.
class CLogStepScan : public CAnalogScan
{
public:
    CLogStepScan(CAnalogData* settings, CDisplay* display) : CAnalogScan(settings, nullptr, display) {}
    // The tests expect Next to pass 1 and Previous to pass 2.
    void ViewLogScan(int direction) override { steps.push_back(direction); }
    // Counts exports so the Save ASCII command can be checked without a file being written.
    BOOL ExportAscii() override
    {
        ++exports;
        return 1;
    }
    std::vector<int> steps;
    int exports = 0;
};

class GraphCommandsTest : public UiTest
{
protected:
    // Builds the frame, then the document, then a view as the frame's first pane. The view is
    // added to the document and made active, so MFC routes a command sent to the frame through the
    // active view to its document.
    void SetUp() override
    {
        UiTest::SetUp();
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500)));
        m_app.m_pMainWnd = m_frame;
        m_doc = new CKelDoc;
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_view = new CKelView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), m_frame,
                                   AFX_IDW_PANE_FIRST, nullptr));
        m_doc->AddView(m_view);
        m_frame->SetActiveView(m_view);
    }

    void TearDown() override
    {
        if (m_monitorStarted)
        {
            // Stopping a scan queues tasks on the monitor, so it must go idle before it is
            // destroyed.
            UiTest::PumpUntil([] { return CPortMonitor::Instance().IsIdle(); });
            CPortMonitor::Destroy();
        }
        // The current scan and display are cleared before the view is destroyed, which closes the
        // document and its displays.
        m_doc->SetCurrentScan(nullptr);
        m_doc->SetCurrentDisplay(nullptr);
        m_view->DestroyWindow(); // the last view closes the document and its displays
        m_frame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        // The port list is destroyed after the frame and only in tests that started the monitor.
        if (m_monitorStarted)
            CPortList::Destroy();
        UiTest::TearDown();
    }

    // Stopping a scan queues its tasks on the port monitor.
    void StartMonitor()
    {
        ASSERT_TRUE(CPortMonitor::Instance().Start());
        m_monitorStarted = true;
    }

    // A display of kind filed with the document as its current display, and a scan on it.
    CGraphRecorder* Show(int kind, bool withScan = true)
    {
        // Each call makes a new recorder and files it as the display for its kind. Displays go
        // with the document when the last view closes it.
        auto* display = new CGraphRecorder(kind);
        display->document = m_doc;
        m_doc->SetDisplayOfKind(display);
        m_doc->SetCurrentDisplay(display);
        // The scan draws on this display with the document's analog settings 0; with withScan
        // false there is no current scan.
        m_doc->SetCurrentScan(withScan ? new CLogStepScan(m_doc->GetAnalogSettings(0), display) : nullptr);
        return display;
    }
    // The cast relies on Show being the only place that sets a scan; the result is null after
    // Show(kind, false).
    CLogStepScan* Scan() const { return static_cast<CLogStepScan*>(m_doc->GetCurrentScan()); }
    // The mode words of a layout of mode and second mode (kNoSplit outside a split layout).
    void SetModes(int32_t mode, int32_t second)
    {
        // A read-modify-write, so the other mode words, such as itemNavigation, keep their values.
        ModeWords words = m_doc->GetModeWords();
        words.mode = mode;
        words.secondMode = second;
        m_doc->SetModeWords(words);
    }
    void SetCursor(int colour, int width, int style)
    {
        TailWords tail = m_doc->GetTailWords();
        // The cursor is kept as colour, width, style, in that order; the cursor-properties test
        // reads the fields back by name.
        tail.cursor = {colour, width, style};
        m_doc->SetTailWords(tail);
    }

    // Sent through CWnd::OnCommand, a command is dropped when its update handler disables it.
    // Tests that must reach a disabled handler call the document directly instead.
    void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
    // An enabled or checked value of -1 means the update handler left that state alone, as the
    // zoom and table checks expect.
    CTestCmdUI Update(UINT id) { return CTestCmdUI::Of(m_frame, id); }

    CWinApp m_app{"kelmon"};
    // Answers each expected prompt or dialog in the order given; the units test counts what it has
    // answered.
    ScriptedPrompts m_prompts;
    CFrameWnd* m_frame = nullptr;
    CKelDoc* m_doc = nullptr;
    CKelView* m_view = nullptr;
    bool m_monitorStarted = false;
};

// Kind codes: 1 analog, 2 leak, 3 table, 4 P-vs-T, 5 bar, 6 panel, 7 split, 8 library.
TEST_F(GraphCommandsTest, EachDisplayKindIsOfferedItsOwnEditors)
{
    struct Case
    {
        UINT id;
        const char* name;
        // One character per kind, '0' or '1'; subtracting '0' gives the value compared with
        // enabled. For example "01000000" enables alarm lines for kind 2 (leak) only.
        const char* enabledFor; // enabled state by kind 1..8
    };
    const Case cases[] = {
        {ID_GRAPH_YAXIS, "Y axis", "11011001"},
        {ID_GRAPH_XAXIS_LABELS, "X axis labels", "11011001"},
        {ID_GRAPH_TITLE_TEXT, "title text", "11011001"},
        {ID_GRAPH_TITLE, "graph title", "11111001"},
        {ID_GRAPH_TRACES, "traces", "11111001"},
        {ID_GRAPH_ALARM_LINES, "alarm lines", "01000000"},
        {ID_GRAPH_WINDOW_BKGND, "window background", "11111011"},
        {ID_GRAPH_GRAPH_BKGND, "graph background", "11011011"},
        {ID_GRAPH_LINEAR, "linear", "11011011"},
        {ID_GRAPH_TOGGLE_LOG, "toggle log", "11011011"},
        {ID_GRAPH_AUTOSCALE, "auto scale", "11011010"},
        {ID_VIEW_LEGENDS, "legends", "00010000"},
        {ID_GRAPH_TIME_STAMP, "time stamp", "10111010"},
        {ID_HISTORY_RESUME, "resume scrolling", "01010000"},
        {IDC_SCANBAR_SCROLL, "history scroll bar", "01010000"},
        {ID_EDIT_CLEAR_DATA, "clear data", "11111111"},
        {ID_VIEW_FULL_SCALE, "full scale", "11111111"},
    };
    // Each pass makes a new display of that kind current before the whole table is checked, so
    // states from the previous kind cannot carry over.
    for (int kind = 1; kind <= 8; ++kind)
    {
        Show(kind);
        for (const Case& c : cases)
            EXPECT_EQ(Update(c.id).enabled, c.enabledFor[kind - 1] - '0') << c.name << " on kind " << kind;
        // Zooming and showing the history are never disabled.
        EXPECT_EQ(Update(ID_VIEW_ZOOM_IN).enabled, -1) << kind;
        EXPECT_EQ(Update(ID_VIEW_ZOOM_OUT).enabled, -1) << kind;
        EXPECT_EQ(Update(ID_HISTORY_SHOW).enabled, -1) << kind;
    }
    // A table leaves the scale's check mark alone.
    Show(3);
    // For a table the Log item's checked state stays -1 because the handler never sets it.
    EXPECT_EQ(Update(ID_GRAPH_LOG).checked, -1);
}

TEST_F(GraphCommandsTest, WithoutADisplayTheDisplayCommandsAreOffThoughZoomAndCursorAreLeftAlone)
{
    // Show has not been called, so there is no current display or scan for these handlers to
    // consult.
    for (UINT id : {ID_FILE_SAVE_ASCII, ID_FILE_SAVE_METAFILE, ID_EDIT_CLEAR_DATA, ID_VIEW_FULL_SCALE,
                    ID_VIEW_NEXT_ITEM, ID_VIEW_PREV_ITEM, ID_GRAPH_AUTOSCALE, ID_GRAPH_UNITS, ID_GRAPH_LOG,
                    ID_GRAPH_YAXIS, ID_GRAPH_TITLE, ID_GRAPH_REDRAW, ID_GRAPH_TIME_STAMP, ID_HISTORY_RESUME})
        EXPECT_EQ(Update(id).enabled, 0) << id;
    for (UINT id : {ID_VIEW_ZOOM_IN, ID_UTIL_CURSOR, ID_UTIL_CURSOR_PROPS})
        EXPECT_EQ(Update(id).enabled, -1) << id;
}

TEST_F(GraphCommandsTest, CommandsReachTheCurrentDisplayAndChartChangesMarkTheDocument)
{
    struct Case
    {
        UINT id;
        std::string call;
        bool modifies;
    };
    // The third column records which commands mark the document modified: clearing, zooming and
    // setting the scale do, while panning, full scale and the editors do not.
    const Case cases[] = {
        {ID_FILE_SAVE_METAFILE, "SavePageMetafile", false},
        {ID_FILE_PRINT_SETUP, "PrinterSetup", false},
        {ID_EDIT_COPY_GRAPH, "CopyPage", false},
        {ID_EDIT_CLEAR_DATA, "ClearData", true},
        {ID_VIEW_ZOOM_IN, "Zoom 0.500000", true},
        {ID_VIEW_ZOOM_OUT, "Zoom 2.000000", true},
        {IDC_SCANBAR_ZOOM_IN, "Zoom 0.500000", true},
        {IDC_SCANBAR_ZOOM_OUT, "Zoom 2.000000", true},
        {ID_VIEW_PAN_LEFT, "PanLeft 0.500000", false},
        {ID_VIEW_PAN_RIGHT, "PanRight 0.500000", false},
        {ID_VIEW_FULL_SCALE, "FullScale", false},
        {ID_GRAPH_AUTOSCALE, "AutoScale", false},
        {ID_GRAPH_LINEAR, "SetLogScale 0", true},
        {ID_GRAPH_LOG, "SetLogScale 1", true},
        {ID_GRAPH_YAXIS, "EditYAxis", false},
        {ID_GRAPH_YAXIS_LABELS, "EditYAxisLabels", false},
        {ID_GRAPH_XAXIS, "EditXAxis", false},
        {ID_GRAPH_XAXIS_LABELS, "EditXAxisLabels", false},
        {ID_GRAPH_TITLE, "EditGraphTitle", false},
        {ID_GRAPH_TRACES, "EditTraces", false},
        {ID_GRAPH_ALARM_LINES, "EditAlarmLines", false},
        {ID_GRAPH_WINDOW_BKGND, "EditWindowBackground", false},
        {ID_GRAPH_GRAPH_BKGND, "EditGraphBackground", false},
        {ID_GRAPH_REDRAW, "Redraw", false},
        {ID_GRAPH_TITLE_TEXT, "EditTitleText", false},
        {ID_UTIL_CURSOR, "ToggleCursor", false},
        {ID_HISTORY_RESUME, "ResumeScrolling", false},
        {IDC_SCANBAR_RESUME, "ResumeScrolling", false},
        {ID_HISTORY_SHOW, "ShowHistory 00", false},
        {IDC_SCANBAR_HISTORY, "ShowHistory 00", false},
    };
    CGraphRecorder* display = Show(1);
    for (const Case& c : cases)
    {
        // Both the record and the modified flag are reset for each row, so a row sees only its own
        // call.
        display->calls.clear();
        m_doc->SetModifiedFlag(FALSE);
        // Straight to the document's map: some of these are off for an analog display.
        m_doc->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(display->calls, std::vector<std::string>{c.call}) << c.id;
        EXPECT_EQ(m_doc->IsModified() != 0, c.modifies) << c.call;
    }

    // The toolbar's log switch flips the scale; Linear and Log show it.
    display->log = 1;
    // Through the frame, so the toggle runs only while enabled; log goes 1 to 0, and Linear then
    // shows the check mark.
    Command(ID_GRAPH_TOGGLE_LOG);
    EXPECT_EQ(display->log, 0);
    EXPECT_EQ(Update(ID_GRAPH_LINEAR).checked, 1);
    EXPECT_EQ(Update(ID_GRAPH_LOG).checked, 0);
    Command(ID_GRAPH_TOGGLE_LOG);
    EXPECT_EQ(display->log, 1);
    EXPECT_EQ(Update(ID_GRAPH_TOGGLE_LOG).checked, 1);

    // Printing holds the mode commands off while the page prints.
    Command(ID_FILE_PRINT_GRAPH);
    // 1 during PrintPage, and 0 right after, shows that the hold is released once the page is
    // printed.
    EXPECT_EQ(display->lockDuringPrint, 1);
    EXPECT_EQ(m_doc->GetModes().AreModesHeld(), 0);

    Command(ID_FILE_SAVE_ASCII);
    // Save ASCII goes to the current scan's ExportAscii, not to the display.
    EXPECT_EQ(Scan()->exports, 1);
}

TEST_F(GraphCommandsTest, UpdateStatesFollowTheDisplayAndTheScan)
{
    CGraphRecorder* display = Show(1);
    // Auto Scale needs data on the display.
    display->hasData = 0;
    EXPECT_EQ(Update(ID_GRAPH_AUTOSCALE).enabled, 0);
    display->hasData = 1;
    EXPECT_EQ(Update(ID_GRAPH_AUTOSCALE).enabled, 1);

    // Clear Data and Units wait for the scan to stop.
    kel::testkit::RepeatTimer(*m_doc) = 1;
    EXPECT_EQ(Update(ID_EDIT_CLEAR_DATA).enabled, 0);
    EXPECT_EQ(Update(ID_GRAPH_UNITS).enabled, 0);
    kel::testkit::RepeatTimer(*m_doc) = 0;
    EXPECT_EQ(Update(ID_GRAPH_UNITS).enabled, 1);

    // The cursor by mode, checked from the last toggled display.
    CDisplay::SetCursorShownGlobal(1);
    // These modes enable both cursor items; modes 2 and 5 below disable them.
    for (int mode : {0, 1, 3, 4, 7})
    {
        SetModes(mode, m_doc->GetModeWords().secondMode);
        EXPECT_EQ(Update(ID_UTIL_CURSOR).enabled, 1) << mode;
        EXPECT_EQ(Update(ID_UTIL_CURSOR_PROPS).enabled, 1) << mode;
    }
    // The check mark follows the global cursor flag, not the display the item was enabled for.
    EXPECT_EQ(Update(ID_UTIL_CURSOR).checked, 1);
    CDisplay::SetCursorShownGlobal(0);
    EXPECT_EQ(Update(ID_UTIL_CURSOR).checked, 0);
    for (int mode : {2, 5})
    {
        SetModes(mode, m_doc->GetModeWords().secondMode);
        EXPECT_EQ(Update(ID_UTIL_CURSOR).enabled, 0) << mode;
        EXPECT_EQ(Update(ID_UTIL_CURSOR_PROPS).enabled, 0) << mode;
    }

    // History: an analog pane beside a P-vs-T one follows the history it shows.
    SetModes(0, 3);
    display->historyShown = 0;
    EXPECT_EQ(Update(ID_HISTORY_RESUME).enabled, 0);
    display->historyShown = 1;
    EXPECT_EQ(Update(ID_HISTORY_RESUME).enabled, 1);
    SetModes(0, kNoSplit);
    EXPECT_EQ(Update(ID_HISTORY_RESUME).enabled, 0);
}

TEST_F(GraphCommandsTest, LegendsAndTimeStampToggleAndShowTheirState)
{
    CGraphRecorder* pvst = Show(4);
    EXPECT_EQ(Update(ID_VIEW_LEGENDS).checked, 0);
    Command(ID_VIEW_LEGENDS);
    // Legend was 0, so the first toggle passes 1 and the check mark then reads 1.
    EXPECT_EQ(pvst->calls.back(), "ToggleLegend 1");
    EXPECT_EQ(Update(ID_VIEW_LEGENDS).checked, 1);
    Command(ID_VIEW_LEGENDS);
    EXPECT_EQ(pvst->calls.back(), "ToggleLegend 0");

    // A split display never offers the legend, whatever its halves are.
    Show(7);
    // Kind 7 is the split display, and both states are set to 0 rather than left at -1.
    CTestCmdUI legends = Update(ID_VIEW_LEGENDS);
    EXPECT_EQ(legends.enabled, 0);
    EXPECT_EQ(legends.checked, 0);

    CGraphRecorder* analog = Show(1);
    // Field gives the test write access to the scan's caption flag, so the command starts from no
    // stamp shown.
    Field(*Scan(), &OpenScan::m_bCaptionShown) = 0;
    EXPECT_EQ(Update(ID_GRAPH_TIME_STAMP).checked, 0);
    Command(ID_GRAPH_TIME_STAMP); // no stamp yet: the start time is taken and shown
    EXPECT_EQ(Scan()->IsCaptionShown(), 1);
    EXPECT_FALSE(Scan()->GetCaption().IsEmpty());
    EXPECT_EQ(analog->calls.back(), "ShowInfoText 1");
    EXPECT_EQ(Update(ID_GRAPH_TIME_STAMP).checked, 1);
    Command(ID_GRAPH_TIME_STAMP);
    EXPECT_EQ(analog->calls.back(), "ShowInfoText 0");
    EXPECT_EQ(Update(ID_GRAPH_TIME_STAMP).checked, 0);

    // Kind 2 disables the stamp and clears its check mark.
    Show(2); // leak: no stamp
    CTestCmdUI stamp = Update(ID_GRAPH_TIME_STAMP);
    EXPECT_EQ(stamp.enabled, 0);
    EXPECT_EQ(stamp.checked, 0);
}

TEST_F(GraphCommandsTest, NextAndPreviousStepTheViewedLogOrTheGasLibrary)
{
    Show(1);
    EXPECT_EQ(Update(ID_VIEW_NEXT_ITEM).enabled, 0);
    // With a log being viewed, both Next and Previous are enabled on an analog display.
    Field(*Scan(), &OpenScan::m_bViewingLog) = 1;
    EXPECT_EQ(Update(ID_VIEW_NEXT_ITEM).enabled, 1);
    EXPECT_EQ(Update(ID_VIEW_PREV_ITEM).enabled, 1);
    Command(ID_VIEW_NEXT_ITEM);
    Command(ID_VIEW_PREV_ITEM);
    EXPECT_EQ(Scan()->steps, (std::vector<int>{1, 2}));

    // A library display with the gas library read steps through the gases; elsewhere the flag
    // goes back to the log.
    ASSERT_TRUE(m_doc->GetLibrary() != nullptr && m_doc->GetLibrary()->IsLoaded());
    Show(8);
    Field(*Scan(), &OpenScan::m_bViewingLog) = 0;
    // The update handlers write itemNavigation as a side effect, so the order of these Update
    // calls matters. Previous's update leaves the value at 0, and Next's update sets it to 1.
    EXPECT_EQ(Update(ID_VIEW_PREV_ITEM).enabled, 1);
    EXPECT_EQ(m_doc->GetModeWords().itemNavigation, 0) << "Previous leaves the flag alone";
    EXPECT_EQ(Update(ID_VIEW_NEXT_ITEM).enabled, 1);
    EXPECT_EQ(m_doc->GetModeWords().itemNavigation, 1);
    Show(1);
    Field(*Scan(), &OpenScan::m_bViewingLog) = 0;
    // On an analog display with no log being viewed, Next's update turns it off and resets
    // itemNavigation to 0.
    EXPECT_EQ(Update(ID_VIEW_NEXT_ITEM).enabled, 0);
    EXPECT_EQ(m_doc->GetModeWords().itemNavigation, 0);
}

TEST_F(GraphCommandsTest, UnitsWaitForTheScanAndForTheViewedLog)
{
    // Answering Yes stops the scan, which queues tasks on the port monitor, so the monitor must be
    // running.
    StartMonitor();
    CGraphRecorder* display = Show(1);
    kel::testkit::RepeatTimer(*m_doc) = 1;
    // The menu item is off meanwhile; the handler itself still guards.
    m_prompts.Expect("The scan must be stopped first").Reply(IDNO);
    // The handler is called directly because the menu item is disabled while the scan runs, and a
    // WM_COMMAND would be dropped.
    m_doc->OnGraphUnits();
    // No leaves the scan running.
    EXPECT_EQ(m_doc->GetScanControl().IsStopRequested(), 0);
    m_prompts.Expect("The scan must be stopped first").Reply(IDYES);
    m_doc->OnGraphUnits();
    EXPECT_EQ(m_doc->GetScanControl().IsStopRequested(), 1) << "Yes stops the scan";
    EXPECT_TRUE(display->calls.empty()) << "and the command ends there";
    kel::testkit::RepeatTimer(*m_doc) = 0;

    Field(*Scan(), &OpenScan::m_bViewingLog) = 1;
    m_prompts.Expect("You may not change units while\nviewing scan logs.").Reply(IDOK);
    Command(ID_GRAPH_UNITS);
    EXPECT_TRUE(display->calls.empty());
    EXPECT_FALSE(m_doc->IsModified());
    // The three prompts are the two stop questions and the log warning; no units dialog was
    // answered.
    EXPECT_EQ(m_prompts.Prompts().size(), 3u) << "no units dialog";
}

TEST_F(GraphCommandsTest, NewUnitsReachTheCurrentDisplayAndWaitOnTheHiddenOnes)
{
    // A kind-5 display and a table are filed for their kinds but never made current.
    auto* hidden = new CGraphRecorder(5);
    m_doc->SetDisplayOfKind(hidden);
    auto* table = new CGraphRecorder(3);
    m_doc->SetDisplayOfKind(table);
    CGraphRecorder* display = Show(1);

    // A dialog is expected by its template ID, and Cancel closes it.
    m_prompts.Expect(IDD_GLOBAL_UNITS).Reply(IDCANCEL);
    Command(ID_GRAPH_UNITS);
    EXPECT_TRUE(display->calls.empty());
    EXPECT_FALSE(hidden->IsUnitsChangePending()) << "Cancel changes nothing";

    m_prompts.Expect(IDD_GLOBAL_UNITS).Reply(IDOK);
    Command(ID_GRAPH_UNITS);
    EXPECT_EQ(display->calls, std::vector<std::string>{"OnUnitsChanged 1"});
    EXPECT_FALSE(display->IsUnitsChangePending());
    // The hidden display is marked to take the new units later, while the current one is told at
    // once with flag 1.
    EXPECT_TRUE(hidden->IsUnitsChangePending());
    EXPECT_FALSE(table->IsUnitsChangePending()) << "the table's values were converted in place";
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(GraphCommandsTest, PrintingOptionsAreShownInPercentAndKeptAsFractions)
{
    Show(1);
    PageWords page = m_doc->GetPageWords();
    // Offsets are kept as fractions of the page: 0.25 and 0.1 should appear in the dialog as 25
    // and 10.
    page.printingStyle = 2;
    page.printLeft = 0.25f;
    page.printTop = 0.1f;
    // printFlags[1] sets the plot-background check box, and printFlags[2] is the borders box
    // checked below.
    page.printFlags[1] = 1;
    m_doc->SetPageWords(page);
    std::string left, top;
    bool plot = false;
    m_prompts.Expect(IDD_PRINTING_OPTIONS)
        .Drive(
            [&](DialogDriver& d)
            {
                left = d.GetText(IDC_PRINT_LEFT);
                top = d.GetText(IDC_PRINT_TOP);
                plot = d.IsChecked(IDC_PRINT_PLOT_BKG);
                // "40" per cent is stored back as 0.4.
                d.SetText(IDC_PRINT_LEFT, "40");
                d.Check(IDC_PRINT_BORDERS);
                d.Click(IDOK);
            });
    Command(ID_FILE_PRINT_OPTIONS);
    EXPECT_EQ(std::stod(left), 25.0);
    // 0.1f times 100 is not exactly 10 in floating point, so the top offset is compared within a
    // tolerance.
    EXPECT_NEAR(std::stod(top), 10.0, 1e-4);
    EXPECT_TRUE(plot);
    EXPECT_FLOAT_EQ(m_doc->GetPageWords().printLeft, 0.4f);
    // The dialog does not touch the printing style, so it keeps its 2.
    EXPECT_EQ(m_doc->GetPageWords().printingStyle, 2);
    EXPECT_EQ(m_doc->GetPageWords().printFlags[2], 1);
    EXPECT_TRUE(m_doc->IsModified());

    m_doc->SetModifiedFlag(FALSE);
    // Cancel keeps the 0.4 from the previous run and leaves the document unmodified.
    m_prompts.Expect(IDD_PRINTING_OPTIONS).Reply(IDCANCEL);
    Command(ID_FILE_PRINT_OPTIONS);
    EXPECT_FLOAT_EQ(m_doc->GetPageWords().printLeft, 0.4f);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(GraphCommandsTest, CursorPropertiesAreTheDocumentsAndReachTheDisplayOnOk)
{
    CGraphRecorder* display = Show(1);
    SetCursor(3, 2, 1);
    int shownStyle = -1;
    m_prompts.Expect(IDD_LINE_PARAMETERS)
        .Drive(
            [&](DialogDriver& d)
            {
                // CB_GETCURSEL gives the style combo's selected index; it should be 1, taken from
                // the cursor's stored style.
                shownStyle = static_cast<int>(::SendMessage(d.Item(IDC_LINE_STYLE), CB_GETCURSEL, 0, 0));
                // Style index 4 and width index 0 are stored as 4 and 0, so combo indexes equal
                // the stored values. The colour was not touched and stays 3.
                d.Select(IDC_LINE_STYLE, 4);
                d.Select(IDC_LINE_WIDTH, 0);
                d.Click(IDOK);
            });
    Command(ID_UTIL_CURSOR_PROPS);
    EXPECT_EQ(shownStyle, 1);
    EXPECT_EQ(m_doc->GetTailWords().cursor.colour, 3);
    EXPECT_EQ(m_doc->GetTailWords().cursor.style, 4);
    EXPECT_EQ(m_doc->GetTailWords().cursor.width, 0);
    EXPECT_EQ(display->calls, std::vector<std::string>{"SetCursorProperties"});
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(GraphCommandsTest, TheViewsPrintCommandsPrintTheDisplaysChartPage)
{
    CGraphRecorder* display = Show(1);
    // Both of the view's print commands must reach the display's PrintPage, holding the modes
    // while it runs.
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT})
    {
        display->calls.clear();
        display->lockDuringPrint = -1;
        Command(id);
        EXPECT_EQ(display->calls, std::vector<std::string>{"PrintPage"}) << id;
        EXPECT_EQ(display->lockDuringPrint, 1) << id;
        EXPECT_EQ(m_doc->GetModes().AreModesHeld(), 0) << id;
    }
}

// A scan bar whose history display is the test's.
class CTestScanBar : public CScanBar
{
public:
    // The bar consults this display when showing history, so the scroll position can be checked
    // against the test's recorder.
    CDisplay* GetHistoryDisplay() override { return display; }
    CDisplay* display = nullptr;
};

TEST_F(GraphCommandsTest, ShowingTheHistoryPutsTheScanBarBackAtTheLatestData)
{
    CGraphRecorder* display = Show(4);
    // Without a scan bar window the command only asks the display.
    Command(ID_HISTORY_SHOW);
    EXPECT_EQ(display->calls, std::vector<std::string>{"ShowHistory 00"});

    CTestScanBar bar;
    ASSERT_TRUE(bar.Create(m_frame, IDD_SCAN_BAR, CBRS_TOP, IDW_SCAN_BAR));
    bar.display = display;
    // Reads the thumb of the bar's scroll-bar control, to check that the control moved as well as
    // the bar's own position.
    const auto thumb = [&]
    { return ::GetScrollPos(bar.GetDlgItem(IDC_SCANBAR_SCROLL)->GetSafeHwnd(), SB_CTL); };
    // Showing the history sets the bar up for the display, which its scroll bar then moves.
    for (UINT id : {IDC_SCANBAR_HISTORY, IDC_SCANBAR_RESUME})
    {
        SCOPED_TRACE(id);
        // Each pass first opens the history and pages left, so the position starts below
        // kScrollMax before the command under test.
        Command(IDC_SCANBAR_HISTORY);
        bar.OnHScroll(SB_PAGELEFT, 0, nullptr);
        ASSERT_LT(bar.GetCurrentPos(), CScanBar::kScrollMax);
        display->calls.clear();
        // Showing the history again, or going back to the live data, puts it at the newest data.
        Command(id);
        EXPECT_EQ(display->calls,
                  std::vector<std::string>{id == IDC_SCANBAR_HISTORY ? "ShowHistory 00" : "ResumeScrolling"});
        // Both the bar's position and the control's thumb go back to kScrollMax, the newest data.
        EXPECT_EQ(bar.GetCurrentPos(), CScanBar::kScrollMax);
        EXPECT_EQ(thumb(), CScanBar::kScrollMax);
    }
    bar.DestroyWindow();
}

TEST_F(GraphCommandsTest, DefaultLayoutKeepsTheColoursAndCursorThatNewDocumentsStartWith)
{
    // The settings singleton is rebuilt so that nothing is stored yet. It is destroyed again at
    // the end, so these colours do not reach later tests.
    CAppSettings::DestroyInstance();
    CAppSettings& settings = *CAppSettings::GetInstance();
    // Nothing stored yet: a new document keeps its records' own colours.
    {
        CKelDoc fresh;
        // The document lives on the stack, and OnCloseDocument deletes an auto-delete document, so
        // auto-delete is turned off.
        fresh.m_bAutoDelete = FALSE;
        ASSERT_TRUE(fresh.OnNewDocument());
        EXPECT_EQ(fresh.GetAnalogSettings(0)->m_windowBackground, 0x588D63);
        EXPECT_EQ(fresh.GetTable()->m_colorB1, 0x588D63);
        EXPECT_EQ(fresh.GetLeakData()->m_paletteColour, WGGetRGBColor(7));
        fresh.OnCloseDocument();
    }

    Show(1);
    // Each stored colour is distinct, so each setting can be matched to its source. Analog record
    // 0 gives the analog colours, record 2's plot gives the history colour, and record 4's window
    // gives the library background.
    m_doc->GetAnalogSettings(0)->m_plotBackground = RGB(1, 2, 3);
    m_doc->GetAnalogSettings(0)->m_windowBackground = RGB(4, 5, 6);
    m_doc->GetAnalogSettings(2)->m_plotBackground = RGB(7, 8, 9);
    m_doc->GetAnalogSettings(4)->m_windowBackground = RGB(10, 11, 12);
    m_doc->GetLeakData()->m_paletteColour = RGB(13, 14, 15);
    m_doc->GetLeakData()->m_lineColour = RGB(16, 17, 18);
    m_doc->GetTable()->m_colorB1 = RGB(19, 20, 21);
    m_doc->GetTable()->m_colorB2 = 3; // palette indexes
    // The table's window colour is set as palette colour 12 and comes back as WGGetRGBColor(12).
    TableWords::SetWindowColour(*m_doc->GetTable(), WGGetRGBColor(12));
    SetCursor(5, 3, 2);
    Command(ID_FILE_DEFAULT_LAYOUT);

    EXPECT_EQ(settings.m_analogPlotColor, RGB(1, 2, 3));
    EXPECT_EQ(settings.m_analogBkgndColor, RGB(4, 5, 6));
    EXPECT_EQ(settings.m_histPlotColor, RGB(7, 8, 9));
    EXPECT_EQ(settings.m_libBkgndColor, RGB(10, 11, 12));
    EXPECT_EQ(settings.m_leakPlotColor, RGB(13, 14, 15));
    EXPECT_EQ(settings.m_leakBkgndColor, RGB(16, 17, 18));
    EXPECT_EQ(settings.m_tableBkgndColor, RGB(19, 20, 21));
    // The palette index 3 in m_colorB2 is stored as its RGB colour, WGGetRGBColor(3), and comes
    // back as index 3 in the next document.
    EXPECT_EQ(settings.m_tablePlotColor, WGGetRGBColor(3));
    EXPECT_EQ(settings.m_tableTableBkgndColor, WGGetRGBColor(12));
    EXPECT_EQ(settings.m_cursorColor, 5);
    EXPECT_EQ(settings.m_cursorWidth, 3);
    EXPECT_EQ(settings.m_cursorType, 2);
    // The frame's rectangle in its parent's client area.
    CRect frame;
    m_frame->GetWindowRect(&frame);
    // Only the width and height are compared; the stored rectangle has the frame window's size.
    EXPECT_EQ(settings.m_graphRight - settings.m_graphLeft, frame.Width());
    EXPECT_EQ(settings.m_graphBottom - settings.m_graphTop, frame.Height());

    // The next new document starts with them.
    CKelDoc next;
    next.m_bAutoDelete = FALSE;
    ASSERT_TRUE(next.OnNewDocument());
    // The records hold colours as int32_t, so the COLORREF from RGB is cast before comparing.
    EXPECT_EQ(next.GetAnalogSettings(0)->m_plotBackground, static_cast<int32_t>(RGB(1, 2, 3)));
    EXPECT_EQ(next.GetAnalogSettings(0)->m_windowBackground, static_cast<int32_t>(RGB(4, 5, 6)));
    EXPECT_EQ(next.GetAnalogSettings(2)->m_plotBackground, static_cast<int32_t>(RGB(7, 8, 9)));
    EXPECT_EQ(next.GetAnalogSettings(4)->m_windowBackground, static_cast<int32_t>(RGB(10, 11, 12)));
    EXPECT_EQ(next.GetLeakData()->m_paletteColour, RGB(13, 14, 15));
    EXPECT_EQ(next.GetLeakData()->m_lineColour, RGB(16, 17, 18));
    EXPECT_EQ(next.GetTable()->m_colorB1, static_cast<int32_t>(RGB(19, 20, 21)));
    EXPECT_EQ(next.GetTable()->m_colorB2, 3);
    EXPECT_EQ(TableWords::WindowColour(*next.GetTable()), WGGetRGBColor(12));
    EXPECT_EQ(next.GetTailWords().cursor.colour, 5);
    EXPECT_EQ(next.GetTailWords().cursor.width, 3);
    EXPECT_EQ(next.GetTailWords().cursor.style, 2);
    next.OnCloseDocument();
    CAppSettings::DestroyInstance();
}

} // namespace
