// Bitmaps: device-dependent bitmaps, DIB sections, bits in and out, bitmap resources and pattern
// brushes. Pixels live in Rgb32 pixmaps (monochrome bitmaps hold black and white only), which is
// also the layout of a top-down 32-bit DIB.
#include "gdi_internal.h"

#include "win32/kernel.h"
#include "win32/resources.h"
#include "win32/styles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace kel::gdi
{

namespace
{

// A bitmap asked for by size: false, with the reason as the last error, for an empty or negative
// size or one beyond kMaxSide per side or kMaxPixels in all.
bool CreatableSize(int w, int h)
{
    // A zero or negative side is refused as a bad parameter before the size limits are checked.
    if (w <= 0 || h <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The product is taken in 64 bits, so sides such as 65536 by 65536 cannot wrap to a small or
    // negative count before the comparison with kMaxPixels.
    if (w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// Row sizes in 64 bits: a header's width and bit count may be anything.
int64_t WidthBytes(int64_t width, int64_t bits)
{
    // Device-dependent bitmap rows are word-aligned.
    return ((width * bits + 15) / 16) * 2;
}

// Every caller here holds TableLock while it uses the returned pointer, and treats null as an
// unknown handle.
BitmapObject* Bitmap(HBITMAP h)
{
    return Lookup<BitmapObject>(h, OBJ_BITMAP);
}

// Builds the table entry for each bitmap made here: bitsPixel is 1 for monochrome and 32
// otherwise, and AddObject takes ownership and hands back the handle.
HBITMAP MakeBitmap(Pixmap pixels, int bitsPixel, bool dib = false)
{
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->pixels = std::move(pixels);
    bitmap->bitsPixel = bitsPixel;
    bitmap->dibSection = dib;
    // A DIB section's caller writes its pixels through the pointer it is given, unseen.
    if (dib)
        bitmap->pixels.Expose();
    return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

} // namespace

HBITMAP BitmapFromPixmap(const Pixmap& pixels)
{
    if (pixels.IsNull())
        return nullptr;
    // Pixmaps of another format are rebuilt pixel by pixel with the top byte forced to 0xFF, so
    // the bitmap is always Rgb32 and opaque.
    Pixmap copy = pixels.Copy(pixels.Rect());
    if (copy.Format() != PixelFormat::Rgb32)
    {
        copy = Pixmap(pixels.Width(), pixels.Height());
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x)
                copy.SetPixel(x, y, 0xFF000000u | pixels.Pixel(x, y));
    }
    return MakeBitmap(std::move(copy), 32);
}

Pixmap PixmapOfBitmap(HBITMAP bitmap)
{
    std::lock_guard lock(TableLock());
    BitmapObject* b = Bitmap(bitmap);
    // A null Pixmap stands for an unknown handle; the result is read while the table lock is held.
    return b ? b->pixels : Pixmap();
}

} // namespace kel::gdi

using namespace kel::gdi;

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    // The product is taken in 64 bits, so a huge plane count cannot wrap into range; a product of
    // 0 is refused too. For example, 0x80000000 planes of 2 bits gives 2^32 here rather than 0.
    if (nPlanes * uint64_t(nBitCount) > 32 || nPlanes * nBitCount == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!CreatableSize(nWidth, nHeight))
        return nullptr;
    const int bits = static_cast<int>(nPlanes * nBitCount);
    // Only a 1-bit result stays monochrome; every other accepted depth is stored as 32 bits per
    // pixel.
    const bool mono = bits == 1;
    Pixmap image(nWidth, nHeight);
    if (lpBits)
    {
        const auto* src = static_cast<const uint8_t*>(lpBits);
        // Source rows are word-aligned: 3 pixels at 24 bits are 72 bits, so (72 + 15) / 16 * 2
        // gives 10 bytes, 9 of pixels and 1 of padding.
        const int stride = WidthBytes(nWidth, bits);
        for (int y = 0; y < nHeight; ++y)
        {
            const uint8_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
            uint32_t* out = image.Row(y);
            // Monochrome bits are read from the most significant bit of each byte, a set bit being
            // white. 24-bit data is blue, green, red in that byte order. Only 1, 24 and 32 bits
            // are decoded.
            for (int x = 0; x < nWidth; ++x)
                if (mono)
                    out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFF : 0xFF000000;
                else if (bits == 24)
                    out[x] = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                             row[3 * x];
                else if (bits == 32)
                    out[x] = 0xFF000000u | ReadLe<uint32_t>(row + 4 * x);
        }
    }
    return MakeBitmap(std::move(image), mono ? 1 : 32);
}

HBITMAP CreateBitmapIndirect(const BITMAP* pbm)
{
    return pbm ? CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits)
               : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    std::lock_guard lock(TableLock());
    DeviceContext* dc = LookupDc(hdc);
    if (!dc)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The size is checked only after the DC is found, so an unknown DC reports an invalid handle
    // even for a bad size.
    if (!CreatableSize(cx, cy))
        return nullptr;
    // Like a memory DC's selected bitmap: a fresh memory DC holds a monochrome one, as on Windows.
    const BitmapObject* selected = dc->memoryDc ? Bitmap(dc->state.bitmap) : nullptr;
    // Any DC that is not a memory DC, or a memory DC holding a colour bitmap, gets a 32-bit
    // bitmap.
    const bool mono = selected && selected->bitsPixel == 1;
    return MakeBitmap(Pixmap(cx, cy), mono ? 1 : 32);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT, void** ppvBits, HANDLE, DWORD)
{
    // The out pointer is cleared first, so every failure leaves it null.
    if (ppvBits)
        *ppvBits = nullptr;
    if (!pbmi || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // -INT_MIN would overflow: such a height is refused as too large anyway.
    const int64_t height =
        pbmi->bmiHeader.biHeight < 0 ? -int64_t(pbmi->bmiHeader.biHeight) : int64_t(pbmi->bmiHeader.biHeight);
    // A height above kMaxSide is passed as kMaxSide + 1, so CreatableSize refuses it without the
    // 64-bit value being narrowed to an int. A negative biWidth is refused there as well.
    if (!CreatableSize(pbmi->bmiHeader.biWidth, static_cast<int>(std::min<int64_t>(height, kMaxSide + 1))))
        return nullptr;
    const int width = pbmi->bmiHeader.biWidth;
    Pixmap image(width, static_cast<int>(height));
    // The lock covers both the insertion and the lookup of the new handle, so the bits pointer
    // belongs to the bitmap just made.
    std::lock_guard lock(TableLock());
    HBITMAP h = MakeBitmap(std::move(image), 32, true);
    if (ppvBits)
        *ppvBits = Bitmap(h)->pixels.Bits();
    return h;
}

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName)
{
    const kel::rc::Binary* binary = kel::rc::FindBinary(hInstance, lpBitmapName, RT_BITMAP);
    if (!binary)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A resource that is found but cannot be decoded reports invalid data, not a missing name.
    const Pixmap image = PixmapFromBmp(binary->bytes, binary->size);
    if (image.IsNull())
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return BitmapFromPixmap(image);
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits)
{
    std::lock_guard lock(TableLock());
    BitmapObject* b = Bitmap(hbit);
    // A negative buffer size, like an unknown handle, returns 0.
    if (!b || cb < 0)
        return 0;
    const int width = b->pixels.Width(), height = b->pixels.Height();
    const int stride = WidthBytes(width, b->bitsPixel);
    const LONG total = static_cast<LONG>(stride) * height;
    if (!lpvBits)
        return total;
    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    for (int y = 0; y < height; ++y)
    {
        const uint32_t* in = std::as_const(b->pixels).Row(y);
        uint8_t* row = &out[static_cast<size_t>(y) * static_cast<size_t>(stride)];
        for (int x = 0; x < width; ++x)
            if (b->bitsPixel == 1)
            {
                // Any pixel that is not pure black becomes a set bit, most significant bit first.
                // Colour pixels are copied as their four stored bytes.
                if (in[x] & 0x00FFFFFF)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            else
                std::memcpy(row + 4 * x, &in[x], 4);
    }
    // Only the first cb bytes are copied, and the count copied is returned.
    const LONG n = std::min(cb, total);
    std::memcpy(lpvBits, out.data(), static_cast<size_t>(n));
    return n;
}

LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits)
{
    std::lock_guard lock(TableLock());
    BitmapObject* b = Bitmap(hbm);
    if (!b || !pvBits)
        return 0;
    const int width = b->pixels.Width(), height = b->pixels.Height();
    const int stride = WidthBytes(width, b->bitsPixel);
    const auto* src = static_cast<const uint8_t*>(pvBits);
    // Only whole rows within cb are read: with a 40-byte stride and cb of 100, 2 rows are set and
    // 80 is returned.
    const int rows = std::min<int64_t>(height, cb / static_cast<DWORD>(stride));
    for (int y = 0; y < rows; ++y)
    {
        const uint8_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint32_t* out = b->pixels.Row(y);
        for (int x = 0; x < width; ++x)
            out[x] = b->bitsPixel == 1 ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFF : 0xFF000000)
                                       : 0xFF000000 | ReadLe<uint32_t>(row + 4 * x);
    }
    return static_cast<LONG>(rows) * stride;
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT)
{
    if (!lpbmi || !lpBits || cLines == 0 || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    std::lock_guard lock(TableLock());
    BitmapObject* b = Bitmap(hbm);
    if (!b)
        return 0;
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (Rows(h) > INT32_MAX || start >= Rows(h))
        return 0;
    const int fullHeight = static_cast<int>(Rows(h));
    if (start >= static_cast<UINT>(fullHeight))
        return 0;
    // Lines past the end of the DIB are dropped: with 100 rows, start 90 and cLines 20, only 10
    // lines are used.
    const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(fullHeight) - start);
    // Decode just the lines given; bottom-up scan line `start` is counted from the bottom.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 12, 0);
    const size_t extra = std::min<size_t>(info.size() - sizeof(BITMAPINFOHEADER),
                                          static_cast<size_t>(ColourCount(h)) * sizeof(RGBQUAD));
    std::memcpy(info.data(), lpbmi, sizeof(BITMAPINFOHEADER) + extra);
    auto* part = reinterpret_cast<BITMAPINFO*>(info.data());
    part->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    part->bmiHeader.biHeight = h.biHeight < 0 ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    const Pixmap rows = PixmapFromDib(part, lpBits);
    if (rows.IsNull())
        return 0;
    // For a bottom-up DIB of 100 rows, start 10 and 20 lines cover rows 70 to 89 from the top.
    const int top = h.biHeight < 0 ? static_cast<int>(start) : fullHeight - static_cast<int>(start + lines);
    // The rows land counted from the bitmap's bottom when the DIB is taller than the bitmap.
    const int64_t at = int64_t(top) - (fullHeight - b->pixels.Height());
    const int width = std::min(rows.Width(), b->pixels.Width());
    for (int y = 0; y < rows.Height(); ++y)
        if (at + y >= 0 && at + y < b->pixels.Height())
            std::copy(rows.Row(y), rows.Row(y) + width, b->pixels.Row(static_cast<int>(at + y)));
    // The count returned is the lines decoded, even when some of them were skipped.
    return static_cast<int>(lines);
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT)
{
    if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    std::lock_guard lock(TableLock());
    BitmapObject* b = Bitmap(hbm);
    if (!b)
        return 0;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    const int width = b->pixels.Width(), height = b->pixels.Height();
    // This query reports a bottom-up layout with a positive height and BI_RGB, at 1 bit for
    // monochrome bitmaps and 32 otherwise.
    if (!lpvBits)
    {
        // Fill in the header only.
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitsPixel == 1 ? 1 : 32);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(width, h.biBitCount) * height);
        return height;
    }
    // Pixels are only written out at 24 or 32 bits; any other depth returns 0 with nothing
    // written.
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    const bool topDown = h.biHeight < 0;
    const int stride = DibStride(width, h.biBitCount);
    const UINT lines = start >= static_cast<UINT>(height) ? 0 : std::min<UINT>(cLines, height - start);
    auto* out = static_cast<uint8_t*>(lpvBits);
    for (UINT i = 0; i < lines; ++i)
    {
        // Line i of the output is scan line start + i, counted from the bottom for bottom-up DIBs.
        const int y = topDown ? static_cast<int>(start + i) : height - 1 - static_cast<int>(start + i);
        const uint32_t* in = std::as_const(b->pixels).Row(y);
        uint8_t* row = out + static_cast<size_t>(i) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x)
        {
            // Bytes go out blue, green, red; the fourth byte of a 32-bit pixel is written as 0.
            uint8_t* px = row + x * (h.biBitCount / 8);
            px[0] = static_cast<uint8_t>(in[x]);
            px[1] = static_cast<uint8_t>(in[x] >> 8);
            px[2] = static_cast<uint8_t>(in[x] >> 16);
            if (h.biBitCount == 32)
                px[3] = 0;
        }
    }
    return static_cast<int>(lines);
}

HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    std::lock_guard lock(TableLock());
    BitmapObject* b = Bitmap(hbm);
    if (!b)
        return nullptr;
    auto brush = std::make_unique<BrushObject>();
    // The brush records the bitmap's handle and takes its pixels and monochrome flag at the time
    // of the call.
    brush->log = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(hbm)};
    brush->pattern.mono = b->bitsPixel == 1;
    brush->pattern.pixels = b->pixels;
    return static_cast<HBRUSH>(AddObject(std::move(brush)));
}
