// Show, move, size, z-order, enable, activation, focus and capture, and what DefWindowProc does.
#include "user_internal.h"

#include <algorithm>
#include <cstring>

using namespace kel;
using namespace kel::ui;

namespace
{

// Minimized or maximized: a top-level's state is the window system's; a child's (a document
// window, which its MDI client minimizes and maximizes) is its style's.
bool Minimized(const Window& w)
{
    return (w.style & WS_CHILD) ? (w.style & WS_MINIMIZE) != 0 : w.minimized;
}
bool Maximized(const Window& w)
{
    return (w.style & WS_CHILD) ? (w.style & WS_MAXIMIZE) != 0 : w.maximized;
}
// Runs f on the window while holding KernelLock, so f must not call anything that takes that lock
// itself. An unknown handle sets ERROR_INVALID_WINDOW_HANDLE and returns false without calling f.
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

// Declared ahead so that ApplyPos can activate a window it shows.
void ActivateImpl(HWND hwnd, bool fromDriver = false);

// Applies a position change; sends WM_WINDOWPOSCHANGING/CHANGED. fromDriver: the backend already
// shows the new geometry. placed: the window has a new parent and keeps its coordinates in it: its
// surface goes to its new place and it hears of the change, but not that it moved.
BOOL ApplyPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, bool fromDriver,
              bool placed = false)
{
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    RECT old{}, oldInsets{};
    bool wasVisible = false, child = false, control = false;
    // Reads a snapshot under the lock and then drops the lock before any message is sent, since
    // handlers may call back into these functions.
    if (!WithWindow(hwnd,
                    [&](Window& w)
                    {
                        old = w.rect;
                        oldInsets = w.insets;
                        wasVisible = w.style & WS_VISIBLE;
                        child = w.style & WS_CHILD;
                        control = !PaintsItsArea(w);
                    }))
        return FALSE;
    // Fills in the kept values, so WM_WINDOWPOSCHANGING sees a complete position even when the
    // caller asked for no move or size.
    if (flags & SWP_NOMOVE)
    {
        wp.x = old.left;
        wp.y = old.top;
    }
    if (flags & SWP_NOSIZE)
    {
        wp.cx = old.right - old.left;
        wp.cy = old.bottom - old.top;
    }
    // A handler may edit wp; everything after this reads wp, so its edits to position and size
    // take effect.
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // A null `after` is HWND_TOP. The front of the sibling list is the topmost window, so a window
    // already at the front gets no z-order change, no driver call and no NOZORDER-less WINDOWPOS.
    if (!(flags & SWP_NOZORDER) && !after)
    {
        // Brought to the top where it already is: no change of z-order.
        std::lock_guard<std::mutex> lk(KernelLock());
        if (Window* w = FindWindowLocked(hwnd); w && !w->messageOnly)
        {
            const std::vector<HWND>& sibs = w->parent ? FindWindowLocked(w->parent)->children : TopLevels();
            if (!sibs.empty() && sibs.front() == hwnd)
            {
                flags |= SWP_NOZORDER;
                wp.flags |= SWP_NOZORDER;
            }
        }
    }
    // Negative sizes become 0.
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    const bool moved = wp.x != old.left || wp.y != old.top;
    const bool sized = wp.cx != old.right - old.left || wp.cy != old.bottom - old.top;
    // The flags record what really changed: a call to the same position without SWP_NOMOVE still
    // reports SWP_NOMOVE to WM_WINDOWPOSCHANGED.
    if (!moved)
        wp.flags |= SWP_NOMOVE;
    if (!sized)
        wp.flags |= SWP_NOSIZE;
    const bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
    // Every resize and frame change asks the window for its client area anew.
    const RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // Only a resize or a frame change asks CalcClientInsets again; a plain move keeps the old
    // insets.
    const bool recalc = sized || frameChanged;
    const RECT insets = recalc ? CalcClientInsets(hwnd, newRect, &wp) : oldInsets;
    // Compares client sizes, not window sizes. A 100x80 window with insets 8,31,8,8 has an 84x41
    // client; a frame change that grows the bottom inset to 25 gives 84x24, which clears
    // SWP_NOCLIENTSIZE so a WM_SIZE follows.
    const bool clientSized = newRect.right - newRect.left - insets.left - insets.right !=
                                 old.right - old.left - oldInsets.left - oldInsets.right ||
                             newRect.bottom - newRect.top - insets.top - insets.bottom !=
                                 old.bottom - old.top - oldInsets.top - oldInsets.bottom;
    const bool clientMoved = newRect.left + insets.left != old.left + oldInsets.left ||
                             newRect.top + insets.top != old.top + oldInsets.top;
    if (!clientSized)
        wp.flags |= SWP_NOCLIENTSIZE;
    if (!clientMoved)
        wp.flags |= SWP_NOCLIENTMOVE;
    const bool insetsChanged = insets.left != oldInsets.left || insets.top != oldInsets.top ||
                               insets.right != oldInsets.right || insets.bottom != oldInsets.bottom;
    // A show or hide counts only when it changes the visibility.
    bool show = (flags & SWP_SHOWWINDOW) && !wasVisible;
    bool hide = (flags & SWP_HIDEWINDOW) && wasVisible;
    NativeSurface surface = nullptr, afterSurface = nullptr;
    RECT now{};
    WithWindow(hwnd,
               [&](Window& w)
               {
                   w.rect = newRect;
                   w.insets = insets;
                   GeometryChanged();
                   // The size already reaches the window through WM_WINDOWPOSCHANGED
                   // (DefWindowProc turns it into WM_SIZE), so ShowWindow's first-showing size
                   // message is no longer owed.
                   if (clientSized)
                       w.needSize = false;
                   // A minimized or maximized window keeps its normal rectangle.
                   if (!Minimized(w) && !Maximized(w))
                       w.normal = w.rect;
                   if (show)
                       w.style |= WS_VISIBLE;
                   if (hide)
                       w.style &= ~WS_VISIBLE;
                   surface = w.surface;
                   now = w.rect;
                   // The window is taken out and put back in: HWND_BOTTOM goes to the end, a found
                   // `after` is followed directly, and anything not found (HWND_TOP included) goes
                   // to the front. For example, [A,B,C] with C after A becomes [A,C,B].
                   if (!(flags & SWP_NOZORDER) && !w.messageOnly)
                   {
                       std::vector<HWND>& sibs =
                           w.parent ? FindWindowLocked(w.parent)->children : TopLevels();
                       std::erase(sibs, hwnd);
                       if (after == HWND_BOTTOM)
                           sibs.push_back(hwnd);
                       else
                       {
                           auto it = std::find(sibs.begin(), sibs.end(), after);
                           sibs.insert(it == sibs.end() ? sibs.begin() : it + 1, hwnd);
                           if (Window* a = FindWindowLocked(after))
                               afterSurface = a->surface;
                       }
                   }
               });
    // The driver is called after the lock is released. With fromDriver, the backend's own geometry
    // is not pushed back to it; `placed` pushes geometry even when the coordinates are unchanged.
    if (surface)
    {
        Driver& d = GetDriver();
        if (insetsChanged)
            d.SetSurfaceInsets(surface, insets);
        if (!fromDriver && (moved || sized || placed))
            d.SetSurfaceGeometry(surface, now);
        // A null afterSurface together with false puts the surface on top.
        if (!(flags & SWP_NOZORDER))
            d.SetSurfaceZOrder(surface, afterSurface, after == HWND_BOTTOM);
        if (show)
            d.ShowSurface(surface, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
        if (hide)
            d.ShowSurface(surface, SW_HIDE);
    }
    // The scroll bars are laid out in the insets, so any change to those insets or to the frame
    // re-sends them.
    if (surface && (insetsChanged || frameChanged))
        PushScrollBars(hwnd);
    // The whole client area is invalidated with erase; SWP_NOREDRAW suppresses it.
    if ((sized || insetsChanged) && !(flags & SWP_NOREDRAW))
        InvalidateRect(hwnd, nullptr, TRUE);
    // A window coming into view is erased at once and paints later, its children with it; a child
    // going out of sight leaves its place in the parent to be erased and painted.
    if (show)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW);
    if (hide && child) // `old` is in the parent's client coordinates
        if (HWND parent = GetParent(hwnd); parent && IsWindowVisible(parent))
            RedrawWindow(parent, &old, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
    // A parent that leaves its children out of its paints (see ChildrenCoverLocked) has not painted
    // where such a child was: what the child uncovers by moving or shrinking is erased and painted.
    if (child && !control && wasVisible && !hide && (moved || sized) && !(flags & SWP_NOREDRAW))
        if (HWND parent = GetParent(hwnd);
            parent && IsWindowVisible(parent) && (GetWindowLong(parent, GWL_STYLE) & WS_CLIPCHILDREN))
        {
            // Only the bounding box of the difference is redrawn. Old {10,10,110,60} shrunk to
            // {10,10,60,60} gives {60,10,110,60}; a diagonal move can give a box that also covers
            // area the child still covers.
            const RECT uncovered = (kel::gdi::Region(old) - kel::gdi::Region(now)).Bounds();
            if (!RectEmpty(uncovered))
                RedrawWindow(parent, &uncovered, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
        }
    if (show && !child && !(flags & SWP_NOACTIVATE) && IsWindow(hwnd))
        ActivateImpl(hwnd); // before it hears it was shown
    // A child moved, sized or placed without SWP_NOACTIVATE is activated within its parent.
    if (child && !(flags & SWP_NOACTIVATE) && IsWindow(hwnd))
        SendMessage(hwnd, WM_CHILDACTIVATE, 0, 0);
    // A pure z-order change, or a call that changed nothing, sends no WM_WINDOWPOSCHANGED.
    if (moved || sized || show || hide || frameChanged || placed)
        SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

// Falls back to index+1 as the handle, the classic value for a system-colour brush, when no
// drawing side supplies brushes.
HBRUSH GetSysColorBrushSafe(int index)
{
    if (auto f = Dcs().sysColorBrush)
        return f(index);
    return reinterpret_cast<HBRUSH>(static_cast<intptr_t>(index + 1));
}

HWND TopLevelOf(HWND hwnd)
{
    return GetAncestor(hwnd, GA_ROOT);
}

// WM_ACTIVATEAPP to every top-level window of the calling thread: its windows as a whole became
// active (or stopped being active) against another program's.
void TellActivateApp(bool active)
{
    // The windows are collected under the lock and the messages are sent after it is released,
    // skipping any window destroyed in between.
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        const DWORD tid = GetCurrentThreadId();
        for (HWND h : TopLevels())
            if (Window* w = FindWindowLocked(h); w && w->tid == tid)
                windows.push_back(h);
    }
    for (HWND h : windows)
        if (IsWindow(h))
            SendMessage(h, WM_ACTIVATEAPP, active, 0);
}

// fromDriver: the window system already made hwnd active; telling it again would start a
// round trip that trades activation between two windows for ever.
void ActivateImpl(HWND hwnd, bool fromDriver)
{
    // The active window is kept per thread in the calling thread's queue.
    auto q = MyQueue();
    HWND old;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        old = q->active;
        // Re-activating the active window sends nothing.
        if (old == hwnd)
            return;
        q->active = hwnd;
    }
    // Activation coming from another program's window, or going to one (no window of ours
    // takes it): the program as a whole hears of it.
    if (!old && hwnd)
        TellActivateApp(true);
    // The old window is deactivated before the new one is activated, WM_NCACTIVATE ahead of
    // WM_ACTIVATE in each case; if nothing takes over, the thread's windows hear
    // WM_ACTIVATEAPP(false).
    if (old && IsWindow(old))
    {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
        if (!hwnd)
            TellActivateApp(false);
    }
    if (hwnd)
    {
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
        // The backend is told only of activation that began here, so it does not echo back an
        // activation it reported itself.
        if (NativeSurface s = GetSurface(hwnd); s && !fromDriver)
            GetDriver().ActivateSurface(s);
    }
}
} // namespace

