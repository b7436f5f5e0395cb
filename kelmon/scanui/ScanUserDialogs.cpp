/*
 * Carries out the scans' requests to the user through MFC: message boxes, the open, save and
 * folder dialogs, and the modal logging, tone and analysis dialogs. Each modal dialog is filled
 * from the caller's values, which are copied back only on OK. It also makes or refreshes the
 * modeless parameter and schedule dialogs a scan keeps. The scan's kind is looked up in the kind
 * table, whose row selects the dialog class. A dialog the scan already holds is reused and pointed
 * at the scan again rather than replaced.
 */
#include "scanui/ScanUserDialogs.h"

#include "analysis/Library.h"
#include "dialogs/BrowseFolderDlg.h"
#include "scanui/LeakAudioSetupDlg.h"
#include "scanui/LeakTestScheduleDlg.h"
#include "scanui/LeakTestSetupDlg.h"
#include "dialogs/ModifyAnalysisDlg.h"
#include "model/AnalogData.h"
#include "model/KindTable.h"
#include "foundation/AppUiState.h"
#include "head/Head.h"
#include "scanui/ChannelParameterDlg.h"
#include "scans/ChannelScan.h"
#include "scanui/DynamicLoggingDialog.h"
#include "scans/LeakScans.h"
#include "scanui/LoggingDialog.h"
#include "scans/PvsTScan.h"
#include "scanui/ScanParameterDlg.h"
#include "scanui/ScanPeriodDlg.h"
#include "scanui/ScanScheduleDlg.h"
#include "scans/ScanSite.h"
#include "scans/SpectrumScan.h"
#include "settings/AppSettings.h"

#include <afxdlgs.h>
#include <afxwin.h>

#include <cstring>

// ---- Messages ----------------------------------------------------------------------------------

int CScanUserDialogs::Tell(LPCTSTR text, UINT flags)
{
    return AfxMessageBox(text, flags);
}

int CScanUserDialogs::Tell(UINT textId, UINT flags)
{
    return AfxMessageBox(textId, flags);
}

void CScanUserDialogs::Warn(LPCTSTR text)
{
    // Unlike Tell, this box has no owner window and a fixed caption.
    MessageBox(nullptr, text, "Warning", MB_OK | MB_ICONEXCLAMATION);
}

// ---- Files and folders -------------------------------------------------------------------------

BOOL CScanUserDialogs::ChooseFile(BOOL open, LPCTSTR extension, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                                  CString& path)
{
    CFileDialog dialog(open, extension, fileName, flags, filter);
    // A name without a folder starts where File > Open and Save As do.
    const CString folder =
        (fileName == nullptr || std::strchr(fileName, '/') == nullptr) && AfxGetApp() != nullptr
            ? AfxGetApp()->GetFileDialogFolder()
            : CString();
    // An empty folder leaves the dialog's own default start.
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // path is written only on OK; on cancel the caller's string is left as it was.
    path = dialog.GetPathName();
    return TRUE;
}

BOOL CScanUserDialogs::ChooseSaveFolder(int& fileType, std::string& folder, BOOL& text)
{
    CBrowseFolderDlg dialog;
    // The caller's file type preselects the choice and is replaced by the user's on OK; text comes
    // out true only for kTypeAscii.
    dialog.m_nFileType = fileType;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileType = dialog.m_nFileType;
    folder = dialog.m_folder;
    text = fileType == CBrowseFolderDlg::kTypeAscii;
    return TRUE;
}

// ---- The parameter and schedule dialogs, as the kind's row of the table of kinds names them ----

