// The scroll family's record and the operations its members share (not exported): the scroll graph,
// sweep and variable scroll graphs, stacked and logic graphs (type 103) and the XY graphs (type 104).
#pragma once

#include "TrendkitInternal.h"

#include <cstdlib>
#include <cstring>

namespace trendkit
{

enum
{
    SCROLL_PLAIN = 1,
    SCROLL_BARGRAPH = 2,
    SCROLL_SWEEP = 3,
    SCROLL_LOGIC = 4,
    SCROLL_VARIABLE = 5,
    SCROLL_STACKED = 7,
    XY_SUBTYPE = 3, // type 104
};

// Record of types 103 and 104. Positions are the sample places across the screen; ring slots hold
// the samples shown. The three buffers belong to the record.
struct ScrollDesc
{
    RtRangedDesc r;
    WORD timeLabels[3]; // attached time-label objects, filled in order (0: none)
    SHORT channels;
    SHORT lineMode; // 0 straight, 1 step at the earlier time, 2 hold until the later time
    LineDesc pens[RT_MAX_VALUES];
    DynDataSetDesc* liveSet; // while frozen: the live set (the record shows a frozen copy)
    float interval;          // seconds (time-axis units) per sample
    float keptFraction;
    float jumpSpan; // time-axis units moved at a jump
    INT points;     // positions per screen
    INT kept;       // positions kept at a jump
    INT position;   // positions drawn
    INT start;      // ring slot drawn at position 0
    INT ringIndex;  // slot of the newest sample, -1 before the first
    INT previous;   // slot of the sample before it; negative: no segment
    INT barValue;
    UINT ringCount;
    INT scrolled;
    INT ringFull;
    POINT* coords; // per position; the time coordinate is fixed, the value one filled while drawing
    float* values; // points x valueFloats (logic graphs: one bit word per sample)
    INT valueFloats;
    INT* pixels;   // (points + 2) x channels value coordinates, slot by slot
    INT* xPixels;  // XY graphs: points x channels x coordinates
    INT* xyBounds; // XY graphs: where each block of ring slots has its points (XYBoundsInts)
    INT oldestShown;
    INT positionAtFreeze;
    BYTE frozen;
    // Stacked and logic graphs.
    float bandFraction;
    INT bandSize;
    INT bands;
    // XY graphs in the history view: seconds per sample (from the window length the host gives).
    float historyInterval;
    // While frozen: the copy of the set (with its ring) that the record owns.
    DynDataSetDesc* frozenCopy;
    // XY graphs: 1 for the ascending kind (a trace breaks where its x falls back).
    INT ascending;
    // Ascending XY graphs: the point count the host gave, the least the screen keeps; and how many
    // of the samples on screen, back from the newest, rise in x without falling back (one run).
    INT basePoints;
    INT runOnScreen;
    // Scroll bargraph: the bar layout, the fill colour and whether the first pen borders the bars.
    float barWidthFraction;
    INT barWidth;
    INT barBase;
    COLORREF barFill;
    INT barBorder;
};

// Hooks of the time-label objects (set by their module when it is there); every call may be absent.
struct TimeLabelHooks
{
    void (*shift)(GrDesc* graph, WORD labels, float delta) = nullptr;
    void (*freeze)(GrDesc* graph, WORD labels, bool frozen) = nullptr;
    // The labels object of an axis, 0 for none.
    WORD (*find)(GrDesc* graph, WORD axis) = nullptr;
    // Moves the history shown by `s` to the history start typed for the labels; true when one was.
    bool (*followHistoryStart)(GrDesc* graph, WORD labels, ScrollDesc* s) = nullptr;
};
TimeLabelHooks& TimeLabels();

template <typename T> T* ZeroBlock(size_t n)
{
    return static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)));
}

// Reallocates a block from oldN to newN elements, zero-filling what it gains.
template <typename T> bool Regrow(T*& block, size_t oldN, size_t newN)
{
    void* grown = std::realloc(block, (newN ? newN : 1) * sizeof(T));
    if (grown == nullptr)
        return false;
    block = static_cast<T*>(grown);
    if (newN > oldN)
        std::memset(block + oldN, 0, (newN - oldN) * sizeof(T));
    return true;
}

