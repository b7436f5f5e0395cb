// The legend record's traffic with the chart; the rest of CLegendSettings lives in LayoutFile.h.
#include "displays/LayoutFile.h"

#include <plotkit.h>

// Copies the legend's visibility, rectangle, orientation, font, area colour and border from the
// chart into m_look. A null font name is stored as empty, which Apply turns back into null.
void CLegendSettings::Capture(GrDesc* graph)
{
    if (graph == nullptr || m_nObject == 0)
        return;
    m_look.m_bVisible = WGIsObjectVisible(graph, m_nObject) ? 1 : 0;
    WGGetObjectCoordNorm(graph, m_nObject, &m_look.m_x1, &m_look.m_y1, &m_look.m_x2, &m_look.m_y2);
    m_look.m_nOrientation = static_cast<int16_t>(WGGetLegendOrientation(graph, m_nObject));
    const char* face = WGGetFontName(graph, m_nObject);
    m_look.m_strFace = face != nullptr ? face : "";
    m_look.m_nFontSize = static_cast<int16_t>(WGGetFontSize(graph, m_nObject));
    m_look.m_nWeight = WGGetFontWeight(graph, m_nObject);
    m_look.m_bItalic = WGGetFontItal(graph, m_nObject);
    m_look.m_bUnderlined = WGGetFontUnder(graph, m_nObject);
    m_look.m_nAreaColor = static_cast<int16_t>(WGGetLegendAreaColor(graph, m_nObject));
    m_look.m_bBorder = WGGetLegendBorder(graph, m_nObject);
    m_look.m_nBorderStyle = WGGetLegendBorderStyle(graph, m_nObject);
    m_look.m_nBorderWidth = WGGetLegendBorderWidth(graph, m_nObject);
}

// Keeps the stored visibility over the captured one. CheckMoved runs first so that a drag by the
// user ends auto placement before the position is read.
void CLegendSettings::Recapture(GrDesc* graph)
{
    const int32_t visible = m_look.m_bVisible;
    CheckMoved(graph);
    Capture(graph);
    m_look.m_bVisible = visible;
}

// Only records the rectangle; the chart changes at the next Apply.
void CLegendSettings::PlaceAt(float x1, float y1, float x2, float y2)
{
    m_look.m_x1 = x1, m_look.m_y1 = y1, m_look.m_x2 = x2, m_look.m_y2 = y2;
    m_bPending = 1;
}

// Writes all of m_look to the chart once per PlaceAt and then clears the flag, so repeated calls
// do nothing until another placement.
void CLegendSettings::Apply(GrDesc* graph)
{
    if (graph == nullptr || m_nObject == 0 || !m_bPending)
        return;
    WGShowObject(graph, m_nObject, m_look.m_bVisible ? TRUE : FALSE);
    WGChangeObjectCoordNorm(graph, m_nObject, m_look.m_x1, m_look.m_y1, m_look.m_x2, m_look.m_y2);
    WGSetLegendOrientation(graph, m_nObject, m_look.m_nOrientation);
    // The legend's orientation is its layout (column or rows), not the angle of its text.
    WGChangeFont(graph, m_nObject, m_look.m_strFace.empty() ? nullptr : m_look.m_strFace.c_str(),
                 m_look.m_nFontSize, 0, m_look.m_nWeight, m_look.m_bItalic, m_look.m_bUnderlined);
    WGSetLegendAreaColor(graph, m_nObject, m_look.m_nAreaColor);
    WGSetLegendBorder(graph, m_nObject, m_look.m_bBorder);
    WGSetLegendBorderStyle(graph, m_nObject, m_look.m_nBorderStyle);
    WGSetLegendBorderWidth(graph, m_nObject, m_look.m_nBorderWidth);
    m_bPending = 0;
}

// Acts only while auto placement is on. Once the legend has been moved, auto placement ends and
// the chart's moved flag is reset.
void CLegendSettings::CheckMoved(GrDesc* graph)
{
    if (graph == nullptr || m_nObject == 0 || !m_look.m_nAutoPlacement)
        return;
    if (WGIsActiveObjPosChanged(graph, m_nObject))
    {
        WGResetActiveObjPosStatus(graph, m_nObject);
        m_look.m_nAutoPlacement = 0;
    }
}

// Skipped while a placement is pending, so coordinates from PlaceAt are not overwritten before
// Apply.
void CLegendSettings::KeepPlace(GrDesc* graph)
{
    if (graph == nullptr || m_nObject == 0 || m_bPending)
        return;
    CheckMoved(graph);
    WGGetObjectCoordNorm(graph, m_nObject, &m_look.m_x1, &m_look.m_y1, &m_look.m_x2, &m_look.m_y2);
}

// Moves the legend back to the stored rectangle, whether or not a placement is pending.
void CLegendSettings::ReturnToPlace(GrDesc* graph)
{
    if (graph != nullptr && m_nObject != 0)
        WGChangeObjectCoordNorm(graph, m_nObject, m_look.m_x1, m_look.m_y1, m_look.m_x2, m_look.m_y2);
}
