#include "displays/SpectrumDisplay.h"

#include "model/AnalogData.h"
#include "model/Units.h"

#include <plotkit.h>

CAnalogData* CSpectrumDisplay::Settings() const
{
    return static_cast<CAnalogData*>(m_pSettings);
}

CSpectrumPlotEditor CSpectrumDisplay::PlotEditor()
{
    return CSpectrumPlotEditor(*this, m_pGraph, Settings(), PlotObjects());
}

int CSpectrumDisplay::EditAxis(GrDesc* graph, int axis)
{
    return graph != nullptr && graph == m_pGraph ? PlotEditor().EditAxis(axis) : 0;
}

int CSpectrumDisplay::EditAxisLabels(GrDesc* graph, int labels)
{
    return graph != nullptr && graph == m_pGraph ? PlotEditor().EditAxisLabels(labels) : 0;
}

void CSpectrumDisplay::EditTitleText()
{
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
    if (!WGChangeString(m_pGraph, caption, relative ? "Ref Pressure" : "Total Pressure", 0))
        return false;
    if (relative)
        UpdateAlarmMessage(&zero, unitByName ? s->m_pUnits->m_szUnitName : s->m_pUnits->m_szLabel);
    else
        ShowAlarmMessage(&zero);
    return true;
}