// The samples a data set's ring holds.
inline int HeldSamples(const DynDataSetDesc* set)
{
    return static_cast<int>(set->wrapped ? set->capacity : set->writeIndex);
}

ScrollDesc* AsScroll(ObjDesc* object);
// The pen of trace `member` of a scroll or XY object; null for another object or no such trace.
LineDesc* TracePen(ObjDesc* object, int member);
bool IsLogic(const ScrollDesc* s);
// Stacked and logic graphs: each trace in a band of its own.
bool IsBanded(const ScrollDesc* s);
bool IsXY(const ScrollDesc* s);
// The time range |to - from| along the record's time direction.
float TimeRange(const ScrollDesc* s);

// Shared creation step; returns the object's number or 0 (error reported, buffers freed).
WORD InitScrollObj(GrDesc* graph, ScrollDesc* s, float keptFraction, int valueCount, const int* styles,
                   const int* widths, const int* colours, DynDataSetDesc* set);
void ComputeTimePositions(GrDesc* graph, ScrollDesc* s, HDC dc);
// The value coordinates of ring slot `slot` from its stored values.
void SampleToPixels(GrDesc* graph, ScrollDesc* s, int slot);
// An XY graph's scales, x across and y up, as its axes are now: one lookup for many samples.
struct XYScales
{
    XYScales(GrDesc* graph, const ScrollDesc* s);
    PixelScale x, y;
};
void XYSampleToPixels(const XYScales& scales, ScrollDesc* s, int slot);
// An XY graph keeps, per block of kXYBlockSlots ring slots and per trace, the box round the block's
// points and the first point of the next block, so that the segments near a place are found without
// looking at every one: XYBoundsInts is the size of its zeroed buffer, in which a block is measured
// again once one of its points changed (ForgetXYBounds).
constexpr int kXYBlockSlots = 32;
size_t XYBoundsInts(const ScrollDesc* s);
void ForgetXYBounds(ScrollDesc* s, int slot);
void PointsToPixels(GrDesc* graph, ScrollDesc* s);
// Fills the value ring from the data set's ring: back indexes `to` (oldest) down to `from`, oldest
// first from slot 0; returns the number of samples copied.
int CopyHistToGraph(ScrollDesc* s, int from, int to, int limit = -1); // limit: slots (-1: points)
// After a jump by `delta` time-axis units: shifts the attached time labels, in order.
void AdvanceTimeLabels(GrDesc* graph, ScrollDesc* s, float delta);
// Shifts the attached time labels (or the time axis's labels) by `delta` time-axis units.
void ShiftAttachedLabels(GrDesc* graph, ScrollDesc* s, float delta);
void FreezeAttachedLabels(GrDesc* graph, ScrollDesc* s, bool frozen);
// Moves the shown history by `seconds` (positive: toward newer samples); 1 when it moved.
int MoveHistory(GrDesc* graph, ScrollDesc* s, float seconds, float* secondsMoved);

// Whether traces drawn whole on `dc` may be thinned per pixel column (ColumnThinning.h): on the
// screen, not into a print or a metafile.
bool ThinsOnScreen(GrDesc* graph, HDC dc);

