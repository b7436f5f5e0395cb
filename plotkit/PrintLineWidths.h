// PrintLineWidths: while a graph is drawn for the printer, each of its wide lines (the objects'
// own, the axes' grid lines and the members' lines of groups, traces and bars) is as many line
// pixels of the printer's DC as it is pixels wide on the screen; the screen's pen widths come back
// when the drawing is done, so a print leaves the graph as it was.
#pragma once

#include "include/plotkit.h"

#include <vector>

namespace plotkit
{

class PrintLineWidths
{
public:
    PrintLineWidths(GrDesc* graph, HDC dc);
    ~PrintLineWidths();
    PrintLineWidths(const PrintLineWidths&) = delete;
    PrintLineWidths& operator=(const PrintLineWidths&) = delete;

private:
    // One line by its object's number and its place in that object (found again on the way back:
    // drawing may move the object's record).
    struct Kept
    {
        int object;
        int line;
        INT widthX;
    };
    GrDesc* graph_;
    std::vector<Kept> kept_;
};

} // namespace plotkit
