// Bitmaps copied and stretched: raster operations, stretch modes, mirrored copies, DIBs drawn for
// printing and metafiles.
#include "WinRef.h"

#include <vector>

namespace
{

// A 32-bit top-down DIB section in a memory DC of its own, filled by a function of (x, y).
class Source
{
public:
    template <typename Colour>
    Source(int width, int height, Colour colour) : dc_(CreateCompatibleDC(nullptr))
    {
        unsigned* px = nullptr;
        bitmap_ = winref::CreateDib32(dc_, width, height, &px);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const COLORREF c = colour(x, y);
                px[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Source()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    HDC Dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Four colour blocks with a one-pixel black frame and a diagonal: every edge shows where it lands.
COLORREF Blocks(int x, int y, int w, int h)
{
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y)
        return RGB(0, 0, 0);
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom)
        return RGB(255, 0, 0);
    if (right && !bottom)
        return RGB(0, 255, 0);
    if (!right)
        return RGB(0, 0, 255);
    return RGB(255, 255, 0);
}

// Stripes to blit onto, so each raster operation combines with both colours.
void Stripes(HDC dc, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    for (int x = 0; x < width; x += 8)
    {
        RECT r{x, 0, x + 4, height};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}

void BlitWith(HDC dc, DWORD rop)
{
    Stripes(dc, 40, 24);
    Source src(16, 12, [](int x, int y) { return Blocks(x, y, 16, 12); });
    BitBlt(dc, 3, 2, 16, 12, src.Dc(), 0, 0, rop);
    BitBlt(dc, 21, 9, 14, 12, src.Dc(), 2, 0, rop);
}

// Copies a 12x10 source of blocks into the given destination rectangle with a stretch mode.
void StretchBlocks(HDC dc, int mode, int x, int y, int w, int h)
{
    Source src(12, 10, [](int sx, int sy) { return Blocks(sx, sy, 12, 10); });
    SetStretchBltMode(dc, mode);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, x, y, w, h, src.Dc(), 0, 0, 12, 10, SRCCOPY);
}

// A 30x20 source of thin lines on white (black on the left half, white lines on black on the
// right) shrunk by a stretch mode: which lines survive shows how rows and columns are combined.
void ShrinkLines(HDC dc, DWORD mode)
{
    Source src(30, 20, [](int x, int y) {
        const bool line = x % 5 == 2 || y % 4 == 1;
        if (x < 15)
            return line ? RGB(0, 0, 0) : RGB(255, 255, 255);
        return line ? RGB(255, 255, 255) : RGB(0, 0, 0);
    });
    SetStretchBltMode(dc, static_cast<int>(mode));
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 1, 1, 12, 9, src.Dc(), 0, 0, 30, 20, SRCCOPY);
    StretchBlt(dc, 15, 1, 20, 13, src.Dc(), 0, 0, 30, 20, SRCCOPY);
}

// A packed DIB of width x height 24-bit pixels, bottom-up as stored on disk.
struct PackedDib
{
    BITMAPINFO info{};
    std::vector<unsigned char> bits;

    PackedDib(int width, int height)
    {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        const int stride = (width * 3 + 3) & ~3;
        bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
            {
                const COLORREF c = Blocks(x, height - 1 - row, width, height);
                unsigned char* p = &bits[static_cast<size_t>(row * stride + x * 3)];
                p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
            }
    }
};

// A picture drawn with one raster operation or stretch mode.
struct ModeCase
{
    const char* name;
    void (*draw)(HDC dc, DWORD mode);
    DWORD mode;
    int width, height;
};

const ModeCase kModes[] = {
    {"BlitSrcCopy", BlitWith, SRCCOPY, 40, 24},
    {"BlitSrcAnd", BlitWith, SRCAND, 40, 24},
    {"BlitSrcPaint", BlitWith, SRCPAINT, 40, 24},
    {"BlitSrcInvert", BlitWith, SRCINVERT, 40, 24},
    {"BlitDstInvert", BlitWith, DSTINVERT, 40, 24},
    {"StretchShrinkColorOnColor", ShrinkLines, COLORONCOLOR, 40, 16},
    {"StretchShrinkBlackOnWhite", ShrinkLines, BLACKONWHITE, 40, 16},
    {"StretchShrinkWhiteOnBlack", ShrinkLines, WHITEONBLACK, 40, 16},
    {"StretchShrinkHalftone", ShrinkLines, HALFTONE, 40, 16},
};

void DrawWithMode(HDC dc, const ModeCase& c)
{
    c.draw(dc, c.mode);
}

} // namespace

