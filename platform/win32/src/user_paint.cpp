// Update regions, the paint cycle, DCs through the drawing side's seam, window scroll bars.
#include "user_internal.h"

#include "win32/gdi.h"

#include <algorithm>
#include <optional>

using kel::gdi::Region;

namespace
{
// Bands of an update region a paint's DC clips to exactly.
constexpr size_t kPaintClipBands = 16;

int64_t Area(const Region& r)
{
    int64_t area = 0;
    for (const RECT& p : r.Rects())
        area += int64_t(p.right - p.left) * (p.bottom - p.top);
    return area;
}

// What a paint's DC is clipped to: the update region. One of very many pieces (a sweep over a bar
// chart) gives way to a coarser region holding it, and pieces that fill most of their bounding box
// to the box: clipping to that costs far less than it saves, and in the pixels more the window
// paints what it shows there anyway. GetUpdateRgn and rcPaint still tell the exact region.
Region PaintClip(const Region& update)
{
    Region clip = update.Coarsened(kPaintClipBands);
    const RECT box = clip.Bounds();
    if (clip.RectCount() > kPaintClipBands &&
        Area(clip) * 2 > int64_t(box.right - box.left) * (box.bottom - box.top))
        clip = Region(box);
    return clip;
}
} // namespace

namespace kel::ui
{
namespace
{
DcFactory g_dcs;
}

const DcFactory& Dcs()
{
    return g_dcs;
}

void SetDcFactory(const DcFactory& factory)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    g_dcs = factory;
}

void UpdateRegion::Add(const Region& r)
{
    added_.insert(added_.end(), r.Rects().begin(), r.Rects().end());
    // Thousands of invalidations with no paint between: keep the list short.
    if (added_.size() > 4096)
        Get();
}

void UpdateRegion::Subtract(const Region& r)
{
    Get();
    region_ -= r;
}

void UpdateRegion::Clear()
{
    region_ = Region();
    added_.clear();
}

const Region& UpdateRegion::Get()
{
    if (!added_.empty())
    {
        added_.insert(added_.end(), region_.Rects().begin(), region_.Rects().end());
        region_ = Region::OfRects(std::move(added_));
        added_.clear();
    }
    return region_;
}

void AddUpdateLocked(Window& w, const Region& in, bool erase)
{
    const RECT client = ClientRectLocked(w);
    const RECT box = in.Bounds();
    // A rectangle (what InvalidateRect names) is cut to the client area as a rectangle.
    const Region r =
        in.RectCount() == 1
            ? Region(RECT{std::max(box.left, client.left), std::max(box.top, client.top),
                          std::min(box.right, client.right), std::min(box.bottom, client.bottom)})
            : in & Region(client);
    if (r.IsEmpty())
        return;
    const bool wasEmpty = w.update.IsEmpty() && !w.internalPaint;
    w.update.Add(r);
    w.erase = w.erase || erase;
    if (wasEmpty)
        if (auto q = QueueOf(w.tid))
        {
            ++q->paintWindows;
            q->Signal(QS_PAINT);
        }
}

void ClearUpdateLocked(Window& w)
{
    const bool had = !w.update.IsEmpty() || w.internalPaint;
    w.update.Clear();
    w.erase = false;
    w.eraseUnhandled = false;
    w.internalPaint = false;
    if (had)
        if (auto q = QueueOf(w.tid))
            --q->paintWindows;
}

Region ChildrenCoverLocked(const Window& w)
{
    Region cover;
    if (!(w.style & WS_CLIPCHILDREN))
        return cover;
    for (HWND h : w.children)
        if (const Window* c = FindWindowLocked(h); c && (c->style & WS_VISIBLE) && PaintsItsArea(*c))
            cover |= Region(c->rect);
    return cover;
}

// What a paint's DC, or the erasing ahead of it, is clipped to: the update region less the children
// the window leaves out.
static Region PaintClipLocked(Window& w)
{
    const Region cover = ChildrenCoverLocked(w);
    return cover.IsEmpty() ? PaintClip(w.update.Get()) : PaintClip(w.update.Get()) - cover;
}

bool UpdateBoundsLocked(Window& w, RECT* bounds)
{
    const RECT b = w.update.Get().Bounds();
    if (bounds)
        *bounds = b;
    return !RectEmpty(b);
}

} // namespace kel::ui

using namespace kel;
using namespace kel::ui;

