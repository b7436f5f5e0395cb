// CModeSwitcher: the document's modes and split layouts. It replaces the document's display and
// scan by those of a mode (built from the mode table), builds the split layouts (two panes in one
// split display, run by one split scan or, for the library layouts, by the scan in force with the
// gas library below) and keeps the settings copies the panes work on, and it offers the document's
// other roles what the layouts hold (ILayoutServices). The document owns it and routes the Mode and
// Split commands to it; the mode words it sets are the document's, as the document file holds them.
#pragma once

#include "doc/LayoutServices.h"
#include "res/resource.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

class CAnalogData;
class CDisplay;
class CHead;
class CScan;
class CSplitDisplay;
class CTable;
class IDocRecords;
class IDocRoles;
class IDocShown;
struct DisplayMode;
struct SplitLayout;

class CModeSwitcher : public CCmdTarget, public ILayoutServices
{
public:
    CModeSwitcher(IDocRecords& records, IDocShown& shown, IDocRoles& roles);
    ~CModeSwitcher() override;
    CModeSwitcher(const CModeSwitcher&) = delete;
    CModeSwitcher& operator=(const CModeSwitcher&) = delete;

    // ---- The Mode and Split commands and their menu states (by command id)
    void OnModeCommand(UINT command);
    void OnUpdateModeCommand(CCmdUI* pCmdUI);
    void OnSplitCommand(UINT command);
    void OnUpdateSplitCommand(CCmdUI* pCmdUI);
    // Each command by its name; the ones above serve them all.
    void OnModeAnalog() { OnModeCommand(ID_MODE_ANALOG); }
    void OnModeHistogram() { OnModeCommand(ID_MODE_HISTOGRAM); }
    void OnModeTable() { OnModeCommand(ID_MODE_TABLE); }
    void OnModePvsT() { OnModeCommand(ID_MODE_PVST); }
    void OnModeLeakTest() { OnModeCommand(ID_MODE_LEAKTEST); }
    void OnModeAnnunciator() { OnModeCommand(ID_MODE_ANNUNCIATOR); }
    void OnModeLibrary() { OnModeCommand(ID_MODE_LIBRARY); }
    void OnUpdateModeAnalog(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnUpdateModeHistogram(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnUpdateModeTable(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnUpdateModePvsT(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnUpdateModeLeakTest(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnUpdateModeAnnunciator(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnUpdateModeLibrary(CCmdUI* pCmdUI) { OnUpdateModeCommand(pCmdUI); }
    void OnSplitAnalog() { OnSplitCommand(ID_SPLIT_ANALOG); }
    void OnSplitHistogram() { OnSplitCommand(ID_SPLIT_HISTOGRAM); }
    void OnSplitTable() { OnSplitCommand(ID_SPLIT_TABLE); }
    void OnSplitPvsT() { OnSplitCommand(ID_SPLIT_PVST); }
    void OnSplitLibrary() { OnSplitCommand(ID_SPLIT_LIBRARY); }
    void OnUpdateSplitAnalog(CCmdUI* pCmdUI) { OnUpdateSplitCommand(pCmdUI); }
    void OnUpdateSplitHistogram(CCmdUI* pCmdUI) { OnUpdateSplitCommand(pCmdUI); }
    void OnUpdateSplitTable(CCmdUI* pCmdUI) { OnUpdateSplitCommand(pCmdUI); }
    void OnUpdateSplitPvsT(CCmdUI* pCmdUI) { OnUpdateSplitCommand(pCmdUI); }
    void OnUpdateSplitLibrary(CCmdUI* pCmdUI) { OnUpdateSplitCommand(pCmdUI); }

    // ---- Modes
    // Replaces the current display and scan by those of the mode (nothing while the lock is set,
    // the mode is in force or a scan runs: the user is offered to stop it).
    void SwitchMode(int mode);
    // The mode of the gas library's view: the library display shows the library's current gas; no
    // scan runs.
    void ShowLibraryMode(int mode);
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

    // ---- The split layout's settings copies (one object when both panes share it)
    CObject* GetSplitSettings(int pane) const
    {
        return pane == 0 || pane == 1 ? m_pSplitSettings[pane] : nullptr;
    }
    // Frees the copies of the panes of modes[0], modes[1] (all of them for null).
    void FreeSplitSettings(const int modes[2]);
    // The copies a document file brought: each pane's copy of split (a split display, or null) in
    // the slot of its pane (one copy may serve both), a copy only a scan refers to in a free slot.
    // There are two copies at most, so each one gets a slot.
    void TakeSplitCopies(const CDisplay* split, const std::vector<CObject*>& copies);
    // The copies work on head from now on.
    void GiveHead(CHead* head);

    // ---- What the layouts hold (ILayoutServices)
    CTable* PaneTable() override;
    void CopySpeedAndCemToTable(const CAnalogData& spectrum, CTable& table) override;
    void RefreshTableEditor(const CTable* table) override;
    void HoldModes(bool hold) override { m_bModeSwitchLock = hold ? 1 : 0; }
    bool AreModesHeld() const { return m_bModeSwitchLock != 0; }
    // The gas library's parameter dialog is open (the library view, or a split layout with the
    // library below).
    bool IsLibraryDialogOpen() const { return m_bLibraryDlgOpen != 0; }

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
    // The mode words take the modes of the panes (kNoSplit for the second outside a split layout).
    void SetModes(int32_t mode, int32_t secondMode);

    IDocRecords& m_records;
    IDocShown& m_shown;
    IDocRoles& m_roles;
    // The split layout's settings copies (one object when both panes share it).
    CObject* m_pSplitSettings[2] = {nullptr, nullptr};
    int32_t m_bModeSwitchLock = 0; // the mode commands wait (a page is printed)
    int32_t m_bLibraryDlgOpen = 0; // the gas library's parameter dialog is open
};
