// The document's commands: a command the document's own map (a class made from it) does not take
// goes to the role object that carries it out, through that object's own command map, and then to
// the document's template.
#include "doc/KelDoc.h"

#include "head/Head.h"
#include "res/resource.h"

#include <afxwin.h>

BOOL CKelDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // While the user-interface thread waits on the head (and dispatches the messages that bring
    // these commands), the roles that talk to the head or replace what runs take no command: their
    // commands show disabled and do nothing. The graph and view commands still run, and so does
    // Stop Now, which asks the head nothing here.
    const bool headBusy = m_headBinding.GetHead() != nullptr && m_headBinding.GetHead()->IsBusyOnUiThread() &&
                          nID != ID_SCAN_STOPNOW;
    CCmdTarget* const roles[] = {&m_scanControl, &m_modes, &m_headCommands, &m_graph, &m_scanCommands};
    for (CCmdTarget* role : roles)
    {
        if (headBusy && role != &m_graph && pHandlerInfo == nullptr)
        {
            AFX_CMDHANDLERINFO handler{};
            if (!role->OnCmdMsg(nID, nCode, pExtra, &handler))
                continue;
            if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pExtra != nullptr)
                static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
            return TRUE;
        }
        if (role->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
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
