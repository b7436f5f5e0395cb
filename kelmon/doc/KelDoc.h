// The document of one instrument window: the head binding, the pressure unit, the five analog
// settings records, the table and leak-test settings, the gas library, one display per display kind,
// the current scan, the logging settings and the document's own words and strings. It is stored as
// a ".kel" document file through Serialize (KelDoc.cpp), and it is what the scans call back
// (CScanSite) and what its displays reach (IDisplayDocument).
//
// The document owns one object per role. Each role is a command target with its own command map:
// the document's OnCmdMsg (KelDocCommands.cpp) offers every command to them.
//   CHeadBinding      the head binding, what the connector list sees (HeadBinding.*; KelDocHead.cpp)
//   CDocHeadCommands  the Head menu (DocHeadCommands.*)
//   CModeSwitcher     the Mode and Split menus, the split layouts (ModeSwitcher.*)
//   CScanControl      start, stop, the repeat timer and the port tasks (ScanControl.*; KelDocScan.cpp)
//   CScanCommands     scan parameters, logs, averaging, analysis, alarms and outputs (ScanCommands.*)
//   CGraphCommands    the graph and view commands on the current display (GraphCommands.*)
// The hooks the view and the frames call are in KelDocHooks.cpp. The fields the roles, the views,
// the frames and the port tasks work on are here, public, so they can build on them.
#pragma once

#include "displays/DisplayDocument.h"
#include "doc/DocHeadCommands.h"
#include "doc/DocLibraryHost.h"
#include "doc/GraphCommands.h"
#include "doc/HeadBinding.h"
#include "doc/ModeSwitcher.h"
#include "doc/ScanCommands.h"
#include "doc/ScanControl.h"
#include "model/Kinds.h"
#include "ports/PortDocument.h"
#include "scans/ScanLogSettings.h"
#include "scans/ScanSite.h"
#include "scanui/ScanUserDialogs.h"

#include <afxwin.h>

#include <atomic>
#include <cstdint>
#include <memory>

class CAnalogData;
class CAppSettings;
class CBaseParameterDlg;
class CBaseScheduleDlg;
class CCbBoard;
class CDisplay;
class CHead;
class CInstrumentDesc;
class CLeakData;
class CLibrary;
class CPeakTuningDlg;
class IPeakTuningSite;
class CScan;
class CTable;
class CUnits;

class CKelDoc : public CDocument, public CScanSite, public IDisplayDocument
{
    DECLARE_SERIAL(CKelDoc)
public:
    static constexpr int kMaxDocuments = 8;
    static constexpr int kAnalogSettings = 5;
    static constexpr int kAnalysisGases = 12;
    static constexpr int kLogSettings = 7;
    static constexpr int kReservedPageWords = 3;
    static constexpr int kPrintFlags = 3;
    static constexpr int kReservedWords = 7;
    static constexpr int kReservedStrings = 5;
    // Display kind codes 1..8 index the per-kind displays.
    static constexpr int kDisplayKinds = kLastKind;

    CKelDoc();
    ~CKelDoc() override;

    // ---- Life cycle and the document file (KelDoc.cpp)
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    // Refuses ("Stop the running scan first!") while a scan runs.
    BOOL SaveModified() override;
    // The same warning for the connector list: 1 when a scan runs (and the user was told).
    int WarnIfScanRunning();
    // Open documents of the process (New and Open count up, close counts down).
    static int GetOpenDocumentCount();

    // The whole document in the document file's order. A load builds everything aside and takes it
    // over only once the whole file was read and checked: a damaged file throws and leaves the
    // document as it was.
    void Serialize(CArchive& ar) override;
    // A document file read aside (KelDoc.cpp).
    struct StagedDocument;

    // A new gas library from "gaslib.dat" in the program's folder; 0 (and no library) when it
    // cannot be read.
    int CreateGasLibrary();
    // Folders of the seven logging records from the application settings, user "User".
    void InitLogSettings();
    // Deletes the displays (the split display after freeing its settings copies).
    void DeleteDisplays();
    // Frees the split settings copies of the panes of modes[0], modes[1].
    void FreeSplitSettings(const int modes[2]);
    // Files a display read from a file by its kind code (and sets the mode from it).
    void BindLoadedDisplay(CDisplay* display);

