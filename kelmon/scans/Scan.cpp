/*
 * Implements what every scan kind shares: its part of the document file, with a schema marker and
 * repaired ranges; peak helpers over sampled values; and the path of acquired points to the
 * document's view, as one SendMessage per point or per batch of kept records. It also builds
 * export and log names from the document title, the pane and the start stamp. It derives the value
 * factors from the units and the head's multiplier, and opens, shows, hides and closes the two
 * modeless dialogs the scan owns. File failures are reported through User(), and the binary-log
 * writers take back or remove what a failed write left in part.
 */
#include "scans/Scan.h"

#include "foundation/AppUiState.h"
#include "head/Head.h"
#include "KelMessages.h"
#include "model/DisplaySink.h"
#include "res/resource.h"
#include "scans/ScanDialog.h"
#include "scans/ScanLogHeader.h"
#include "scans/ScanLogSettings.h"
#include "scans/ScanSite.h"
#include "scans/ScanUser.h"
#include "model/Units.h"

#include <afxwin.h>
#include <mfc/MirrorFile.h>
#include <win32/wholefile.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

IMPLEMENT_DYNAMIC(CScan, CObject)

namespace
{
// The cause a file message gives: a path that names a folder, a device or a pipe says so, other
// failures give `usual`.
CString PathCause(const CFileException& e, const CString& usual)
{
    // NotAFileReason gives null for ordinary OS errors, so only a folder, device or pipe path
    // replaces the usual cause.
    const char* reason = kel::NotAFileReason(static_cast<DWORD>(e.m_lOsError));
    if (reason == nullptr)
        return usual;
    CString text(reason);
    // The first character is raised to upper case so the reason can start the message's second
    // line as a sentence.
    text.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    return text;
}

// Causes that have a text (CFileException::m_cause).
bool HasCauseText(int cause)
{
    switch (cause)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

// Used by the loader to repair stored values; for example InRange(0, 2, 32000, 12) gives 12, and
// InRange(40, 2, 32000, 12) gives 40.
int32_t InRange(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}

// The user of a scan without a document: nobody to ask.
class CNoScanUser : public IScanUser
{
public:
    int Tell(LPCTSTR, UINT flags) override { return DefaultButton(flags); }
    int Tell(UINT, UINT flags) override { return DefaultButton(flags); }
    void Warn(LPCTSTR) override {}
    BOOL ChooseFile(BOOL, LPCTSTR, LPCTSTR, DWORD, LPCTSTR, CString&) override { return FALSE; }
    BOOL ChooseSaveFolder(int&, std::string&, BOOL&) override { return FALSE; }
    void PrepareParameterDialog(CScan&) override {}
    void PrepareScheduleDialog(CScan&, CScan*) override {}
    INT_PTR EditScanLogging(CWnd*, CScanLogSettings&, LPCTSTR, std::string&) override { return IDCANCEL; }
    INT_PTR EditTextLogging(CWnd*, int, CScanLogSettings&, LPCTSTR, std::string&) override
    {
        return IDCANCEL;
    }
    BOOL EditTone(int&, int&, float&, float&) override { return FALSE; }
    void SelectAnalysisGases(CWnd*, CLibrary*, CScanLogSettings&) override {}

private:
    // The answer of the box's default button, as Enter gives it.
    static int DefaultButton(UINT flags)
    {
        // Only MB_DEFBUTTON2 selects the second answer; any other default bit gives the first
        // button's answer.
        const bool second = (flags & MB_DEFMASK) == MB_DEFBUTTON2;
        switch (flags & MB_TYPEMASK)
        {
        case MB_OKCANCEL:
            return second ? IDCANCEL : IDOK;
        case MB_YESNO:
            return second ? IDNO : IDYES;
        case MB_YESNOCANCEL:
            return second ? IDNO : IDYES;
        case MB_RETRYCANCEL:
            return second ? IDCANCEL : IDRETRY;
        default:
            return IDOK;
        }
    }
};
} // namespace

// =============================================================================================
// Shared functions

void FileErrorText(int cause, CString& text)
{
    // Cleared first, so a cause without text leaves the caller with an empty string and not a
    // stale one.
    text.Empty();
    // The string resource is found by offset: cause n loads IDS_FILE_CAUSE_BASE + n.
    if (HasCauseText(cause))
        text.LoadString(IDS_FILE_CAUSE_BASE + cause);
}

BOOL CheckStoredRange(IScanUser& user, int low, int high, int value)
{
    if (low <= value && value <= high)
        return TRUE;
    user.Tell(IDS_STORED_VALUE_RANGE, MB_ICONEXCLAMATION);
    return FALSE;
}

CString FormatTime(time_t time, LPCTSTR format)
{
    struct tm local = {};
    // GetLocalTm returns null when the time cannot be converted to local time; the caller then
    // gets an empty string.
    if (!CTime(time).GetLocalTm(&local))
        return CString();
    char text[128];
    // strftime returns 0 when the result would not fit in 128 bytes including the terminator, and
    // that also gives an empty string.
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return length ? CString(text) : CString();
}

CString MakeUniquePath(const CString& path)
{
    CFileStatus status;
    // Nothing exists at path, so it is used unchanged.
    if (!CFile::GetStatus(path, status))
        return path;
    // The extension is the part after the last dot that follows the last '/'. With "logs/a.b/run"
    // the dot lies in a folder name, so the stem is the whole path and the candidate becomes
    // "logs/a.b/run_2".
    const int slash = path.ReverseFind('/');
    int dot = path.ReverseFind('.');
    if (dot <= slash)
        dot = path.GetLength();
    const CString stem = path.Left(dot), extension = path.Mid(dot);
    // The numbering starts at 2. If "run.txt" and "run_2.txt" both exist, the result is
    // "run_3.txt".
    for (int n = 2;; ++n)
    {
        CString candidate;
        candidate.Format("%s_%d%s", stem.GetString(), n, extension.GetString());
        if (!CFile::GetStatus(candidate, status))
            return candidate;
    }
}

// =============================================================================================
// Construction

CScan::CScan()
{
    ResetFields();
}

CScan::CScan(CHead* head, CDisplaySink* display) : m_pDisplay(display), m_pHead(head)
{
    ResetFields();
}

CScan::~CScan()
{
    // Abort closes the viewed scan log without throwing, which a destructor needs.
    m_logFile.Abort();
    // From here User() no longer reaches the document, so only a user given through SetUser still
    // answers while the dialogs close.
    m_pDocument = nullptr;
    DestroyParameterDialog();
    // The window is closed before the object is deleted; both steps do nothing when no parameter
    // dialog was made.
    delete m_pParameterDlg;
    if (m_pScheduleDlg && m_pScheduleDlg->IsOpen())
        m_pScheduleDlg->Close();
    delete m_pScheduleDlg;
}

void CScan::ResetFields()
{
    // Both constructors call this. The display and head links stay as the constructor set them,
    // and so do the fields that only have member initializers, such as m_bContinuous and
    // m_nSweepsAveraged.
    m_bRunning = 0;
    m_bStopAtEnd = 0;
    m_bStopNow = 0;
    m_bEndedNormally = 0;
    m_bAcquiring = 0;
    m_nScansLeft = 0;
    m_nPointIndex = 0;
    m_pBackground.reset();
    m_nBackgroundLength = 0;
    m_bBackgroundOn = 0;
    m_nLogRecordIndex = 0;
    m_nLogRecordCount = 0;
    m_nSweepsSinceLogging = 0;
    m_bLoggingOn = 0;
    m_bViewingLog = 0;
    m_bSweepComplete = 0;
    m_pIoBoard = nullptr;
    m_pDocument = nullptr;
    m_bCaptionShown = 0;
    m_bAveragingOn = 0;
    m_bResetRequest = 0;
    m_nKindWord = 0;
    m_bChild = 0;
    m_fStoredFactor = 1.0f;
    m_bReady = 1;
    m_nAveragingLimit = 12;
    m_nLimitAction = 1;
    m_nAveragingMode = 1;
    m_nAveragingDepth = 5;
    // The schema goes back to the marker this code writes, whatever a load read earlier.
    m_strSchema = kSchemaMarker;
    m_nChildIndex = -1;
    m_bWaitingForData = 0;
    m_bCycleStarted = 0;
}

// =============================================================================================
// Document file

void CScan::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    FreeLoadedReference(ar, m_pDisplay, nMark);
    FreeLoadedReference(ar, m_pHead, nMark);
}

