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

namespace
{
template <class Doc> Doc* OrActive(Doc* doc)
{
    return doc != nullptr ? doc : GetActiveDisplayDocument();
}
} // namespace

void MarkActiveDocumentModified(IDisplayDocument* doc)
{
    if ((doc = OrActive(doc)) != nullptr)
        doc->MarkModified();
}

void ApplyUnitsToActiveDocument(IDisplayDocument* doc)
{
    if ((doc = OrActive(doc)) != nullptr)
        doc->OnGraphUnits();
}

void GetDocumentCursorStyle(int* colour, int* width, int* style, const IDisplayDocument* doc)
{
    if ((doc = OrActive(doc)) != nullptr)
        doc->GetCursorStyle(colour, width, style);
}
