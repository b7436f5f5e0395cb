// Where the P-vs-T display's first trace stands in a picture of its graph window: across the plot,
// up to the newest sample it should show, the trace lies where the samples put it on the axes as
// they are now, and nowhere else. A shifted, lost or foreign sample moves it or leaves a column
// empty. The trace must be the only one drawn, on a linear value axis.
#pragma once

#include "displays/PvsTDisplay.h"

#include "testkit/Image.h"

#include <gtest/gtest.h>
#include <plotkit.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kel::kelmontest
{

// value(i): the first channel's sample i, taken at i x period seconds; last: the newest sample the
// plot should show (the live axis may reach past it).
inline void ExpectTraceShowsSamples(CPvsTDisplay* d, const std::function<float(int)>& value, float period,
                                    int last)
{
    GrDesc* graph = d->GetGraph();
    ASSERT_NE(graph, nullptr);
    UpdateWindow(graph->window);
    const kel::testkit::Image image = kel::testkit::CaptureWindow(graph->window);
    ASSERT_FALSE(image.Empty());
    float left = 0, top = 0, right = 0, bottom = 0, from = 0, to = 0, low = 0, high = 0, unused = 0;
    WGGetPlotPos(graph, &left, &top, &right, &bottom);
    WGGetAxisRange(graph, d->Objects().m_xAxis, &from, &to, &unused);
    WGGetAxisRange(graph, d->Objects().m_yAxis, &low, &high, &unused);
    ASSERT_EQ(WGGetAxisScale(graph, d->Objects().m_yAxis), 0);
    left *= static_cast<float>(image.width), right *= static_cast<float>(image.width);
    top *= static_cast<float>(image.height), bottom *= static_cast<float>(image.height);
    const DWORD colour = WGGetLineColorRGB(graph, d->Objects().m_trace, 0);
    // The value between samples, as the trace joins them.
    const auto between = [&](float sample)
    {
        const int i = static_cast<int>(std::floor(sample));
        const float f = sample - static_cast<float>(i);
        return value(i) * (1.0f - f) + value(i + 1) * f;
    };
    const auto row = [&](float v) { return bottom - (v - low) / (high - low) * (bottom - top); };
    const auto sampleAt = [&](float column)
    { return (from + (column - left) / (right - left) * (to - from)) / period; };
    int checked = 0, empty = 0, stray = 0, firstEmpty = -1, firstStray = -1;
    for (int x = static_cast<int>(left) + 4; x < static_cast<int>(right) - 4; x += 7)
    {
        if (sampleAt(static_cast<float>(x + 1)) > static_cast<float>(last))
            break;
        // The rows the trace passes through within a column either side.
        const float a = row(between(sampleAt(static_cast<float>(x - 1))));
        const float b = row(between(sampleAt(static_cast<float>(x + 1))));
        const float rowFrom = std::min(a, b) - 4.0f, rowTo = std::max(a, b) + 4.0f;
        int inside = 0, outside = 0;
        for (int y = static_cast<int>(top) + 1; y < static_cast<int>(bottom) - 1; ++y)
            if (image.Pixel(x, y) == colour)
                ++((static_cast<float>(y) >= rowFrom && static_cast<float>(y) <= rowTo) ? inside : outside);
        if (inside == 0 && empty++ == 0)
            firstEmpty = x;
        if (outside > 0 && stray++ == 0)
            firstStray = x;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(empty, 0) << "columns without the trace, the first at " << firstEmpty << " (sample "
                        << sampleAt(static_cast<float>(firstEmpty)) << ")";
    EXPECT_EQ(stray, 0) << "columns with the trace away from its samples, the first at " << firstStray;
}

} // namespace kel::kelmontest
