// The meaning the leak display gives the leak settings' layout words and font records; the record
// checks the chart attributes among them as it is loaded.
#pragma once

struct LeakLayoutWords
{
    // Layout words.
    enum : int
    {
        kYMinorTicks = 0,
        kAutoTick = 1,
        kDecades = 2, // log rounding reaches down to 1e-13 (else 1e-11)
        kYMajorGrid = 3,
        kXMajorGrid = 4,
        kXMinorTicks = 6,
        kYTickStyle = 9,
        kXTickStyle = 10,
        kYGridColour = 12, // the major grid lines: colour, style, width
        kYGridStyle = 13,
        kYGridWidth = 14,
        kYMinorGrid = 15,
        kXGridColour = 16,
        kXGridStyle = 17,
        kXGridWidth = 18,
        kXMinorGrid = 19,
        kYAxisStyle = 20,
        kYAxisColour = 21,
        kXAxisStyle = 24,
        kXAxisColour = 25,
        kTraceStyle = 26,
        kMinorGridColour = 27, // the minor grid lines of both axes
        kMinorGridStyle = 28,
        kMinorGridWidth = 29,
        kXMinimum = 30, // float: the time axis's first second
        kXMaximum = 31, // float: its last second (0 until first worked out)
        kSavedTop = 32, // float: the value top a log switch falls back on (0 reads 1e-5)
    };
    // Font records.
    enum : int
    {
        kFontValue = 0, // the latest reading
        kFontAlarm = 1, // the alarm text
        kFontXLabels = 2,
        kFontYLabels = 3, // its flags word is the label format, its extra word the precision
        kFontXTitle = 4,
        kFontYTitle = 5,
        kFontTitle = 6
    };
};
