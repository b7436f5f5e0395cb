/*
 * Plugs CSpectrumScan's hooks for a bar spectrum with one point per mass. The head's point count
 * is queried with QueryHP, and each run is started as a histogram scan. Each value goes to the
 * display as one point. The attach, resolution, run-start, range-clearing, next-sweep and
 * display-step hooks do nothing. Stored logs are checked against the current settings, and exports
 * write one line per mass.
 */
#include "scans/HistogramScan.h"

#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/DisplaySink.h"
#include "res/resource.h"

#include <afxwin.h>

#include <algorithm>

IMPLEMENT_SERIAL(CHistogramScan, CSpectrumScan, 1)

CHistogramScan::CHistogramScan()
{
    m_strLogPath = "*.hst";
}

CHistogramScan::CHistogramScan(CAnalogData* settings, CHead* head, CDisplaySink* display)
    : CSpectrumScan(settings, head, display)
{
    m_strLogPath = "*.hst";
}

BOOL CHistogramScan::QueryHeadPoints(int& points)
{
    return m_pHead->QueryHP(points);
}

BOOL CHistogramScan::StartHeadScan(int n)
{
    return m_pHead->StartHistogramScan(n);
}

// The index is ignored: each value is sent alone, so points reach the display in arrival order.
void CHistogramScan::SendValue(int, float value)
{
    SendPoint(&value);
}

int CHistogramScan::ReadDisplayData(float* buffer, int capacity)
{
    const int read = CSpectrumScan::ReadDisplayData(buffer, capacity);
    // When the base read gives nothing but the display holds data, the whole sweep is counted:
    // with capacity 500 and 200 points, this returns 200.
    if (read == 0 && m_pDisplay && m_pDisplay->HasData())
        return std::min(capacity, GetPointCount());
    return read;
}

void CHistogramScan::CloseBinaryLog()
{
    m_bViewingLog = 0;
    if (m_pDisplay)
        m_pDisplay->ShowInfoText(0, nullptr);
}

void CHistogramScan::BeginAttach() {}

void CHistogramScan::SetHeadResolution() {}

void CHistogramScan::BeginRun() {}

void CHistogramScan::ClearUnitsScanRange() {}

void CHistogramScan::ShowClearedDisplay()
{
    m_pDisplay->Redraw();
}

void CHistogramScan::BeginNextSweep() {}

void CHistogramScan::UpdateDisplayStep() {}

int CHistogramScan::SweepPointsPerAmu() const
{
    // One point per amu, so sweep point i sits at start mass + i.
    return 1;
}

CScanLogHeader::Kind CHistogramScan::LogKind() const
{
    return CScanLogHeader::kHistogram;
}

UINT CHistogramScan::WrongLogText() const
{
    return IDS_NOT_HISTOGRAM_LOG;
}

UINT CHistogramScan::LogOpenFailureIcon() const
{
    return MB_ICONSTOP;
}

bool CHistogramScan::StoredSetupDiffers(const CScanLogHeader& stored) const
{
    const CAnalogData& s = *m_pSettings;
    // A change in any of these five fields makes the stored log's set-up differ. Points per amu is
    // left out because it is always taken from the current settings.
    return stored.m_startMass != s.m_startMass || stored.m_stopMass != s.m_stopMass ||
           stored.m_pointCount != s.m_pointCount || stored.m_noiseFloor != s.m_noiseFloor ||
           stored.m_cemFlag != s.m_cemFlag;
}

CString CHistogramScan::StoredSetupTable(const CScanLogHeader&) const
{
    return CString();
}

BOOL CHistogramScan::StoredResolutionUsable(const CScanLogHeader& stored)
{
    // A stored point count is usable only if it falls within 1 to 300.
    return CheckStoredRange(User(), 1, 300, stored.m_pointCount);
}

int32_t CHistogramScan::StoredPointsPerAmu(const CScanLogHeader&) const
{
    return m_pSettings->m_pointsPerAmu;
}

CString CHistogramScan::AsciiFirstLine() const
{
    return CTime::GetCurrentTime().Format("%I:%M:%S %p , %B %d, %Y");
}

void CHistogramScan::AppendAsciiPoint(CString& text, int index, float value, bool oldAscii) const
{
    // With oldAscii the first column is the bare index; otherwise it is the mass, so start mass 10
    // and index 3 give 13.
    text.AppendFormat("%d,  % 1.2E \n", oldAscii ? index : m_pSettings->m_startMass + index,
                      static_cast<double>(value));
}
