// The histogram display: one bar per mass of the scan's range, fed bar by bar as the histogram scan
// measures, with a marker on the bar just measured, the mass being measured, the total pressure of
// the last sweep, a data cursor, a scan counter and the logging labels.
#pragma once

#include "displays/BarChartDisplay.h"
#include "displays/DisplayTotalPressure.h"

// The histogram's own objects as the painter made them: the mass index data set and object numbers.
struct BarDisplayObjects
{
    int m_nMassIndexSet = 0;
    uint16_t m_infoText = 0, m_pressureMessage = 0, m_pressureTitle = 0, m_massIndexText = 0;
    uint16_t m_progressMarker = 0, m_logStatusText = 0, m_logProgressText = 0, m_scanCounterText = 0;
    char m_szMassIndexSetName[30] = {};
};

// The object numbers are the display's own state, set by its page alone; BarObjects() shows them.
class CBarDisplay : public CBarChartDisplay, public IDisplayTotalPressure, private BarDisplayObjects
{
    DECLARE_SERIAL(CBarDisplay)
public:
    CBarDisplay();
    // A display on settings at a page position (0 whole view, 1 top, 2 bottom); builds its page in
    // the document's view at once (the active view when document is null).
    CBarDisplay(CAnalogData* settings, int position, IDisplayDocument* document = nullptr);
    ~CBarDisplay() override;

    // One new bar: record points at the value the histogram scan measured.
    void UpdateData(void* record, int arg) override;
    int OnUnitsChanged(int clear) override;
    int SetLogScale(int log) override;
    int AutoScale() override;
    int FullScale() override;
    BOOL ClearData() override;
    int EditTextObject(GrDesc* graph, int object) override;
    int EditMessageObject(GrDesc* graph, int object) override;
    int EditDynamicText(GrDesc* graph, int object) override;
    BOOL ShowInfoText(int show, LPCTSTR text) override;
    BOOL UpdateAlarmMessage(float* value, LPCTSTR text) override;
    int HasTotalPressure() override; // IDisplayTotalPressure
    int BuildPage() override;
    void ToggleCursor() override;
    void MoveCursor() override;
    void ShowScanCounter(int show, int index, int total) override;
    void EditTotalPressure() override;
    void ResetHistory() override;
    void ShowLogStatus(int mode, int a, int b) override;
    void ShowLogProgress(int every, int a, int b, int show) override;
    int ClosePage() override;

    int SetMassRange(float low, float high) override;
    // Where the progress marker stands: on the bar just written (before the first mass at the
    // start of a sweep).
    float ProgressX() const;
    // Masses of one sweep of the scan: the settings' point count, which may exceed the bars shown.
    int SweepLength() const;

    // The numbers of the histogram's own objects (read once the page is open); the plot's are in
    // Objects().
    const BarDisplayObjects& BarObjects() const { return *this; }
    // The message slot the total pressure is written to next (it alternates so a same text redraws).
    int GetMessageSlot() const { return m_nMessageSlot; }

protected:
    int SetZoomBox(float x1, float x2, float y1, float y2) override;
    const char* ReadoutFormat() const override { return "X = %1.1f Y = %1.2e"; }
    void ChooseTexts(const CChartTextLayout& layout, PlotTexts& texts) override;
    void ShareTextColour(int edited, int colourIndex) override;

private:
    int32_t m_nMessageSlot = 0;

    void ShowPressure(int show);
    void MoveProgressMarker();
};
