#include "doc/GraphCommands.h"

#include "doc/KindsShown.h"
#include "doc/KelDoc.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"

#include "analysis/Library.h"
#include "dialogs/LineParametersDlg.h"
#include "dialogs/PrintingOptionsDlg.h"
#include "displays/Display.h"
#include "displays/DisplayAlarmLines.h"
#include "displays/DisplayLegend.h"
#include "KelMessages.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "dialogs/GlobalUnitsDlg.h"
#include "model/Units.h"

#include <plotkit.h>

namespace
{

// A command that changes the current display: nothing without one; the document is modified.
template <class F> void ChangeDisplay(CKelDoc& doc, F&& change)
{
    if (doc.m_pCurrentDisplay == nullptr)
        return;
    change(*doc.m_pCurrentDisplay);
    doc.SetModifiedFlag(TRUE);
}

} // namespace

// ---- File

void CGraphCommands::OnFileSaveAscii()
{
    if (m_doc.m_pCurrentDisplay == nullptr || !m_doc.GetCurrentScan())
        return;
    m_doc.GetCurrentScan()->ExportAscii();
}

void CGraphCommands::OnUpdateFileSaveAscii(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && m_doc.GetCurrentScan());
}

void CGraphCommands::OnFileSaveMetafile()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->SavePageMetafile();
}

void CGraphCommands::OnUpdateFileSaveMetafile(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr);
}

void CGraphCommands::OnFilePrintGraph()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    // The mode commands wait while the page is printed.
    m_doc.m_bModeSwitchLock = 1;
    m_doc.m_pCurrentDisplay->PrintPage();
    m_doc.m_bModeSwitchLock = 0;
}

void CGraphCommands::OnFilePrinterSetup()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->PrinterSetup();
}

void CGraphCommands::OnFilePrintOptions()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    CPrintingOptionsDlg dlg(AfxGetMainWnd());
    dlg.m_nStyle = m_doc.m_nPrintingStyle;
    dlg.m_fLeft = m_doc.m_fPrintLeft * 100.0f;
    dlg.m_fTop = m_doc.m_fPrintTop * 100.0f;
    dlg.m_bWindowBackground = m_doc.m_printFlags[0];
    dlg.m_bPlotBackground = m_doc.m_printFlags[1];
    dlg.m_bBorders = m_doc.m_printFlags[2];
    if (dlg.DoModal() != IDOK)
        return;
    m_doc.m_fPrintLeft = dlg.m_fLeft * 0.01f;
    m_doc.m_fPrintTop = dlg.m_fTop * 0.01f;
    m_doc.m_nPrintingStyle = dlg.m_nStyle;
    m_doc.m_printFlags[0] = dlg.m_bWindowBackground;
    m_doc.m_printFlags[1] = dlg.m_bPlotBackground;
    m_doc.m_printFlags[2] = dlg.m_bBorders;
    m_doc.SetModifiedFlag(TRUE);
    // The charting library starts with the first chart page; until then there is nothing to print.
    if (m_doc.m_pCurrentDisplay->GetPage() == nullptr)
        return;
    // Style 0 fits the page, 1 keeps the aspect ratio, 2 prints at the fonts' sizes.
    const BOOL keepAspect = m_doc.m_nPrintingStyle == 0 ? 0 : 1;
    const int code = m_doc.m_nPrintingStyle == 2 ? 2 : 1;
    WGSetPrintOptions(m_doc.m_printFlags[0], m_doc.m_printFlags[1], m_doc.m_printFlags[2], keepAspect, code,
                      m_doc.m_fPrintLeft, m_doc.m_fPrintTop);
}

void CGraphCommands::OnFileDefaultLayout()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.StoreDefaults();
}

// ---- Edit

void CGraphCommands::OnEditCopyGraph()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->CopyPage();
}

void CGraphCommands::OnEditClearData()
{
    ChangeDisplay(m_doc, [](CDisplay& display) { display.ClearData(); });
}

