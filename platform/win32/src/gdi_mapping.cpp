// Mapping modes: logical to device coordinates and back with Windows' rounding and isotropic
// rule, and the calls that set origins and extents.
#include "gdi_internal.h"
#include "gdi_metarecorder.h"

#include <algorithm>
#include <cmath>

namespace kel::gdi
{

int Round(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

namespace
{

// Logical units per 254 millimetres (ten inches) of the fixed modes.
int UnitsPer254mm(int mode)
{
    switch (mode)
    {
    case MM_LOMETRIC:
        return 2540;
    case MM_HIMETRIC:
        return 25400;
    case MM_LOENGLISH:
        return 1000;
    case MM_HIENGLISH:
        return 10000;
    case MM_TWIPS:
        return 14400;
    default:
        return 0;
    }
}

// The fixed modes' extents: the device's size in their units against its size in pixels, y up.
void FixedExtents(DeviceContext* dc, DcState& s, int units)
{
    const SIZE mm = DeviceMillimetres(dc), px = DeviceSize(dc);
    s.windowExt = SIZE{Saturate(int64_t(mm.cx) * units / 254, INT32_MAX), Saturate(int64_t(mm.cy) * units / 254, INT32_MAX)};
    s.viewportExt = SIZE{px.cx, -px.cy};
}

// Windows' isotropic rule: the viewport extent shrinks along the axis with the larger scale so one
// logical unit is as long in x as in y (square pixels here).
void AdjustIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy || !s.viewportExt.cx ||
        !s.viewportExt.cy)
        return;
    const double xdim = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
    const double ydim = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
    if (xdim > ydim)
    {
        const int v = Round(std::fabs(s.viewportExt.cx * ydim / xdim));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
    }
    else if (ydim > xdim)
    {
        const int v = Round(std::fabs(s.viewportExt.cy * xdim / ydim));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
    }
    if (s.viewportExt.cx == 0)
        s.viewportExt.cx = 1;
    if (s.viewportExt.cy == 0)
        s.viewportExt.cy = 1;
}

} // namespace

// ---- DC state

namespace
{

// One axis of the mapping as Windows keeps it: a scale and an offset, each a single-precision
// number, so that coordinates on half a pixel round as they do there.
struct Axis
{
    double scale;
    double offset;

    Axis(int fromExt, int toExt, int fromOrg, int toOrg)
    {
        const float s = fromExt ? static_cast<float>(double(toExt) / fromExt) : 1.0f;
        scale = s;
        offset = static_cast<float>(toOrg - fromOrg * double(s));
    }
    double operator()(int v) const { return double(v) * scale + offset; }
};

} // namespace

POINT DcState::ToDevice(int x, int y) const
{
    // 64-bit sums: origins and coordinates may each be anywhere in the int range.
    if (mapMode == MM_TEXT)
        return POINT{Saturate(int64_t(x) - windowOrg.x + viewportOrg.x),
                     Saturate(int64_t(y) - windowOrg.y + viewportOrg.y)};
    const Axis ax(windowExt.cx, viewportExt.cx, windowOrg.x, viewportOrg.x);
    const Axis ay(windowExt.cy, viewportExt.cy, windowOrg.y, viewportOrg.y);
    return POINT{RoundWithin(ax(x), kDeviceLimit), RoundWithin(ay(y), kDeviceLimit)};
}

void DcState::ToDevice(const POINT* in, POINT* out, size_t n) const
{
    if (mapMode == MM_TEXT)
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = ToDevice(in[i].x, in[i].y);
        return;
    }
    // The same sums as one point's, so both give the same pixels.
    const Axis ax(windowExt.cx, viewportExt.cx, windowOrg.x, viewportOrg.x);
    const Axis ay(windowExt.cy, viewportExt.cy, windowOrg.y, viewportOrg.y);
    for (size_t i = 0; i < n; ++i)
        out[i] = POINT{RoundWithin(ax(in[i].x), kDeviceLimit), RoundWithin(ay(in[i].y), kDeviceLimit)};
}