    // ---- Head binding (KelDocHead.cpp), carried out by CHeadBinding
    int DistributeHead();
    int SetHeadFromDesc(CInstrumentDesc* desc);
    int AttachInstrument(CInstrumentDesc* desc);
    int RefreshHead();
    int ReleaseInstrument();
    // Disconnects the entry of the document's connector and has the document bound to it take its
    // head again (the document's own, offline); the entry is then bound to nobody. Without an
    // entry the document's descriptor lets go of its line. 0 without a descriptor.
    int UnbindInstrument();
    // What the connector list and the binding registry see of this document.
    IPortDocument* GetPortDocument();
    // Binds a connected entry's descriptor (no effect when it is already the document's).
    int BindDescriptor(std::shared_ptr<CInstrumentDesc> desc);
    // A head that is online, a current scan, and neither the scan nor the repeat timer running.
    BOOL IsHeadIdle();
    // The scan runs or the repeat timer is on.
    BOOL IsScanBusy();

    // ---- The document's displays, settings records and scan (KelDoc.cpp)
    CScan* GetCurrentScan() const { return m_pScan.get(); }
    // The document takes the scan over (the previous one is deleted).
    void SetCurrentScan(CScan* scan);
    CDisplay* GetCurrentDisplay() const override { return m_pCurrentDisplay; }
    void SetCurrentDisplay(CDisplay* display) { m_pCurrentDisplay = display; }

    int GetDocumentNumber() const override { return m_nDocumentNumber < 0 ? 0 : m_nDocumentNumber; }
    // The display of a kind code (1..8), or null.
    CDisplay* GetDisplayOfKind(int kind) const;
    // Files display as the display of its kind; the document owns it from now on.
    void SetDisplayOfKind(CDisplay* display);
    // Deletes the display of a kind code (no longer the current display).
    void DeleteDisplayOfKind(int kind);
    CAnalogData* GetAnalogSettings(int index) const;

    // ---- CScanSite
    CHead* GetHead() override { return m_pHead; }
    CUnits* GetUnits() override { return m_pUnits.get(); }
    CTable* GetTable() override { return m_pTable.get(); }
    CLeakData* GetLeakData() override { return m_pLeakData.get(); }
    CLibrary* GetLibrary() override { return m_pLibrary.get(); }
    // Where the gas library's analyses get their result window (the program's; null: none).
    void SetAnalysisViews(CAnalysisViewSource* views) { m_libraryHost.SetAnalysisViews(views); }
    CCbBoard* GetIoBoard() override { return m_pIoBoard.get(); }
    HWND GetViewWindow() override { return m_hViewWnd; }
    void PostPaint() override;
    CString GetTitle() override { return CDocument::GetTitle(); }
    CScanLogSettings& GetLogSettings(int kind) override;
    BOOL IsBusy() override { return m_bStepInProgress; }
    BOOL IsRepeating() override { return m_bRepeatTimer; }
    int GetCurrentScanMode() override;
    // The end of a run and the scan event, carried out by CScanControl.
    void OnScanFinished() override;
    void SetScanEvent() override;
    // The head was found gone: UnbindInstrument, on the user-interface thread (through the
    // scan's view when called from a port worker).
    BOOL RebindInstrument() override;
    // The head's line went (its status thread said so): the document lets the head go as a scan
    // that finds it gone does, once the tasks on its port are done; nothing when that happened
    // already or the head still has its line. On the user-interface thread.
    void ReleaseLostHead();
    void MarkModified() override { SetModifiedFlag(TRUE); }
    IScanUser& GetScanUser() override { return m_scanUser; }

    // ---- IDisplayDocument (also GetCurrentDisplay, GetDocumentNumber, OnGraphUnits, MarkModified)
    BOOL TakePlaceFromDefaults() override;
    void GetCursorStyle(int* colour, int* width, int* style) const override;
    CView* GetDisplayView() const override;

    // ---- Hooks for the view, the frames and the dialogs (KelDocHooks.cpp)
    // The window of the active view when it shows a kelmon document, else NULL (KelDocScan.cpp).
    static HWND GetActiveViewWindow();
    // The document's part of the view's first update: a new document runs the analog-mode
    // command, an opened one rebuilds the display it was stored with.
    void ShowInitialDisplay();
    int IsHeadOnline();
    void RequestAveragingReset();
    void CloseAnalysis();
    void UpdateAnalysis();
    int GetScanMode();
    void OnChartKeyDown(int key, int repeat, int flags);
    CBaseParameterDlg* GetParameterDialog();
    CBaseScheduleDlg* GetScheduleDialog();
    void ShowHeadInfo();
    int RunConnectorDialog();
    int IsScanning();
    void ShowParameterWindow(int show);
    void ApplyParameters();
    void ShowScheduleWindow(int show);
    void ApplySchedule();
    void OnGroupActivate(int parameterShown, int scheduleShown);
    void OnGroupDeactivate();
    CAppSettings* StoreDefaults();
    // The default colours of new documents: from the settings into this document's records
    // (colours the settings do not hold stay as the records' own defaults), or back.
    void TakeDefaultColours(const CAppSettings& settings);
    void GiveDefaultColours(CAppSettings& settings) const;

