#include "doc/DocLibraryHost.h"

#include "displays/SplitDisplay.h"
#include "doc/KindsShown.h"
#include "doc/KelDoc.h"
#include "res/resource.h"

BOOL CDocLibraryHost::IsLibraryMode()
{
    const KindRow* upper = KindTable::ByMode(m_doc.m_nMode);
    const KindRow* lower = KindTable::ByMode(m_doc.m_nSecondMode);
    return (upper != nullptr && upper->Offers(kOfferLibraryItems)) ||
           (lower != nullptr && lower->Offers(kOfferLibraryItems));
}

void CDocLibraryHost::EnterLibraryMode()
{
    m_doc.OnCmdMsg(ID_MODE_LIBRARY, CN_COMMAND, nullptr, nullptr);
}

BOOL CDocLibraryHost::IsLibraryDisplayCurrent()
{
    CDisplay* display = m_doc.GetCurrentDisplay();
    if (display == nullptr)
        return FALSE;
    const ShownKinds shown = HasPanes(display)
                                 ? ShownKinds{display->GetKind(), CSplitDisplay::PaneCodeOf(display, 0),
                                              CSplitDisplay::PaneCodeOf(display, 1)}
                                 : ShownKinds{display->GetKind(), kNoSplit, kNoSplit};
    return KindTable::Offers(shown, kOfferLibraryItems);
}

CAnalysisView* CDocLibraryHost::NewAnalysisView()
{
    return m_pViews != nullptr ? m_pViews->NewAnalysisView() : nullptr;
}
