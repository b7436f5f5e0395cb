#include "scans/LeakScans.h"

#include "foundation/Paths.h"
#include "head/Head.h"
#include "model/DisplaySink.h"
#include "model/LeakData.h"
#include "model/LeakPoints.h"
#include "res/resource.h"
#include "scans/ScanLogSettings.h"
#include "scans/ScanSite.h"
#include "scans/ScanUser.h"
#include "scans/SpectrumScan.h"
#include "model/KindTable.h"
#include "settings/AppSettings.h"
#include "sound/Audio.h"
#include "model/Units.h"

#include <afxdlgs.h> // the OFN_ flags of the file choices
#include <afxwin.h>

#include <cmath>

IMPLEMENT_SERIAL(CLeakScans, CScan, 1)

CLeakScans::CLeakScans() = default;

CLeakScans::CLeakScans(CLeakData* settings, CHead* head, CDisplaySink* display)
    : CScan(head, display), m_pSettings(settings)
{
}

CLeakScans::~CLeakScans() = default;

// =============================================================================================
// Document file

void CLeakScans::Serialize(CArchive& ar)
{
    // The settings record belongs to the document.
    CArchiveFieldReads fields(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pSettings);
        ar.WriteObject(m_pTone.get());
    }
    else
    {
        fields.Read(m_pSettings, RUNTIME_CLASS(CLeakData));
        m_pTone.reset(static_cast<CAudio*>(ar.ReadObject(RUNTIME_CLASS(CAudio))));
    }
    CScan::Serialize(ar);
    fields.Commit();
}

void CLeakScans::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    FreeLoadedReference(ar, m_pSettings, nMark);
    CScan::FreeLoadedReferences(ar, nMark);
}

// =============================================================================================
// Settings words

float CLeakScans::GetTriggerPeriod()
{
    return m_pSettings ? m_pSettings->m_fTriggerPeriod : 0.0f;
}

void CLeakScans::SetTriggerPeriod(float seconds)
{
    if (m_pSettings)
        m_pSettings->m_fTriggerPeriod = seconds;
}

int CLeakScans::GetPeriodUnits()
{
    return m_pSettings ? m_pSettings->m_nPeriodUnits : 0;
}

void CLeakScans::SetPeriodUnits(int units)
{
    if (m_pSettings)
        m_pSettings->m_nPeriodUnits = units;
}

void CLeakScans::SetOptionWord(int word)
{
    if (m_pSettings)
        m_pSettings->m_nScheduleWord = word;
}

int CLeakScans::GetOptionWord()
{
    return m_pSettings ? m_pSettings->m_nScheduleWord : 0;
}

void CLeakScans::SetScanMode(int mode)
{
    if (m_pSettings)
        m_pSettings->m_nScanMode = mode;
}

int CLeakScans::GetScanMode()
{
    return m_pSettings ? m_pSettings->m_nScanMode : SCAN_MODE_CONTINUOUS;
}

float CLeakScans::GetSweepTime()
{
    return m_pSettings ? m_pSettings->m_fTimePerReading : 0.0f;
}

void CLeakScans::SetSweepTime(int seconds)
{
    if (m_pSettings)
        m_pSettings->m_fTimePerReading = static_cast<float>(seconds);
}

void CLeakScans::SetKindValue(int value)
{
    if (m_pSettings)
        m_pSettings->m_fSamplePeriod = static_cast<float>(value);
}

void CLeakScans::SetSettings(CObject* record)
{
    m_pSettings = static_cast<CLeakData*>(record);
}

CObject* CLeakScans::GetSettings()
{
    return m_pSettings;
}

BOOL CLeakScans::EstimateSweepTime(int& seconds)
{
    seconds = 0;
    if (!m_pSettings)
        return 0;
    m_pSettings->UpdateSampleTime();
    seconds = static_cast<int>(std::ceil(m_pSettings->m_fTimePerReading));
    return 1;
}

BOOL CLeakScans::CheckMassRange()
{
    m_nReadings = 0;
    m_nStartTick = 0;
    if (!m_pSettings || !m_pHead || m_pSettings->m_nMass <= m_pHead->GetMassRange())
        return 1;
    CString text;
    text.Format(IDS_LEAK_MASS_RANGE, static_cast<int>(m_pSettings->m_nMass), m_pSettings->m_szGasName);
    User().Tell(text, MB_ICONEXCLAMATION);
    return 0;
}

