// CDocHeadCommands: the document's head commands. The connector list that binds the document to a
// head, the filament and CEM switches and settings, the ionizer, detector calibration, degas and
// reset, the peak-tuning gases and procedure, sensitivity and leak-rate tuning, the head-parameter
// lock and the head information. It keeps the open Peak Tuning dialog and tells the document's
// other roles whether the procedure runs (IPeakTuning). The document owns it and routes the
// commands and their menu states to it; the tuning mass it edits is the document's (a tail word).
#pragma once

#include "doc/PeakTuning.h"

#include <afxwin.h>

#include <cstdint>
#include <memory>

class CHead;
class CPeakTuningDlg;
class IDocPageWords;
class IDocRecords;
class IDocRoles;
class IDocShown;
class IPeakTuningSite;
class IScanRun;

class CDocHeadCommands : public CCmdTarget, public IPeakTuning
{
public:
    CDocHeadCommands(IDocRecords& records, IDocShown& shown, IDocPageWords& words, IDocRoles& roles);
    ~CDocHeadCommands() override;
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

    // ---- The peak-tuning procedure (IPeakTuning)
    bool RefuseWhilePeakTuning() override;
    bool IsPeakTuning() const { return m_bPeakTuning != 0; }
    // The open Peak Tuning dialog, or null.
    CPeakTuningDlg* GetPeakTuningDlg() const { return m_pPeakTuningDlg; }
    // The open Peak Tuning dialog works on head from now on.
    void GiveHead(CHead* head);

    DECLARE_MESSAGE_MAP()

protected:
    // The peak-tuning procedure runs; the calibrated leak's rate (a float kept by its bits), which
    // the leak-rate tuning dialog starts on. (Tests set them through kelmon/tests/doc/OpenDoc.h.)
    int32_t m_bPeakTuning = 0;
    int32_t m_nLeakRateTuning = 0;

private:
    class CPeakSite;
    // A head that is online, a current scan, and neither the scan nor the repeat timer running.
    bool IsHeadIdle();
    CHead* Head() const;
    IScanRun& Run();
    void SetTuningMass(int32_t mass);

    IDocRecords& m_records;
    IDocShown& m_shown;
    IDocPageWords& m_words;
    IDocRoles& m_roles;
    // The open Peak Tuning dialog (it deletes itself when its window goes) and what it sees of the
    // document; the site closes the dialog when the document goes first.
    CPeakTuningDlg* m_pPeakTuningDlg = nullptr;
    std::shared_ptr<IPeakTuningSite> m_pPeakTuningSite;
};
