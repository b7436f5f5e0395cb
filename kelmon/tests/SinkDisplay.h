// A display of a real document whose data side is a test's sink: whatever the scans, the view and
// the document's commands send through CDisplaySink goes on to m_sink (one of the scan tests'
// recording displays), which the test reads; the kind, page, panes and document stay the display
// base's. The command and view tests put it where the document holds its displays. The sample
// counter the scans set is this display's own.
#pragma once

#include "displays/PageDisplay.h"
#include "model/SweepStore.h"

#include <type_traits>
#include <utility>

template <class Sink>
class CSinkDisplay : public CPageDisplay, public ISweepStore
{
public:
    template <class... Args>
    explicit CSinkDisplay(Args&&... args) : m_sink(std::forward<Args>(args)...)
    {
    }

    // 1 analog ... 8 library, as the document's display kinds.
    void SetKind(int kind) { m_nKind = kind; }
    // The document the display was given (GetDocument falls back to the active one).
    IDisplayDocument* OwnDocument() const { return m_pDocument; }
    int BuildPage() override { return 1; }

    void UpdateData(void* record, int arg) override { m_sink.UpdateData(record, arg); }
    void UpdateBatch(const void* records, int count, int recordSize) override
    {
        m_sink.UpdateBatch(records, count, recordSize);
    }
    int ReadData(float* values, int capacity) override { return m_sink.ReadData(values, capacity); }
    BOOL ClearData() override { return m_sink.ClearData(); }
    BOOL IsAutoScale() override { return m_sink.IsAutoScale(); }
    int HasData() const override { return m_sink.HasData(); }
    BOOL ShowScanData(const float* values) override { return m_sink.ShowScanData(values); }
    // A sweep kept without a redraw goes on to a sink that keeps one.
    BOOL StoreScanData(const float* values) override
    {
        if constexpr (std::is_base_of_v<ISweepStore, Sink>)
            return m_sink.StoreScanData(values);
        return 1;
    }
    BOOL Rebuild() override { return m_sink.Rebuild(); }
    BOOL Redraw() override { return m_sink.Redraw(); }
    void UpdateXStep() override { m_sink.UpdateXStep(); }
    int RefreshReadout() override { return m_sink.RefreshReadout(); }
    BOOL ShowInfoText(int show, LPCTSTR text) override { return m_sink.ShowInfoText(show, text); }
    BOOL ShowAlarmMessage(float* value) override { return m_sink.ShowAlarmMessage(value); }
    BOOL UpdateAlarmMessage(float* value, LPCTSTR text) override { return m_sink.UpdateAlarmMessage(value, text); }
    void ShowScanCounter(int show, int index, int count) override { m_sink.ShowScanCounter(show, index, count); }
    void ShowLogStatus(int mode, int n, int limit) override { m_sink.ShowLogStatus(mode, n, limit); }
    void ShowLogProgress(int every, int n, int maximum, int on) override
    {
        m_sink.ShowLogProgress(every, n, maximum, on);
    }

    Sink m_sink;
};