// Acts only when hwnd's top-level window is this thread's active window. The owner is tried first,
// then the top-levels in z-order, front first. If no candidate is usable, activation goes to
// nothing. A focus left inside the old window is then dropped.
void kel::ui::ActivateOtherWindow(HWND hwnd)
{
    auto q = MyQueue();
    HWND top = TopLevelOf(hwnd);
    HWND next = nullptr;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        if (!top || q->active != top)
            return;
        auto usable = [&](HWND h)
        {
            Window* o = FindWindowLocked(h);
            // A candidate must belong to this thread, be a visible and enabled top-level window
            // that is not being destroyed, and differ from the window leaving.
            if (!o || h == top || o->destroying || o->tid != q->tid ||
                (o->style & (WS_CHILD | WS_DISABLED)) || !(o->style & WS_VISIBLE))
                return false;
            // Nothing the going window owns.
            for (Window* a = o; a; a = a->owner ? FindWindowLocked(a->owner) : nullptr)
                if (a->owner == top)
                    return false;
            return true;
        };
        Window* w = FindWindowLocked(top);
        if (w && w->owner && usable(w->owner))
            next = w->owner;
        for (size_t i = 0; !next && i < TopLevels().size(); ++i)
            if (usable(TopLevels()[i]))
                next = TopLevels()[i];
    }
    // `next` may be null, which deactivates the thread's windows altogether.
    ActivateImpl(next);
    HWND focus = GetFocus();
    if (focus && (focus == top || IsChild(top, focus)))
        SetFocus(nullptr);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    return ApplyPos(hwnd, after, x, y, cx, cy, flags, false);
}

