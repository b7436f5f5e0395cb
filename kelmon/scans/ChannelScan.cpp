/*
 * Runs a channel scan that reads one mass per active channel per cycle. AttachDocument collects
 * the enabled channels, orders them and arms the scan. StartSeries or StartContinuous then
 * prepares the head and the unit factors, and Step is called repeatedly, each call either starting
 * one reading or collecting it. A finished cycle becomes one row handed to a background writer for
 * the text log. FinishScan resets the run state and writes the log whole unless the document
 * repeats. StartSeries does nothing until AttachDocument has armed the scan.
 */
#include "scans/ChannelScan.h"

#include "foundation/Paths.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "KelException.h"
#include "model/AnalogData.h"
#include "model/DisplaySink.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/ScanDialog.h"
#include "scans/ScanSite.h"
#include "scans/SpectrumScan.h"
#include "scans/ScanUser.h"
#include "model/KindTable.h"
#include "settings/AppSettings.h"
#include "model/Units.h"

#include <afxdlgs.h> // the OFN_ flags of the file choices
#include <afxwin.h>

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CChannelScan, CScan)

CChannelScan::CChannelScan() = default;

CChannelScan::CChannelScan(CTable* table, CHead* head, CDisplaySink* display)
    : CScan(head, display), m_pTable(table)
{
}

CChannelScan::~CChannelScan()
{
    // Rows still pending reach the file before the writer goes.
    CloseScanLog();
}

const CTableData& CChannelScan::ActiveChannel(int ch) const
{
    // An index outside 0..kChannels falls back to entry 0 instead of reading past the list.
    return m_pTable->m_active[ch >= 0 && ch < kChannels ? ch : 0];
}

int CChannelScan::ActiveCount() const
{
    // A stored count outside 0..kChannels is clamped, so every loop bounded by ActiveCount stays
    // inside the channel lists; with no table the count is 0.
    return m_pTable ? std::clamp<int>(m_pTable->m_activeCount, 0, kChannels) : 0;
}

CString CChannelScan::UnitsName() const
{
    return m_pTable && m_pTable->m_pUnits ? CString(m_pTable->m_pUnits->m_szUnitName) : CString();
}

// =============================================================================================
// Document file and settings

void CChannelScan::Serialize(CArchive& ar)
{
    // The table belongs to the document.
    CArchiveFieldReads fields(ar);
    // Storing and loading must keep the same order: the table, then kChannels order words, then
    // the split, then the base-class fields.
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pTable);
        for (int32_t word : m_channelOrder)
            ar << static_cast<LONG>(word);
        ar << static_cast<LONG>(m_nCemSplit);
    }
    else
    {
        fields.Read(m_pTable, RUNTIME_CLASS(CTable));
        for (int32_t& word : m_channelOrder)
        {
            LONG value = 0;
            ar >> value;
            // An order word outside the lists would read past them; the attach rebuilds it.
            word = value >= 0 && value < kChannels ? value : 0;
        }
        LONG split = 0;
        ar >> split;
        m_nCemSplit = split;
    }
    CScan::Serialize(ar);
    fields.Commit();
}

void CChannelScan::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    FreeLoadedReference(ar, m_pTable, nMark);
    CScan::FreeLoadedReferences(ar, nMark);
}

void CChannelScan::SetSettings(CObject* record)
{
    m_pTable = static_cast<CTable*>(record);
}

CObject* CChannelScan::GetSettings()
{
    return m_pTable;
}

float CChannelScan::GetTriggerPeriod()
{
    return m_pTable ? m_pTable->m_triggerPeriod : 0.0f;
}

void CChannelScan::SetTriggerPeriod(float seconds)
{
    if (m_pTable)
        m_pTable->m_triggerPeriod = seconds;
}

int CChannelScan::GetPeriodUnits()
{
    return m_pTable ? m_pTable->m_periodUnits : 0;
}

void CChannelScan::SetPeriodUnits(int units)
{
    if (m_pTable)
        m_pTable->m_periodUnits = units;
}

void CChannelScan::SetOptionWord(int word)
{
    if (m_pTable)
        m_pTable->m_optionWord = word;
}