void CScan::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // WriteObject stores each object once per archive and later writes a reference, so a
        // display or head shared by several scans is stored once.
        ar.WriteObject(m_pDisplay);
        ar.WriteObject(m_pHead);
        // The int fields are written as int32_t so their width in the file is fixed.
        ar << m_fStoredFactor << static_cast<int32_t>(m_nLogMaximum) << static_cast<int32_t>(m_nLogEvery)
           << static_cast<int32_t>(m_bLogEverySweep) << m_strLogPath;
        for (int32_t value : m_nStoredInt)
            ar << value;
        for (float value : m_fStoredFloat)
            ar << value;
        // The constant marker is written, not m_strSchema, so every stored file carries "SCHEMA2"
        // and the averaging block that follows.
        ar << m_strCaption << m_strStored[0] << m_strStored[1] << m_strStored[2] << CString(kSchemaMarker);
        ar << static_cast<int32_t>(m_bAveragingOn) << static_cast<int32_t>(m_bResetRequest)
           << static_cast<int32_t>(m_nAveragingLimit) << static_cast<int32_t>(m_nAveragingDepth)
           << static_cast<int32_t>(m_nLimitAction) << static_cast<int32_t>(m_nAveragingMode);
        return;
    }

    // The display and the head belong to the document.
    CArchiveFieldReads fields(ar);
    // The loaded pointers are checked against the expected runtime classes.
    fields.Read(m_pDisplay, RUNTIME_CLASS(CDisplaySink));
    fields.Read(m_pHead, RUNTIME_CLASS(CHead));
    int32_t maximum = 0, every = 0, everySweep = 0;
    // The int settings go into locals first, so they can be checked before the fields take them.
    ar >> m_fStoredFactor >> maximum >> every >> everySweep >> m_strLogPath;
    for (int32_t& value : m_nStoredInt)
        ar >> value;
    for (float& value : m_fStoredFloat)
        ar >> value;
    CString marker;
    ar >> m_strCaption >> m_strStored[0] >> m_strStored[1] >> m_strStored[2] >> marker;
    m_nLogMaximum = maximum;
    // A damaged interval would divide by zero at the first logged sweep.
    m_nLogEvery = every >= 1 ? every : 1;
    m_bLogEverySweep = everySweep ? 1 : 0;
    m_bCaptionShown = m_strCaption.IsEmpty() ? 0 : 1;

    int version = 1;
    // "SCHEMA2" gives Mid(6) = "2", and atoi gives 2. "SCHEMA7", an empty marker or some other
    // text leaves version 1, and then no averaging block is read.
    if (marker.GetLength() > 0 && marker.Left(6) == "SCHEMA")
    {
        const int number = std::atoi(marker.Mid(6));
        if (number == 1 || number == 2)
            version = number;
    }
    int32_t on = 0, reset = 0, limit = 0, depth = 0, action = 0, mode = 0;
    if (version >= 2)
        ar >> on >> reset >> limit >> depth >> action >> mode;
    // Commit runs only after the last read, so an exception thrown by any read above skips it.
    fields.Commit();
    // A version-1 file leaves the averaging settings at the values ResetFields gave the new
    // object.
    if (version < 2)
        return;
    m_bAveragingOn = on ? 1 : 0;
    m_bResetRequest = reset ? 1 : 0;
    // Out-of-range values fall back to the defaults; for example a stored limit of 1 becomes 12
    // and a mode of 3 becomes 1.
    m_nAveragingLimit = InRange(limit, 2, 32000, 12);
    m_nAveragingDepth = InRange(depth, 2, 1000, 5);
    m_nLimitAction = InRange(action, 1, 2, 1);
    m_nAveragingMode = InRange(mode, 1, 2, 1);
}