namespace
{
// Runs f(window) under the lock; false for a bad window.
template <class F> bool WithWindow(HWND hwnd, F f)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    f(*w);
    return true;
}

// The pixels of a region object; false for a bad handle (or no drawing side to ask).
bool RegionOfHandle(HRGN hrgn, Region* out)
{
    auto get = Dcs().regionOf;
    return get && get(hrgn, out);
}

// What a call names: the region when given, else the rectangle, else the whole client area (an
// empty optional). False for a bad region handle.
bool NamedArea(const RECT* rect, HRGN hrgn, std::optional<Region>* area)
{
    if (hrgn)
    {
        Region r;
        if (!RegionOfHandle(hrgn, &r))
            return false;
        *area = std::move(r);
    }
    else if (rect)
        *area = Region(*rect);
    else
        area->reset();
    return true;
}

// The region's type as the region calls return it.
int Complexity(const Region& r)
{
    return r.IsEmpty() ? NULLREGION : r.RectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// area: client coordinates; none: the whole client area.
void Invalidate(HWND hwnd, const std::optional<Region>& area, bool erase, bool children)
{
    if (!IsWindowVisible(hwnd))
        return; // a window out of sight has nothing to update
    NativeSurface surface = nullptr;
    RECT bounds{};
    std::vector<HWND> kids;
    WithWindow(hwnd,
               [&](Window& w)
               {
                   const Region r = area ? *area : Region(ClientRectLocked(w));
                   AddUpdateLocked(w, r, erase);
                   bounds = r.Bounds();
                   surface = w.surface;
                   if (children)
                       kids = w.children;
               });
    if (surface && !RectEmpty(bounds))
        GetDriver().RequestRepaint(surface, bounds);
    for (HWND c : kids)
    {
        // Children get the part they cover, in their own coordinates.
        POINT origin{0, 0};
        MapWindowPoints(c, hwnd, &origin, 1);
        std::optional<Region> part;
        if (area)
            part = area->Offsetted(-origin.x, -origin.y);
        Invalidate(c, part, erase, true);
    }
}

// Takes `area` (none: everything) out of the update region.
void Validate(HWND hwnd, const std::optional<Region>& area)
{
    WithWindow(hwnd,
               [&](Window& w)
               {
                   if (!area)
                   {
                       ClearUpdateLocked(w);
                       return;
                   }
                   if (w.update.IsEmpty())
                       return;
                   w.update.Subtract(*area);
                   if (!w.update.IsEmpty())
                       return;
                   w.erase = false;
                   // An internal paint still asks for WM_PAINT.
                   if (!w.internalPaint)
                       if (auto q = QueueOf(w.tid))
                           --q->paintWindows;
               });
}

// Sends WM_ERASEBKGND when the update region still wants erasing and `erase` asks for it. The
// erasing is done then: WM_PAINT's BeginPaint only reports whether the window left it undone.
void EraseIfPending(HWND hwnd, bool erase)
{
    bool needErase = false;
    Region clip;
    WithWindow(hwnd,
               [&](Window& w)
               {
                   needErase = !w.update.IsEmpty() && w.erase;
                   if (erase && needErase)
                       clip = PaintClipLocked(w);
               });
    if (!erase || !needErase)
        return;
    // Clipped as the paint's DC is: the erasing reaches no further than the paint will.
    auto get = Dcs().getDC;
    HDC dc = get ? get(hwnd, DcKind::Paint, &clip) : nullptr;
    bool erased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    if (dc)
        ReleaseDC(hwnd, dc);
    WithWindow(hwnd,
               [&](Window& w)
               {
                   w.erase = false;
                   w.eraseUnhandled = !erased;
               });
}
} // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd)
        return TRUE; // the whole screen: nothing of ours to do
    if (!IsWindow(hwnd))
        return FALSE;
    std::optional<Region> area;
    NamedArea(rect, nullptr, &area);
    Invalidate(hwnd, area, erase, false);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL erase)
{
    if (!hwnd)
        return TRUE;
    std::optional<Region> area;
    if (!IsWindow(hwnd) || !NamedArea(nullptr, hrgn, &area))
        return FALSE;
    Invalidate(hwnd, area, erase, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    std::optional<Region> area;
    NamedArea(rect, nullptr, &area);
    if (!IsWindow(hwnd))
        return FALSE;
    Validate(hwnd, area);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN hrgn)
{
    std::optional<Region> area;
    if (!IsWindow(hwnd) || !NamedArea(nullptr, hrgn, &area))
        return FALSE;
    Validate(hwnd, area);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    bool any = false;
    if (!WithWindow(hwnd,
                    [&](Window& w)
                    {
                        RECT b;
                        any = UpdateBoundsLocked(w, &b);
                        if (rect)
                            *rect = b;
                    }))
        return FALSE;
    EraseIfPending(hwnd, erase);
    return any;
}

int GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL erase)
{
    Region update;
    if (!WithWindow(hwnd, [&](Window& w) { update = w.update.Get(); }))
        return ERROR;
    auto set = Dcs().setRegion;
    if (!set || !set(hrgn, update))
        return ERROR;
    EraseIfPending(hwnd, erase);
    return Complexity(update);
}