int CChannelScan::GetOptionWord()
{
    return m_pTable ? m_pTable->m_optionWord : 0;
}

void CChannelScan::SetScanMode(int mode)
{
    if (m_pTable)
        m_pTable->m_scanMode = mode;
}

int CChannelScan::GetScanMode()
{
    // Without a table the getters return fixed defaults: single mode, one scan, a one-second
    // sweep, and zero for the rest.
    return m_pTable ? m_pTable->m_scanMode : SCAN_MODE_SINGLE;
}

float CChannelScan::GetSweepTime()
{
    return m_pTable ? m_pTable->m_sweepTime : 1.0f;
}

void CChannelScan::SetSweepTime(int seconds)
{
    if (m_pTable)
        m_pTable->m_sweepTime = static_cast<float>(seconds);
}

void CChannelScan::SetNumberOfScans(int count)
{
    if (m_pTable)
        m_pTable->m_numberOfScans = count;
}

int CChannelScan::GetNumberOfScans()
{
    return m_pTable ? m_pTable->m_numberOfScans : 1;
}

void CChannelScan::SetBackgroundMode(int mode)
{
    if (m_pTable)
        m_pTable->m_backgroundSign = mode;
}

BOOL CChannelScan::EstimateSweepTime(int& seconds)
{
    seconds = 0;
    if (!m_pTable)
        return FALSE;
    m_pTable->EstimateSweepTime();
    // The estimate is truncated to whole seconds, so 2.9 s becomes 2.
    seconds = static_cast<int>(m_pTable->m_sweepTime);
    return TRUE;
}

BOOL CChannelScan::CheckMassRange()
{
    // With no table or no head there is nothing to compare against, so the range counts as valid.
    if (!m_pTable || !m_pHead)
        return 1;
    for (int k = 0; k < ActiveCount(); ++k)
    {
        const CTableData& c = m_pTable->m_active[k];
        // Only enabled channels are checked; the first whose mass exceeds the head's range is
        // named to the user, and the check stops there.
        if (c.m_enabled && c.m_mass > m_pHead->GetMassRange())
        {
            CString text;
            text.Format(IDS_CHANNEL_MASS_RANGE, c.m_mass, c.m_szGasName);
            User().Tell(text, MB_OK);
            return 0;
        }
    }
    return 1;
}

// =============================================================================================
// Attach and start

void CChannelScan::BuildChannelOrder()
{
    const int n = ActiveCount();
    const int c = m_pTable ? m_pTable->m_cemCount : 0;
    // Starts from the identity order with no split; that order stays when there is one channel, no
    // CEM channel, or only CEM channels.
    for (int i = 0; i < kChannels; ++i)
        m_channelOrder[i] = i;
    m_nCemSplit = -1;
    if (n > 1 && c != 0 && c != n)
    {
        int cemNext = 0, plainNext = c;
        for (int k = 0; k < n; ++k)
            m_channelOrder[m_pTable->m_active[k].m_cem ? cemNext++ : plainNext++] = k;
        m_nCemSplit = c;
    }
}

BOOL CChannelScan::AttachDocument(CScanSite* document)
{
    if (document)
        m_pDocument = document;
    // Stop requests left over from an earlier run are dropped before the new attach.
    m_bStopAtEnd = m_bStopNow = 0;
    CloseBinaryLog();
    if (!m_pTable)
        return 0;
    m_pTable->CollectEnabledChannels();
    m_pTable->EstimateSweepTime();
    BuildChannelOrder();
    if (!m_pHead || !m_pHead->CheckHeadPresent())
        return 0;
    // A head that will not stop gets one reconnect before the attach fails.
    if (!m_pHead->StopScan() && !m_pHead->Reconnect())
        return 0;
    // A failed error check fails the attach only when the head's abort flag is also set.
    if (!m_pHead->CheckErrors() && m_pHead->GetAbortFlag())
        return 0;
    m_bArmed = 1;
    return 1;
}

