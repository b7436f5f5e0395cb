// CHistogramScan: one value per mass (a bar spectrum) from the start mass to the stop mass; each
// value reaches the display alone. The analog scan's twin.
#pragma once

#include "scans/SpectrumScan.h"

class CHistogramScan : public CSpectrumScan
{
    DECLARE_SERIAL(CHistogramScan)
public:
    // The log path names the kind's files until a log is chosen.
    CHistogramScan();
    CHistogramScan(CAnalogData* settings, CHead* head, CDisplaySink* display);

    // Ends viewing a log and clears the display's log text.
    void CloseBinaryLog() override;

    int GetScanKind() override { return kBarKind; }
    // The bar display names the bar under way and 0 again once its sweep is whole: a whole sweep
    // is counted here by its points, as the analog display counts them, for everything that asks
    // for the displayed sweep (background, analysis, export, a coupled table pane).
    int ReadDisplayData(float* buffer, int capacity) override;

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
    const char* LogExtension() const override { return "hst"; }
    const char* LoggingCaption() const override { return "Histogram scan logging settings"; }
    UINT WrongLogText() const override;
    UINT LogOpenFailureIcon() const override;
    bool StoredSetupDiffers(const CScanLogHeader& stored) const override;
    CString StoredSetupTable(const CScanLogHeader& stored) const override;
    BOOL StoredResolutionUsable(const CScanLogHeader& stored) override;
    int32_t StoredPointsPerAmu(const CScanLogHeader& stored) const override;
    CString AsciiFirstLine() const override;
    const char* AsciiSetupTitle() const override { return "Histogram Scan Setup:\n\n"; }
    void AppendAsciiPoint(CString& text, int index, float value, bool oldAscii) const override;
    BOOL ExportAsciiResult() const override { return 1; }
};
