// Small helpers every display kind uses: finding the view a new page belongs under, and running a
// call on the thread of the page's window.
#pragma once

#include "displays/ChartHost.h"

#include <type_traits>
#include <vector>

class IDisplayDocument;
class CView;
struct ChartFont;
struct LineAttributes;

// The first view of the document, or the active view of the main frame when there is no document.
CView* FindDisplayView(IDisplayDocument* document);

// Puts a line's style, colour and width on a chart object (its own line, member 0).
void ApplyLineAttributes(GrDesc* graph, int object, const LineAttributes& line);
// Gives a trace whose lines were edited its own time scale again (seconds per point, kept fraction
// and line mode), so that it goes on drawing with the new lines on the scale it had.
void KeepTraceTimeScale(GrDesc* graph, int trace);
// Puts grid which (0 major, 1 minor) of an axis on or off, drawn with line.
void ApplyGrid(GrDesc* graph, int axis, int which, BOOL on, const LineAttributes& line);
// The axis line and the two grids an X or Y axis dialog chose, put on the chart's axis.
template <class Dialog> void ApplyAxisLines(GrDesc* graph, int axis, const Dialog& dialog)
{
    ApplyLineAttributes(graph, axis, dialog.m_axisLine);
    ApplyGrid(graph, axis, 0, dialog.m_bMajorGrid, dialog.m_majorGridLine);
    ApplyGrid(graph, axis, 1, dialog.m_bMinorGrid, dialog.m_minorGridLine);
}
// Puts a font's face (empty: kept), weight, slant and underline at size points and its palette
// colour on a text-bearing chart object.
void ApplyChartFont(GrDesc* graph, int object, const ChartFont& font, int size);

// The range the axis of graph shows, moved by fraction of half its width (at least 1) down (direction
// < 0) or up, stopped at lowest or highest with its width kept.
void PannedAxisRange(GrDesc* graph, int axis, int direction, float fraction, float lowest, float highest,
                     float* from, float* to);

// The live time window a display of a history (leak, P-vs-T) left when it froze, back: live[0] to
// live[1] moved on by half windows past the newest reading taken meanwhile (null: none), as it
// would have moved live, into lo and hi. FALSE when the window kept is empty.
bool LiveWindowBack(const float (&live)[2], const float* newest, float& lo, float& hi);
// Stored times of a run's samples as a run takes them: in order, and seconds from the run's start
// that a 32-bit millisecond tick count can measure. Others (a damaged file) are no record of it.
bool TimesOfARun(const std::vector<float>& times);

// Runs f on the thread of the page's window and returns its result (a scan's worker calls the
// displays; the chart objects are only touched on the user-interface thread).
template <class F> auto OnPageThreadOf(PgDesc* page, F&& f) -> decltype(f())
{
    using Result = decltype(f());
    if constexpr (std::is_void_v<Result>)
        ChartHostCallOnPageThread(page, [&] { f(); });
    else
    {
        Result result{};
        ChartHostCallOnPageThread(page, [&] { result = f(); });
        return result;
    }
}
