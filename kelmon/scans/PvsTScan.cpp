/*
 * Runs the trend recorder. Step reads each active channel from the head and relates it to the
 * reference. Once every channel has a value, RecordSample stamps the tick, sends the sample to the
 * display and logs a row, and EndSample decides whether the run ends. StepTimed fills the same
 * sample from a split-scan source instead of the head. The tick buffer and the sample count are
 * shared with exports on other threads under m_samplesLock. RecordSample's CScanException codes 1
 * and 2 end a run normally with a message, not as a failure.
 */
#include "scans/PvsTScan.h"

#include "head/Head.h"
#include "io/CbBoard.h"
#include "model/AnalogData.h"
#include "model/DisplaySink.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/ScanException.h"
#include "scans/ScanSite.h"
#include "scans/ScanUser.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

IMPLEMENT_SERIAL(CPvsTScans, CChannelScan, 1)

CPvsTScans::CPvsTScans()
{
    MakeTicks();
}

CPvsTScans::CPvsTScans(CTable* table, CHead* head, CDisplaySink* display) : CChannelScan(table, head, display)
{
    MakeTicks();
}

void CPvsTScans::MakeTicks()
{
    // The buffer is built outside the lock and swapped in under it, so a reader never sees a
    // half-filled tick table. Without a table the period counts as 1 s; a negative period counts
    // as 0.
    std::unique_ptr<uint32_t[]> ticks(new uint32_t[kBufferLength]);
    const uint32_t period = m_pTable ? static_cast<uint32_t>(std::max(0.0f, m_pTable->m_currentPeriod)) : 1;
    for (int k = 0; k < kBufferLength; ++k)
        ticks[k] = static_cast<uint32_t>(k) * period * 1000u;
    std::lock_guard<std::mutex> lock(m_samplesLock);
    m_pTicks = std::move(ticks);
    m_nSampleIndex = 0;
}

int CPvsTScans::GetSampleIndex() const
{
    std::lock_guard<std::mutex> lock(m_samplesLock);
    return m_nSampleIndex;
}

void CPvsTScans::Serialize(CArchive& ar)
{
    CChannelScan::Serialize(ar);
    // A loaded scan gets a fresh tick buffer based on the loaded table's period, and its sample
    // count starts again at 0.
    if (ar.IsLoading())
        MakeTicks();
}

CString CPvsTScans::FormatHeader()
{
    CString text = FormatBanner("Pressure vs Time Scan Setup:\n\n");
    text.AppendFormat("Active channels in Scan, %d \nUnits, %s\nSample Period, %1.2f, sec\n", ActiveCount(),
                      UnitsName().GetString(),
                      static_cast<double>(m_pTable ? m_pTable->m_currentPeriod : 0.0f));
    CString report;
    if (m_pHead)
        m_pHead->FormatSettingsReport(report);
    text += report;
    text += "\n";
    text.AppendFormat("Start time, %s \n", m_strCaption.GetString());
    text += "Channel,  Mass(amu),     Name,                 Cal Factor,  Noise Floor, CEM Status\n";
    text += FormatChannelLines("%d,\t\t %d,  \t\t %s,\t %1.2f,\t\t\t %d,\t\t\t %s\n");
    text += "\n\n";
    return text;
}

// =============================================================================================
// Runs

BOOL CPvsTScans::AttachDocument(CScanSite* document)
{
    if (!CChannelScan::AttachDocument(document))
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_samplesLock);
        m_nSampleIndex = 0;
        // Tick 0 is cleared so that an export taken before the first sample shows no stale origin.
        m_pTicks[0] = 0;
    }
    StampStartTime();
    return 1;
}

BOOL CPvsTScans::StartSeries()
{
    m_nRestarts = 0;
    m_bWaitingForData = 0;
    return CChannelScan::StartSeries();
}

BOOL CPvsTScans::StartContinuous()
{
    m_nRestarts = 0;
    m_bWaitingForData = 0;
    return CChannelScan::StartContinuous();
}