void CGraphCommands::OnUpdateEditClearData(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && m_doc.GetCurrentScan() && !m_doc.IsScanBusy());
}

// ---- View

void CGraphCommands::OnViewZoomIn()
{
    ChangeDisplay(m_doc, [](CDisplay& display) { display.Zoom(0.5f); });
}

void CGraphCommands::OnViewZoomOut()
{
    ChangeDisplay(m_doc, [](CDisplay& display) { display.Zoom(2.0f); });
}

// Zooming is always offered: a kind without an axis to zoom (no kOfferZoom) leaves it idle.
void CGraphCommands::OnUpdateViewZoom(CCmdUI* /*pCmdUI*/) {}

void CGraphCommands::OnViewPanLeft()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->PanLeft(0.5f);
}

void CGraphCommands::OnViewPanRight()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->PanRight(0.5f);
}

void CGraphCommands::OnViewFullScale()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->FullScale();
}

void CGraphCommands::OnUpdateViewFullScale(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr);
}

void CGraphCommands::OnViewNextItem()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    if (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->IsViewingLog())
        m_doc.GetCurrentScan()->ViewLogScan(1);
    if (m_doc.m_bItemNavigation && m_doc.GetLibrary())
        m_doc.GetLibrary()->NextGas();
}

void CGraphCommands::OnViewPrevItem()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    if (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->IsViewingLog())
        m_doc.GetCurrentScan()->ViewLogScan(2);
    if (m_doc.m_bItemNavigation && m_doc.GetLibrary())
        m_doc.GetLibrary()->PreviousGas();
}

void CGraphCommands::OnUpdateViewNextItem(CCmdUI* pCmdUI)
{
    if (m_doc.m_pCurrentDisplay == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    const bool libraryShown = Offers(m_doc, kOfferLibraryItems);
    if (m_doc.GetLibrary() && m_doc.GetLibrary()->IsLoaded() && libraryShown)
    {
        m_doc.m_bItemNavigation = 1;
        pCmdUI->Enable(TRUE);
        return;
    }
    m_doc.m_bItemNavigation = 0;
    pCmdUI->Enable(m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->IsViewingLog());
}

void CGraphCommands::OnUpdateViewPrevItem(CCmdUI* pCmdUI)
{
    if (m_doc.m_pCurrentDisplay == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    const bool libraryShown = Offers(m_doc, kOfferLibraryItems);
    pCmdUI->Enable((m_doc.GetLibrary() && m_doc.GetLibrary()->IsLoaded() && libraryShown) ||
                   (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->IsViewingLog()));
}

void CGraphCommands::OnViewLegends()
{
    if (auto* legend = dynamic_cast<IDisplayLegend*>(m_doc.m_pCurrentDisplay))
        legend->ToggleLegend(legend->IsLegendShown() ? 0 : 1);
}

void CGraphCommands::OnUpdateViewLegends(CCmdUI* pCmdUI)
{
    auto* legend = dynamic_cast<IDisplayLegend*>(m_doc.m_pCurrentDisplay);
    if (legend != nullptr && Offers(m_doc, kOfferLegend))
    {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(legend->IsLegendShown() ? 1 : 0);
        return;
    }
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
}

// ---- Graph: scale and units

void CGraphCommands::OnGraphAutoScale()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->AutoScale();
}

void CGraphCommands::OnUpdateGraphAutoScale(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Offers(m_doc, kOfferAutoScale) && m_doc.m_pCurrentDisplay->IsAutoScale());
}

