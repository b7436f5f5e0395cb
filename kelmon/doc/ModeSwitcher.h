// CModeSwitcher: the document's modes and split layouts. It replaces the document's display and
// scan by those of a mode (built from the mode table), builds the split layouts (two panes in one
// split display, run by one split scan or, for the library layouts, by the scan in force with the
// gas library below) and keeps the settings copies the panes work on. The document owns it and
// hands its Mode and Split commands to it; the fields it works on (mode words, the split copies,
// the locks) stay the document's, as the document file holds them.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CAnalogData;
class CDisplay;
class CKelDoc;
class CScan;
class CSplitDisplay;
class CTable;
struct DisplayMode;
struct SplitLayout;

class CModeSwitcher : public CCmdTarget
{
public:
    explicit CModeSwitcher(CKelDoc& document) : m_doc(document) {}
    CModeSwitcher(const CModeSwitcher&) = delete;
    CModeSwitcher& operator=(const CModeSwitcher&) = delete;

    // ---- The Mode and Split commands and their menu states (by command id)
    void OnModeCommand(UINT command);
    void OnUpdateModeCommand(CCmdUI* pCmdUI);
    void OnSplitCommand(UINT command);
    void OnUpdateSplitCommand(CCmdUI* pCmdUI);

    // ---- Modes
    // Replaces the current display and scan by those of the mode (nothing while the lock is set,
    // the mode is in force or a scan runs: the user is offered to stop it).
    void SwitchMode(int mode);
    // The gas library's view: the library display shows the library's current gas; no scan runs.
    void ShowLibraryMode();
    // A Mode item is checked while the current display is of the mode's kind.
    void CheckModeItem(CCmdUI* pCmdUI, int mode) const;
    // The settings record a mode's row names: one of the analog records, the table or the leak
    // settings (null for the split display).
    CObject* GetModeSettings(const DisplayMode& row) const;
    // The mode's display built in the document's view, or null; the mode's new scan, or null.
    CDisplay* MakeModeDisplay(int mode);
    CScan* MakeModeScan(int mode, CDisplay* display);
    // A split display's pane of code (a mode code) on settings at position (1 upper, 2 lower), or
    // null for a code that makes no pane or settings not of its kind.
    CDisplay* MakeSplitPane(int32_t code, CObject* settings, int position);

    // ---- Split layouts. From a display that offers no layout for the command nothing happens.
    // The layout of a Split command (ID_SPLIT_* but the library's) from the mode in force.
    void SplitLayoutCommand(unsigned command);
    // Split Library: the scan in force moves to the upper pane, the gas library shows below.
    void SplitLibrary();
    // A Split command is offered where it has a layout from the mode in force.
    void EnableSplit(CCmdUI* pCmdUI, unsigned command) const;
    // A mode switch leaving a split layout: the split display and its settings copies go (nothing
    // when the current display is no split display).
    void LeaveSplitLayout();
    // The spectrum settings' scan-speed index and the head's CEM state (as last queried) into the
    // table's common speed and CEM state.
    void CopySpeedAndCemToTable(const CAnalogData& spectrum, CTable& table);
    // The table whose channels the layout shows: in a split layout the table pane's (the layout's
    // copy unless the split works on the document's own), otherwise the document's.
    CTable* PaneTable();
    // The open channel dialog that edits table shows it again.
    void RefreshTableEditor(const CTable* table);

    DECLARE_MESSAGE_MAP()

private:
    // ---- Mode switch steps
    // Closes the library's scan-range dialog when it belongs to this document.
    void DropLibraryDialog();
    // Takes the current display and scan down for a display of kind; false when the switch stops
    // there (that display is in force, or a scan runs and the user was asked to stop it).
    bool LeaveCurrentDisplay(int kind, bool clearCoupling);
    // Makes the mode's display (built when missing) the current one and shows it; null when it
    // could not be built (the user was told).
    CDisplay* ShowModeDisplay(int mode);
    // The table no longer follows an analog or histogram pane's timing.
    void ClearTableCoupling();
    // ---- The split recipe's steps
    BOOL CanStartSplit();
    CObject* SplitSourceSettings(int source);
    void MakeSplitSettings(const SplitLayout& layout);
    void ApplyTableCoupling(const SplitLayout& layout);
    CSplitDisplay* ShowSplitDisplay(const SplitLayout& layout, CObject* settings[2]);
    // Deletes the split display, then frees its settings copies; the library lets go of both.
    void DropSplitDisplay();
    // Hides the display shown (keeping its frame's place), drops a split display and makes the
    // split settings of layout when there are none.
    void LeaveForSplit(const SplitLayout& layout);
    // Docks the library's parameter dialog below the scan's and shows both as the parameter
    // dialogs are shown.
    void PlaceLibraryDialog();
    // The view gets the focus back after a switch.
    void FocusView();

    CKelDoc& m_doc;
};
