// Device contexts: the DC table, which pixels a DC draws on, and the calls that make and delete
// DCs, select objects, save and restore state, set modes and report capabilities.
#include "gdi_internal.h"
#include "gdi_metarecorder.h"

#include "win32/user.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <strings.h>

namespace kel::gdi
{

namespace
{

// Table of every live DC keyed by handle value. It owns the DCs, so erasing an entry destroys its
// DC. The map is a function-local static, so it exists on first use.
std::map<uintptr_t, std::unique_ptr<DeviceContext>>& Dcs()
{
    static std::map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    return dcs;
}

// The DC looked up last: a drawing loop asks for the same one call after call.
struct LastDc
{
    uintptr_t handle = 0;
    DeviceContext* dc = nullptr;
};
// The cache must be cleared when its DC is destroyed, or a later lookup would return a freed DC;
// DestroyDc does this.
LastDc g_lastDc; // guarded by TableLock()

// Which DC's device may keep state (an open painter) on a pixmap: one at a time.
std::map<const Pixmap*, DeviceContext*>& Holders()
{
    // Pixmap to the DC that currently holds a device on it. Acquire and ReleaseDevice keep at most
    // one entry per pixmap.
    static std::map<const Pixmap*, DeviceContext*> holders;
    return holders;
}

} // namespace

// ---- DCs

DeviceContext::DeviceContext(std::unique_ptr<Device> dev, HWND window, Pixmap* own, bool pixelsDc)
    : device(dev ? std::move(dev) : std::make_unique<MeasuringDevice>()), hwnd(window), onPixels(pixelsDc),
      pixels(own)
{
    // A new DC starts with the stock black pen, white brush and system font, each counted as
    // selected through Select.
    Select(static_cast<HPEN>(GetStockObject(BLACK_PEN)), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
           static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
}

DeviceContext::~DeviceContext()
{
    // Any hold on pixels is given up first; deselecting then lowers each object's selectedCount so
    // deferred deletions can run.
    ReleaseDevice();
    Select(nullptr, nullptr, nullptr);
    SelectBitmap(nullptr);
}

void DeviceContext::Select(HPEN pen, HBRUSH brush, HFONT font)
{
    // The new object is counted before the old one is uncounted and ReleaseDeselected runs on it.
    // Handles that LookupObject does not find, such as null, are stored without any counting.
    auto swap = [](HGDIOBJ& slot, HGDIOBJ next)
    {
        if (slot == next)
            return;
        HGDIOBJ old = slot;
        if (GdiObject* now = LookupObject(next))
            ++now->selectedCount;
        slot = next;
        if (GdiObject* o = LookupObject(old))
        {
            --o->selectedCount;
            ReleaseDeselected(old);
        }
    };
    // The slots are copied into generic handle variables because the lambda takes an HGDIOBJ slot.
    HGDIOBJ p = state.pen, b = state.brush, f = state.font;
    swap(p, pen);
    swap(b, brush);
    swap(f, font);
    state.pen = static_cast<HPEN>(p);
    state.brush = static_cast<HBRUSH>(b);
    state.font = static_cast<HFONT>(f);
}

void DeviceContext::SelectBitmap(HBITMAP bitmap)
{
    if (bitmap == state.bitmap)
        return;
    // Releasing first means no device stays open on the old bitmap's pixels once another bitmap is
    // selected.
    ReleaseDevice();
    HBITMAP old = state.bitmap;
    if (GdiObject* now = LookupObject(bitmap, OBJ_BITMAP))
        ++now->selectedCount;
    state.bitmap = bitmap;
    if (GdiObject* o = LookupObject(old, OBJ_BITMAP))
    {
        --o->selectedCount;
        ReleaseDeselected(old);
    }
}

// Gives the pixmap drawing lands on. It is null for DCs that do not draw on pixels; otherwise it
// is the given pixmap, the selected bitmap's pixels for a memory DC, or the window's backing
// store. A null or empty pixmap also gives null.
Pixmap* DeviceContext::Target()
{
    if (!onPixels)
        return nullptr;
    if (pixels)
        return pixels;
    if (memoryDc)
    {
        auto* bitmap = Lookup<BitmapObject>(state.bitmap, OBJ_BITMAP);
        return bitmap && !bitmap->pixels.IsNull() ? &bitmap->pixels : nullptr;
    }
    BackingStore* store = Store();
    return store && !store->pixels.IsNull() ? &store->pixels : nullptr;
}

BackingStore* DeviceContext::Store()
{
    if (!hwnd)
        return nullptr;
    // The serial is read first: a change while the store is looked up makes the next call look again.
    const uint64_t serial = kel::ui::WindowGeometrySerial();
    if (serial != storeSerial_)
    {
        store_ = BackingFor(hwnd);
        // A failed lookup stores serial 0, so a later call with a nonzero serial looks again
        // instead of keeping the null.
        storeSerial_ = store_ ? serial : 0;
    }
    return store_;
}

// Makes this DC the single holder of its target pixmap. Any other holder releases its device
// first, and the target, or null, is returned.
Pixmap* DeviceContext::Acquire()
{
    Pixmap* target = Target();
    // Already holding this target, including both being null, leaves everything as it is.
    if (target == holding_)
        return target;
    // A hold on an earlier target is dropped even when the new target is null.
    ReleaseDevice();
    if (!target)
        return nullptr;
    auto it = Holders().find(target);
    if (it != Holders().end() && it->second != this)
        it->second->ReleaseDevice();
    Holders()[target] = this;
    holding_ = target;
    return target;
}

void DeviceContext::ReleaseDevice()
{
    // The device is released every time; the holder entry is removed only if this DC still owns
    // it, since another DC may have taken the pixmap over.
    device->Release();
    if (!holding_)
        return;
    auto it = Holders().find(holding_);
    if (it != Holders().end() && it->second == this)
        Holders().erase(it);
    holding_ = nullptr;
}

// The selected clip intersected with the system clip, cached until ClipChanged. When only one of
// them exists, that one is returned as is; with neither, null means no clipping.
const Region* DeviceContext::EffectiveClip()
{
    if (state.hasClip && hasSystemClip)
    {
        if (!effectiveValid_)
        {
            effective_ = state.clip & systemClip;
            effectiveValid_ = true;
        }
        return &effective_;
    }
    if (state.hasClip)
        return &state.clip;
    return hasSystemClip ? &systemClip : nullptr;
}

void DeviceContext::SetSystemClip(const Region& clip)
{
    hasSystemClip = true;
    systemClip = clip;
    // The columns are derived only from the system clip, so they go stale here but not on ordinary
    // clip changes.
    systemColumnsValid_ = false;
    ClipChanged();
}

// Cheap rejections come first, by bounding box and then by column search; the exact region test
// runs last.
bool DeviceContext::ClipMeets(const RECT& rect)
{
    const Region* clip = EffectiveClip();
    if (!clip)
        return true;
    if (IsEmpty(Intersected(rect, clip->Bounds())))
        return false;
    // The clip lies within the system clip's columns: a rectangle between them misses it.
    if (hasSystemClip && systemClip.RectCount() > 1)
    {
        if (!systemColumnsValid_)
        {
            systemColumns_ = systemClip.Columns();
            systemColumnsValid_ = true;
        }
        // The first column reaching past the rectangle's left edge.
        size_t low = 0, high = systemColumns_.size() / 2;
        while (low < high)
        {
            const size_t middle = (low + high) / 2;
            // The columns are start and end pairs. This finds the first pair whose end lies past
            // rect.left.
            if (systemColumns_[2 * middle + 1] <= rect.left)
                low = middle + 1;
            else
                high = middle;
        }
        // No such column, or one that starts at or past rect.right, means the rectangle falls in a
        // gap. With columns {0,10,20,30} and a rectangle from 12 to 18, pair 0 ends at 10 <= 12,
        // so low becomes 1; pair 1 starts at 20 >= 18, so the result is false.
        if (2 * low == systemColumns_.size() || systemColumns_[2 * low] >= rect.right)
            return false;
    }
    return clip->Intersects(rect);
}

void DeviceContext::ClipChanged()
{
    // The serial skips 0 on wrapping, because LookAtDc reports 0 for an unclipped DC and a clipped
    // one must not look the same.
    if (++clipSerial == 0)
        clipSerial = 1;
    effectiveValid_ = false;
}

void DeviceContext::Touched(const RECT& rect)
{
    if (!ShowsTouched())
        return;
    BackingStore* store = Store();
    if (!store)
        return;
    // The store is told of every change, even when the area below is not recorded.
    store->Changed();
    // A paint's DC shows its whole update region when it is released.
    if (hasSystemClip)
        return;
    RECT touched = rect;
    if (const Region* clip = EffectiveClip())
        touched = Intersected(touched, clip->Bounds());
    if (IsEmpty(touched))
        return;
    // The bounding box is all a flush uses; a union of many small rectangles would cost more.
    const bool first = IsEmpty(store->drawn) && !store->HasDirty();
    store->drawn = United(store->drawn, touched);
    if (first)
        kel::ui::GetDriver().BackingImageChanged(hwnd);
}

uint64_t DeviceContext::WindowSerial()
{
    // 0 for DCs that do not show their touches or have no backing store.
    const BackingStore* store = ShowsTouched() ? Store() : nullptr;
    return store ? store->changes.load(std::memory_order_relaxed) : 0;
}

SIZE DeviceContext::PixelSize()
{
    if (!onPixels)
        return device->PixelSize();
    const Pixmap* target = Target();
    // 0x0 when the target has no pixels; DeviceSize and GetClipBox then fall back to the screen
    // size.
    return target ? SIZE{target->Width(), target->Height()} : SIZE{0, 0};
}

// Makes any DC holding this pixmap close its device. It takes the table lock because Holders is
// shared.
void ReleasePixmap(const Pixmap* pixmap)
{
    std::lock_guard lock(TableLock());
    auto it = Holders().find(pixmap);
    if (it != Holders().end())
        it->second->ReleaseDevice();
}

HDC AddDc(std::unique_ptr<Device> device, HWND hwnd, Pixmap* pixels, bool onPixels)
{
    static std::atomic<uintptr_t> next{0x20000002};
    std::lock_guard lock(TableLock());
    // The atomic counter only steps upward by 4, so a handle value is not given out twice, and a
    // handle kept after deletion finds nothing.
    const uintptr_t h = next.fetch_add(4);
    Dcs()[h] = std::make_unique<DeviceContext>(std::move(device), hwnd, pixels, onPixels);
    return reinterpret_cast<HDC>(h);
}

HDC CreateDc(std::unique_ptr<Device> device, HWND window, Pixmap* pixels)
{
    // A DC draws on pixels exactly when a pixmap is given.
    return AddDc(std::move(device), window, pixels, pixels != nullptr);
}

DeviceContext* LookupDc(HDC hdc)
{
    std::lock_guard lock(TableLock());
    const uintptr_t handle = reinterpret_cast<uintptr_t>(hdc);
    // Handle 0 never hits the cache, since the empty cache also holds 0.
    if (handle == g_lastDc.handle && handle != 0)
        return g_lastDc.dc;
    auto it = Dcs().find(handle);
    if (it == Dcs().end())
        return nullptr;
    g_lastDc = LastDc{handle, it->second.get()};
    return g_lastDc.dc;
}

size_t LiveDcCount()
{
    std::lock_guard lock(TableLock());
    return Dcs().size();
}

BOOL DestroyDc(HDC hdc)
{
    std::lock_guard lock(TableLock());
    auto it = Dcs().find(reinterpret_cast<uintptr_t>(hdc));
    if (it == Dcs().end())
        return FALSE;
    // The entry is moved out and erased before destruction, so the table no longer lists the DC
    // while its destructor deselects objects.
    std::unique_ptr<DeviceContext> dc = std::move(it->second);
    Dcs().erase(it);
    if (g_lastDc.handle == reinterpret_cast<uintptr_t>(hdc))
        g_lastDc = LastDc{};
    // The DC is destroyed here, while the table lock is still held.
    dc.reset();
    return TRUE;
}

SIZE ScreenSize()
{
    return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace kel::gdi

using namespace kel::gdi;

// ---- Making DCs

HDC CreateCompatibleDC(HDC hdc)
{
    std::lock_guard lock(TableLock());
    // A null DC is accepted; a given DC only has to exist. The new DC is always a pixel memory DC,
    // whatever the given one draws on.
    if (hdc && !LookupDc(hdc))
        return nullptr;
    HDC created = AddDc(GetDeviceFactory().CreatePixelDevice(), nullptr, nullptr, true);
    DeviceContext* dc = LookupDc(created);
    dc->memoryDc = true;
    // A memory DC starts with a 1x1 monochrome bitmap, as on Windows.
    static HBITMAP defaultBitmap = []
    {
        HBITMAP b = CreateBitmap(1, 1, 1, 1, nullptr);
        LookupObject(b)->stock = true;
        return b;
    }();
    dc->SelectBitmap(defaultBitmap);
    return created;
}

namespace
{

HDC CreateDeviceDc(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode, bool info)
{
    // Matching ignores case, so "display" also gives a screen DC, as do null driver and device.
    // The info flag only reaches printers.
    const bool display = (!driver && !device) || (driver && strcasecmp(driver, "DISPLAY") == 0);
    if (display)
        return AddDc(nullptr, nullptr, nullptr, false);
    // Anything else names a printer (by its device name, or by the driver when no device is given).
    return CreatePrinterDc(device ? device : driver, port, devmode, info);
}

} // namespace

HDC CreateDC(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm)
{
    return CreateDeviceDc(pwszDriver, pwszDevice, pszPort, pdm, false);
}

HDC CreateIC(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm)
{
    return CreateDeviceDc(pszDriver, pszDevice, pszPort, pdm, true);
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard lock(TableLock());
    DeviceContext* dc = LookupDc(hdc);
    if (!dc)
    {
        kel::TraceOut(kel::TraceArea::Drawing, "DeleteDC: %p is no DC", static_cast<void*>(hdc));
        return FALSE;
    }
    // Window DCs go back with ReleaseDC/EndPaint.
    if (dc->hwnd && !dc->memoryDc)
    {
        kel::TraceOut(kel::TraceArea::Drawing, "DeleteDC: %p is a window DC (ReleaseDC gives it back)",
                      static_cast<void*>(hdc));
        return FALSE;
    }
    return DestroyDc(hdc);
}

// ---- State

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    // Returns the previous object for a pen, brush, font or bitmap, the clip complexity for a
    // region, and null on failure.
    KEL_DC(hdc, nullptr);
    GdiObject* object = LookupObject(h);
    if (!object)
    {
        kel::TraceOut(kel::TraceArea::Drawing, "SelectObject: %p is no drawing object",
                      static_cast<void*>(h));
        return nullptr;
    }
    DcState& s = dc->state;
    HGDIOBJ previous = nullptr;
    switch (object->type)
    {
    case OBJ_PEN:
        // The recorder sees each selection before the DC's state changes.
        if (auto* r = RecorderOf(dc))
            r->SelectPen(static_cast<PenObject*>(object)->log);
        previous = s.pen;
        dc->Select(static_cast<HPEN>(h), s.brush, s.font);
        break;
    case OBJ_BRUSH:
        if (auto* r = RecorderOf(dc))
            r->SelectBrush(static_cast<BrushObject*>(object)->log,
                           static_cast<BrushObject*>(object)->pattern);
        previous = s.brush;
        dc->Select(s.pen, static_cast<HBRUSH>(h), s.font);
        break;
    case OBJ_FONT:
        if (auto* r = RecorderOf(dc))
            r->SelectFont(static_cast<FontObject*>(object)->font.log);
        previous = s.font;
        dc->Select(s.pen, s.brush, static_cast<HFONT>(h));
        break;
    case OBJ_BITMAP:
        // Only memory DCs take bitmaps, and a bitmap is in one DC at a time.
        if (!dc->memoryDc || (object->selectedCount > 0 && s.bitmap != h))
            return nullptr;
        previous = s.bitmap;
        // Switching bitmaps releases the device held on the old pixels.
        dc->SelectBitmap(static_cast<HBITMAP>(h));
        break;
    case OBJ_REGION:
    {
        // Selecting a region sets the clip to a copy; the result is its complexity.
        const int result = SelectClipRgn(hdc, static_cast<HRGN>(h));
        // The complexity code is returned packed into the handle value.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
    }
    default:
        return nullptr;
    }
    return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    KEL_DC(hdc, nullptr);
    switch (type)
    {
    case OBJ_PEN:
        return dc->state.pen;
    case OBJ_BRUSH:
        return dc->state.brush;
    case OBJ_FONT:
        return dc->state.font;
    case OBJ_BITMAP:
        return dc->state.bitmap;
    case OBJ_PAL:
        // A DC with no palette selected reports the stock default palette.
        return dc->state.palette ? dc->state.palette : GetStockObject(DEFAULT_PALETTE);
    default:
        return nullptr;
    }
}

int SaveDC(HDC hdc)
{
    KEL_DC(hdc, 0);
    if (auto* r = RecorderOf(dc))
        r->SaveDC();
    // The whole state is copied, clip included, and the first save returns 1. Only pen, brush and
    // font counts are raised, matching what RestoreDC lowers.
    dc->saved.push_back(dc->state);
    // Saved states hold their objects too, so deleting one while saved is deferred.
    for (HGDIOBJ h : {HGDIOBJ(dc->state.pen), HGDIOBJ(dc->state.brush), HGDIOBJ(dc->state.font)})
        if (GdiObject* o = LookupObject(h))
            ++o->selectedCount;
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC)
{
    KEL_DC(hdc, FALSE);
    const int depth = static_cast<int>(dc->saved.size());
    // A negative count goes back from the top: with 3 states saved, -1 resolves to 3, -2 to 2, and
    // 2 stays 2.
    const int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (target < 1 || target > depth)
    {
        kel::TraceOut(kel::TraceArea::Drawing, "RestoreDC: %p has no saved state %d (%d saved)",
                      static_cast<void*>(hdc), nSavedDC, depth);
        return FALSE;
    }
    // The recorder gets the caller's argument, not the resolved index.
    if (auto* r = RecorderOf(dc))
        r->RestoreDC(nSavedDC);
    // The state is copied out before resize discards it.
    DcState restored = dc->saved[static_cast<size_t>(target - 1)];
    // Release the holds of every state popped.
    for (size_t i = static_cast<size_t>(target - 1); i < dc->saved.size(); ++i)
        for (HGDIOBJ h : {HGDIOBJ(dc->saved[i].pen), HGDIOBJ(dc->saved[i].brush), HGDIOBJ(dc->saved[i].font)})
            if (GdiObject* o = LookupObject(h))
            {
                --o->selectedCount;
                ReleaseDeselected(h);
            }
    dc->saved.resize(static_cast<size_t>(target - 1));
    // Objects deleted while saved, whose deletion could run when their count fell above, are
    // replaced by the stock defaults.
    auto live = [](HGDIOBJ h, DWORD type, int stock)
    { return LookupObject(h, type) ? h : GetStockObject(stock); };
    const HPEN pen = static_cast<HPEN>(live(restored.pen, OBJ_PEN, BLACK_PEN));
    const HBRUSH brush = static_cast<HBRUSH>(live(restored.brush, OBJ_BRUSH, WHITE_BRUSH));
    const HFONT font = static_cast<HFONT>(live(restored.font, OBJ_FONT, SYSTEM_FONT));
    const HBITMAP bitmap = LookupObject(restored.bitmap, OBJ_BITMAP) ? restored.bitmap : dc->state.bitmap;
    // The restored slots are set to the current objects, so Select sees them as the old selection
    // and moves the counts from current to restored.
    restored.pen = dc->state.pen;
    restored.brush = dc->state.brush;
    restored.font = dc->state.font;
    restored.bitmap = dc->state.bitmap;
    dc->state = restored;
    dc->Select(pen, brush, font);
    // Non-memory DCs keep their current bitmap.
    if (dc->memoryDc)
        dc->SelectBitmap(bitmap);
    // The clip may have changed with the state, so the cached intersection is dropped and the
    // serial moves.
    dc->ClipChanged();
    return TRUE;
}

// Generates a Set and Get pair for a state field. Set records the call and returns the old value;
// both give fail for a bad DC.
#define KEL_DC_SETTER(Name, Type, field, fail)                                                               \
    Type Set##Name(HDC hdc, Type value)                                                                      \
    {                                                                                                        \
        KEL_DC(hdc, fail);                                                                                   \
        if (auto* r = RecorderOf(dc))                                                                        \
            r->Set##Name(value);                                                                             \
        const Type old = dc->state.field;                                                                    \
        dc->state.field = value;                                                                             \
        return old;                                                                                          \
    }                                                                                                        \
    Type Get##Name(HDC hdc)                                                                                  \
    {                                                                                                        \
        KEL_DC(hdc, fail);                                                                                   \
        return dc->state.field;                                                                              \
    }

KEL_DC_SETTER(TextColor, COLORREF, textColor, CLR_INVALID)
KEL_DC_SETTER(BkColor, COLORREF, bkColor, CLR_INVALID)

namespace
{

// Sets an int mode within [low, high]; returns the previous one, 0 on failure.
int SetMode(HDC hdc, int DcState::*field, int value, int low, int high, void (MetaRecorder::*record)(int))
{
    KEL_DC(hdc, 0);
    // An out-of-range value changes neither the state nor the recording.
    if (value < low || value > high)
        return 0;
    if (auto* r = RecorderOf(dc))
        (r->*record)(value);
    // After the swap, value holds the old mode, which is returned.
    std::swap(dc->state.*field, value);
    return value;
}

int GetMode(HDC hdc, int DcState::*field)
{
    KEL_DC(hdc, 0);
    return dc->state.*field;
}

} // namespace

int SetBkMode(HDC hdc, int mode)
{
    return SetMode(hdc, &DcState::bkMode, mode, TRANSPARENT, OPAQUE, &MetaRecorder::SetBkMode);
}
int GetBkMode(HDC hdc)
{
    return GetMode(hdc, &DcState::bkMode);
}
int SetROP2(HDC hdc, int rop2)
{
    return SetMode(hdc, &DcState::rop2, rop2, R2_BLACK, R2_WHITE, &MetaRecorder::SetROP2);
}
int GetROP2(HDC hdc)
{
    return GetMode(hdc, &DcState::rop2);
}
int SetPolyFillMode(HDC hdc, int mode)
{
    return SetMode(hdc, &DcState::polyFillMode, mode, ALTERNATE, WINDING, &MetaRecorder::SetPolyFillMode);
}
int GetPolyFillMode(HDC hdc)
{
    return GetMode(hdc, &DcState::polyFillMode);
}
int SetStretchBltMode(HDC hdc, int mode)
{
    return SetMode(hdc, &DcState::stretchMode, mode, BLACKONWHITE, HALFTONE,
                   &MetaRecorder::SetStretchBltMode);
}
int GetStretchBltMode(HDC hdc)
{
    return GetMode(hdc, &DcState::stretchMode);
}
int SetArcDirection(HDC hdc, int dir)
{
    return SetMode(hdc, &DcState::arcDirection, dir, AD_COUNTERCLOCKWISE, AD_CLOCKWISE,
                   &MetaRecorder::SetArcDirection);
}
int GetArcDirection(HDC hdc)
{
    return GetMode(hdc, &DcState::arcDirection);
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    KEL_DC(hdc, GDI_ERROR);
    if (auto* r = RecorderOf(dc))
        r->SetTextAlign(align);
    // Any flags are stored without checking, and the old ones are returned.
    std::swap(dc->state.textAlign, align);
    return align;
}

UINT GetTextAlign(HDC hdc)
{
    KEL_DC(hdc, GDI_ERROR);
    return dc->state.textAlign;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    KEL_DC(hdc, FALSE);
    if (auto* r = RecorderOf(dc))
        r->SetBrushOrg(x, y);
    // The old origin is handed back before it is overwritten.
    if (lppt)
        *lppt = dc->state.brushOrg;
    dc->state.brushOrg = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
    KEL_DC(hdc, FALSE);
    if (!lppt)
        return FALSE;
    *lppt = dc->state.current;
    return TRUE;
}

// ---- Device capabilities

namespace kel::gdi
{

SIZE DeviceSize(DeviceContext* dc)
{
    SIZE size = dc->PixelSize();
    // Memory DCs, information DCs and the screen DC report the screen, as on Windows.
    if (size.cx <= 0 || size.cy <= 0 || dc->memoryDc || dc->device->Technology() == DT_RASDISPLAY)
        size = ScreenSize();
    return size;
}

SIZE DeviceMillimetres(DeviceContext* dc)
{
    const SIZE size = DeviceSize(dc);
    // For example, 1920 pixels at 96 dpi gives 1920 * 25.4 / 96 = 508 millimetres.
    return SIZE{Round(size.cx * 25.4 / dc->device->DpiX()), Round(size.cy * 25.4 / dc->device->DpiY())};
}

} // namespace kel::gdi

int GetDeviceCaps(HDC hdc, int index)
{
    KEL_DC(hdc, 0);
    Device& device = *dc->device;
    const SIZE size = DeviceSize(dc);
    // The physical page size and offset are reported only for printers, and 0 otherwise.
    const bool printer = device.Technology() == DT_RASPRINTER;
    switch (index)
    {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return device.Technology();
    case HORZRES:
        return size.cx;
    case VERTRES:
        return size.cy;
    case HORZSIZE:
        return DeviceMillimetres(dc).cx;
    case VERTSIZE:
        return DeviceMillimetres(dc).cy;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1;
    case NUMFONTS:
        return 0;
    case LOGPIXELSX:
        return device.DpiX();
    case LOGPIXELSY:
        return device.DpiY();
    case SIZEPALETTE:
        return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               (printer ? RC_BANDING : 0);
    case PHYSICALWIDTH:
        return printer ? device.PhysicalSize().cx : 0;
    case PHYSICALHEIGHT:
        return printer ? device.PhysicalSize().cy : 0;
    case PHYSICALOFFSETX:
        return printer ? device.PhysicalOffset().x : 0;
    case PHYSICALOFFSETY:
        return printer ? device.PhysicalOffset().y : 0;
    default:
        // Unknown indexes give 0, the same value a bad DC gives.
        return 0;
    }
}

BOOL GdiFlush()
{
    return TRUE; // drawing on images is synchronous
}

uint64_t kel::WindowPixelsSerial(HDC hdc)
{
    KEL_DC(hdc, 0);
    // 0 for a bad DC or a DC without a shown backing store.
    return dc->WindowSerial();
}

// Captures what decides a DC's output, so callers can compare two captures to see whether drawing
// would come out the same.
bool kel::LookAtDc(HDC hdc, DcLook& look)
{
    KEL_DC(hdc, false);
    const DcState& s = dc->state;
    // Whatever clips came and went, a DC without one draws the same: its serial then tells nothing.
    look = DcLook{dc->WindowSerial(),
                  dc->Clipped() ? dc->clipSerial : 0u,
                  s.rop2,
                  s.mapMode,
                  s.windowOrg,
                  s.viewportOrg,
                  s.windowExt,
                  s.viewportExt};
    return true;
}
