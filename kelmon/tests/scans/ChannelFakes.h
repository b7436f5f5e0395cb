// A display for the channel scans (table, panel, pressure versus time) that keeps what it is sent
// as the real channel displays do and records its other calls, in order.
#pragma once

#include "NotingDisplay.h"

#include "model/LatestSample.h"

#include <mutex>
#include <string>
#include <vector>

class CTable;

namespace scantest
{

class CChannelDisplay : public CNotingDisplay, public ILatestSample
{
    DECLARE_SERIAL(CChannelDisplay)
public:
    CChannelDisplay() = default;
    // samples: the record is a whole sample (n times, then n values, n the table's active
    // count), as the pressure-versus-time display takes it; else one channel reading.
    explicit CChannelDisplay(CTable* table, bool samples = false) : m_pTable(table), m_bSamples(samples) {}

    // Off: only the latest values and sample are kept, and calls are counted, not recorded, so a
    // long run holds no more than a short one.
    void SetRecording(bool record) { m_bRecord = record; }
    // Readings or samples received so far.
    int Received() const;

    void UpdateData(void* record, int arg) override;
    // Readings: the latest value of each channel. Samples: the history, channel after channel,
    // capacity / n values per channel; the count of samples.
    int ReadData(float* values, int capacity) override;
    BOOL GetLastData(float* values) override;
    BOOL ClearData() override;
    BOOL Rebuild() override;
    BOOL ShowScanData(const float* values) override;

    struct Reading
    {
        int channel;
        float value;
    };
    std::vector<Reading> Readings() const;
    std::vector<std::vector<float>> Samples() const;
    std::vector<float> Current() const;

private:
    int Count() const;

    CTable* m_pTable = nullptr;
    bool m_bSamples = false;
    int m_received = 0;
    std::vector<Reading> m_readings;
    std::vector<std::vector<float>> m_samples;
    std::vector<float> m_current = std::vector<float>(10, 0.0f);
};

} // namespace scantest
