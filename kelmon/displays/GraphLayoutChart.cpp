/*
 * Carries out the layout chart's calls on the display's main plotkit graph. Each call fetches the
 * graph again. While the display has no valid graph, reads report the object as not visible or
 * leave their outputs untouched, and changes do nothing.
 */
#include "displays/GraphLayoutChart.h"

#include "displays/Display.h"

#include <plotkit.h>

GrDesc* CGraphLayoutChart::Graph() const
{
    GrDesc* graph = m_pDisplay != nullptr ? m_pDisplay->GetGraph() : nullptr;
    // A graph that WGIsDescValid rejects counts as none, the same as a null display or a null
    // graph.
    return graph != nullptr && WGIsDescValid(graph) ? graph : nullptr;
}

BOOL CGraphLayoutChart::IsObjectVisible(int object)
{
    GrDesc* graph = Graph();
    return graph != nullptr && WGIsObjectVisible(graph, object) ? TRUE : FALSE;
}

void CGraphLayoutChart::ShowObject(int object, BOOL visible)
{
    if (GrDesc* graph = Graph())
        WGShowObject(graph, object, visible ? TRUE : FALSE);
}

// Without a graph the four outputs keep whatever the caller put in them, so callers should set
// defaults first.
void CGraphLayoutChart::GetObjectCoordNorm(int object, float& x1, float& y1, float& x2, float& y2)
{
    if (GrDesc* graph = Graph())
        WGGetObjectCoordNorm(graph, object, &x1, &y1, &x2, &y2);
}

void CGraphLayoutChart::SetObjectCoordNorm(int object, float x1, float y1, float x2, float y2)
{
    if (GrDesc* graph = Graph())
        WGChangeObjectCoordNorm(graph, object, x1, y1, x2, y2);
}

void CGraphLayoutChart::GetFont(int object, LayoutFont& font)
{
    GrDesc* graph = Graph();
    if (graph == nullptr)
        return;
    // A null face from the library becomes an empty string. Without a graph, font keeps every
    // field it had.
    const char* face = WGGetFontName(graph, object);
    font.face = face != nullptr ? face : "";
    font.orientation = WGGetFontOrient(graph, object);
    font.size = WGGetFontSize(graph, object);
    font.weight = WGGetFontWeight(graph, object);
    font.color = WGGetTextColor(graph, object);
    font.underlined = WGGetFontUnder(graph, object);
    font.italic = WGGetFontItal(graph, object);
}

void CGraphLayoutChart::SetFont(int object, const LayoutFont& font)
{
    GrDesc* graph = Graph();
    if (graph == nullptr)
        return;
    // An empty face goes to WGChangeFont as null. The text colour needs its own call.
    WGChangeFont(graph, object, font.face.empty() ? nullptr : font.face.c_str(), font.size, font.orientation,
                 font.weight, font.italic, font.underlined);
    WGChangeTextColor(graph, object, font.color);
}

void CGraphLayoutChart::Redraw()
{
    if (GrDesc* graph = Graph())
        WGRedrawGraph(graph, FALSE);
}