BOOL CPvsTScans::AcquireBackground()
{
    // Taking the reference a second time only clears the display; the stored reference values stay
    // as they are.
    if (m_bBackgroundOn)
        return m_pDisplay ? m_pDisplay->ClearData() : FALSE;
    std::unique_ptr<float[]> reference(new (std::nothrow) float[kChannels]());
    if (!reference)
        return FALSE;
    const int n = ActiveCount();
    const bool fromDisplay = m_pDisplay && m_pDisplay->IsAutoScale();
    if (fromDisplay)
    {
        // The display's latest sample: n times, then n values.
        float last[4 * kChannels] = {};
        m_pDisplay->GetLastData(last);
        // When the display holds its latest sample, the reference is copied from it and every
        // channel is marked taken. Otherwise each channel's slot holds 1.0 and stays untaken, so
        // ApplyReference replaces it with that channel's next reading.
        for (int k = 0; k < n; ++k)
            reference[k] = last[n + k];
    }
    else
        std::fill(reference.get(), reference.get() + kChannels, 1.0f);
    for (int k = 0; k < kChannels; ++k)
        m_referenceTaken[k] = fromDisplay ? 1 : 0;
    m_pBackground = std::move(reference);
    m_nBackgroundLength = n;
    m_bBackgroundOn = 1;
    return TRUE;
}

BOOL CPvsTScans::RemoveBackground()
{
    if (m_bBackgroundOn)
    {
        m_bBackgroundOn = 0;
        if (m_pDisplay)
            m_pDisplay->Redraw();
    }
    return TRUE;
}

float CPvsTScans::ApplyReference(int ch, float value)
{
    // Out-of-range channels, and runs with no reference, pass through unchanged.
    if (!m_bBackgroundOn || !m_pBackground || ch < 0 || ch >= kChannels)
        return value;
    if (!m_referenceTaken[ch])
    {
        m_referenceTaken[ch] = 1;
        m_pBackground[ch] = value;
    }
    const float ref = m_pBackground[ch];
    // With ref 2.0 and value 3.0, the modes give 1.0, -1.0, 50, 1.5 and about 0.176.
    switch (m_nReferenceMode)
    {
    case kRefDifference:
        return value - ref;
    case kRefInverse:
        return ref - value;
    case kRefPercent:
        return ref != 0.0f ? (value - ref) / ref * 100.0f : 0.0f;
    case kRefRatio:
        return ref != 0.0f ? value / ref : 0.0f;
    case kRefLogRatio:
    {
        const float ratio = ref != 0.0f ? value / ref : 0.0f;
        // A ratio that has no logarithm counts as 1.
        return ratio > 0.0f && std::isfinite(ratio) ? std::log10(ratio) : 0.0f;
    }
    default:
        // Without a relation of its own, the reading is corrected as a plain background.
        return SubtractBackground(ch, value);
    }
}

void CPvsTScans::RecordSample()
{
    const DWORD now = GetTickCount();
    const ULONGLONG now64 = GetTickCount64();
    // The 64-bit origin is taken at sample 0 so the trend can be stopped once the 32-bit tick
    // differences could become ambiguous. That happens after 2^32 ms, which is about 49.7 days.
    if (m_nSampleIndex == 0)
        m_originTick64 = now64;
    else if (now64 - m_originTick64 > 0xFFFFFFFFull)
        ThrowScanException(2);
    if (m_pDisplay)
        m_pDisplay->m_nSampleCounter = m_nSampleIndex;
    m_pTicks[m_nSampleIndex] = now;
    const int n = ActiveCount();
    // Rounds to the nearest second: 1499 ms gives 1, and 1500 ms gives 2.
    const uint32_t seconds = (m_pTicks[m_nSampleIndex] - m_pTicks[0] + 500u) / 1000u;
    // The record uses the same layout GetLastData returns: n copies of the time, then the n
    // values.
    std::vector<float> record(static_cast<size_t>(2 * n));
    for (int k = 0; k < n; ++k)
    {
        record[static_cast<size_t>(k)] = static_cast<float>(seconds);
        record[static_cast<size_t>(n + k)] = m_sampleValues[k];
    }
    SendPoint(record.data());
    if (m_bLoggingOn)
    {
        // From the trend's first sample, as the display's times: a trend that goes on over several
        // runs logs each run at its place in the trend. The tick count may pass 0 on the way, as
        // it does every 49.7 days.
        const uint32_t elapsed = now - m_pTicks[0];
        // Unsigned subtraction still gives the right span across a wrap. A first tick of
        // 0xFFFFFF00 and a current tick of 0x100 give 512 ms.
        const float t = static_cast<float>(elapsed * 0.001);
        CDataQueue::Row row;
        for (int k = 0; k < n; ++k)
            row.emplace_back(t, m_sampleValues[k]);
        HandOffRow(std::move(row));
    }
    int recorded = 0;
    {
        std::lock_guard<std::mutex> lock(m_samplesLock);
        // The count is raised under the lock only after the tick is written. A reader holding the
        // lock therefore finds a valid tick for every index below the count.
        recorded = ++m_nSampleIndex;
    }
    // The sample in the last slot is still recorded and sent; the run ends right after it.
    if (recorded >= kBufferLength)
        ThrowScanException(1);
}

