// Windows: what a window is sent from its creation to its end, and as it is shown, moved and sized.
#include "WindowLog.h"

#include <string>

WINREF_CASE(WindowCreateAndDestroy)
{
    wlog::Start(log);
    HWND hwnd = wlog::Create("w", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
    wlog::Line("-- created");
    DestroyWindow(hwnd);
    wlog::Stop();
}

// ---- Creation and destruction ---------------------------------------------------------------------

WINREF_CASE(WindowPopupCreateHidden)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 10, 20, 120, 80);
    wlog::Line("-- created, visible=%d", IsWindowVisible(w));
    DestroyWindow(w);
    wlog::Line("-- destroyed, window=%d", IsWindow(w));
    wlog::Stop();
}

WINREF_CASE(WindowChildCreateOrder)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    wlog::Line("-- child a");
    wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 11);
    wlog::Line("-- child b");
    wlog::Create("b", WS_CHILD, 60, 6, 50, 40, parent, 12);
    wlog::Line("-- destroy parent");
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowChildDestroyNotifiesParent)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 11);
    HWND b = wlog::Create("b", WS_CHILD | WS_VISIBLE, 5, 6, 20, 20, a, 12);
    wlog::Line("-- destroy a");
    DestroyWindow(a);
    wlog::Line("-- a=%d b=%d", IsWindow(a), IsWindow(b));
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowChildNoParentNotify)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD, 5, 6, 50, 40, parent, 11, WS_EX_NOPARENTNOTIFY);
    DestroyWindow(a);
    wlog::Line("-- destroy parent");
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowDestroyVisibleChild)
{
    wlog::Start(log);
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, host, 11);
    HWND b = wlog::Create("b", WS_CHILD, 60, 6, 50, 40, host, 12);
    wlog::Settle();
    wlog::Mute(false);
    wlog::Line("-- destroy visible a");
    DestroyWindow(a);
    wlog::Line("-- destroy hidden b");
    DestroyWindow(b);
    wlog::Finish(host);
}

WINREF_CASE(WindowOwnedDestroyOrder)
{
    wlog::Start(log);
    HWND owner = wlog::Create("owner", WS_POPUP, 0, 0, 200, 150);
    HWND owned = wlog::Create("owned", WS_POPUP, 20, 20, 100, 50, owner);
    wlog::Create("child", WS_CHILD, 0, 0, 10, 10, owner, 5);
    wlog::Line("-- owner of owned=%s parent=%s", wlog::NameOf(GetWindow(owned, GW_OWNER)),
               wlog::NameOf(GetParent(owned)));
    DestroyWindow(owner);
    wlog::Line("-- owned=%d", IsWindow(owned));
    wlog::Stop();
}

WINREF_CASE(WindowCreateFailsInCreate)
{
    wlog::Start(log);
    wlog::SetHook(
        [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result)
        {
            if (message != WM_CREATE)
                return false;
            *result = -1;
            return true;
        });
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    wlog::Line("-- created=%d", w != nullptr);
    wlog::Stop();
}

// ---- Showing, moving and sizing ------------------------------------------------------------------

WINREF_CASE(WindowShowChild)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD, 5, 6, 50, 40, parent, 11);
    wlog::Line("-- show");
    BOOL was = ShowWindow(a, SW_SHOW);
    wlog::Line("-- was=%d visible=%d style=%d", was, IsWindowVisible(a),
               (GetWindowLongA(a, GWL_STYLE) & WS_VISIBLE) != 0);
    wlog::Line("-- show again");
    was = ShowWindow(a, SW_SHOW);
    wlog::Line("-- was=%d", was);
    wlog::Line("-- hide");
    was = ShowWindow(a, SW_HIDE);
    wlog::Line("-- was=%d", was);
    wlog::Line("-- hide again");
    was = ShowWindow(a, SW_HIDE);
    wlog::Line("-- was=%d", was);
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowShowPopupNoActivate)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 10, 20, 120, 80);
    wlog::Line("-- show");
    ShowWindow(w, SW_SHOWNOACTIVATE);
    wlog::Pump();
    wlog::Line("-- hide");
    ShowWindow(w, SW_HIDE);
    wlog::Pump();
    wlog::Line("-- destroy");
    DestroyWindow(w);
    wlog::Stop();
}

