#include "mfc/PrintPreviewWnd.h"

#include "afxres.h"
#include "mfc/Frame.h"
#include "mfc/View.h"
#include "win32/gdi.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNAMIC(CPrintPreviewWnd, CWnd)

namespace
{

// The button row at the top, and the room around a page.
constexpr int kBarHeight = 30;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 22;
constexpr int kMargin = 12;

const struct
{
    UINT id;
    const char* text;
} kButtons[] = {
    {AFX_ID_PREVIEW_PRINT, "&Print..."},   {AFX_ID_PREVIEW_NEXT, "&Next Page"},
    {AFX_ID_PREVIEW_PREV, "Pre&v Page"},   {AFX_ID_PREVIEW_ZOOMIN, "Zoom &In"},
    {AFX_ID_PREVIEW_ZOOMOUT, "Zoom &Out"}, {AFX_ID_PREVIEW_CLOSE, "&Close"},
};

} // namespace

CPrintPreviewWnd* CPrintPreviewWnd::Show(CView* view, std::vector<kel::PreviewPage> pages)
{
    if (view == nullptr || pages.empty())
        return nullptr;
    CWnd* owner = view->GetTopLevelParent();
    RECT at{0, 0, 800, 600};
    if (owner != nullptr)
        ::GetWindowRect(owner->GetSafeHwnd(), &at);
    auto* preview = new CPrintPreviewWnd(view, std::move(pages));
    LPCTSTR windowClass =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1)));
    if (!preview->CreateEx(0, windowClass, "Print Preview",
                           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX |
                               WS_CLIPCHILDREN,
                           at.left, at.top, at.right - at.left, at.bottom - at.top,
                           owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr))
    {
        delete preview;
        return nullptr;
    }
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    int x = 6;
    for (const auto& button : kButtons)
    {
        HWND made = ::CreateWindowEx(
            0, "BUTTON", button.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x,
            (kBarHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight, preview->GetSafeHwnd(),
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(button.id)), nullptr, nullptr);
        ::SendMessage(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        x += kButtonWidth + 4;
    }
    HWND number = ::CreateWindowEx(
        0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, x + 8,
        (kBarHeight - kButtonHeight) / 2, 120, kButtonHeight, preview->GetSafeHwnd(),
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_ID_PREVIEW_NUMPAGE)), nullptr, nullptr);
    ::SendMessage(number, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    preview->Update();
    preview->ShowWindow(SW_SHOW);
    ::SetFocus(preview->GetSafeHwnd());
    return preview;
}

CPrintPreviewWnd::CPrintPreviewWnd(CView* view, std::vector<kel::PreviewPage> pages)
    : m_hViewWnd(view->GetSafeHwnd()), m_pages(std::move(pages))
{
}

CPrintPreviewWnd::~CPrintPreviewWnd()
{
    DropImage();
}

void CPrintPreviewWnd::PostNcDestroy()
{
    delete this;
}

void CPrintPreviewWnd::DropImage()
{
    if (m_hImage != nullptr)
        ::DeleteObject(m_hImage);
    m_hImage = nullptr;
    m_nImagePage = -1;
}

RECT CPrintPreviewWnd::GetPageRect() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RECT area{kMargin, kBarHeight + kMargin, std::max<LONG>(kMargin + 1, client.right - kMargin),
                    std::max<LONG>(kBarHeight + kMargin + 1, client.bottom - kMargin)};
    const SIZE sheet = m_pages[static_cast<size_t>(m_nPage)].sheet;
    if (sheet.cx <= 0 || sheet.cy <= 0)
        return area;
    // The whole page fits the area; each zoom step doubles it, about the area's middle.
    const double fit = std::min(static_cast<double>(area.right - area.left) / sheet.cx,
                                static_cast<double>(area.bottom - area.top) / sheet.cy);
    const double scale = fit * static_cast<double>(1 << m_nZoom);
    const LONG width = std::max<LONG>(1, static_cast<LONG>(sheet.cx * scale));
    const LONG height = std::max<LONG>(1, static_cast<LONG>(sheet.cy * scale));
    const LONG left = (area.left + area.right - width) / 2;
    const LONG top = m_nZoom == 0 ? (area.top + area.bottom - height) / 2 : area.top;
    return RECT{left, top, left + width, top + height};
}

