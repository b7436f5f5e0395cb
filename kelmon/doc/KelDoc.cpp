#include "doc/KelDoc.h"

#include "analysis/Library.h"
#include "displays/Display.h"
#include "displays/SplitDisplay.h"
#include "doc/DefaultColours.h"
#include "doc/ModeTable.h"
#include "foundation/AppUiState.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "ports/InstrumentDesc.h"
#include "scans/ChannelScan.h"
#include "scans/LeakScans.h"
#include "scans/Scan.h"
#include "scans/SpectrumScan.h"
#include "scans/SplitScan.h"
#include "settings/AppSettings.h"
#include "model/Units.h"
#include "res/resource.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <vector>

IMPLEMENT_SERIAL(CKelDoc, CDocument, VERSIONABLE_SCHEMA | 2)

namespace
{

int g_openDocuments = 0;
int g_documentSequence = 0;

const char kPressureSection[] = "Pressure Reduction";
const char kPressureEntry[] = "PR Factor";

[[noreturn]] void ThrowBadFile(CArchive& ar, int cause)
{
    AfxThrowArchiveException(cause, ar.GetFileName());
}

} // namespace

// Everything a document file holds, read aside; the document takes it over only when all of it
// was read and checked, so a damaged file changes nothing.
struct CKelDoc::StagedDocument
{
    ~StagedDocument()
    {
        // A stray display may name the document's own displays or other strays as its panes: those
        // are freed as what they are, not with it.
        for (CObject* object : strays)
            if (auto* stray = dynamic_cast<CDisplay*>(object))
                for (int i = 0; i < 2; ++i)
                    if (CDisplay* pane = stray->GetPane(i);
                        pane != nullptr && (strays.count(pane) != 0 || Holds(pane)))
                        stray->SetPane(i, nullptr);
        // What refers to other parts goes first (a split display's panes show the copies).
        scan.reset();
        display.reset();
        for (CObject* object : paneSettings)
            if (strays.count(object) == 0 &&
                std::find(splitCopies.begin(), splitCopies.end(), object) == splitCopies.end())
                delete object;
        for (CObject* object : strays)
            delete object;
        for (CObject* object : splitCopies)
            delete object;
    }

    std::unique_ptr<CHead> head;
    std::unique_ptr<CUnits> units;
    std::unique_ptr<CAnalogData> analog[CKelDoc::kAnalogSettings];
    std::unique_ptr<CTable> table;
    std::unique_ptr<CLeakData> leak;
    std::unique_ptr<CLibrary> library;
    std::unique_ptr<CDisplay> display;
    std::unique_ptr<CScan> scan;
    // Settings copies the panes of a split scan refer to (stored with the scan).
    std::vector<CObject*> splitCopies;
    // Settings the file made for the panes of the split display it made: freed with a refused load
    // unless they became split copies or strays (which are freed as such).
    std::vector<CObject*> paneSettings;
    // Objects a damaged file put where a reference to one of the document's own belongs.
    std::set<CObject*> strays;
    // A reference pointed at another of the document's own parts than the one it belongs to.
    bool misdirected = false;
    ModeWords modes;
    PageWords page;
    TailWords tail;

    bool OwnsAnalog(const CAnalogData* data) const
    {
        for (const auto& a : analog)
            if (a.get() == data)
                return true;
        return false;
    }

    // The document's record a display whose row shows settings of that sort shows in place of
    // settings: the table or the leak settings; a spectrum record when settings is one, else none.
    CObject* RecordShownAs(KindRow::Settings shows, CObject* settings) const
    {
        switch (shows)
        {
        case KindRow::kAnalogRecord:
            return settings != nullptr && settings->IsKindOf(RUNTIME_CLASS(CAnalogData)) &&
                           OwnsAnalog(static_cast<CAnalogData*>(settings))
                       ? settings
                       : nullptr;
        case KindRow::kTableRecord:
            return table.get();
        case KindRow::kLeakRecord:
            return leak.get();
        case KindRow::kNoSettings:
            break;
        }
        return nullptr;
    }

