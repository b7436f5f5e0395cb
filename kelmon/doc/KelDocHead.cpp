// The document's side of the head: its binding, carried out by its CHeadBinding; whether its head
// is idle; its head commands, carried out by its CDocHeadCommands.
#include "doc/KelDoc.h"

#include "head/Head.h"
#include "scans/Scan.h"

namespace
{

bool ScanBusy(CScan* scan, int repeatTimer)
{
    return (scan != nullptr && scan->IsRunning()) || repeatTimer != 0;
}

} // namespace

// ---- The head binding

// clang-format off
int CKelDoc::DistributeHead() { return m_headBinding.DistributeHead(); }
int CKelDoc::SetHeadFromDesc(CInstrumentDesc* desc) { return m_headBinding.SetHeadFromDesc(desc); }
int CKelDoc::AttachInstrument(CInstrumentDesc* desc) { return m_headBinding.AttachInstrument(desc); }
int CKelDoc::RefreshHead() { return m_headBinding.RefreshHead(); }
int CKelDoc::ReleaseInstrument() { return m_headBinding.ReleaseInstrument(); }
BOOL CKelDoc::RebindInstrument() { return m_headBinding.RebindInstrument(); }
void CKelDoc::ReleaseLostHead() { m_headBinding.ReleaseLostHead(); }
int CKelDoc::UnbindInstrument() { return m_headBinding.UnbindInstrument(); }
IPortDocument* CKelDoc::GetPortDocument() { return m_headBinding.GetPortDocument(); }
int CKelDoc::BindDescriptor(std::shared_ptr<CInstrumentDesc> desc) { return m_headBinding.BindDescriptor(std::move(desc)); }
// clang-format on

BOOL CKelDoc::IsScanBusy()
{
    return ScanBusy(m_pScan.get(), m_bRepeatTimer) ? TRUE : FALSE;
}

BOOL CKelDoc::IsHeadIdle()
{
    return m_pHead != nullptr && m_pHead->IsOnline() && m_pScan && !IsScanBusy();
}

// ---- The head commands

// clang-format off
void CKelDoc::OnConnectorListSetup() { m_headCommands.OnConnectorListSetup(); }
void CKelDoc::OnUpdateConnectorListSetup(CCmdUI* pCmdUI) { m_headCommands.OnUpdateConnectorListSetup(pCmdUI); }
void CKelDoc::OnFilamentOn() { m_headCommands.OnFilamentOn(); }
void CKelDoc::OnUpdateFilamentOn(CCmdUI* pCmdUI) { m_headCommands.OnUpdateFilamentOn(pCmdUI); }
void CKelDoc::OnIonizerSettings() { m_headCommands.OnIonizerSettings(); }
void CKelDoc::OnUpdateIonizerSettings(CCmdUI* pCmdUI) { m_headCommands.OnUpdateIonizerSettings(pCmdUI); }
void CKelDoc::OnCemOn() { m_headCommands.OnCemOn(); }
void CKelDoc::OnUpdateCemOn(CCmdUI* pCmdUI) { m_headCommands.OnUpdateCemOn(pCmdUI); }
void CKelDoc::OnCemSettings() { m_headCommands.OnCemSettings(); }
void CKelDoc::OnUpdateCemSettings(CCmdUI* pCmdUI) { m_headCommands.OnUpdateCemSettings(pCmdUI); }
void CKelDoc::OnCalibrateDetector() { m_headCommands.OnCalibrateDetector(); }
void CKelDoc::OnUpdateCalibrateDetector(CCmdUI* pCmdUI) { m_headCommands.OnUpdateCalibrateDetector(pCmdUI); }
void CKelDoc::OnDegas() { m_headCommands.OnDegas(); }
void CKelDoc::OnUpdateDegas(CCmdUI* pCmdUI) { m_headCommands.OnUpdateDegas(pCmdUI); }
void CKelDoc::OnHeadReset() { m_headCommands.OnHeadReset(); }
void CKelDoc::OnUpdateHeadReset(CCmdUI* pCmdUI) { m_headCommands.OnUpdateHeadReset(pCmdUI); }
void CKelDoc::OnGasSelection() { m_headCommands.OnGasSelection(); }
void CKelDoc::OnUpdateGasSelection(CCmdUI* pCmdUI) { m_headCommands.OnUpdateGasSelection(pCmdUI); }
void CKelDoc::OnTune() { m_headCommands.OnTune(); }
void CKelDoc::OnUpdateTune(CCmdUI* pCmdUI) { m_headCommands.OnUpdateTune(pCmdUI); }
void CKelDoc::OnSensitivityTuning() { m_headCommands.OnSensitivityTuning(); }
void CKelDoc::OnUpdateSensitivityTuning(CCmdUI* pCmdUI) { m_headCommands.OnUpdateSensitivityTuning(pCmdUI); }
void CKelDoc::OnLeakRateTuning() { m_headCommands.OnLeakRateTuning(); }
void CKelDoc::OnUpdateLeakRateTuning(CCmdUI* pCmdUI) { m_headCommands.OnUpdateLeakRateTuning(pCmdUI); }
void CKelDoc::OnLockHeadParams() { m_headCommands.OnLockHeadParams(); }
void CKelDoc::OnUpdateLockHeadParams(CCmdUI* pCmdUI) { m_headCommands.OnUpdateLockHeadParams(pCmdUI); }
void CKelDoc::OnGetHeadInfo() { m_headCommands.OnGetHeadInfo(); }
void CKelDoc::OnUpdateGetHeadInfo(CCmdUI* pCmdUI) { m_headCommands.OnUpdateGetHeadInfo(pCmdUI); }
// clang-format on