BOOL CChannelScan::UpdateFactors()
{
    CUnits* units = m_pTable ? m_pTable->m_pUnits : nullptr;
    if (!units)
        return FALSE;
    // Values and total pressure take their unit factors, both scaled by the reduction factor when
    // it is enabled. For example, partial factor 2 with reduction 0.5 gives 1.
    m_fValueFactor = units->m_fPartialFactor;
    m_fTotalPressureFactor = units->m_fTotalFactor;
    if (units->m_bReductionEnabled)
    {
        m_fValueFactor *= units->m_fReductionFactor;
        m_fTotalPressureFactor *= units->m_fReductionFactor;
    }
    m_fCemValueFactor = m_fValueFactor;
    m_fCemTotalPressureFactor = m_fTotalPressureFactor;
    // The CEM factors are divided by the CEM gain only when a CEM is present with a gain above
    // zero; otherwise they equal the plain factors, so there is no division by zero.
    if (m_pHead && m_pHead->IsCemPresent() && m_pHead->GetCemGain() > 0.0f)
    {
        m_fCemValueFactor /= m_pHead->GetCemGain();
        m_fCemTotalPressureFactor /= m_pHead->GetCemGain();
    }
    return TRUE;
}

BOOL CChannelScan::PrepareRun()
{
    if (!m_pTable || !m_pHead || !m_pHead->CheckHeadPresent() || !m_pHead->CheckErrors() ||
        m_pHead->GetAbortFlag() || m_pHead->EnsureFilamentOn() <= 0)
        return FALSE;
    // A run that continues an earlier one keeps that run's start time.
    if (!ContinuesRun())
        StampStartTime();
    m_bWaitingForData = 0;
    m_bCycleStarted = 0;
    int on = 0;
    // The high-voltage state decides whether total pressure is read with the CEM; if the query
    // fails, the previous choice stays.
    if (m_pHead->IsHighVoltageOn(on))
        m_bTotalPressureCem = on ? 1 : 0;
    if (m_pTable->m_pUnits)
        m_pTable->m_pUnits->SetScanRange(1, m_bTotalPressureCem, m_pTable->MinNoiseFloor());
    return UpdateFactors();
}

BOOL CChannelScan::StartSeries()
{
    // An unarmed scan reports success without starting anything.
    if (!m_bArmed)
        return 1;
    // Disarmed before PrepareRun, so a failed preparation leaves the scan unarmed; it is rearmed
    // only on success.
    m_bArmed = 0;
    if (!PrepareRun())
        return 0;
    // Only N-scans mode counts down more than one cycle; any other series mode runs exactly one.
    m_nScansLeft = GetScanMode() == SCAN_MODE_NSCANS ? GetNumberOfScans() : 1;
    m_nPointIndex = 0;
    m_bRunning = 1;
    m_bContinuous = 0;
    m_bUnitsApplyRequest = 1;
    m_bAcquiring = 1;
    m_bArmed = 1;
    return 1;
}

BOOL CChannelScan::StartContinuous()
{
    m_bStopAtEnd = m_bStopNow = 0;
    // Any scan the head is running is stopped first, and the result is ignored.
    if (m_pHead)
        m_pHead->StopScan();
    if (!PrepareRun())
        return 0;
    m_bContinuous = 1;
    m_nPointIndex = 0;
    m_bRunning = 1;
    m_bUnitsApplyRequest = 1;
    m_bAcquiring = 1;
    return 1;
}

// =============================================================================================
// Steps

void CChannelScan::Require(BOOL ok)
{
    // Turns a failed head call into an exception; Step catches it and ends the run through
    // EndRunOnFailure.
    if (!ok)
        CKelException::Throw(1);
}

void CChannelScan::SwitchDetector(int on)
{
    // Nothing is sent when the detector is already in the requested state, so calling this before
    // every channel costs no port traffic.
    if (!m_pHead || (m_pHead->GetHighVoltageState() ? 1 : 0) == (on ? 1 : 0))
        return;
    Require(m_pHead->SetHighVoltage(on));
    int reply = 0;
    Require(m_pHead->ReadIntReply(reply));
    // A nonzero reply makes the head check its errors; the outcome of that check is not raised
    // here.
    if (reply)
        m_pHead->CheckErrors();
}

