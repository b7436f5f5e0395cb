#include "doc/DocLibraryHost.h"

#include "displays/SplitDisplay.h"
#include "doc/DisplayKinds.h"
#include "doc/KelDoc.h"

BOOL CDocLibraryHost::IsLibraryMode()
{
    return m_doc.m_nMode == CKelDoc::kModeLibrary || m_doc.m_nSecondMode == CKelDoc::kModeLibrary;
}

void CDocLibraryHost::EnterLibraryMode()
{
    m_doc.OnModeLibrary();
}

BOOL CDocLibraryHost::IsLibraryDisplayCurrent()
{
    CDisplay* display = m_doc.GetCurrentDisplay();
    switch (KindOf(display))
    {
    case kLibraryKind:
        return TRUE;
    case kSplitKind:
    {
        const auto* split = static_cast<const CSplitDisplay*>(display);
        return split->GetPaneCode(0) == CKelDoc::kModeLibrary || split->GetPaneCode(1) == CKelDoc::kModeLibrary;
    }
    default:
        return FALSE;
    }
}

CAnalysisView* CDocLibraryHost::NewAnalysisView()
{
    return m_pViews != nullptr ? m_pViews->NewAnalysisView() : nullptr;
}
