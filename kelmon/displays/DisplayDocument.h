// What a display needs of the document it belongs to: marking it changed, the display it shows,
// its number (the page names), the Units command (a click on a unit's name), the placement of its
// first page, the data cursor's style, the view its pages go under and a split display's panes. The document class
// implements it; a display holds it without owning it.
#pragma once

#include <windows.h>

#include <cstdint>

class CDisplay;
class CFrameWnd;
class CObject;
class CView;

class IDisplayDocument
{
public:
    virtual ~IDisplayDocument() = default;

    // The document's data changed: it asks to be saved.
    virtual void MarkModified() = 0;
    // The display the document shows (null when none).
    virtual CDisplay* GetCurrentDisplay() const = 0;
    // The document's number among the open documents (0 when it has none).
    virtual int GetDocumentNumber() const = 0;
    // Runs the document's Units command.
    virtual void OnGraphUnits() = 0;
    // Whether the page about to open places its window at the default layout's rectangle; only
    // the document's first page does, so asking clears it.
    virtual BOOL TakePlaceFromDefaults() = 0;
    // The data cursor's colour index, width and line style.
    virtual void GetCursorStyle(int* colour, int* width, int* style) const = 0;
    // The document's first view (null when it has none).
    virtual CView* GetDisplayView() const = 0;
    // The pane a split display shows for a display mode's code on settings at position (1 upper,
    // 2 lower); null for a code that makes no pane.
    virtual CDisplay* MakeSplitPane(int32_t code, CObject* settings, int position) = 0;
};

// The frame of the active view: the active document window, or the main frame itself when no
// document window is active (or when it holds its view itself); null without a main frame.
CFrameWnd* ActiveChildFrame();

// The document of the active view, when it is one displays belong to; null otherwise.
IDisplayDocument* GetActiveDisplayDocument();

// The display dialogs' bookkeeping on a document: doc, or the active document when doc is null (a
// display passes its own, so one in a window behind the active one changes its own document).
// Marks it modified; runs its Units command; reads its data cursor's colour, width and line style
// (all left as they are without a document).
void MarkActiveDocumentModified(IDisplayDocument* doc = nullptr);
void ApplyUnitsToActiveDocument(IDisplayDocument* doc = nullptr);
void GetDocumentCursorStyle(int* colour, int* width, int* style, const IDisplayDocument* doc = nullptr);
