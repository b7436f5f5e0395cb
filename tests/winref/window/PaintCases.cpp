// Invalidation and painting: the update region, BeginPaint's rectangle, and when WM_PAINT comes.
#include "WindowLog.h"

namespace
{

enum class Paint
{
    Plain,            // BeginPaint, EndPaint
    InvalidateInside, // the first paint invalidates between BeginPaint and EndPaint
    InvalidateBefore, // the first paint invalidates before BeginPaint
    InvalidateAfter   // the first paint invalidates after EndPaint
};

Paint g_paint = Paint::Plain;
int g_paints = 0;

void Invalidate(HWND hwnd)
{
    RECT r{1, 2, 5, 6};
    InvalidateRect(hwnd, &r, FALSE);
}

bool PaintHook(HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result)
{
    if (message != WM_PAINT || std::string(wlog::NameOf(hwnd)) != "p")
        return false;
    const bool first = g_paints++ == 0;
    if (first && g_paint == Paint::InvalidateBefore)
        Invalidate(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    wlog::Line("p: painting %s erase=%d", wlog::RectText(ps.rcPaint).c_str(), ps.fErase ? 1 : 0);
    if (first && g_paint == Paint::InvalidateInside)
        Invalidate(hwnd);
    EndPaint(hwnd, &ps);
    if (first && g_paint == Paint::InvalidateAfter)
        Invalidate(hwnd);
    *result = 0;
    return true;
}

// A visible child "p" (80x60) of a visible host, painted once and settled.
HWND PaintedChild(winref::Log& log, Paint paint)
{
    wlog::Start(log);
    g_paint = Paint::Plain;
    g_paints = 0;
    wlog::SetHook(PaintHook);
    wlog::LogPainting(true);
    HWND host = wlog::Host();
    wlog::Mute(true);
    HWND p = wlog::Create("p", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, host, 1);
    wlog::Settle();
    wlog::Mute(false);
    g_paint = paint;
    g_paints = 0;
    wlog::Line("-- start");
    return p;
}

void LogUpdateRect(HWND hwnd)
{
    RECT r{-1, -1, -1, -1};
    BOOL any = GetUpdateRect(hwnd, &r, FALSE);
    wlog::Line("-- update %d: %s", any, wlog::RectText(r).c_str());
}

void End(HWND p)
{
    wlog::Finish(GetParent(p));
}

} // namespace

WINREF_CASE(PaintUpdateRectIsUnion)
{
    HWND p = PaintedChild(log, Paint::Plain);
    RECT a{2, 3, 10, 12}, b{20, 5, 30, 40};
    InvalidateRect(p, &a, FALSE);
    InvalidateRect(p, &b, TRUE);
    LogUpdateRect(p);
    wlog::Line("-- UpdateWindow");
    UpdateWindow(p);
    LogUpdateRect(p);
    End(p);
}

WINREF_CASE(PaintValidateParts)
{
    HWND p = PaintedChild(log, Paint::Plain);
    InvalidateRect(p, nullptr, FALSE);
    LogUpdateRect(p);
    RECT left{0, 0, 40, 60};
    ValidateRect(p, &left);
    LogUpdateRect(p);
    RECT middle{50, 0, 60, 60};
    ValidateRect(p, &middle);
    LogUpdateRect(p);
    ValidateRect(p, nullptr);
    LogUpdateRect(p);
    wlog::Line("-- UpdateWindow");
    UpdateWindow(p);
    wlog::Pump();
    End(p);
}

WINREF_CASE(PaintClippedToClient)
{
    HWND p = PaintedChild(log, Paint::Plain);
    RECT r{-10, 50, 200, 100};
    InvalidateRect(p, &r, FALSE);
    LogUpdateRect(p);
    UpdateWindow(p);
    End(p);
}

WINREF_CASE(PaintEraseOnlyWhenAsked)
{
    HWND p = PaintedChild(log, Paint::Plain);
    InvalidateRect(p, nullptr, FALSE);
    wlog::Line("-- UpdateWindow, no erase asked");
    UpdateWindow(p);
    InvalidateRect(p, nullptr, FALSE);
    InvalidateRect(p, nullptr, TRUE);
    wlog::Line("-- UpdateWindow, erase asked");
    UpdateWindow(p);
    End(p);
}

WINREF_CASE(PaintInvalidateInsidePaint)
{
    HWND p = PaintedChild(log, Paint::InvalidateInside);
    InvalidateRect(p, nullptr, FALSE);
    wlog::Line("-- UpdateWindow");
    UpdateWindow(p);
    LogUpdateRect(p);
    wlog::Line("-- pump");
    wlog::Pump();
    LogUpdateRect(p);
    End(p);
}

namespace
{

// A part invalidated and updated while the paint handler invalidates too, before or after painting.
struct InvalidatingPaint
{
    const char* name;
    Paint paint;
};

const InvalidatingPaint kInvalidatingPaints[] = {
    {"PaintInvalidateBeforeBeginPaint", Paint::InvalidateBefore},
    {"PaintInvalidateAfterEndPaint", Paint::InvalidateAfter},
};

void RunInvalidatingPaint(winref::Log& log, const InvalidatingPaint& c)
{
    HWND p = PaintedChild(log, c.paint);
    RECT r{30, 30, 40, 40};
    InvalidateRect(p, &r, FALSE);
    UpdateWindow(p);
    LogUpdateRect(p);
    wlog::Pump();
    End(p);
}

} // namespace

WINREF_TABLE(kInvalidatingPaints, RunInvalidatingPaint);

WINREF_CASE(PaintAfterPostedMessages)
{
    HWND p = PaintedChild(log, Paint::Plain);
    PostMessageA(p, WM_APP + 1, 1, 0);
    InvalidateRect(p, nullptr, FALSE);
    PostMessageA(p, WM_APP + 2, 2, 0);
    wlog::Pump();
    End(p);
}

WINREF_CASE(PaintRedrawWindow)
{
    HWND p = PaintedChild(log, Paint::Plain);
    RECT r{5, 5, 15, 15};
    wlog::Line("-- RDW_INVALIDATE");
    RedrawWindow(p, &r, nullptr, RDW_INVALIDATE);
    LogUpdateRect(p);
    wlog::Line("-- RDW_VALIDATE");
    RedrawWindow(p, nullptr, nullptr, RDW_VALIDATE);
    LogUpdateRect(p);
    wlog::Line("-- RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW");
    RedrawWindow(p, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    LogUpdateRect(p);
    End(p);
}

WINREF_CASE(PaintShowingParentPaintsChildren)
{
    wlog::Start(log);
    wlog::SetHook(PaintHook);
    wlog::LogPainting(true);
    g_paint = Paint::Plain;
    g_paints = 0;
    HWND parent = wlog::Create("parent", WS_POPUP, 0, 0, 120, 100);
    HWND p = wlog::Create("p", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, parent, 1);
    LogUpdateRect(p);
    wlog::Line("-- show parent");
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    LogUpdateRect(p);
    wlog::Line("-- pump");
    wlog::Pump();
    LogUpdateRect(p);
    wlog::Finish(parent);
}

WINREF_CASE(PaintHiddenWindowKeepsNoUpdate)
{
    HWND p = PaintedChild(log, Paint::Plain);
    ShowWindow(p, SW_HIDE);
    wlog::Settle();
    InvalidateRect(p, nullptr, TRUE);
    LogUpdateRect(p);
    UpdateWindow(p);
    wlog::Line("-- show");
    ShowWindow(p, SW_SHOW);
    LogUpdateRect(p);
    UpdateWindow(p);
    End(p);
}