BOOL CLeakScans::IsLoggingOn()
{
    CScanSite* site = GetDocument();
    return site ? site->GetLogSettings(kLeakKind).m_enabled : 0;
}

void CLeakScans::EditLoggingSettings(CWnd* parent)
{
    CScanSite* site = GetDocument();
    if (!site)
        return;
    User().EditTextLogging(parent, 1, site->GetLogSettings(kLeakKind), "Leak scan logging settings",
                           CAppSettings::GetInstance()->m_logDir[KindTable::LogFolderOf(kLeakKind)]);
}

// =============================================================================================
// The tone

bool CLeakScans::ToneInUse() const
{
    return m_pTone && m_pSettings && m_pSettings->m_bAudioEnabled;
}

void CLeakScans::OpenToneIfWanted()
{
    if (!m_pSettings || !m_pSettings->m_bAudioEnabled)
        return;
    if (!m_pTone)
        m_pTone = std::make_unique<CAudio>(m_pSettings->m_nPitchMode, m_pSettings->m_fAudioMinimum,
                                           m_pSettings->m_fAudioMaximum);
    // A tone read back from a document file comes closed: it is opened here too, or the run would
    // neither sound nor check the alarm levels.
    if (!m_pTone->Open())
    {
        if (const UINT error = m_pTone->GetOpenError())
            User().Tell(error, MB_ICONEXCLAMATION | MB_OK);
        m_pTone.reset();
    }
}

void CLeakScans::ApplyAudioSettings(int enabled, int pitchMode, float minimum, float maximum)
{
    if (!m_pSettings)
        return;
    if (CScanSite* site = GetDocument())
        site->MarkModified();
    m_pSettings->m_fAudioMaximum = maximum;
    m_pSettings->m_fAudioMinimum = minimum;
    m_pSettings->m_nPitchMode = pitchMode;
    m_pSettings->m_bAudioEnabled = enabled;
    if (!enabled)
        m_pTone.reset();
    else if (m_pTone && m_pTone->IsOpen())
        m_pTone->SetRange(pitchMode, minimum, maximum);
    else
    {
        m_pTone.reset();
        OpenToneIfWanted();
    }
}

// =============================================================================================
// Dialogs

void CLeakScans::EditAudio()
{
    if (!m_pSettings)
        return;
    int enabled = m_pSettings->m_bAudioEnabled, pitchMode = m_pSettings->m_nPitchMode;
    float minimum = m_pSettings->m_fAudioMinimum, maximum = m_pSettings->m_fAudioMaximum;
    if (User().EditTone(enabled, pitchMode, minimum, maximum))
        ApplyAudioSettings(enabled, pitchMode, minimum, maximum);
}

// =============================================================================================
// Runs

BOOL CLeakScans::AttachDocument(CScanSite* document)
{
    if (document)
        m_pDocument = document;
    m_bStopNow = 0;
    if (!m_pHead)
        return 0;
    if (!m_pHead->CheckHeadPresent())
    {
        m_pTone.reset();
        return 0;
    }
    if (!m_pHead->StopScan() && !m_pHead->Reconnect())
        return 0;
    if (!m_pHead->CheckErrors() && m_pHead->GetAbortFlag())
        return 0;
    if (m_pSettings)
        m_pHead->SetNoiseFloor(m_pSettings->m_nSpeed);
    OpenToneIfWanted();
    m_nReadings = 0;
    m_bArmed = 1;
    return 1;
}