namespace
{

void PrepareSpectrumParameters(CSpectrumScan& scan, int32_t mode)
{
    // The dialog is made once and kept by the scan; later calls only refresh it.
    if (!scan.GetParameterDialog())
        scan.SetParameterDialog(new CScanParameterDlg());
    auto* dlg = static_cast<CScanParameterDlg*>(scan.GetParameterDialog());
    // The caption, head limits and scan are set again on every call, so a changed title or head
    // shows the next time.
    if (CScanSite* site = scan.GetDocument())
        SetParameterCaptionSuffix(*dlg, site->GetTitle());
    if (CHead* head = scan.GetHead())
        dlg->SetHeadLimits(*head);
    dlg->SetScan(&scan, scan.GetAnalogData(), mode);
}

void PrepareChannelParameters(CChannelScan& scan)
{
    CScanSite* site = scan.GetDocument();
    if (!scan.GetParameterDialog())
    {
        auto* dlg = new CChannelParameterDlg();
        scan.SetParameterDialog(dlg);
        // Library gases are added only when the dialog is made, so later library changes don't
        // reach an existing dialog.
        if (CLibrary* library = site ? site->GetLibrary() : nullptr)
            dlg->AddLibraryGases(*library);
    }
    // The table and view window are set on every call; a scan without a site gives a null window.
    static_cast<CChannelParameterDlg*>(scan.GetParameterDialog())
        ->SetTable(scan.GetTable(), site ? site->GetViewWindow() : nullptr);
}

void PrepareLeakParameters(CLeakScans& scan)
{
    // Unlike the spectrum dialog, this dialog's caption suffix is set only when it is made.
    if (!scan.GetParameterDialog())
    {
        auto* dialog = new CLeakTestSetupDlg();
        if (CScanSite* site = scan.GetDocument())
            SetParameterCaptionSuffix(*dialog, site->GetTitle());
        scan.SetParameterDialog(dialog);
    }
    auto* dialog = static_cast<CLeakTestSetupDlg*>(scan.GetParameterDialog());
    // Without a head, the dialog keeps its previous mass range.
    if (scan.GetHead())
        dialog->m_nHighestMass = scan.GetHead()->GetMassRange();
    // The settings and display pointers are set again on every call.
    dialog->m_pSettings = scan.GetLeakData();
    dialog->m_pDisplay = scan.GetDisplay();
}

// The dialog given as a Dialog, or a new one, working on scan.
template <class Dialog> Dialog* PrepareSchedule(CScanScheduleDlgBase* dialog, CScan* scan)
{
    // A given dialog is cast without a check, so it must be one made for the same Dialog class.
    auto* prepared = dialog ? static_cast<Dialog*>(dialog) : new Dialog();
    prepared->m_pScan = scan;
    return prepared;
}

} // namespace

void CScanUserDialogs::PrepareParameterDialog(CScan& scan)
{
    const KindRow* row = KindTable::ByKind(scan.GetScanKind());
    // An unknown kind falls to the no-parameters case, so row is dereferenced only in cases
    // reached with a row.
    switch (row != nullptr ? row->parameters : KindRow::kNoParameters)
    {
    case KindRow::kAnalogParameters:
    case KindRow::kHistogramParameters:
        // The dynamic_cast turns a scan whose class doesn't match its row into a skip rather than
        // a bad cast.
        if (auto* spectrum = dynamic_cast<CSpectrumScan*>(&scan))
            PrepareSpectrumParameters(*spectrum, row->mode);
        break;
    case KindRow::kChannelParameters:
        if (auto* channels = dynamic_cast<CChannelScan*>(&scan))
            PrepareChannelParameters(*channels);
        break;
    case KindRow::kLeakParameters:
        if (auto* leak = dynamic_cast<CLeakScans*>(&scan))
            PrepareLeakParameters(*leak);
        break;
    case KindRow::kLibraryParameters: // the library runs no scan
    case KindRow::kNoParameters:
        break;
    }
}

void CScanUserDialogs::PrepareScheduleDialog(CScan& scan, CScan* owner)
{
    const KindRow* row = KindTable::ByKind(scan.GetScanKind());
    // For an unknown kind, the scan's schedule dialog is left as it is.
    if (row == nullptr)
        return;
    // A split layout passes itself as the owner: its rounds take no count of sweeps.
    const int32_t word = owner && owner != &scan ? CScanScheduleDlg::kKindWithoutNScans : row->scheduleWord;
    auto* held = static_cast<CScanScheduleDlgBase*>(scan.GetScheduleDialog());
    // The dialog works on the owner when one is given, so its Apply writes the owner's schedule.
    CScanScheduleDlgBase* dialog = PrepareScheduleDialogOf(row->schedule, held, owner ? owner : &scan, word);
    // The scan is told only when a new dialog was made or the row's schedule gave none.
    if (dialog != held)
        scan.SetScheduleDialog(dialog);
}