void CChannelScan::SwitchDetectorQuietly(int on)
{
    if (!m_pHead || (m_pHead->GetHighVoltageState() ? 1 : 0) == (on ? 1 : 0))
        return;
    int reply = 0;
    // Unlike SwitchDetector, this never throws: a failing call skips the remaining steps.
    if (m_pHead->SetHighVoltage(on) && m_pHead->ReadIntReply(reply) && reply)
        m_pHead->CheckErrors();
}

void CChannelScan::MeasureCycleStart()
{
    CUnits* units = m_pTable->m_pUnits;
    float pressure = 0.0f;
    // User units take precedence over a measured total pressure; the request flag passed to Apply
    // is cleared after its first use in the run.
    if (units && units->IsUserUnit())
    {
        units->Apply(m_bUnitsApplyRequest);
        m_bUnitsApplyRequest = 0;
        // Factors that cannot be had end the run like any other failure of the step.
        Require(UpdateFactors());
        pressure = units->GetFactor();
        if (m_pDisplay)
            m_pDisplay->UpdateAlarmMessage(&pressure, units->m_szUnitName);
    }
    else if (MeasuresTotalPressure())
    {
        SwitchDetector(m_bTotalPressureCem);
        float raw = 0.0f;
        Require(m_pHead->MeasureTotalPressure(raw));
        // The raw reading is scaled by the CEM or plain total-pressure factor, matching the
        // detector chosen in PrepareRun.
        pressure = raw * (m_bTotalPressureCem ? m_fCemTotalPressureFactor : m_fTotalPressureFactor);
        if (m_pDisplay)
            m_pDisplay->ShowAlarmMessage(&pressure);
    }
    // The board receives 0 when neither branch produced a pressure.
    if (m_pIoBoard && m_pIoBoard->IsEnabled())
        m_pIoBoard->OutputTotalPressure(pressure);
}

float CChannelScan::ScaleReading(int ch, float raw) const
{
    const CTableData& c = ActiveChannel(ch);
    // value = raw × detector factor × channel calibration; raw 3 with factor 0.5 and calibration 2
    // gives 3.
    return raw * (c.m_cem ? m_fCemValueFactor : m_fValueFactor) * c.m_calFactor;
}

float CChannelScan::SubtractBackground(int ch, float value) const
{
    // The background is applied only when it is on, present and long enough to cover this channel.
    if (!m_bBackgroundOn || !m_pBackground || ch >= m_nBackgroundLength)
        return value;
    value -= m_pBackground[ch];
    // With sign 0 the result is background minus value; any other sign gives value minus
    // background.
    return m_pTable->m_backgroundSign == 0 ? -value : value;
}

BOOL CChannelScan::PeakWindow(int count, int mass, int start, int stop, int ppa, int& first, int& width) const
{
    if (mass < start || mass > stop || count < 1)
        return FALSE;
    // The centre is the point index of the mass, (mass − start) × ppa. At the start mass only the
    // upper half-window fits, and at the stop mass only the lower half. Elsewhere the window is
    // ppa × peak width points, centred; start 1, mass 5, ppa 10 and width 0.6 give centre 40,
    // width 6 and first 37.
    const int centre = (mass - start) * ppa;
    const int half = static_cast<int>(m_fPeakWidth * 0.5f * static_cast<float>(ppa));
    if (mass == start)
    {
        width = half;
        first = 0;
    }
    else if (mass == stop)
    {
        width = half;
        first = centre - half + 1;
    }
    else
    {
        width = static_cast<int>(static_cast<float>(ppa) * m_fPeakWidth);
        first = centre - width / 2;
    }
    // The window is then forced to at least one point, to start inside the sweep, and not to run
    // past its end.
    width = std::max(width, 1);
    first = std::clamp(first, 0, count - 1);
    width = std::min(width, count - first);
    return TRUE;
}

