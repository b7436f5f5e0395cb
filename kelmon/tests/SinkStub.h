// A display sink that takes everything and shows nothing, answering as a display without a page
// does: 1 for what succeeds, 0 for the stored values and the read-out, and whether data arrived for
// IsAutoScale and HasData (a test display sets m_bHasData as a display does). The scan and gas
// library tests derive their displays from it and override what they look at.
#pragma once

#include "model/DisplaySink.h"

#include <cstdint>

class CSinkStub : public CDisplaySink
{
public:
    void UpdateData(void*, int) override {}
    // The records one by one, as UpdateData would take them.
    void UpdateBatch(const void* records, int count, int recordSize) override
    {
        const auto* record = static_cast<const unsigned char*>(records);
        for (int i = 0; i < count; ++i, record += recordSize)
            UpdateData(const_cast<unsigned char*>(record), 0);
    }
    int ReadData(float*, int) override { return 0; }
    BOOL ClearData() override { return 1; }
    BOOL IsAutoScale() override { return m_bHasData; }
    int HasData() const override { return m_bHasData; }
    BOOL ShowScanData(const float*) override { return 1; }
    BOOL Rebuild() override { return 1; }
    BOOL Redraw() override { return 1; }
    void UpdateXStep() override {}
    int RefreshReadout() override { return 0; }
    BOOL ShowInfoText(int, LPCTSTR) override { return 1; }
    // The value alone is the alarm message without a text.
    BOOL ShowAlarmMessage(float* value) override { return UpdateAlarmMessage(value, nullptr); }
    BOOL UpdateAlarmMessage(float*, LPCTSTR) override { return 1; }
    void ShowScanCounter(int, int, int) override {}
    void ShowLogStatus(int, int, int) override {}
    void ShowLogProgress(int, int, int, int) override {}

    int32_t m_bHasData = 0;
};
