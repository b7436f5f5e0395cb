// What a table display's value cell shows, and what it shows for a reading.
#pragma once

#include "displays/TableDisplay.h"

#include <gtest/gtest.h>
#include <trendkit.h>

#include <string>

namespace kel::e2e
{

// The text of a channel's value cell; empty when the cell cannot be read.
inline std::string ValueCellText(CTableDisplay* display, int channel)
{
    char* text = nullptr;
    EXPECT_EQ(WRGetMessageParams(display->GetGraph(), display->Objects().m_valueCells[channel], &text,
                                 nullptr, display->GetCellState(channel)),
              1);
    return text ? text : "";
}

// The text a value cell shows for reading.
inline std::string ReadingText(float reading)
{
    char text[16];
    CTableDisplay::FormatCellValue(text, sizeof text, reading);
    return text;
}

} // namespace kel::e2e