    // Whether the object is one of the parts read so far, which are freed as parts: the display's
    // panes, the layout's copies and the library's gases count, the library's display is the
    // display or a pane.
    bool Holds(const CObject* object) const
    {
        if (library)
            for (int i = 0; i < library->GetSize(); ++i)
            {
                CGas* gas = nullptr;
                if (library->GetGasAt(i, gas) && gas == object)
                    return true;
            }
        const CObject* parts[] = {head.get(),    units.get(),   table.get(), leak.get(),
                                  library.get(), display.get(), scan.get()};
        if (std::find(std::begin(parts), std::end(parts), object) != std::end(parts) ||
            (dynamic_cast<const CAnalogData*>(object) != nullptr &&
             OwnsAnalog(static_cast<const CAnalogData*>(object))) ||
            std::find(splitCopies.begin(), splitCopies.end(), object) != splitCopies.end())
            return true;
        return display && (object == display->GetPane(0) || object == display->GetPane(1));
    }

    // Sets aside an object a damaged file put in a reference's place, to be freed with the refused
    // load; a part of the document there refuses the load as well but stays with its owner (freeing
    // it as a stray too would free it twice). True when the object is a new stray.
    bool Refuse(CObject* object)
    {
        if (object == nullptr)
            return false;
        if (Holds(object))
        {
            misdirected = true;
            return false;
        }
        if (!strays.insert(object).second)
            return false;
        // What a stray record points at that the file made goes with it, and so do the settings and
        // panes of a stray display.
        if (auto* record = dynamic_cast<CAnalogData*>(object))
        {
            Refuse(record->m_pUnits);
            Refuse(record->m_pHead);
        }
        if (auto* units = dynamic_cast<CUnits*>(object))
            Refuse(units->m_pHead);
        if (auto* display = dynamic_cast<CDisplay*>(object))
        {
            Refuse(display->GetSettings());
            Refuse(display->GetPane(0));
            Refuse(display->GetPane(1));
        }
        return true;
    }
};

using StagedDocument = CKelDoc::StagedDocument;

namespace
{

template <class T> T* ReadOwned(CArchive& ar, const CRuntimeClass* pClass)
{
    return static_cast<T*>(ar.ReadOwnedObject(pClass));
}

// A reference read into a part must be the document's own object it belongs to (or nothing);
// anything else refuses the load, and what the damaged file made is kept aside to be freed.
template <class T> void CheckReference(StagedDocument& s, T*& ref, T* own)
{
    if (ref != own)
        s.Refuse(ref);
    ref = own;
}

void RefuseStrays(CArchive& ar, const StagedDocument& s)
{
    if (!s.strays.empty() || s.misdirected)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.GetFileName());
}

// Settings a damaged file made (since mark) for the panes of a split display it made: freed with a
// refused load unless they become split copies or strays.
void NotePaneSettings(CArchive& ar, StagedDocument& s, CObject* display, DWORD mark)
{
    auto* split = dynamic_cast<CDisplay*>(display);
    if (split == nullptr || !KindTable::HasPanes(split->GetKind()) || !ar.IsLoadedSince(split, mark))
        return;
    for (CDisplay* pane : {split->GetPane(0), split->GetPane(1)})
    {
        CObject* settings = pane != nullptr ? pane->GetSettings() : nullptr;
        if (settings != nullptr && settings != split && settings != split->GetPane(0) &&
            settings != split->GetPane(1) && !s.Holds(settings) && ar.IsLoadedSince(settings, mark) &&
            std::find(s.paneSettings.begin(), s.paneSettings.end(), settings) == s.paneSettings.end())
            s.paneSettings.push_back(settings);
    }
}