// The window keeps its rectangle in the new parent's coordinates and goes to the top of its new
// siblings. `placed` moves its surface and sends WM_WINDOWPOSCHANGED even though nothing moved.
void kel::ui::PlaceUnderNewParent(HWND hwnd)
{
    RECT r{};
    if (!WithWindow(hwnd, [&](Window& w) { r = w.rect; }))
        return;
    ApplyPos(hwnd, HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE, false, true);
}

// Never changes z-order or activation; repaint FALSE becomes SWP_NOREDRAW.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    bool wasVisible = false, child = false, minimized = false, maximized = false;
    RECT normal{};
    if (!WithWindow(hwnd,
                    [&](Window& w)
                    {
                        wasVisible = w.style & WS_VISIBLE;
                        child = w.style & WS_CHILD;
                        minimized = Minimized(w);
                        maximized = Maximized(w);
                        normal = w.normal;
                    }))
        return FALSE;
    const bool show = cmd != SW_HIDE;
    // Hidden again, or shown again as it is: nothing happens.
    if ((cmd == SW_HIDE && !wasVisible) || ((cmd == SW_SHOW || cmd == SW_SHOWNA) && wasVisible))
        return wasVisible;
    // WM_SHOWWINDOW goes out only when the visibility changes. Its handler may destroy the window,
    // which the next check catches.
    if (show != wasVisible)
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(hwnd))
        return wasVisible;

    UINT flags = SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // Showing without activation (SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_MINIMIZE)
    // and any child are left out.
    const bool activate = !child && show &&
                          (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE ||
                           cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWDEFAULT);
    // A child, and a top-level shown without activation, keep their place in the z-order; a
    // top-level shown active or hidden is placed at the top (where it usually already is).
    if (child || (show && !activate))
        flags |= SWP_NOZORDER | SWP_NOACTIVATE;

    // A command is plain when it changes no minimized or maximized state; for example, SW_RESTORE
    // on a window that is neither minimized nor maximized is plain.
    const bool plain =
        !(cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE ||
          cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE) &&
        !((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT) && (minimized || maximized));
    if (child && plain && !IsWindowVisible(GetParent(hwnd)))
    {
        // Out of sight anyway: only the style changes (and the backend's widget with it).
        NativeSurface surface = nullptr;
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       if (show)
                           w.style |= WS_VISIBLE;
                       else
                           w.style &= ~WS_VISIBLE;
                       surface = w.surface;
                   });
        if (surface)
            GetDriver().ShowSurface(surface, show ? SW_SHOWNOACTIVATE : SW_HIDE);
        return wasVisible;
    }

    const bool wantMax = cmd == SW_SHOWMAXIMIZED;
    const bool wantMin =
        cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE;
    const bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT;
    // Document windows go to ShowDocumentWindow, so their state lives in their style rather than
    // in the top-level flags.
    if (child && (wantMax || wantMin || (restore && (minimized || maximized))) && IsDocumentWindow(hwnd))
    {
        // A document window's states belong to its MDI client: shown first, then changed there.
        ApplyPos(hwnd, nullptr, 0, 0, 0, 0, flags, false);
        ShowDocumentWindow(hwnd, cmd);
    }
    else if (wantMax || wantMin || (restore && (minimized || maximized)))
    {
        // The state is set before ApplyPos runs, so ApplyPos sees the window as minimized or
        // maximized and does not overwrite `normal` with the new rectangle.
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       w.maximized = wantMax;
                       w.minimized = wantMin;
                       if (wantMin)
                           w.style = (w.style | WS_MINIMIZE) & ~WS_MAXIMIZE;
                       else if (wantMax)
                           w.style = (w.style | WS_MAXIMIZE) & ~WS_MINIMIZE;
                       else
                           w.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                   });
        // Maximized fills SM_CXMAXIMIZED x SM_CYMAXIMIZED at (0,0) (1920x1080 from the table);
        // minimized is zero-sized at the normal rectangle's top-left.
        RECT target = normal;
        if (wantMax)
            target = RECT{0, 0, GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
        if (wantMin)
            target = RECT{normal.left, normal.top, normal.left, normal.top};
        // Lifts the no-move and no-size flags so that the target rectangle is applied.
        flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        if (NativeSurface s = GetSurface(hwnd))
            GetDriver().ShowSurface(s, wantMax   ? SW_SHOWMAXIMIZED
                                       : wantMin ? SW_SHOWMINIMIZED
                                                 : SW_SHOWNORMAL);
        ApplyPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, flags, false);
        // After a restore, the normal rectangle is whatever the window ended up with, including
        // edits made in WM_WINDOWPOSCHANGING; after a minimize or maximize, the saved one is put
        // back.
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       if (!wantMax && !wantMin)
                           w.normal = w.rect;
                       else
                           w.normal = normal;
                   });
    }
    else
        ApplyPos(hwnd, nullptr, 0, 0, 0, 0, flags, false);

    // Activation comes after placement, so the window is already where it belongs when it hears
    // WM_ACTIVATE.
    if (activate && IsWindow(hwnd))
        SetActiveWindow(hwnd);
    if (!show && wasVisible && IsWindow(hwnd))
    {
        // Neither activation nor the focus stays on a hidden window (a focus further down the
        // tree stays where it is).
        if (child)
        {
            if (GetFocus() == hwnd)
                SetFocus(GetParent(hwnd));
        }
        else
            ActivateOtherWindow(hwnd);
    }
    // A top-level window's first showing tells it its size and place.
    bool first = false;
    // needSize may already be cleared by ApplyPos when the client size changed, so SendSizeAndMove
    // is sent at most once.
    if (show)
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       first = w.needSize;
                       w.needSize = false;
                   });
    if (first)
        SendSizeAndMove(hwnd);
    return wasVisible;
}

