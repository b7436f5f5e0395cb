// Focus and activation: where the keyboard focus goes and what the windows on either side are told.
#include "WindowLog.h"

namespace
{

struct TwoChildren
{
    HWND host, a, b;
};

TwoChildren MakeTwoChildren()
{
    TwoChildren t;
    t.host = wlog::Host();
    wlog::Mute(true);
    t.a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, t.host, 11);
    t.b = wlog::Create("b", WS_CHILD | WS_VISIBLE, 60, 5, 50, 40, t.host, 12);
    wlog::Settle();
    wlog::Mute(false);
    return t;
}

} // namespace

WINREF_CASE(FocusBetweenChildren)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    wlog::Line("-- focus=%s", wlog::NameOf(GetFocus()));
    wlog::Line("-- SetFocus(a)");
    HWND was = SetFocus(t.a);
    wlog::Line("-- returned %s, focus=%s", wlog::NameOf(was), wlog::NameOf(GetFocus()));
    wlog::Line("-- SetFocus(b)");
    was = SetFocus(t.b);
    wlog::Line("-- returned %s, focus=%s", wlog::NameOf(was), wlog::NameOf(GetFocus()));
    wlog::Line("-- SetFocus(b) again");
    was = SetFocus(t.b);
    wlog::Line("-- returned %s", wlog::NameOf(was));
    wlog::Line("-- SetFocus(host)");
    was = SetFocus(t.host);
    wlog::Line("-- returned %s, focus=%s", wlog::NameOf(was), wlog::NameOf(GetFocus()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusSetNull)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    SetFocus(t.a);
    wlog::Line("-- SetFocus(NULL)");
    HWND was = SetFocus(nullptr);
    wlog::Line("-- returned %s, focus=%s active=%s", wlog::NameOf(was), wlog::NameOf(GetFocus()),
               wlog::NameOf(GetActiveWindow()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusDisableFocusedChild)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    SetFocus(t.a);
    wlog::Line("-- EnableWindow(a, FALSE)");
    BOOL was = EnableWindow(t.a, FALSE);
    wlog::Line("-- returned %d, focus=%s enabled=%d", was, wlog::NameOf(GetFocus()), IsWindowEnabled(t.a));
    wlog::Line("-- EnableWindow(a, FALSE) again");
    was = EnableWindow(t.a, FALSE);
    wlog::Line("-- returned %d", was);
    wlog::Line("-- EnableWindow(a, TRUE)");
    was = EnableWindow(t.a, TRUE);
    wlog::Line("-- returned %d, focus=%s", was, wlog::NameOf(GetFocus()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusOnDisabledChild)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    EnableWindow(t.b, FALSE);
    SetFocus(t.a);
    wlog::Line("-- SetFocus(b), b disabled");
    HWND was = SetFocus(t.b);
    wlog::Line("-- returned %s, focus=%s", wlog::NameOf(was), wlog::NameOf(GetFocus()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusDestroyFocusedChild)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    SetFocus(t.a);
    wlog::Line("-- DestroyWindow(a)");
    DestroyWindow(t.a);
    wlog::Line("-- focus=%s", wlog::NameOf(GetFocus()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusDestroyHiddenFocusedChild)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    wlog::Mute(true);
    HWND c = wlog::Create("c", WS_CHILD, 0, 0, 10, 10, t.host, 13);
    wlog::Mute(false);
    SetFocus(c);
    wlog::Line("-- focus=%s; DestroyWindow(c)", wlog::NameOf(GetFocus()));
    DestroyWindow(c);
    wlog::Line("-- focus=%s", wlog::NameOf(GetFocus()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusHideFocusedChild)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    SetFocus(t.b);
    wlog::Line("-- ShowWindow(b, SW_HIDE)");
    ShowWindow(t.b, SW_HIDE);
    wlog::Line("-- focus=%s", wlog::NameOf(GetFocus()));
    wlog::Finish(t.host);
}

WINREF_CASE(FocusDestroyParentOfFocus)
{
    wlog::Start(log);
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND panel = wlog::Create("panel", WS_CHILD | WS_VISIBLE, 5, 5, 150, 100, host, 10);
    HWND a = wlog::Create("a", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, panel, 11);
    wlog::Mute(false);
    SetFocus(a);
    wlog::Line("-- DestroyWindow(panel)");
    DestroyWindow(panel);
    wlog::Line("-- focus=%s", wlog::NameOf(GetFocus()));
    wlog::Finish(host);
}

WINREF_CASE(FocusChildOfHiddenWindow)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    wlog::Mute(true);
    HWND hidden = wlog::Create("hidden", WS_POPUP, 0, 0, 100, 100);
    HWND c = wlog::Create("c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hidden, 13);
    wlog::Mute(false);
    SetFocus(t.a);
    wlog::Line("-- SetFocus(c), its window hidden");
    HWND was = SetFocus(c);
    wlog::Line("-- returned %s, focus=%s", wlog::NameOf(was), wlog::NameOf(GetFocus()));
    wlog::Mute(true);
    DestroyWindow(hidden);
    wlog::Mute(false);
    wlog::Finish(t.host);
}

WINREF_CASE(ActivateBetweenTopLevels)
{
    wlog::Start(log);
    TwoChildren t = MakeTwoChildren();
    SetFocus(t.a);
    HWND other = wlog::Create("other", WS_POPUP, 200, 200, 100, 100);
    HWND c = wlog::Create("c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, other, 13);
    wlog::Line("-- ShowWindow(other, SW_SHOW)");
    ShowWindow(other, SW_SHOW);
    wlog::Pump();
    wlog::Line("-- active=%s focus=%s", wlog::NameOf(GetActiveWindow()), wlog::NameOf(GetFocus()));
    wlog::Line("-- SetFocus(c)");
    SetFocus(c);
    wlog::Line("-- SetActiveWindow(host)");
    HWND was = SetActiveWindow(t.host);
    wlog::Pump();
    wlog::Line("-- returned %s, active=%s focus=%s", wlog::NameOf(was), wlog::NameOf(GetActiveWindow()),
               wlog::NameOf(GetFocus()));
    wlog::Line("-- DestroyWindow(host)");
    DestroyWindow(t.host);
    wlog::Pump();
    wlog::Line("-- active=%s focus=%s", wlog::NameOf(GetActiveWindow()), wlog::NameOf(GetFocus()));
    DestroyWindow(other);
    wlog::Stop();
}
