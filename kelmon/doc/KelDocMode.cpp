// The Mode commands: the display and the scan of the document are replaced by the pair of one mode.
// Every scanning mode goes through SwitchMode; what a mode builds comes from its row of the mode
// table, and a mode without a row makes nothing. The library mode shows the gas library and runs no
// scan.
#include "analysis/Library.h"
#include "displays/Display.h"
#include "doc/AnalogData.h"
#include "doc/KelDoc.h"
#include "doc/LeakData.h"
#include "doc/ModeTable.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "scans/Table.h"

namespace
{

// The display kind code each mode shows (0: none yet).
int DisplayKindOf(int mode)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    return row != nullptr ? row->kind : 0;
}

// A display whose page could not be made in the document's view is of no use.
CDisplay* KeepIfBuilt(CDisplay* display)
{
    if (display != nullptr && display->GetPage() == nullptr)
    {
        delete display;
        return nullptr;
    }
    return display;
}

} // namespace

CObject* CKelDoc::GetModeSettings(const DisplayMode& row) const
{
    switch (row.settings)
    {
    case DisplayMode::kAnalogRecord:
        return GetAnalogSettings(row.analogIndex);
    case DisplayMode::kTableRecord:
        return m_pTable.get();
    case DisplayMode::kLeakRecord:
        return m_pLeakData.get();
    default:
        return nullptr;
    }
}

CDisplay* CKelDoc::MakeModeDisplay(int mode)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    if (row == nullptr || row->makeDisplay == nullptr)
        return nullptr;
    return KeepIfBuilt(row->makeDisplay(GetModeSettings(*row), 0, this));
}

CScan* CKelDoc::MakeModeScan(int mode, CDisplay* display)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    if (row == nullptr || row->makeScan == nullptr)
        return nullptr;
    return row->makeScan(GetModeSettings(*row), m_pHead, display);
}

CDisplay* CKelDoc::MakeSplitPane(int32_t code, CObject* settings, int position)
{
    const DisplayMode* row = ModeTable::ByMode(code);
    if (row == nullptr || !row->splitPane || row->makeDisplay == nullptr)
        return nullptr;
    return row->makeDisplay(settings, position, this);
}

void CKelDoc::DropLibraryDialog()
{
    if (m_bLibraryDlgOpen && m_pLibrary)
        m_pLibrary->DestroyParameterDlg();
}

void CKelDoc::ClearTableCoupling()
{
    if (m_pTable)
        m_pTable->m_bAnalogCoupled = 0;
}

