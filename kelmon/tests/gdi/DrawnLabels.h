// What an axis's labels object draws: its graph painted as the window paints it, then the labels
// drawn again alone (with the axes, which work out the ticks) on a recording device, so that every
// text a label consists of is read back as it reaches the screen.
#pragma once

#include "testkit/RecordingDevice.h"

#include <plotkit.h>
#include <windows.h>

#include <string>
#include <vector>

// One text per label, in the order drawn; a power-of-ten label reads "mantissa^exponent" (the
// exponent is drawn first, as a raised text of its own).
inline std::vector<std::string> DrawnLabels(GrDesc* graph, int labels)
{
    // Painted until it stands still (labels that need room move the plot and paint again).
    InvalidateRect(graph->window, nullptr, TRUE);
    RECT pending{};
    for (int i = 0; i < 20 && GetUpdateRect(graph->window, &pending, FALSE); ++i)
        UpdateWindow(graph->window);
    std::vector<int> hidden;
    for (int n = 1; n <= graph->capacity; ++n)
    {
        const int type = WGGetObjectType(graph, n);
        if (type != 0 && n != labels && type != PK_TYPE_AXIS && WGIsObjectVisible(graph, n))
        {
            WGShowObject(graph, n, FALSE);
            hidden.push_back(n);
        }
    }
    std::vector<std::string> runs;
    {
        kel::testkit::RecordingDevices recording;
        HDC dc = CreateCompatibleDC(nullptr);
        MapGraph(graph, dc);
        ObjectInterpreter(graph, dc);
        DeleteDC(dc);
        for (const std::string& line : recording.Lines())
            if (line.rfind("text \"", 0) == 0)
                runs.push_back(line.substr(6, line.find("\" at ") - 6));
    }
    for (int n : hidden)
        WGShowObject(graph, n, TRUE);
    std::vector<std::string> texts;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto powerOfTen = [&](size_t k) {
            return k < runs.size() && runs[k].size() >= 3 &&
                   runs[k].compare(runs[k].size() - 3, 3, "x10") == 0;
        };
        if (powerOfTen(i + 1))
        {
            texts.push_back(runs[i + 1] + "^" + runs[i]);
            ++i;
        }
        else
            texts.push_back(runs[i]);
    }
    return texts;
}
