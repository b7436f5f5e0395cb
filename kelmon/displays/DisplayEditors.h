// The editors a display opens on its chart: the dialogs for the chart objects the user double-clicks
// (the chart host asks the display first and falls back to the charting library's own editor), and
// the axis, title, trace and background editors the Graph menu's commands open (a display's alarm
// lines are its own: IDisplayAlarmLines). An editor
// changes the chart and the display's settings on OK and marks the document modified; Cancel changes
// nothing. Every display implements it (CDisplay); a kind offers the editors its chart has.
#pragma once

struct GrDesc;

class IDisplayEditors
{
public:
    // ---- Chart objects (an editor given another graph than the display's own does nothing, 0).
    // A result of 0 from the text, legend and message editors leaves the object to the library's
    // editor; otherwise EditObject follows (the display's own finishing of an edit).
    virtual int EditTextObject(GrDesc* graph, int object) = 0;
    virtual int EditObject(GrDesc* graph) = 0;
    virtual int EditMessageObject(GrDesc* graph, int object) = 0;
    virtual int EditBarsObject(GrDesc* graph, int object) = 0;
    virtual int EditLegend(GrDesc* graph, int object) = 0;
    virtual int EditAxis(GrDesc* graph, int axis) = 0;
    virtual int EditAxisLabels(GrDesc* graph, int labels) = 0;
    virtual int EditTimeLabels(GrDesc* graph, int object) = 0;
    virtual int EditDynamicText(GrDesc* graph, int object) = 0;
    // A scrolling trace's editor, and what the display does after it.
    virtual int EditScrollObject(GrDesc* graph, int object) = 0;
    virtual int OnTraceEdited(int arg) = 0;

    // ---- The Graph menu
    virtual void EditXAxis() = 0;
    virtual void EditXAxisLabels() = 0;
    virtual void EditYAxis() = 0;
    virtual void EditYAxisLabels() = 0;
    // The axis title (Title Text) and the graph's title.
    virtual void EditTitleText() = 0;
    virtual void EditGraphTitle() = 0;
    virtual void EditTraces() = 0;
    virtual void EditTotalPressure() = 0;
    virtual void EditWindowBackground() = 0;
    virtual void EditGraphBackground() = 0;

protected:
    ~IDisplayEditors() = default;
};