void CGraphCommands::OnGraphUnits()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    if (m_doc.IsScanBusy())
    {
        m_doc.OfferStopScan();
        return;
    }
    if (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->IsViewingLog())
    {
        AfxMessageBox(IDS_NO_UNITS_WHILE_VIEWING_LOG, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_doc.GetUnits() || !EditGlobalUnits(*m_doc.GetUnits(), AfxGetMainWnd()))
        return;

    if (m_doc.GetTable())
        m_doc.GetTable()->ConvertPressures();
    if (m_doc.GetLeakData())
        m_doc.GetLeakData()->ConvertUnits();
    for (int i = 0; i < CKelDoc::kAnalogSettings; ++i)
        if (CAnalogData* settings = m_doc.GetAnalogSettings(i))
            settings->ConvertPressures();

    // Hidden displays take the new unit when they are shown again; the table's values were
    // converted in place.
    int kinds = 0;
    const KindRow* rows = KindTable::Rows(&kinds);
    for (int i = 0; i < kinds; ++i)
        if (CDisplay* display = rows[i].Offers(kOfferUnits) ? m_doc.GetDisplayOfKind(rows[i].kind) : nullptr)
            display->m_bUnitsPending = 1;
    m_doc.m_pCurrentDisplay->OnUnitsChanged(1);
    m_doc.m_pCurrentDisplay->m_bUnitsPending = 0;

    const KindRow* inForce = KindTable::ByMode(m_doc.m_nMode);
    if (inForce != nullptr && inForce->Offers(kOfferLibraryItems) && m_doc.GetLibrary())
        m_doc.GetLibrary()->ShowGas(nullptr);
    m_doc.SetModifiedFlag(TRUE);
}

void CGraphCommands::OnUpdateGraphUnits(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && m_doc.GetCurrentScan() && !m_doc.IsScanBusy());
}

void CGraphCommands::OnGraphLinear()
{
    ChangeDisplay(m_doc, [](CDisplay& display) { display.SetLogScale(0); });
}

void CGraphCommands::OnGraphLog()
{
    ChangeDisplay(m_doc, [](CDisplay& display) { display.SetLogScale(1); });
}

void CGraphCommands::OnGraphToggleLog()
{
    ChangeDisplay(m_doc, [](CDisplay& display) { display.SetLogScale(display.IsLogScale() ? 0 : 1); });
}

// Linear and Log are checked by the display's scale; the table and panel have no scale to choose.
void CGraphCommands::OnUpdateGraphLinear(CCmdUI* pCmdUI)
{
    if (m_doc.m_pCurrentDisplay == nullptr || !Offers(m_doc, kOfferLogScale))
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_doc.m_pCurrentDisplay->IsLogScale() == 0 ? 1 : 0);
}

void CGraphCommands::OnUpdateGraphLog(CCmdUI* pCmdUI)
{
    if (m_doc.m_pCurrentDisplay == nullptr || !Offers(m_doc, kOfferLogScale))
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_doc.m_pCurrentDisplay->IsLogScale() == 1 ? 1 : 0);
}

// ---- Graph: chart editors

void CGraphCommands::OnGraphYAxis()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditYAxis();
}

void CGraphCommands::OnGraphYAxisLabels()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditYAxisLabels();
}

void CGraphCommands::OnGraphXAxis()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditXAxis();
}

void CGraphCommands::OnGraphXAxisLabels()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditXAxisLabels();
}

void CGraphCommands::OnGraphTitleText()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditTitleText();
}

// The axis editors (and the title text) need axes: not the table, the panel or the split layout.
void CGraphCommands::OnUpdateGraphAxis(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && Offers(m_doc, kOfferAxisEditors));
}

void CGraphCommands::OnGraphTitle()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditGraphTitle();
}

void CGraphCommands::OnGraphTraces()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditTraces();
}

void CGraphCommands::OnUpdateGraphTitle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && Offers(m_doc, kOfferTitle));
}

void CGraphCommands::OnGraphAlarmLines()
{
    if (auto* lines = dynamic_cast<IDisplayAlarmLines*>(m_doc.m_pCurrentDisplay))
        lines->EditAlarmLines();
}

void CGraphCommands::OnUpdateGraphAlarmLines(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && Offers(m_doc, kOfferAlarmLines));
}

void CGraphCommands::OnGraphWindowBackground()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditWindowBackground();
}

void CGraphCommands::OnUpdateGraphWindowBackground(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && Offers(m_doc, kOfferWindowBackground));
}

