// The document's scan, logging, analysis and output commands: its CScanCommands carries them out.
#include "doc/KelDoc.h"

// clang-format off
void CKelDoc::OnAnalogParameters() { m_scanCommands.OnAnalogParameters(); }
void CKelDoc::OnUpdateAnalogParameters(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateAnalogParameters(pCmdUI); }
void CKelDoc::OnHistogramParameters() { m_scanCommands.OnHistogramParameters(); }
void CKelDoc::OnUpdateHistogramParameters(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateHistogramParameters(pCmdUI); }
void CKelDoc::OnTableParameters() { m_scanCommands.OnTableParameters(); }
void CKelDoc::OnUpdateTableParameters(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateTableParameters(pCmdUI); }
void CKelDoc::OnLeakParameters() { m_scanCommands.OnLeakParameters(); }
void CKelDoc::OnUpdateLeakParameters(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateLeakParameters(pCmdUI); }
void CKelDoc::OnLibraryParameters() { m_scanCommands.OnLibraryParameters(); }
void CKelDoc::OnUpdateLibraryParameters(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateLibraryParameters(pCmdUI); }
void CKelDoc::OnScanLogging() { m_scanCommands.OnScanLogging(); }
void CKelDoc::OnUpdateScanLogging(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateScanLogging(pCmdUI); }
void CKelDoc::OnOpenScanLogs() { m_scanCommands.OnOpenScanLogs(); }
void CKelDoc::OnUpdateOpenScanLogs(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateOpenScanLogs(pCmdUI); }
void CKelDoc::OnSaveScanLogs() { m_scanCommands.OnSaveScanLogs(); }
void CKelDoc::OnUpdateSaveScanLogs(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateSaveScanLogs(pCmdUI); }
void CKelDoc::OnBackgroundSetup() { m_scanCommands.OnBackgroundSetup(); }
void CKelDoc::OnUpdateBackgroundSetup(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateBackgroundSetup(pCmdUI); }
void CKelDoc::OnAverageSetup() { m_scanCommands.OnAverageSetup(); }
void CKelDoc::OnUpdateAverageSetup(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateAverageSetup(pCmdUI); }
void CKelDoc::OnAverageReset() { m_scanCommands.OnAverageReset(); }
void CKelDoc::OnUpdateAverageReset(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateAverageReset(pCmdUI); }
void CKelDoc::OnToggleAveraging() { m_scanCommands.OnToggleAveraging(); }
void CKelDoc::OnUpdateToggleAveraging(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateToggleAveraging(pCmdUI); }
void CKelDoc::OnNull() { m_scanCommands.OnNull(); }
void CKelDoc::OnUpdateNull(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateNull(pCmdUI); }
void CKelDoc::OnRemoveNull() { m_scanCommands.OnRemoveNull(); }
void CKelDoc::OnUpdateRemoveNull(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateRemoveNull(pCmdUI); }
void CKelDoc::OnAnalyze() { m_scanCommands.OnAnalyze(); }
void CKelDoc::OnUpdateAnalyze(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateAnalyze(pCmdUI); }
void CKelDoc::OnAnalyzeSettings() { m_scanCommands.OnAnalyzeSettings(); }
void CKelDoc::OnUpdateAnalyzeSettings(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateAnalyzeSettings(pCmdUI); }
void CKelDoc::OnLibrarySearch() { m_scanCommands.OnLibrarySearch(); }
void CKelDoc::OnUpdateLibrarySearch(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateLibrarySearch(pCmdUI); }
void CKelDoc::OnLeakAudio() { m_scanCommands.OnLeakAudio(); }
void CKelDoc::OnUpdateLeakAudio(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateLeakAudio(pCmdUI); }
void CKelDoc::OnAudibleAlarm() { m_scanCommands.OnAudibleAlarm(); }
void CKelDoc::OnUpdateAudibleAlarm(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateAudibleAlarm(pCmdUI); }
void CKelDoc::OnTotalPressure() { m_scanCommands.OnTotalPressure(); }
void CKelDoc::OnUpdateTotalPressure(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateTotalPressure(pCmdUI); }
void CKelDoc::OnPressureReduction() { m_scanCommands.OnPressureReduction(); }
void CKelDoc::OnUpdatePressureReduction(CCmdUI* pCmdUI) { m_scanCommands.OnUpdatePressureReduction(pCmdUI); }
void CKelDoc::OnOutputCard() { m_scanCommands.OnOutputCard(); }
void CKelDoc::OnUpdateOutputCard(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateOutputCard(pCmdUI); }
void CKelDoc::OnOutputChannels() { m_scanCommands.OnOutputChannels(); }
void CKelDoc::OnUpdateOutputChannels(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateOutputChannels(pCmdUI); }
void CKelDoc::OnManualOutput() { m_scanCommands.OnManualOutput(); }
void CKelDoc::OnUpdateManualOutput(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateManualOutput(pCmdUI); }
void CKelDoc::OnUpdateScanPresent(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateScanPresent(pCmdUI); }
void CKelDoc::OnNoAction() { m_scanCommands.OnNoAction(); }
void CKelDoc::OnUpdateNoAction(CCmdUI* pCmdUI) { m_scanCommands.OnUpdateNoAction(pCmdUI); }
// clang-format on
