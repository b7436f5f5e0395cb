// What the leak-scan tests share: a leak display that keeps every reading it is handed, and a
// document stand-in that also holds the leak settings.
#pragma once

#include "ScanFakes.h"

#include "displays/Display.h"
#include "doc/LeakData.h"
#include "scans/LeakScans.h"

#include <mutex>
#include <vector>

namespace scantest
{

// The leak display as the scan sees it: it keeps every (seconds, value) point it is handed and the
// sample counter in force at each.
class CLeakTestDisplay : public CDisplay
{
public:
    void UpdateData(void* record, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_points.push_back(*static_cast<LeakPointRecord*>(record));
        m_counters.push_back(m_nSampleCounter);
    }
    int ReadData(float*, int) override { return 0; }
    BOOL Rebuild() override { return 1; }
    int BuildPage() override { return 1; }
    int GetValueCount() override { return static_cast<int>(Points().size()); }
    float GetValueAt(int i) override { return Points()[static_cast<size_t>(i)].value; }
    float GetSecondValueAt(int i) override { return Points()[static_cast<size_t>(i)].seconds; }

    std::vector<LeakPointRecord> Points() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_points;
    }
    std::vector<int> Counters() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_counters;
    }

private:
    mutable std::mutex m_lock;
    std::vector<LeakPointRecord> m_points;
    std::vector<int> m_counters;
};

class CLeakDocument : public CFakeDocument
{
public:
    using CFakeDocument::CFakeDocument;
    CLeakData* GetLeakData() override { return m_pLeakData; }
    CLeakData* m_pLeakData = nullptr;
};

} // namespace scantest
