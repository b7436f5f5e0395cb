/*
 * Carries out the file output, edit, view, graph, cursor and history commands on the document's
 * current display, reached through IDocShown, and gives each command's menu state. Most commands
 * return at once when no display is shown, and those that change what the document keeps mark it
 * modified. The update handlers decide what is offered mostly with Offers and a kOffer code for
 * the kind shown, and the ScanRun role's busy state keeps clearing data and the unit change back
 * while a scan runs. The printing options and the cursor line go through IDocPageWords as whole
 * records: a copy is read, changed and set back.
 */
#include "doc/GraphCommands.h"

#include "analysis/Library.h"
#include "dialogs/GlobalUnitsDlg.h"
#include "dialogs/LineParametersDlg.h"
#include "dialogs/PrintingOptionsDlg.h"
#include "displays/ChartHost.h"
#include "displays/Display.h"
#include "displays/DisplayAlarmLines.h"
#include "displays/DisplayLegend.h"
#include "doc/DefaultColours.h"
#include "doc/DocPageWords.h"
#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/KindsShown.h"
#include "doc/LayoutServices.h"
#include "doc/ScanRun.h"
#include "KelMessages.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "model/Units.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "settings/AppSettings.h"

#include <plotkit.h>

namespace
{

// A command that changes the current display: nothing without one; the document is modified.
template <class F> void ChangeDisplay(IDocShown& shown, F&& change)
{
    CDisplay* display = shown.GetCurrentDisplay();
    if (display == nullptr)
        return;
    // The modified flag is set only after the change has run, and never when no display is shown.
    change(*display);
    shown.SetModifiedFlag(TRUE);
}

} // namespace

CGraphCommands::CGraphCommands(IDocRecords& records, IDocShown& shown, IDocPageWords& words, IDocRoles& roles)
    : m_records(records), m_shown(shown), m_words(words), m_roles(roles)
{
}

CDisplay* CGraphCommands::Display() const
{
    return m_shown.GetCurrentDisplay();
}

CScan* CGraphCommands::Scan() const
{
    return m_shown.GetCurrentScan();
}

void CGraphCommands::SetItemNavigation(int32_t on)
{
    // The mode words are copied, changed and set back whole, so the mode, second mode and gas
    // flags keep their values.
    ModeWords words = m_shown.GetModeWords();
    words.itemNavigation = on;
    m_shown.SetModeWords(words);
}

void CGraphCommands::StoreDefaults()
{
    CAppSettings* settings = CAppSettings::GetInstance();
    // The active document window's frame, relative to the window it lies in.
    CView* view = m_shown.GetDisplayView();
    // With no view, no frame or a frame without a window, the stored window place is left as it
    // was; the colours and the cursor line are stored all the same.
    CWnd* frame = view != nullptr ? view->GetParentFrame() : nullptr;
    if (frame != nullptr && frame->GetSafeHwnd() != NULL)
    {
        CRect rect;
        frame->GetWindowRect(&rect);
        // The rectangle becomes relative to the parent's client area; a frame without a parent
        // keeps it in screen coordinates.
        if (CWnd* parent = frame->GetParent())
            parent->ScreenToClient(&rect);
        settings->m_graphLeft = rect.left;
        settings->m_graphRight = rect.right;
        settings->m_graphTop = rect.top;
        settings->m_graphBottom = rect.bottom;
    }
    GiveDefaultColours(m_records, *settings);
    const CursorStyle& cursor = m_words.GetTailWords().cursor;
    // The cursor's style goes into the setting named as its type; colour and width go into their
    // own.
    settings->m_cursorColor = cursor.colour;
    settings->m_cursorWidth = cursor.width;
    settings->m_cursorType = cursor.style;
}

// ---- File

void CGraphCommands::OnFileSaveAscii()
{
    // Both a display and a scan are needed, the same pair the menu state asks for.
    if (Display() == nullptr || !Scan())
        return;
    // The scan is handed the document's scan site each time, before it exports.
    Scan()->KnowDocument(&m_shown.GetScanSite());
    Scan()->ExportAscii();
}

void CGraphCommands::OnUpdateFileSaveAscii(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr && Scan());
}

void CGraphCommands::OnFileSaveMetafile()
{
    if (Display() != nullptr)
        Display()->SavePageMetafile();
}

void CGraphCommands::OnUpdateFileSaveMetafile(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr);
}

void CGraphCommands::OnFilePrintGraph()
{
    if (Display() == nullptr)
        return;
    // The mode commands wait while the page is printed.
    m_roles.Layout().HoldModes(true);
    // HoldModes(true) and HoldModes(false) bracket the print, so they must stay paired around any
    // step added here.
    Display()->PrintPage();
    m_roles.Layout().HoldModes(false);
}