// =============================================================================================
// Peak routines

float CScan::FindExtreme(const float* values, int start, int count, BOOL byMagnitude)
{
    float best = values[start];
    for (int i = start + 1; i < start + count; ++i)
    {
        const float v = values[i];
        // The comparison is strict, so a later equal value does not replace the earlier one. By
        // magnitude, {-5, 3} gives -5.
        if (byMagnitude ? std::fabs(v) > std::fabs(best) : v > best)
            best = v;
    }
    return best;
}

float CScan::FindMaximum(const float* values, int start, int count)
{
    return FindExtreme(values, start, count, FALSE);
}

BOOL CScan::FitPeakCenter(const float* y, float& value)
{
    // The samples sit at x = -3..3. The slope is b = Σ x·y / 28, where Σ x² = 28.
    const float b = (3.0f * y[6] + 2.0f * y[5] + y[4] - y[2] - 2.0f * y[1] - 3.0f * y[0]) / 28.0f;
    // The curvature weights are x² - 4 (5, 0, -3, -4, -3, 0, 5), whose squares sum to 84.
    const float c = (5.0f * y[0] - 3.0f * y[2] - 4.0f * y[3] - 3.0f * y[4] + 5.0f * y[6]) / 84.0f;
    // These are the fitted value at x = 0. For y = 0, 5, 8, 9, 8, 5, 0 (that is, 9 - x²), b = 0, c
    // = -1 and a = 9, so the vertex lies at x = 0 with value 9.
    const float a =
        (-2.0f * y[0] + 3.0f * y[1] + 6.0f * y[2] + 7.0f * y[3] + 6.0f * y[4] + 3.0f * y[5] - 2.0f * y[6]) /
        21.0f;
    // Written as a negation so that a NaN curvature is refused along with a flat or upward one.
    if (!(c < 0.0f))
        return FALSE;
    const float x = -b / (2.0f * c);
    // The negated test also refuses a NaN vertex; x is counted in samples from the middle one.
    if (!(x >= -2.25f && x <= 2.25f))
        return FALSE;
    value = a + b * x + c * x * x;
    return TRUE;
}