BOOL CChannelScan::ValuesFromSpectrum(CScan* source, int kind, float* values)
{
    const int n = ActiveCount();
    // Values start at zero, so channels outside the spectrum, or a source whose settings are not
    // analog, give zeros with success.
    std::fill(values, values + n, 0.0f);
    auto* settings = dynamic_cast<CAnalogData*>(source->GetSettings());
    if (!settings)
        return TRUE;
    const int count = settings->m_pointCount;
    std::unique_ptr<float[]> sweep(count > 0 ? new (std::nothrow) float[static_cast<size_t>(count)]()
                                             : nullptr);
    // FALSE comes only from an empty point count or a failed allocation.
    if (!sweep)
        return FALSE;
    // Clamped to what the display actually returned, so every later index stays inside the filled
    // points.
    const int read = std::clamp(source->ReadDisplayData(sweep.get(), count), 0, count);
    for (int k = 0; k < n; ++k)
    {
        const CTableData& c = m_pTable->m_active[k];
        const int start = settings->m_startMass;
        // Kind 1 takes the single point at index mass − start with no window; other kinds take
        // WindowPeak over the PeakWindow.
        if (kind == 1)
        {
            const int index = c.m_mass - start;
            if (c.m_mass >= start && c.m_mass <= settings->m_stopMass && index < read)
                values[k] = sweep[index] * c.m_calFactor;
            continue;
        }
        int first = 0, width = 0;
        const int ppa = settings->m_pointsPerAmu;
        if (PeakWindow(read, c.m_mass, start, settings->m_stopMass, ppa, first, width))
            values[k] = WindowPeak(sweep.get(), read, (c.m_mass - start) * ppa, first, width) * c.m_calFactor;
    }
    return TRUE;
}

void CChannelScan::EndRunOnFailure()
{
    // Throwing is switched off first, so the head calls made while finishing cannot throw out of
    // the failure path.
    if (m_pHead)
        m_pHead->SetThrowOnError(0);
    m_bEndedNormally = 0;
    FinishScan();
    if (CScanSite* site = GetDocument())
    {
        site->OnScanFinished();
        // The finish kept the log open for the next trigger; a document that stopped repeating
        // has none, so every row logged so far goes to the file now.
        if (!site->IsRepeating())
            CloseScanLog();
    }
}

int CChannelScan::BeginStep()
{
    // A stop-now request ends the run as not normal, before any head traffic.
    if (m_bStopNow)
    {
        m_bEndedNormally = 0;
        FinishScan();
        return 0;
    }
    if (!m_bAcquiring || !m_pTable || !m_pHead)
        return 0;
    const int n = ActiveCount();
    if (n < 1)
    {
        // Nothing to read: the run ends at once instead of stepping on nothing.
        m_bEndedNormally = 1;
        FinishScan();
    }
    return n;
}

