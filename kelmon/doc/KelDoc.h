// The document of one instrument window: the pressure unit, the five analog settings records, the
// table and leak-test settings, the gas library, one display per display kind, the current scan,
// the logging settings and the document's words (DocWords.h). It is stored as a ".kel" document
// file through Serialize (KelDoc.cpp), and it is what the scans call back (CScanSite) and what its
// displays reach (IDisplayDocument). Its data is its own: the roles, the views and the frames reach
// it through the interfaces below and the accessors grouped by what they hold.
//
// The document owns one object per role, each with the state it alone keeps. The command roles
// are command targets with their own command maps: the document's OnCmdMsg (KelDocCommands.cpp)
// offers every command to them. A caller that needs a role asks the document for it.
//   CHeadBinding      the bound head and its descriptors, what the connector list sees (HeadBinding.*)
//   CDocHeadCommands  the Head menu and the peak-tuning procedure (DocHeadCommands.*)
//   CModeSwitcher     the Mode and Split menus, the split layouts and their settings copies (ModeSwitcher.*)
//   CScanControl      start, stop, the repeat timer, the port tasks and the run's state (ScanControl.*)
//   CScanCommands     scan parameters, logs, averaging, analysis, alarms and outputs (ScanCommands.*)
//   CGraphCommands    the graph and view commands on the current display (GraphCommands.*)
// A role sees the document through narrow interfaces: its records (IDocRecords), what it shows and
// runs (IDocShown), its stored page and tail words (IDocPageWords), and the other roles by what they
// offer (IDocRoles). The hooks the view and the frames call are in KelDocHooks.cpp.
#pragma once

#include "displays/DisplayDocument.h"
#include "doc/DocHeadCommands.h"
#include "doc/DocLibraryHost.h"
#include "doc/DocPageWords.h"
#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/DocWords.h"
#include "doc/GraphCommands.h"
#include "doc/HeadBinding.h"
#include "doc/ModeSwitcher.h"
#include "doc/ScanCommands.h"
#include "doc/ScanControl.h"
#include "model/Kinds.h"
#include "scans/ScanLogSettings.h"
#include "scans/ScanSite.h"
#include "scanui/ScanUserDialogs.h"

#include <afxwin.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CAnalogData;
class CAppSettings;
class CBaseParameterDlg;
class CBaseScheduleDlg;
class CCbBoard;
class CDisplay;
class CHead;
class CLeakData;
class CLibrary;
class CScan;
class CTable;
class CUnits;

