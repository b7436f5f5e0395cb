// The axis, label and title dialogs of the spectrum plot that the analog, histogram and library
// displays draw from a CAnalogData record (both axes with their grids and labels, the mass title,
// the unit's name beside the pressure labels and the graph title). Each dialog starts from the
// settings; OK marks the display's document modified, puts the choice on the chart and keeps it in the
// settings; Cancel changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>

class CAnalogData;
struct GrDesc;

// What the editor needs of the display whose plot it edits.
class ISpectrumPlotSite
{
public:
    // Shows the mass range low..high (whole masses, ticks to fit the width).
    virtual int SetMassRange(float low, float high) = 0;
    // Where the X axis crosses the pressure range bottom..top the Y-axis dialog chose.
    virtual float CrossingAfterYEdit(float bottom, float top) const = 0;
    // Whether the X-axis dialog starts from the scan's range (else from the range shown).
    virtual bool XDialogShowsScanRange() const = 0;
    // Recolours the texts that share a colour with an edited one: 0 the mass labels (whose colour
    // the mass title's settings have taken), 1 the mass title, 2 the graph title.
    virtual void ShareTextColour(int edited, int colourIndex) = 0;
    // Fits the texts around the plot again after an edit changed their fonts, texts or ranges.
    virtual void ArrangeLabels() = 0;
    virtual BOOL Redraw() = 0;
    // Marks the display's document modified (an edit was made).
    virtual void MarkModified() = 0;

protected:
    ~ISpectrumPlotSite() = default;
};

class CSpectrumPlotEditor
{
public:
    // The plot's objects the dialogs edit.
    struct Objects
    {
        uint16_t xAxis = 0, yAxis = 0;
        uint16_t xLabels = 0, yLabels = 0;
        uint16_t xTitle = 0;     // the mass axis title
        uint16_t unitsLabel = 0; // the unit's name beside the pressure labels
        uint16_t graphTitle = 0;
    };

    CSpectrumPlotEditor(ISpectrumPlotSite& site, GrDesc* graph, CAnalogData* settings, const Objects& objects)
        : m_site(site), m_pGraph(graph), m_pSettings(settings), m_objects(objects)
    {
    }

    // The Y-axis dialog for the pressure axis or the X-axis dialog for the mass axis; 0 for another
    // object, or without a graph or settings.
    int EditAxis(int axis);
    // The axis-labels dialog for the pressure or the mass labels; 0 as above.
    int EditAxisLabels(int labels);
    // The text dialog for the mass axis title or, with graphTitle, the graph title.
    void EditTitle(bool graphTitle);

private:
    int EditPressureAxis();
    int EditMassAxis();

    ISpectrumPlotSite& m_site;
    GrDesc* m_pGraph;
    CAnalogData* m_pSettings;
    Objects m_objects;
};
