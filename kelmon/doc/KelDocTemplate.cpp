/*
 * Makes each new document through the MFC multi-document template, then hands a CKelDoc's library
 * host the analysis view source given at construction.
 */
#include "doc/KelDocTemplate.h"

#include "doc/KelDoc.h"

CKelDocTemplate::CKelDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                 CRuntimeClass* pViewClass, CAnalysisViewSource* analysisViews)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pAnalysisViews(analysisViews)
{
}

CDocument* CKelDocTemplate::CreateNewDocument()
{
    CDocument* document = CMultiDocTemplate::CreateNewDocument();
    // A null result, or a document of another class, is returned untouched and never gets the
    // views.
    if (document != nullptr && document->IsKindOf(RUNTIME_CLASS(CKelDoc)))
        static_cast<CKelDoc*>(document)->GetLibraryHost().SetAnalysisViews(m_pAnalysisViews);
    return document;
}
