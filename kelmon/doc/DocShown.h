// IDocShown: what the document shows and runs, as its roles see it: the current display and the
// display of each kind, the current scan, the mode words (the modes of the panes), whether the
// document is modified, its view and its command map, and what its scans and displays hold of it.
// CKelDoc implements it; the roles hold it without owning it.
#pragma once

#include "doc/DocWords.h"

#include <windows.h>

class CDisplay;
class CScan;
class CScanSite;
class CView;
class IDisplayDocument;

class IDocShown
{
public:
    virtual ~IDocShown() = default;

    // The display shown (one of the displays of a kind), or null.
    virtual CDisplay* GetCurrentDisplay() const = 0;
    virtual void SetCurrentDisplay(CDisplay* display) = 0;
    // The display of a kind code, or null.
    virtual CDisplay* GetDisplayOfKind(int kind) const = 0;
    // Files display as the display of its kind; the document owns it from now on.
    virtual void SetDisplayOfKind(CDisplay* display) = 0;
    // Deletes the display of a kind code (no longer the current display).
    virtual void DeleteDisplayOfKind(int kind) = 0;
    // The current scan, or null; the document takes a new one over (the previous one is deleted).
    virtual CScan* GetCurrentScan() const = 0;
    virtual void SetCurrentScan(CScan* scan) = 0;
    // The mode words: the mode in force, the second mode of a split layout, the item navigation
    // and the analysis gases.
    virtual const ModeWords& GetModeWords() const = 0;
    virtual void SetModeWords(const ModeWords& words) = 0;

    virtual BOOL IsModified() = 0;
    virtual void SetModifiedFlag(BOOL modified = TRUE) = 0;
    // The document's views show it again.
    virtual void UpdateViews() = 0;
    // The document's first view (null when it has none).
    virtual CView* GetDisplayView() const = 0;
    // Runs a command through the document's command map, as the menu gives it.
    virtual BOOL RunCommand(UINT id) = 0;
    // What the document's scans and displays hold of it.
    virtual CScanSite& GetScanSite() = 0;
    virtual IDisplayDocument& GetDisplayDocument() = 0;
};
