#include "scans/HistogramScan.h"

#include "head/Head.h"
#include "model/DisplaySink.h"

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

void CHistogramScan::SendValue(int, float value)
{
    SendPoint(&value);
}

int CHistogramScan::ReadDisplayData(float* buffer, int capacity)
{
    const int read = CSpectrumScan::ReadDisplayData(buffer, capacity);
    if (read == 0 && m_pDisplay && m_pDisplay->HasData())
        return std::min(capacity, GetPointCount());
    return read;
}