POINT DcState::ToLogical(int x, int y) const
{
    if (mapMode == MM_TEXT)
        return POINT{Saturate(int64_t(x) - viewportOrg.x + windowOrg.x, INT32_MAX),
                     Saturate(int64_t(y) - viewportOrg.y + windowOrg.y, INT32_MAX)};
    const Axis ax(viewportExt.cx, windowExt.cx, viewportOrg.x, windowOrg.x);
    const Axis ay(viewportExt.cy, windowExt.cy, viewportOrg.y, windowOrg.y);
    return POINT{RoundWithin(ax(x), INT32_MAX), RoundWithin(ay(y), INT32_MAX)};
}

void DcState::ToLogical(const POINT* in, POINT* out, size_t n) const
{
    if (mapMode == MM_TEXT)
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = ToLogical(in[i].x, in[i].y);
        return;
    }
    // The same sums as one point's, term by term, so both give the same coordinates.
    const double sx = viewportExt.cx ? double(windowExt.cx) / viewportExt.cx : 1.0;
    const double sy = viewportExt.cy ? double(windowExt.cy) / viewportExt.cy : 1.0;
    for (size_t i = 0; i < n; ++i)
        out[i] = POINT{RoundWithin((double(in[i].x) - viewportOrg.x) * sx + windowOrg.x, INT32_MAX),
                       RoundWithin((double(in[i].y) - viewportOrg.y) * sy + windowOrg.y, INT32_MAX)};
}

int DcState::WidthToDevice(int w) const
{
    if (mapMode == MM_TEXT || windowExt.cx == 0)
        return Saturate(w);
    return RoundWithin(std::fabs(double(w) * viewportExt.cx / windowExt.cx), kDeviceLimit);
}

int DcState::HeightToDevice(int h) const
{
    if (mapMode == MM_TEXT || windowExt.cy == 0)
        return Saturate(h);
    return RoundWithin(std::fabs(double(h) * viewportExt.cy / windowExt.cy), kDeviceLimit);
}

RECT DeviceRect(const DcState& s, int left, int top, int right, int bottom)
{
    const POINT a = s.ToDevice(left, top);
    const POINT b = s.ToDevice(right, bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT DeviceFillRect(const DcState& s, int left, int top, int right, int bottom)
{
    const POINT a = s.ToDevice(left, top);
    const POINT b = s.ToDevice(right, bottom);
    return RECT{a.x <= b.x ? a.x : b.x + 1, a.y <= b.y ? a.y : b.y + 1, a.x <= b.x ? b.x : a.x + 1,
                a.y <= b.y ? b.y : a.y + 1};
}

} // namespace kel::gdi

using namespace kel::gdi;

// ---- Mapping

int SetMapMode(HDC hdc, int iMode)
{
    KEL_DC(hdc, 0);
    if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC)
        return 0;
    if (auto* r = RecorderOf(dc))
        r->SetMapMode(iMode);
    DcState& s = dc->state;
    std::swap(s.mapMode, iMode);
    if (s.mapMode == MM_TEXT)
        s.windowExt = s.viewportExt = SIZE{1, 1};
    else if (const int units = UnitsPer254mm(s.mapMode))
        FixedExtents(dc, s, units);
    else if (s.mapMode == MM_ISOTROPIC && iMode != MM_ISOTROPIC)
    {
        // Isotropic starts from tenths of a millimetre; anisotropic keeps the extents it had.
        FixedExtents(dc, s, UnitsPer254mm(MM_LOMETRIC));
        AdjustIsotropic(s);
    }
    return iMode;
}

int GetMapMode(HDC hdc)
{
    KEL_DC(hdc, 0);
    return dc->state.mapMode;
}

