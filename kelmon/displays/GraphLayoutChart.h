// The layout items' graph in the program: the objects of a display's main graph, through plotkit.
// The graph is looked up at each call, so the chart follows the display's page as it is opened and
// closed.
#pragma once

#include "displays/LayoutFile.h"

class CGraphLayoutChart : public CLayoutChart
{
public:
    explicit CGraphLayoutChart(CDisplay* display) : m_pDisplay(display) {}

    BOOL IsObjectVisible(int object) override;
    void ShowObject(int object, BOOL visible) override;
    void GetObjectCoordNorm(int object, float& x1, float& y1, float& x2, float& y2) override;
    void SetObjectCoordNorm(int object, float x1, float y1, float x2, float y2) override;
    void GetFont(int object, LayoutFont& font) override;
    void SetFont(int object, const LayoutFont& font) override;
    void Redraw() override;

private:
    // The display's graph while its page is open, else null.
    GrDesc* Graph() const;

    CDisplay* m_pDisplay; // not owned
};
