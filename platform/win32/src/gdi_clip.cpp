// Clipping: the selected clip region, combined in device units, within the system clip of a paint.
#include "gdi_internal.h"
#include "gdi_metarecorder.h"

#include <algorithm>

using namespace kel::gdi;

namespace
{

// Maps a region onto the GDI complexity codes. An empty region gives NULLREGION, one rectangle
// gives SIMPLEREGION, and two or more give COMPLEXREGION.
int Complexity(const Region& r)
{
    if (r.IsEmpty())
        return NULLREGION;
    return r.RectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Reports the complexity of what drawing is really limited to: the selected clip within any system
// clip. With neither, the whole device counts as one rectangle, so the result is SIMPLEREGION.
int ClipComplexity(DeviceContext* dc)
{
    const Region* clip = dc->EffectiveClip();
    return clip ? Complexity(*clip) : SIMPLEREGION;
}

// Combines a device region into the DC's clip; the result's complexity.
int CombineClip(DeviceContext* dc, const Region& region, int mode)
{
    DcState& s = dc->state;
    // With no clip selected, the whole device stands for the current clip.
    Region current = s.hasClip ? s.clip : Region(RECT{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF});
    // An unknown mode returns ERROR before anything is stored, so the clip, hasClip and the clip
    // serial stay as they were.
    switch (mode)
    {
    case RGN_AND:
        // With no clip selected, RGN_AND of a 10x10 region gives that region, because the current
        // clip stands for the whole device.
        current &= region;
        break;
    case RGN_OR:
        current |= region;
        break;
    case RGN_XOR:
        current ^= region;
        break;
    case RGN_DIFF:
        // With no clip selected, this leaves the whole device minus the region, and that is stored
        // as a real clip from then on.
        current -= region;
        break;
    case RGN_COPY:
        current = region;
        break;
    default:
        return ERROR;
    }
    // The result is stored even when empty: hasClip stays true and nothing draws until the clip is
    // removed or replaced.
    s.clip = std::move(current);
    s.hasClip = true;
    // This must come before ClipComplexity, or EffectiveClip could return the cached intersection
    // built from the old clip.
    dc->ClipChanged();
    return ClipComplexity(dc);
}

} // namespace

// A null region with RGN_COPY removes the clip; a null region with any other mode fails. A real
// region is combined with the clip in device units.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    KEL_DC(hdc, ERROR);
    if (!hrgn)
    {
        if (mode != RGN_COPY)
            return ERROR;
        if (auto* r = RecorderOf(dc))
            r->SelectClipRegion(nullptr, mode);
        // The clip is cleared and the serial moved only when a clip was selected, so repeated
        // removals leave clipSerial unchanged.
        if (dc->state.hasClip)
        {
            dc->state.hasClip = false;
            dc->state.clip = Region();
            dc->ClipChanged();
        }
        return ClipComplexity(dc);
    }
    auto* rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    if (!rgn)
        return ERROR;
    // Only modes from RGN_AND to RGN_COPY are recorded. Others reach CombineClip, which rejects
    // them with ERROR.
    if (auto* r = RecorderOf(dc); r && mode >= RGN_AND && mode <= RGN_COPY)
        r->SelectClipRegion(&rgn->region, mode);
    return CombineClip(dc, rgn->region, mode);
}

// Goes through RGN_COPY, so a null region removes the clip here as well.
int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    KEL_DC(hdc, ERROR);
    if (auto* r = RecorderOf(dc))
        r->IntersectClipRect(left, top, right, bottom);
    // The logical rectangle is mapped to device units with the current mapping, so a later change
    // of mapping does not move the clip.
    return CombineClip(dc, Region(DeviceRect(dc->state, left, top, right, bottom)), RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    KEL_DC(hdc, ERROR);
    if (auto* r = RecorderOf(dc))
        r->ExcludeClipRect(left, top, right, bottom);
    return CombineClip(dc, Region(DeviceRect(dc->state, left, top, right, bottom)), RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int x, int y)
{
    KEL_DC(hdc, ERROR);
    if (auto* r = RecorderOf(dc))
        r->OffsetClipRgn(x, y);
    // With no clip there is nothing to move; the recorder has still seen the call.
    if (!dc->state.hasClip)
        return SIMPLEREGION;
    // The offset is given in logical units, and the difference of two mapped points gives the
    // device distance. With a scale of 2 and viewport origin (5,5), (3,4) maps to (11,13) and
    // (0,0) to (5,5), so the offset is (6,8) and the origin cancels out.
    const POINT a = dc->state.ToDevice(x, y), o = dc->state.ToDevice(0, 0);
    // Kept within the device range so repeated offsets cannot overflow the region's coordinates.
    dc->state.clip.Offset(a.x - o.x, a.y - o.y);
    dc->state.clip &= Region(RECT{-kDeviceLimit, -kDeviceLimit, kDeviceLimit + 1, kDeviceLimit + 1});
    dc->ClipChanged();
    return ClipComplexity(dc);
}

// Fills in the bounds of the drawable area in logical units and returns that area's complexity. A
// null output pointer gives ERROR.
int GetClipBox(HDC hdc, LPRECT lprect)
{
    KEL_DC(hdc, ERROR);
    if (!lprect)
        return ERROR;
    // A device that reports no pixel size is measured against the screen instead.
    SIZE size = dc->PixelSize();
    if (size.cx <= 0 || size.cy <= 0)
        size = ScreenSize();
    // A clip inside the device is what can be drawn as it stands.
    const RECT device{0, 0, size.cx, size.cy};
    const Region* clip = dc->EffectiveClip();
    const RECT bounds = clip ? clip->Bounds() : device;
    const bool inside = bounds.left >= device.left && bounds.top >= device.top &&
                        bounds.right <= device.right && bounds.bottom <= device.bottom;
    // Without a clip the device is all there is: no region to make.
    Region clipped;
    // A clip reaching past the device is cut to it first, so the box never extends beyond the
    // device's pixels.
    if (clip && !inside)
        clipped = Region(device) & *clip;
    const Region* visible = !clip ? nullptr : inside ? clip : &clipped;
    const RECT box = visible ? visible->Bounds() : device;
    // Both corners are mapped back and then sorted with min and max, because a mapping with
    // negative extents can flip an axis and send the right edge to a smaller x than the left.
    const POINT a = dc->state.ToLogical(box.left, box.top);
    const POINT b = dc->state.ToLogical(box.right, box.bottom);
    *lprect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return visible ? Complexity(*visible) : SIMPLEREGION;
}

// Returns -1 for a bad DC or region and 0 when no clip is selected, leaving the region as it was.
// Otherwise it copies the selected clip, without the system clip, and returns 1.
int GetClipRgn(HDC hdc, HRGN hrgn)
{
    KEL_DC(hdc, -1);
    auto* rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    if (!rgn)
        return -1;
    if (!dc->state.hasClip)
        return 0;
    rgn->region = dc->state.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    KEL_DC(hdc, FALSE);
    const POINT p = dc->state.ToDevice(x, y);
    const Region* clip = dc->EffectiveClip();
    // A point is visible when no clip applies or when its device position lies in the effective
    // clip.
    return !clip || clip->Contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* lprect)
{
    KEL_DC(hdc, FALSE);
    if (!lprect)
        return FALSE;
    return dc->ClipMeets(DeviceRect(dc->state, lprect->left, lprect->top, lprect->right, lprect->bottom));
}
