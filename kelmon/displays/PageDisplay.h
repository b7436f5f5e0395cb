// A display with a chart page of its own in the document's view: every kind but the split display,
// whose page is its two panes'. It opens the page for its kind's BuildPage (the child frame placed
// first), sizes it to its part of the view, shows and hides it, keeps the frame's placement across
// a rebuild, and prints, copies and saves it; ClosePage closes it with its layout items.
#pragma once

#include "displays/Display.h"

#include <afx.h>

#include <cstdint>

class CGraphBuilder;
class CSingleGraphBuilder;
class CView;

class CPageDisplay : public CDisplay
{
    DECLARE_DYNAMIC(CPageDisplay)
public:
    // ---- IDisplayPage (see DisplayPage.h); ArrangeLabels does nothing here.
    int ClosePage() override;
    int ResizePage(int width, int height) override;
    int Show(int show) override;
    int ShowPageWindow() override;
    int SavePlacement() override;
    int RestorePlacement() override;
    void ArrangeLabels() override;
    int PrintPage() override;
    int CopyPage() override;
    int SavePageMetafile() override;
    // ---- CDisplaySink: the main graph painted again, on the page's thread; 0 without one.
    BOOL Redraw() override;

    // No frame placement kept, as in a program just started.
    static void ForgetPlacement() { s_bPlacementValid = 0; }

protected:
    CPageDisplay() = default;
    using CDisplay::CDisplay;

    // Places the MDI child frame of the active view: at the rectangle saved in the settings when
    // useSavedRectangle is set and that rectangle is usable, else at the default page size; without
    // the flag at (0, 0) keeping its size. A bottom pane never moves the frame.
    void PlaceChildFrame(int useSavedRectangle);
    // Places the child frame and makes the display's page in the view (child window style plus
    // clipStyle), sized to the view's client area, its graph from builder. FALSE when either the
    // page or the graph could not be made.
    BOOL OpenGraphPage(CView* view, CSingleGraphBuilder& builder, DWORD clipStyle);
    // The same for a page of several graphs: the builder keeps the graphs it makes; the page shows
    // its background (a palette index) between them. FALSE when no page could be made.
    BOOL OpenPage(CView* view, CGraphBuilder& builder, DWORD clipStyle, int pageBackground = 1);
    // ReadData of the channel displays (call it on the page's thread): the latest value of each of
    // count data sets, at most capacity, into values; a channel without a data set gives its
    // fallback, or 0 without fallbacks. How many values were read (0 without values).
    int ReadLatestValues(const int* dataSets, const float* fallbacks, int count, float* values, int capacity);

private:
    // The frame placement kept across a rebuild (program-wide: one frame is rebuilt at a time).
    static int32_t s_bPlacementZoomed;
    static int32_t s_bPlacementValid;
    static RECT s_placementRect;
};