// Runs synchronously, on the calling thread.
BOOL ShowWindowAsync(HWND hwnd, int cmd)
{
    return ShowWindow(hwnd, cmd);
}

BOOL ShowOwnedPopups(HWND, BOOL)
{
    return TRUE;
}

// Visible only when every window up to the top-level has WS_VISIBLE; an unknown handle, or a
// parent that cannot be found, gives FALSE.
BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    for (Window* w = FindWindowLocked(hwnd); w; w = w->parent ? FindWindowLocked(w->parent) : nullptr)
    {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!w->parent)
            return TRUE;
    }
    return FALSE;
}

// Returns the previous disabled state, nonzero when the window was disabled.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled = false;
    NativeSurface surface = nullptr;
    if (!WithWindow(hwnd,
                    [&](Window& w)
                    {
                        wasDisabled = w.style & WS_DISABLED;
                        if (enable)
                            w.style &= ~WS_DISABLED;
                        else
                            w.style |= WS_DISABLED;
                        surface = w.surface;
                    }))
        return FALSE;
    if (!enable)
    {
        // A window being disabled ends its mouse mode, whether or not it was disabled before: the
        // window, and the one of its tree that holds the capture, hear WM_CANCELMODE.
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        HWND capture = GetCapture();
        if (capture && IsChild(hwnd, capture))
            SendMessage(capture, WM_CANCELMODE, 0, 0);
    }
    // Without a change there is no focus move, no driver call and no WM_ENABLE, even though
    // WM_CANCELMODE has already been sent.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (!enable)
    {
        // The focus leaves the disabled window itself (a focus further down stays where it is).
        if (GetFocus() == hwnd)
            SetFocus(nullptr);
    }
    // The native widget belongs to the user-interface thread: a worker that enables a window (a
    // scan that ends re-enables its parameter dialog) has it done there.
    if (surface)
        RunOnUiThread(
            [surface, enable]() -> LRESULT
            {
                GetDriver().EnableSurface(surface, enable);
                return 0;
            });
    // WM_ENABLE follows the driver request.
    SendMessage(hwnd, WM_ENABLE, enable, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Window* w = FindWindowLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Window* w = FindWindowLocked(hwnd);
    return w && Minimized(*w);
}

