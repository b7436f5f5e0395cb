// Fuzz target: a binary scan log (.ana or .hst) read as the analog or histogram scan reads it for
// viewing: header check, then every record forward and back, each record's time made into the
// name its sweep would be saved under. The first byte picks the kind; the rest is the file.
// Prompts are answered with their default button, silently.
#include "FuzzSupport.h"

#include "displays/PageDisplay.h"
#include "model/AnalogData.h"
#include "scans/AnalogScan.h"
#include "scans/HistogramScan.h"
#include "scans/ScanLogHeader.h"
#include "scans/ScanLogSaver.h"
#include "model/Units.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class NullDisplay : public CPageDisplay
{
public:
    void UpdateData(void*, int) override {}
    int ReadData(float*, int) override { return 0; }
    BOOL Rebuild() override { return TRUE; }
    int BuildPage() override { return 1; }
};

// The name a sweep is saved under is a plain name in the chosen folder, whatever its time says.
void CheckSavedName(const CScan& scan)
{
    const std::string name = MakeFileNameFromTime(std::string(scan.GetLogSweepTime()));
    if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos)
        std::abort();
}
// A scan of the kind with its log open for viewing, as opening a log leaves it.
template <class Kind> std::unique_ptr<CSpectrumScan> ViewingScan(CAnalogData* settings, CDisplaySink* display)
{
    struct Viewing : Kind
    {
        Viewing(CAnalogData* s, CDisplaySink* d) : Kind(s, nullptr, d) { this->m_bViewingLog = 1; }
    };
    return std::make_unique<Viewing>(settings, display);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareProcess();
    if (size < 1)
        return 0;
    const bool histogram = data[0] & 1;

    // The header parser alone, on every prefix length the reader can meet.
    CScanLogHeader header = scanlog::Blank(histogram ? CScanLogHeader::kHistogram : CScanLogHeader::kAnalog);
    scanlog::Parse(header, data + 1, size - 1);

    CUnits units;
    CAnalogData settings(histogram ? kModeHistogram : kModeAnalog, &units, nullptr);
    settings.m_startMass = 1;
    settings.m_stopMass = 10;
    settings.m_noiseFloor = 0; // as the seeds' logs were written: their records are read, not refused
    settings.m_pointCount = settings.ExpectedPointCount();
    NullDisplay display;
    std::unique_ptr<CSpectrumScan> scan;
    if (histogram)
        scan = ViewingScan<CHistogramScan>(&settings, &display);
    else
        scan = ViewingScan<CAnalogScan>(&settings, &display);

    std::vector<BYTE> bytes(data + 1, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!scan->ReadLogFile(file))
        return 0;
    int wrapped = 0;
    for (int i = 0; i < 8 && scan->ReadLogScan(LOG_RECORD_NEXT, file, 0, wrapped); ++i)
        CheckSavedName(*scan);
    if (scan->ReadLogScan(LOG_RECORD_PREVIOUS, file, 1, wrapped))
        CheckSavedName(*scan);
    return 0;
}
