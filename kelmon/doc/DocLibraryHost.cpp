/*
 * Answers the gas library's questions about the document from its mode words and its current
 * display, using the kind table's kOfferLibraryItems. The mode check looks at both stored modes.
 * The display check reads the kinds actually shown, including the panes of a split display.
 */
#include "doc/DocLibraryHost.h"

#include "displays/SplitDisplay.h"
#include "doc/DocShown.h"
#include "doc/KindsShown.h"
#include "res/resource.h"

BOOL CDocLibraryHost::IsLibraryMode()
{
    const ModeWords& words = m_shown.GetModeWords();
    const KindRow* upper = KindTable::ByMode(words.mode);
    const KindRow* lower = KindTable::ByMode(words.secondMode);
    return (upper != nullptr && upper->Offers(kOfferLibraryItems)) ||
           (lower != nullptr && lower->Offers(kOfferLibraryItems));
}

void CDocLibraryHost::EnterLibraryMode()
{
    m_shown.RunCommand(ID_MODE_LIBRARY);
}

BOOL CDocLibraryHost::IsLibraryDisplayCurrent()
{
    CDisplay* display = m_shown.GetCurrentDisplay();
    if (display == nullptr)
        return FALSE;
    // A display without panes counts as its own kind with kNoSplit for both panes.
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