BOOL UpdateWindow(HWND hwnd)
{
    bool pending = false;
    unsigned paints = 0;
    std::vector<HWND> kids;
    if (!WithWindow(hwnd,
                    [&](Window& w)
                    {
                        pending = !w.update.IsEmpty() || w.internalPaint;
                        kids = w.children;
                        paints = w.beginPaints;
                    }))
        return FALSE;
    if (pending)
    {
        SendMessage(hwnd, WM_PAINT, 0, 0);
        // A window that painted keeps what was invalidated meanwhile (it paints again); one that
        // ignored WM_PAINT would otherwise get it for ever.
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       if (w.beginPaints == paints)
                           ClearUpdateLocked(w);
                   });
    }
    for (HWND c : kids)
        UpdateWindow(c);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN hrgn, UINT flags)
{
    if (!hwnd || !IsWindow(hwnd))
        return FALSE;
    // A region wins over the rectangle; neither names the whole client area.
    std::optional<Region> area;
    if ((flags & (RDW_INVALIDATE | RDW_VALIDATE)) && !NamedArea(rect, hrgn, &area))
        return FALSE;
    const bool children = flags & RDW_ALLCHILDREN;
    if (flags & RDW_INVALIDATE)
        Invalidate(hwnd, area, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_INTERNALPAINT)
        WithWindow(hwnd,
                   [](Window& w)
                   {
                       if (w.update.IsEmpty() && !w.internalPaint)
                           if (auto q = QueueOf(w.tid))
                           {
                               ++q->paintWindows;
                               q->Signal(QS_PAINT);
                           }
                       w.internalPaint = true;
                   });
    if (flags & RDW_VALIDATE)
        Validate(hwnd, area);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(hwnd);
    else if (flags & RDW_ERASENOW)
        EraseIfPending(hwnd, true); // the window itself; WM_PAINT comes later
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps)
        return nullptr;
    Region update, clip;
    bool erase = false, unhandled = false;
    if (!WithWindow(hwnd,
                    [&](Window& w)
                    {
                        update = w.update.Get();
                        clip = PaintClipLocked(w);
                        erase = w.erase;
                        unhandled = w.eraseUnhandled;
                        ClearUpdateLocked(w);
                        ++w.beginPaints;
                    }))
        return nullptr;
    *ps = PAINTSTRUCT{};
    ps->rcPaint = update.Bounds();
    HDC dc = nullptr;
    if (auto get = Dcs().getDC)
        dc = get(hwnd, DcKind::Paint, &clip);
    ps->hdc = dc;
    // fErase tells the window it still has to erase (WM_ERASEBKGND returned 0).
    ps->fErase = erase ? !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) : unhandled;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    // Releasing the paint DC puts what was painted on the screen.
    if (ps->hdc && Dcs().releaseDC)
        Dcs().releaseDC(hwnd, ps->hdc);
    return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN, DWORD flags)
{
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    auto get = Dcs().getDC;
    return get ? get(hwnd, (flags & DCX_WINDOW) ? DcKind::Window : DcKind::Client, nullptr) : nullptr;
}

HDC GetDC(HWND hwnd)
{
    return GetDCEx(hwnd, nullptr, 0);
}

HDC GetWindowDC(HWND hwnd)
{
    return GetDCEx(hwnd, nullptr, DCX_WINDOW);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    // What the DC drew reaches the screen by itself, at the next display frame.
    if (!dc || !Dcs().releaseDC)
        return 0;
    return Dcs().releaseDC(hwnd, dc);
}

HWND WindowFromDC(HDC dc)
{
    return Dcs().windowFromDC ? Dcs().windowFromDC(dc) : nullptr;
}

