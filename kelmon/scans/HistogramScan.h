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

    int GetScanKind() override { return kBarKind; }
    // The bar display names the bar under way and 0 again once its sweep is whole: a whole sweep
    // is counted here by its points, as the analog display counts them, for everything that asks
    // for the displayed sweep (background, analysis, export, a coupled table pane).
    int ReadDisplayData(float* buffer, int capacity) override;

protected:
    BOOL QueryHeadPoints(int& points) override;
    BOOL StartHeadScan(int n) override;
    void SendValue(int index, float value) override;
};