void CGraphCommands::OnFilePrinterSetup()
{
    if (Display() != nullptr)
        Display()->PrinterSetup();
}

void CGraphCommands::OnFilePrintOptions()
{
    if (Display() == nullptr)
        return;
    // A copy of the page words: the document's are replaced only when the dialog is confirmed.
    PageWords page = m_words.GetPageWords();
    CPrintingOptionsDlg dlg(AfxGetMainWnd());
    dlg.m_nStyle = page.printingStyle;
    // The dialog works in percent of the paper's size: a stored 0.25 shows as 25, and 25 typed
    // back is stored as 0.25.
    dlg.m_fLeft = page.printLeft * 100.0f;
    dlg.m_fTop = page.printTop * 100.0f;
    dlg.m_bWindowBackground = page.printFlags[0];
    dlg.m_bPlotBackground = page.printFlags[1];
    dlg.m_bBorders = page.printFlags[2];
    // Cancelling leaves the page words and the modified flag as they were.
    if (dlg.DoModal() != IDOK)
        return;
    page.printLeft = dlg.m_fLeft * 0.01f;
    page.printTop = dlg.m_fTop * 0.01f;
    page.printingStyle = dlg.m_nStyle;
    page.printFlags[0] = dlg.m_bWindowBackground;
    page.printFlags[1] = dlg.m_bPlotBackground;
    page.printFlags[2] = dlg.m_bBorders;
    // The options are kept in the document before the library check below, so they are saved even
    // when nothing can be printed yet.
    m_words.SetPageWords(page);
    m_shown.SetModifiedFlag(TRUE);
    // The charting library starts with the first chart page; until then there is nothing to print.
    // A split display has no page of its own (its panes have theirs), so the library is asked.
    if (!ChartHostTop()->initialised)
        return;
    // Style 0 fits the page, 1 keeps the aspect ratio, 2 prints at the fonts' sizes.
    const BOOL keepAspect = page.printingStyle == 0 ? 0 : 1;
    // Example: style 0 gives keepAspect 0 and code 1, style 1 gives 1 and 1, style 2 gives 1 and
    // 2. The positions go to the library left before top.
    const int code = page.printingStyle == 2 ? 2 : 1;
    WGSetPrintOptions(page.printFlags[0], page.printFlags[1], page.printFlags[2], keepAspect, code,
                      page.printLeft, page.printTop);
}

void CGraphCommands::OnFileDefaultLayout()
{
    // A display must be shown, though the window place stored comes from the view's frame and not
    // from the display.
    if (Display() != nullptr)
        StoreDefaults();
}

// ---- Edit

void CGraphCommands::OnEditCopyGraph()
{
    if (Display() != nullptr)
        Display()->CopyPage();
}

void CGraphCommands::OnEditClearData()
{
    ChangeDisplay(m_shown, [](CDisplay& display) { display.ClearData(); });
}

void CGraphCommands::OnUpdateEditClearData(CCmdUI* pCmdUI)
{
    // Clearing needs a display and a scan, and is held back while a scan is busy.
    pCmdUI->Enable(Display() != nullptr && Scan() && !m_roles.ScanRun().IsScanBusy());
}

// ---- View

void CGraphCommands::OnViewZoomIn()
{
    // A factor of 0.5 zooms in and 2.0 zooms out; unlike panning and full scale, both mark the
    // document modified.
    ChangeDisplay(m_shown, [](CDisplay& display) { display.Zoom(0.5f); });
}

void CGraphCommands::OnViewZoomOut()
{
    ChangeDisplay(m_shown, [](CDisplay& display) { display.Zoom(2.0f); });
}

// Zooming is always offered: a kind without an axis to zoom (no kOfferZoom) leaves it idle.
void CGraphCommands::OnUpdateViewZoom(CCmdUI* /*pCmdUI*/) {}

void CGraphCommands::OnViewPanLeft()
{
    // Panning moves by a factor of 0.5 each way and does not mark the document modified.
    if (Display() != nullptr)
        Display()->PanLeft(0.5f);
}

void CGraphCommands::OnViewPanRight()
{
    if (Display() != nullptr)
        Display()->PanRight(0.5f);
}

void CGraphCommands::OnViewFullScale()
{
    if (Display() != nullptr)
        Display()->FullScale();
}

void CGraphCommands::OnUpdateViewFullScale(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr);
}

