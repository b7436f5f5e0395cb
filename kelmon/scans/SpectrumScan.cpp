/*
 * Runs a mass-spectrum scan on the head and keeps its logs. AttachDocument programs the head from
 * the settings record and sets m_bReady. StartSeries or StartContinuous then starts the first
 * sweep, and Step is called once per point: it scales the point, subtracts the background,
 * averages it and sends it to the display. After the last point of a sweep, EndSweep logs the
 * sweep, updates the analysis, and either starts the next sweep or finishes the run. The point
 * count in m_pSettings sizes the average, the background, the log records and the analysis input,
 * so every one of them depends on it. Binary logs get a header and then one record per logged
 * sweep, and the same logs can be opened again and stepped through record by record; text export
 * and the spectrum-analysis log use the same settings.
 */
#include "scans/SpectrumScan.h"

#include "analysis/Analyse.h"
#include "analysis/Library.h"
#include "analysis/TextLogFile.h"
#include "foundation/Paths.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "model/AnalogData.h"
#include "model/DisplaySink.h"
#include "model/SweepStore.h"
#include "res/resource.h"
#include "scans/AveragingWeight.h"
#include "scans/ScanLogSaverFactory.h"
#include "scans/ScanDialog.h"
#include "scans/ScanSite.h"
#include "scans/ScanUser.h"
#include "model/KindTable.h"
#include "settings/AppSettings.h"
#include "model/Units.h"

#include <afxdlgs.h> // the OFN_ flags of the file choices
#include <afxwin.h>

#include <new>
#include <vector>

namespace
{
// An end-of-sweep word from firmware 0.21 on: 0, or low three bits all set, means no error.
bool IsErrorReport(int word)
{
    // Example: 0x0F has its low three bits set and 0 is blank, so neither is an error; 0x05 is an
    // error.
    return word != 0 && (word & 7) != 7;
}

// The () zero-fills the buffer, and nothrow makes a failed allocation return null like a count
// below 1 does, so callers test for null instead of catching.
std::unique_ptr<float[]> NewFloats(int count)
{
    if (count < 1)
        return nullptr;
    return std::unique_ptr<float[]>(new (std::nothrow) float[static_cast<size_t>(count)]());
}
} // namespace

IMPLEMENT_DYNAMIC(CSpectrumScan, CScan)

CSpectrumScan::CSpectrumScan() = default;

CSpectrumScan::CSpectrumScan(CAnalogData* settings, CHead* head, CDisplaySink* display)
    : CScan(head, display), m_pSettings(settings)
{
}

CSpectrumScan::~CSpectrumScan() = default;

// Without a settings record this is 0, so buffers sized from it come back null from NewFloats.
int CSpectrumScan::GetPointCount() const
{
    return m_pSettings ? m_pSettings->m_pointCount : 0;
}

CString CSpectrumScan::UnitsName()
{
    return m_pSettings && m_pSettings->m_pUnits ? CString(m_pSettings->m_pUnits->m_szUnitName) : CString();
}

CString CSpectrumScan::CemStatusLine()
{
    // ON needs all three: a head, a CEM present and the high voltage on. This text goes into the
    // ASCII export and the analysis log header.
    const bool on = m_pHead && m_pHead->IsCemPresent() && m_pHead->GetHighVoltageState();
    return on ? "CEM Status, ON" : "CEM Status, OFF";
}

CString CSpectrumScan::LogFilter() const
{
    // For an extension ext this reads "Log Files (*.ext) |*.ext||", the bar-separated filter form
    // the file dialog expects.
    return CString("Log Files (*.") + LogExtension() + ") |*." + LogExtension() + "||";
}

void CSpectrumScan::RepaintActiveView()
{
    if (CScanSite* site = GetDocument())
        site->PostPaint();
}

// =============================================================================================
// Document file

void CSpectrumScan::Serialize(CArchive& ar)
{
    // The settings record belongs to the document.
    CArchiveFieldReads fields(ar);
    // The settings record is written as an object, and on load it is read back with a check
    // against CAnalogData's runtime class.
    if (ar.IsStoring())
        ar.WriteObject(m_pSettings);
    else
        fields.Read(m_pSettings, RUNTIME_CLASS(CAnalogData));
    CScan::Serialize(ar);
    // Commit runs only after the base class has read its part, so an exception from
    // CScan::Serialize skips it.
    fields.Commit();
    if (ar.IsLoading())
    {
        // The depth read back is the one in force, and the first step finds its buffer.
        m_fExponentialWeight = InverseAveragingWeight(0.95f, m_nAveragingDepth);
        if (m_bAveragingOn && !EnsureAverageBuffer())
            m_bAveragingOn = 0;
    }
}

void CSpectrumScan::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    // The settings object goes first and then the base's references; each is freed only if it was
    // loaded after nMark.
    FreeLoadedReference(ar, m_pSettings, nMark);
    CScan::FreeLoadedReferences(ar, nMark);
}

// =============================================================================================
// Settings

void CSpectrumScan::SetSettings(CObject* record)
{
    // Unchecked cast: the caller must pass a CAnalogData or null.
    m_pSettings = static_cast<CAnalogData*>(record);
}

CObject* CSpectrumScan::GetSettings()
{
    return m_pSettings;
}

int CSpectrumScan::QueryPointCount()
{
    int points = 0;
    // Gives 0 both with no head and when the head query fails.
    return m_pHead && QueryHeadPoints(points) ? points : 0;
}

BOOL CSpectrumScan::EstimateSweepTime(int& seconds)
{
    seconds = 0;
    if (!m_pSettings)
        return FALSE;
    // The scan time is recomputed before it is read, and the cast truncates it, e.g. 2.9 s gives
    // 2.
    m_pSettings->UpdateScanTime();
    seconds = static_cast<int>(m_pSettings->m_sweepTime);
    return TRUE;
}

BOOL CSpectrumScan::CheckMassRange()
{
    // Passes (1) when there is nothing to compare. Example: a head range of 100 with a stop mass
    // of 200 tells the user and returns 0.
    if (!m_pHead || !m_pSettings || m_pSettings->m_stopMass <= m_pHead->GetMassRange())
        return 1;
    CString text;
    text.Format(IDS_STOP_MASS_RANGE, m_pSettings->m_stopMass);
    User().Tell(text, MB_ICONEXCLAMATION);
    return 0;
}