BOOL CChannelScan::Step()
{
    // Each call does one short part of a reading. It returns 1 while the run goes on and 0 once
    // the run has ended or cannot go on.
    const int n = BeginStep();
    if (n < 1)
        return 0;
    try
    {
        // The time base is taken only while no cycle has completed.
        if (m_nCycleCount == 0)
            m_startTick = GetTickCount();
        m_pHead->SetThrowOnError(1);
        Require(m_pHead->CheckHeadPresent());
        // Both the position and the channel it maps to are clamped to the current active count, so
        // an order built for more channels cannot index past them.
        const int position = std::clamp(m_nPointIndex, 0, n - 1);
        const int ch = std::clamp<int>(m_channelOrder[position], 0, n - 1);
        const CTableData& channel = ActiveChannel(ch);
        if (!m_bWaitingForData)
        {
            // The first call of a cycle only measures total pressure and sets the detector for the
            // first channel; that channel's reading starts on the next call.
            if (m_nPointIndex == 0 && !m_bCycleStarted)
            {
                MeasureCycleStart();
                m_bCycleStarted = 1;
                SwitchDetector(channel.m_cem);
            }
            else
            {
                SwitchDetector(channel.m_cem);
                Require(m_pHead->StartSingleMass(channel.m_mass, channel.m_noiseFloor));
                m_bWaitingForData = 1;
                m_readingTick = GetTickCount();
            }
            if (m_nPointIndex == 0)
            {
                // Stamped again when the first channel's reading starts, so the row's time is that
                // moment measured from the first cycle's start.
                m_elapsedMs = GetTickCount() - m_startTick;
                m_cycleValues.clear();
            }
            m_pHead->SetThrowOnError(0);
            return 1;
        }
        // While the head stays connected and less than kReadingGiveUpMs has passed since the
        // reading started, a reading not yet arrived after kReadingWaitMs just returns.
        if (!m_pHead->WaitForBytes(4, kReadingWaitMs) && m_pHead->IsConnected() &&
            GetTickCount() - m_readingTick < kReadingGiveUpMs)
        {
            // Waited for again by the next step, with the port free in between.
            m_pHead->SetThrowOnError(0);
            return 1;
        }
        // A reading that never came is the head layer's to report (Retry waits again), once; a
        // line that went ends the run quietly.
        float raw = 0.0f;
        Require(m_pHead->ReadDataPoint(raw));
        m_bWaitingForData = 0;
        // Scaling comes before the background subtraction, so the background is taken off scaled
        // values.
        const float value = SubtractBackground(ch, ScaleReading(ch, raw));
        ChannelPointRecord record{ch, value};
        SendPoint(&record);
        m_cycleValues.push_back(value);
        const bool board = m_pIoBoard && m_pIoBoard->IsEnabled();
        if (board)
            m_pIoBoard->OutputChannelValue(ch, value);
        ++m_nPointIndex;
        m_pTable->CheckAlarms(ch, value);
        m_pHead->SetThrowOnError(0);
        if (m_nPointIndex < n)
            return 1;

        // The cycle is complete.
        if (board)
            m_pIoBoard->ResetOutputs(1);
        ++m_nCycleCount;
        CDataQueue::Row row;
        for (float v : m_cycleValues)
            row.emplace_back(static_cast<float>(m_elapsedMs * 0.001), v);
        HandOffRow(std::move(row));
        OnCycleEnd();
        m_bCycleStarted = 0;
        m_nPointIndex = 0;
        // A series ends after m_nScansLeft cycles; a continuous run ends only on a stop request or
        // a failure.
        if (!m_bContinuous && --m_nScansLeft <= 0)
        {
            m_bEndedNormally = 1;
            FinishScan();
            const int mode = GetScanMode();
            if (mode == SCAN_MODE_SINGLE || mode == SCAN_MODE_NSCANS)
            {
                // The alarm sound and the board's final reset happen only in single and N-scans
                // modes.
                m_pTable->StopAlarmSound();
                if (board)
                    m_pIoBoard->ResetOutputs(0);
            }
            if (CScanSite* site = GetDocument())
                site->PostPaint();
            return 0;
        }
        // A stop-at-end request takes effect only at a cycle boundary.
        if (m_bStopAtEnd)
        {
            m_bEndedNormally = 1;
            FinishScan();
            return 0;
        }
        return 1;
    }
    catch (CException* e)
    {
        // MFC exceptions are heap objects and are deleted here; every exception ends the run
        // through EndRunOnFailure.
        e->Delete();
    }
    catch (...)
    {
    }
    EndRunOnFailure();
    return 0;
}

void CChannelScan::FinishScan()
{
    CScanSite* site = GetDocument();
    const bool repeating = site && site->IsRepeating();
    // A repeated run keeps its log open between its runs; any other end writes it whole.
    if (!repeating)
        CloseScanLog();
    // Captured before the flags are cleared, so OnHeadStopped still learns whether a stop was
    // requested.
    const BOOL stopRequested = m_bStopNow || m_bStopAtEnd;
    m_bStopAtEnd = m_bStopNow = 0;
    if (m_pHead && m_pHead->CheckHeadPresent() && m_pHead->StopScan())
        OnHeadStopped(stopRequested);
    else if (site)
        site->RebindInstrument();
    m_bWaitingForData = 0;
    m_bCycleStarted = 0;
    m_nPointIndex = 0;
    m_bRunning = 0;
    m_bAcquiring = 0;
    if (site)
        site->SetScanEvent();
    // The dialogs are re-enabled only for a top-level scan whose document is not repeating.
    if (!repeating && !m_bChild)
    {
        EnableParameterDialog(1);
        EnableScheduleDialog(1);
    }
}