void CGraphCommands::OnViewNextItem()
{
    if (Display() == nullptr)
        return;
    // A log being viewed steps with 1 here and 2 for the previous item; when the library
    // navigation word is also set, the library steps on the same command.
    if (Scan() && Scan()->IsViewingLog())
        Scan()->ViewLogScan(1);
    // The navigation word is set by OnUpdateViewNextItem, so the library steps only once that menu
    // state has been worked out with a loaded library on a kind that offers library items.
    if (m_shown.GetModeWords().itemNavigation && m_records.GetLibrary())
        m_records.GetLibrary()->NextGas();
}

void CGraphCommands::OnViewPrevItem()
{
    if (Display() == nullptr)
        return;
    if (Scan() && Scan()->IsViewingLog())
        Scan()->ViewLogScan(2);
    if (m_shown.GetModeWords().itemNavigation && m_records.GetLibrary())
        m_records.GetLibrary()->PreviousGas();
}

void CGraphCommands::OnUpdateViewNextItem(CCmdUI* pCmdUI)
{
    if (Display() == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    // The update handler for the next item is where the navigation word is set: 1 with a loaded
    // library on a kind offering library items, 0 otherwise.
    const bool libraryShown = Offers(m_shown, kOfferLibraryItems);
    if (m_records.GetLibrary() && m_records.GetLibrary()->IsLoaded() && libraryShown)
    {
        // The mode words are set on every state update, without marking the document modified.
        SetItemNavigation(1);
        pCmdUI->Enable(TRUE);
        return;
    }
    SetItemNavigation(0);
    // Without the library, the next item is offered only while a log is viewed.
    pCmdUI->Enable(Scan() && Scan()->IsViewingLog());
}

void CGraphCommands::OnUpdateViewPrevItem(CCmdUI* pCmdUI)
{
    if (Display() == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    const bool libraryShown = Offers(m_shown, kOfferLibraryItems);
    // The same condition as the next item's, but this handler leaves the navigation word as it is.
    pCmdUI->Enable((m_records.GetLibrary() && m_records.GetLibrary()->IsLoaded() && libraryShown) ||
                   (Scan() && Scan()->IsViewingLog()));
}

void CGraphCommands::OnViewLegends()
{
    // Only a display that is also an IDisplayLegend toggles its legend (1 shows it, 0 hides it);
    // any other display ignores the command.
    if (auto* legend = dynamic_cast<IDisplayLegend*>(Display()))
        legend->ToggleLegend(legend->IsLegendShown() ? 0 : 1);
}

void CGraphCommands::OnUpdateViewLegends(CCmdUI* pCmdUI)
{
    auto* legend = dynamic_cast<IDisplayLegend*>(Display());
    // The legend interface and kOfferLegend are both needed; otherwise the item is disabled and
    // unchecked.
    if (legend != nullptr && Offers(m_shown, kOfferLegend))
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
    if (Display() != nullptr)
        Display()->AutoScale();
}

void CGraphCommands::OnUpdateGraphAutoScale(CCmdUI* pCmdUI)
{
    // Enabled only when the shown kind offers auto scale and the display reports auto scale as on.
    pCmdUI->Enable(Offers(m_shown, kOfferAutoScale) && Display()->IsAutoScale());
}

void CGraphCommands::OnUnits()
{
    if (Display() == nullptr)
        return;
    // While a scan runs, the user is only offered to stop it, and the command ends either way;
    // after the scan has stopped, the command must be chosen again.
    if (m_roles.ScanRun().IsScanBusy())
    {
        m_roles.ScanRun().OfferStopScan();
        return;
    }
    if (Scan() && Scan()->IsViewingLog())
    {
        AfxMessageBox(IDS_NO_UNITS_WHILE_VIEWING_LOG, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // With no units record, or with the dialog cancelled, nothing is converted and the document
    // stays unmodified.
    if (!m_records.GetUnits() || !EditGlobalUnits(*m_records.GetUnits(), AfxGetMainWnd()))
        return;

    // The table, the leak data and each analog settings slot that exists convert their stored
    // values to the new unit; records that are absent are skipped.
    if (m_records.GetTable())
        m_records.GetTable()->ConvertPressures();
    if (m_records.GetLeakData())
        m_records.GetLeakData()->ConvertUnits();
    for (int i = 0; i < IDocRecords::kAnalogSettings; ++i)
        if (CAnalogData* settings = m_records.GetAnalogSettings(i))
            settings->ConvertPressures();

    // Hidden displays take the new unit when they are shown again; the table's values were
    // converted in place.
    int kinds = 0;
    // Rows gives the table and, through the pointer, how many rows it holds.
    const KindRow* rows = KindTable::Rows(&kinds);
    // Each kind that offers units and has a display built defers the change. The current display
    // may be among them, so applying after deferring makes it take the unit at once.
    for (int i = 0; i < kinds; ++i)
        if (CDisplay* display =
                rows[i].Offers(kOfferUnits) ? m_shown.GetDisplayOfKind(rows[i].kind) : nullptr)
            display->DeferUnitsChange();
    Display()->ApplyUnitsChange();

    // The kind is looked up by the mode in force; an unknown mode gives null and skips the
    // library. When that kind offers library items, ShowGas is called with null after the
    // conversion.
    const KindRow* inForce = KindTable::ByMode(m_shown.GetModeWords().mode);
    if (inForce != nullptr && inForce->Offers(kOfferLibraryItems) && m_records.GetLibrary())
        m_records.GetLibrary()->ShowGas(nullptr);
    m_shown.SetModifiedFlag(TRUE);
}

void CGraphCommands::OnUpdateGraphUnits(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr && Scan() && !m_roles.ScanRun().IsScanBusy());
}

void CGraphCommands::OnGraphLinear()
{
    // SetLogScale(0) sets a linear scale and 1 a log scale; both, and the toggle, mark the
    // document modified.
    ChangeDisplay(m_shown, [](CDisplay& display) { display.SetLogScale(0); });
}

void CGraphCommands::OnGraphLog()
{
    ChangeDisplay(m_shown, [](CDisplay& display) { display.SetLogScale(1); });
}

void CGraphCommands::OnGraphToggleLog()
{
    ChangeDisplay(m_shown, [](CDisplay& display) { display.SetLogScale(display.IsLogScale() ? 0 : 1); });
}

// Linear and Log are checked by the display's scale; the table and panel have no scale to choose.
void CGraphCommands::OnUpdateGraphLinear(CCmdUI* pCmdUI)
{
    if (Display() == nullptr || !Offers(m_shown, kOfferLogScale))
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    // Linear is checked when IsLogScale gives 0 and Log when it gives 1; any other value checks
    // neither.
    pCmdUI->SetCheck(Display()->IsLogScale() == 0 ? 1 : 0);
}

void CGraphCommands::OnUpdateGraphLog(CCmdUI* pCmdUI)
{
    // This handler also gives the toggle command its state, so the toggle shows checked while the
    // scale is log.
    if (Display() == nullptr || !Offers(m_shown, kOfferLogScale))
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(Display()->IsLogScale() == 1 ? 1 : 0);
}

// ---- Graph: chart editors

void CGraphCommands::OnGraphYAxis()
{
    if (Display() != nullptr)
        Display()->EditYAxis();
}

void CGraphCommands::OnGraphYAxisLabels()
{
    if (Display() != nullptr)
        Display()->EditYAxisLabels();
}

void CGraphCommands::OnGraphXAxis()
{
    if (Display() != nullptr)
        Display()->EditXAxis();
}

void CGraphCommands::OnGraphXAxisLabels()
{
    if (Display() != nullptr)
        Display()->EditXAxisLabels();
}

void CGraphCommands::OnGraphTitleText()
{
    if (Display() != nullptr)
        Display()->EditTitleText();
}

// The axis editors (and the title text) need axes: not the table, the panel or the split layout.
void CGraphCommands::OnUpdateGraphAxis(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr && Offers(m_shown, kOfferAxisEditors));
}

void CGraphCommands::OnGraphTitle()
{
    if (Display() != nullptr)
        Display()->EditGraphTitle();
}

void CGraphCommands::OnGraphTraces()
{
    if (Display() != nullptr)
        Display()->EditTraces();
}

void CGraphCommands::OnUpdateGraphTitle(CCmdUI* pCmdUI)
{
    // Serves both the title and the traces editors, so each needs kOfferTitle.
    pCmdUI->Enable(Display() != nullptr && Offers(m_shown, kOfferTitle));
}

void CGraphCommands::OnGraphAlarmLines()
{
    // A display that does not implement IDisplayAlarmLines ignores the command.
    if (auto* lines = dynamic_cast<IDisplayAlarmLines*>(Display()))
        lines->EditAlarmLines();
}

void CGraphCommands::OnUpdateGraphAlarmLines(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr && Offers(m_shown, kOfferAlarmLines));
}

void CGraphCommands::OnGraphWindowBackground()
{
    if (Display() != nullptr)
        Display()->EditWindowBackground();
}

void CGraphCommands::OnUpdateGraphWindowBackground(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr && Offers(m_shown, kOfferWindowBackground));
}

