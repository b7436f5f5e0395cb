/*
 * Base for displays drawn on a chart page: opening, sizing, showing, redrawing, output and closing
 * of the page window. m_nPosition picks the layout, 0 for the whole view, 1 for its upper half and
 * 2 for its lower half. SavePlacement and RestorePlacement keep the active child frame's placement
 * in static members shared by all page displays, and SavePlacement turns the frame's redrawing off
 * until RestorePlacement turns it on again. OpenPage places the frame, creates the page with the
 * builder, then sizes the page to the view.
 */
#include "displays/PageDisplay.h"

#include "displays/ChartHost.h"
#include "displays/DisplayDocument.h"
#include "displays/DisplaySupport.h"
#include "displays/GraphBuilder.h"
#include "displays/LayoutFile.h"
#include "settings/AppSettings.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>
#include <windows.h>

#include <algorithm>

namespace
{
// The document window a page's placement acts on: the active one, never the main frame.
CFrameWnd* PlacedFrame()
{
    CFrameWnd* active = ActiveChildFrame();
    return active != AfxGetMainWnd() ? active : nullptr;
}
} // namespace

// Abstract: archives may refer to it as a base class but never create one.
IMPLEMENT_DYNAMIC(CPageDisplay, CDisplay)

int32_t CPageDisplay::s_bPlacementZoomed = 0;
// Set once SavePlacement has succeeded; the rectangle is kept only for a frame that was not
// maximized.
int32_t CPageDisplay::s_bPlacementValid = 0;
RECT CPageDisplay::s_placementRect = {0, 0, 0, 0};

// Does nothing here; displays with texts to place override it, and it runs after each resize.
void CPageDisplay::ArrangeLabels() {}

BOOL CPageDisplay::Redraw()
{
    // Called from another thread, it runs this same base version on the page's thread and returns
    // its result; the qualified name avoids calling an override.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return CPageDisplay::Redraw(); });
    if (m_pGraph == nullptr || !WGIsDescValid(m_pGraph))
        return 0;
    WGRedrawGraph(m_pGraph, FALSE);
    return 1;
}

int CPageDisplay::ResizePage(int width, int height)
{
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    HWND window = WGGetPageWindow(m_pPage);
    const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
    int result = 0;
    // For example, a height of 800 gives 0 to 400 for position 1 and 400 to 800 for position 2;
    // other positions return 0 without arranging labels.
    switch (m_nPosition)
    {
    case 0:
        result = ::SetWindowPos(window, NULL, 0, 0, width, height, keep | SWP_NOMOVE);
        break;
    case 1:
        result = ::SetWindowPos(window, NULL, 0, 0, width, height / 2, keep | SWP_NOMOVE);
        break;
    case 2:
        result = ::SetWindowPos(window, NULL, 0, height / 2, width, height / 2, keep);
        break;
    default:
        return 0;
    }
    // The charts have scaled their fonts to the new size: the texts find their places again.
    ArrangeLabels();
    return result;
}

// The printer, the clipboard and a metafile get the labels as the screen shows them, even before
// the window has painted a change of scale.
int CPageDisplay::PrintPage()
{
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    // Labels are fitted first so the output matches the screen.
    ChartHostFitLabels(m_pPage);
    return WGPrintPage(m_pPage);
}

int CPageDisplay::CopyPage()
{
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    ChartHostFitLabels(m_pPage);
    return WGCopyPage(m_pPage);
}

int CPageDisplay::SavePageMetafile()
{
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    ChartHostFitLabels(m_pPage);
    const int saved = WGSavePageMeta(m_pPage, 1, nullptr);
    if (saved == 0)
        AfxMessageBox("A metafile was not saved.", MB_ICONSTOP);
    return saved;
}

int CPageDisplay::Show(int show)
{
    // A pending units change is applied even when no page is open.
    if (m_bUnitsPending)
        ApplyUnitsChange();
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    // 1 shows the page; any other value hides it.
    return ::ShowWindow(WGGetPageWindow(m_pPage), show == 1 ? SW_SHOW : SW_HIDE);
}

int CPageDisplay::ShowPageWindow()
{
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    return ::ShowWindow(WGGetPageWindow(m_pPage), SW_MAXIMIZE);
}

int CPageDisplay::SavePlacement()
{
    // The lower half's display never saves a placement.
    if (m_nPosition == 2)
        return 0;
    CFrameWnd* frame = PlacedFrame();
    if (frame == nullptr)
        return 0;
    // A maximized frame keeps the previous rectangle; the rectangle is converted to the parent's
    // client coordinates, which SetWindowPos expects for a child window.
    s_bPlacementZoomed = frame->IsZoomed() ? 1 : 0;
    if (!s_bPlacementZoomed)
    {
        RECT rect;
        frame->GetWindowRect(&rect);
        if (CWnd* parent = frame->GetParent())
            parent->ScreenToClient(&rect);
        s_placementRect = rect;
    }
    frame->SendMessage(WM_SETREDRAW, FALSE, 0);
    s_bPlacementValid = 1;
    return 1;
}

