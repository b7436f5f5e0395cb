// The print preview: the pages a view's Print command prints, shown over its main window one at a
// time, with buttons to print them, step through them, zoom in and out, and close the preview.
#pragma once

#include "mfc/Wnd.h"
#include "win32/print.h"

#include <vector>

class CView;

class CPrintPreviewWnd : public CWnd
{
    DECLARE_DYNAMIC(CPrintPreviewWnd)
public:
    // Zoom steps: the whole page, twice and four times that size.
    static constexpr int kZoomSteps = 3;

    // Shows pages over the main window of view's frame; nullptr when there is none to show. The
    // window deletes itself when it closes; its Print button has the view print.
    static CPrintPreviewWnd* Show(CView* view, std::vector<kel::PreviewPage> pages);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetCurrentPage() const { return m_nPage; } // from 0
    int GetZoom() const { return m_nZoom; }        // 0 the whole page, up to kZoomSteps - 1
    // Where the current page stands in the window's client area, at its size.
    RECT GetPageRect() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    ~CPrintPreviewWnd() override;

private:
    CPrintPreviewWnd(CView* view, std::vector<kel::PreviewPage> pages);

    void Layout();
    void Update();
    void Paint();
    void OnButton(UINT id);
    void Close();
    void DropImage();

    HWND m_hViewWnd; // the view that prints
    std::vector<kel::PreviewPage> m_pages;
    int m_nPage = 0;
    int m_nZoom = 0;
    HBITMAP m_hImage = nullptr; // the current page at its shown size
    SIZE m_imageSize{0, 0};
    int m_nImagePage = -1;
};