void CPvsTScans::EndSample(bool board)
{
    m_bCycleStarted = 0;
    m_nPointIndex = 0;
    // A series counts down its remaining scans, and the run ends when none are left. A stop-at-end
    // request ends either kind of run after the current whole sample.
    if ((!m_bContinuous && --m_nScansLeft <= 0) || m_bStopAtEnd)
    {
        m_bEndedNormally = 1;
        FinishScan();
        if (board)
            m_pIoBoard->ResetOutputs(0);
    }
}

BOOL CPvsTScans::Step()
{
    const int n = BeginStep();
    if (n < 1)
        return 0;
    const bool board = m_pIoBoard && m_pIoBoard->IsEnabled();
    try
    {
        // With throw-on-error set, a failing head call leaves the try block. Every path out of
        // Step clears the flag again.
        m_pHead->SetThrowOnError(1);
        Require(m_pHead->CheckHeadPresent());
        // m_bCycleStarted keeps the cycle's opening measurement from being repeated when a step
        // resumes after a short reading. In that case m_nPointIndex is unchanged, so the next step
        // asks for the same channel again.
        if (m_nPointIndex == 0 && !m_bCycleStarted)
        {
            MeasureCycleStart();
            m_bCycleStarted = 1;
        }
        while (m_nPointIndex < n)
        {
            // Both clamps keep the channel inside 0 to n-1, even if the order table holds an index
            // outside that range.
            const int ch = std::clamp<int>(m_channelOrder[std::clamp(m_nPointIndex, 0, n - 1)], 0, n - 1);
            const CTableData& channel = ActiveChannel(ch);
            SwitchDetector(channel.m_cem);
            Require(m_pHead->StartSingleMass(channel.m_mass, channel.m_noiseFloor));
            m_bWaitingForData = 1;
            const BOOL arrived = m_pHead->WaitForBytes(4, kSampleWaitMs);
            // A line that went down ends the trend as every failure does, so the document stops
            // triggering it; the line has told the user. A reading that did not come on a live line
            // is the head layer's to report (below), once.
            Require(arrived || m_pHead->CheckHeadPresent());
            if (arrived && m_pHead->GetBytesWaiting() < 4)
            {
                // A reading cut short is asked for again by the next step, with the port free in
                // between, and only a few times.
                if (board)
                    m_pIoBoard->ResetOutputs(1);
                m_bWaitingForData = 0;
                m_pHead->SetThrowOnError(0);
                // Each short reading raises the count, and a full reading resets it. The fourth
                // short reading in a row therefore ends the run as not normal, after three
                // retries.
                if (++m_nRestarts > kMaxRestarts)
                {
                    m_bEndedNormally = 0;
                    FinishScan();
                    return 0;
                }
                return 1;
            }
            m_nRestarts = 0;
            float raw = 0.0f;
            Require(m_pHead->ReadDataPoint(raw));
            m_bWaitingForData = 0;
            // Scaling comes first, then the reference relation, so the reference is kept in scaled
            // units.
            const float value = ApplyReference(ch, ScaleReading(ch, raw));
            m_sampleValues[ch] = value;
            if (board)
            {
                m_pIoBoard->OutputChannelValue(ch, value);
                m_pIoBoard->ResetOutputs(1);
            }
            ++m_nPointIndex;
        }
        RecordSample();
        EndSample(board);
        m_pHead->SetThrowOnError(0);
        // A completed sample returns 0. Only a short reading returns 1.
        return 0;
    }
    catch (CScanException* e)
    {
        // Codes 1 (buffer full) and 2 (ticks about to wrap) come from RecordSample. They end the
        // run as normal, with the board outputs reset and the document told, and the user gets an
        // information message instead of an error.
        const int code = e->GetCode();
        e->Delete();
        m_pHead->SetThrowOnError(0);
        m_bEndedNormally = 1;
        FinishScan();
        if (board)
            m_pIoBoard->ResetOutputs(0);
        if (CScanSite* site = GetDocument())
            site->OnScanFinished();
        User().Tell(code == 1 ? IDS_PVST_BUFFER_FULL : IDS_PVST_TIMER_WRAPPED, MB_ICONINFORMATION);
        return 0;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (...)
    {
    }
    // Any other exception, or the head line going down, ends the run through the failure path.
    EndRunOnFailure();
    return 0;
}

// =============================================================================================
// Split child

float CPvsTScans::WindowPeak(const float* sweep, int count, int centre, int first, int width)
{
    // The seven-point fit first; the window's largest value where the points do not make a peak
    // or the mass is too near an end of the sweep.
    float fitted = 0.0f;
    if (FitPeakAround(sweep, count, centre, fitted))
        return fitted;
    return FindMaximum(sweep, first, width);
}

BOOL CPvsTScans::StepTimed(CScan* source, int sourceKind)
{
    if (!source || !m_pTable)
        return 1;
    // The split source's tick is taken at the first sample of each trend.
    if (m_nSampleIndex == 0)
        m_splitSourceTick = GetTickCount();
    const int n = ActiveCount();
    const bool board = m_pIoBoard && m_pIoBoard->IsEnabled();
    if (sourceKind == 2)
    {
        float current[kChannels] = {};
        const int read = std::clamp(source->ReadDisplayData(current, kChannels), 0, kChannels);
        // Channels past the number of values the source returned read 0.
        for (int k = 0; k < n; ++k)
            m_sampleValues[k] = k < read ? current[k] : 0.0f;
    }
    else if (sourceKind == 0 || sourceKind == 1)
    {
        // A spectrum from which no values can be taken ends this step with 0 and records no
        // sample. An unknown source kind also records nothing, but returns 1.
        if (!ValuesFromSpectrum(source, sourceKind, m_sampleValues))
            return 0;
    }
    else
        return 1;
    if (board)
        for (int k = 0; k < n; ++k)
            m_pIoBoard->OutputChannelValue(k, m_sampleValues[k]);
    try
    {
        RecordSample();
    }
    catch (CScanException* e)
    {
        const int code = e->GetCode();
        e->Delete();
        m_bEndedNormally = 1;
        FinishScan();
        User().Tell(code == 1 ? IDS_PVST_BUFFER_FULL : IDS_PVST_TIMER_WRAPPED, MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

// =============================================================================================
// Export

BOOL CPvsTScans::WriteAsciiFile(LPCTSTR path)
{
    const int n = ActiveCount();
    if (n < 1)
        return FALSE;
    CWinApp* app = AfxGetApp();
    // The OldAscii profile setting writes the sample number in place of the time column.
    const int oldAscii = app ? static_cast<int>(app->GetProfileInt("Version", "OldAscii", 0)) : 0;
    // One block of history per channel, channel after channel.
    const size_t length = static_cast<size_t>(m_pTable->m_displayWords[CTable::kWordHistory]);
    // The history length comes from the table's display word. A length of 0, or one over 256000,
    // falls back to the full buffer length.
    const size_t perChannel =
        length > 0 && length <= static_cast<size_t>(kBufferLength) ? length : kBufferLength;
    std::unique_ptr<float[]> history(new (std::nothrow) float[perChannel * static_cast<size_t>(n)]());
    if (!history)
    {
        User().Tell("Problem allocating PvsT buffers", MB_ICONSTOP);
        return FALSE;
    }
    // The ticks of the samples recorded so far, as they stand while the trend may run on.
    std::vector<uint32_t> ticks;
    {
        std::lock_guard<std::mutex> lock(m_samplesLock);
        // The ticks are copied under the lock so that a trend still running cannot change them
        // while the text is built.
        ticks.assign(m_pTicks.get(), m_pTicks.get() + std::clamp(m_nSampleIndex, 0, kBufferLength));
    }
    // The number of lines is the smallest of the samples the display returned, the per-channel
    // block length, and the ticks recorded.
    const int samples = std::clamp(ReadDisplayData(history.get(), static_cast<int>(perChannel) * n), 0,
                                   std::min(static_cast<int>(perChannel), static_cast<int>(ticks.size())));
    CString text = m_strCaption + FormatHeader();
    for (int i = 0; i < samples; ++i)
    {
        if (oldAscii)
            text.AppendFormat("%d,  ", i);
        else if (ticks[i] == 0 && i > 0)
            continue;
        else
            text.AppendFormat("%2.3f,  ", (ticks[i] - ticks[0]) * 0.001);
        for (int k = 0; k < n; ++k)
            text.AppendFormat("% 1.2E,  ",
                              static_cast<double>(history[static_cast<size_t>(k) * perChannel + i]));
        text += "\n";
    }
    return WriteTextFile(path, text);
}

