// The displays' common base. A display owns one chart page in the document's view with its graph,
// data sets and layout items; the scans, the view and the commands reach it through the operations
// below, each kind overriding what it does. A scan calls the data operations from the worker thread
// that steps it, except UpdateData, which the view calls on the user-interface thread while the
// worker waits in its SendMessage.
#pragma once

#include "displays/DisplayChartInput.h"
#include "displays/DisplayCursor.h"
#include "displays/DisplayEditors.h"
#include "displays/DisplayHistory.h"
#include "displays/DisplayPage.h"
#include "displays/DisplayScale.h"
#include "displays/GraphBuilder.h"
#include "model/DisplaySink.h"
#include "model/Kinds.h"

#include <afx.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class IDisplayDocument;
class CLayoutFile;
class CLegendSettings;
struct GrDesc;
struct PgDesc;

// Every role's operations, with the base behaviour (Display.cpp) where a kind does not override
// one: the data sink the scans feed (CDisplaySink), the page (IDisplayPage), the value axis
// (IDisplayScale), zoom, pan and history (IDisplayHistory), the chart editors (IDisplayEditors), the
// data cursor (IDisplayCursor) and the chart input (IDisplayChartInput). A caller that needs one role
// holds that one. What only some kinds do is theirs: a legend of its own (IDisplayLegend), a total
// pressure read-out to switch (IDisplayTotalPressure), alarm lines (IDisplayAlarmLines), a sweep
// kept without a redraw (ISweepStore), the panes of the split display (CSplitDisplay).
class CDisplay : public CDisplaySink,
                 public CLoadedReferences,
                 public IDisplayPage,
                 public IDisplayScale,
                 public IDisplayHistory,
                 public IDisplayEditors,
                 public IDisplayCursor,
                 public IDisplayChartInput
{
    DECLARE_DYNAMIC(CDisplay)
public:
    // The settings a load made for the display (and for its panes, which it owns) go with it
    // (see CLoadedReferences).
    // A pane the load read before (a damaged file's reference back to a display it holds, even to
    // one still being read) belongs to that display's owner: it is let go, not freed with this one.
    void FreeLoadedReferences(CArchive& ar, DWORD nMark) override;

    // ---- CDisplaySink (see the note at the top). Base: nothing, 1 (RefreshReadout and the stored
    // values 0; IsAutoScale and HasData answer whether data arrived); UpdateBatch hands the records
    // to UpdateData one by one; ShowAlarmMessage is UpdateAlarmMessage without a text; Rebuild is
    // SavePlacement, ClosePage, BuildPage, RestorePlacement and returns what BuildPage returned.
    int RefreshReadout() override;
    void UpdateData(void* record, int arg) override = 0;
    void UpdateBatch(const void* records, int count, int recordSize) override;
    int ReadData(float* values, int capacity) override = 0;
    BOOL ClearData() override;
    BOOL IsAutoScale() override;
    int HasData() const override;
    BOOL ShowScanData(const float* values) override;
    BOOL Rebuild() override;
    BOOL Redraw() override;
    void UpdateXStep() override;
    BOOL ShowInfoText(int show, LPCTSTR text) override;
    BOOL ShowAlarmMessage(float* value) override;
    BOOL UpdateAlarmMessage(float* value, LPCTSTR text) override;
    void ShowScanCounter(int show, int index, int count) override;
    void ShowLogStatus(int mode, int n, int limit) override;
    void ShowLogProgress(int every, int n, int maximum, int on) override;

    // ---- IDisplayPage: the page itself is a kind's (CPageDisplay for a page of its own, the split
    // display for its panes'); the printer's set-up and options are the program's, the same for all.
    int PrinterSetup() override;
    int PrintOptions() override;

    // ---- IDisplayScale. Base: logarithmic, nothing changes (1; OnUnitsChanged 0).
    int IsLogScale() override;
    int SetLogScale(int log) override;
    int AutoScale() override;
    int OnUnitsChanged(int flag) override;

    // ---- IDisplayHistory. Base: nothing, 1 (FullScale and GetHistoryCount 0); no history.
    int Zoom(float factor) override;
    int PanLeft(float fraction) override;
    int PanRight(float fraction) override;
    int FullScale() override;
    int ShowHistory(int first, int second) override;
    int IsHistoryShown() override;
    int ResumeScrolling() override;
    int CanChangeHistoryLength(int direction, int* current) override;
    int GetHistoryCount() override;
    int GetHistoryPointsBack() override { return -1; }
    void ResetHistory() override;

    // ---- IDisplayEditors. Base: no editor, 0 (EditObject and OnTraceEdited 1).
    int EditTextObject(GrDesc* graph, int object) override;
    int EditObject(GrDesc* graph) override;
    int EditMessageObject(GrDesc* graph, int object) override;
    int EditBarsObject(GrDesc* graph, int object) override;
    int EditLegend(GrDesc* graph, int object) override;
    int EditAxis(GrDesc* graph, int axis) override;
    int EditAxisLabels(GrDesc* graph, int labels) override;
    int EditTimeLabels(GrDesc* graph, int object) override;
    int EditDynamicText(GrDesc* graph, int object) override;
    int EditScrollObject(GrDesc* graph, int object) override;
    int OnTraceEdited(int arg) override;
    void EditXAxis() override;
    void EditXAxisLabels() override;
    void EditYAxis() override;
    void EditYAxisLabels() override;
    void EditTitleText() override;
    void EditGraphTitle() override;
    void EditTraces() override;
    void EditTotalPressure() override;
    void EditWindowBackground() override;
    void EditGraphBackground() override;

    // ---- IDisplayCursor. Base: no cursor to move (IsCursorShown answers the display's switch).
    void ToggleCursor() override;
    int IsCursorShown() override;
    int TrackMouseCursor(GrDesc* graph, int fromMouse, int step) override;
    void SetCursorProperties() override;
    void MoveCursor() override;

    // ---- IDisplayChartInput. Base: no zoom box, nothing on the left button; the arrow keys track
    // the cursor.
    void StartZoom(HWND graphWindow, int x, int y) override;
    void FinishZoom(HWND graphWindow, int x, int y) override;
    void OnChartLButtonDown(HWND graphWindow, int x, int y) override;
    void OnChartLButtonUp(HWND graphWindow, int x, int y) override;
    int OnChartKeyDown(int key, int repeatAndFlags, int scanCode) override;

    // ---- What every display answers though no command asks it. Base: available (1); the two
    // integers kept; no value buffer (null, 0); the current value 0.0; the page window repainted,
    // erased, with WM_PAINT posted to it (0, nothing done, without a page).
    virtual int IsAvailable();
    virtual void StorePair(int first, int second);
    int32_t PairFirst() const { return m_nPairFirst; }
    int32_t PairSecond() const { return m_nPairSecond; }
    virtual int GetValueBuffer(float** buffer);
    virtual float GetCurrentValue();
    virtual int InvalidatePage();
    // The mode code of a pane (0 upper, 1 lower): kNoPane for either, but in the split display.
    static constexpr int32_t kNoPane = 8;
    virtual int GetPaneCode(int pane) const;

    // ---- The display base's own record (stored in the document file)
    // Stores the two pane displays (null for every kind but the split display, which owns them and
    // has them stored in full here), then the page width and height, the position and the has-data
    // flag. Each kind stores its own fields first and calls this last. A load refuses panes in any
    // other kind, and panes that are not new displays of their own.
    void Serialize(CArchive& ar) override;
    // Default page size by the screen width: 640 x 397, 1024 x 685, 1280 x 940, else 800 x 517.
    void SetDefaultPageSize();
    static void DefaultPageSize(int screenWidth, int32_t& width, int32_t& height);
    // Decades around min..max for a log axis: lower = 10^floor(log10 min) (hi - 6 when min is not
    // positive, never below lowestExponent), upper = 10^ceil(log10 max). 0 and nothing changed
    // when max is not positive.
    static int RoundAxisRange(float min, float max, float* lower, float* upper, int lowestExponent);
    // "FulPge%d", "TpPge%d" or "BtmPge%d" by position with the document's display number; the kind
    // appends its own word.
    void MakePageName();
    // The normalised size of text in the given font on the display's graph.
    int MeasureText(LPCTSTR text, int colorIndex, LPCTSTR face, int points, int flags, float* width,
                    float* height);
    // Hide the display's two state lamps: those of the P-vs-T and table displays, which make them
    // with their page (the other kinds have none, and these do nothing).
    void HideIndicatorA(int state);
    void HideIndicatorB(int state);
    // Hides a state lamp of the main graph, its window with it.
    void HideIndicator(int object);
    // The document the display belongs to (a display made without one: the active one).
    IDisplayDocument* GetDocument() const;
    // The display's document's bookkeeping: marks it modified; its data cursor's look (all 0
    // without a document); asks its current scan to restart its averaging (through its view); runs
    // its Units command (a click on a display's unit name).
    void MarkDocumentModified();
    CursorStyle DocumentCursorStyle() const;
    void PostAveragingReset();
    void RunUnitsCommand();

    int32_t GetKind() const { return m_nKind; }
    int32_t GetPosition() const { return m_nPosition; }
    int PaneIndex() const override { return m_nPosition == 1 ? 0 : m_nPosition == 2 ? 1 : -1; }
    PgDesc* GetPage() const { return m_pPage; }
    GrDesc* GetGraph() const { return m_pGraph; }
    LPCTSTR GetPageName() const { return m_szPageName; }
    // The graph-layout items of the page (null before the first page build).
    CLayoutFile* GetLayoutItems() const { return m_pLayoutItems; }

    // The pane display of index (0 upper, 1 lower), or null: only the split display has panes.
    CDisplay* GetPane(int index) const;
    // Puts pane (or nothing) in pane slot index; what was there is not freed, its owner frees it.
    void SetPane(int index, CDisplay* pane);

    // The document whose view the display builds its page in (a loaded display gets its own);
    // AdoptDocument gives it one only when it has none.
    void SetDocument(IDisplayDocument* document) { m_pDocument = document; }
    void AdoptDocument(IDisplayDocument* document)
    {
        if (m_pDocument == nullptr)
            m_pDocument = document;
    }
    // The kind's settings record in the document (not owned): a CAnalogData, the CTable or the
    // CLeakData by kind; null for the split display.
    CObject* GetSettings() const { return m_pSettings; }
    void SetSettings(CObject* settings) { m_pSettings = settings; }

    // A change of units: a hidden display takes it when it is shown again (Show applies it); the
    // shown one at once, with OnUnitsChanged(1), and nothing is left pending.
    void DeferUnitsChange() { m_bUnitsPending = 1; }
    int ApplyUnitsChange();
    bool IsUnitsChangePending() const { return m_bUnitsPending != 0; }

    // Program-wide: the last display's cursor switch (the Cursor command's check mark).
    static int32_t IsCursorShownGlobal() { return s_bCursorShownGlobal; }
    static void SetCursorShownGlobal(int32_t shown) { s_bCursorShownGlobal = shown; }

    ~CDisplay() override;

protected:
    static int32_t s_bCursorShownGlobal;

    PgDesc* m_pPage = nullptr;            // the display's page; null when none is open
    CDisplay* m_pTopDisplay = nullptr;    // split display's top pane
    CDisplay* m_pBottomDisplay = nullptr; // split display's bottom pane
    char m_szPageName[28] = {};
    int32_t m_nPageWidth = 0;
    int32_t m_nPageHeight = 0;
    int32_t m_nPosition = 0; // 0 the whole view, 1 the upper half, 2 the lower half
    int32_t m_bCursorShown = 1;
    int32_t m_nZoomX = 0;
    int32_t m_nZoomY = 0;
    HCURSOR m_hSavedCursor = NULL;
    GrDesc* m_pGraph = nullptr; // the display's main graph
    float m_fDataMin = 3.4028235e38f;
    float m_fDataMax = -3.4028235e38f;
    uint16_t m_nIndicatorA = 0;
    uint16_t m_nIndicatorB = 0;
    // Owned: the graph-layout items of the page (made anew by every page build) and the legend
    // record of the P-vs-T display (kept from page to page).
    CLegendSettings* m_pLegendLayout = nullptr;
    CLayoutFile* m_pLayoutItems = nullptr;
    IDisplayDocument* m_pDocument = nullptr; // null: made without a document (the active one)
    int32_t m_bUnitsPending = 0;    // units changed while hidden; Show applies them
    CObject* m_pSettings = nullptr; // the kind's settings record in the document (not owned)

    CDisplay();
    // A display of kind on its settings record in document, at position (0 the whole view, 1 the
    // upper half, 2 the lower half).
    explicit CDisplay(int32_t kind, CObject* settings = nullptr, IDisplayDocument* document = nullptr,
                      int32_t position = 0);

    // The base rebuild run on the page window's thread (a scan's worker may ask for it).
    BOOL RebuildOnPageThread();
    // Whether this thread may touch the page's chart objects.
    bool OnPageThread() const;
    // Gives the main graph's data cursor line the document's cursor colour, width and style, and
    // with redraw draws it so at once.
    void ApplyCursorStyle(int cursor, bool redraw = false);
    // A zoom box dragged from (x, y) over the main graph's axes, with the zoom cursor while it is
    // drawn; the end gives the cursor back and the box with x1 <= x2 and y1 <= y2 (FALSE when there
    // is none).
    void BeginZoomBox(HWND graphWindow, int x, int y, int xAxis, int yAxis);
    // The application's chart zoom cursor; the system cross while it has none.
    static HCURSOR ZoomCursor();
    BOOL EndZoomBox(float* x1, float* y1, float* x2, float* y2);
    // The read-outs the scans write, in the given objects of the main graph. Each runs on the page's
    // thread and reads the objects there (a rebuild on that thread renumbers them).
    // The averaging status ("<LIN> n/limit", "<EXP> n" or blanks) and the logging progress texts.
    void SetLogStatusText(const uint16_t& object, int mode, int n, int limit);
    void SetLogProgressText(const uint16_t& object, int every, int n, int maximum, int on);
    // "Scan %d/%d" (index counted from 0) while show is set, else hidden.
    void SetScanCounterText(const uint16_t& object, int show, int index, int count);
    // The info text while show is set and there is one, else hidden.
    BOOL SetInfoText(const uint16_t& object, int show, LPCTSTR text);
    // The total pressure: value (then suffix) in the real-time message object, flipping state, its
    // blink state; the status bit of dataSet (when there is one) follows it. The lower pane of a
    // split layout leaves the read-out to the upper one; without a value nothing changes.
    BOOL SetPressureMessage(const uint16_t& message, const int& dataSet, int& state, const float* value,
                            LPCTSTR suffix);
    // A read-out of the main graph changed, drawn and shown (or hidden). The texts are arranged
    // again when it appears or goes, or when it is longer than the room kept for it.
    void SetReadout(int object, const char* text, BOOL show);
    // The room the layout keeps for a read-out: its longest text so far, at least the template.
    void KeepRoom(int object, const char* longest);
    const char* RoomOf(int object) const;
    // Asks for a new window (or, with plotArea, plot area) background starting from colour; on OK
    // stores it there, marks the document modified and recolours the main graph. FALSE when
    // cancelled.
    BOOL PickBackground(int32_t& colour, BOOL plotArea);

    int32_t m_bHasData = 0; // set when data arrive, cleared when they are cleared
    // The read-outs' rooms (object, longest text), for the layout of the page.
    std::vector<std::pair<uint16_t, std::string>> m_readoutRooms;
    int32_t m_nKind = kNoKind; // the display's KindCode

private:
    int32_t m_nPairFirst = 0; // StorePair's two integers
    int32_t m_nPairSecond = 0;
};

// A value for the alarm message texts: "---" for 0, "%1.1f" above 1 up to 10, "%4.0f" above 10 up
// to 1000, else "%1.1E" with the exponent's leading zeros dropped; padded with blanks to 8.
void FormatAlarmValue(char* out, size_t size, float value);
// The short read-out of the leak, panel and table displays: "% 1.1E" cut to its first six
// characters and the last two exponent digits (" 1.2E-07"); a value with no exponent (not finite)
// as printf gives it.
void FormatShortValue(char* out, size_t size, float value);
