// The leak display's page: a narrow bar graph at the right edge with the latest reading, and the main
// graph with the leak trace over a time axis, the alarm lines and marks, the blinking value and the
// caption. The page builder makes both graphs, each painted by its own painter.
#pragma once

#include "displays/GraphBuilder.h"
#include "model/LeakLayoutWords.h"

#include <cstdint>

class CLeakData;
struct LeakFontRecord;

// What the leak display keeps in the leak settings: the layout words and font records it reads,
// and the colour words of the record.
struct LeakLayout : LeakLayoutWords
{
    static float Float(const CLeakData& s, int word);
    static void SetFloat(CLeakData& s, int word, float value);
    static int Word(const CLeakData& s, int word);
    static float XMinimum(const CLeakData& s) { return Float(s, kXMinimum); }
    static float XMaximum(const CLeakData& s) { return Float(s, kXMaximum); }
    static void SetXRange(CLeakData& s, float minimum, float maximum);
    static float SavedTop(const CLeakData& s);
    // Seconds between readings as the time axis counts them (never 0).
    static float TimePerReading(const CLeakData& s);
    // The screen's time span: points per screen readings.
    static float ScreenSpan(const CLeakData& s);
    // Readings on the trace's screen: points per screen, within what the run may hold.
    static int TracePoints(const CLeakData& s);
    // Trace colour (palette index), width and style.
    static int TraceColour(const CLeakData& s);
    static int TraceWidth(const CLeakData& s);
    static int TraceStyle(const CLeakData& s);
    // Readings shown as they come (no leak factor, no "L/s").
    static bool RawPressure(const CLeakData& s);
    // Window and plot backgrounds (RGB).
    static COLORREF WindowBackground(const CLeakData& s);
    static COLORREF GraphBackground(const CLeakData& s);
    static int LogScale(const CLeakData& s);
    static int LowestExponent(const CLeakData& s) { return Word(s, kDecades) ? -13 : -11; }
    // A font record set as the default text font (style bits: 1 bold, 2 italic, 4 underline).
    static void UseFont(const LeakFontRecord& font, int colour);
    static int StyleBits(const LeakFontRecord& font);
};

// What the main graph's painter made: the numbers of its objects and data set.
struct LeakGraphObjects
{
    float m_plotArea[4] = {}; // left, right, bottom, top
    int m_nDataSet = 0;
    uint16_t m_xAxis = 0, m_yAxis = 0, m_rightAxis = 0;
    uint16_t m_xLabels = 0, m_yLabels = 0, m_xTitle = 0, m_yTitle = 0, m_title = 0;
    uint16_t m_grids[4] = {}; // Y major, Y minor, X major, X minor (0 when off)
    uint16_t m_trace = 0, m_alarmText = 0, m_alarmLines = 0, m_alarmMarks = 0;
    uint16_t m_message = 0, m_caption = 0, m_dataCursor = 0, m_readout = 0;
};

// The main graph.
class CLeakGraphPainter : public CGraphPainter
{
public:
    CLeakGraphPainter(CLeakData* settings, const char* name);
    void BuildObjects(GrDesc* graph, HDC dc) override;
    // What the painter made (read once the page is open).
    const LeakGraphObjects& Objects() const { return m_objects; }

private:
    CLeakData* m_pSettings; // not owned
    char m_szName[40] = {};
    LeakGraphObjects m_objects;
};

// What the side graph's painter made.
struct LeakBarObjects
{
    int m_nDataSet = 0;
    uint16_t m_bars = 0, m_xAxis = 0, m_yAxis = 0, m_labels = 0;
};

// The side graph with the latest reading as one bar.
class CLeakBarPainter : public CGraphPainter
{
public:
    CLeakBarPainter(CLeakData* settings, const char* name);
    void BuildObjects(GrDesc* graph, HDC dc) override;
    // What the painter made (read once the page is open).
    const LeakBarObjects& Objects() const { return m_objects; }

private:
    CLeakData* m_pSettings; // not owned
    char m_szName[40] = {};
    LeakBarObjects m_objects;
};

// The side graph first, then the main graph over the whole page, both in the window background.
class CLeakPageBuilder : public CSingleGraphBuilder
{
public:
    CLeakPageBuilder(CGraphPainter* main, CGraphPainter* bar, COLORREF background)
        : CSingleGraphBuilder(main, background, 0), m_pBarPainter(bar)
    {
    }
    void CreateGraphs(PgDesc* page) override;
    // The side graph made (null until the page is built or when it could not be made).
    GrDesc* BarGraph() const { return m_pBarGraph; }

private:
    GrDesc* m_pBarGraph = nullptr;
    CGraphPainter* m_pBarPainter; // not owned
};
