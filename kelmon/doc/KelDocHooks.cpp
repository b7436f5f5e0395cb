// The document's small forwarders through which the view and the main frame's relays reach the
// current scan, the current display and the gas library's dialog. Each does nothing when its
// target is missing.
#include "doc/KindsShown.h"
#include "doc/KelDoc.h"

#include "analysis/Library.h"
#include "dialogs/BaseParameterDlg.h"
#include "dialogs/BaseScheduleDlg.h"
#include "displays/Display.h"
#include "head/Head.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "scans/ScanDialog.h"

int CKelDoc::IsHeadOnline()
{
    CHead* head = GetHead();
    return head != nullptr && head->IsOnline() ? 1 : 0;
}

void CKelDoc::RequestAveragingReset()
{
    if (m_pScan)
        m_pScan->RequestAveragingReset();
}

void CKelDoc::CloseAnalysis()
{
    if (m_pScan)
        m_pScan->CloseAnalysis();
}

void CKelDoc::UpdateAnalysis()
{
    if (m_pScan)
        m_pScan->UpdateAnalysis();
}

int CKelDoc::GetScanMode()
{
    return GetCurrentScanMode();
}

void CKelDoc::OnChartKeyDown(int key, int repeat, int flags)
{
    if (m_pCurrentDisplay != nullptr)
        m_pCurrentDisplay->OnChartKeyDown(key, repeat, flags);
}

CBaseParameterDlg* CKelDoc::GetParameterDialog()
{
    return m_pScan ? dynamic_cast<CBaseParameterDlg*>(m_pScan->GetParameterDialog()) : nullptr;
}

CBaseScheduleDlg* CKelDoc::GetScheduleDialog()
{
    return m_pScan ? dynamic_cast<CBaseScheduleDlg*>(m_pScan->GetScheduleDialog()) : nullptr;
}

void CKelDoc::ShowParameterWindow(int show)
{
    bool expanded = false;
    if (m_pScan)
    {
        m_pScan->ShowParameterWindow(show);
        if (m_pScan->IsRunning() || (m_scanControl.IsRepeating() && show))
        {
            m_pScan->EnableParameterDialog(0);
            m_pScan->EnableScheduleDialog(0);
        }
        expanded = m_pScan->GetParameterDialog() != nullptr && m_pScan->GetParameterDialog()->IsExpanded();
    }
    if (m_modes.IsLibraryDialogOpen() && m_pLibrary)
    {
        if (expanded && show)
            m_pLibrary->ShowParameterDlg(1);
        else
            m_pLibrary->ShowParameterDlg(m_pScan && !expanded ? 0 : show);
    }
}

void CKelDoc::ApplyParameters()
{
    if (m_pScan && !m_pScan->IsRunning() && !m_scanControl.IsRepeating())
    {
        m_pScan->ApplyParameters();
        SetModifiedFlag(TRUE);
    }
    if (m_modes.IsLibraryDialogOpen() && m_pLibrary)
        m_pLibrary->ApplyScanParameters();
}

void CKelDoc::ShowScheduleWindow(int show)
{
    if (!m_pScan)
        return;
    m_pScan->ShowScheduleWindow(show);
    if (m_pScan->IsRunning() || (m_scanControl.IsRepeating() && show))
        m_pScan->EnableScheduleDialog(0);
}

void CKelDoc::ApplySchedule()
{
    if (m_pScan && !m_pScan->IsRunning() && !m_scanControl.IsRepeating())
    {
        m_pScan->ApplySchedule();
        SetModifiedFlag(TRUE);
    }
}

void CKelDoc::OnGroupActivate(int parameterShown, int scheduleShown)
{
    if (m_pScan)
        m_pScan->RestoreDialogs(parameterShown, scheduleShown);
    if (m_modes.IsLibraryDialogOpen() && m_pLibrary)
        m_pLibrary->ActivateParameterDlg(parameterShown);
}

void CKelDoc::OnGroupDeactivate()
{
    if (m_pScan)
        m_pScan->HideDialogs();
    if (m_modes.IsLibraryDialogOpen() && m_pLibrary)
        m_pLibrary->HideParameterDlg();
}

void CKelDoc::ShowInitialDisplay()
{
    if (!m_bOpenedFromFile)
    {
        // The analog mode is the new document's default; its command builds display and scan.
        RunCommand(ID_MODE_ANALOG);
        return;
    }
    CDisplay* display = m_pCurrentDisplay;
    if (display == nullptr)
        return;
    display->SetDocument(this);
    display->BuildPage();
    display->ShowScanData(nullptr);
    display->FullScale();
    if (m_pScan)
    {
        // The scan of a split layout with the library below stays on the upper pane.
        const bool onPane = HasPanes(display) && !KindTable::HasPanes(m_pScan->GetScanKind());
        m_pScan->SetDisplay(onPane ? display->GetPane(0) : display);
        m_pScan->ShowCaption(m_pScan->IsCaptionShown());
    }
    if (m_pLibrary && HasPanes(display) && m_pLibrary->GetDisplay() != nullptr)
        m_pLibrary->SetDisplay(m_pLibrary->GetDisplay()); // the library's pane shows its gas again
}

BOOL CKelDoc::TakePlaceFromDefaults()
{
    const BOOL fromDefaults = m_bPlaceFromDefaults;
    m_bPlaceFromDefaults = 0;
    return fromDefaults;
}

void CKelDoc::GetCursorStyle(int* colour, int* width, int* style) const
{
    *colour = m_tailWords.cursor.colour;
    *width = m_tailWords.cursor.width;
    *style = m_tailWords.cursor.style;
}

CView* CKelDoc::GetDisplayView() const
{
    POSITION pos = GetFirstViewPosition();
    return pos != nullptr ? GetNextView(pos) : nullptr;
}
