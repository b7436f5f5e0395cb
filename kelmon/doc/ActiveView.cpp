// The active view's window, for the document's scan control and mode switcher (a document's own
// view may not be the active one).
#include "doc/ActiveView.h"

#include "doc/KelDoc.h"

HWND ActiveKelViewWindow()
{
    CFrameWnd* child = ActiveChildFrame();
    CView* view = child != nullptr ? child->GetActiveView() : nullptr;
    if (view == nullptr || view->GetDocument() == nullptr ||
        !view->GetDocument()->IsKindOf(RUNTIME_CLASS(CKelDoc)))
        return NULL;
    return view->GetSafeHwnd();
}
