// What the leak-scan tests share: a display that keeps every point, a simulated head whose readings
// the test writes, a document that hands out the leak settings, and a fixture with the port
// monitor, the view on its own thread, the document and the leak scan on the simulated head.
#pragma once

#include "ScanTestSupport.h"
#include "tests/SinkStub.h"

#include "model/LeakData.h"
#include "scans/LeakScans.h"

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

namespace scantest
{

// The leak display as the scan sees it: it keeps every (seconds, value) point it is handed and the
// sample counter in force at each.
class CLeakTestDisplay : public CSinkStub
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

// The simulated head with the readings the test chooses: reading i is value(i) (raw units), at no
// cost in time; the wait for a reading fails once failAfter readings were taken.
class CLeakHead : public CKELDummyHead
{
public:
    CLeakHead() { std::fill(std::begin(m_nPointTime), std::end(m_nPointTime), 0); }
    BOOL StartSingleMass(int mass, int noiseFloor) override
    {
        masses.push_back(mass);
        if (!CKELDummyHead::StartSingleMass(mass, noiseFloor))
            return 0;
        m_queue.clear();
        m_queue.push_back(value(readings));
        return 1;
    }
    BOOL WaitForBytes(int count, DWORD timeoutMs) override
    {
        if (failAfter >= 0 && readings >= failAfter)
            return 0;
        return CKELDummyHead::WaitForBytes(count, timeoutMs);
    }
    BOOL ReadDataPoint(float& v) override
    {
        // A reading that never comes cannot be read either (a real head asks the user first).
        if (failAfter >= 0 && readings >= failAfter)
        {
            v = 0.0f;
            return 0;
        }
        ++readings;
        return CKELDummyHead::ReadDataPoint(v);
    }

    std::function<int32_t(int)> value = [](int i) { return 1000 + 100 * i; };
    // How long a reading takes (layer time), as the head's speed would make it.
    void SetReadingTime(int ms) { std::fill(std::begin(m_nPointTime), std::end(m_nPointTime), ms); }
    std::atomic<int> readings{0};
    int failAfter = -1;
    std::vector<int> masses;
};

class CLeakDocument : public CFakeDocument
{
public:
    using CFakeDocument::CFakeDocument;
    CLeakData* GetLeakData() override { return m_pLeakData; }
    CLeakData* m_pLeakData = nullptr;
};
// A text file's lines as written (CR LF, as the program always wrote them), with LF only.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream stream;
    stream << in.rdbuf();
    std::string text = stream.str();
    EXPECT_NE(text.find("\r\n"), std::string::npos) << path;
    std::string lines;
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

class LeakScan : public ScanRunFixture
{
protected:
    LeakScan() : ScanRunFixture(false) {}
    void SetUp() override
    {
        ASSERT_TRUE(StartMonitor());
        ASSERT_TRUE(m_head.Connect(0));
        m_head.FilamentOn();
        m_units = std::make_unique<CUnits>(&m_head);
        m_units->SetDefaults();
        m_leak = std::make_unique<CLeakData>(m_units.get(), &m_head);
        m_leak->SetDefaults();
        m_document = std::make_unique<CLeakDocument>(&m_head, m_units.get(), m_view.GetWindow(),
                                                     m_ports->GetPortLock("SOFT0"));
        m_document->m_pLeakData = m_leak.get();
        m_scan = std::make_unique<CLeakScans>(m_leak.get(), &m_head, &m_display);
        ASSERT_TRUE(Activate(*m_document, *m_scan));
    }

    // The leak scan's real-time log goes to the folder (given without a trailing separator).
    void LogTo(const TempFolder& folder, int fileType = 0)
    {
        CScanLogSettings& log = m_document->GetLogSettings(kLeakKind);
        log.m_enabled = 1;
        log.m_folder = folder.Path().c_str();
        log.m_fileType = fileType;
    }

    // What a raw reading shows as (units, multiplier gain).
    float Shown(int32_t raw) const
    {
        const float gain = m_head.IsCemPresent() && m_head.GetHighVoltageState() ? m_head.GetCemGain() : 1.0f;
        return static_cast<float>(raw) * (m_units->m_fPartialFactor / gain);
    }

    // Starts a continuous run through the document's tasks, lets n readings arrive (and whatever
    // else the test waits for), stops it.
    void RunContinuous(int n, const std::function<bool()>& also = {})
    {
        m_leak->m_nScanMode = SCAN_MODE_CONTINUOUS;
        m_document->Start();
        EXPECT_TRUE(Eventually([&] { return m_head.readings >= n && (!also || also()); }, 30000));
        m_document->StopNow();
        ASSERT_TRUE(m_document->WaitForRunEnd());
    }

    CLeakHead m_head;
    std::unique_ptr<CUnits> m_units;
    std::unique_ptr<CLeakData> m_leak;
    CLeakTestDisplay m_display;
    std::unique_ptr<CLeakDocument> m_document;
    std::unique_ptr<CLeakScans> m_scan;
};

} // namespace scantest