BOOL IsZoomed(HWND hwnd)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Window* w = FindWindowLocked(hwnd);
    return w && Maximized(*w);
}

// Minimizes rather than closes; the result tells whether the window still exists.
BOOL CloseWindow(HWND hwnd)
{
    ShowWindow(hwnd, SW_MINIMIZE);
    return IsWindow(hwnd);
}

BOOL FlashWindow(HWND hwnd, BOOL)
{
    return IsWindow(hwnd);
}

// Minimized and maximized positions are not tracked and are reported as (-1,-1); the normal
// rectangle is the one kept for restore.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp)
{
    if (!wp)
        return FALSE;
    return WithWindow(hwnd,
                      [&](Window& w)
                      {
                          wp->length = sizeof(WINDOWPLACEMENT);
                          wp->flags = 0;
                          wp->showCmd = Minimized(w)             ? SW_SHOWMINIMIZED
                                        : Maximized(w)           ? SW_SHOWMAXIMIZED
                                        : (w.style & WS_VISIBLE) ? SW_SHOWNORMAL
                                                                 : SW_HIDE;
                          wp->ptMinPosition = POINT{-1, -1};
                          wp->ptMaxPosition = POINT{-1, -1};
                          wp->rcNormalPosition = w.normal;
                      });
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp)
{
    if (!wp || !IsWindow(hwnd))
        return FALSE;
    const RECT& r = wp->rcNormalPosition;
    // The window is moved only while it is in its normal state; otherwise the rectangle is just
    // stored and applies at the next restore.
    if (!IsIconic(hwnd) && !IsZoomed(hwnd))
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    WithWindow(hwnd, [&](Window& w) { w.normal = r; });
    if (IsDocumentWindow(hwnd))
        SetDocumentWindowNormal(hwnd, r);
    // showCmd comes last, so a restore it asks for uses the new normal rectangle.
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND GetActiveWindow()
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    return q->active;
}

