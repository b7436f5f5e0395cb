#include "displays/DisplayDocument.h"

#include <afxwin.h>

CFrameWnd* ActiveChildFrame()
{
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return nullptr;
    return static_cast<CFrameWnd*>(main)->GetActiveFrame();
}

IDisplayDocument* GetActiveDisplayDocument()
{
    CFrameWnd* child = ActiveChildFrame();
    if (child == nullptr)
        return nullptr;
    return dynamic_cast<IDisplayDocument*>(child->GetActiveDocument());
}
