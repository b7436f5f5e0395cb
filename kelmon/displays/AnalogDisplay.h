// The analog display: one analog scan as a spectrum (pressure against mass) on one graph, fed point
// by point through a real-time data set, with a data cursor and its read-out, a sweep-position
// cursor, a scan counter, averaging and logging labels and the total-pressure read-out.
//
// Threads: the view hands it the scan's points on the user-interface thread, but the scans call
// the other data operations (read-outs, labels, clearing, whole sweeps, rebuilds) from the worker
// thread that steps them. Those operations send themselves to the page window's thread through the
// chart host and run there while the worker waits, so the chart objects and the value array are only
// ever touched on the user-interface thread. Without a page nothing is drawn and they run in place.
#pragma once

#include "displays/SpectrumDisplay.h"
#include "model/SweepStore.h"

#include <cstdint>
#include <vector>

class CAnalogData;
class CAnalogGraphPainter;
class CSingleGraphBuilder;

// The analog page's objects as the painter made them: data sets and object numbers.
struct AnalogDisplayObjects
{
    int m_nDataSet = 0;
    int m_nSecondSet = 0;
    uint16_t m_trace = 0;
    uint16_t m_xLabels = 0, m_yLabels = 0;
    uint16_t m_yTitle = 0, m_xAxis = 0, m_yAxis = 0;
    uint16_t m_infoText = 0, m_alarmMessage = 0, m_pressureText = 0;
    uint16_t m_dataCursor = 0, m_averagingText = 0, m_cursorText = 0, m_logProgressText = 0;
    uint16_t m_sweepCursor = 0, m_scanCounterText = 0;
    uint16_t m_titleText = 0, m_graphTitle = 0;
    uint16_t m_grids[4] = {};
};

// The object numbers are the display's own state, set by its page alone; Objects() shows them.
class CAnalogDisplay : public CSpectrumDisplay, public ISweepStore, private AnalogDisplayObjects
{
    DECLARE_SERIAL(CAnalogDisplay)
public:
    CAnalogDisplay();
    // A display on settings at a page position (0 whole view, 1 top, 2 bottom); builds its page in
    // the document's view at once (or the active view when document is null).
    CAnalogDisplay(CAnalogData* settings, int position, IDisplayDocument* document = nullptr);
    ~CAnalogDisplay() override;

    void UpdateData(void* record, int flag) override;
    void UpdateBatch(const void* records, int count, int recordSize) override;
    int ReadData(float* values, int capacity) override;
    int OnUnitsChanged(int flag) override;
    int IsLogScale() override;
    int SetLogScale(int log) override;
    int AutoScale() override;
    int FullScale() override;
    BOOL ClearData() override;
    int EditTextObject(GrDesc* graph, int object) override;
    int EditMessageObject(GrDesc* graph, int object) override;
    BOOL ShowScanData(const float* values) override;
    BOOL StoreScanData(const float* values) override; // ISweepStore
    // The value at the sweep's write position.
    float GetCurrentValue() override;
    // Does nothing: the spectrum repaints its graph itself.
    int InvalidatePage() override;
    BOOL ShowInfoText(int show, LPCTSTR text) override;
    BOOL UpdateAlarmMessage(float* value, LPCTSTR text) override;
    int BuildPage() override;
    BOOL Rebuild() override { return RebuildOnPageThread(); }
    void EditWindowBackground() override;
    void EditGraphBackground() override;
    void ToggleCursor() override;
    int TrackMouseCursor(GrDesc* graph, int fromMouse, int step) override;
    void SetCursorProperties() override;
    void MoveCursor() override;
    void ShowScanCounter(int show, int index, int count) override;
    void EditTraces() override;
    int EditScrollObject(GrDesc* graph, int object) override;
    void EditTotalPressure() override;
    void ArrangeLabels() override;
    void StartZoom(HWND graphWindow, int x, int y) override;
    void FinishZoom(HWND graphWindow, int x, int y) override;
    void ResetHistory() override;
    void UpdateXStep() override;
    void ShowLogStatus(int mode, int n, int limit) override;
    void ShowLogProgress(int every, int n, int maximum, int on) override;
    int ClosePage() override;

    void Serialize(CArchive& ar) override;

    // The visible mass range from..to (rounded to whole masses, ticks to fit the width); 0 and
    // nothing changed when the rounded range is empty.
    int SetMassRange(float from, float to) override;
    int SetMassAndPressureRange(float massFrom, float massTo, float pressureFrom, float pressureTo);
    // Tick spacing and minor ticks of a linear pressure axis over from..to; false when the range
    // is too small to divide.
    static bool ComputePressureRange(float from, float to, float* spacing, int* minorTicks);

    int GetPointsReceived() const { return m_nPointsReceived; }
    int GetWriteIndex() const { return m_nWriteIndex; }
    const std::vector<float>& Values() const { return m_values; }
    float GetCursorX() const { return m_fCursorX; }
    float GetCursorY() const { return m_fCursorY; }

    // The numbers of the page's objects (read once the page is open).
    const AnalogDisplayObjects& Objects() const { return *this; }

private:
    // The plot's editors: the X axis crosses a new pressure range at its bottom.
    float CrossingAfterYEdit(float bottom, float /*top*/) const override { return bottom; }
    // The mass title shows the colour a mass-label edit gave it.
    void ShareTextColour(int edited, int colourIndex) override;
    CSpectrumPlotEditor::Objects PlotObjects() const override;

    void FeedPoint(float mass, float value);
    // Points (mass and value pairs, back to back) to the trace, drawn together.
    void FeedTrace(const float* points, int count);
    // A point's place in the sweep: the value array, the counters. Then the cursors that follow the
    // points: the point the read-out cursor reads, whether the sweep cursor moves now, and both
    // moved.
    void NotePoint(const float* point);
    int CursorPoint() const;
    bool SweepCursorDue() const;
    void FollowPoints(bool cursorPoint, bool sweepCursor);
    void SizeValues();
    int ComputeMassRange(float from, float to, float* start, float* end, float* spacing);
    float MassOf(int index) const;
    void ShowReadout(int show);

    int32_t m_nPointsReceived = 0;
    int32_t m_nWriteIndex = 0;
    // When the sweep cursor last moved (layer clock): it follows the points at most every
    // kSweepCursorMs, since each move repaints part of the graph and a fast head sends thousands
    // of points a second.
    DWORD m_dwSweepCursorMoved = 0;
    static constexpr DWORD kSweepCursorMs = 20;
    int32_t m_nAlarmState = 0;
    std::vector<float> m_values;
    int32_t m_nStoredCount = 0;
    float m_fXStep = 0.0f;
    float m_fCursorX = 0.0f;
    float m_fCursorY = 0.0f;
    float m_plotArea[4] = {}; // left, right, bottom, top (normalised)
};
