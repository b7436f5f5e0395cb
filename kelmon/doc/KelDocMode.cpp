// The Mode and Split commands of the document: its mode switcher carries them out.
#include "doc/KelDoc.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "res/resource.h"

// clang-format off
void CKelDoc::OnModeAnalog() { m_modes.SwitchMode(kModeAnalog); }
void CKelDoc::OnModeHistogram() { m_modes.SwitchMode(kModeHistogram); }
void CKelDoc::OnModeTable() { m_modes.SwitchMode(kModeTable); }
void CKelDoc::OnModePvsT() { m_modes.SwitchMode(kModePvsT); }
void CKelDoc::OnModeLeakTest() { m_modes.SwitchMode(kModeLeakTest); }
void CKelDoc::OnModeAnnunciator() { m_modes.SwitchMode(kModeAnnunciator); }
void CKelDoc::OnModeLibrary() { m_modes.ShowLibraryMode(); }

void CKelDoc::OnUpdateModeAnalog(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModeAnalog); }
void CKelDoc::OnUpdateModeHistogram(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModeHistogram); }
void CKelDoc::OnUpdateModeTable(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModeTable); }
void CKelDoc::OnUpdateModePvsT(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModePvsT); }
void CKelDoc::OnUpdateModeLeakTest(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModeLeakTest); }
void CKelDoc::OnUpdateModeAnnunciator(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModeAnnunciator); }
void CKelDoc::OnUpdateModeLibrary(CCmdUI* pCmdUI) { m_modes.CheckModeItem(pCmdUI, kModeLibrary); }

void CKelDoc::OnSplitAnalog() { m_modes.SplitLayoutCommand(ID_SPLIT_ANALOG); }
void CKelDoc::OnSplitHistogram() { m_modes.SplitLayoutCommand(ID_SPLIT_HISTOGRAM); }
void CKelDoc::OnSplitTable() { m_modes.SplitLayoutCommand(ID_SPLIT_TABLE); }
void CKelDoc::OnSplitPvsT() { m_modes.SplitLayoutCommand(ID_SPLIT_PVST); }
void CKelDoc::OnSplitLibrary() { m_modes.SplitLibrary(); }

void CKelDoc::OnUpdateSplitAnalog(CCmdUI* pCmdUI) { m_modes.EnableSplit(pCmdUI, ID_SPLIT_ANALOG); }
void CKelDoc::OnUpdateSplitHistogram(CCmdUI* pCmdUI) { m_modes.EnableSplit(pCmdUI, ID_SPLIT_HISTOGRAM); }
void CKelDoc::OnUpdateSplitTable(CCmdUI* pCmdUI) { m_modes.EnableSplit(pCmdUI, ID_SPLIT_TABLE); }
void CKelDoc::OnUpdateSplitPvsT(CCmdUI* pCmdUI) { m_modes.EnableSplit(pCmdUI, ID_SPLIT_PVST); }
void CKelDoc::OnUpdateSplitLibrary(CCmdUI* pCmdUI) { m_modes.EnableSplit(pCmdUI, ID_SPLIT_LIBRARY); }
// clang-format on

CDisplay* CKelDoc::MakeSplitPane(int32_t code, CObject* settings, int position)
{
    return m_modes.MakeSplitPane(code, settings, position);
}

void CKelDoc::LeaveSplitLayout()
{
    m_modes.LeaveSplitLayout();
}
