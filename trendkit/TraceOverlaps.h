// Where traces drawn one after another on a raster device may light the same pixels. The line
// segments of each trace (device units: the time along one axis, the value along the other) mark, in
// every pixel line across the time axis, the span of values they may light there. Wherever the spans
// of two traces meet, the order in which their segments were drawn decides the pixels; those places
// come out as small rectangles, and everywhere else each lit pixel belongs to one trace alone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace trendkit
{

class TraceOverlaps
{
public:
    // `traces` traces watched over the time lines first..last; `reach`: how many pixels the pens
    // light beyond the ends of a line and to either side of it (0 for one-pixel pens).
    TraceOverlaps(int traces, int first, int last, int reach);

    // A line of trace `trace` from time t0 and value v0 to time t1 and value v1.
    void Add(int trace, int64_t t0, int64_t v0, int64_t t1, int64_t v1);

    // Rectangles (left and right: time lines, top and bottom: values, right and bottom excluded) that
    // together hold every pixel two traces may both light, each over a few time lines.
    std::vector<RECT> Overlaps() const;

private:
    int traces_, first_, last_, reach_;
    std::vector<int> low_, high_; // per time line, per trace: the span of values it may light
};

} // namespace trendkit
