// The P-vs-T display: every enabled channel of the table as a pressure-against-time trace on one
// graph, with a legend that reads the values under the data cursor, the total-pressure read-out and
// the trendkit history. It keeps every sample of the current run, so that the trace can be rescaled,
// replayed after a unit change and stored in the document.
//
// Threads: the view hands it the scan's samples on the user-interface thread; the scans' other calls
// (read-outs, clearing, reading the history) run on the page window's thread through the chart host
// while the worker waits.
#pragma once

#include "displays/TrendDisplay.h"
#include "displays/DisplayLegend.h"
#include "displays/DisplayTotalPressure.h"
#include "displays/PvsTWords.h"
#include "model/LatestSample.h"
#include "model/SampleTimes.h"
#include "model/Table.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPvsTGraphPainter;

// The P-vs-T page's objects as the painter made them: data set and object numbers.
struct PvsTDisplayObjects
{
    int m_nDataSet = 0;
    uint16_t m_graphTitle = 0, m_trace = 0, m_xLabels = 0, m_yLabels = 0, m_titleText = 0, m_unitsText = 0;
    uint16_t m_xAxis = 0, m_yAxis = 0;
    uint16_t m_grids[4] = {};
    uint16_t m_legend = 0, m_infoText = 0, m_alarmMessage = 0, m_pressureCaption = 0, m_dataCursor = 0;
    char m_szGraphName[40] = {};
};