// Activates hwnd's top-level ancestor and returns the previous active window. Null deactivates; a
// handle with no top-level returns null and changes nothing.
HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    HWND top = hwnd ? TopLevelOf(hwnd) : nullptr;
    if (hwnd && !top)
        return nullptr;
    ActivateImpl(top);
    return old;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

// Reports the user-interface thread's active window; while UiThreadId returns 0, the calling
// thread's is used.
HWND GetForegroundWindow()
{
    DWORD ui = UiThreadId();
    std::lock_guard<std::mutex> lk(KernelLock());
    auto q = QueueOf(ui ? ui : GetCurrentThreadId());
    return q ? q->active : nullptr;
}

// The order is: refuse, activate the top-level, WM_KILLFOCUS to the old window, store, tell the
// backend, WM_SETFOCUS to the new one. Moving the focus from E1 to E2 gives E1 WM_KILLFOCUS(E2),
// then E2 WM_SETFOCUS(E1). A refused call returns null.
HWND SetFocus(HWND hwnd)
{
    auto q = MyQueue();
    if (hwnd)
    {
        // A window of another thread, a disabled one (or one in a disabled window) and a window
        // on its way out take no focus.
        bool refused = false;
        {
            std::lock_guard<std::mutex> lk(KernelLock());
            Window* w = FindWindowLocked(hwnd);
            refused = !w || w->tid != q->tid || w->destroying;
            // Any disabled ancestor refuses the focus too.
            for (; w && !refused; w = w->parent ? FindWindowLocked(w->parent) : nullptr)
                refused = (w->style & WS_DISABLED) != 0;
        }
        if (refused)
            return nullptr;
        HWND top = TopLevelOf(hwnd);
        if (top && GetActiveWindow() != top)
            ActivateImpl(top);
    }
    // `old` is read after activation. If DefWindowProc's WM_ACTIVATE has just focused the
    // top-level, that window is old and receives WM_KILLFOCUS in its turn.
    HWND old;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        old = q->focus;
    }
    if (old == hwnd)
        return old;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        // A window destroyed during WM_KILLFOCUS leaves no focus at all.
        q->focus = hwnd && FindWindowLocked(hwnd) ? hwnd : nullptr;
    }
    // The backend's focus belongs to the user-interface thread; a worker's focus is its own.
    if (IsUiThread())
        GetDriver().FocusSurface(hwnd ? GetSurface(hwnd) : nullptr);
    if (hwnd && IsWindow(hwnd))
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    return q->focus;
}

// An unknown window returns null and keeps the current capture. The previous holder hears
// WM_CAPTURECHANGED with the new holder, unless the capture is being set to the same window again.
HWND SetCapture(HWND hwnd)
{
    auto q = MyQueue();
    HWND old;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        if (hwnd && !FindWindowLocked(hwnd))
            return nullptr;
        old = q->capture;
        q->capture = hwnd;
    }
    if (old && old != hwnd && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (IsUiThread())
        GetDriver().CaptureMouse(hwnd ? GetSurface(hwnd) : nullptr);
    return old;
}

// Always TRUE; when nothing held the capture, nothing is sent.
BOOL ReleaseCapture()
{
    auto q = MyQueue();
    HWND old;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        old = q->capture;
        q->capture = nullptr;
    }
    if (old)
    {
        if (IsUiThread())
            GetDriver().CaptureMouse(nullptr);
        if (IsWindow(old))
            SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture()
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    return q->capture;
}

// Only leave tracking is kept, one window per thread; hover requests are accepted and ignored.
// TME_QUERY reports the tracked window before any window check.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme)
        return FALSE;
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    if (tme->dwFlags & TME_QUERY)
    {
        tme->dwFlags = q->leaveTrack ? TME_LEAVE : 0;
        tme->hwndTrack = q->leaveTrack;
        return TRUE;
    }
    if (!FindWindowLocked(tme->hwndTrack))
        return FALSE;
    if (tme->dwFlags & TME_LEAVE)
    {
        if (tme->dwFlags & TME_CANCEL)
        {
            // A cancel for a window other than the tracked one leaves the tracking as it is.
            if (q->leaveTrack == tme->hwndTrack)
                q->leaveTrack = nullptr;
        }
        else
            q->leaveTrack = tme->hwndTrack;
    }
    return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    return TrackMouseEvent(tme);
}

// ---- Deferred positioning
// -------------------------------------------------------------------------------------

namespace
{
struct Deferred
{
    std::vector<WINDOWPOS> list;
};
} // namespace

// The count hint is ignored. The handle owns a heap Deferred, which EndDeferWindowPos frees.
HDWP BeginDeferWindowPos(int)
{
    return reinterpret_cast<HDWP>(new Deferred);
}

// Requests are recorded as given; nothing is checked until the end.
HDWP DeferWindowPos(HDWP h, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    if (!h)
        return nullptr;
    reinterpret_cast<Deferred*>(h)->list.push_back(WINDOWPOS{hwnd, after, x, y, cx, cy, flags});
    return h;
}