class CKelDoc : public CDocument,
                public CScanSite,
                public IDisplayDocument,
                public IDocRecords,
                public IDocShown,
                public IDocPageWords,
                public IDocRoles
{
    DECLARE_SERIAL(CKelDoc)
public:
    static constexpr int kMaxDocuments = 8;
    // The logging records, one for each the table of kinds names.
    static const int kLogSettings;

    CKelDoc();
    ~CKelDoc() override;

    // ---- Life cycle and the document file (KelDoc.cpp)
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    // The base's report of a failed load or store.
    void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving,
                                 UINT nIDPDefault) override;
    // Refuses ("Stop the running scan first!") while a scan runs.
    BOOL SaveModified() override;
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
    // Deletes the displays (the split display after freeing its settings copies).
    void DeleteDisplays();
    // Files a display read from a file by its kind code (and sets the mode from it).
    void BindLoadedDisplay(CDisplay* display);
    // The document was read from a file: the view's first update shows the display it was stored
    // with (ShowInitialDisplay).
    bool IsOpenedFromFile() const { return m_bOpenedFromFile != 0; }
    // The head's setting word the settings records were given: the loaded head's when it lies in
    // 1..100 (else 0), a new document's from the interface state's option for new objects.
    int32_t GetHeadSetting() const { return m_nHeadSetting; }

    // ---- The roles, for the callers that need one
    CHeadBinding& GetHeadBinding() { return m_headBinding; }
    CScanControl& GetScanControl() { return m_scanControl; }
    CModeSwitcher& GetModes() { return m_modes; }
    CDocHeadCommands& GetHeadCommands() { return m_headCommands; }
    CScanCommands& GetScanCommands() { return m_scanCommands; }
    // The host of the gas library; the program hands it its analysis result windows.
    CDocLibraryHost& GetLibraryHost() { return m_libraryHost; }

    // ---- IDocRecords (the models are CScanSite's too)
    CHead* GetHead() override { return m_headBinding.GetHead(); }
    CUnits* GetUnits() override { return m_pUnits.get(); }
    CAnalogData* GetAnalogSettings(int index) const override;
    CTable* GetTable() override { return m_pTable.get(); }
    CLeakData* GetLeakData() override { return m_pLeakData.get(); }
    CLibrary* GetLibrary() override { return m_pLibrary.get(); }
    CLibrary* EnsureGasLibrary() override;
    CCbBoard* GetIoBoard() override { return m_pIoBoard.get(); }
    CCbBoard* EnsureIoBoard() override;
    void GiveHead(CHead* head) override;

    // ---- IDocShown (the current display and the view are IDisplayDocument's too)
    CDisplay* GetCurrentDisplay() const override { return m_pCurrentDisplay; }
    void SetCurrentDisplay(CDisplay* display) override { m_pCurrentDisplay = display; }
    CDisplay* GetDisplayOfKind(int kind) const override;
    void SetDisplayOfKind(CDisplay* display) override;
    void DeleteDisplayOfKind(int kind) override;
    CScan* GetCurrentScan() const override { return m_pScan.get(); }
    void SetCurrentScan(CScan* scan) override;
    const ModeWords& GetModeWords() const override { return m_modeWords; }
    void SetModeWords(const ModeWords& words) override { m_modeWords = words; }
    BOOL IsModified() override { return CDocument::IsModified(); }
    void SetModifiedFlag(BOOL modified = TRUE) override { CDocument::SetModifiedFlag(modified); }
    void UpdateViews() override { UpdateAllViews(nullptr); }
    CView* GetDisplayView() const override;
    BOOL RunCommand(UINT id) override { return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CScanSite& GetScanSite() override { return *this; }
    IDisplayDocument& GetDisplayDocument() override { return *this; }

    // ---- IDocPageWords
    const PageWords& GetPageWords() const override { return m_pageWords; }
    void SetPageWords(const PageWords& words) override { m_pageWords = words; }
    const TailWords& GetTailWords() const override { return m_tailWords; }
    void SetTailWords(const TailWords& words) override { m_tailWords = words; }

    // ---- IDocRoles
    IScanRun& ScanRun() override { return m_scanControl; }
    IPeakTuning& PeakTuning() override { return m_headCommands; }
    ILayoutServices& Layout() override { return m_modes; }
    IHeadPort& HeadPort() override { return m_headBinding; }

    // ---- CScanSite (the models above)
    HWND GetViewWindow() override { return m_scanControl.GetViewWindow(); }
    void PostPaint() override;
    CString GetTitle() override { return CDocument::GetTitle(); }
    CScanLogSettings& GetLogSettings(int kind) override;
    BOOL IsBusy() override { return m_scanControl.IsStepping() ? TRUE : FALSE; }
    BOOL IsRepeating() override { return m_scanControl.IsRepeating() ? TRUE : FALSE; }
    int GetCurrentScanMode() override;
    void OnScanFinished() override { m_scanControl.OnScanFinished(); }
    void SetScanEvent() override { m_scanControl.SetScanEvent(); }
    BOOL RebindInstrument() override { return m_headBinding.RebindInstrument(); }
    void MarkModified() override { SetModifiedFlag(TRUE); }
    IScanUser& GetScanUser() override { return m_scanUser; }
    // Every logging record, in the order of the kinds' logRecord column.
    std::span<CScanLogSettings> GetAllLogSettings() { return m_logSettings; }

    // ---- IDisplayDocument (also GetCurrentDisplay, GetDisplayView, MarkModified)
    int GetDocumentNumber() const override { return m_nDocumentNumber < 0 ? 0 : m_nDocumentNumber; }
    // The Units command, which the displays also give (KelDocCommands.cpp).
    void OnGraphUnits() override;
    BOOL TakePlaceFromDefaults() override;
    void GetCursorStyle(int* colour, int* width, int* style) const override;
    CDisplay* MakeSplitPane(int32_t code, CObject* settings, int position) override;

    // ---- Hooks for the view, the frames and the dialogs (KelDocHooks.cpp)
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
    void ShowParameterWindow(int show);
    void ApplyParameters();
    void ShowScheduleWindow(int show);
    void ApplySchedule();
    void OnGroupActivate(int parameterShown, int scheduleShown);
    void OnGroupDeactivate();

    // ==== The menu commands go to the role objects that carry them out (see the members at the
    // end): OnCmdMsg offers each command to them before the document's own map.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    // Folders of the logging records from the application settings (each kind's logFolder), user
    // "User".
    void InitLogSettings();
    // The displays, the scan, the settings records and the library, in the order they may go.
    void DropParts();
    void DeleteModels();
    // The sections of the document file (Serialize) the document takes over from a file read aside.
    void StoreRecords(CArchive& ar) const;
    void TakeRecords(StagedDocument& s);
    void TakeShownParts(StagedDocument& s);
    void CountOpen();

    // Answers the gas library for the document; it outlives the library.
    CDocLibraryHost m_libraryHost{*this};
    std::unique_ptr<CLibrary> m_pLibrary;
    std::vector<std::unique_ptr<CDisplay>> m_displays; // by the place of the kind's row in the table of kinds
    CDisplay* m_pCurrentDisplay = nullptr;           // one of the per-kind displays, or null
    std::unique_ptr<CUnits> m_pUnits;
    std::unique_ptr<CAnalogData> m_pAnalog[kAnalogSettings];
    std::unique_ptr<CLeakData> m_pLeakData;
    std::unique_ptr<CTable> m_pTable;
    std::unique_ptr<CScan> m_pScan;
    std::unique_ptr<CCbBoard> m_pIoBoard;
    std::vector<CScanLogSettings> m_logSettings; // by the kinds' logRecord column
    CScanUserDialogs m_scanUser; // what the scans ask and tell, and their dialogs

    // The stored words, one record per section of the document file.
    ModeWords m_modeWords;
    PageWords m_pageWords;
    TailWords m_tailWords;

    int32_t m_nDocumentNumber = 0;
    // The first chart page this document opens places its window at the default layout's
    // rectangle (Set As Default Layout); later pages keep the window where it is.
    int32_t m_bPlaceFromDefaults = 1;
    // The loaded head's setting word when it lies in 1..100, else 0; a load hands it to the
    // settings records.
    int32_t m_nHeadSetting = 0;
    bool m_bCounted = false; // this document counts among the open ones

protected:
    // Read from a file: the first update shows the stored display. (Tests that read a document
    // through Serialize set it through kelmon/tests/doc/OpenDoc.h.)
    int32_t m_bOpenedFromFile = 0;

    // Binds the document to its head; what the connector list sees of the document.
    CHeadBinding m_headBinding{*this, *this, *this};
    // Switches the modes and builds the split layouts.
    CModeSwitcher m_modes{*this, *this, *this};
    // Carries out the head commands and the peak-tuning procedure.
    CDocHeadCommands m_headCommands{*this, *this, *this, *this};
    // Carries out the graph and view commands.
    CGraphCommands m_graph{*this, *this, *this, *this};
    // Carries out the scan, logging, analysis and output commands.
    CScanCommands m_scanCommands{*this, *this, *this};
    // Starts and stops the scan and runs the document's port tasks.
    CScanControl m_scanControl{*this, *this, *this};
};

// The active MDI child's active document when it is a kelmon document, else null.
CKelDoc* GetActiveKelDoc();
