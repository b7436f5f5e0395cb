// Where the analog display's spectrum stands in a picture of its graph window: the topmost pixel
// of the first trace near a mass, and the row a pressure value lies on.
#pragma once

#include "displays/AnalogDisplay.h"
#include "model/AnalogData.h"

#include "testkit/Image.h"

#include <gtest/gtest.h>
#include <plotkit.h>

#include <cmath>

namespace kel::e2e
{

// The topmost trace pixel near a mass, in the graph window's picture; -1 when none.
inline int TraceTop(const kel::testkit::Image& image, CAnalogDisplay* display, float mass)
{
    GrDesc* graph = display->GetGraph();
    float left = 0, top = 0, right = 0, bottom = 0, from = 0, to = 0, unused = 0;
    WGGetPlotPos(graph, &left, &top, &right, &bottom);
    WGGetAxisRange(graph, display->Objects().m_xAxis, &from, &to, &unused);
    const int x =
        static_cast<int>(left * image.width + (mass - from) / (to - from) * (right - left) * image.width);
    for (int row = 0; row < image.height; ++row)
        for (int column = x - 2; column <= x + 2; ++column)
            if (image.Pixel(column, row) == RGB(255, 0, 0)) // the first trace's colour
                return row;
    return -1;
}

// Where a value lies on the pressure axis, in the same picture.
inline int TraceRowOf(const kel::testkit::Image& image, CAnalogDisplay* display, float value)
{
    GrDesc* graph = display->GetGraph();
    float left = 0, top = 0, right = 0, bottom = 0, low = 0, high = 0, unused = 0;
    WGGetPlotPos(graph, &left, &top, &right, &bottom);
    WGGetAxisRange(graph, display->Objects().m_yAxis, &low, &high, &unused);
    const float t = top * image.height, b = bottom * image.height;
    return static_cast<int>(b - std::log10(value / low) / std::log10(high / low) * (b - t));
}

// How many of up to three received points, spread over the sweep, the picture shows where their
// values put them (a point outside the axis range is passed over); failures name the mass.
inline int CheckTraceShowsValues(const kel::testkit::Image& shown, CAnalogDisplay* display,
                                 const CAnalogData& s)
{
    int checked = 0;
    for (int i = 5; i < display->GetPointsReceived() && checked < 3; i += 97)
    {
        const float mass = static_cast<float>(s.m_startMass) + static_cast<float>(i) / s.m_pointsPerAmu;
        const float value = display->Values()[i];
        if (value <= 0.0f)
            continue;
        float low = 0, high = 0, unused = 0;
        WGGetAxisRange(display->GetGraph(), display->Objects().m_yAxis, &low, &high, &unused);
        if (value < low || value > high)
            continue;
        const int row = TraceTop(shown, display, mass);
        // Neighbouring points may stand higher: the trace reaches at least this high near the mass.
        EXPECT_GE(row, 0) << "no trace near mass " << mass;
        EXPECT_LE(row, TraceRowOf(shown, display, value) + 3) << "mass " << mass;
        ++checked;
    }
    return checked;
}

} // namespace kel::e2e