    // ==== The menu commands go to the role objects that carry them out (see the members at the
    // end): OnCmdMsg offers each command to them before the document's own map.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Message 237, "Stop the running scan first!": Yes stops the scan; the command that asked ends
    // either way.
    void OfferStopScan();
    // While the peak-tuning procedure runs the user is told to end it first: true then.
    bool RefuseWhilePeakTuning();
    // ---- Scan control: the repeat timer and the port tasks (KelDocScan.cpp), carried out by
    // CScanControl. RunStartTask, RunScanStep and RunStopTask run on a port-monitor worker holding
    // the port mutex.
    // Queues n step tasks (nothing for n <= 0).
    void QueueScanSteps(int n);
    // One full period of the view's repeat timer: starts the next series or counts an overrun.
    int OnRepeatTimer();
    // The mutex of the connector entry the document's descriptor names; NULL without one.
    HANDLE GetPortMutex();
    int RunStartTask();
    int RunScanStep();
    int RunStopTask();
    // The trigger period of a triggered scan in whole milliseconds, never 0.
    static UINT RepeatPeriodMs(float seconds);
    // Stops the scan's steps from queueing again and waits, serving the messages the workers send,
    // until no task of this document is queued or running (a closing document goes after them).
    void WaitForTasks();

    // ---- Modes and split layouts (KelDocCommands.cpp), carried out by CModeSwitcher
    // A split display's pane of code (a mode code) on settings at position (1 upper, 2 lower), or
    // null for a code that makes no pane or settings not of its kind.
    CDisplay* MakeSplitPane(int32_t code, CObject* settings, int position) override;
    // A mode switch leaving a split layout: the split display and its settings copies go (nothing
    // when the current display is no split display).
    void LeaveSplitLayout();
    // The Units command, which the displays also give.
    void OnGraphUnits() override;
    // The scan, logging, analysis and output commands' own state (the library-search window).
    const CScanCommands& GetScanCommands() const { return m_scanCommands; }
    // The gas library, read on first use; null when it cannot be read.
    CLibrary* EnsureGasLibrary();
    // The I/O board over the table, made on first use; null when it cannot be made.
    CCbBoard* EnsureIoBoard();

public:
    // ---- The document's data (public for the roles, the program's commands, views and tasks)
    CDisplay* m_pCurrentDisplay = nullptr; // one of the per-kind displays, or null
    // The channel dialog's auto-complete choice, kept for the next time it opens (not stored).
    int32_t m_bChannelAutoComplete = 1;
    CHead* m_pHead = nullptr; // the bound head (the descriptor's, or the one a file brought)
    int32_t m_bItemNavigation = 0;
    int32_t m_nDocumentNumber = 0;
    int32_t m_nMode = 0;
    int32_t m_nSecondMode = 28;
    int32_t m_analysisGas[kAnalysisGases] = {};
    // Three words the file holds before the printing options; nothing reads them, they are kept
    // as the file has them (a new document's are 50, 3 and 1).
    int32_t m_reservedPageWords[kReservedPageWords] = {50, 3, 1};
    // The first chart page this document opens places its window at the default layout's
    // rectangle (Set As Default Layout); later pages keep the window where it is.
    int32_t m_bPlaceFromDefaults = 1;
    int32_t m_nPrintingStyle = 0;
    float m_fPrintTop = 0.0f;
    float m_fPrintLeft = 0.0f;
    // Print the window background, the graph background, the borders.
    int32_t m_printFlags[kPrintFlags] = {};
    // The mass the sensitivity and leak-rate tuning dialogs start on (kept when in their range).
    int32_t m_nTuningMass = 0;
    int32_t m_nCursorColor = 0;
    int32_t m_nCursorWidth = 0;
    int32_t m_nCursorType = 0;
    // Words and strings the file holds after the cursor words; nothing reads them, they are kept
    // as the file has them.
    int32_t m_reservedWords[kReservedWords] = {};
    CString m_reservedStrings[kReservedStrings];
    CScanUserDialogs m_scanUser;                   // what the scans ask and tell, and their dialogs
    std::shared_ptr<CInstrumentDesc> m_pDesc;      // the descriptor the head comes from
    std::shared_ptr<CInstrumentDesc> m_pBoundDesc; // bound by the connector list
    int32_t m_bOwnsDesc = 0;
    int32_t m_bLibraryDlgOpen = 0;
    int32_t m_nLeakRateTuning = 0;
    CScanLogSettings m_logSettings[kLogSettings];
    // The loaded head's setting word when it lies in 1..100, else 0; a load hands it to the
    // settings records.
    int32_t m_nHeadSetting = 0;
    // The split layout's settings copies (one object when both panes share it).
    CObject* m_pSplitSettings[2] = {nullptr, nullptr};
    // The open Peak Tuning dialog (it deletes itself when its window goes) and what it sees of the
    // document; the document closes the dialog when it goes first.
    CPeakTuningDlg* m_pPeakTuningDlg = nullptr;
    std::shared_ptr<IPeakTuningSite> m_pPeakTuningSite;