void CPrintPreviewWnd::Update()
{
    const int count = GetPageCount();
    char text[64];
    std::snprintf(text, sizeof text, "Page %d of %d", m_nPage + 1, count);
    ::SetDlgItemText(m_hWnd, AFX_ID_PREVIEW_NUMPAGE, text);
    ::EnableWindow(::GetDlgItem(m_hWnd, AFX_ID_PREVIEW_NEXT), m_nPage + 1 < count);
    ::EnableWindow(::GetDlgItem(m_hWnd, AFX_ID_PREVIEW_PREV), m_nPage > 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, AFX_ID_PREVIEW_ZOOMIN), m_nZoom + 1 < kZoomSteps);
    ::EnableWindow(::GetDlgItem(m_hWnd, AFX_ID_PREVIEW_ZOOMOUT), m_nZoom > 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPrintPreviewWnd::Paint()
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    RECT bar{0, 0, client.right, kBarHeight};
    ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
    const RECT page = GetPageRect();
    const SIZE size{page.right - page.left, page.bottom - page.top};
    if (m_hImage == nullptr || m_nImagePage != m_nPage || m_imageSize.cx != size.cx ||
        m_imageSize.cy != size.cy)
    {
        DropImage();
        const auto& render = m_pages[static_cast<size_t>(m_nPage)].render;
        m_hImage = render ? render(size) : nullptr;
        m_imageSize = size;
        m_nImagePage = m_nPage;
    }
    // A shadow, the page, its edge.
    RECT shadow{page.left + 4, page.top + 4, page.right + 4, page.bottom + 4};
    ::FillRect(dc, &shadow, ::GetSysColorBrush(COLOR_3DDKSHADOW));
    if (m_hImage != nullptr)
    {
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, m_hImage);
        ::BitBlt(dc, page.left, page.top, size.cx, size.cy, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    else
        ::FillRect(dc, &page, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::FrameRect(dc, &page, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::EndPaint(m_hWnd, &ps);
}

void CPrintPreviewWnd::OnButton(UINT id)
{
    switch (id)
    {
    case AFX_ID_PREVIEW_NEXT:
        m_nPage = std::min(m_nPage + 1, GetPageCount() - 1);
        break;
    case AFX_ID_PREVIEW_PREV:
        m_nPage = std::max(m_nPage - 1, 0);
        break;
    case AFX_ID_PREVIEW_ZOOMIN:
        m_nZoom = std::min(m_nZoom + 1, kZoomSteps - 1);
        break;
    case AFX_ID_PREVIEW_ZOOMOUT:
        m_nZoom = std::max(m_nZoom - 1, 0);
        break;
    case AFX_ID_PREVIEW_PRINT:
    {
        // The preview goes; the view prints as its Print command does.
        HWND view = m_hViewWnd;
        Close();
        if (::IsWindow(view))
            ::SendMessage(view, WM_COMMAND, ID_FILE_PRINT, 0);
        return;
    }
    case AFX_ID_PREVIEW_CLOSE:
        Close();
        return;
    default:
        return;
    }
    Update();
}

void CPrintPreviewWnd::Close()
{
    HWND view = m_hViewWnd;
    DestroyWindow(); // deletes this
    if (::IsWindow(view))
        ::SetFocus(view);
}

LRESULT CPrintPreviewWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
        {
            OnButton(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
        {
            Close();
            return 0;
        }
        if (wParam == VK_NEXT || wParam == VK_PRIOR)
        {
            const UINT id = wParam == VK_NEXT ? AFX_ID_PREVIEW_NEXT : AFX_ID_PREVIEW_PREV;
            if (::IsWindowEnabled(::GetDlgItem(m_hWnd, static_cast<int>(id))))
                OnButton(id);
            return 0;
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
