// The document's side of the head: its binding, carried out by its CHeadBinding, and whether its
// head is idle.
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