void CGraphCommands::OnGraphGraphBackground()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->EditGraphBackground();
}

void CGraphCommands::OnUpdateGraphGraphBackground(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && Offers(m_doc, kOfferGraphBackground));
}

void CGraphCommands::OnGraphTimeStamp()
{
    if (m_doc.m_pCurrentDisplay == nullptr || !m_doc.GetCurrentScan())
        return;
    m_doc.GetCurrentScan()->ShowCaption(m_doc.GetCurrentScan()->IsCaptionShown() ? 0 : 1);
}

void CGraphCommands::OnUpdateGraphTimeStamp(CCmdUI* pCmdUI)
{
    const bool stamped = Offers(m_doc, kOfferTimeStamp);
    // The stamp is the scan's: without one there is nothing to show.
    if (m_doc.m_pCurrentDisplay == nullptr || !m_doc.GetCurrentScan() || !stamped)
    {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetCheck(0);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_doc.GetCurrentScan()->IsCaptionShown() ? 1 : 0);
}

void CGraphCommands::OnGraphRedraw()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->Redraw();
}

void CGraphCommands::OnUpdateGraphRedraw(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr);
}

// ---- Cursor

void CGraphCommands::OnUtilCursor()
{
    if (m_doc.m_pCurrentDisplay != nullptr)
        m_doc.m_pCurrentDisplay->ToggleCursor();
}

void CGraphCommands::OnUpdateUtilCursor(CCmdUI* pCmdUI)
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    pCmdUI->Enable(Offers(m_doc, kOfferCursor));
    pCmdUI->SetCheck(CDisplay::s_bCursorShownGlobal ? 1 : 0);
}

void CGraphCommands::OnUtilCursorProperties()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    CLineParametersDlg dlg(AfxGetMainWnd());
    dlg.m_nColour = m_doc.m_nCursorColor;
    dlg.m_nStyle = m_doc.m_nCursorType;
    dlg.m_nWidth = m_doc.m_nCursorWidth;
    if (dlg.DoModal() != IDOK)
        return;
    m_doc.m_nCursorColor = dlg.m_nColour;
    m_doc.m_nCursorType = dlg.m_nStyle;
    m_doc.m_nCursorWidth = dlg.m_nWidth;
    m_doc.m_pCurrentDisplay->SetCursorProperties();
    m_doc.SetModifiedFlag(TRUE);
}

void CGraphCommands::OnUpdateUtilCursorProperties(CCmdUI* pCmdUI)
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    pCmdUI->Enable(Offers(m_doc, kOfferCursor));
}

// ---- History (the P-vs-T and leak displays keep one)

namespace
{
// The main frame's scan bar, when it has a window, puts its history scroll bar at the newest data
// the display shows now.
void ResetScanBar()
{
    if (CWnd* frame = AfxGetMainWnd())
        if (HWND bar = ::GetDlgItem(frame->GetSafeHwnd(), IDW_SCAN_BAR))
            ::SendMessage(bar, WM_KEL_SETUPHISTORYSCROLL, 0, 0);
}
} // namespace

void CGraphCommands::OnHistoryResume()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    m_doc.m_pCurrentDisplay->ResumeScrolling();
    // Live again: the thumb goes back to the right end, where the newest samples are.
    ResetScanBar();
}

void CGraphCommands::OnHistoryShow()
{
    if (m_doc.m_pCurrentDisplay == nullptr)
        return;
    m_doc.m_pCurrentDisplay->ShowHistory(0, 0);
    ResetScanBar();
}

void CGraphCommands::OnUpdateHistory(CCmdUI* pCmdUI)
{
    const bool hasHistory = Offers(m_doc, kOfferHistory);
    pCmdUI->Enable(m_doc.m_pCurrentDisplay != nullptr && hasHistory &&
                   m_doc.m_pCurrentDisplay->IsHistoryShown());
}