BOOL CScan::FitPeakAround(const float* values, int count, int centre, float& value)
{
    // Indices centre-3 to centre+3 must lie in 0..count-1. With count 10, centre 6 passes (up to
    // index 9) and centre 7 fails (index 10).
    if (!values || centre - 3 < 0 || centre + 3 >= count)
        return FALSE;
    return FitPeakCenter(values + centre - 3, value);
}

// =============================================================================================
// Display and view

int CScan::ReadDisplayData(float* buffer, int capacity)
{
    return m_pDisplay ? m_pDisplay->ReadData(buffer, capacity) : 0;
}

BOOL CScan::IsDisplayAutoScale()
{
    return m_pDisplay ? m_pDisplay->IsAutoScale() : 0;
}

IScanUser& CScan::User() const
{
    // There is one shared instance of the user that answers nothing, for every scan without a user
    // or a document.
    static CNoScanUser nobody;
    if (m_pUser)
        return *m_pUser;
    CScanSite* site = GetDocument();
    return site ? site->GetScanUser() : nobody;
}

void CScan::SendPoint(void* record)
{
    CScanSite* site = GetDocument();
    // The record may live on the caller's stack, because SendMessage returns only after the view
    // has handled it.
    if (HWND view = site ? site->GetViewWindow() : nullptr)
        SendMessage(view, WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(record),
                    reinterpret_cast<LPARAM>(m_pDisplay));
}

