// CHeadBinding: the document's binding to its instrument. It holds the bound head and the
// descriptors it comes from (the document's own, or one the connector list bound), hands the head
// to the document (IDocRecords::GiveHead), takes the head of a descriptor the connector list binds,
// lets a head go that was found gone or lost its line, and is what the connector list and the
// binding registry see of the document. It offers the other roles the port's mutex and the
// connector list (IHeadPort). The document owns it.
#pragma once

#include "doc/HeadPort.h"

#include <afxwin.h>

#include <cstdint>
#include <memory>

class CHead;
class CInstrumentDesc;
class IDocRecords;
class IDocRoles;
class IDocShown;
class IPortDocument;

class CHeadBinding : public IHeadPort
{
public:
    CHeadBinding(IDocRecords& records, IDocShown& shown, IDocRoles& roles);
    ~CHeadBinding() override;
    CHeadBinding(const CHeadBinding&) = delete;
    CHeadBinding& operator=(const CHeadBinding&) = delete;

    // The bound head: the descriptor's, or the one a file brought (null when none).
    CHead* GetHead() const { return m_pHead; }

    // ---- The document's own head
    // A new document's: a descriptor of its own, with a head of its own.
    void CreateOwnHead();
    // A head a file brought: a descriptor of the document's own adopts it (the old descriptors go
    // before the head they may hold).
    void TakeLoadedHead(std::unique_ptr<CHead> head);
    // A descriptor the connector list bound (not the document's own) is let go (a closing document,
    // before its displays and scan go).
    void ReleaseBorrowedDescriptor();
    // The descriptors go, then the head a file brought (a closing document, after its scan and
    // records); on closing, a head the document does not own stays with its descriptor's owner.
    void ReleaseHead(bool closing);

    // ---- Binding
    // Hands the bound head to the document.
    int DistributeHead();
    int SetHeadFromDesc(CInstrumentDesc* desc);
    int AttachInstrument(CInstrumentDesc* desc);
    // Takes the head of the descriptor the connector list bound again (none when unbound).
    int RefreshHead();
    // Lets go of the instrument (nothing while the connector list runs).
    int ReleaseInstrument();
    // The head was found gone: UnbindInstrument, on the user-interface thread (through the scan's
    // view when called from a port worker).
    BOOL RebindInstrument();
    // The head's line went (its status thread said so): the document lets the head go as a scan
    // that finds it gone does, once the tasks on its port are done; nothing when that happened
    // already or the head still has its line. On the user-interface thread. False when the head is
    // left for later: the user-interface thread waits on it below this call.
    bool ReleaseLostHead();
    // Disconnects the entry of the document's connector and has the document bound to it take its
    // head again (the document's own, offline); the entry is then bound to nobody. Without an
    // entry the document's descriptor lets go of its line. 0 without a descriptor.
    int UnbindInstrument();
    // What a scan that found the head gone asks for (RebindInstrument), on the user-interface
    // thread: UnbindInstrument, but only for a head that is gone. A line in use or a wait stopped
    // is no head that went, and a head the user-interface thread waits on below this call stays
    // (its line's loss lets it go once that wait ended). 0 when the head stays.
    int UnbindGoneHead();
    // Binds a connected entry's descriptor (no effect when it is already the document's).
    int BindDescriptor(std::shared_ptr<CInstrumentDesc> desc);

    // ---- What the connector list sees of the document (IPortDocument)
    IPortDocument* GetPortDocument();
    // A head that is online and a scan that runs on the document's display (or its repeat timer).
    int IsScanning();
    // When the scan runs (or the repeat timer is on): "Stop the running scan first!", and 1. While
    // the user-interface thread waits on the head: 1 without a word.
    int WarnIfScanRunning();
    void ShowHeadInfo();

    // The connector list runs (a release of the instrument waits).
    bool IsConnectorListOpen() const { return m_bReleaseLock != 0; }
    // The connector list, modal, on this document (the caller holds the release lock); 1.
    int RunConnectorDialog();

    // ---- IHeadPort
    HANDLE GetPortMutex() override;
    bool RunConnectorList() override;

protected:
    // The bound head (the descriptor's, or the one a file brought). Tests bind a head of their own
    // through kelmon/tests/doc/OpenDoc.h.
    CHead* m_pHead = nullptr;

private:
    IDocRecords& m_records;
    IDocShown& m_shown;
    IDocRoles& m_roles;
    std::shared_ptr<CInstrumentDesc> m_pDesc;      // the descriptor the head comes from
    std::shared_ptr<CInstrumentDesc> m_pBoundDesc; // bound by the connector list
    int32_t m_bOwnsDesc = 0;
    std::unique_ptr<CHead> m_pLoadedHead; // a head a file brought (the descriptor adopts it)
    int32_t m_bReleaseLock = 0;           // the connector list runs
    // What the connector list sees of the document, made on first use.
    std::unique_ptr<IPortDocument> m_pPortDocument;
};