// The references of a scan and of the panes of a split scan. A pane's settings may be a copy of the
// document's (a split layout's); the document takes such copies over.
void CheckScanReferences(StagedDocument& s, CScan* scan, bool pane, CDisplay* display)
{
    CheckReference(s, scan->LoadedHead(), s.head.get());
    CheckReference<CDisplaySink>(s, scan->LoadedDisplay(), display);
    auto adopt = [&](auto*& ref, auto* own, bool isOwn)
    {
        if (ref == nullptr || isOwn)
            return;
        if (pane && s.strays.count(ref) == 0 &&
            (std::find(s.splitCopies.begin(), s.splitCopies.end(), ref) != s.splitCopies.end() ||
             s.splitCopies.size() < 2))
        {
            if (std::find(s.splitCopies.begin(), s.splitCopies.end(), ref) == s.splitCopies.end())
                s.splitCopies.push_back(ref);
            return;
        }
        CheckReference(s, ref, own);
    };
    if (auto* spectrum = dynamic_cast<CSpectrumScan*>(scan))
    {
        CAnalogData* settings = spectrum->GetAnalogData();
        adopt(settings, s.analog[0].get(), s.OwnsAnalog(settings));
        spectrum->SetSettings(settings);
    }
    if (auto* channel = dynamic_cast<CChannelScan*>(scan))
    {
        CTable* table = channel->GetTable();
        adopt(table, s.table.get(), table == s.table.get());
        channel->SetSettings(table);
    }
    if (auto* leak = dynamic_cast<CLeakScans*>(scan))
    {
        CLeakData* settings = leak->GetLeakData();
        CheckReference(s, settings, s.leak.get());
        leak->SetSettings(settings);
    }
    if (auto* split = dynamic_cast<CSplitScan*>(scan))
    {
        // Child i shows on pane i of the split display (none without one).
        const bool splitShown = s.display && KindTable::HasPanes(s.display->GetKind());
        for (int i = 0; i < 2; ++i)
            if (CScan* child = split->GetChild(i))
                CheckScanReferences(s, child, true, !splitShown ? nullptr : s.display->GetPane(i));
    }
}

// A split layout's settings copy, read where a pane or a pane's scan refers to it: the document
// takes it over (two at most); its units and head must be the document's.
template <class T> void AdoptSplitCopy(StagedDocument& s, T* copy)
{
    if (std::find(s.splitCopies.begin(), s.splitCopies.end(), copy) != s.splitCopies.end())
        return;
    if (s.strays.count(copy) != 0 || s.splitCopies.size() >= 2)
    {
        s.Refuse(copy);
        return;
    }
    s.splitCopies.push_back(copy);
    CheckReference(s, copy->m_pUnits, s.units.get());
    CheckReference(s, copy->m_pHead, s.head.get());
}

// The panes of a split display show the document's records or the layout's copies of them: a
// spectrum pane a CAnalogData, a table or P-vs-T pane a CTable. A pane of another kind, or any
// other settings, refuse the file.
void CheckPaneSettings(CArchive& ar, StagedDocument& s, CDisplay* pane)
{
    CObject* settings = pane->GetSettings();
    const DisplayMode* row = ModeTable::ByKind(pane->GetKind());
    if (row == nullptr || !row->splitPane)
        ThrowBadFile(ar, CArchiveException::badClass);
    if (row->settings == DisplayMode::kAnalogRecord)
    {
        if (auto* record = dynamic_cast<CAnalogData*>(settings))
        {
            if (!s.OwnsAnalog(record))
                AdoptSplitCopy(s, record);
            return;
        }
    }
    else if (row->settings == DisplayMode::kTableRecord)
    {
        if (auto* table = dynamic_cast<CTable*>(settings))
        {
            if (table != s.table.get())
                AdoptSplitCopy(s, table);
            return;
        }
    }
    s.Refuse(settings);
    pane->SetSettings(nullptr);
    ThrowBadFile(ar, CArchiveException::badIndex);
}

// The number of rows of the table of kinds: a display slot for each.
size_t KindRows()
{
    int count = 0;
    KindTable::Rows(&count);
    return static_cast<size_t>(count);
}

} // namespace

const int CKelDoc::kLogSettings = KindTable::LogRecords();

CKelDoc::CKelDoc() : m_displays(KindRows()), m_logSettings(static_cast<size_t>(kLogSettings))
{
    // A gas library file that cannot be read has been reported and costs only the library: the
    // log folders and the head setting do not hang on it.
    if (!m_pLibrary)
        CreateGasLibrary();
    InitLogSettings();
    m_nHeadSetting = CAppUiState::GetInstance()->m_nNewObjectOption;
}

CKelDoc::~CKelDoc()
{
    m_headBinding.ReleaseBorrowedDescriptor();
    DropParts();
    // The descriptors may still hold the head a file brought: they go before it.
    m_headBinding.ReleaseHead(false);
    if (m_bCounted)
        --g_openDocuments;
}