// The object numbers are the display's own state, set by its page alone; Objects() shows them.
class CPvsTDisplay : public CTrendDisplay,
                     public IDisplayLegend,
                     public IDisplayTotalPressure,
                     public ILatestSample,
                     public ISampleTimes,
                     private PvsTDisplayObjects
{
    DECLARE_SERIAL(CPvsTDisplay)
public:
    CPvsTDisplay();
    // A display on table at a page position (0 whole view, 1 upper pane, 2 lower pane); builds its
    // page in the document's view at once (the active view when document is null).
    CPvsTDisplay(CTable* table, int position, IDisplayDocument* document = nullptr);
    ~CPvsTDisplay() override;

    // The table is the display's settings record (the document's; not owned).
    void SetTable(CTable* table) { m_pSettings = table; }
    CTable* GetTable() const { return static_cast<CTable*>(m_pSettings); }

    int RefreshReadout() override;
    void UpdateData(void* record, int arg) override;
    int ReadData(float* values, int capacity) override;
    int OnUnitsChanged(int flag) override;
    int IsLogScale() override;
    int SetLogScale(int log) override;
    int AutoScale() override;
    BOOL ClearData() override;
    int EditTextObject(GrDesc* graph, int object) override;
    int EditObject(GrDesc* graph) override;
    int EditMessageObject(GrDesc* graph, int object) override;
    int EditLegend(GrDesc* graph, int object) override;
    int EditAxis(GrDesc* graph, int axis) override;
    int EditAxisLabels(GrDesc* graph, int labels) override;
    void EditTitleText() override;
    int EditTimeLabels(GrDesc* graph, int object) override;
    int EditScrollObject(GrDesc* graph, int object) override;
    void EditWindowBackground() override;
    void EditGraphBackground() override;
    void EditXAxis() override { EditAxis(m_pGraph, m_xAxis); }
    void EditXAxisLabels() override { EditTimeLabels(m_pGraph, m_xLabels); }
    void EditYAxis() override { EditAxis(m_pGraph, m_yAxis); }
    void EditYAxisLabels() override { EditAxisLabels(m_pGraph, m_yLabels); }
    void EditGraphTitle() override;
    void EditTraces() override { EditScrollObject(m_pGraph, m_trace); }
    void SetCursorProperties() override;
    BOOL ShowScanData(const float* values) override;
    // CDisplaySink and ILatestSample
    BOOL GetLastData(float* values) override;
    BOOL ShowInfoText(int show, LPCTSTR text) override;
    BOOL UpdateAlarmMessage(float* value, LPCTSTR text) override;
    int HasTotalPressure() override; // IDisplayTotalPressure
    int GetHistoryCount() override { return m_nSampleCount; }
    int BuildPage() override;
    BOOL Rebuild() override { return RebuildOnPageThread(); }
    void ToggleCursor() override;
    int TrackMouseCursor(GrDesc* graph, int fromMouse, int step) override;
    void EditTotalPressure() override;
    void ArrangeLabels() override;
    // Sets the pressure axis's ticks, then labels as many of them as readable labels fit.
    void ApplyPressureTicks(float tick, int minor, int style);
    void ArrangeLegend(int how) override;
    void StartZoom(HWND graphWindow, int x, int y) override;
    void FinishZoom(HWND, int, int) override {}
    void ResetHistory() override;
    void UpdateXStep() override;
    int IsLegendShown() override { return m_bLegendShown; }
    void ToggleLegend(int how) override;
    int ClosePage() override;

    void Serialize(CArchive& ar) override;

    // The visible time range from..to (whole seconds, ticks to fit the width); 0 and nothing changed
    // when the rounded range is empty.
    int ApplyXRange(float from, float to);
    // The total-pressure read-out's caption and value shown or hidden after asking (213).
    void ToggleTotalPressure();

    const std::vector<float>& XValues() const { return m_xValues; }
    std::vector<float> HeldSampleTimes() override { return HistoryTimes(); }
    const std::vector<std::vector<float>>& ChannelValues() const { return m_channelValues; }
    float GetCursorX() const { return m_fCursorTime; }
    // Where the cursor reads next (a key press or a new sample re-reads it there).
    void SetCursorX(float x) { m_fCursorTime = x; }
    int GetMessageState() const { return m_nMessageState; }
    float GetXStep() const { return m_fXStep; }

    // The numbers of the page's objects (read once the page is open).
    const PvsTDisplayObjects& Objects() const { return *this; }

protected:
    // A zeroed buffer for the stored samples; null when there is no memory for it.
    virtual float* NewBuffer(size_t count);

    // ---- The trend's hooks
    float RunStart() const override;
    float RunEnd() const override;
    void SetRunEnd(float end) override;
    BOOL ShowTimeWindow(float from, float to) override { return ApplyXRange(from, to); }
    void CrossValueAxes(float start, float end) override;
    const std::vector<float>& SampleTimes() const override { return m_xValues; }
    // The times of the samples the history holds: the newest of the lists.
    std::vector<float> HistoryTimes() override;
    // The trace's history is counted in samples at the sample interval, whatever span the time axis
    // has reached, so that a number of points moves the view by that many samples.
    float SecondsPerSample() const override { return SampleInterval(); }
    int ScreenSamples() const override { return m_nTracePoints; }
    int ScreenLength() const override;
    int ShortestScreen() const override { return 6; }
    int LongestScreen() const override { return 16000; }
    uint16_t TimeAxis() const override { return m_xAxis; }
    uint16_t TraceObject() const override { return m_trace; }
    void FeedHeldSamples(size_t from) override;
    // The P-vs-T history answers the seconds the trace moved.
    int HistoryAnswer(float secondsUsed, int, bool) const override { return static_cast<int>(secondsUsed); }

private:
    void SelectTimeLabelFont() override;
    int ActiveCount() const;
    bool ChannelEnabled(int k) const;
    bool TraceShown(int k) const;
    float SampleInterval() const;
    void Replay(const float* times, const float* const* channels, int count);
    void FreeLoadBuffers();
    // The title or graph-title dialog on the table's text and font block.
    void EditTableText(int object, char* text, size_t size, int fontBlock, bool graphTitle);
    // The axis lines and grids the user chose in the axis dialogs, put on a new page.
    void ApplyChosenAxisLines();
    // Trace line k takes its channel's colour, width and style from the table.
    void ApplyTraceLine(int k);
    int SlotOf(int k) const;
    // Sample index of the lists to the trace (record: its times, then its values) as it is drawn
    // live: its data set, and the time axis moving on.
    void FeedTrace(const float* record, size_t index);

    CTable* Table() const { return GetTable(); }
    int m_nSampleCount = 0;
    int m_nMessageState = 0;
    float m_fXStep = 1.0f;
    std::vector<std::unique_ptr<float[]>> m_loadBuffers; // between a load and its replay
    int m_nStoredCount = 0;
    int m_nCursorStep = 0;
    std::vector<std::vector<float>> m_channelValues;
    std::vector<float> m_xValues;
    int m_bLegendShown = 1;
    int m_nTracePoints = 2; // samples per screen of the trace, as the page was built
};