BOOL LockWindowUpdate(HWND)
{
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int, int, const RECT* scroll, const RECT* clip, HRGN, LPRECT update, UINT flags)
{
    // The backing image is repainted rather than moved: the area scrolled is invalidated.
    RECT r;
    if (!GetClientRect(hwnd, &r))
        return 0; // ERROR
    if (scroll)
        RectIntersect(r, *scroll, &r);
    if (clip)
        RectIntersect(r, *clip, &r);
    InvalidateRect(hwnd, &r, (flags & SW_ERASE) != 0);
    if (update)
        *update = r;
    return 2;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip)
{
    return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != 0;
}

// ---- Scroll bars ------------------------------------------------------------------------------------------

namespace
{
void Clamp(SCROLLINFO& s)
{
    if (s.nMax < s.nMin)
        s.nMax = s.nMin;
    const int range = s.nMax - s.nMin + 1;
    s.nPage = std::min<UINT>(s.nPage, static_cast<UINT>(range));
    const int maxPos = s.nMax - std::max<int>(static_cast<int>(s.nPage) - 1, 0);
    s.nPos = std::clamp(s.nPos, s.nMin, std::max(maxPos, s.nMin));
}
} // namespace

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO in, BOOL)
{
    if (!in)
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(in)));
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    int pos = 0;
    bool shown = false, wanted = false;
    WithWindow(hwnd,
               [&](Window& w)
               {
                   shown = w.style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL);
                   SCROLLINFO& s = w.scroll[bar];
                   if (in->fMask & SIF_RANGE)
                   {
                       // A minimum above the maximum is no range at all.
                       const bool valid = in->nMin <= in->nMax;
                       s.nMin = valid ? in->nMin : 0;
                       s.nMax = valid ? in->nMax : 0;
                   }
                   if (in->fMask & SIF_PAGE)
                       s.nPage = in->nPage;
                   if (in->fMask & SIF_POS)
                       s.nPos = in->nPos;
                   Clamp(s);
                   pos = s.nPos;
                   // The bar is needed while the page does not cover the range.
                   const bool needed = s.nMax > s.nMin && s.nPage <= static_cast<UINT>(s.nMax - s.nMin);
                   wanted = needed || (in->fMask & SIF_DISABLENOSCROLL) != 0;
                   if (!(in->fMask & (SIF_RANGE | SIF_PAGE)))
                       wanted = shown;
               });
    // A bar that comes or goes changes the client area.
    if (wanted != shown)
        ShowScrollBar(hwnd, bar, wanted);
    else
        PushScrollBars(hwnd);
    return pos;
}

void kel::ui::PushScrollBars(HWND hwnd)
{
    NativeSurface surface = nullptr;
    SCROLLINFO info[2]{};
    bool shown[2] = {false, false};
    WithWindow(hwnd,
               [&](Window& w)
               {
                   surface = w.surface;
                   for (int bar : {SB_HORZ, SB_VERT})
                   {
                       info[bar] = w.scroll[bar];
                       shown[bar] = w.style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL);
                   }
               });
    if (surface)
        for (int bar : {SB_HORZ, SB_VERT})
            GetDriver().SetSurfaceScrollBar(surface, bar, info[bar], shown[bar]);
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO out)
{
    if (!out)
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(out)));
    if (bar != SB_HORZ && bar != SB_VERT)
        return FALSE;
    return WithWindow(hwnd,
                      [&](Window& w)
                      {
                          const SCROLLINFO& s = w.scroll[bar];
                          if (out->fMask & SIF_RANGE)
                          {
                              out->nMin = s.nMin;
                              out->nMax = s.nMax;
                          }
                          if (out->fMask & SIF_PAGE)
                              out->nPage = s.nPage;
                          if (out->fMask & SIF_POS)
                              out->nPos = s.nPos;
                          if (out->fMask & SIF_TRACKPOS)
                              out->nTrackPos = s.nTrackPos ? s.nTrackPos : s.nPos;
                      });
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &si);
    int old = si.nPos;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    DWORD bits = (bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL);
    LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    const LONG_PTR now = show ? (style | bits) : (style & ~static_cast<LONG_PTR>(bits));
    if (now == style)
        return IsWindow(hwnd);
    kel::ui::SetStyleQuietly(hwnd, static_cast<DWORD>(now));
    // The bars live in the frame: the client area is worked out anew.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    if (bar == SB_CTL)
        return SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0) != 0;
    return IsWindow(hwnd);
}