int CPageDisplay::RestorePlacement()
{
    if (!s_bPlacementValid)
        return Redraw();
    CFrameWnd* frame = PlacedFrame();
    if (frame == nullptr)
        return Redraw();
    // Redrawing was turned off by SavePlacement: it comes back on in every branch.
    frame->SendMessage(WM_SETREDRAW, TRUE, 0);
    if (s_bPlacementZoomed)
    {
        if (CView* view = frame->GetActiveView())
            view->ShowWindow(SW_MAXIMIZE);
        if (IDisplayDocument* doc = GetDocument(); doc != nullptr && doc->GetCurrentDisplay() != nullptr)
            doc->GetCurrentDisplay()->ShowPageWindow();
        frame->ShowWindow(SW_MAXIMIZE);
        frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
        return 1;
    }
    const RECT& r = s_placementRect;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    RECT window, client;
    frame->GetWindowRect(&window);
    frame->GetClientRect(&client);
    // Height of the frame's borders and caption, for example 600 minus 560 gives 40.
    const int nonClient = (window.bottom - window.top) - (client.bottom - client.top);
    frame->SetWindowPos(nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The page fills the view: the frame's borders are no part of it.
    RECT view = client;
    // The view's own client rectangle when there is one; otherwise the saved size less the frame's
    // border widths and heights.
    if (CView* shown = frame->GetActiveView())
        shown->GetClientRect(&view);
    else
        view = RECT{0, 0, width - ((window.right - window.left) - (client.right - client.left)),
                    height - nonClient};
    ResizePage(view.right - view.left, view.bottom - view.top);
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    return Redraw();
}

int CPageDisplay::ClosePage()
{
    // Layout items are freed first, even when the page is no longer valid.
    delete m_pLayoutItems;
    m_pLayoutItems = nullptr;
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
    {
        m_pPage = nullptr;
        return 0;
    }
    WGClosePage(m_pPage);
    m_pPage = nullptr;
    m_pGraph = nullptr;
    return 1;
}

void CPageDisplay::PlaceChildFrame(int useSavedRectangle)
{
    if (m_nPosition == 2)
        return;
    CFrameWnd* frame = PlacedFrame();
    if (frame == nullptr)
        return;
    const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!useSavedRectangle)
    {
        RECT client;
        frame->GetClientRect(&client);
        frame->SetWindowPos(nullptr, 0, 0, client.right - client.left, client.bottom - client.top, keep);
        return;
    }
    // Sets m_nPageWidth and m_nPageHeight, used when the saved rectangle is unusable.
    SetDefaultPageSize();
    const CAppSettings* settings = CAppSettings::GetInstance();
    const int top = settings->m_graphTop, bottom = settings->m_graphBottom;
    const int left = settings->m_graphLeft, right = settings->m_graphRight;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // The saved rectangle must not have both edges off screen, must start at least 5 pixels
    // inside, and must be more than a twelfth of the screen each way, for example over 160 by 90
    // on 1920 by 1080.
    const bool usable = !(top < 0 && bottom < 0) && top <= screenHeight - 5 && !(left < 0 && right < 0) &&
                        right <= screenWidth - 5;
    RECT placed{0, 0, m_nPageWidth, m_nPageHeight};
    if (usable && bottom - top > screenHeight / 12 && right - left > screenWidth / 12)
        placed = RECT{left, top, right, bottom};
    // The page size goes by the screen's width alone (1280 wide gives 940 high, more than a
    // 1280 x 900 screen shows); the window keeps inside the main window's client area, where all
    // of it can be seen.
    RECT area{};
    if (CWnd* parent = frame->GetParent())
        parent->GetClientRect(&area);
    // Fits the window into the parent's client area: in a 1200-wide area, 1000 wide at left 500
    // becomes left 200.
    if (area.right > 0 && area.bottom > 0)
    {
        const int width = std::min<int>(placed.right - placed.left, area.right);
        const int height = std::min<int>(placed.bottom - placed.top, area.bottom);
        placed.left = std::clamp<int>(placed.left, 0, area.right - width);
        placed.top = std::clamp<int>(placed.top, 0, area.bottom - height);
        placed.right = placed.left + width;
        placed.bottom = placed.top + height;
    }
    frame->SetWindowPos(nullptr, placed.left, placed.top, placed.right - placed.left,
                        placed.bottom - placed.top, keep);
}

BOOL CPageDisplay::OpenGraphPage(CView* view, CSingleGraphBuilder& builder, DWORD clipStyle)
{
    if (!OpenPage(view, builder, clipStyle))
        return FALSE;
    // Succeeds only when the builder also made its graph.
    m_pGraph = builder.Graph();
    return m_pGraph != nullptr ? TRUE : FALSE;
}

BOOL CPageDisplay::OpenPage(CView* view, CGraphBuilder& builder, DWORD clipStyle, int pageBackground)
{
    IDisplayDocument* doc = GetDocument();
    // The document decides whether the frame takes the saved rectangle from the settings.
    const int fromDefaults = doc != nullptr ? doc->TakePlaceFromDefaults() : 0;
    PlaceChildFrame(fromDefaults);
    m_pPage = ChartHostInit(m_szPageName, view->GetSafeHwnd(), AfxGetInstanceHandle(), m_szPageName,
                            reinterpret_cast<LPARAM>(&builder), nullptr, pageBackground, 8,
                            WS_CHILD | WS_VISIBLE | clipStyle, 0, 0, 0, 0, 0);
    if (m_pPage == nullptr)
        return FALSE;
    RECT client{};
    view->GetClientRect(&client);
    // The new page is sized to the view's client area at once, which also arranges its labels.
    ResizePage(client.right - client.left, client.bottom - client.top);
    return TRUE;
}

int CPageDisplay::ReadLatestValues(const int* dataSets, const float* fallbacks, int count, float* values,
                                   int capacity)
{
    if (values == nullptr)
        return 0;
    // Fills at most capacity values; a negative count returns 0. A data set number of 0 takes the
    // fallback, or 0 when there are none.
    const int n = std::min(count, capacity);
    for (int i = 0; i < n; ++i)
    {
        float latest = 0.0f;
        if (dataSets[i] != 0)
            WRGetLastData(dataSets[i], &latest, nullptr);
        else if (fallbacks != nullptr)
            latest = fallbacks[i];
        values[i] = latest;
    }
    return std::max(n, 0);
}