void CScan::QueuePoint(const void* record, size_t size)
{
    // A record of another size sends the kept ones first, so each batch holds records of one size.
    if (m_nBatchPoints > 0 && size != m_nBatchRecordSize)
        FlushPoints();
    if (m_nBatchPoints == 0)
    {
        m_nBatchRecordSize = size;
        m_batchStart = GetTickCount64();
        // The buffer holds up to kMaxBatchPoints records of this size; the clock for the batch's
        // age starts with its first record.
        m_pointBatch.resize(size * kMaxBatchPoints);
    }
    // Records lie back to back. With 12-byte records, the third is copied at offset 24.
    std::memcpy(m_pointBatch.data() + m_nBatchPoints * size, record, size);
    if (++m_nBatchPoints >= kMaxBatchPoints)
        FlushPoints();
}

void CScan::FlushPoints()
{
    if (m_nBatchPoints == 0)
        return;
    // The batch describes the kept buffer in place; it stays valid because SendMessage is
    // synchronous.
    ScanPointBatch batch{m_pointBatch.data(), m_nBatchPoints, static_cast<int>(m_nBatchRecordSize)};
    // The count is cleared before the send, so when there is no view the kept records are dropped
    // and not sent later.
    m_nBatchPoints = 0;
    CScanSite* site = GetDocument();
    if (HWND view = site ? site->GetViewWindow() : nullptr)
        SendMessage(view, WM_KEL_SCANBATCH, reinterpret_cast<WPARAM>(&batch),
                    reinterpret_cast<LPARAM>(m_pDisplay));
}

void CScan::FlushPointsUnless(bool moreWaiting)
{
    // For example, with a batch started at tick 1000, a point arriving at tick 1012 is sent even
    // when another is waiting, because 12 ms is at least kMaxBatchMs.
    if (!moreWaiting || GetTickCount64() - m_batchStart >= kMaxBatchMs)
        FlushPoints();
}

BOOL CScan::ReadOwedPoint(DWORD waitMs, float& raw)
{
    // raw is zero on every FALSE path that returns before the read.
    raw = 0.0f;
    if (!m_pHead)
        return FALSE;
    // A line that went meanwhile ends the wait quietly: the line has told the user.
    if (!m_pHead->WaitForBytes(4, waitMs) && !m_pHead->IsConnected())
        return FALSE;
    return m_pHead->ReadDataPoint(raw);
}

void CScan::NotifyNewSweep()
{
    CScanSite* site = GetDocument();
    if (HWND view = site ? site->GetViewWindow() : nullptr)
        SendMessage(view, WM_KEL_NEWSWEEP, 0, 0);
}

void CScan::ShowCaption(int show)
{
    // The flag is set first, because StampStartTime shows the new caption with m_bCaptionShown.
    m_bCaptionShown = show;
    if (m_strCaption.IsEmpty())
        StampStartTime();
    else if (m_pDisplay)
        m_pDisplay->ShowInfoText(show, m_strCaption);
}

void CScan::StampStartTime()
{
    StampStartTimeAt(CTime::GetCurrentTime().GetTime());
}

void CScan::StampStartTimeAt(time_t now)
{
    // Both texts come from the same moment, so the caption and the file names name the same start.
    m_strCaption = FormatTime(now, kScanTimeFormat);
    m_strFileStamp = FormatTime(now, kScanFileStampFormat);
    if (m_pDisplay)
        m_pDisplay->ShowInfoText(m_bCaptionShown, m_strCaption);
}

CString CScan::TitleBase() const
{
    CString name = m_pDocument ? m_pDocument->GetTitle() : CString();
    // A saved document's title is its file name: the names made from it carry no ".kel" inside.
    if (const int dot = name.ReverseFind('.'); dot > 0)
        name = name.Left(dot);
    return name;
}

int CScan::PaneIndex() const
{
    // A split child reports the pane its parent gave it, whatever its display says.
    if (m_bChild)
        return m_nChildIndex;
    return m_pDisplay != nullptr ? m_pDisplay->PaneIndex() : -1;
}

