// The document's side of the head: what the connector list sees of it, the descriptor it binds,
// whether its head is idle; its head commands, carried out by its CDocHeadCommands.
#include "doc/KelDoc.h"

#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "ports/InstrumentDesc.h"
#include "ports/PortBindingRegistry.h"
#include "scans/Scan.h"

namespace
{

// What the connector list sees of a document.
class CDocPortBinding : public IPortDocument
{
public:
    explicit CDocPortBinding(CKelDoc& doc) : m_doc(doc) {}
    // A document that goes leaves no binding behind for the connector list to call.
    ~CDocPortBinding() override { CPortBindingRegistry::GetInstance().RemoveDocument(this); }

    BOOL IsScanning() override { return m_doc.IsScanning(); }
    std::string GetTitle() override { return static_cast<LPCTSTR>(m_doc.CDocument::GetTitle()); }
    BOOL WarnIfScanRunning() override { return m_doc.WarnIfScanRunning(); }
    void RefreshHead() override { m_doc.RefreshHead(); }
    void SetHead(std::shared_ptr<CInstrumentDesc> desc) override { m_doc.BindDescriptor(std::move(desc)); }
    void ShowHeadInfo() override { m_doc.ShowHeadInfo(); }

private:
    CKelDoc& m_doc;
};

bool ScanBusy(CScan* scan, int repeatTimer)
{
    return (scan != nullptr && scan->IsRunning()) || repeatTimer != 0;
}

} // namespace

IPortDocument* CKelDoc::GetPortDocument()
{
    if (!m_pPortDocument)
        m_pPortDocument = std::make_unique<CDocPortBinding>(*this);
    return m_pPortDocument.get();
}

int CKelDoc::BindDescriptor(std::shared_ptr<CInstrumentDesc> desc)
{
    if (desc == m_pDesc)
        return 0;
    if (desc)
    {
        m_bOwnsDesc = 0;
        m_pDesc = std::move(desc);
        m_pHead = m_pDesc->GetHead();
    }
    return DistributeHead();
}

void (*CKelDoc::s_pfnStoreHeadLock)() = nullptr;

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
