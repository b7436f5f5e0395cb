#include "displays/DisplayDocument.h"

#include <afxwin.h>

IDisplayDocument* GetActiveDisplayDocument()
{
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return nullptr;
    CFrameWnd* child = static_cast<CFrameWnd*>(main)->GetActiveFrame();
    if (child == nullptr)
        return nullptr;
    return dynamic_cast<IDisplayDocument*>(child->GetActiveDocument());
}
