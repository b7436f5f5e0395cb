// What the analog display and the bar chart displays (histogram and gas library) share: a spectrum
// plot drawn from a CAnalogData record, the axis, label and title dialogs the spectrum plot editor
// opens on it, and the total-pressure caption and read-out that follow a change of units.
#pragma once

#include "displays/PageDisplay.h"
#include "displays/SpectrumPlotEditor.h"

#include <cstdint>

class CAnalogData;

class CSpectrumDisplay : public CPageDisplay, public ISpectrumPlotSite
{
public:
    // The plot editor's dialogs on the main graph's axes, labels and titles.
    int EditAxis(GrDesc* graph, int axis) override;
    int EditAxisLabels(GrDesc* graph, int labels) override;
    void EditTitleText() override;
    void EditGraphTitle() override;
    void EditXAxis() override;
    void EditXAxisLabels() override;
    void EditYAxis() override;
    void EditYAxisLabels() override;
    // The mass axis zoomed in to its middle half (factor < 1; 0 and nothing changed when it is
    // under a mass wide) or out to twice its width within the scan's range (factor > 1); panned by
    // fraction of half its width, at least a mass, stopped at that end of the scan's range. 0
    // without settings or a graph.
    int Zoom(float factor) override;
    int PanLeft(float fraction) override;
    int PanRight(float fraction) override;

    CAnalogData* Settings() const;
    // The page's main graph painted again, for the scans and the plot editor alike.
    BOOL Redraw() override { return CPageDisplay::Redraw(); }

protected:
    CSpectrumDisplay() = default;
    using CPageDisplay::CPageDisplay;

    // The plot's objects the dialogs edit.
    virtual CSpectrumPlotEditor::Objects PlotObjects() const = 0;
    // Unless a kind says otherwise: the mass dialog starts from the range shown, no other text
    // shares a colour, and an edit marks the document modified.
    bool XDialogShowsScanRange() const override { return false; }
    void ShareTextColour(int /*edited*/, int /*colourIndex*/) override {}
    void MarkModified() override { MarkDocumentModified(); }
    // The first steps of a change of units: the caption object reads "Ref Pressure" for the user's
    // relative unit, else "Total Pressure", and the read-out starts again at zero, in the relative
    // unit's name (unitByName) or label. False without settings or a graph, or when the chart
    // refuses the caption.
    bool ShowPressureCaption(uint16_t caption, bool unitByName);

private:
    CSpectrumPlotEditor PlotEditor();
    int PanMassAxis(int direction, float fraction);
};
