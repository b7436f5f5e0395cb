// CKelDocTemplate: the document template of the program's documents. It hands each document it
// makes the program's source of analysis result windows.
#pragma once

#include <afxwin.h>

class CAnalysisViewSource;

class CKelDocTemplate : public CMultiDocTemplate
{
public:
    CKelDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                    CRuntimeClass* pViewClass, CAnalysisViewSource* analysisViews);

    CDocument* CreateNewDocument() override;

private:
    CAnalysisViewSource* m_pAnalysisViews; // not owned
};
