// The pixel buffer of the drawing side: bitmaps, window backing images, pattern tiles and the
// pictures of icons are Pixmaps, and a backend draws on one in place (the Qt backend wraps it in a
// QImage without copying). 32-bit pixels 0xAARRGGBB, rows top first, no padding between rows: the
// layout of a top-down 32-bit DIB. Also the BMP and DIB codecs every reader and writer of bitmap
// bytes shares. For backends and tests; the system's code uses HBITMAP.
#pragma once

#include "win32/gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::gdi
{

// Pixel memory. A buffer of 2 MB or more (a window's or a page's image) starts on a 2 MB boundary
// and the kernel is asked to back each whole 2 MB of it with one huge page: a drawing that walks
// down its rows (a fill, a vertical line, a curve) then misses the address cache once for 512 rows
// of 1,000 pixels instead of at every row.
void* AllocatePixels(size_t bytes);
void FreePixels(void* pixels, size_t bytes);

template <class T> struct PixelAllocator
{
    using value_type = T;
    PixelAllocator() = default;
    template <class U> PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreePixels(p, n * sizeof(T)); }
    template <class U> bool operator==(const PixelAllocator<U>&) const { return true; }
};

enum class PixelFormat : uint8_t
{
    Rgb32,               // alpha is 0xFF (what callers write through a DIB section may differ)
    Argb32Premultiplied, // colours already multiplied by alpha (icons, hatch tiles with see-through gaps)
};

class Pixmap
{
public:
    Pixmap() = default;
    // Opaque black (Rgb32) or transparent pixels; a null pixmap for sides <= 0.
    Pixmap(int width, int height, PixelFormat format = PixelFormat::Rgb32);
    // Every pixel `argb` (written once, where a Fill after construction writes them twice).
    Pixmap(int width, int height, PixelFormat format, uint32_t argb);

    bool IsNull() const { return width_ <= 0 || height_ <= 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixels per row (the rows have no padding).
    int Stride() const { return width_; }
    PixelFormat Format() const { return format_; }
    RECT Rect() const { return RECT{0, 0, width_, height_}; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Writable pixels. Taking them forgets what is known of the pixels (below): the caller may write
    // any of them, now or later through the pointer it keeps.
    uint32_t* Bits()
    {
        Forget();
        return pixels_.data();
    }
    const uint32_t* Bits() const { return pixels_.data(); }
    uint32_t* Row(int y)
    {
        Forget();
        return RowAt(y);
    }
    const uint32_t* Row(int y) const { return RowAt(y); }
    // The pixel at (x, y), which must be inside.
    uint32_t Pixel(int x, int y) const { return RowAt(y)[x]; }
    void SetPixel(int x, int y, uint32_t argb) { RowToWrite(y, x, x + 1)[x] = argb; }
    void Fill(uint32_t argb) { FillRows(0, height_, argb); }

    // ---- Writes that keep what is known of the pixels
    // A large pixmap filled whole with one colour knows it, and from then on notes the rectangles
    // written since: filled whole with that colour again, it writes only those. A chart drawn again
    // into the same image pays for the pixels its last drawing changed, not for all of them. The
    // writers below note what they write; any other writable access forgets it all.

    // Row y, to write pixels [x0, x1) of it (inside).
    uint32_t* RowToWrite(int y, int x0, int x1)
    {
        Note(x0, y, x1, y + 1);
        return RowAt(y);
    }
    // Pixel (x, y0), to write it and those below it down to row y1 (exclusive; all inside).
    uint32_t* ColumnToWrite(int x, int y0, int y1)
    {
        Note(x, y0, x + 1, y1);
        return RowAt(y0) + x;
    }
    // The pixel at the rectangle's top left, to write the rectangle (inside; rows Stride() apart).
    uint32_t* RectToWrite(const RECT& r)
    {
        Note(r.left, r.top, r.right, r.bottom);
        return RowAt(r.top) + r.left;
    }
    // Rows [y0, y1) (inside) whole in one colour.
    void FillRows(int y0, int y1, uint32_t argb);
    // Pixels written from outside the layer as the caller likes (a DIB section's): nothing is known
    // of them from now on.
    void Expose()
    {
        exposed_ = true;
        Forget();
    }
    void Forget() { known_ = false; }
    // Whether the pixmap knows its pixels as above (for tests).
    bool KnowsPixels() const { return known_; }

    // The part inside `rect`; pixels of `rect` outside this pixmap are 0.
    Pixmap Copy(const RECT& rect) const;
    // Scaled to width x height taking the nearest pixel (sides <= 0: a null pixmap).
    Pixmap Scaled(int width, int height) const;
    Pixmap Mirrored(bool horizontally, bool vertically) const;

    bool operator==(const Pixmap& other) const
    {
        return width_ == other.width_ && height_ == other.height_ && format_ == other.format_ &&
               pixels_ == other.pixels_;
    }

private:
    uint32_t* RowAt(int y) const
    {
        return const_cast<uint32_t*>(pixels_.data()) + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    // A rectangle written while the pixels are known; more than a third of them written (or a great
    // many rectangles) is as good as all: they are forgotten, and the next fill writes every pixel.
    void Note(int left, int top, int right, int bottom)
    {
        if (!known_ || left >= right || top >= bottom)
            return;
        written_.push_back(RECT{left, top, right, bottom});
        writtenArea_ += int64_t(right - left) * (bottom - top);
        if (writtenArea_ * 3 > int64_t(width_) * height_ || written_.size() > kMostNotes)
            Forget();
    }
    static constexpr size_t kMostNotes = size_t(1) << 14;

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Rgb32;
    std::vector<uint32_t, PixelAllocator<uint32_t>> pixels_;
    // What is known (see above): every pixel outside the rectangles of `written_` (pixels
    // writtenArea_ in all, counted again where they overlap) is knownColour_.
    bool known_ = false;
    bool exposed_ = false;
    uint32_t knownColour_ = 0;
    int64_t writtenArea_ = 0;
    std::vector<RECT> written_;
};

inline constexpr uint32_t ArgbOf(COLORREF c)
{
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

inline constexpr COLORREF ColorRefOf(uint32_t argb)
{
    return RGB(argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF);
}

// The grey level of a pixel (0..255), weighting green most, as monochrome conversions use it.
inline constexpr int GrayOf(uint32_t argb)
{
    return static_cast<int>(((argb >> 16 & 0xFF) * 11 + (argb >> 8 & 0xFF) * 16 + (argb & 0xFF) * 5) / 32);
}

// ---- Bitmap bytes

// A BMP file's bytes (file header first) or a packed DIB (info header first) as Rgb32 pixels; a
// null pixmap when the bytes are not a bitmap this layer reads (compressed, bad sizes, cut short).
Pixmap PixmapFromBmp(const void* data, size_t size);
// A DIB (header + colour table, bits separate; 1/4/8/16/24/32 bits, BI_RGB or BI_BITFIELDS) as
// Rgb32 pixels; null for a format this layer does not read.
Pixmap PixmapFromDib(const BITMAPINFO* info, const void* bits);
// The pixels as 24-bit BMP file bytes.
std::vector<uint8_t> BmpFromPixmap(const Pixmap& pixmap);

} // namespace kel::gdi