CString CScan::AsciiExportName() const
{
    // For example, title "run1.kel" in pane 0 gives "run1_split0_" followed by the stamp and
    // ".txt"; with no split and no run it gives "run1.txt".
    CString name = TitleBase();
    if (const int pane = PaneIndex(); pane >= 0)
        name.AppendFormat("_split%d", pane);
    if (!m_strFileStamp.IsEmpty())
        name += "_" + m_strFileStamp;
    return name + ".txt";
}

CString CScan::LogNamePart(const CScanLogSettings& settings) const
{
    return settings.m_nameRule == CScanLogSettings::kNameUserDefined ? settings.m_fileName : TitleBase();
}

CString CScan::LogFileBase(const CScanLogSettings& settings)
{
    CString name = LogNamePart(settings);
    if (const int pane = PaneIndex(); pane >= 0)
        name.AppendFormat("_split%d", pane);
    return name + "_" + m_strFileStamp;
}

CString CScan::SweepLogFileBase(const CScanLogSettings& settings)
{
    CString name;
    if (const int pane = PaneIndex(); pane >= 0)
        name.Format("split%d_", pane);
    return name + LogNamePart(settings) + "_" + m_strFileStamp;
}

double CScan::ElapsedSeconds(ULONGLONG startTick)
{
    // GetTickCount64 counts milliseconds; 2500 ticks give 2.5 seconds.
    return static_cast<double>(GetTickCount64() - startTick) * 0.001;
}

// =============================================================================================
// Factors

BOOL CScan::PrepareFactors(CUnits* units)
{
    if (!units)
        return FALSE;
    // Each call starts from the units, so repeated calls do not compound the reduction or the
    // gain.
    m_fTotalPressureFactor = units->m_fTotalFactor;
    m_fValueFactor = units->m_fPartialFactor;
    if (units->m_bReductionEnabled)
    {
        m_fTotalPressureFactor *= units->m_fReductionFactor;
        m_fValueFactor *= units->m_fReductionFactor;
    }
    if (m_pHead && m_pHead->IsCemPresent())
    {
        int on = 0;
        // A FALSE here leaves the factors with the units and reduction already applied but not the
        // gain.
        if (!m_pHead->IsHighVoltageOn(on))
            return FALSE;
        // Dividing happens only with a positive gain, so a zero gain cannot divide by zero. With a
        // factor of 1 and a gain of 1000, the factor becomes 0.001.
        if (on && m_pHead->GetCemGain() > 0.0f)
        {
            m_fTotalPressureFactor /= m_pHead->GetCemGain();
            m_fValueFactor /= m_pHead->GetCemGain();
        }
    }
    return TRUE;
}

// =============================================================================================
// Dialogs

BOOL CScan::DestroyParameterDialog()
{
    return m_pParameterDlg ? m_pParameterDlg->Close() : 0;
}

void CScan::EditParameters()
{
    User().PrepareParameterDialog(*this);
}

void CScan::EditSchedule(CScan* owner)
{
    User().PrepareScheduleDialog(*this, owner);
}

BOOL CScan::ShowParameterDialog()
{
    // The user makes the dialog; with the user that answers nothing no dialog appears, and the
    // result is FALSE unless one was made earlier.
    EditParameters();
    // The shown state comes from an application-wide flag, so every scan's parameter dialog opens
    // as the user last left one.
    return m_pParameterDlg && m_pParameterDlg->Open(CAppUiState::GetInstance()->m_bParamDlgShown);
}

BOOL CScan::ShowScheduleDialog(CScan* owner)
{
    EditSchedule(owner);
    return m_pScheduleDlg && m_pScheduleDlg->Open(CAppUiState::GetInstance()->m_bScheduleDlgShown);
}

void CScan::ShowParameterWindow(int show)
{
    if (m_pParameterDlg && m_pParameterDlg->IsOpen())
        m_pParameterDlg->ShowAs(show);
}

