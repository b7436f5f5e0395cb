#include "doc/HeadBinding.h"

#include "dialogs/ConnectorDlg.h"
#include "dialogs/HeadPortLock.h"
#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/KelDocCommands.h"
#include "doc/ScanRun.h"
#include "head/Head.h"
#include "ports/ConnectorBinding.h"
#include "ports/InstrumentDesc.h"
#include "ports/PortBindingRegistry.h"
#include "ports/PortList.h"
#include "scans/Scan.h"
#include "scans/ScanSite.h"

namespace
{

// What the connector list sees of a document.
class CDocPortBinding : public IPortDocument
{
public:
    CDocPortBinding(CHeadBinding& binding, IDocShown& shown) : m_binding(binding), m_shown(shown) {}
    // A document that goes leaves no binding behind for the connector list to call.
    ~CDocPortBinding() override { CPortBindingRegistry::GetInstance().RemoveDocument(this); }

    BOOL IsScanning() override { return m_binding.IsScanning(); }
    std::string GetTitle() override { return static_cast<LPCTSTR>(m_shown.GetScanSite().GetTitle()); }
    BOOL WarnIfScanRunning() override { return m_binding.WarnIfScanRunning(); }
    void RefreshHead() override { m_binding.RefreshHead(); }
    void SetHead(std::shared_ptr<CInstrumentDesc> desc) override
    {
        m_binding.BindDescriptor(std::move(desc));
    }
    void ShowHeadInfo() override { m_binding.ShowHeadInfo(); }

private:
    CHeadBinding& m_binding;
    IDocShown& m_shown;
};

} // namespace

CHeadBinding::CHeadBinding(IDocRecords& records, IDocShown& shown, IDocRoles& roles)
    : m_records(records), m_shown(shown), m_roles(roles)
{
}

CHeadBinding::~CHeadBinding() = default;

// ---- The document's own head

void CHeadBinding::CreateOwnHead()
{
    m_pDesc = CreateInstrumentDesc(1);
    if (m_pDesc)
    {
        m_pDesc->CreateHead();
        m_pHead = m_pDesc->GetHead();
    }
    m_pBoundDesc = m_pDesc;
    m_bOwnsDesc = 1;
}

void CHeadBinding::TakeLoadedHead(std::unique_ptr<CHead> head)
{
    m_pDesc.reset();
    m_pBoundDesc.reset();
    m_pLoadedHead = std::move(head);
    m_pHead = m_pLoadedHead.get();
    m_pDesc = CreateInstrumentDesc(1);
    if (m_pDesc)
        m_pDesc->AttachHead(m_pHead);
    m_pBoundDesc = m_pDesc;
    m_bOwnsDesc = 1;
}

void CHeadBinding::ReleaseBorrowedDescriptor()
{
    if (!m_bOwnsDesc && m_pBoundDesc)
        m_pBoundDesc.reset();
}

void CHeadBinding::ReleaseHead(bool closing)
{
    if (!closing || m_bOwnsDesc || m_pLoadedHead)
    {
        m_pDesc.reset();
        m_pBoundDesc.reset();
        m_pHead = nullptr;
    }
    m_pLoadedHead.reset();
}

// ---- Binding

IPortDocument* CHeadBinding::GetPortDocument()
{
    if (!m_pPortDocument)
        m_pPortDocument = std::make_unique<CDocPortBinding>(*this, m_shown);
    return m_pPortDocument.get();
}

int CHeadBinding::BindDescriptor(std::shared_ptr<CInstrumentDesc> desc)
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

int CHeadBinding::DistributeHead()
{
    m_records.GiveHead(m_pHead);
    return 1;
}

int CHeadBinding::SetHeadFromDesc(CInstrumentDesc* desc)
{
    if (desc != nullptr && desc == m_pDesc.get())
        return 0;
    if (desc != nullptr)
    {
        m_bOwnsDesc = 0;
        m_pHead = desc->GetHead();
    }
    return DistributeHead();
}

int CHeadBinding::AttachInstrument(CInstrumentDesc* desc)
{
    m_pHead = desc ? desc->GetHead() : nullptr;
    return DistributeHead();
}

int CHeadBinding::RefreshHead()
{
    m_pDesc = m_pBoundDesc;
    m_pHead = m_pDesc ? m_pDesc->GetHead() : nullptr;
    return DistributeHead();
}

int CHeadBinding::ReleaseInstrument()
{
    if (m_bReleaseLock)
        return 0;
    if (!m_pDesc)
        return 1;
    UnbindInstrument();
    return 1;
}

