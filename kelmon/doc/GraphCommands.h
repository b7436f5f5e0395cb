// CGraphCommands: the document's graph and view commands on its current display. Saving the
// data as text and the page as a metafile, printing and its options, the default layout, copying
// the page and clearing its data; zoom, pan, full scale, item navigation and the legend; auto
// scale, the pressure unit, linear and log scale, the chart editors, the time stamp and redraw;
// the data cursor and its line; the scrolled history. Almost all forward to the current display;
// the update handlers decide, by the display's kind, which of them are offered. The document owns
// it and routes the commands and their menu states to it; what they change (the printing options,
// the cursor line, the unit) is the document's, as the document file holds it.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CDisplay;
class CScan;
class IDocPageWords;
class IDocRecords;
class IDocRoles;
class IDocShown;

class CGraphCommands : public CCmdTarget
{
public:
    CGraphCommands(IDocRecords& records, IDocShown& shown, IDocPageWords& words, IDocRoles& roles);
    CGraphCommands(const CGraphCommands&) = delete;
    CGraphCommands& operator=(const CGraphCommands&) = delete;

    void OnFileSaveAscii();
    void OnUpdateFileSaveAscii(CCmdUI* pCmdUI);
    void OnFileSaveMetafile();
    void OnUpdateFileSaveMetafile(CCmdUI* pCmdUI);
    void OnFilePrintGraph();
    void OnFilePrinterSetup();
    void OnFilePrintOptions();
    void OnFileDefaultLayout();
    void OnEditCopyGraph();
    void OnEditClearData();
    void OnUpdateEditClearData(CCmdUI* pCmdUI);
    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnUpdateViewZoom(CCmdUI* pCmdUI);
    void OnViewPanLeft();
    void OnViewPanRight();
    void OnViewFullScale();
    void OnUpdateViewFullScale(CCmdUI* pCmdUI);
    void OnViewNextItem();
    void OnUpdateViewNextItem(CCmdUI* pCmdUI);
    void OnViewPrevItem();
    void OnUpdateViewPrevItem(CCmdUI* pCmdUI);
    void OnViewLegends();
    void OnUpdateViewLegends(CCmdUI* pCmdUI);
    void OnGraphAutoScale();
    void OnUpdateGraphAutoScale(CCmdUI* pCmdUI);
    void OnUnits();
    void OnUpdateGraphUnits(CCmdUI* pCmdUI);
    void OnGraphLinear();
    void OnUpdateGraphLinear(CCmdUI* pCmdUI);
    void OnGraphLog();
    void OnUpdateGraphLog(CCmdUI* pCmdUI);
    void OnGraphToggleLog();
    void OnGraphYAxis();
    void OnGraphYAxisLabels();
    void OnGraphXAxis();
    void OnGraphXAxisLabels();
    void OnUpdateGraphAxis(CCmdUI* pCmdUI);
    void OnGraphTitle();
    void OnGraphTraces();
    void OnUpdateGraphTitle(CCmdUI* pCmdUI);
    void OnGraphAlarmLines();
    void OnUpdateGraphAlarmLines(CCmdUI* pCmdUI);
    void OnGraphWindowBackground();
    void OnUpdateGraphWindowBackground(CCmdUI* pCmdUI);
    void OnGraphGraphBackground();
    void OnUpdateGraphGraphBackground(CCmdUI* pCmdUI);
    void OnGraphTimeStamp();
    void OnUpdateGraphTimeStamp(CCmdUI* pCmdUI);
    void OnGraphRedraw();
    void OnUpdateGraphRedraw(CCmdUI* pCmdUI);
    void OnGraphTitleText();
    void OnUtilCursor();
    void OnUpdateUtilCursor(CCmdUI* pCmdUI);
    void OnUtilCursorProperties();
    void OnUpdateUtilCursorProperties(CCmdUI* pCmdUI);
    void OnHistoryResume();
    void OnHistoryShow();
    void OnUpdateHistory(CCmdUI* pCmdUI);
    void OnUpdateHistoryShow(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    CDisplay* Display() const;
    CScan* Scan() const;
    // Next and previous item go through the gas library (or the log viewed).
    void SetItemNavigation(int32_t on);
    // Set As Default Layout: the window's place, the default colours and the cursor line into the
    // program's settings.
    void StoreDefaults();

    IDocRecords& m_records;
    IDocShown& m_shown;
    IDocPageWords& m_words;
    IDocRoles& m_roles;
};