void CChannelScan::ApplyParameters()
{
    if (m_pTable)
        m_pTable->CollectEnabledChannels();
    ApplySchedule();
}

void CChannelScan::ApplySchedule()
{
    // Reattaching collects the channels again, re-estimates the sweep and rebuilds the order; when
    // the display is rebuilt, logging stops and the background is dropped.
    AttachDocument(m_pDocument);
    if (m_pDisplay && m_pDisplay->Rebuild())
    {
        StopLogging();
        DropBackground();
    }
}

BOOL CChannelScan::PassCemToDialog(int cem)
{
    if (!m_pTable)
        return FALSE;
    m_pTable->m_bCommonCem = cem ? 1 : 0;
    if (!m_pTable->m_bAnalogCoupled || !m_pParameterDlg)
        return FALSE;
    // The CEM pair of the message alone: the channels keep their speeds.
    const int32_t words[4] = {0, 0, m_pTable->m_bCommonCem, 1};
    m_pParameterDlg->PassWords(words);
    return TRUE;
}

// =============================================================================================
// Text log

BOOL CChannelScan::IsLoggingOn()
{
    CScanSite* site = GetDocument();
    return site ? site->GetLogSettings(GetScanKind()).m_enabled : 0;
}

void CChannelScan::EditLoggingSettings(CWnd* parent)
{
    CScanSite* site = GetDocument();
    if (!site)
        return;
    // A child scan uses the split kind's log settings and folder.
    const int kind = m_bChild ? kSplitKind : GetScanKind();
    User().EditTextLogging(parent, 0, site->GetLogSettings(kind), LoggingCaption(),
                           CAppSettings::GetInstance()->m_logDir[KindTable::LogFolderOf(kind)]);
}

void CChannelScan::StopLogging()
{
    CloseScanLog();
}

BOOL CChannelScan::OpenScanLog()
{
    CScanSite* site = GetDocument();
    // A log still open from an earlier run is written whole before the new one starts.
    CloseScanLog();
    if (!site)
        return 0;
    m_logSettings = site->GetLogSettings(m_bChild ? kSplitKind : GetScanKind());
    if (!m_logSettings.m_enabled)
        return 0;
    const CString name = LogFileBase(m_logSettings) + ".txt";
    m_strTextLogPath =
        MakeUniquePath(JoinPath(std::string(m_logSettings.m_folder), std::string(name)).c_str());
    m_logStream.clear();
    m_logStream.open(std::string(m_strTextLogPath), std::ios::out | std::ios::trunc);
    if (!m_logStream.is_open())
    {
        CString text;
        text.Format(IDS_TEXT_LOG_FAILED, m_strTextLogPath.GetString());
        User().Warn(text);
        return 0;
    }
    // Logging counts as on only after the stream has opened; the header line goes to the writer
    // before any row.
    m_bLoggingOn = 1;
    m_pending.clear();
    m_pWriter = std::make_unique<CDataQueue>();
    m_pWriter->SetStream(&m_logStream);
    m_pWriter->Start();
    m_pWriter->WriteLine(std::string(m_strCaption + FormatHeader()));
    return 1;
}