bool CKelDoc::LeaveCurrentDisplay(int kind, bool clearCoupling)
{
    if (m_pCurrentDisplay == nullptr)
        return true;
    if (m_pCurrentDisplay->GetKind() == kind)
        return false;
    // A start, step or stop still queued for the port counts as a scan running: the display and
    // scan those tasks use must outlive them.
    if ((m_pScan && m_pScan->IsRunning()) || m_bRepeatTimer || m_nLiveTasks > 0)
    {
        // The stop is only asked for: the user gives the command again once the scan stopped.
        if (AfxMessageBox(IDS_STOP_SCAN_FIRST, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            OnScanStopNow();
        return false;
    }
    if (clearCoupling)
        ClearTableCoupling();
    SetCurrentScan(nullptr);
    m_pCurrentDisplay->SavePlacement();
    LeaveSplitLayout();
    return true;
}

CDisplay* CKelDoc::ShowModeDisplay(int mode)
{
    const int kind = DisplayKindOf(mode);
    CDisplay* target = GetDisplayOfKind(kind);
    if (target == nullptr)
    {
        target = MakeModeDisplay(mode);
        if (target == nullptr)
        {
            AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
            return nullptr;
        }
        SetDisplayOfKind(target);
    }
    if (m_pCurrentDisplay != nullptr && m_pCurrentDisplay != target)
        m_pCurrentDisplay->Show(0);
    m_pCurrentDisplay = target;
    target->RestorePlacement();
    target->Show(1);
    return target;
}

void CKelDoc::SwitchMode(int mode)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    if (m_bModeSwitchLock || row == nullptr)
        return;
    const bool dropFirst = row->dropsLibraryDialogFirst;
    if (dropFirst)
        DropLibraryDialog();
    if (m_bPeakTuning)
    {
        AfxMessageBox("You must exit the Peak Tuning \nprocedure before proceeding", MB_ICONINFORMATION);
        return;
    }
    if (!dropFirst)
        DropLibraryDialog();
    // Building the pair touches the settings; the switch itself is no change of the document.
    const BOOL modified = IsModified();
    if (!LeaveCurrentDisplay(row->kind, row->clearsCouplingFirst))
        return;
    CDisplay* target = ShowModeDisplay(mode);
    if (target == nullptr)
    {
        SetModifiedFlag(modified);
        return;
    }
    CScan* scan = MakeModeScan(mode, target);
    if (scan == nullptr)
    {
        SetModifiedFlag(modified);
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return;
    }
    SetCurrentScan(scan);
    m_nMode = mode;
    m_nSecondMode = kNoSplit;
    if (!row->clearsCouplingFirst)
        ClearTableCoupling();
    scan->AttachDocument(this);
    scan->SetIoBoardSignal(m_pIoBoard.get());
    scan->ShowParameterDialog();
    scan->ShowScheduleDialog(nullptr);
    SetModifiedFlag(modified);
    m_bLibraryDlgOpen = 0;
    if (HWND view = GetActiveViewWindow())
        ::SetFocus(view);
}

void CKelDoc::OnModeLibrary()
{
    if (m_bModeSwitchLock)
        return;
    CLibrary* library = EnsureGasLibrary();
    if (library == nullptr)
        return;
    library->SetRangeSettings(GetAnalogSettings(4));
    if (m_bPeakTuning)
    {
        AfxMessageBox("You must exit the Peak Tuning \nprocedure before proceeding", MB_ICONINFORMATION);
        return;
    }
    const BOOL modified = IsModified();
    if (!LeaveCurrentDisplay(DisplayKindOf(kModeLibrary), false))
        return;
    CDisplay* display = ShowModeDisplay(kModeLibrary);
    if (display == nullptr)
    {
        SetModifiedFlag(modified);
        return;
    }
    library->SetDisplay(display);
    m_nMode = kModeLibrary;
    m_nSecondMode = kNoSplit;
    ClearTableCoupling();
    library->OpenParameterDlg();
    SetModifiedFlag(modified);
    m_bLibraryDlgOpen = 1;
    if (HWND view = GetActiveViewWindow())
        ::SetFocus(view);
}

// clang-format off
void CKelDoc::OnModeAnalog() { SwitchMode(kModeAnalog); }
void CKelDoc::OnModeHistogram() { SwitchMode(kModeHistogram); }
void CKelDoc::OnModeTable() { SwitchMode(kModeTable); }
void CKelDoc::OnModePvsT() { SwitchMode(kModePvsT); }
void CKelDoc::OnModeLeakTest() { SwitchMode(kModeLeakTest); }
void CKelDoc::OnModeAnnunciator() { SwitchMode(kModeAnnunciator); }
// clang-format on

namespace
{
// A Mode item is checked while the current display is of the mode's kind.
void CheckModeItem(CCmdUI* pCmdUI, const CDisplay* current, int mode)
{
    const int kind = DisplayKindOf(mode);
    pCmdUI->SetCheck(current != nullptr && kind != 0 && current->GetKind() == kind ? 1 : 0);
}
} // namespace

void CKelDoc::OnUpdateModeAnalog(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModeAnalog);
}

void CKelDoc::OnUpdateModeHistogram(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModeHistogram);
}

void CKelDoc::OnUpdateModeTable(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModeTable);
}

void CKelDoc::OnUpdateModePvsT(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModePvsT);
}

void CKelDoc::OnUpdateModeLeakTest(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModeLeakTest);
}

void CKelDoc::OnUpdateModeAnnunciator(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModeAnnunciator);
}

void CKelDoc::OnUpdateModeLibrary(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, m_pCurrentDisplay, kModeLibrary);
}
