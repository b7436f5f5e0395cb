// CHeadBinding: the document's binding to its instrument. It hands the bound head to the settings
// records, the split layout's copies, the peak-tuning dialog and the scan; takes the head of a
// descriptor the connector list binds; lets a head go that was found gone or lost its line; and is
// what the connector list and the binding registry see of the document. The document owns it and
// hands its head-binding calls to it; the head and its descriptors stay the document's fields.
#pragma once

#include <afxwin.h>

#include <memory>

class CInstrumentDesc;
class CKelDoc;
class IPortDocument;

class CHeadBinding
{
public:
    explicit CHeadBinding(CKelDoc& document) : m_doc(document) {}
    ~CHeadBinding();
    CHeadBinding(const CHeadBinding&) = delete;
    CHeadBinding& operator=(const CHeadBinding&) = delete;

    int DistributeHead();
    int SetHeadFromDesc(CInstrumentDesc* desc);
    int AttachInstrument(CInstrumentDesc* desc);
    int RefreshHead();
    int ReleaseInstrument();
    BOOL RebindInstrument();
    void ReleaseLostHead();
    int UnbindInstrument();
    IPortDocument* GetPortDocument();
    int BindDescriptor(std::shared_ptr<CInstrumentDesc> desc);

private:
    CKelDoc& m_doc;
    // What the connector list sees of the document, made on first use.
    std::unique_ptr<IPortDocument> m_pPortDocument;
};
