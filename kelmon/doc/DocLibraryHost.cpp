#include "doc/DocLibraryHost.h"

#include "doc/DisplayKinds.h"
#include "doc/KelDoc.h"
#include "res/resource.h"

BOOL CDocLibraryHost::IsLibraryMode()
{
    return m_doc.m_nMode == CKelDoc::kModeLibrary || m_doc.m_nSecondMode == CKelDoc::kModeLibrary;
}

void CDocLibraryHost::EnterLibraryMode()
{
    m_doc.OnCmdMsg(ID_MODE_LIBRARY, CN_COMMAND, nullptr, nullptr);
}

BOOL CDocLibraryHost::IsLibraryDisplayCurrent()
{
    CDisplay* display = m_doc.GetCurrentDisplay();
    switch (KindOf(display))
    {
    case kLibraryKind:
        return TRUE;
    case kSplitKind:
        return display->GetPaneCode(0) == CKelDoc::kModeLibrary ||
               display->GetPaneCode(1) == CKelDoc::kModeLibrary;
    default:
        return FALSE;
    }
}

CAnalysisView* CDocLibraryHost::NewAnalysisView()
{
    return m_pViews != nullptr ? m_pViews->NewAnalysisView() : nullptr;
}
