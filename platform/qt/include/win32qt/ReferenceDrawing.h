// What the chart benchmarks measure the library against, drawn straight with Qt: the layer's Qt is
// private, so the benchmarks reach it only through these calls.
#pragma once

#include "win32/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kel::qt
{

// Draws the device points as one plain one-pixel polyline (flat caps) in `color` into a fresh white
// image of width x height; every point is drawn.
void DrawReferencePolyline(const POINT* points, int count, int width, int height, COLORREF color);

// The floor of a chart: the device points as one plain one-pixel polyline (flat caps, no
// antialiasing) in `color`, every point drawn. The image, the point list and the painter are made
// once; Draw() only draws, over whatever the image holds.
class ReferencePolyline
{
public:
    ReferencePolyline(const POINT* points, int count, int width, int height, COLORREF color);
    ~ReferencePolyline();
    ReferencePolyline(const ReferencePolyline&) = delete;
    ReferencePolyline& operator=(const ReferencePolyline&) = delete;
    void Draw();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Writes 32-bit pixels (row by row, as GetBitmapBits gives them) as a PNG; false on failure.
bool SavePixelsAsPng(const uint32_t* pixels, int width, int height, const std::string& path);

} // namespace kel::qt