void CScan::EnableParameterDialog(int enable)
{
    if (m_pParameterDlg && m_pParameterDlg->IsOpen())
        m_pParameterDlg->Activate(enable);
}

BOOL CScan::DestroyScheduleDialog()
{
    if (m_pScheduleDlg && m_pScheduleDlg->IsOpen())
        return m_pScheduleDlg->Close();
    return 0;
}

void CScan::ShowScheduleWindow(int show)
{
    if (m_pScheduleDlg && m_pScheduleDlg->IsOpen())
        m_pScheduleDlg->ShowAs(show);
}

void CScan::EnableScheduleDialog(int enable)
{
    if (m_pScheduleDlg && m_pScheduleDlg->IsOpen())
        m_pScheduleDlg->Activate(enable);
}

void CScan::RestoreDialogs(int parameterShow, int scheduleShow)
{
    // A dialog that is not open yet is opened first; its placement and shown state are applied
    // only when it is open.
    if ((m_pParameterDlg && m_pParameterDlg->IsOpen()) || ShowParameterDialog())
    {
        if (m_pParameterDlg)
            m_pParameterDlg->TakePlace();
        ShowParameterWindow(parameterShow);
    }
    // No owner is passed here, unlike a schedule dialog opened through its command.
    if ((m_pScheduleDlg && m_pScheduleDlg->IsOpen()) || ShowScheduleDialog(nullptr))
    {
        if (m_pScheduleDlg)
            m_pScheduleDlg->TakePlace();
        ShowScheduleWindow(scheduleShow);
    }
}

void CScan::HideDialogs()
{
    // Only a visible dialog saves its placement, so hiding an already hidden one does not
    // overwrite what was kept.
    if (m_pParameterDlg && m_pParameterDlg->IsOpen() && m_pParameterDlg->IsShown())
        m_pParameterDlg->KeepPlace();
    ShowParameterWindow(SW_HIDE);
    if (m_pScheduleDlg && m_pScheduleDlg->IsOpen() && m_pScheduleDlg->IsShown())
        m_pScheduleDlg->KeepPlace();
    ShowScheduleWindow(SW_HIDE);
}

// =============================================================================================
// Files

CString CScan::FileErrorMessage(const CFileException& e)
{
    CString text;
    // Only the cause number goes into the text; for example cause 5 gives "Error:5".
    text.Format("Error:%d", e.m_cause);
    return text;
}

void CScan::ShowFileError(UINT messageId, LPCTSTR path, const CString& text, UINT icon)
{
    CString message;
    // AfxFormatString2 puts path into %1 and text into %2 of the string resource.
    AfxFormatString2(message, messageId, path, text);
    User().Tell(message, icon);
}

