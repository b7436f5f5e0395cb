// The document's graph and view commands: its CGraphCommands carries them out.
#include "doc/KelDoc.h"

// clang-format off
void CKelDoc::OnFileSaveAscii() { m_graph.OnFileSaveAscii(); }
// Each handler here forwards to m_graph, the CGraphCommands role that holds the graph and view
// state. An update handler passes the same CCmdUI on, so the role alone sets its enabled and
// checked state and the document keeps none of it.
void CKelDoc::OnUpdateFileSaveAscii(CCmdUI* pCmdUI) { m_graph.OnUpdateFileSaveAscii(pCmdUI); }
void CKelDoc::OnFileSaveMetafile() { m_graph.OnFileSaveMetafile(); }
void CKelDoc::OnUpdateFileSaveMetafile(CCmdUI* pCmdUI) { m_graph.OnUpdateFileSaveMetafile(pCmdUI); }
// Printing, printer setup, print options and the default layout have no update handler of their
// own here, so nothing in this file changes how those menu items show.
void CKelDoc::OnFilePrintGraph() { m_graph.OnFilePrintGraph(); }
void CKelDoc::OnFilePrinterSetup() { m_graph.OnFilePrinterSetup(); }
void CKelDoc::OnFilePrintOptions() { m_graph.OnFilePrintOptions(); }
void CKelDoc::OnFileDefaultLayout() { m_graph.OnFileDefaultLayout(); }
void CKelDoc::OnEditCopyGraph() { m_graph.OnEditCopyGraph(); }
void CKelDoc::OnEditClearData() { m_graph.OnEditClearData(); }
void CKelDoc::OnUpdateEditClearData(CCmdUI* pCmdUI) { m_graph.OnUpdateEditClearData(pCmdUI); }
void CKelDoc::OnViewZoomIn() { m_graph.OnViewZoomIn(); }
void CKelDoc::OnViewZoomOut() { m_graph.OnViewZoomOut(); }
// One update handler answers for both Zoom In and Zoom Out, so the two items always show the same
// enabled state.
void CKelDoc::OnUpdateViewZoom(CCmdUI* pCmdUI) { m_graph.OnUpdateViewZoom(pCmdUI); }
void CKelDoc::OnViewPanLeft() { m_graph.OnViewPanLeft(); }
void CKelDoc::OnViewPanRight() { m_graph.OnViewPanRight(); }
void CKelDoc::OnViewFullScale() { m_graph.OnViewFullScale(); }
void CKelDoc::OnUpdateViewFullScale(CCmdUI* pCmdUI) { m_graph.OnUpdateViewFullScale(pCmdUI); }
void CKelDoc::OnViewNextItem() { m_graph.OnViewNextItem(); }
void CKelDoc::OnUpdateViewNextItem(CCmdUI* pCmdUI) { m_graph.OnUpdateViewNextItem(pCmdUI); }
void CKelDoc::OnViewPrevItem() { m_graph.OnViewPrevItem(); }
void CKelDoc::OnUpdateViewPrevItem(CCmdUI* pCmdUI) { m_graph.OnUpdateViewPrevItem(pCmdUI); }
void CKelDoc::OnViewLegends() { m_graph.OnViewLegends(); }
void CKelDoc::OnUpdateViewLegends(CCmdUI* pCmdUI) { m_graph.OnUpdateViewLegends(pCmdUI); }
// The scale commands that follow (auto scale, linear, log) each take their own update handler.
// Toggle Log has none, so its item's state is not set from here.
void CKelDoc::OnGraphAutoScale() { m_graph.OnGraphAutoScale(); }
void CKelDoc::OnUpdateGraphAutoScale(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphAutoScale(pCmdUI); }
void CKelDoc::OnGraphUnits() { m_graph.OnGraphUnits(); }
void CKelDoc::OnUpdateGraphUnits(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphUnits(pCmdUI); }
void CKelDoc::OnGraphLinear() { m_graph.OnGraphLinear(); }
void CKelDoc::OnUpdateGraphLinear(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphLinear(pCmdUI); }
void CKelDoc::OnGraphLog() { m_graph.OnGraphLog(); }
void CKelDoc::OnUpdateGraphLog(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphLog(pCmdUI); }
void CKelDoc::OnGraphToggleLog() { m_graph.OnGraphToggleLog(); }
void CKelDoc::OnGraphYAxis() { m_graph.OnGraphYAxis(); }
void CKelDoc::OnGraphYAxisLabels() { m_graph.OnGraphYAxisLabels(); }
void CKelDoc::OnGraphXAxis() { m_graph.OnGraphXAxis(); }
void CKelDoc::OnGraphXAxisLabels() { m_graph.OnGraphXAxisLabels(); }
// This one update handler serves all four axis commands above: the Y axis, its labels, the X axis
// and its labels.
void CKelDoc::OnUpdateGraphAxis(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphAxis(pCmdUI); }
void CKelDoc::OnGraphTitle() { m_graph.OnGraphTitle(); }
void CKelDoc::OnGraphTraces() { m_graph.OnGraphTraces(); }
// Title and Traces come first, and then this title update handler. Title Text has no update
// handler of its own.
void CKelDoc::OnUpdateGraphTitle(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphTitle(pCmdUI); }
void CKelDoc::OnGraphAlarmLines() { m_graph.OnGraphAlarmLines(); }
void CKelDoc::OnUpdateGraphAlarmLines(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphAlarmLines(pCmdUI); }
void CKelDoc::OnGraphWindowBackground() { m_graph.OnGraphWindowBackground(); }
void CKelDoc::OnUpdateGraphWindowBackground(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphWindowBackground(pCmdUI); }
void CKelDoc::OnGraphGraphBackground() { m_graph.OnGraphGraphBackground(); }
void CKelDoc::OnUpdateGraphGraphBackground(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphGraphBackground(pCmdUI); }
void CKelDoc::OnGraphTimeStamp() { m_graph.OnGraphTimeStamp(); }
void CKelDoc::OnUpdateGraphTimeStamp(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphTimeStamp(pCmdUI); }
void CKelDoc::OnGraphRedraw() { m_graph.OnGraphRedraw(); }
void CKelDoc::OnUpdateGraphRedraw(CCmdUI* pCmdUI) { m_graph.OnUpdateGraphRedraw(pCmdUI); }
void CKelDoc::OnGraphTitleText() { m_graph.OnGraphTitleText(); }
// The cursor command and its properties dialog each have their own update handler, so the
// properties item can show a state of its own, apart from the cursor.
void CKelDoc::OnUtilCursor() { m_graph.OnUtilCursor(); }
void CKelDoc::OnUpdateUtilCursor(CCmdUI* pCmdUI) { m_graph.OnUpdateUtilCursor(pCmdUI); }
void CKelDoc::OnUtilCursorProperties() { m_graph.OnUtilCursorProperties(); }
void CKelDoc::OnUpdateUtilCursorProperties(CCmdUI* pCmdUI) { m_graph.OnUpdateUtilCursorProperties(pCmdUI); }
// Resume and Show share OnUpdateHistory. Show also has OnUpdateHistoryShow, and which of the two
// applies to that item is settled by the command map, not by this file.
void CKelDoc::OnHistoryResume() { m_graph.OnHistoryResume(); }
void CKelDoc::OnHistoryShow() { m_graph.OnHistoryShow(); }
void CKelDoc::OnUpdateHistory(CCmdUI* pCmdUI) { m_graph.OnUpdateHistory(pCmdUI); }
void CKelDoc::OnUpdateHistoryShow(CCmdUI* pCmdUI) { m_graph.OnUpdateHistoryShow(pCmdUI); }
// clang-format on
