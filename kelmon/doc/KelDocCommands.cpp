// The document's commands: a command the document's own map (a class made from it) does not take
// goes to the role object that carries it out, through that object's own command map, and then to
// the document's template.
#include "doc/KelDoc.h"

#include "res/resource.h"

#include <afxwin.h>

BOOL CKelDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CCmdTarget* const roles[] = {&m_scanControl, &m_modes, &m_headCommands, &m_graph, &m_scanCommands};
    for (CCmdTarget* role : roles)
        if (role->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    CDocTemplate* docTemplate = GetDocTemplate();
    return docTemplate != nullptr && docTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CKelDoc::OnGraphUnits()
{
    RunCommand(ID_GRAPH_UNITS);
}

CDisplay* CKelDoc::MakeSplitPane(int32_t code, CObject* settings, int position)
{
    return m_modes.MakeSplitPane(code, settings, position);
}