void CGraphCommands::OnGraphGraphBackground()
{
    if (Display() != nullptr)
        Display()->EditGraphBackground();
}

void CGraphCommands::OnUpdateGraphGraphBackground(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr && Offers(m_shown, kOfferGraphBackground));
}

void CGraphCommands::OnGraphTimeStamp()
{
    if (Display() == nullptr || !Scan())
        return;
    // The time stamp is the scan's caption, toggled between 1 and 0; the document is not marked
    // modified.
    Scan()->ShowCaption(Scan()->IsCaptionShown() ? 0 : 1);
}

void CGraphCommands::OnUpdateGraphTimeStamp(CCmdUI* pCmdUI)
{
    const bool stamped = Offers(m_shown, kOfferTimeStamp);
    // The stamp is the scan's: without one there is nothing to show.
    if (Display() == nullptr || !Scan() || !stamped)
    {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetCheck(0);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(Scan()->IsCaptionShown() ? 1 : 0);
}

void CGraphCommands::OnGraphRedraw()
{
    if (Display() != nullptr)
        Display()->Redraw();
}

void CGraphCommands::OnUpdateGraphRedraw(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Display() != nullptr);
}

// ---- Cursor

void CGraphCommands::OnUtilCursor()
{
    if (Display() != nullptr)
        Display()->ToggleCursor();
}