void CKelDoc::DropParts()
{
    DeleteDisplays();
    // The library's dialog may hang below the scan's (a split layout with the library below); the
    // scan refers to the displays, settings and head: both go first.
    if (m_pLibrary)
        m_pLibrary->DestroyParameterDlg();
    m_pScan.reset();
    DeleteModels();
    m_pLibrary.reset();
}

void CKelDoc::DeleteModels()
{
    // The library-search window reads the gas library: it closes before the library goes.
    m_scanCommands.CloseLibrarySearch();
    m_modes.FreeSplitSettings(nullptr);
    m_pUnits.reset();
    for (auto& analog : m_pAnalog)
        analog.reset();
    m_pLeakData.reset();
    m_pTable.reset();
    m_pIoBoard.reset();
}

CKelDoc* GetActiveKelDoc()
{
    return dynamic_cast<CKelDoc*>(GetActiveDisplayDocument());
}

int CKelDoc::GetOpenDocumentCount()
{
    return g_openDocuments;
}

int CKelDoc::CreateGasLibrary()
{
    auto library = std::make_unique<CLibrary>(m_pAnalog[4].get());
    char path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileName(NULL, path, sizeof path - 1);
    path[n < sizeof path ? n : sizeof path - 1] = '\0';
    char* slash = std::strrchr(path, '/');
    char* backslash = std::strrchr(path, '\\');
    char* cut = slash > backslash ? slash : backslash;
    if (cut == nullptr)
        return 0;
    cut[1] = '\0';
    if (!library->ReadLibraryFile(path))
        return 0;
    m_pLibrary = std::move(library);
    m_pLibrary->SetHost(&m_libraryHost);
    return 1;
}

CLibrary* CKelDoc::EnsureGasLibrary()
{
    if (!m_pLibrary && !CreateGasLibrary())
        return nullptr;
    return m_pLibrary.get();
}

CCbBoard* CKelDoc::EnsureIoBoard()
{
    if (!m_pIoBoard)
        m_pIoBoard.reset(new (std::nothrow) CCbBoard(m_pTable.get()));
    return m_pIoBoard.get();
}

void CKelDoc::InitLogSettings()
{
    CAppSettings* settings = CAppSettings::GetInstance();
    int count = 0;
    const KindRow* rows = KindTable::Rows(&count);
    for (const KindRow& row : std::span(rows, count))
    {
        if (row.logRecord < 0 || row.logFolder < 0 || row.logFolder >= CAppSettings::LOGDIR_COUNT)
            continue;
        m_logSettings[row.logRecord].m_folder = settings->m_logDir[row.logFolder].c_str();
        m_logSettings[row.logRecord].m_fileName = "User";
    }
}

// A document is counted once however often it is filled anew (a new document then opened from a
// file, a file opened again).
void CKelDoc::CountOpen()
{
    if (m_bCounted)
        return;
    ++g_openDocuments;
    m_bCounted = true;
}

