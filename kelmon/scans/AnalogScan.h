// CAnalogScan: a continuous mass spectrum. The head sweeps from the start mass to the stop mass at
// a fixed number of points per amu, one 4-byte value per point, then the total pressure; each
// point reaches the display as (mass, value).
#pragma once

#include "scans/SpectrumScan.h"

// The record of one analog point (WM_KEL_SCANDATA).
struct AnalogPointRecord
{
    float mass; // amu
    float value;
};

class CAnalogScan : public CSpectrumScan
{
    DECLARE_SERIAL(CAnalogScan)
public:
    // The log path names the kind's files until a log is chosen.
    CAnalogScan();
    CAnalogScan(CAnalogData* settings, CHead* head, CDisplaySink* display);

    // Closes the log file being viewed.
    void CloseBinaryLog() override;

    int GetScanKind() override { return kAnalogKind; }

protected:
    BOOL QueryHeadPoints(int& points) override;
    BOOL StartHeadScan(int n) override;
    void SendValue(int index, float value) override;
    void BeginAttach() override;
    void SetHeadResolution() override;
    void BeginRun() override;
    void ClearUnitsScanRange() override;
    void ShowClearedDisplay() override;
    void BeginNextSweep() override;
    void UpdateDisplayStep() override;
    int SweepPointsPerAmu() const override;
    CScanLogHeader::Kind LogKind() const override;
    const char* LogExtension() const override { return "ana"; }
    const char* LoggingCaption() const override { return "Analog scan logging settings"; }
    UINT WrongLogText() const override;
    UINT LogOpenFailureIcon() const override;
    bool StoredSetupDiffers(const CScanLogHeader& stored) const override;
    CString StoredSetupTable(const CScanLogHeader& stored) const override;
    BOOL StoredResolutionUsable(const CScanLogHeader& stored) override;
    int32_t StoredPointsPerAmu(const CScanLogHeader& stored) const override;
    CString AsciiFirstLine() const override;
    const char* AsciiSetupTitle() const override { return "Analog Scan Setup:\n\n"; }
    void AppendAsciiPoint(CString& text, int index, float value, bool oldAscii) const override;
    BOOL ExportAsciiResult() const override { return 0; }
};
