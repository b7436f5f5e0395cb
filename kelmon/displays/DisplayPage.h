// The display's chart page in the document's view: built and closed, sized to the view, shown and
// hidden, its frame placed around a rebuild, printed, copied and saved as a metafile. The document
// calls it when it switches modes and for the File and Edit commands; the view when it is sized or
// shown maximised; the display itself when it rebuilds. Every display implements it: a display with
// a page of its own as CPageDisplay does, the split display over its panes.
// An operation on a page that is not open does nothing and returns 0.
#pragma once

class IDisplayPage
{
public:
    // Builds the page and its graph in the document's view; 0 when there is no view to build in.
    virtual int BuildPage() = 0;
    // Deletes the layout items and closes the page; 0 when there was none. The legend record stays
    // for the next page: a legend the user placed keeps its place across a rebuild.
    virtual int ClosePage() = 0;
    // Sizes the page window to the view's client area (the half of it for a split pane).
    virtual int ResizePage(int width, int height) = 0;
    // Shows (1) or hides the page window, applying a unit change made while hidden first.
    virtual int Show(int show) = 0;
    // Shows the page window maximised in the view.
    virtual int ShowPageWindow() = 0;
    // The frame's placement kept across a rebuild: saved before the page closes (redrawing off), put
    // back after the new page is built (redrawing on).
    virtual int SavePlacement() = 0;
    virtual int RestorePlacement() = 0;
    // Fits the texts around the plot to the graph's size and fonts.
    virtual void ArrangeLabels() = 0;

    // ---- Output (the printer, the clipboard and a metafile get the labels as the screen shows them)
    virtual int PrintPage() = 0;
    virtual int PrinterSetup() = 0;
    virtual int PrintOptions() = 0;
    virtual int CopyPage() = 0;
    // Saves the page as a metafile the user names; a message box when it was not saved.
    virtual int SavePageMetafile() = 0;

protected:
    ~IDisplayPage() = default;
};