BOOL CKelDoc::OnNewDocument()
{
    CountOpen();
    if (g_openDocuments > kMaxDocuments)
    {
        AfxMessageBox(IDS_MAX_WINDOWS, MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bOpenedFromFile = 0;
    m_nDocumentNumber = ++g_documentSequence;

    m_headBinding.CreateOwnHead();
    CHead* head = GetHead();
    m_pUnits = std::make_unique<CUnits>(head);
    for (int i = 0; i < kAnalogSettings; ++i)
        m_pAnalog[i] = std::make_unique<CAnalogData>(KindTable::ModeOfAnalogRecord(i), m_pUnits.get(), head);
    m_pLeakData = std::make_unique<CLeakData>(m_pUnits.get(), head);
    m_pTable = std::make_unique<CTable>(m_pUnits.get(), head);
    m_pUnits->SetDefaults();
    m_pTable->SetDefaults();
    m_pLeakData->SetDefaults();
    for (auto& analog : m_pAnalog)
        analog->SetDefaults();
    // The library was built before the settings it shows its range with.
    if (m_pLibrary)
        m_pLibrary->SetRangeSettings(m_pAnalog[4].get());

    CAppSettings* settings = CAppSettings::GetInstance();
    TakeDefaultColours(*this, *settings);
    CursorStyle& cursor = m_tailWords.cursor;
    cursor.colour =
        settings->m_cursorColor >= -2 && settings->m_cursorColor <= 19 ? settings->m_cursorColor : 1;
    cursor.width = settings->m_cursorWidth >= 0 && settings->m_cursorWidth <= 8 ? settings->m_cursorWidth : 2;
    cursor.style = settings->m_cursorType >= 0 && settings->m_cursorType <= 8 ? settings->m_cursorType : 0;

    // The reference peaks peak tuning starts from.
    m_pAnalog[0]->m_title = "LOW";
    m_pAnalog[0]->m_tuneMass = 4;
    m_pAnalog[1]->m_title = "HIGH";
    m_pAnalog[1]->m_tuneMass = 84;

    m_scanControl.ResetRepeatTimer();
    for (int32_t& flag : m_modeWords.analysisGas)
        flag = 1;
    m_pageWords.printingStyle = 1;
    m_pageWords.printTop = m_pageWords.printLeft = 0.0f;
    for (int32_t& flag : m_pageWords.printFlags)
        flag = 0;

    const CString factor =
        AfxGetApp() ? AfxGetApp()->GetProfileString(kPressureSection, kPressureEntry, "1.0") : CString("1.0");
    m_pUnits->m_fReductionFactor = static_cast<float>(std::atof(factor));
    return CDocument::OnNewDocument();
}

BOOL CKelDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CountOpen();
    if (g_openDocuments > kMaxDocuments)
    {
        AfxMessageBox(IDS_MAX_WINDOWS, MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_nDocumentNumber = ++g_documentSequence;
    m_scanControl.ResetRepeatTimer();
    const BOOL ok = CDocument::OnOpenDocument(lpszPathName);
    m_bOpenedFromFile = ok ? 1 : 0;
    return ok;
}

void CKelDoc::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    CDocument::ReportSaveLoadException(lpszPathName, e, bSaving, nIDPDefault);
}

void CKelDoc::OnCloseDocument()
{
    // Queued tasks refer to the document: they end first.
    m_scanControl.WaitForTasks();
    if (m_pUnits && AfxGetApp())
    {
        char text[64];
        std::snprintf(text, sizeof text, "%1.4e", static_cast<double>(m_pUnits->m_fReductionFactor));
        AfxGetApp()->WriteProfileString(kPressureSection, kPressureEntry, text);
    }
    m_headBinding.ReleaseInstrument();
    DropParts();
    m_headBinding.ReleaseHead(true);
    if (m_bCounted)
    {
        --g_openDocuments;
        m_bCounted = false;
    }
    m_bOpenedFromFile = 0;
    CDocument::OnCloseDocument();
}

BOOL CKelDoc::SaveModified()
{
    if (m_headBinding.WarnIfScanRunning())
        return FALSE;
    return CDocument::SaveModified();
}

// ---- Displays

namespace
{

// The slot of the display of a kind: the place of its row in the table of kinds; -1 for a code no
// row has.
int SlotOf(int kind)
{
    return KindTable::IndexOf(kind);
}

} // namespace

CDisplay* CKelDoc::GetDisplayOfKind(int kind) const
{
    const int slot = SlotOf(kind);
    return slot >= 0 ? m_displays[slot].get() : nullptr;
}

void CKelDoc::SetDisplayOfKind(CDisplay* display)
{
    if (display == nullptr)
        return;
    const int slot = SlotOf(display->GetKind());
    if (slot < 0)
    {
        delete display;
        return;
    }
    if (m_displays[slot].get() == display)
        return;
    if (m_pCurrentDisplay == m_displays[slot].get())
        m_pCurrentDisplay = nullptr;
    m_displays[slot].reset(display);
}

void CKelDoc::DeleteDisplayOfKind(int kind)
{
    const int slot = SlotOf(kind);
    if (slot < 0)
        return;
    if (m_pCurrentDisplay == m_displays[slot].get())
        m_pCurrentDisplay = nullptr;
    m_displays[slot].reset();
}

void CKelDoc::BindLoadedDisplay(CDisplay* display)
{
    if (display == nullptr)
        return;
    const int kind = display->GetKind();
    if (SlotOf(kind) < 0)
        return;
    // The display builds its page in this document's view when it is shown.
    display->SetDocument(this);
    const DisplayMode* row = ModeTable::ByKind(kind);
    // The split display keeps the mode in force; its panes show the modes of their kinds.
    if (row != nullptr && row->mode >= 0)
        m_modeWords.mode = row->mode;
    if (auto* split = dynamic_cast<CSplitDisplay*>(display))
        for (int i = 0; i < 2; ++i)
        {
            const CDisplay* pane = split->GetPane(i);
            const DisplayMode* paneRow = pane != nullptr ? ModeTable::ByKind(pane->GetKind()) : nullptr;
            split->SetPaneCode(i, paneRow != nullptr && paneRow->splitPane ? paneRow->mode
                                                                           : CSplitDisplay::kNoPane);
        }
}

void CKelDoc::DeleteDisplays()
{
    // A fixed order of kinds, the display made of panes last: its panes go before the settings
    // copies they show.
    static constexpr KindCode kDeletionOrder[] = {kAnalogKind, kLeakKind,    kPvsTKind, kTableKind,
                                                  kPanelKind,  kLibraryKind, kBarKind,  kSplitKind};
    for (const KindCode kind : kDeletionOrder)
    {
        const int slot = SlotOf(kind);
        if (slot < 0 || !m_displays[slot])
            continue;
        std::unique_ptr<CDisplay>& display = m_displays[slot];
        if (!KindTable::HasPanes(kind))
        {
            display.reset();
            continue;
        }
        const int modes[2] = {CSplitDisplay::PaneCodeOf(display.get(), 0),
                              CSplitDisplay::PaneCodeOf(display.get(), 1)};
        display.reset();
        m_modes.FreeSplitSettings(modes);
    }
    // A kind the order does not name still goes.
    for (auto& display : m_displays)
        display.reset();
    m_pCurrentDisplay = nullptr;
    if (m_pScan)
        m_pScan->SetDisplay(nullptr);
    if (m_pLibrary)
        m_pLibrary->SetDisplay(nullptr);
}

CAnalogData* CKelDoc::GetAnalogSettings(int index) const
{
    return index >= 0 && index < kAnalogSettings ? m_pAnalog[index].get() : nullptr;
}

void CKelDoc::GiveHead(CHead* head)
{
    if (m_pUnits)
        m_pUnits->m_pHead = head;
    for (auto& analog : m_pAnalog)
        if (analog)
            analog->m_pHead = head;
    if (m_pLeakData)
        m_pLeakData->m_pHead = head;
    if (m_pTable)
        m_pTable->m_pHead = head;
    m_modes.GiveHead(head);
    m_headCommands.GiveHead(head);
    if (m_pScan)
        m_pScan->SetHead(head);
}

void CKelDoc::SetCurrentScan(CScan* scan)
{
    if (m_pScan.get() != scan)
        m_pScan.reset(scan);
}

// ---- CScanSite

void CKelDoc::PostPaint()
{
    if (const HWND view = m_scanControl.GetViewWindow(); view != NULL)
        ::PostMessage(view, WM_PAINT, 0, 0);
}

CScanLogSettings& CKelDoc::GetLogSettings(int kind)
{
    // A kind without a logging record of its own gets the first.
    const KindRow* row = KindTable::ByKind(kind);
    return m_logSettings[row != nullptr && row->logRecord >= 0 ? row->logRecord : 0];
}

int CKelDoc::GetCurrentScanMode()
{
    return m_pScan ? m_pScan->GetScanMode() : -1;
}

// ---- The document file

// ---- The document file, one piece per section: the settings records; the mode words; the page
// words; the gas library, the current display and the scan; the tail words and strings.

void CKelDoc::StoreRecords(CArchive& ar) const
{
    ar.WriteObject(m_headBinding.GetHead());
    ar.WriteObject(m_pUnits.get());
    for (const auto& analog : m_pAnalog)
        ar.WriteObject(analog.get());
    ar.WriteObject(m_pTable.get());
    ar.WriteObject(m_pLeakData.get());
}

namespace
{

// The settings records: the head, the units, the five analog records, the table and the leak
// settings, each referring to the head and units read before it.
void ReadRecords(CArchive& ar, StagedDocument& s)
{
    s.head.reset(ReadOwned<CHead>(ar, RUNTIME_CLASS(CHead)));
    if (!s.head)
        ThrowBadFile(ar, CArchiveException::badClass);
    s.units.reset(ReadOwned<CUnits>(ar, RUNTIME_CLASS(CUnits)));
    if (!s.units)
        ThrowBadFile(ar, CArchiveException::badClass);
    CheckReference(s, s.units->m_pHead, s.head.get());
    RefuseStrays(ar, s);
    for (auto& analog : s.analog)
    {
        analog.reset(ReadOwned<CAnalogData>(ar, RUNTIME_CLASS(CAnalogData)));
        if (!analog)
            ThrowBadFile(ar, CArchiveException::badClass);
        CheckReference(s, analog->m_pUnits, s.units.get());
        CheckReference(s, analog->m_pHead, s.head.get());
        RefuseStrays(ar, s);
    }
    s.table.reset(ReadOwned<CTable>(ar, RUNTIME_CLASS(CTable)));
    if (!s.table)
        ThrowBadFile(ar, CArchiveException::badClass);
    CheckReference(s, s.table->m_pUnits, s.units.get());
    CheckReference(s, s.table->m_pHead, s.head.get());
    RefuseStrays(ar, s);
    s.leak.reset(ReadOwned<CLeakData>(ar, RUNTIME_CLASS(CLeakData)));
    if (!s.leak)
        ThrowBadFile(ar, CArchiveException::badClass);
    CheckReference(s, s.leak->m_pUnits, s.units.get());
    CheckReference(s, s.leak->m_pHead, s.head.get());
    RefuseStrays(ar, s);
}

// The gas library, with the display it kept (the current display, stored in full here) and the
// settings it shows its range with.
void ReadLibrary(CArchive& ar, StagedDocument& s)
{
    const DWORD beforeLibrary = ar.GetLoadMark();
    s.library.reset(ReadOwned<CLibrary>(ar, RUNTIME_CLASS(CLibrary)));
    if (s.library)
    {
        NotePaneSettings(ar, s, s.library->GetDisplay(), beforeLibrary);
        // The library shows its bars over the library settings (a new document's library may have
        // been stored before it had them).
        // In a split layout with the library below, the range is the layout's copy of them.
        CAnalogData* range = s.library->GetRangeSettings();
        const bool splitLibrary = KindTable::ShowsLibrary(KindTable::ByMode(s.modes.secondMode));
        if (range != nullptr && !s.OwnsAnalog(range))
        {
            if (splitLibrary)
                AdoptSplitCopy(s, range);
            else
                s.Refuse(range);
        }
        if (range == nullptr || (!s.OwnsAnalog(range) && !splitLibrary))
            s.library->SetRangeSettings(s.analog[4].get());
        // A display the library kept is the document's current display, stored in full here.
        if (auto* shown = dynamic_cast<CDisplay*>(s.library->GetDisplay()))
            s.display.reset(shown);
        RefuseStrays(ar, s);
    }
}

// The current display: the library's display, a display of its own or nothing; the settings it
// shows must be the document's (or a split layout's copies of them).
void ReadDisplay(CArchive& ar, StagedDocument& s)
{
    BOOL created = FALSE;
    const DWORD beforeDisplay = ar.GetLoadMark();
    CObject* display = ar.ReadObject(RUNTIME_CLASS(CDisplay), &created);
    if (created)
        NotePaneSettings(ar, s, display, beforeDisplay);
    if (display != nullptr && !created && display != s.display.get())
        ThrowBadFile(ar, CArchiveException::badIndex);
    if (display == nullptr && s.display)
        ThrowBadFile(ar, CArchiveException::badIndex); // the library's display is no display of the document
    if (created)
    {
        // A display the library kept and the file stored before the current display can only be
        // a pane of that display (the library half of a split layout), which owns it from now on.
        CDisplay* libraryShown = s.display.release();
        s.display.reset(static_cast<CDisplay*>(display));
        if (libraryShown != nullptr)
        {
            const bool pane =
                KindTable::HasPanes(s.display->GetKind()) &&
                (libraryShown == s.display->GetPane(0) || libraryShown == s.display->GetPane(1));
            if (!pane || !KindTable::KindOffers(libraryShown->GetKind(), kOfferLibraryItems))
            {
                s.library->SetDisplay(nullptr);
                if (pane)
                    ThrowBadFile(ar, CArchiveException::badClass);
                s.Refuse(libraryShown);
                RefuseStrays(ar, s);
            }
        }
    }
    // A display of a kind no row of the table has refuses the file.
    const DisplayMode* row = s.display ? ModeTable::ByKind(s.display->GetKind()) : nullptr;
    if (s.display && row == nullptr)
        ThrowBadFile(ar, CArchiveException::badClass);
    // A display shows the document's record its row names (a spectrum display one of the spectrum
    // records, or none); anything else the file made in its place is refused.
    const DisplayMode::Settings shows = row != nullptr ? row->settings : DisplayMode::kNoSettings;
    if (shows != DisplayMode::kNoSettings)
    {
        CObject* settings = s.display->GetSettings();
        CObject* own = s.RecordShownAs(shows, settings);
        if (settings != own)
        {
            s.Refuse(settings);
            s.display->SetSettings(own);
        }
        RefuseStrays(ar, s);
    }

    if (s.display && row->Offers(kOfferPanes))
    {
        for (CDisplay* pane : {s.display->GetPane(0), s.display->GetPane(1)})
            if (pane != nullptr)
                CheckPaneSettings(ar, s, pane);
        RefuseStrays(ar, s);
    }
}

void ReadScan(CArchive& ar, StagedDocument& s)
{
    s.scan.reset(ReadOwned<CScan>(ar, RUNTIME_CLASS(CScan)));
    if (s.scan)
    {
        // The scan of a library layout keeps the upper pane; a split scan has the split display.
        const bool onPane = s.display && KindTable::HasPanes(s.display->GetKind()) &&
                            !dynamic_cast<CSplitScan*>(s.scan.get());
        CheckScanReferences(s, s.scan.get(), onPane, onPane ? s.display->GetPane(0) : s.display.get());
        RefuseStrays(ar, s);
    }
}

} // namespace

void CKelDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        StoreRecords(ar);
        m_modeWords.Store(ar);
        m_pageWords.Store(ar);
        ar.WriteObject(m_pLibrary.get());
        ar.WriteObject(m_pCurrentDisplay);
        ar.WriteObject(m_pScan.get());
        m_tailWords.Store(ar);
        return;
    }
    StagedDocument s;
    ReadRecords(ar, s);
    s.modes.Read(ar);
    s.page.Read(ar);
    ReadLibrary(ar, s);
    ReadDisplay(ar, s);
    ReadScan(ar, s);
    s.tail.Read(ar);
    // All read: the document takes it over.
    TakeRecords(s);
    m_modeWords = s.modes;
    m_pageWords = s.page;
    m_tailWords = s.tail;
    TakeShownParts(s);
}