// Showing the history is always offered.
void CGraphCommands::OnUpdateHistoryShow(CCmdUI* /*pCmdUI*/) {}

// The commands it takes, with their menu states; the document routes them here.
BEGIN_MESSAGE_MAP(CGraphCommands, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE_ASCII, OnFileSaveAscii)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_ASCII, OnUpdateFileSaveAscii)
ON_COMMAND(ID_FILE_SAVE_METAFILE, OnFileSaveMetafile)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_METAFILE, OnUpdateFileSaveMetafile)
ON_COMMAND(ID_FILE_PRINT_GRAPH, OnFilePrintGraph)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrinterSetup)
ON_COMMAND(ID_FILE_PRINT_OPTIONS, OnFilePrintOptions)
ON_COMMAND(ID_FILE_DEFAULT_LAYOUT, OnFileDefaultLayout)
ON_COMMAND(ID_EDIT_COPY_GRAPH, OnEditCopyGraph)
ON_COMMAND(ID_EDIT_CLEAR_DATA, OnEditClearData)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_DATA, OnUpdateEditClearData)
ON_COMMAND(ID_VIEW_ZOOM_IN, OnViewZoomIn)
ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_IN, OnUpdateViewZoom)
ON_COMMAND(ID_VIEW_ZOOM_OUT, OnViewZoomOut)
ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_OUT, OnUpdateViewZoom)
ON_COMMAND(IDC_SCANBAR_ZOOM_IN, OnViewZoomIn)
ON_UPDATE_COMMAND_UI(IDC_SCANBAR_ZOOM_IN, OnUpdateViewZoom)
ON_COMMAND(IDC_SCANBAR_ZOOM_OUT, OnViewZoomOut)
ON_UPDATE_COMMAND_UI(IDC_SCANBAR_ZOOM_OUT, OnUpdateViewZoom)
ON_COMMAND(ID_VIEW_PAN_LEFT, OnViewPanLeft)
ON_COMMAND(ID_VIEW_PAN_RIGHT, OnViewPanRight)
ON_COMMAND(ID_VIEW_FULL_SCALE, OnViewFullScale)
ON_UPDATE_COMMAND_UI(ID_VIEW_FULL_SCALE, OnUpdateViewFullScale)
ON_COMMAND(ID_VIEW_NEXT_ITEM, OnViewNextItem)
ON_UPDATE_COMMAND_UI(ID_VIEW_NEXT_ITEM, OnUpdateViewNextItem)
ON_COMMAND(ID_VIEW_PREV_ITEM, OnViewPrevItem)
ON_UPDATE_COMMAND_UI(ID_VIEW_PREV_ITEM, OnUpdateViewPrevItem)
ON_COMMAND(ID_VIEW_LEGENDS, OnViewLegends)
ON_UPDATE_COMMAND_UI(ID_VIEW_LEGENDS, OnUpdateViewLegends)
ON_COMMAND(ID_GRAPH_AUTOSCALE, OnGraphAutoScale)
ON_UPDATE_COMMAND_UI(ID_GRAPH_AUTOSCALE, OnUpdateGraphAutoScale)
ON_COMMAND(ID_GRAPH_UNITS, OnGraphUnits)
ON_UPDATE_COMMAND_UI(ID_GRAPH_UNITS, OnUpdateGraphUnits)
ON_COMMAND(ID_GRAPH_LINEAR, OnGraphLinear)
ON_UPDATE_COMMAND_UI(ID_GRAPH_LINEAR, OnUpdateGraphLinear)
ON_COMMAND(ID_GRAPH_LOG, OnGraphLog)
ON_UPDATE_COMMAND_UI(ID_GRAPH_LOG, OnUpdateGraphLog)
ON_COMMAND(ID_GRAPH_TOGGLE_LOG, OnGraphToggleLog)
ON_UPDATE_COMMAND_UI(ID_GRAPH_TOGGLE_LOG, OnUpdateGraphLog)
ON_COMMAND(ID_GRAPH_YAXIS, OnGraphYAxis)
ON_UPDATE_COMMAND_UI(ID_GRAPH_YAXIS, OnUpdateGraphAxis)
ON_COMMAND(ID_GRAPH_YAXIS_LABELS, OnGraphYAxisLabels)
ON_UPDATE_COMMAND_UI(ID_GRAPH_YAXIS_LABELS, OnUpdateGraphAxis)
ON_COMMAND(ID_GRAPH_XAXIS, OnGraphXAxis)
ON_UPDATE_COMMAND_UI(ID_GRAPH_XAXIS, OnUpdateGraphAxis)
ON_COMMAND(ID_GRAPH_XAXIS_LABELS, OnGraphXAxisLabels)
ON_UPDATE_COMMAND_UI(ID_GRAPH_XAXIS_LABELS, OnUpdateGraphAxis)
ON_COMMAND(ID_GRAPH_TITLE, OnGraphTitle)
ON_UPDATE_COMMAND_UI(ID_GRAPH_TITLE, OnUpdateGraphTitle)
ON_COMMAND(ID_GRAPH_TRACES, OnGraphTraces)
ON_UPDATE_COMMAND_UI(ID_GRAPH_TRACES, OnUpdateGraphTitle)
ON_COMMAND(ID_GRAPH_ALARM_LINES, OnGraphAlarmLines)
ON_UPDATE_COMMAND_UI(ID_GRAPH_ALARM_LINES, OnUpdateGraphAlarmLines)
ON_COMMAND(ID_GRAPH_WINDOW_BKGND, OnGraphWindowBackground)
ON_UPDATE_COMMAND_UI(ID_GRAPH_WINDOW_BKGND, OnUpdateGraphWindowBackground)
ON_COMMAND(ID_GRAPH_GRAPH_BKGND, OnGraphGraphBackground)
ON_UPDATE_COMMAND_UI(ID_GRAPH_GRAPH_BKGND, OnUpdateGraphGraphBackground)
ON_COMMAND(ID_GRAPH_TIME_STAMP, OnGraphTimeStamp)
ON_UPDATE_COMMAND_UI(ID_GRAPH_TIME_STAMP, OnUpdateGraphTimeStamp)
ON_COMMAND(ID_GRAPH_REDRAW, OnGraphRedraw)
ON_UPDATE_COMMAND_UI(ID_GRAPH_REDRAW, OnUpdateGraphRedraw)
ON_COMMAND(ID_GRAPH_TITLE_TEXT, OnGraphTitleText)
ON_UPDATE_COMMAND_UI(ID_GRAPH_TITLE_TEXT, OnUpdateGraphAxis)
ON_COMMAND(ID_UTIL_CURSOR, OnUtilCursor)
ON_UPDATE_COMMAND_UI(ID_UTIL_CURSOR, OnUpdateUtilCursor)
ON_COMMAND(ID_UTIL_CURSOR_PROPS, OnUtilCursorProperties)
ON_UPDATE_COMMAND_UI(ID_UTIL_CURSOR_PROPS, OnUpdateUtilCursorProperties)
ON_COMMAND(ID_HISTORY_RESUME, OnHistoryResume)
ON_COMMAND(IDC_SCANBAR_RESUME, OnHistoryResume)
ON_UPDATE_COMMAND_UI(ID_HISTORY_RESUME, OnUpdateHistory)
ON_UPDATE_COMMAND_UI(IDC_SCANBAR_RESUME, OnUpdateHistory)
ON_UPDATE_COMMAND_UI(IDC_SCANBAR_SCROLL, OnUpdateHistory)
ON_COMMAND(ID_HISTORY_SHOW, OnHistoryShow)
ON_COMMAND(IDC_SCANBAR_HISTORY, OnHistoryShow)
ON_UPDATE_COMMAND_UI(ID_HISTORY_SHOW, OnUpdateHistoryShow)
ON_UPDATE_COMMAND_UI(IDC_SCANBAR_HISTORY, OnUpdateHistoryShow)
END_MESSAGE_MAP()
