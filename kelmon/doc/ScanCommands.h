// CScanCommands: the document's scan, logging, analysis and output commands. The scan-parameter
// editors of each mode, scan logs, background, averaging, null, spectrum analysis, the library
// search, leak audio and audible alarms, total pressure, pressure reduction and the I/O board. Each
// runs its dialog or a scan slot and then brings the display and the scan back into step. The
// document owns it and routes the commands and their menu states to it; the settings they edit are
// the document's. It keeps the open library-search window and the channel dialog's auto-complete
// choice.
#pragma once

#include "model/KindTable.h"

#include <afxwin.h>

#include <cstdint>
#include <memory>

class CAnalogData;
class CDisplay;
class CLibrarySearchDlg;
class CScan;
class IDocRecords;
class IDocRoles;
class IDocShown;

class CScanCommands : public CCmdTarget
{
public:
    CScanCommands(IDocRecords& records, IDocShown& shown, IDocRoles& roles);
    CScanCommands(const CScanCommands&) = delete;
    CScanCommands& operator=(const CScanCommands&) = delete;

    void OnAnalogParameters();
    void OnUpdateAnalogParameters(CCmdUI* pCmdUI);
    void OnHistogramParameters();
    void OnUpdateHistogramParameters(CCmdUI* pCmdUI);
    void OnTableParameters();
    void OnUpdateTableParameters(CCmdUI* pCmdUI);
    void OnEditLeakScanParams();
    void OnUpdateLeakParameters(CCmdUI* pCmdUI);
    void OnLibraryParameters();
    void OnUpdateLibraryParameters(CCmdUI* pCmdUI);
    void OnScanLogging();
    void OnUpdateScanLogging(CCmdUI* pCmdUI);
    void OnOpenScanLogs();
    void OnUpdateOpenScanLogs(CCmdUI* pCmdUI);
    void OnSaveScanLogs();
    void OnUpdateSaveScanLogs(CCmdUI* pCmdUI);
    void OnBackgroundSetup();
    void OnUpdateBackgroundSetup(CCmdUI* pCmdUI);
    void OnAverageSetup();
    void OnUpdateAverageSetup(CCmdUI* pCmdUI);
    void OnAverageReset();
    void OnUpdateAverageReset(CCmdUI* pCmdUI);
    void OnToggleAveraging();
    void OnUpdateToggleAveraging(CCmdUI* pCmdUI);
    void OnNull();
    void OnUpdateNull(CCmdUI* pCmdUI);
    void OnRemoveNull();
    void OnUpdateRemoveNull(CCmdUI* pCmdUI);
    void OnAnalyze();
    void OnUpdateAnalyze(CCmdUI* pCmdUI);
    void OnAnalyzeSettings();
    void OnUpdateAnalyzeSettings(CCmdUI* pCmdUI);
    void OnLibrarySearch();
    void OnUpdateLibrarySearch(CCmdUI* pCmdUI);
    void OnLeakAudio();
    void OnUpdateLeakAudio(CCmdUI* pCmdUI);
    void OnAudibleAlarmSetup();
    void OnUpdateAudibleAlarm(CCmdUI* pCmdUI);
    void OnTotalPressure();
    void OnUpdateTotalPressure(CCmdUI* pCmdUI);
    void OnPressureReduction();
    void OnUpdatePressureReduction(CCmdUI* pCmdUI);
    void OnOutputCard();
    void OnUpdateOutputCard(CCmdUI* pCmdUI);
    void OnTableOutputChannels();
    void OnUpdateOutputChannels(CCmdUI* pCmdUI);
    void OnManualOutputChannels();
    void OnUpdateManualOutput(CCmdUI* pCmdUI);
    void OnUpdateScanPresent(CCmdUI* pCmdUI);
    void OnNoAction();
    void OnUpdateNoAction(CCmdUI* pCmdUI);
    // The open library-search window, or null.
    CLibrarySearchDlg* GetLibrarySearchDlg() const { return m_pLibrarySearchDlg.get(); }
    // Closes the library-search window (it reads the gas library, so it goes before the library).
    void CloseLibrarySearch() { m_pLibrarySearchDlg.reset(); }

    DECLARE_MESSAGE_MAP()

private:
    // After accepted scan parameters: the scan re-attached, the display rebuilt, background and
    // logging dropped, the library re-attached to a library half, the document modified.
    void ResyncScan();
    // With a table or P-vs-T half below, the table takes the spectrum's speed and the CEM state.
    void FollowSpectrumInTable(const CAnalogData& spectrum);
    // The library shown on the library half (or halves) of a split layout when items are navigated.
    void AttachLibraryToSplit(BOOL rebuild);
    // The analog and histogram parameter commands: the editor of the kind whose row names it, on
    // that row's records (both panes' where a split layout shows the kind twice).
    void EditSpectrumParameters(KindRow::Parameters editor);
    void UpdateSpectrumParameters(CCmdUI* pCmdUI, KindRow::Parameters editor);
    // The record of the library's mass range (the library row's).
    CAnalogData* LibrarySettings() const;

    CDisplay* Display() const;
    CScan* Scan() const;

    IDocRecords& m_records;
    IDocShown& m_shown;
    IDocRoles& m_roles;
    // The channel dialog's auto-complete choice, kept for the next time it opens (not stored).
    int32_t m_bChannelAutoComplete = 1;
    // The open library-search window (modeless), kept until its hidden window is noticed.
    struct LibrarySearchDeleter
    {
        void operator()(CLibrarySearchDlg* dlg) const;
    };
    std::unique_ptr<CLibrarySearchDlg, LibrarySearchDeleter> m_pLibrarySearchDlg;
};