BOOL CSpectrumScan::AttachDocument(CScanSite* document)
{
    // A null document keeps the current one; ApplyParameters and ApplySchedule pass m_pDocument
    // back in.
    if (document)
        m_pDocument = document;
    BeginAttach();
    // Any binary log being written is closed, so attaching again always ends logging.
    CloseBinaryLog();
    if (!m_pSettings)
        return FALSE;
    m_pSettings->UpdateScanTime();
    // An open analysis that cannot cover the new mass range is closed.
    if (m_pAnalysis && !CanAnalyse())
        CloseAnalysis();
    if (!m_pHead || !m_pHead->CheckHeadPresent())
        return FALSE;
    // The head must stop any running scan; if it cannot, a reconnect is tried instead.
    if (!m_pHead->StopScan() && !m_pHead->Reconnect())
        return FALSE;
    // Head errors end the attach only when the abort flag is also set.
    if (!m_pHead->CheckErrors() && m_pHead->GetAbortFlag())
        return FALSE;
    // The final mass is first set to the head's whole range, then the initial and final masses are
    // set from the settings.
    m_pHead->SetFinalMass(m_pHead->GetMassRange());
    m_pHead->SetInitialMass(m_pSettings->m_startMass);
    m_pHead->SetFinalMass(m_pSettings->m_stopMass);
    SetHeadResolution();
    m_pHead->SetNoiseFloor(m_pSettings->m_noiseFloor);
    m_pHead->GetFirmwareVersion(m_fFirmwareVersion);
    int points = 0;
    // A line that went meanwhile has told the user itself, and a user who gave up on a question
    // has ended the attach: no box about the points as well.
    if (!QueryHeadPoints(points) && (!m_pHead->IsConnected() || m_pHead->GetAbortFlag()))
        return FALSE;
    // Example: settings expecting 500 points while the head reports 480 shows a box, and the scan
    // stays not ready.
    if (points != m_pSettings->m_pointCount)
    {
        User().Tell(IDS_UNEXPECTED_POINT_COUNT, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Only a full pass of the checks sets m_bReady, which StartSeries tests.
    m_bReady = 1;
    return TRUE;
}

// =============================================================================================
// Runs

BOOL CSpectrumScan::EnsureAverageBuffer()
{
    const int points = GetPointCount();
    // A buffer of the right length is kept together with its average. Otherwise, e.g. when the
    // points change from 500 to 1000, a new zeroed buffer is made and the sweep count restarts at
    // 0.
    if (m_pAverage && m_nAverageLength == points)
        return TRUE;
    m_pAverage = NewFloats(points);
    m_nAverageLength = m_pAverage ? points : 0;
    m_nSweepsAveraged = 0;
    return m_pAverage != nullptr;
}

BOOL CSpectrumScan::StartSweep()
{
    // Each sweep needs a head with no error and no abort, and a filament that is on; any failure
    // here ends the start.
    if (!m_pHead || !m_pSettings || !m_pHead->CheckHeadPresent() || !m_pHead->CheckErrors() ||
        m_pHead->GetAbortFlag() || !m_pHead->EnsureFilamentOn())
        return FALSE;
    StampStartTime();
    if (m_pDisplay)
    {
        // Shows which sweep is about to be averaged, e.g. 3 of 10 when two sweeps are in, and
        // which log record comes next.
        if (m_bAveragingOn)
            m_pDisplay->ShowLogStatus(m_nAveragingMode, m_nSweepsAveraged + 1, m_nAveragingLimit);
        else
            m_pDisplay->ShowLogStatus(0, 0, 0);
        if (m_bLoggingOn)
            m_pDisplay->ShowLogProgress(m_nLogEvery, m_nLogRecordIndex + 1, m_nLogMaximum, 1);
        else
            m_pDisplay->ShowLogProgress(0, 0, 0, 0);
    }
    CUnits* units = m_pSettings->m_pUnits;
    // The units get the first-sweep flag once per run; the flag is cleared so that later sweeps of
    // the run pass 0.
    if (units)
        units->Apply(m_bFirstSweep);
    m_bFirstSweep = 0;
    if (!PrepareFactors(units))
        return FALSE;
    m_bSweepComplete = 0;
    // The settings' scale factor is multiplied in after PrepareFactors, on every sweep.
    m_fValueFactor *= m_pSettings->m_scaleFactor;
    if (!StartHeadScan(1))
    {
        // A head scan that will not start leaves the scan ready again, because StartSeries cleared
        // m_bReady before calling here.
        m_bReady = 1;
        return FALSE;
    }
    return TRUE;
}

void CSpectrumScan::PrepareRun()
{
    // Marks the coming sweep as the run's first, which StartSweep passes to the units.
    m_bFirstSweep = 1;
    // The point count may have changed since the buffer was made.
    if (m_bAveragingOn && !EnsureAverageBuffer())
        m_bAveragingOn = 0;
    BeginRun();
}

void CSpectrumScan::MarkRunning()
{
    m_nPointIndex = 0;
    m_bRunning = 1;
    m_bAcquiring = 1;
}

BOOL CSpectrumScan::StartSeries()
{
    PrepareRun();
    // An active parameter dialog is deactivated for the length of the run.
    if (m_pParameterDlg && m_pParameterDlg->IsActive())
        m_pParameterDlg->Activate(0);
    if (!m_bReady)
        return TRUE;
    m_bReady = 0;
    // A run that ended normally leaves its data on the display; after a failed or stopped run the
    // display is cleared.
    if (!m_bEndedNormally && m_pDisplay)
    {
        m_pDisplay->ClearData();
        ShowClearedDisplay();
    }
    ClearUnitsScanRange();
    // m_nScansLeft is the N of an N-scans run and 1 otherwise; EndSweep counts it down, so N = 3
    // gives three sweeps.
    m_nScansLeft = GetScanMode() == SCAN_MODE_NSCANS ? GetNumberOfScans() : 1;
    m_bContinuous = 0;
    if (!StartSweep())
        return FALSE;
    MarkRunning();
    m_bReady = 1;
    return TRUE;
}

BOOL CSpectrumScan::StartContinuous()
{
    // Stop requests left over from an earlier run are cleared before the head is stopped and the
    // display is emptied.
    m_bStopAtEnd = m_bStopNow = 0;
    PrepareRun();
    if (m_pHead)
        m_pHead->StopScan();
    if (!m_pDisplay || !m_pDisplay->ClearData())
        return FALSE;
    ClearUnitsScanRange();
    if (!StartSweep())
        return FALSE;
    // In continuous mode EndSweep never counts m_nScansLeft down; only a stop or a failure ends
    // the run.
    m_bContinuous = 1;
    MarkRunning();
    return TRUE;
}

void CSpectrumScan::FailRun()
{
    FinishScan();
    // Marking the run as not ended normally makes the next StartSeries clear the display; the
    // document is then told the run is over.
    m_bEndedNormally = 0;
    if (m_pDocument)
        m_pDocument->OnScanFinished();
}

// Returns 1 while more points are expected and 0 once the run has ended or nothing is being
// acquired.
BOOL CSpectrumScan::Step()
{
    // Whatever ends or skips a step sends the points kept so far first.
    if (m_bStopNow)
    {
        FlushPoints();
        FinishScan();
        m_bEndedNormally = 0;
        return 0;
    }
    if (!m_bAcquiring)
    {
        FlushPoints();
        return 0;
    }
    float raw = 0.0f;
    // A head that is gone, a point that does not come or cannot be read: the run ends here.
    if (!m_pHead || !m_pSettings || !m_pHead->CheckHeadPresent() || !ReadOwedPoint(kPointTimeoutMs, raw))
    {
        // The queued points go to the display before the run is failed, so what arrived stays
        // visible.
        FlushPoints();
        FailRun();
        return 0;
    }
    // Retry on a point that did not come asked the head for the sweep again: this is its first.
    if (m_pHead->TakeSweepAskedAgain())
        m_nPointIndex = 0;

    const int points = m_pSettings->m_pointCount;
    if (m_nPointIndex < points)
    {
        const int index = m_nPointIndex;
        // Example: raw 2.0 with factor 0.5 and background 0.3 gives 0.7. With m_backgroundSign 0
        // the result is negated to -0.7. The background is subtracted before averaging.
        float v = raw * m_fValueFactor;
        if (m_bBackgroundOn && index < m_nBackgroundLength)
        {
            v -= m_pBackground[index];
            if (m_pSettings->m_backgroundSign == 0)
                v = -v;
        }
        if (m_bAveragingOn && index < m_nAverageLength)
        {
            float& average = m_pAverage[index];
            const int n = m_nSweepsAveraged;
            // Mode 1 is a running mean: with n = 3 sweeps averaged, an average of 4 and v = 8, the
            // result is (12 + 8) / 4 = 5.
            if (m_nAveragingMode == 1)
            {
                if (n > 0)
                    v = (static_cast<float>(n) * average + v) / static_cast<float>(n + 1);
            }
            else if (m_nAveragingMode == 2)
            {
                const float w = m_fExponentialWeight;
                // Mode 2 is exponential: with w = 0.2, an average of 5 and v = 10, the result is 2
                // + 4 = 6. The first sweep gives just w * v. The buffer keeps the averaged value,
                // and that value is what is displayed.
                v = n > 0 ? w * v + (1.0f - w) * average : w * v;
            }
            average = v;
        }
        SendValue(index, v);
        ++m_nPointIndex;
        // The last point of a sweep goes at once: the sweep's end is handled next.
        if (HasQueuedPoints())
            FlushPointsUnless(m_nPointIndex < points && m_pHead->GetBytesWaiting() >= 4);
        return 1;
    }

    // The value after the last point: the total pressure, or from firmware 0.21 on an error report.
    if (m_fFirmwareVersion >= 0.21f)
    {
        int word = 0;
        m_pHead->GetLastDataPoint(word);
        // An error report replaces the end-of-sweep handling below.
        if (IsErrorReport(word))
            return HandleErrorReport();
    }
    float pressure = raw * m_fTotalPressureFactor;
    CUnits* units = m_pSettings->m_pUnits;
    if (m_pDisplay)
    {
        if (units && units->IsUserUnit())
        {
            // With a user unit, the unit's factor is what reaches the alarm message, together with
            // the unit's name.
            pressure = units->GetFactor();
            m_pDisplay->UpdateAlarmMessage(&pressure, units->m_szUnitName);
        }
        else
            m_pDisplay->ShowAlarmMessage(&pressure);
    }
    m_bSweepComplete = 1;
    return EndSweep();
}

BOOL CSpectrumScan::HandleErrorReport()
{
    // The head is stopped first. A display that cannot clear, a missing head, or errors with the
    // abort flag set all fail the run.
    m_pHead->StopScan();
    if ((m_pDisplay && !m_pDisplay->ClearData()) || !m_pHead->CheckHeadPresent() ||
        (!m_pHead->CheckErrors() && m_pHead->GetAbortFlag()))
    {
        FailRun();
        return 0;
    }
    CScanSite* site = GetDocument();
    // In continuous mode the head is restarted with -1 and the run state is set again, so the next
    // Step begins a new sweep and this one returns 1 to keep stepping.
    if (site && site->GetCurrentScanMode() == SCAN_MODE_CONTINUOUS)
    {
        if (!StartHeadScan(-1))
        {
            FailRun();
            return 0;
        }
        m_bContinuous = 1;
        m_bRunning = 1;
        m_bAcquiring = 1;
        m_bSweepComplete = 0;
        m_nPointIndex = 0;
        return 1;
    }
    // In any other mode the run ends normally and 0 stops the stepping.
    FinishScan();
    m_bEndedNormally = 1;
    m_nPointIndex = 0;
    RepaintActiveView();
    return 0;
}

BOOL CSpectrumScan::EndSweep()
{
    // An enabled I/O board has its outputs reset with 1 at the end of each sweep.
    if (m_pIoBoard && m_pIoBoard->IsEnabled())
        m_pIoBoard->ResetOutputs(1);
    m_nPointIndex = 0;
    m_bSweepComplete = 0;
    if (m_bAveragingOn)
    {
        ++m_nSweepsAveraged;
        // Example: with a limit of 10, the tenth sweep either restarts the average (action 2) or
        // stops the run once this sweep is done.
        if (m_nAveragingMode == 1 && m_nSweepsAveraged >= m_nAveragingLimit)
        {
            if (m_nLimitAction == 2)
                m_bResetRequest = 1;
            else
                m_bStopAtEnd = 1;
        }
        // A reset asked for elsewhere through m_bResetRequest is carried out here too, between
        // sweeps.
        if (m_bResetRequest)
        {
            ResetAveraging();
            m_bResetRequest = 0;
        }
    }
    // The log and the analysis run after averaging, and both read the sweep back from the display.
    AppendLogIfDue();
    if (m_pAnalysis)
        UpdateAnalysis();
    // Example: a three-scan run ends after the third sweep, when m_nScansLeft reaches 0.
    if (!m_bContinuous && --m_nScansLeft <= 0)
    {
        FinishScan();
        m_bEndedNormally = 1;
        const int mode = GetScanMode();
        // Outputs are reset with 0 only at the end of an N-scans or single run.
        if ((mode == SCAN_MODE_NSCANS || mode == SCAN_MODE_SINGLE) && m_pIoBoard && m_pIoBoard->IsEnabled())
            m_pIoBoard->ResetOutputs(0);
        RepaintActiveView();
        return 0;
    }
    // A stop requested during the sweep, or the averaging limit, ends the run here as a normal
    // end.
    if (m_bStopAtEnd)
    {
        FinishScan();
        m_bEndedNormally = 1;
        return 0;
    }
    // A sweep that cannot start ends the run now rather than after a point that never comes.
    if (!StartSweep())
    {
        FailRun();
        return 0;
    }
    BeginNextSweep();
    return 1;
}

void CSpectrumScan::FinishScan()
{
    m_bStopAtEnd = m_bStopNow = 0;
    CScanSite* site = GetDocument();
    // A head that is missing or will not stop makes the document rebind the instrument.
    if (!m_pHead || !m_pHead->CheckHeadPresent() || !m_pHead->StopScan())
    {
        if (site)
            site->RebindInstrument();
    }
    m_bRunning = 0;
    m_bAcquiring = 0;
    // SetScanEvent is signalled on every finish, whether normal or failed.
    if (site)
        site->SetScanEvent();
    // The dialogs are re-enabled and the analysis log closed only when the document is not
    // repeating; a child scan never does it here.
    if ((!site || !site->IsRepeating()) && !m_bChild)
    {
        EnableParameterDialog(1);
        EnableScheduleDialog(1);
        if (m_pAnalysis)
            CloseAnalysisLog();
    }
}

void CSpectrumScan::ApplyParameters()
{
    AttachDocument(m_pDocument);
    // Logging and the background are dropped only when Rebuild returns TRUE.
    if (m_pDisplay && m_pDisplay->Rebuild())
    {
        StopLogging();
        DropBackground();
    }
}

void CSpectrumScan::ApplySchedule()
{
    // A changed schedule always ends logging and drops the background.
    AttachDocument(m_pDocument);
    UpdateDisplayStep();
    StopLogging();
    DropBackground();
}

// =============================================================================================
// Averaging and background

void CSpectrumScan::SetAveraging(int on)
{
    if (on)
    {
        // Turning averaging on always discards the old buffer, so an earlier average never carries
        // over; if no buffer can be made, averaging stays off.
        m_pAverage.reset();
        m_nAverageLength = 0;
        if (EnsureAverageBuffer())
        {
            m_bAveragingOn = 1;
            ResetAveraging();
            return;
        }
    }
    m_bAveragingOn = 0;
}

void CSpectrumScan::SetAveragingDepth(int sweeps)
{
    m_nAveragingDepth = sweeps;
    // The depth and the exponential weight change together; Step reads only the weight.
    m_fExponentialWeight = InverseAveragingWeight(0.95f, sweeps);
}

void CSpectrumScan::ResetAveraging()
{
    m_nSweepsAveraged = 0;
    // Fills only the first m_nAverageLength floats, which is the buffer's whole length.
    if (m_pAverage)
        std::fill(m_pAverage.get(), m_pAverage.get() + m_nAverageLength, 0.0f);
}

BOOL CSpectrumScan::AcquireBackground()
{
    // With a background already in use, the display is only cleared and the stored background is
    // kept.
    if (m_bBackgroundOn)
        return m_pDisplay ? m_pDisplay->ClearData() : FALSE;
    const int points = GetPointCount();
    std::unique_ptr<float[]> background = NewFloats(points);
    if (!background)
        return FALSE;
    // A sweep with fewer points than the point count is refused, and the old background stays.
    if (ReadDisplayData(background.get(), points) < points)
    {
        User().Tell(IDS_BACKGROUND_INCOMPLETE, MB_ICONINFORMATION);
        return FALSE;
    }
    m_pBackground = std::move(background);
    m_nBackgroundLength = points;
    // The background is swapped in before the display is cleared, so later sweeps show the
    // difference from it.
    if (!m_pDisplay || !m_pDisplay->ClearData())
        return FALSE;
    m_bBackgroundOn = 1;
    return TRUE;
}

BOOL CSpectrumScan::RemoveBackground()
{
    if (!m_bBackgroundOn)
        return TRUE;
    m_bBackgroundOn = 0;
    if (!m_pDisplay)
        return TRUE;
    m_pDisplay->ClearData();
    // A background of another point count is not a sweep of this display.
    if (m_pBackground && m_nBackgroundLength == GetPointCount())
        m_pDisplay->ShowScanData(m_pBackground.get());
    return TRUE;
}

// =============================================================================================
// Binary scan logs

CScanLogHeader CSpectrumScan::MakeLogHeader()
{
    // Without a settings record the header keeps the blank values apart from the units name.
    CScanLogHeader header = scanlog::Blank(LogKind());
    if (m_pSettings)
    {
        header.m_startMass = m_pSettings->m_startMass;
        header.m_stopMass = m_pSettings->m_stopMass;
        header.m_pointsPerAmu = m_pSettings->m_pointsPerAmu;
        header.m_pointCount = m_pSettings->m_pointCount;
        header.m_noiseFloor = m_pSettings->m_noiseFloor;
        header.m_cemFlag = m_pSettings->m_cemFlag;
    }
    header.m_units = UnitsName();
    return header;
}

BOOL CSpectrumScan::WriteLogHeader()
{
    if (CreateLogFile(scanlog::Format(MakeLogHeader())))
        return TRUE;
    // A header that cannot be written turns logging off.
    m_bLoggingOn = 0;
    return FALSE;
}

BOOL CSpectrumScan::CreateBinaryLog(int maximum, int every, int everySweep)
{
    m_nLogMaximum = maximum;
    // With everySweep set, or with every below 1 (e.g. 0), every sweep is logged.
    m_nLogEvery = everySweep || every < 1 ? 1 : every;
    m_bLogEverySweep = everySweep;
    m_nLogRecordIndex = 0;
    CString path;
    // A cancelled file choice returns TRUE: the counters are set, but m_bLoggingOn and the path
    // are left as they were.
    if (!User().ChooseFile(FALSE, LogExtension(), nullptr,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, LogFilter(), path))
        return TRUE;
    m_nSweepsSinceLogging = 0;
    m_bLoggingOn = 1;
    m_strLogPath = path;
    return WriteLogHeader();
}

BOOL CSpectrumScan::OpenScanLog()
{
    CScanSite* site = GetDocument();
    if (!site)
    {
        m_bLoggingOn = 0;
        return FALSE;
    }
    // A copy: the scan's own settings keep the analysis log's name rule and file name.
    const CScanLogSettings settings = site->GetLogSettings(m_bChild ? kSplitKind : GetScanKind());
    if (!settings.m_enabled)
    {
        m_bLoggingOn = 0;
        return FALSE;
    }
    m_bLoggingOn = 1;
    m_nLogMaximum = settings.m_maxSaved;
    // A LogEvery below 1 is raised to 1 so that the modulo in AppendBinaryLog never divides by 0.
    m_nLogEvery = LogEvery(settings) >= 1 ? LogEvery(settings) : 1;
    m_nSweepsSinceLogging = 0;
    m_bLogEverySweep = settings.m_saveMode == CScanLogSettings::kSaveEveryScan ? 1 : 0;
    m_nLogRecordIndex = 0;
    const CString name = SweepLogFileBase(settings) + "." + LogExtension();
    // Two runs started in the same second keep both logs.
    m_strLogPath = MakeUniquePath(JoinPath(std::string(settings.m_folder), std::string(name)).c_str());
    return WriteLogHeader();
}

void CSpectrumScan::EditLoggingSettings(CWnd* parent)
{
    CScanSite* site = GetDocument();
    if (!site)
        return;
    CAppSettings* app = CAppSettings::GetInstance();
    const int kind = m_bChild ? kSplitKind : GetScanKind();
    const int slot = KindTable::LogFolderOf(kind);
    // A reference: the dialog edits the document's settings in place, and the folder it uses is
    // the application's folder for this kind.
    CScanLogSettings& settings = site->GetLogSettings(kind);
    if (User().EditScanLogging(parent, settings, LoggingCaption(), app->m_logDir[slot]) == IDOK)
        m_nLogEvery = LogEvery(settings);
}

BOOL CSpectrumScan::IsLoggingOn()
{
    CScanSite* site = GetDocument();
    // Reports the document's logging setting for the scan's own kind, not whether a log is open
    // now.
    return site ? site->GetLogSettings(GetScanKind()).m_enabled : 0;
}

void CSpectrumScan::AppendLogIfDue()
{
    if (!m_bLoggingOn)
        return;
    ++m_nSweepsSinceLogging;
    AppendBinaryLog();
}

BOOL CSpectrumScan::AppendBinaryLog()
{
    if (!m_bLoggingOn)
        return TRUE;
    // Example: with every 3, the sweeps counted 3, 6 and 9 are logged and the others are skipped.
    if (!m_bLogEverySweep && m_nSweepsSinceLogging % (m_nLogEvery >= 1 ? m_nLogEvery : 1) != 0)
        return TRUE;
    const int points = GetPointCount();
    std::unique_ptr<float[]> values = NewFloats(points);
    if (!values)
    {
        m_bLoggingOn = 0;
        return FALSE;
    }
    // The record is the display's data, so it already includes the background subtraction and the
    // averaging.
    ReadDisplayData(values.get(), points);
    if (!AppendLogRecord(values.get(), points))
    {
        m_bLoggingOn = 0;
        return FALSE;
    }
    // Example: with a maximum of 100, logging stops after the hundredth record.
    if (++m_nLogRecordIndex >= m_nLogMaximum)
        m_bLoggingOn = 0;
    return TRUE;
}

BOOL CSpectrumScan::AcceptStoredParameters(const CScanLogHeader& stored, LPCTSTR path)
{
    // Needs m_pSettings set; ReadLogFile checks it before calling here.
    CAnalogData& s = *m_pSettings;
    if (!StoredSetupDiffers(stored))
        return TRUE;
    CString question;
    AfxFormatString1(question, IDS_LOG_PARAMETERS_DIFFER, path);
    if (const CString table = StoredSetupTable(stored); !table.IsEmpty())
        question += "\n" + table;
    // Cancel is the default button; anything but OK keeps the current setup and refuses the log.
    if (User().Tell(question, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return FALSE;
    const bool inRange =
        CheckStoredRange(User(), CAnalogData::kLowestMass, CAnalogData::kHighestMass, stored.m_startMass) &&
        CheckStoredRange(User(), CAnalogData::kLowestMass, CAnalogData::kHighestMass, stored.m_stopMass) &&
        StoredResolutionUsable(stored) && CheckStoredRange(User(), 0, 7, stored.m_noiseFloor);
    if (!inRange)
        return FALSE;
    // The range is taken whole: a reversed one, one beyond the head's, or one whose sweep is not the
    // stored point count would size the records and the display wrongly.
    const int32_t highest = m_pHead ? m_pHead->GetMassRange() : CAnalogData::kHighestMass;
    const int32_t perAmu = StoredPointsPerAmu(stored);
    if (!CAnalogData::IsScannableRange(stored.m_startMass, stored.m_stopMass, CAnalogData::kLowestMass,
                                       highest) ||
        s.PointsOver(stored.m_startMass, stored.m_stopMass, perAmu) != stored.m_pointCount)
    {
        User().Tell(IDS_STORED_VALUE_RANGE, MB_ICONEXCLAMATION);
        return FALSE;
    }
    s.m_pointsPerAmu = perAmu;
    s.SetMassRange(stored.m_startMass, stored.m_stopMass);
    s.m_noiseFloor = stored.m_noiseFloor;
    s.m_cemFlag = stored.m_cemFlag;
    // The settings take the stored setup before the display is rebuilt, so the display gets the
    // log's point count.
    if (m_pDisplay)
        m_pDisplay->Rebuild();
    return TRUE;
}

BOOL CSpectrumScan::ReadLogFile(CFile& file)
{
    const CString path = file.GetFilePath();
    // Every failure path aborts the file and leaves viewing mode.
    const auto fail = [&]()
    {
        file.Abort();
        m_bViewingLog = 0;
        return FALSE;
    };
    const auto endOfFile = [&]()
    {
        CString text;
        AfxFormatString1(text, IDS_UNEXPECTED_EOF, path);
        User().Tell(text, MB_ICONEXCLAMATION);
        return fail();
    };
    if (!m_pSettings)
        return fail();
    CScanLogHeader stored = scanlog::Blank(LogKind());
    ULONGLONG length = 0;
    CScanLogHeader::Result result = CScanLogHeader::kShortTag;
    try
    {
        // The length is taken only if the header reads without throwing; a file exception counts
        // as an early end of file.
        result = scanlog::Read(stored, file);
        length = file.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return endOfFile();
    }
    switch (result)
    {
    case CScanLogHeader::kShortTag:
    case CScanLogHeader::kShortFields:
        return endOfFile();
    case CScanLogHeader::kWrongTag:
        User().Tell(WrongLogText(), MB_ICONEXCLAMATION);
        return fail();
    case CScanLogHeader::kOk:
        break;
    }
    // The units must match exactly, as text.
    if (stored.m_units != UnitsName())
    {
        CString text;
        AfxFormatString2(text, IDS_LOG_UNITS_MISMATCH, path, stored.m_units);
        User().Tell(text, MB_ICONEXCLAMATION);
        return fail();
    }
    if (!AcceptStoredParameters(stored, path))
        return fail();
    m_nLogHeaderSize = static_cast<int>(scanlog::HeaderSize(stored));
    // The record size uses the point count that AcceptStoredParameters has just brought in line
    // with the stored header.
    m_nLogRecordSize = static_cast<int>(scanlog::RecordSize(m_pSettings->m_pointCount));
    const ULONGLONG count = scanlog::RecordCount(length, m_nLogHeaderSize, m_nLogRecordSize);
    if (count == 0)
    {
        CString none, text;
        none.LoadString(IDS_NO_SCAN_DATA);
        AfxFormatString2(text, IDS_LOG_READ_ERROR, path, none);
        User().Tell(text, MB_ICONEXCLAMATION);
        return fail();
    }
    // The count is capped at the largest int so it fits the int index.
    m_nLogRecordCount = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
    return TRUE;
}

BOOL CSpectrumScan::ReadLogScan(int direction, CFile& file, int show, int& wrapped)
{
    wrapped = 0;
    if (!m_bViewingLog || !m_pSettings || m_nLogRecordCount < 1)
        return FALSE;
    int index = m_nLogRecordIndex;
    switch (direction)
    {
    case LOG_RECORD_NEXT:
        // Example: with 5 records, NEXT from index 4 goes to 0 and sets wrapped; PREVIOUS from 0
        // goes to 4.
        if (++index >= m_nLogRecordCount)
        {
            index = 0;
            wrapped = 1;
        }
        break;
    case LOG_RECORD_PREVIOUS:
        if (--index < 0)
            index = m_nLogRecordCount - 1;
        break;
    case LOG_RECORD_FIRST:
        index = 0;
        break;
    case LOG_RECORD_SAME:
        break;
    // An unknown direction ends viewing.
    default:
        m_bViewingLog = 0;
        return FALSE;
    }
    // Keeps the index in range even when m_nLogRecordIndex arrived out of range.
    if (index < 0 || index >= m_nLogRecordCount)
        index = 0;
    m_nLogRecordIndex = index;

    const int points = m_pSettings->m_pointCount;
    std::vector<float> values(points > 0 ? static_cast<size_t>(points) : 0);
    char time[CScanLogHeader::kTimeSize] = {};
    BOOL read = FALSE;
    try
    {
        read = scanlog::ReadRecord(file, m_nLogHeaderSize, points, index, time, values.data());
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    if (!read)
    {
        CString text;
        AfxFormatString1(text, IDS_UNEXPECTED_EOF, file.GetFilePath());
        User().Tell(text, MB_ICONEXCLAMATION);
        file.Abort();
        m_bViewingLog = 0;
        return FALSE;
    }
    m_strLogSweepTime = time;
    if (m_pDisplay)
    {
        // With show at 0, the record goes only to a display that is also an ISweepStore, and
        // nothing is drawn.
        if (!show)
        {
            if (auto* store = dynamic_cast<ISweepStore*>(m_pDisplay))
                store->StoreScanData(values.data());
        }
        else
        {
            m_pDisplay->ShowScanData(values.data());
            m_pDisplay->ShowInfoText(1, time);
            m_pDisplay->ShowScanCounter(1, index, m_nLogRecordCount);
        }
    }
    return TRUE;
}

void CSpectrumScan::RewindViewPosition()
{
    RememberViewPosition();
    m_nLogRecordIndex = 0;
}

BOOL CSpectrumScan::OpenViewedLog()
{
    // Abort closes any file still open and ignores errors, so the open always starts from a closed
    // file.
    m_logFile.Abort();
    CFileException error;
    // shareDenyNone lets the log be opened while another handle still has it open.
    if (!m_logFile.Open(m_strLogPath, CFile::modeRead | CFile::shareDenyNone, &error))
    {
        CString cause;
        FileErrorText(error.m_cause, cause);
        ShowFileError(IDS_FILE_OPEN_FAILED, m_strLogPath, cause, LogOpenFailureIcon());
        m_bViewingLog = 0;
        return FALSE;
    }
    return ReadLogFile(m_logFile);
}

BOOL CSpectrumScan::OpenLogForView()
{
    m_nLogRecordIndex = 0;
    CString path;
    // A cancelled choice returns FALSE and leaves viewing off.
    if (!User().ChooseFile(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                           LogFilter(), path))
        return FALSE;
    m_bViewingLog = 1;
    m_strLogPath = path;
    if (!OpenViewedLog())
        return FALSE;
    if (m_pDisplay)
        m_pDisplay->ClearData();
    int wrapped = 0;
    return ReadLogScan(LOG_RECORD_FIRST, m_logFile, 1, wrapped);
}

void CSpectrumScan::ViewLogScan(int direction)
{
    if (!m_bViewingLog)
        return;
    // A file closed by an earlier failure is reopened, and the remembered record position is
    // restored around the reopen.
    if (m_logFile.m_hFile == CFile::hFileNull)
    {
        RememberViewPosition();
        if (!OpenViewedLog())
            return;
        RestoreViewPosition();
    }
    int wrapped = 0;
    ReadLogScan(direction, m_logFile, 1, wrapped);
}

BOOL CSpectrumScan::SaveLogAsFiles()
{
    std::string folder;
    BOOL text = FALSE;
    if (!User().ChooseSaveFolder(m_nSaveAsChoice, folder, text))
        return FALSE;
    // The user's text choice picks a text saver or a document saver; the saver reads from the
    // viewed log's path.
    std::unique_ptr<CScanLogSaver> saver(
        CScanLogSaverFactory().Create(text ? CScanLogSaverFactory::kText : CScanLogSaverFactory::kDocument));
    saver->SetScan(this);
    saver->SetSourcePath(std::string(m_strLogPath));
    saver->SetTargetFolder(folder);
    saver->Save();
    // After saving, the current record is read again and shown, if a log is still open for
    // viewing.
    if (m_bViewingLog && m_logFile.m_hFile != CFile::hFileNull)
    {
        int wrapped = 0;
        ReadLogScan(LOG_RECORD_SAME, m_logFile, 1, wrapped);
    }
    RepaintActiveView();
    return TRUE;
}

// =============================================================================================
// Text files

BOOL CSpectrumScan::ExportAscii()
{
    CString path;
    if (!User().ChooseFile(FALSE, "txt", AsciiExportName(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           "Ascii Files (*.txt) |*.txt||", path))
        return 0;
    WriteAsciiFile(path);
    return ExportAsciiResult();
}

BOOL CSpectrumScan::WriteAsciiFile(LPCTSTR path)
{
    if (!m_pSettings)
        return FALSE;
    CWinApp* app = AfxGetApp();
    // The OldAscii profile value picks the older point format in AppendAsciiPoint; it is 0 without
    // an application object.
    const int oldAscii = app ? static_cast<int>(app->GetProfileInt("Version", "OldAscii", 0)) : 0;
    const CAnalogData& s = *m_pSettings;

    CString text = AsciiFirstLine();
    text.AppendFormat("\n%s \nSoftware Version, %1.2f\n\n", kProductBanner, kSoftwareVersion);
    text += AsciiSetupTitle();
    text.AppendFormat("Data Points in Scan, %d \nUnits, %s \nNoise Floor, %d \n%s \nPoints Per AMU, %d",
                      s.m_pointCount, UnitsName().GetString(), s.m_noiseFloor, CemStatusLine().GetString(),
                      s.m_pointsPerAmu);
    CString report;
    if (m_pHead)
        m_pHead->FormatSettingsReport(report);
    text += report;
    text.AppendFormat("\nScan Start Mass, %d, amu \nScan Stop Mass, %d, amu\n", s.m_startMass, s.m_stopMass);
    text += "\n";

    const int points = s.m_pointCount;
    std::vector<float> values(points > 0 ? static_cast<size_t>(points) : 0);
    const int count = points > 0 ? ReadDisplayData(values.data(), points) : 0;
    // Only the points the display actually returned are written, never more than the point count.
    for (int i = 0; i < count && i < points; ++i)
        AppendAsciiPoint(text, i, values[i], oldAscii != 0);

    return WriteTextFile(path, text);
}

// =============================================================================================
// Spectrum analysis

BOOL CSpectrumScan::CanAnalyse()
{
    if (!m_pSettings)
        return FALSE;
    // An open analysis answers for itself; otherwise a temporary one is built from the document's
    // library, and with no library the answer is FALSE.
    if (m_pAnalysis)
        return m_pAnalysis->IsMassRangeUsable(m_pSettings->m_startMass, m_pSettings->m_stopMass);
    CScanSite* site = GetDocument();
    CLibrary* library = site ? site->GetLibrary() : nullptr;
    return library && CAnalyse(library).IsMassRangeUsable(m_pSettings->m_startMass, m_pSettings->m_stopMass);
}

BOOL CSpectrumScan::OpenAnalysis(CLibrary* library, const int32_t* gases)
{
    if (!m_pSettings || !library)
        return FALSE;
    std::unique_ptr<CAnalyse> analysis(new (std::nothrow) CAnalyse(library));
    if (!analysis)
    {
        User().Tell(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return FALSE;
    }
    // A list without a gas to analyse says so rather than doing nothing.
    if (const CString why = analysis->WhyNoGas(gases); !why.IsEmpty())
    {
        User().Tell(why, MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!analysis->IsMassRangeUsable(m_pSettings->m_startMass, m_pSettings->m_stopMass))
    {
        CString text;
        text.Format(IDS_SCAN_RANGE_FOR_ANALYSIS, analysis->GetHighestMass());
        User().Tell(text, MB_ICONSTOP);
        return FALSE;
    }
    for (int i = 0; i < kAnalysisGases; ++i)
        m_analysisGases[i] = gases ? gases[i] : 1;
    m_analysisChanged = 0;
    // If the checks above fail, the old analysis is kept; here it is closed before Start, so a
    // failed Start leaves none open.
    CloseAnalysis();
    if (!analysis->Start(m_analysisGases, &m_analysisChanged))
        return FALSE;
    m_pAnalysis = std::move(analysis);
    CScanSite* site = GetDocument();
    // A log is opened only while a run is going or the document is busy; the current display is
    // then analysed at once.
    if (IsRunning() || (site && site->IsBusy()))
        OpenAnalysisLog();
    UpdateAnalysis();
    return TRUE;
}

void CSpectrumScan::SelectAnalysisGases(CWnd* parent)
{
    CScanSite* site = GetDocument();
    User().SelectAnalysisGases(parent, site ? site->GetLibrary() : nullptr, m_logSettings);
}

BOOL CSpectrumScan::CloseAnalysis()
{
    CloseAnalysisLog();
    m_pAnalysis.reset();
    return TRUE;
}

BOOL CSpectrumScan::IsAnalysisVisible()
{
    return m_pAnalysis && m_pAnalysis->IsDialogVisible();
}

BOOL CSpectrumScan::UpdateAnalysis()
{
    if (!m_pAnalysis || !m_pSettings)
        return TRUE;
    const int points = m_pSettings->m_pointCount;
    std::unique_ptr<float[]> sweep = NewFloats(points);
    if (!sweep)
        return FALSE;
    const int count = ReadDisplayData(sweep.get(), points);
    // Only the points in are a sweep; the analysis window is cut to them.
    float picked[CAnalyse::kRowCapacity] = {};
    // Returns FALSE only when the sweep buffer cannot be allocated; an empty display, or values
    // that cannot be picked, skip the analysis without failing.
    if (count < 1 || !m_pAnalysis->PickValues(sweep.get(), count < points ? count : points,
                                              m_pSettings->m_startMass, SweepPointsPerAmu(), picked))
        return TRUE;
    m_pAnalysis->Analyse(picked);
    WriteAnalysisLogLine();
    return TRUE;
}

BOOL CSpectrumScan::OpenAnalysisLog()
{
    CAppSettings* settings = CAppSettings::GetInstance();
    // The application setting is read again on every open; with it off, no log is made.
    m_bAnalysisLogging = settings->m_analyzeLogging ? 1 : 0;
    if (!m_bAnalysisLogging)
        return FALSE;
    if (m_pAnalysisLog)
        return TRUE;
    if (!m_pAnalysis || !m_pSettings)
        return FALSE;
    // Line numbers start again from 1 with each new log file.
    m_nAnalysisLogCounter = 0;
    const CString path = JoinPath(settings->m_logDir[CAppSettings::LOGDIR_ANALYZE],
                                  std::string(LogFileBase(m_logSettings) + ".txt"))
                             .c_str();
    auto log = std::make_unique<CTextLogFile>();
    if (!log->Open(path))
    {
        CString text;
        text.Format(IDS_ANALYSIS_LOG_FAILED, path.GetString());
        User().Warn(text);
        m_bAnalysisLogging = 0;
        return FALSE;
    }
    CAnalyse::LogSetup setup;
    setup.banner = kProductBanner;
    setup.version = kSoftwareVersion;
    setup.pointCount = m_pSettings->m_pointCount;
    setup.units = UnitsName();
    setup.noiseFloor = m_pSettings->m_noiseFloor;
    setup.detector = CemStatusLine();
    setup.pointsPerAmu = m_pSettings->m_pointsPerAmu;
    setup.startMass = m_pSettings->m_startMass;
    setup.stopMass = m_pSettings->m_stopMass;
    log->Enable();
    // The header is written and the file closed at once; only the object is kept, and each line
    // reopens the file.
    const BOOL written = log->Write(m_pAnalysis->FormatLogHeader(CTime::GetCurrentTime(), setup));
    log->Close();
    if (!written)
    {
        ReportAnalysisLogWriteFailure(path);
        return FALSE;
    }
    m_pAnalysisLog = std::move(log);
    m_strAnalysisLogPath = path;
    return TRUE;
}

void CSpectrumScan::ReportAnalysisLogWriteFailure(const CString& path)
{
    // A full disk: the analysis log stops where it is, whole, and the user is told.
    m_bAnalysisLogging = 0;
    CString text;
    text.Format(IDS_ANALYSIS_LOG_WRITE_FAILED, path.GetString());
    User().Warn(text);
}

void CSpectrumScan::WriteAnalysisLogLine()
{
    if (!m_bAnalysisLogging || !m_pAnalysisLog || !m_pAnalysis)
        return;
    // The counter advances even when the file cannot be opened for this line.
    ++m_nAnalysisLogCounter;
    // Opened for each line and closed after it, so the file is whole whenever the run stops.
    if (!m_pAnalysisLog->Open(m_strAnalysisLogPath))
    {
        CString text;
        text.Format(IDS_ANALYSIS_LOG_FAILED, m_strAnalysisLogPath.GetString());
        User().Warn(text);
        return;
    }
    const BOOL written = m_pAnalysisLog->Write(m_pAnalysis->FormatLogLine(m_nAnalysisLogCounter));
    m_pAnalysisLog->Close();
    if (!written)
        ReportAnalysisLogWriteFailure(m_strAnalysisLogPath);
}

BOOL CSpectrumScan::CloseAnalysisLog()
{
    // The log object is released only while logging is on.
    if (m_bAnalysisLogging)
    {
        m_pAnalysisLog.reset();
        m_bAnalysisLogging = 0;
    }
    return TRUE;
}
