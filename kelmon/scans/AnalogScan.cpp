/*
 * Supplies the analog-spectrum details that CSpectrumScan calls back into. These cover how the
 * head is asked for its point count and started, how a point index becomes a mass, and which log
 * kind and text it uses. They also cover how a stored log header is compared with the current
 * settings and how points are written as text. Every mass here is derived the same way: the index
 * divided by the points per amu, plus the start mass.
 */
#include "scans/AnalogScan.h"

#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/DisplaySink.h"
#include "model/Units.h"
#include "res/resource.h"

#include <afxwin.h>

IMPLEMENT_SERIAL(CAnalogScan, CSpectrumScan, 1)

CAnalogScan::CAnalogScan()
{
    m_strLogPath = "*.ana";
}

CAnalogScan::CAnalogScan(CAnalogData* settings, CHead* head, CDisplaySink* display)
    : CSpectrumScan(settings, head, display)
{
    m_strLogPath = "*.ana";
}

BOOL CAnalogScan::QueryHeadPoints(int& points)
{
    return m_pHead->QueryAP(points);
}

BOOL CAnalogScan::StartHeadScan(int n)
{
    return m_pHead->StartAnalogScan(n);
}

void CAnalogScan::SendValue(int index, float value)
{
    AnalogPointRecord record;
    // Index 25 at 10 points per amu with start mass 2 gives 25 / 10 + 2 = 4.5 amu, the same
    // formula AppendAsciiPoint uses for text.
    record.mass = static_cast<float>(index) / static_cast<float>(m_pSettings->m_pointsPerAmu) +
                  static_cast<float>(m_pSettings->m_startMass);
    record.value = value;
    QueuePoint(&record, sizeof record);
}

void CAnalogScan::CloseBinaryLog()
{
    // CFile::Abort closes the file and ignores any close error, so closing the viewed log cannot
    // throw.
    m_logFile.Abort();
}

void CAnalogScan::BeginAttach()
{
    m_bStopAtEnd = m_bStopNow = 0;
}

void CAnalogScan::SetHeadResolution()
{
    m_pHead->SetStepsPerAmu(m_pSettings->m_pointsPerAmu);
}

void CAnalogScan::BeginRun()
{
    if (m_bAveragingOn)
        ResetAveraging();
}

void CAnalogScan::ClearUnitsScanRange()
{
    // Nothing is cleared when either the settings or their units are absent.
    if (CUnits* units = m_pSettings ? m_pSettings->m_pUnits : nullptr)
        units->SetScanRange(0, 0, -1);
}

void CAnalogScan::ShowClearedDisplay() {}

void CAnalogScan::BeginNextSweep()
{
    NotifyNewSweep();
}

void CAnalogScan::UpdateDisplayStep()
{
    if (m_pDisplay)
        m_pDisplay->UpdateXStep();
}

int CAnalogScan::SweepPointsPerAmu() const
{
    return m_pSettings->m_pointsPerAmu;
}

CScanLogHeader::Kind CAnalogScan::LogKind() const
{
    return CScanLogHeader::kAnalog;
}

UINT CAnalogScan::WrongLogText() const
{
    return IDS_NOT_ANALOG_LOG;
}

UINT CAnalogScan::LogOpenFailureIcon() const
{
    return MB_ICONEXCLAMATION;
}

bool CAnalogScan::StoredSetupDiffers(const CScanLogHeader& stored) const
{
    const CAnalogData& s = *m_pSettings;
    // The CEM flag alone is compared as "equals 1", so two stored values that are both not 1 count
    // as the same setting; the other fields must match exactly.
    return stored.m_startMass != s.m_startMass || stored.m_stopMass != s.m_stopMass ||
           stored.m_pointsPerAmu != s.m_pointsPerAmu || stored.m_pointCount != s.m_pointCount ||
           stored.m_noiseFloor != s.m_noiseFloor || (stored.m_cemFlag == 1) != (s.m_cemFlag == 1);
}

CString CAnalogScan::StoredSetupTable(const CScanLogHeader& stored) const
{
    const CAnalogData& s = *m_pSettings;
    CString table;
    table.Format(IDS_LOG_PARAMETER_TABLE, s.m_startMass, stored.m_startMass, s.m_stopMass, stored.m_stopMass,
                 s.m_pointsPerAmu, stored.m_pointsPerAmu, s.m_pointCount, stored.m_pointCount, s.m_noiseFloor,
                 stored.m_noiseFloor, s.m_cemFlag, stored.m_cemFlag);
    return table;
}

BOOL CAnalogScan::StoredResolutionUsable(const CScanLogHeader& stored)
{
    // Points per amu must lie in 1..30 and the point count in 1..10000; the && stops at the first
    // failing check, so the point count is checked only after the points per amu pass.
    return CheckStoredRange(User(), 1, 30, stored.m_pointsPerAmu) &&
           CheckStoredRange(User(), 1, 10000, stored.m_pointCount);
}

int32_t CAnalogScan::StoredPointsPerAmu(const CScanLogHeader& stored) const
{
    return stored.m_pointsPerAmu;
}

CString CAnalogScan::AsciiFirstLine() const
{
    return m_strCaption;
}

void CAnalogScan::AppendAsciiPoint(CString& text, int index, float value, bool oldAscii) const
{
    if (oldAscii)
    {
        // The old layout writes the raw point index where the new one writes its mass.
        text.AppendFormat("%d,  % 1.2E, \n", index, static_cast<double>(value));
        return;
    }
    const CAnalogData& s = *m_pSettings;
    // The mass is written with two decimals; index 25 at 10 points per amu from start mass 2 gives
    // " 4.50".
    text.AppendFormat("% 6.2f,  % 1.2E, \n",
                      static_cast<double>(static_cast<float>(index) / static_cast<float>(s.m_pointsPerAmu) +
                                          static_cast<float>(s.m_startMass)),
                      static_cast<double>(value));
}