// Takes ownership and frees the list. Each entry is a separate SetWindowPos, in the order
// deferred, so every window receives its own messages; the result is TRUE even if an entry fails.
BOOL EndDeferWindowPos(HDWP h)
{
    if (!h)
        return FALSE;
    std::unique_ptr<Deferred> d(reinterpret_cast<Deferred*>(h));
    for (auto& p : d->list)
        SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}

// ---- Events from the backend
// ------------------------------------------------------------------------------------

namespace kel::ui
{
// The backend reports a move or resize it has already shown. A top-level takes its minimized or
// maximized state from sizeType, and fromDriver keeps ApplyPos from pushing the geometry back.
void NotifySurfaceMoved(HWND hwnd, const RECT& rect, UINT sizeType)
{
    WithWindow(hwnd,
               [&](Window& w)
               {
                   // A child moved or sized with the mouse keeps its state.
                   if (w.style & WS_CHILD)
                       return;
                   w.maximized = sizeType == SIZE_MAXIMIZED;
                   w.minimized = sizeType == SIZE_MINIMIZED;
               });
    ApplyPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
             SWP_NOZORDER | SWP_NOACTIVATE, true);
}

void NotifySurfaceActivated(HWND hwnd, bool active)
{
    // A deactivation clears activation only while hwnd is still active, so a late report about a
    // window already replaced does nothing.
    if (active)
        ActivateImpl(hwnd, true);
    else if (GetActiveWindow() == hwnd)
        ActivateImpl(nullptr, true);
}

void NotifySurfaceFocus(HWND hwnd)
{
    SetFocus(hwnd);
}

void NotifySurfaceClose(HWND hwnd)
{
    // Routed through WM_SYSCOMMAND so that a window can refuse to close; DefWindowProc turns it
    // into WM_CLOSE and then DestroyWindow.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void NotifySurfaceExposed(HWND hwnd, const RECT& rect)
{
    // Exposed areas are repainted with erasing.
    InvalidateRect(hwnd, &rect, TRUE);
}
} // namespace kel::ui