WINREF_CASE(WindowSetWindowPosChild)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 11);
    wlog::Line("-- move and size");
    SetWindowPos(a, nullptr, 7, 8, 60, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    wlog::Line("-- move only");
    SetWindowPos(a, nullptr, 9, 10, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    wlog::Line("-- size only");
    SetWindowPos(a, nullptr, 0, 0, 61, 31, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    wlog::Line("-- nothing changes");
    SetWindowPos(a, nullptr, 9, 10, 61, 31, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    GetWindowRect(a, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    wlog::Line("-- rect %s", wlog::RectText(r).c_str());
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowMoveWindowChild)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 11);
    wlog::Line("-- MoveWindow");
    MoveWindow(a, 1, 2, 30, 20, TRUE);
    wlog::Line("-- MoveWindow, same place");
    MoveWindow(a, 1, 2, 30, 20, FALSE);
    wlog::Line("-- hidden child");
    ShowWindow(a, SW_HIDE);
    MoveWindow(a, 3, 4, 33, 22, FALSE);
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowPosChangedNotPassedOn)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 11);
    wlog::SwallowWindowPosChanged(a);
    SetWindowPos(a, nullptr, 7, 8, 60, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    GetClientRect(a, &r);
    wlog::Line("-- client %d,%d", static_cast<int>(r.right), static_cast<int>(r.bottom));
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowPosChangingAmends)
{
    wlog::Start(log);
    wlog::SetHook(
        [](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT*)
        {
            if (message == WM_WINDOWPOSCHANGING && std::string(wlog::NameOf(hwnd)) == "a")
            {
                auto* p = reinterpret_cast<WINDOWPOS*>(lParam);
                if (!(p->flags & SWP_NOSIZE) && p->cx > 40)
                    p->cx = 40;
            }
            return false;
        });
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 30, 30, parent, 11);
    SetWindowPos(a, nullptr, 0, 0, 90, 50, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT r;
    GetClientRect(a, &r);
    wlog::Line("-- client %d,%d", static_cast<int>(r.right), static_cast<int>(r.bottom));
    DestroyWindow(parent);
    wlog::Stop();
}

WINREF_CASE(WindowPopupSetWindowPos)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 10, 20, 120, 80);
    wlog::Line("-- hidden, move and size");
    SetWindowPos(w, nullptr, 30, 40, 100, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    wlog::Line("-- show with SetWindowPos");
    SetWindowPos(w, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    wlog::Pump();
    wlog::Line("-- visible=%d", IsWindowVisible(w));
    wlog::Line("-- hide with SetWindowPos");
    SetWindowPos(w, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    wlog::Line("-- visible=%d", IsWindowVisible(w));
    DestroyWindow(w);
    wlog::Stop();
}

// A child moved to another parent while visible, then while hidden.
WINREF_CASE(WindowSetParent)
{
    wlog::Start(log);
    wlog::Mute(true);
    HWND a = wlog::Create("a", WS_POPUP, 0, 0, 200, 150);
    HWND b = wlog::Create("b", WS_POPUP, 210, 0, 200, 150);
    HWND c = wlog::Create("c", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, a, 11);
    ShowWindow(a, SW_SHOWNOACTIVATE);
    ShowWindow(b, SW_SHOWNOACTIVATE);
    wlog::Settle();
    wlog::Mute(false);
    wlog::Line("-- SetParent(c, b), c visible");
    HWND old = SetParent(c, b);
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, b, reinterpret_cast<POINT*>(&r), 2);
    wlog::Line("-- returned %s, parent=%s visible=%d rect %s", wlog::NameOf(old), wlog::NameOf(GetParent(c)),
               IsWindowVisible(c), wlog::RectText(r).c_str());
    ShowWindow(c, SW_HIDE);
    wlog::Line("-- SetParent(c, a), c hidden");
    old = SetParent(c, a);
    wlog::Line("-- returned %s, parent=%s visible=%d", wlog::NameOf(old), wlog::NameOf(GetParent(c)),
               IsWindowVisible(c));
    wlog::Mute(true);
    DestroyWindow(a);
    DestroyWindow(b);
    wlog::Mute(false);
    wlog::Stop();
}

WINREF_CASE(WindowVisibilityFollowsParent)
{
    wlog::Start(log);
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 200, 150);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 11);
    wlog::Line("-- a visible=%d", IsWindowVisible(a));
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    wlog::Line("-- a visible=%d", IsWindowVisible(a));
    ShowWindow(parent, SW_HIDE);
    wlog::Line("-- a visible=%d style=%d", IsWindowVisible(a),
               (GetWindowLongA(a, GWL_STYLE) & WS_VISIBLE) != 0);
    DestroyWindow(parent);
    wlog::Stop();
}
