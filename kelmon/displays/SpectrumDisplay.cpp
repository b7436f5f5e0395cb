/*
 * Gives the spectrum displays their plot editing and mass-axis navigation. Each dialog request
 * builds a fresh CSpectrumPlotEditor on the display's graph, settings and plot objects, with the
 * display itself as the editor's site. Zoom and pan work out a new mass range from the X axis's
 * current one and hand it to SetMassRange. The settings are m_pSettings seen as a CAnalogData
 * record. Without settings or a graph, each entry point changes nothing, and those that return a
 * value return 0 or false.
 */
#include "displays/SpectrumDisplay.h"

#include "displays/DisplaySupport.h"
#include "model/AnalogData.h"
#include "model/Units.h"

#include <plotkit.h>

#include <algorithm>

namespace
{

// The range the X axis of graph shows, zoomed in to its middle half (factor < 1; false when it is
// under a mass wide) or out to twice its width within the scan's range (factor > 1).
bool ZoomedMassRange(GrDesc* graph, int xAxis, const CAnalogData& settings, float factor, float* from,
                     float* to)
{
    float intercept = 0.0f;
    WGGetAxisRange(graph, xAxis, from, to, &intercept);
    const float width = *to - *from;
    // Zooming out widens each end by half the width and then clamps to the scan. For example,
    // 10..50 in a scan of 1..60 becomes 1..60, because -10 and 70 are clamped.
    if (factor < 1.0f)
    {
        // Zooming in needs a width of at least one mass. For example, 10..50 becomes 20..40, but
        // 10..10.8 (half width 0.4) returns false and leaves the axis alone.
        if (width / 2.0f < 0.5f)
            return false;
        *from += width / 4.0f;
        *to -= width / 4.0f;
    }
    else if (factor > 1.0f)
    {
        *from = std::max(*from - width / 2.0f, static_cast<float>(settings.m_startMass));
        *to = std::min(*to + width / 2.0f, static_cast<float>(settings.m_stopMass));
    }
    // A factor of exactly 1 takes neither branch, so the range read from the axis comes back
    // unchanged and Zoom applies it again.
    return true;
}

// The range moved by fraction of half its width, at least a mass, down (direction -1) or up (+1),
// stopped at that end of the scan's range.
void PannedMassRange(GrDesc* graph, int xAxis, const CAnalogData& settings, int direction, float fraction,
                     float* from, float* to)
{
    // The scan's start and stop masses are the bounds the pan stops at.
    PannedAxisRange(graph, xAxis, direction, fraction, static_cast<float>(settings.m_startMass),
                    static_cast<float>(settings.m_stopMass), from, to);
}

} // namespace

CAnalogData* CSpectrumDisplay::Settings() const
{
    // The cast relies on the display having been given a CAnalogData record as its settings.
    return static_cast<CAnalogData*>(m_pSettings);
}

CSpectrumPlotEditor CSpectrumDisplay::PlotEditor()
{
    // A new editor is made for each request and used within the same expression, so its reference
    // to this display and its copy of the objects never outlive the call.
    return CSpectrumPlotEditor(*this, m_pGraph, Settings(), PlotObjects());
}

int CSpectrumDisplay::EditAxis(GrDesc* graph, int axis)
{
    // Only this display's own graph is edited. The 0 tells the caller the object is not this
    // display's.
    return graph != nullptr && graph == m_pGraph ? PlotEditor().EditAxis(axis) : 0;
}

int CSpectrumDisplay::EditAxisLabels(GrDesc* graph, int labels)
{
    return graph != nullptr && graph == m_pGraph ? PlotEditor().EditAxisLabels(labels) : 0;
}

void CSpectrumDisplay::EditTitleText()
{
    // false selects the mass axis title, and true the graph title.
    PlotEditor().EditTitle(false);
}

void CSpectrumDisplay::EditGraphTitle()
{
    PlotEditor().EditTitle(true);
}

void CSpectrumDisplay::EditXAxis()
{
    EditAxis(m_pGraph, PlotObjects().xAxis);
}

void CSpectrumDisplay::EditXAxisLabels()
{
    EditAxisLabels(m_pGraph, PlotObjects().xLabels);
}

void CSpectrumDisplay::EditYAxis()
{
    EditAxis(m_pGraph, PlotObjects().yAxis);
}

void CSpectrumDisplay::EditYAxisLabels()
{
    EditAxisLabels(m_pGraph, PlotObjects().yLabels);
}

bool CSpectrumDisplay::ShowPressureCaption(uint16_t caption, bool unitByName)
{
    const CAnalogData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return false;
    float zero = 0.0f;
    const bool relative = s->m_pUnits != nullptr && s->m_pUnits->IsUserUnit();
    // The caption is changed first. If the chart refuses it, the read-out is left as it was.
    if (!WGChangeString(m_pGraph, caption, relative ? "Ref Pressure" : "Total Pressure", 0))
        return false;
    if (relative)
        UpdateAlarmMessage(&zero, unitByName ? s->m_pUnits->m_szUnitName : s->m_pUnits->m_szLabel);
    else
        ShowAlarmMessage(&zero);
    return true;
}

int CSpectrumDisplay::Zoom(float factor)
{
    const CAnalogData* s = Settings();
    float from = 0.0f, to = 0.0f;
    if (s == nullptr || m_pGraph == nullptr ||
        !ZoomedMassRange(m_pGraph, PlotObjects().xAxis, *s, factor, &from, &to))
        return 0;
    // Only a successful zoom reaches this line, so a refused zoom-in leaves the range untouched.
    SetMassRange(from, to);
    return 1;
}

int CSpectrumDisplay::PanLeft(float fraction)
{
    return PanMassAxis(-1, fraction);
}

int CSpectrumDisplay::PanRight(float fraction)
{
    return PanMassAxis(1, fraction);
}

int CSpectrumDisplay::PanMassAxis(int direction, float fraction)
{
    const CAnalogData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return 0;
    float from = 0.0f, to = 0.0f;
    PannedMassRange(m_pGraph, PlotObjects().xAxis, *s, direction, fraction, &from, &to);
    SetMassRange(from, to);
    return 1;
}
