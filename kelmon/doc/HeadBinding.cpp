#include "doc/HeadBinding.h"

#include "dialogs/HeadPortLock.h"
#include "dialogs/PeakTuningDlg.h"
#include "doc/KelDoc.h"
#include "doc/KelDocCommands.h"
#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "ports/ConnectorBinding.h"
#include "ports/InstrumentDesc.h"
#include "ports/PortBindingRegistry.h"
#include "ports/PortList.h"
#include "scans/Scan.h"
#include "model/Units.h"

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

} // namespace

CHeadBinding::~CHeadBinding() = default;

IPortDocument* CHeadBinding::GetPortDocument()
{
    if (!m_pPortDocument)
        m_pPortDocument = std::make_unique<CDocPortBinding>(m_doc);
    return m_pPortDocument.get();
}

int CHeadBinding::BindDescriptor(std::shared_ptr<CInstrumentDesc> desc)
{
    if (desc == m_doc.m_pDesc)
        return 0;
    if (desc)
    {
        m_doc.m_bOwnsDesc = 0;
        m_doc.m_pDesc = std::move(desc);
        m_doc.m_pHead = m_doc.m_pDesc->GetHead();
    }
    return DistributeHead();
}

int CHeadBinding::DistributeHead()
{
    if (m_doc.GetUnits())
        m_doc.GetUnits()->m_pHead = m_doc.m_pHead;
    for (int i = 0; i < CKelDoc::kAnalogSettings; ++i)
        if (CAnalogData* analog = m_doc.GetAnalogSettings(i))
            analog->m_pHead = m_doc.m_pHead;
    if (m_doc.GetLeakData())
        m_doc.GetLeakData()->m_pHead = m_doc.m_pHead;
    if (m_doc.GetTable())
        m_doc.GetTable()->m_pHead = m_doc.m_pHead;
    // The split layout's private copies too: a head let go may be deleted with its descriptor.
    for (CObject* copy : m_doc.m_pSplitSettings)
    {
        if (auto* analog = dynamic_cast<CAnalogData*>(copy))
            analog->m_pHead = m_doc.m_pHead;
        else if (auto* table = dynamic_cast<CTable*>(copy))
            table->m_pHead = m_doc.m_pHead;
    }
    if (m_doc.m_pPeakTuningDlg)
        m_doc.m_pPeakTuningDlg->m_pHead = m_doc.m_pHead;
    if (m_doc.GetCurrentScan())
        m_doc.GetCurrentScan()->SetHead(m_doc.m_pHead);
    return 1;
}

int CHeadBinding::SetHeadFromDesc(CInstrumentDesc* desc)
{
    if (desc != nullptr && desc == m_doc.m_pDesc.get())
        return 0;
    if (desc != nullptr)
    {
        m_doc.m_bOwnsDesc = 0;
        m_doc.m_pHead = desc->GetHead();
    }
    return DistributeHead();
}

int CHeadBinding::AttachInstrument(CInstrumentDesc* desc)
{
    m_doc.m_pHead = desc ? desc->GetHead() : nullptr;
    return DistributeHead();
}

int CHeadBinding::RefreshHead()
{
    m_doc.m_pDesc = m_doc.m_pBoundDesc;
    m_doc.m_pHead = m_doc.m_pDesc ? m_doc.m_pDesc->GetHead() : nullptr;
    return DistributeHead();
}

int CHeadBinding::ReleaseInstrument()
{
    if (m_doc.m_bReleaseLock)
        return 0;
    if (!m_doc.m_pDesc)
        return 1;
    UnbindInstrument();
    return 1;
}

BOOL CHeadBinding::RebindInstrument()
{
    // The binding is the user-interface thread's: its menus and the connector list read it, and
    // the head it lets go may be deleted with its descriptor.
    if (m_doc.m_hViewWnd != NULL && ::IsWindow(m_doc.m_hViewWnd))
        return ::SendMessage(m_doc.m_hViewWnd, WM_KEL_VIEW_REBIND, 0, 0) != 0;
    return UnbindInstrument();
}

void CHeadBinding::ReleaseLostHead()
{
    CHead* head = m_doc.m_pHead;
    if (head == nullptr || !head->IsLineLost())
        return;
    // A task on the port finishes first: a scan's step that finds the head gone lets it go
    // itself, through the messages this wait still delivers.
    CHeadPortLock lock(head);
    if (m_doc.m_pHead != head || !head->IsLineLost())
        return;
    // A triggered series between its runs has no step to find the head gone: it ends here as a
    // failed run ends it (the repeat timer stops, the scan lets the head go and writes what it
    // logged), instead of waiting for a trigger that never comes with Stop and Connect refused.
    if (m_doc.m_bRepeatTimer && m_doc.GetCurrentScan() && !m_doc.GetCurrentScan()->IsRunning())
    {
        m_doc.OnScanFinished();
        m_doc.GetCurrentScan()->MarkEndedAbnormally();
        m_doc.GetCurrentScan()->FinishScan();
    }
    if (m_doc.m_pHead == head)
        m_doc.RebindInstrument();
}

int CHeadBinding::UnbindInstrument()
{
    if (!m_doc.m_pDesc)
        return 0;
    CPortBindingRegistry& registry = CPortBindingRegistry::GetInstance();
    std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(m_doc.m_pDesc->GetConnector());
    // Only the entry this document uses: another document may hold that connector now.
    if (entry && entry->GetDescriptor() != m_doc.m_pDesc && registry.Lookup(entry.get()) != GetPortDocument())
        entry.reset();
    // An entry a refresh dropped may still be bound to the document.
    CPortEntry* bound = entry ? entry.get() : registry.FindEntry(GetPortDocument());
    if (bound)
        UnbindConnector(*bound, registry);
    else
        m_doc.m_pDesc->Disconnect();
    return 1;
}
