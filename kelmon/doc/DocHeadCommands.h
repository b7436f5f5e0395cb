// CDocHeadCommands: the document's head commands. The connector list that binds the document to a
// head, the filament and CEM switches and settings, the ionizer, detector calibration, degas and
// reset, the peak-tuning gases and procedure, sensitivity and leak-rate tuning, the head-parameter
// lock and the head information. The document owns it and hands the commands and their menu
// states to it; what the commands change (the head, the tuning words) stays the document's.
#pragma once

#include <afxwin.h>

class CKelDoc;

class CDocHeadCommands : public CCmdTarget
{
public:
    explicit CDocHeadCommands(CKelDoc& document) : m_doc(document) {}
    CDocHeadCommands(const CDocHeadCommands&) = delete;
    CDocHeadCommands& operator=(const CDocHeadCommands&) = delete;

    void OnConnectorListSetup();
    void OnUpdateConnectorListSetup(CCmdUI* pCmdUI);
    void OnFilamentOn();
    void OnUpdateFilamentOn(CCmdUI* pCmdUI);
    void OnIonizerSettings();
    void OnUpdateIonizerSettings(CCmdUI* pCmdUI);
    void OnCemOn();
    void OnUpdateCemOn(CCmdUI* pCmdUI);
    void OnCemSettings();
    void OnUpdateCemSettings(CCmdUI* pCmdUI);
    void OnCalibrateDetector();
    void OnUpdateCalibrateDetector(CCmdUI* pCmdUI);
    void OnDegas();
    void OnUpdateDegas(CCmdUI* pCmdUI);
    void OnHeadReset();
    void OnUpdateHeadReset(CCmdUI* pCmdUI);
    void OnGasSelection();
    void OnUpdateGasSelection(CCmdUI* pCmdUI);
    void OnTune();
    void OnUpdateTune(CCmdUI* pCmdUI);
    void OnSensitivityTuning();
    void OnUpdateSensitivityTuning(CCmdUI* pCmdUI);
    void OnLeakRateTuning();
    void OnUpdateLeakRateTuning(CCmdUI* pCmdUI);
    void OnLockHeadParams();
    void OnUpdateLockHeadParams(CCmdUI* pCmdUI);
    void OnGetHeadInfo();
    void OnUpdateGetHeadInfo(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    CKelDoc& m_doc;
};