BOOL CHeadBinding::RebindInstrument()
{
    // The binding is the user-interface thread's: its menus and the connector list read it, and
    // the head it lets go may be deleted with its descriptor.
    const HWND view = m_roles.ScanRun().GetViewWindow();
    if (view != NULL && ::IsWindow(view))
        return ::SendMessage(view, WM_KEL_VIEW_REBIND, 0, 0) != 0;
    return UnbindInstrument();
}

bool CHeadBinding::ReleaseLostHead()
{
    CHead* head = m_pHead;
    if (head == nullptr || !head->IsLineLost())
        return true;
    // A command below this message waits on the head: the head goes once that wait has ended.
    if (head->IsBusyOnUiThread())
        return false;
    // A task on the port finishes first (a scan's step that finds the head gone lets it go
    // itself); the window does not wait for it: the head is let go once the task let go of it.
    CHeadPortLock lock(head, false);
    if (lock.IsRefused())
        return false;
    if (m_pHead != head || !head->IsLineLost())
        return true;
    // A triggered series between its runs has no step to find the head gone: it ends here as a
    // failed run ends it (the repeat timer stops, the scan lets the head go and writes what it
    // logged), instead of waiting for a trigger that never comes with Stop and Connect refused.
    CScan* scan = m_shown.GetCurrentScan();
    if (m_roles.ScanRun().IsRepeating() && scan != nullptr && !scan->IsRunning())
    {
        m_roles.ScanRun().OnScanFinished();
        scan->MarkEndedAbnormally();
        scan->FinishScan();
    }
    if (m_pHead == head)
        RebindInstrument();
    return true;
}

int CHeadBinding::UnbindGoneHead()
{
    if (m_pHead != nullptr && (m_pHead->IsBusyOnUiThread() || !m_pHead->IsLineGone()))
        return 0;
    return UnbindInstrument();
}

int CHeadBinding::UnbindInstrument()
{
    if (!m_pDesc)
        return 0;
    CPortBindingRegistry& registry = CPortBindingRegistry::GetInstance();
    std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(m_pDesc->GetConnector());
    // Only the entry this document uses: another document may hold that connector now.
    if (entry && entry->GetDescriptor() != m_pDesc && registry.Lookup(entry.get()) != GetPortDocument())
        entry.reset();
    // An entry a refresh dropped may still be bound to the document.
    CPortEntry* bound = entry ? entry.get() : registry.FindEntry(GetPortDocument());
    if (bound)
        UnbindConnector(*bound, registry);
    else
        m_pDesc->Disconnect();
    return 1;
}

// ---- What the connector list sees

int CHeadBinding::IsScanning()
{
    CScan* scan = m_shown.GetCurrentScan();
    if (scan == nullptr || m_shown.GetCurrentDisplay() == nullptr || m_pHead == nullptr ||
        !m_pHead->IsOnline())
        return 0;
    return scan->IsRunning() == 1 || m_roles.ScanRun().IsRepeating() ? 1 : 0;
}

int CHeadBinding::WarnIfScanRunning()
{
    // The user-interface thread waits on the head now (a command of this document asked it): the
    // head and its line stay as they are under that wait. A close or another connector is refused.
    if (m_pHead != nullptr && m_pHead->IsBusyOnUiThread())
    {
        m_bReleaseLock = 0;
        return 1;
    }
    CScan* scan = m_shown.GetCurrentScan();
    if ((scan != nullptr && scan->IsRunning()) || m_roles.ScanRun().IsRepeating())
    {
        ::MessageBox(NULL, "Stop the running scan first!", "Info", MB_OK);
        m_bReleaseLock = 0;
        return 1;
    }
    return 0;
}

void CHeadBinding::ShowHeadInfo()
{
    if (m_pHead != nullptr)
        m_pHead->ShowInfoDialog();
}

// ---- IHeadPort

HANDLE CHeadBinding::GetPortMutex()
{
    if (!m_pDesc)
        return NULL;
    return CPortList::Instance().GetPortLock(m_pDesc->GetConnector());
}

bool CHeadBinding::RunConnectorList()
{
    if (m_bReleaseLock)
        return false;
    m_bReleaseLock = 1;
    RunConnectorDialog();
    m_bReleaseLock = 0;
    return true;
}

int CHeadBinding::RunConnectorDialog()
{
    CConnectorDlg dlg;
    dlg.m_pDocument = GetPortDocument();
    dlg.DoModal();
    return 1;
}