namespace
{

// A metafile keeps its mapping's numbers within what its player takes (kDeviceLimit): a recording
// DC refuses larger ones, so what the recorder writes, the player plays.
bool Recordable(int x, int y)
{
    return std::abs(int64_t(x)) <= kDeviceLimit && std::abs(int64_t(y)) <= kDeviceLimit;
}

BOOL SetOrigin(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT previous, bool offset,
               void (MetaRecorder::*record)(int, int))
{
    KEL_DC(hdc, FALSE);
    if (auto* r = RecorderOf(dc))
    {
        if (!Recordable(x, y))
            return FALSE;
        (r->*record)(x, y);
    }
    POINT& p = dc->state.*field;
    if (previous)
        *previous = p;
    p = offset ? POINT{SumOf(p.x, x), SumOf(p.y, y)} : POINT{x, y};
    return TRUE;
}

// record: how a recording DC records the call (null: the caller records it).
BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE previous,
               void (MetaRecorder::*record)(int, int))
{
    KEL_DC(hdc, FALSE);
    DcState& s = dc->state;
    const bool scaling = s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC;
    // A call refused is not recorded either (its player would refuse the record).
    if (scaling && (x == 0 || y == 0))
        return FALSE;
    if (auto* r = RecorderOf(dc); r && record)
    {
        if (!Recordable(x, y))
            return FALSE;
        (r->*record)(x, y);
    }
    if (previous)
        *previous = s.*field;
    // Extents only count in the scaling modes.
    if (!scaling)
        return TRUE;
    s.*field = SIZE{x, y};
    AdjustIsotropic(s);
    return TRUE;
}

template <typename T> BOOL GetPair(HDC hdc, T DcState::*field, T* out)
{
    KEL_DC(hdc, FALSE);
    if (!out)
        return FALSE;
    *out = dc->state.*field;
    return TRUE;
}

BOOL ScaleExtent(HDC hdc, SIZE DcState::*field, int xn, int xd, int yn, int yd, LPSIZE previous,
                 void (MetaRecorder::*record)(int, int, int, int))
{
    KEL_DC(hdc, FALSE);
    if (xd == 0 || yd == 0)
        return FALSE;
    const SIZE e = dc->state.*field;
    // In 64 bits: the products overflow int for large extents and factors.
    auto scaled = [](int v, int n, int d) { return Saturate(int64_t(v) * n / d, INT32_MAX); };
    const int cx = scaled(e.cx, xn, xd), cy = scaled(e.cy, yn, yd);
    if (auto* r = RecorderOf(dc))
    {
        // Recorded only when the extents it makes are ones the player takes.
        const bool scaling = dc->state.mapMode == MM_ISOTROPIC || dc->state.mapMode == MM_ANISOTROPIC;
        if ((scaling && (cx == 0 || cy == 0)) || !Recordable(cx, cy))
            return FALSE;
        (r->*record)(xn, xd, yn, yd);
    }
    return SetExtent(hdc, field, cx, cy, previous, nullptr);
}

} // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::windowOrg, x, y, lppt, false, &MetaRecorder::SetWindowOrg);
}
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::windowOrg, x, y, lppt, true, &MetaRecorder::OffsetWindowOrg);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint)
{
    return GetPair(hdc, &DcState::windowOrg, lppoint);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::viewportOrg, x, y, lppt, false, &MetaRecorder::SetViewportOrg);
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::viewportOrg, x, y, lppt, true, &MetaRecorder::OffsetViewportOrg);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint)
{
    return GetPair(hdc, &DcState::viewportOrg, lppoint);
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz)
{
    return SetExtent(hdc, &DcState::windowExt, x, y, lpsz, &MetaRecorder::SetWindowExt);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize)
{
    return GetPair(hdc, &DcState::windowExt, lpsize);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz)
{
    return SetExtent(hdc, &DcState::viewportExt, x, y, lpsz, &MetaRecorder::SetViewportExt);
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize)
{
    return GetPair(hdc, &DcState::viewportExt, lpsize);
}
BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz)
{
    return ScaleExtent(hdc, &DcState::viewportExt, xn, xd, yn, yd, lpsz, &MetaRecorder::ScaleViewportExt);
}
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz)
{
    return ScaleExtent(hdc, &DcState::windowExt, xn, xd, yn, yd, lpsz, &MetaRecorder::ScaleWindowExt);
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c)
{
    KEL_DC(hdc, FALSE);
    if (lppt && c > 0)
        dc->state.ToDevice(lppt, lppt, static_cast<size_t>(c));
    return lppt != nullptr;
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c)
{
    KEL_DC(hdc, FALSE);
    if (lppt && c > 0)
        dc->state.ToLogical(lppt, lppt, static_cast<size_t>(c));
    return lppt != nullptr;
}