BOOL CScan::AppendLogRecord(const float* values, int count)
{
    char time[CScanLogHeader::kTimeSize];
    scanlog::FormatRecordTime(time);
    CFile file;
    CFileException error;
    // There is no modeCreate, so the log must already exist (CreateLogFile makes it) and the
    // records are appended to its contents.
    if (!file.Open(m_strLogPath, CFile::modeWrite, &error))
    {
        CString cause;
        FileErrorText(error.m_cause, cause);
        ShowFileError(IDS_FILE_OPEN_FAILED, m_strLogPath, cause, MB_ICONSTOP);
        return FALSE;
    }
    // The length is declared outside the try so the handler can cut back to where the record
    // began.
    ULONGLONG length = 0;
    try
    {
        // The end of the file before the write is where this record starts.
        length = file.SeekToEnd();
        file.Write(time, sizeof time);
        file.Write(values, static_cast<UINT>(count * sizeof(float)));
        file.Close();
    }
    catch (CFileException* e)
    {
        // The log keeps its whole records: a record written in part is taken back.
        CString cause;
        FileErrorText(e->m_cause, cause);
        e->Delete();
        try
        {
            // If the cut-back fails, that error is dropped; the write error is the one reported.
            file.SetLength(length);
        }
        catch (CFileException* again)
        {
            again->Delete();
        }
        // Abort closes the file without throwing, after a failure.
        file.Abort();
        ShowFileError(IDS_FILE_WRITE_FAILED, m_strLogPath, cause, MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

BOOL CScan::CreateLogFile(const std::vector<BYTE>& header)
{
    CFile file;
    CFileException error;
    // modeCreate empties an existing file of that name, so a new log starts with the header alone.
    if (!file.Open(m_strLogPath, CFile::modeCreate | CFile::modeWrite, &error))
    {
        CString cause;
        FileErrorText(error.m_cause, cause);
        ShowFileError(IDS_FILE_OPEN_FAILED, m_strLogPath, cause, MB_ICONSTOP);
        return FALSE;
    }
    try
    {
        file.Write(header.data(), static_cast<UINT>(header.size()));
        file.Close();
    }
    catch (CFileException* e)
    {
        // A header cut short is no log; the reader would only refuse it.
        CString cause;
        FileErrorText(e->m_cause, cause);
        e->Delete();
        // The partly written header goes together with its file.
        DiscardFile(file, m_strLogPath);
        ShowFileError(IDS_FILE_WRITE_FAILED, m_strLogPath, cause, MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

void CScan::DiscardFile(CFile& file, LPCTSTR path)
{
    // The file is closed before removal; a failed removal is swallowed because the caller reports
    // the write error.
    file.Abort();
    try
    {
        CFile::Remove(path);
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
}

BOOL CScan::WriteTextFile(LPCTSTR path, const CString& text, BOOL causeNumber)
{
    // Written whole or not at all, where the path leads; text files keep Windows line ends.
    CMirrorFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        CString cause;
        // With causeNumber the message carries the cause as digits, for example "5"; otherwise it
        // carries the cause's text.
        if (causeNumber)
            cause.Format("%d", static_cast<int>(error.m_cause));
        else
            FileErrorText(error.m_cause, cause);
        // A path that names a folder, device or pipe replaces the cause with that reason.
        ShowFileError(IDS_FILE_OPEN_FAILED, path, PathCause(error, cause), MB_ICONSTOP);
        return FALSE;
    }
    std::string bytes;
    // The extra sixteenth leaves room for the CR bytes the loop inserts.
    bytes.reserve(static_cast<size_t>(text.GetLength()) + static_cast<size_t>(text.GetLength()) / 16);
    for (const char ch : std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())))
    {
        // Each LF becomes CR LF; for example "a\nb" is written as the bytes 'a', '\r', '\n', 'b'.
        if (ch == '\n')
            bytes += '\r';
        bytes += ch;
    }
    try
    {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (CFileException* e)
    {
        CString cause;
        FileErrorText(e->m_cause, cause);
        e->Delete();
        file.Abort();
        ShowFileError(IDS_FILE_WRITE_FAILED, path, cause, MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

BOOL CScan::SaveDocumentCopy(LPCTSTR path)
{
    CScanSite* site = GetDocument();
    CMirrorFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        // The open failure shows the cause number, not its text.
        ShowFileError(IDS_FILE_OPEN_FAILED, path, PathCause(error, FileErrorMessage(error)),
                      MB_ICONEXCLAMATION);
        return FALSE;
    }
    try
    {
        CArchive ar(&file, CArchive::store, 4096);
        // The document writes the whole file form, not just this scan.
        if (site)
            site->Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (CException* e)
    {
        // A copy that could not be written whole is not left behind as if it were one.
        CString text;
        // Only file exceptions have a cause text; an archive or other exception is reported with
        // an empty second line.
        if (auto* fileError = dynamic_cast<CFileException*>(e))
            FileErrorText(fileError->m_cause, text);
        e->Delete();
        // Abort closes without throwing after the failed write.
        file.Abort();
        ShowFileError(IDS_FILE_WRITE_FAILED, path, text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}