void CGraphCommands::OnUpdateUtilCursor(CCmdUI* pCmdUI)
{
    // With no display the item's state is left as it was, neither enabled nor disabled here.
    if (Display() == nullptr)
        return;
    pCmdUI->Enable(Offers(m_shown, kOfferCursor));
    // The check comes from CDisplay's global cursor state, not from this display's own.
    pCmdUI->SetCheck(CDisplay::IsCursorShownGlobal() ? 1 : 0);
}

void CGraphCommands::OnUtilCursorProperties()
{
    if (Display() == nullptr)
        return;
    // A copy of the tail words, so the tuning mass and reserved words go back unchanged.
    TailWords tail = m_words.GetTailWords();
    CLineParametersDlg dlg(AfxGetMainWnd());
    dlg.m_nColour = tail.cursor.colour;
    dlg.m_nStyle = tail.cursor.style;
    dlg.m_nWidth = tail.cursor.width;
    if (dlg.DoModal() != IDOK)
        return;
    // The braces follow CursorStyle's order: colour, width, style.
    tail.cursor = {dlg.m_nColour, dlg.m_nWidth, dlg.m_nStyle};
    m_words.SetTailWords(tail);
    // SetCursorProperties takes no arguments, so the tail words are set just before it is called.
    Display()->SetCursorProperties();
    m_shown.SetModifiedFlag(TRUE);
}

void CGraphCommands::OnUpdateUtilCursorProperties(CCmdUI* pCmdUI)
{
    // As with the cursor toggle, no display leaves the item's state as it was.
    if (Display() == nullptr)
        return;
    pCmdUI->Enable(Offers(m_shown, kOfferCursor));
}

// ---- History (the P-vs-T and leak displays keep one)

namespace
{
// The main frame's scan bar, when it has a window, puts its history scroll bar at the newest data
// the display shows now.
void ResetScanBar()
{
    // Nothing is sent without a main window or a scan bar child. SendMessage waits, so the bar has
    // been reset before the command returns.
    if (CWnd* frame = AfxGetMainWnd())
        if (HWND bar = ::GetDlgItem(frame->GetSafeHwnd(), IDW_SCAN_BAR))
            ::SendMessage(bar, WM_KEL_SETUPHISTORYSCROLL, 0, 0);
}
} // namespace

void CGraphCommands::OnHistoryResume()
{
    if (Display() == nullptr)
        return;
    Display()->ResumeScrolling();
    // Live again: the thumb goes back to the right end, where the newest samples are.
    ResetScanBar();
}

void CGraphCommands::OnHistoryShow()
{
    if (Display() == nullptr)
        return;
    // ShowHistory(0, 0) is followed by the same scan bar reset as resuming.
    Display()->ShowHistory(0, 0);
    ResetScanBar();
}

void CGraphCommands::OnUpdateHistory(CCmdUI* pCmdUI)
{
    const bool hasHistory = Offers(m_shown, kOfferHistory);
    // Resume, and the scan bar's resume button and scroll bar, are enabled only while the display
    // reports its history as shown on a kind that keeps one.
    pCmdUI->Enable(Display() != nullptr && hasHistory && Display()->IsHistoryShown());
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
ON_COMMAND(ID_GRAPH_UNITS, OnUnits)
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
