// The graphs of the bar displays (histogram and gas library): the common spectrum plot with one bar
// data set and bargraph per row of ten masses, and each kind's read-outs.
#pragma once

#include "displays/GraphBuilder.h"

#include <cstdint>

// The rows of bars both bar displays hand their painter: a value, laid out by LayOutRows.
struct BarRowList
{
    static constexpr int kMaxRows = 30;
    static constexpr int kBarsPerRow = 10;
    int rowCount = 0;
    int lastRowSize = 0; // values in the last row; 0: every row is full
    char names[kMaxRows][20] = {};
    float first[kMaxRows] = {}; // mass range of each row
    float last[kMaxRows] = {};
    COLORREF colours[kBarsPerRow] = {};
};

// Rows of ten over count masses from firstMass to lastMass (count at most 300).
void LayOutRows(BarRowList& rows, int count, int firstMass, int lastMass);
inline int ValuesInRow(const BarRowList& rows, int row)
{
    return row == rows.rowCount - 1 && rows.lastRowSize != 0 ? rows.lastRowSize : BarRowList::kBarsPerRow;
}

// The bar data sets and bargraphs of a row list on a graph being built.
void PaintBarRows(GrDesc* graph, const CAnalogData& settings, const BarRowList& rows, int sets[30],
                  uint16_t bars[30]);

// What the histogram's painter made: the numbers of its objects and data sets.
struct BarGraphObjects
{
    CommonPlotObjects m_plot;
    float m_plotArea[4] = {};
    int m_rowSets[30] = {};
    uint16_t m_bars[30] = {};
    int m_nMassIndexSet = 0;
    uint16_t m_massIndexText = 0, m_infoText = 0, m_pressureMessage = 0, m_pressureTitle = 0;
    uint16_t m_cursorLine = 0, m_cursorReadout = 0, m_progressMarker = 0;
    uint16_t m_logStatusText = 0, m_logProgressText = 0, m_scanCounterText = 0;
};

// The histogram's graph.
class CBarGraphPainter : public CGraphPainter
{
public:
    CBarGraphPainter(CAnalogData* settings, const BarRowList& rows, const char* massIndexName);
    void BuildObjects(GrDesc* graph, HDC dc) override;
    // What the painter made (read once the page is open).
    const BarGraphObjects& Objects() const { return m_objects; }

private:
    CAnalogData* m_pSettings; // not owned
    BarRowList m_rows;
    char m_szMassIndexName[30] = {};
    BarGraphObjects m_objects;
};

// What the gas library's painter made: the numbers of its objects and data sets.
struct LibGraphObjects
{
    CommonPlotObjects m_plot;
    float m_plotArea[4] = {};
    int m_rowSets[30] = {};
    uint16_t m_bars[30] = {};
    uint16_t m_gasNameText = 0, m_cursorLine = 0, m_cursorReadout = 0;
};

// The gas library's graph.
class CLibGraphPainter : public CGraphPainter
{
public:
    CLibGraphPainter(CAnalogData* settings, const BarRowList& rows, const char* name);
    void BuildObjects(GrDesc* graph, HDC dc) override;
    // What the painter made (read once the page is open).
    const LibGraphObjects& Objects() const { return m_objects; }

private:
    CAnalogData* m_pSettings; // not owned
    BarRowList m_rows;
    char m_szName[40] = {};
    LibGraphObjects m_objects;
};