void CKelDoc::TakeRecords(StagedDocument& s)
{
    DropParts();

    const int setting = s.head->GetSettingWord();
    m_nHeadSetting = setting >= 1 && setting <= 100 ? setting : 0;
    m_headBinding.TakeLoadedHead(std::move(s.head));

    m_pUnits = std::move(s.units);
    for (int i = 0; i < kAnalogSettings; ++i)
        m_pAnalog[i] = std::move(s.analog[i]);
    m_pTable = std::move(s.table);
    m_pLeakData = std::move(s.leak);
    for (auto& analog : m_pAnalog)
        analog->m_uiValue = m_nHeadSetting;
    m_pTable->m_nHeadSetting = m_nHeadSetting;
    m_pLeakData->m_nHeadSetting = m_nHeadSetting;
}

// The library, the current display, the scan and the split layout's settings copies.
void CKelDoc::TakeShownParts(StagedDocument& s)
{
    m_pLibrary = std::move(s.library);
    if (m_pLibrary)
        m_pLibrary->SetHost(&m_libraryHost);
    if (s.display)
    {
        CDisplay* shown = s.display.release();
        BindLoadedDisplay(shown);
        SetDisplayOfKind(shown);
        m_pCurrentDisplay = GetDisplayOfKind(shown->GetKind());
    }
    m_pScan = std::move(s.scan);
    m_modes.TakeSplitCopies(m_pCurrentDisplay != nullptr && KindTable::HasPanes(m_pCurrentDisplay->GetKind())
                                ? m_pCurrentDisplay
                                : nullptr,
                            s.splitCopies);
    s.splitCopies.clear();
    s.paneSettings.clear();
}