BOOL CLeakScans::Prepare()
{
    if (!m_pHead || !m_pSettings || !m_pHead->CheckHeadPresent())
        return 0;
    m_bWaitingForData = 0;
    CUnits* units = m_pSettings->m_pUnits;
    if (units && units->IsUserUnit() && units->IsAmpsWithHead() &&
        User().Tell(IDS_LEAK_PPM_ONE_MEASUREMENT, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return 0;
    if (units)
        units->Apply(1);
    return PrepareFactors(units);
}

BOOL CLeakScans::StartSeries()
{
    if (!m_bArmed)
        return 1;
    m_bArmed = 0;
    if (!Prepare())
        return 0;
    const int mode = GetScanMode();
    if (mode == SCAN_MODE_SINGLE || mode == SCAN_MODE_TRIGGERED)
        m_nScansLeft = 1;
    if (ToneInUse())
        m_pTone->Play();
    m_bRunning = 1;
    m_bAcquiring = 1;
    m_bArmed = 1;
    m_nPointIndex = 0;
    m_bTakeZero = 0;
    m_bClearZero = 0;
    m_fZeroOffset = 0.0f;
    m_bContinuous = 0;
    return 1;
}

BOOL CLeakScans::StartContinuous()
{
    m_nReadings = 0;
    m_bStopAtEnd = m_bStopNow = 0;
    if (m_pHead)
        m_pHead->StopScan();
    if (!Prepare())
        return 0;
    if (ToneInUse())
        m_pTone->Play();
    m_nPointIndex = 0;
    m_bTakeZero = 0;
    m_bClearZero = 0;
    m_fZeroOffset = 0.0f;
    m_bRunning = 1;
    m_bContinuous = 1;
    m_bAcquiring = 1;
    m_pSettings->m_fTriggerPeriod = 0.25f;
    return 1;
}

void CLeakScans::RequestStopNow()
{
    m_bStopNow = 1;
    m_bEndedNormally = 0;
}

void CLeakScans::SilenceNow()
{
    // The reading in progress still comes, and its level reaches the tone, which stays silent
    // until the next Play.
    if (ToneInUse())
        m_pTone->Stop();
}

void CLeakScans::StampAndSend(float value)
{
    const uint32_t now = GetTickCount();
    if (m_nReadings == 0)
        m_nStartTick = now;
    if (m_pDisplay)
        m_pDisplay->m_nSampleCounter = static_cast<int32_t>(m_nReadings);
    // Unsigned 32-bit milliseconds, so the count passes the tick counter's wrap.
    LeakPointRecord record{static_cast<float>(static_cast<double>(now - m_nStartTick) * 0.001), value};
    SendPoint(&record);
    ++m_nReadings;
}

// The end's kind is known before the finish, which decides by it whether the run's points go to
// the log file.
BOOL CLeakScans::FailureEnd()
{
    m_bEndedNormally = 0;
    FinishScan();
    if (m_pDocument)
        m_pDocument->OnScanFinished();
    return 0;
}

BOOL CLeakScans::NormalEnd()
{
    m_bEndedNormally = 1;
    FinishScan();
    return 0;
}

BOOL CLeakScans::Step()
{
    if (m_bStopNow)
    {
        m_bEndedNormally = 0;
        FinishScan();
        if (m_pDocument)
        {
            m_pDocument->OnScanFinished();
            m_pDocument->SetScanEvent();
        }
        return 0;
    }
    // Not acquiring: nothing to read, and nothing will set the flag while this task runs again.
    if (!m_bAcquiring)
        return 0;
    if (!m_pHead || !m_pSettings || !m_pHead->CheckHeadPresent() ||
        !m_pHead->StartSingleMass(m_pSettings->m_nMass, -1))
        return FailureEnd();
    m_bWaitingForData = 1;
    // No reading (the head went quiet and the user gave up on it, or the line broke): the run
    // ends cleanly instead of being left marked as running with nothing to step it.
    float v = 0.0f;
    if (!ReadOwedPoint(kPointTimeoutMs, v))
        return FailureEnd();
    m_bWaitingForData = 0;
    v *= m_fValueFactor;
    // Taken and cleared at once: a request made meanwhile waits for the next reading.
    if (m_bTakeZero.exchange(0))
        m_fZeroOffset = v;
    if (m_bClearZero.exchange(0))
        m_fZeroOffset = 0.0f;
    v -= m_fZeroOffset;
    StampAndSend(v);
    ++m_nPointIndex;
    if (ToneInUse())
        m_pTone->SetLevel(v);
    else
        m_pSettings->CheckAlarm(v);
    if (!m_bContinuous && --m_nScansLeft <= 0)
        return NormalEnd();
    // At or past the limit (a limit lowered during the run stops it too).
    if (m_nPointIndex >= m_pSettings->m_nMaxPoints)
    {
        if (m_bStopAtEnd)
            m_nPointIndex = m_bStopAtEnd = 0;
        User().Tell(IDS_LEAK_BUFFER_FULL, MB_ICONINFORMATION);
        m_bStopNow = 1;
        return NormalEnd();
    }
    return 1;
}

void CLeakScans::FinishScan()
{
    CScanSite* site = GetDocument();
    const bool repeating = site && site->IsRepeating();
    // A run that ended by request, by the point limit or by a failure leaves its points in a file;
    // readings that end by count do not.
    const bool quietEnd = m_bEndedNormally && !m_bStopNow && m_bStopAtEnd != 1;
    if (!quietEnd && !repeating)
        CloseScanLog();
    m_bStopNow = 0;
    m_bStopAtEnd = 0;
    if (!m_pHead || !m_pHead->CheckHeadPresent() || !m_pHead->StopScan())
    {
        if (site)
            site->RebindInstrument();
    }
    m_bRunning = 0;
    if (ToneInUse())
        m_pTone->Stop();
    m_bAcquiring = 0;
    if (!repeating)
    {
        EnableParameterDialog(1);
        EnableScheduleDialog(1);
    }
}

void CLeakScans::ApplyParameters()
{
    AttachDocument(m_pDocument);
    if (m_pDisplay && m_pDisplay->Rebuild())
    {
        StopLogging();
        DropBackground();
    }
}

void CLeakScans::ApplySchedule()
{
    AttachDocument(m_pDocument);
    if (m_pDisplay)
        m_pDisplay->UpdateXStep();
    StopLogging();
    DropBackground();
}

// =============================================================================================
// Files

BOOL CLeakScans::CloseScanLog()
{
    CScanSite* site = GetDocument();
    if (!site)
    {
        m_bLoggingOn = 0;
        return 0;
    }
    const CScanLogSettings settings = site->GetLogSettings(kLeakKind);
    if (!settings.m_enabled)
    {
        m_bLoggingOn = 0;
        return 0;
    }
    m_bLoggingOn = 1;
    const CString name = LogFileBase(settings) + (settings.m_fileType == 1 ? ".kel" : ".txt");
    // Two runs stopped in the same second keep both files.
    m_strLogFile = MakeUniquePath(JoinPath(std::string(settings.m_folder), std::string(name)).c_str());
    return settings.m_fileType == 1 ? SaveDocumentCopy(m_strLogFile) : WriteAsciiFile(m_strLogFile);
}

BOOL CLeakScans::ExportAscii()
{
    CString path;
    if (User().ChooseFile(FALSE, "txt", AsciiExportName(),
                          OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_SHOWHELP,
                          "Ascii Files (*.txt) |*.txt|All Files (*.*)|*.*||", path))
        WriteAsciiFile(path);
    return 1;
}

BOOL CLeakScans::WriteAsciiFile(LPCTSTR path)
{
    if (!m_pSettings)
        return 0;
    const CLeakData& s = *m_pSettings;
    auto* points = dynamic_cast<ILeakPoints*>(m_pDisplay);
    const int count = points != nullptr ? points->GetValueCount() : 0;
    // The period the rows were taken at: their mean spacing, which is the head's pace and not the
    // time per reading estimated for it; before a second reading, the settings' sample period.
    double period = s.m_fSamplePeriod;
    if (count >= 2)
        period = (static_cast<double>(points->GetSecondValueAt(count - 1)) - points->GetSecondValueAt(0)) /
                 (count - 1);
    // The file's first line is the moment it is written.
    CString text = CTime::GetCurrentTime().Format("%I:%M:%S %p  %A, %B %d, %Y");
    text.AppendFormat("\n%s \nKEL Software Version, %1.2f\n\n", CSpectrumScan::kProductBanner,
                      CSpectrumScan::kSoftwareVersion);
    text += "Leak Test Scan Setup:\n\n";
    const bool cemOn = m_pHead && m_pHead->IsCemPresent() && m_pHead->GetHighVoltageState();
    text.AppendFormat("Mass, %d \nName, %s \nUnits, %s \nNoise Floor, %d\n%s\n\t\t\t\t   Calibration Factor, "
                      "%1.2f \nSample Period, %1.2f, sec\n",
                      static_cast<int>(s.m_nMass), s.m_szGasName, s.m_pUnits ? s.m_pUnits->m_szUnitName : "",
                      static_cast<int>(s.m_nSpeed), cemOn ? "CEM Status, ON" : "CEM Status, OFF",
                      static_cast<double>(s.m_fScalingFactor), period);
    CString report;
    if (m_pHead)
        m_pHead->FormatSettingsReport(report);
    text += report + "\n\n";
    text += "Time(s)    Data\n";
    for (int i = 0; i < count; ++i)
        text.AppendFormat("%4.3f,   %1.2E \n", static_cast<double>(points->GetSecondValueAt(i)),
                          static_cast<double>(points->GetValueAt(i)));

    // The cause of a failed open is given by its number.
    return WriteTextFile(path, text, TRUE);
}
