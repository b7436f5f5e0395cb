// The gas library's display: the spectrum of one gas of the library as bars over the scan's mass
// range, with the gas name on the page and a data cursor.
#pragma once

#include "displays/BarChartDisplay.h"

// The library page's own objects as the painter made them.
struct LibDisplayObjects
{
    uint16_t m_gasNameText = 0;
};

// The object number is the display's own state, set by its page alone; LibObjects() shows it.
class CLibDisplay : public CBarChartDisplay, private LibDisplayObjects
{
    DECLARE_SERIAL(CLibDisplay)
public:
    CLibDisplay();
    CLibDisplay(CAnalogData* settings, int position, IDisplayDocument* document = nullptr);
    ~CLibDisplay() override;

    // Shows a gas: record is a LibraryBarRecord (name and one bar per mass of the range).
    void UpdateData(void* record, int arg) override;
    int OnUnitsChanged(int clear) override;
    int SetLogScale(int log) override;
    int AutoScale() override;
    int FullScale() override;
    BOOL ClearData() override;
    int EditTextObject(GrDesc* graph, int object) override;
    int BuildPage() override;
    void ToggleCursor() override;
    void MoveCursor() override;

    int SetMassRange(float low, float high) override;

    // The numbers of the library page's own objects (read once the page is open); the plot's are in
    // Objects().
    const LibDisplayObjects& LibObjects() const { return *this; }

protected:
    int SetZoomBox(float x1, float x2, float y1, float y2) override;
    const char* ReadoutFormat() const override { return "X= %1.2f Y = %1.2e"; }
    void ChooseTexts(const CChartTextLayout& layout, PlotTexts& texts) override;
    float CrossingAfterYEdit(float, float) const override { return 0.0f; }
    bool XDialogShowsScanRange() const override { return true; }
};