// ---- DefWindowProc
// -------------------------------------------------------------------------------------------------

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // An integer-resource name is not stored as text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            WithWindow(hwnd, [&](Window& w) { w.text = cs->lpszName; });
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
    {
        // A null lParam sets empty text.
        std::string text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        NativeSurface surface = nullptr;
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       w.text = text;
                       surface = w.surface;
                   });
        if (surface)
            GetDriver().SetSurfaceText(surface, text);
        return TRUE;
    }
    case WM_GETTEXT:
    {
        // At most wParam-1 characters are copied and the result is always terminated: "Hello" with
        // wParam 4 gives "Hel" and returns 3. An unknown window gives an empty string.
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        size_t n = 0;
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       n = std::min(w.text.size(), static_cast<size_t>(wParam - 1));
                       std::memcpy(buffer, w.text.data(), n);
                   });
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
    {
        size_t n = 0;
        WithWindow(hwnd, [&](Window& w) { n = w.text.size(); });
        return static_cast<LRESULT>(n);
    }
    case WM_ERASEBKGND:
    {
        HBRUSH brush = nullptr;
        WithWindow(hwnd, [&](Window& w) { brush = w.cls->background; });
        // Returning 0 leaves the erasing undone, which BeginPaint reports through fErase.
        if (!brush || !wParam || !Dcs().fillRect)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        Dcs().fillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // Validates the update region so that WM_PAINT stops coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETCURSOR:
    {
        // A parent may set the cursor for its children first.
        HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // The class cursor is used only over the client area; elsewhere FALSE lets the caller
        // decide.
        if (LOWORD(lParam) == HTCLIENT)
        {
            HCURSOR cursor = nullptr;
            WithWindow(hwnd, [&](Window& w) { cursor = w.cls->cursor; });
            if (cursor)
            {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
    {
        HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        // The first nonzero answer from a parent wins; otherwise the window is activated.
        if (parent)
            if (LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        return MA_ACTIVATE;
    }
    case WM_SYSCOMMAND:
        // The low four bits of the command are ignored, as system commands reserve them.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_KEYMENU:
        {
            // Alt+letter opens the menu-bar entry it marks (a beep when none does); F10 the first.
            NativeSurface surface = GetMenu(hwnd) ? GetSurface(hwnd) : nullptr;
            // F10 sends mnemonic 0, which opens the first entry; only a letter that opens nothing
            // beeps.
            const char mnemonic = static_cast<char>(lParam & 0xFF);
            if (!(surface && GetDriver().OpenMenuBarEntry(surface, mnemonic)) && mnemonic != 0)
                MessageBeep(0);
            return 0;
        }
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the root window, whichever child has the keyboard.
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN))
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        // F10 alone; with Shift held, GetKeyState is negative and nothing opens.
        if (wParam == VK_F10 && !(HIWORD(lParam) & KF_ALTDOWN) && GetKeyState(VK_SHIFT) >= 0)
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    // Characters up to and including the space are excluded.
    case WM_SYSCHAR:
        // Alt+Space (the window menu) and Alt with keys that make no letter open nothing.
        if (wParam > ' ' && (HIWORD(lParam) & KF_ALTDOWN))
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
    case WM_APPCOMMAND:
        // Unhandled by a child: its parent may want it.
        if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
            if (HWND parent = GetParent(hwnd))
                return SendMessage(parent, msg, wParam, lParam);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    {
        // Edit boxes and list boxes get the window colour, scroll bars their own, and every other
        // kind the button face.
        const int color = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                          : msg == WM_CTLCOLORSCROLLBAR                         ? COLOR_SCROLLBAR
                                                                                : COLOR_BTNFACE;
        return reinterpret_cast<LRESULT>(GetSysColorBrushSafe(color));
    }
    // The origin in WM_MOVE is the client origin in the parent's client coordinates for a child,
    // and in screen coordinates otherwise; WM_SIZE carries the client width and height.
    case WM_WINDOWPOSCHANGED:
    {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        // WM_MOVE and WM_SIZE tell of the client area, which a frame change moves and sizes too.
        if (!(wp->flags & SWP_NOCLIENTMOVE))
        {
            POINT origin{0, 0};
            HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
            MapWindowPoints(hwnd, parent, &origin, 1);
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        if (!(wp->flags & SWP_NOCLIENTSIZE))
        {
            RECT r;
            GetClientRect(hwnd, &r);
            WPARAM type = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, type, MAKELPARAM(r.right, r.bottom));
        }
        return 0;
    }
    case WM_NCCALCSIZE:
    {
        // With wParam TRUE the first rectangle of NCCALCSIZE_PARAMS is adjusted, otherwise a plain
        // RECT; both are reduced in place to the client area.
        RECT* r =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        DWORD style = 0, exStyle = 0;
        bool menu = false;
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       style = w.style;
                       exStyle = w.exStyle;
                       // A child's menu does not count, so a child gets no menu-bar inset.
                       menu = !(style & WS_CHILD) && w.menu;
                   });
        const RECT in = NonClientInsets(style, exStyle, menu);
        r->left += in.left;
        r->top += in.top;
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
        // The window's own scroll bars take their room from the client area, where it has it.
        const int cxBar = GetSystemMetrics(SM_CXVSCROLL), cyBar = GetSystemMetrics(SM_CYHSCROLL);
        // A bar is taken only when it fits: a client 10 pixels wide keeps its width under
        // WS_VSCROLL, since 10 is less than 17.
        if ((style & WS_VSCROLL) && r->right - r->left >= cxBar)
            r->right -= cxBar;
        if ((style & WS_HSCROLL) && r->bottom - r->top >= cyBar)
            r->bottom -= cyBar;
        return 0;
    }
    case WM_ACTIVATE:
        // The window activated takes the focus unless it is inside already (activated by SetFocus on
        // one of its windows, it has the focus first, then that window does).
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
        {
            HWND focus = GetFocus();
            if (!focus || (focus != hwnd && !IsChild(hwnd, focus)))
                SetFocus(hwnd);
        }
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_NCACTIVATE:
        if (NativeSurface surface = GetSurface(hwnd))
            GetDriver().SetFrameActive(surface, wParam != FALSE);
        return TRUE;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    case WM_NOTIFYFORMAT:
        return NFR_ANSI;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // -1 asks the list box for its default action.
        return -1;
    case WM_GETICON:
    {
        HICON icon = nullptr;
        // Slot 0 is the small icon; any other wParam reads the big one.
        WithWindow(hwnd, [&](Window& w) { icon = w.icons[wParam == ICON_SMALL ? 0 : 1]; });
        return reinterpret_cast<LRESULT>(icon);
    }
    case WM_SETICON:
    {
        HICON old = nullptr;
        WithWindow(hwnd,
                   [&](Window& w)
                   {
                       HICON& slot = w.icons[wParam == ICON_SMALL ? 0 : 1];
                       old = slot;
                       slot = reinterpret_cast<HICON>(lParam);
                   });
        // Both the window and the backend get the new icon, and the previous icon of that slot is
        // returned.
        if (NativeSurface surface = GetSurface(hwnd))
            GetDriver().SetSurfaceIcon(surface, reinterpret_cast<HICON>(lParam), wParam != ICON_SMALL);
        return reinterpret_cast<LRESULT>(old);
    }
    }
    // Messages not handled here return 0.
    return 0;
}
