// Whether a trend's trace passes through its samples, in a picture of its graph window: each sample
// from oldest to newest, where its time and value put it on the axes as they are now, has the
// trace's colour within two pixels. A sample the trace lacks leaves its place empty.
#pragma once

#include "testkit/Image.h"

#include <gtest/gtest.h>
#include <plotkit.h>
#include <trendkit.h>

#include <cmath>
#include <vector>

namespace kel::e2e
{

struct TraceObjects
{
    GrDesc* graph;
    WORD xAxis, yAxis, trace;
};

inline void ExpectSamplesDrawn(const TraceObjects& o, const std::vector<float>& times,
                               const std::vector<float>& values, int oldest, int newest)
{
    UpdateWindow(o.graph->window);
    const kel::testkit::Image image = kel::testkit::CaptureWindow(o.graph->window);
    float left = 0, top = 0, right = 0, bottom = 0, low = 0, high = 0, from = 0, to = 0, unused = 0;
    WGGetPlotPos(o.graph, &left, &top, &right, &bottom);
    WGGetAxisRange(o.graph, o.xAxis, &from, &to, &unused);
    WGGetAxisRange(o.graph, o.yAxis, &low, &high, &unused);
    const bool log = WGGetAxisScale(o.graph, o.yAxis) == 1;
    const auto level = [&](float v) { return log ? std::log10(v) : v; };
    const DWORD colour = WGGetLineColorRGB(o.graph, o.trace, 0);
    int missing = 0, first = -1, checked = 0;
    for (int i = oldest; i <= newest; ++i)
    {
        // A sample beyond the value axis lies past the plot's edge, where the trace is clipped.
        const float v = values[static_cast<size_t>(i)];
        if (v < low || v > high)
            continue;
        // Nor is one at the time axis' very end (a whole second, as the axis ends on one): it lies
        // on the plot's right edge, where the trace is clipped and the frame drawn over it.
        if (times[static_cast<size_t>(i)] > to - (to - from) * 0.01f)
            continue;
        ++checked;
        const float x = (left + (times[static_cast<size_t>(i)] - from) / (to - from) * (right - left)) *
                        static_cast<float>(image.width);
        const float y = (bottom - (level(v) - level(low)) / (level(high) - level(low)) * (bottom - top)) *
                        static_cast<float>(image.height);
        bool drawn = false;
        for (int dy = -2; dy <= 2 && !drawn; ++dy)
            for (int dx = -2; dx <= 2 && !drawn; ++dx)
                drawn = image.Pixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy) == colour;
        if (!drawn && missing++ == 0)
            first = i;
    }
    EXPECT_EQ(missing, 0) << "samples the trace misses, the first " << first << " of " << oldest << " to "
                          << newest;
    EXPECT_GE(2 * checked, newest - oldest + 1) << "most samples lie within the value axis";
}

// The samples whose times the time axis spans now (clear of its start, where the value axis is
// drawn over the plot's edge): every one on the trace.
inline void ExpectEverySampleOnTheAxisDrawn(const TraceObjects& o, const std::vector<float>& times,
                                            const std::vector<float>& values)
{
    float from = 0, to = 0, unused = 0;
    WGGetAxisRange(o.graph, o.xAxis, &from, &to, &unused);
    int oldest = -1, newest = -1;
    for (int i = 0; i < static_cast<int>(times.size()); ++i)
        if (times[static_cast<size_t>(i)] > from + (to - from) * 0.01f && times[static_cast<size_t>(i)] <= to)
        {
            if (oldest < 0)
                oldest = i;
            newest = i;
        }
    ASSERT_GE(oldest, 0) << "no sample on the axis";
    ExpectSamplesDrawn(o, times, values, oldest, newest);
}

} // namespace kel::e2e