// Advances ring index and ring count for a new sample.
void AdvanceRing(ScrollDesc* s);
void StoreSample(ScrollDesc* s, int slot);
// The time coordinate of position i.
inline int TimeOf(const ScrollDesc* s, int position)
{
    return s->r.direction == 1 ? s->coords[position].x : s->coords[position].y;
}
// The point of a time and a value coordinate.
inline POINT At(const ScrollDesc* s, int time, int value)
{
    return s->r.direction == 1 ? POINT{time, value} : POINT{value, time};
}
// Draws one channel's segment from value `before` at time t0 to `now` at t1 with the pen selected,
// through the step of line modes 1 and 2, as MoveToEx and LineTo.
inline void DrawSegmentSteps(const ScrollDesc* s, HDC dc, int t0, int t1, int before, int now)
{
    POINT p = At(s, t0, before);
    MoveToEx(dc, p.x, p.y, nullptr);
    if (s->lineMode == 1)
    {
        p = At(s, t0, now);
        LineTo(dc, p.x, p.y);
    }
    else if (s->lineMode == 2)
    {
        p = At(s, t1, before);
        LineTo(dc, p.x, p.y);
    }
    p = At(s, t1, now);
    LineTo(dc, p.x, p.y);
}
LOGPEN PenOfLine(const LineDesc& line);
void DrawScrollSegment(GrDesc* graph, ScrollDesc* s, HDC dc);
void DrawScrollTraces(GrDesc* graph, ScrollDesc* s, HDC dc, int firstSlot, int count, bool erase);
// The traces of `count` positions from ring slot `firstSlot`, each channel in its own pen.
void DrawScrollTrace(GrDesc* graph, ScrollDesc* s, HDC dc, int firstSlot, int count);
// At a jump: the old trace from `firstSlot` painted over in the plot's background.
void DrawTraceTail(GrDesc* graph, ScrollDesc* s, HDC dc, int firstSlot, int count);
// The polyline of channel c over positions 0..count - 1 from ring slot firstSlot, with the steps of
// line modes 1 and 2; returns its number of points (line holds 2 x count).
size_t TraceLine(const ScrollDesc* s, int c, int firstSlot, int count, POINT* line);
// The traces of several channels drawn whole, pixel for pixel as the updates drew them sample by
// sample (ChannelTraces.cpp); `line` holds 2 x count points.
void DrawChannelTraces(GrDesc* graph, const ScrollDesc* s, HDC dc, int firstSlot, int count, POINT* line);
// Erases the trace of positions 0..position-1 from slot `oldStart` and draws `newCount` positions from
// `newStart`.
void RedrawScrollTrace(GrDesc* graph, ScrollDesc* s, HDC dc, int oldStart, int oldCount, int newStart,
                       int newCount);

// Rescaling.
int ClassifyRescale(int oldPoints, int newPoints, int position, UINT historyCapacity, int ringFull);
void RefillScrollValues(ScrollDesc* s, const float* oldValues, int oldPoints, int newPoints, int kase);
bool ApplyScrollRescale(GrDesc* graph, ScrollDesc* s, int newPoints, float range, int kase);

// History view internals.
void FreeFrozenCopy(ScrollDesc* s);

// The plain scroll graph's paint and update callbacks (also the stacked and logic graphs').
void InstallScrollCallbacks(ScrollDesc* s);

// The variable scroll graph after its time range changed from a span `oldSpan` ending at `oldHigh`:
// a pan moves the sample times with the axis, a narrower range keeps the newest samples on screen.
void RescaleVarScroll(GrDesc* graph, ScrollDesc* s, float oldSpan, float oldHigh);
// The variable scroll graph's time and value coordinates after a change of the axes.
void RecomputeVarScroll(GrDesc* graph, ScrollDesc* s);

// Ascending XY graphs: the samples on screen, back from the newest, that rise in x in one run.
int CountRunOnScreen(const ScrollDesc* s);
// An ascending XY graph after its X axis changed: its screen holds every sample of its data set's
// newest run that lies on the axis (the frozen copy's while the history is shown), and never fewer
// positions than the host gave it. Other XY graphs only map their samples again.
void FitXYToAxis(GrDesc* graph, ScrollDesc* s);

// An XY graph's update for a block of n samples (`stride` floats apart, `floats` of each taken as the
// set's current values, as the fan-out does sample by sample), drawn at once. False when the graph
// draws sample by sample (nothing done then).
bool XYGraphUpdateBlock(GrDesc* graph, RtObjDesc* object, const float* samples, int n, int stride, int floats);

// Registration of the family's types (run at load).
void RegisterScrollTypes();

} // namespace trendkit