WINREF_TABLE(kModes, DrawWithMode);

WINREF_DRAW(BlitPatCopy, 40, 24)
{
    HBRUSH solid = CreateSolidBrush(RGB(0, 160, 0));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
    HGDIOBJ old = SelectObject(dc, solid);
    Stripes(dc, 40, 24);
    PatBlt(dc, 2, 2, 15, 9, PATCOPY);
    SelectObject(dc, hatch);
    PatBlt(dc, 19, 3, 19, 19, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(solid);
    DeleteObject(hatch);
}

// Source pixels outside the source bitmap are not read: the copy is clipped to what exists.
WINREF_DRAW(BlitSourceOutside, 40, 24)
{
    Stripes(dc, 40, 24);
    Source src(16, 12, [](int x, int y) { return Blocks(x, y, 16, 12); });
    BitBlt(dc, 2, 2, 20, 16, src.Dc(), -4, -3, SRCCOPY);
    BitBlt(dc, 24, 4, 14, 14, src.Dc(), 8, 4, SRCCOPY);
}

WINREF_DRAW(StretchGrowInteger, 40, 32)
{
    StretchBlocks(dc, COLORONCOLOR, 2, 1, 36, 30);
}

WINREF_DRAW(StretchGrowFraction, 40, 32)
{
    StretchBlocks(dc, COLORONCOLOR, 1, 2, 29, 23);
}

WINREF_DRAW(StretchShrinkInteger, 40, 16)
{
    StretchBlocks(dc, COLORONCOLOR, 1, 1, 6, 5);
    StretchBlocks(dc, COLORONCOLOR, 10, 1, 4, 5);
}

WINREF_DRAW(StretchShrinkFraction, 40, 16)
{
    StretchBlocks(dc, COLORONCOLOR, 1, 1, 7, 6);
    StretchBlocks(dc, COLORONCOLOR, 10, 1, 9, 7);
    StretchBlocks(dc, COLORONCOLOR, 21, 1, 11, 9);
}

WINREF_DRAW(StretchGrowHalftone, 40, 32)
{
    StretchBlocks(dc, HALFTONE, 1, 2, 29, 23);
}

// A negative width or height mirrors the copy about that axis.
WINREF_DRAW(StretchMirrored, 64, 24)
{
    StretchBlocks(dc, COLORONCOLOR, 13, 1, -12, 10);
    StretchBlocks(dc, COLORONCOLOR, 16, 22, 18, -11);
    StretchBlocks(dc, COLORONCOLOR, 62, 22, -24, -20);
}

WINREF_DRAW(StretchDIBitsGrow, 40, 32)
{
    PackedDib dib(7, 5);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 1, 1, 21, 15, 0, 0, 7, 5, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 24, 2, 13, 27, 0, 0, 7, 5, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
}

WINREF_DRAW(StretchDIBitsShrink, 40, 24)
{
    PackedDib dib(30, 20);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 1, 1, 15, 10, 0, 0, 30, 20, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 18, 2, 13, 19, 0, 0, 30, 20, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
}

// Part of a bottom-up DIB: the source rectangle counts rows from the image's bottom.
WINREF_DRAW(StretchDIBitsPart, 40, 24)
{
    PackedDib dib(12, 10);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 1, 1, 12, 8, 0, 0, 6, 4, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 16, 2, 18, 20, 6, 5, 6, 5, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
}