CScanScheduleDlgBase* PrepareScheduleDialogOf(KindRow::Schedule schedule, CScanScheduleDlgBase* dialog,
                                              CScan* scan, int32_t kindWord)
{
    switch (schedule)
    {
    case KindRow::kPeriodSchedule:
        return PrepareSchedule<CScanPeriodDlg>(dialog, scan);
    case KindRow::kLeakSchedule:
        return PrepareSchedule<CLeakTestScheduleDlg>(dialog, scan);
    case KindRow::kScanSchedule:
    {
        CScanScheduleDlg* prepared = PrepareSchedule<CScanScheduleDlg>(dialog, scan);
        // Only a new dialog takes kindWord; a reused one keeps the word it was made with.
        if (dialog == nullptr)
            prepared->m_nKindValue = kindWord;
        return prepared;
    }
    case KindRow::kNoSchedule:
        break;
    }
    // Reached only for kNoSchedule, which gets no dialog.
    return nullptr;
}

// ---- Modal dialogs -----------------------------------------------------------------------------

INT_PTR CScanUserDialogs::EditScanLogging(CWnd* parent, CScanLogSettings& settings, LPCTSTR caption,
                                          std::string& folder)
{
    CLoggingDialog dialog(parent);
    // The dialog lives on the stack for the call; Edit's result is returned as it is.
    return dialog.Edit(settings, caption, folder);
}

INT_PTR CScanUserDialogs::EditTextLogging(CWnd* parent, int layoutMode, CScanLogSettings& settings,
                                          LPCTSTR caption, std::string& folder)
{
    CDynamicLoggingDialog dialog(parent);
    // The layout mode is set before Edit runs the dialog.
    dialog.m_nLayoutMode = layoutMode;
    return dialog.Edit(settings, caption, folder);
}

BOOL CScanUserDialogs::EditTone(int& enabled, int& pitchMode, float& minimum, float& maximum)
{
    CLeakAudioSetupDlg dialog;
    // The caller's values go in; the references change only on OK.
    dialog.m_bEnabled = enabled;
    dialog.m_fMaximum = maximum;
    dialog.m_fMinimum = minimum;
    dialog.m_nPitchMode = pitchMode;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    enabled = dialog.m_bEnabled;
    pitchMode = dialog.m_nPitchMode;
    minimum = dialog.m_fMinimum;
    maximum = dialog.m_fMaximum;
    return TRUE;
}

void CScanUserDialogs::SelectAnalysisGases(CWnd* parent, CLibrary* library, CScanLogSettings& logSettings)
{
    CAppSettings* settings = CAppSettings::GetInstance();
    CModifyAnalysisDlg dlg(parent);
    // kListSize entries are copied each way, so m_analyzeGas must hold at least that many.
    for (int i = 0; i < CModifyAnalysisDlg::kListSize; ++i)
        dlg.m_gasList[i] = settings->m_analyzeGas[i].c_str();
    dlg.m_pLibrary = library;
    dlg.m_bLogging = settings->m_analyzeLogging ? 1 : 0;
    dlg.m_strFolder = settings->m_logDir[CAppSettings::LOGDIR_ANALYZE].c_str();
    dlg.m_strFileName = logSettings.m_fileName;
    dlg.m_nNameRule = logSettings.m_nameRule;
    // The start folder is read from the shared UI state; nothing here writes it back.
    dlg.m_startFolder = CAppUiState::GetInstance()->m_lastFolder;
    // Cancel leaves both the settings and the log settings as they were.
    if (dlg.DoModal() != IDOK)
        return;
    // Only the settings in memory change; nothing here writes them to the registry.
    for (int i = 0; i < CModifyAnalysisDlg::kListSize; ++i)
        settings->m_analyzeGas[i] = static_cast<LPCTSTR>(dlg.m_gasList[i]);
    settings->m_analyzeLogging = dlg.m_bLogging ? 1 : 0;
    settings->m_logDir[CAppSettings::LOGDIR_ANALYZE] = static_cast<LPCTSTR>(dlg.m_strFolder);
    logSettings.m_fileName = dlg.m_strFileName;
    logSettings.m_nameRule = dlg.m_nNameRule;
}