    // ---- Run-time state, never stored: what the commands, the view and the port workers share
    // while the scan runs. The flags the port workers also touch are atomic.
    std::atomic<int32_t> m_bRepeatTimer{0};    // a triggered scan's repeat timer runs
    std::atomic<int32_t> m_bStartTaskBusy{0};  // the start task runs
    std::atomic<int32_t> m_bStepInProgress{0}; // a scan step runs
    std::atomic<int32_t> m_bStopRequested{0};  // Stop Now was given; steps do not queue again
    std::atomic<int> m_nLiveTasks{0};          // tasks of this document alive on the port monitor
    int32_t m_bOverrun = 0;                    // a repeat found the scan still running
    int32_t m_nOverrunCount = 0;
    HWND m_hViewWnd = NULL;        // the view the scan runs in (its timer, its messages)
    HANDLE m_hScanEvent = NULL;    // signalled when a run ends or a stop was honoured
    int32_t m_bOpenedFromFile = 0; // read from a file: the first update shows the stored display
    int32_t m_bPeakTuning = 0;     // the peak-tuning procedure runs
    int32_t m_bModeSwitchLock = 0; // the mode commands wait (a page is printed)
    int32_t m_bReleaseLock = 0;    // the connector list runs

    // The split layout's services to the scan and head commands (see CModeSwitcher).
    void CopySpeedAndCemToTable(const CAnalogData& spectrum, CTable& table)
    {
        m_modes.CopySpeedAndCemToTable(spectrum, table);
    }
    CTable* PaneTable() { return m_modes.PaneTable(); }
    void RefreshTableEditor(const CTable* table) { m_modes.RefreshTableEditor(table); }

private:
    void DeleteModels();
    // The sections of the document file (Serialize).
    void StoreRecords(CArchive& ar) const;
    void StoreModeWords(CArchive& ar) const;
    void StorePageWords(CArchive& ar) const;
    void StoreTail(CArchive& ar) const;
    void TakeRecords(StagedDocument& s);
    void TakeWords(const StagedDocument& s);
    void TakeShownParts(StagedDocument& s);

    // Answers the gas library for the document; it outlives the library.
    CDocLibraryHost m_libraryHost{*this};
    std::unique_ptr<CLibrary> m_pLibrary;
    std::unique_ptr<CDisplay> m_displays[kDisplayKinds]; // by kind code - 1
    std::unique_ptr<CHead> m_pLoadedHead;                // a head a file brought (the descriptor adopts it)
    std::unique_ptr<CUnits> m_pUnits;
    std::unique_ptr<CAnalogData> m_pAnalog[kAnalogSettings];
    std::unique_ptr<CLeakData> m_pLeakData;
    std::unique_ptr<CTable> m_pTable;
    std::unique_ptr<CScan> m_pScan;
    std::unique_ptr<CCbBoard> m_pIoBoard;
    bool m_bCounted = false; // this document counts among the open ones
    void CountOpen();
    // Binds the document to its head; what the connector list sees of the document.
    CHeadBinding m_headBinding{*this};
    // Switches the modes and builds the split layouts.
    CModeSwitcher m_modes{*this};
    // Carries out the head commands.
    CDocHeadCommands m_headCommands{*this};
    // Carries out the graph and view commands.
    CGraphCommands m_graph{*this};
    // Carries out the scan, logging, analysis and output commands.
    CScanCommands m_scanCommands{*this};
    // Starts and stops the scan and runs the document's port tasks.
    CScanControl m_scanControl{*this};
};

// The active MDI child's active document when it is a kelmon document, else null.
CKelDoc* GetActiveKelDoc();
