// CDocLibraryHost: the document as the host of its own gas library. The library mode and whether
// the library display is shown are the document's own; the analysis result window is the program's,
// asked of the source the program hands the document (none: an analysis gets no window).
#pragma once

#include "analysis/Library.h"

class IDocShown;

class CDocLibraryHost : public CLibraryHost
{
public:
    explicit CDocLibraryHost(IDocShown& shown) : m_shown(shown) {}
    CDocLibraryHost(const CDocLibraryHost&) = delete;
    CDocLibraryHost& operator=(const CDocLibraryHost&) = delete;

    void SetAnalysisViews(CAnalysisViewSource* views) { m_pViews = views; }
    CAnalysisViewSource* GetAnalysisViews() const { return m_pViews; }

    // The document shows the library alone or as a pane of a split layout.
    BOOL IsLibraryMode() override;
    // The document's Mode > Library command.
    void EnterLibraryMode() override;
    // The document's current display is the library display or a split display with it as a pane.
    BOOL IsLibraryDisplayCurrent() override;
    CAnalysisView* NewAnalysisView() override;

private:
    IDocShown& m_shown;
    CAnalysisViewSource* m_pViews = nullptr; // not owned
};