BOOL CChannelScan::CloseScanLog()
{
    if (!m_pWriter)
    {
        m_bLoggingOn = 0;
        return 0;
    }
    // Finish waits for the writer to be idle, hands over what is pending and writes it.
    m_pWriter->Finish(m_pending);
    bool failed = m_pWriter->HasFailed();
    const long long whole = m_pWriter->GetWholeLength();
    m_pWriter.reset();
    m_pending.clear();
    m_logStream.close();
    // A stream that fails on close also counts as a failed write.
    failed = failed || m_logStream.fail();
    m_bLoggingOn = 0;
    if (failed)
    {
        // The failed write may have left part of a line, and the close may have written it again
        // after it: the log ends at its last whole line (the file was empty when it opened).
        CFile file;
        if (file.Open(m_strTextLogPath, CFile::modeWrite))
        {
            try
            {
                // The file is cut back to the writer's whole length, and a negative length becomes
                // 0.
                file.SetLength(static_cast<ULONGLONG>(whole > 0 ? whole : 0));
                file.Close();
            }
            catch (CFileException* e)
            {
                e->Delete();
                file.Abort();
            }
        }
        // Rows were lost (a full disk): the user learns that the log is not whole.
        CString text;
        text.Format(IDS_TEXT_LOG_WRITE_FAILED, m_strTextLogPath.GetString());
        User().Warn(text);
    }
    // Returns 1 whenever a writer existed, even after a failed write.
    return 1;
}

BOOL CChannelScan::HandOffRow(CDataQueue::Row row)
{
    if (!m_bLoggingOn || !m_pWriter)
        return FALSE;
    if (m_pWriter->HasFailed())
    {
        // The log stops at the first failed write instead of losing every row after it unseen.
        CloseScanLog();
        return FALSE;
    }
    // The row joins m_pending, the same list that HandOff and Finish are both given.
    m_pending.push_back(std::move(row));
    return m_pWriter->HandOff(m_pending);
}

// =============================================================================================
// Text files

CString CChannelScan::FormatBanner(const char* setupTitle) const
{
    CString text;
    text.Format("\n%s \nKEL Software Version, %1.2f\n\n%s", CSpectrumScan::kProductBanner,
                CSpectrumScan::kSoftwareVersion, setupTitle);
    return text;
}

CString CChannelScan::FormatSetup(const char* setupTitle) const
{
    CString text = FormatBanner(setupTitle);
    text.AppendFormat("Active channels in Scan, %d \nUnits, %s\n", ActiveCount(), UnitsName().GetString());
    CString report;
    if (m_pHead)
        m_pHead->FormatSettingsReport(report);
    return text + report;
}

CString CChannelScan::FormatChannelLines(const char* format) const
{
    CString text;
    const bool cem = m_pHead && m_pHead->IsCemPresent();
    for (int k = 0; k < ActiveCount(); ++k)
    {
        const CTableData& c = m_pTable->m_active[k];
        CString name;
        // The gas name is padded to 19 characters, so the columns line up.
        name.Format("%-19s", c.m_szGasName);
        // CEM is shown as ON only when the head has a CEM and the channel uses it.
        text.AppendFormat(format, k + 1, c.m_mass, name.GetString(), static_cast<double>(c.m_calFactor),
                          c.m_noiseFloor, cem && c.m_cem ? "ON" : "OFF");
    }
    return text;
}

CString CChannelScan::FormatExport(const float* values, int count)
{
    CString text = FormatHeader();
    text += "Channel,  Value\n";
    for (int k = 0; k < count; ++k)
        text.AppendFormat("%d,  % 1.2E\n", k + 1, static_cast<double>(values[k]));
    return text;
}

BOOL CChannelScan::ExportAscii()
{
    // With no active channels, no file choice is offered.
    if (ActiveCount() < 1)
        return 0;
    CString path;
    if (!User().ChooseFile(FALSE, "txt", AsciiExportName(),
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_SHOWHELP,
                           "Ascii Files (*.txt) |*.txt||", path))
        return 0;
    return WriteAsciiFile(path);
}

BOOL CChannelScan::WriteAsciiFile(LPCTSTR path)
{
    if (!m_pTable)
        return FALSE;
    const int n = ActiveCount();
    std::vector<float> values(kChannels, 0.0f);
    // Entries the display did not fill stay zero; only the first ActiveCount values are exported.
    const int count = std::clamp(ReadDisplayData(values.data(), kChannels), 0, kChannels);
    for (int k = count; k < kChannels; ++k)
        values[k] = 0.0f;
    CString text = CTime::GetCurrentTime().Format("%I:%M:%S %p  %A, %B %d, %Y");
    text += FormatExport(values.data(), n);
    return WriteTextFile(path, text);
}
