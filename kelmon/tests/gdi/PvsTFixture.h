// The P-vs-T display tests' fixture: the display fixture with a table of three channels, and
// samples fed to the display as the P-vs-T scan feeds them.
#pragma once

#include "DisplayFixture.h"

#include "displays/PvsTDisplay.h"
#include "model/Table.h"
#include "testkit/Image.h"

#include <plotkit.h>
#include <trendkit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

class PvsTTest : public DisplayTest
{
protected:
    // Three enabled channels, a sample a second, 301 points on the screen.
    CTable& ThreeChannels()
    {
        CTable& t = DisplayTest::ThreeChannels();
        t.m_currentPeriod = 1.0f;
        return t;
    }

    CPvsTDisplay* NewDisplay(int position = 0)
    {
        return DisplayTest::NewDisplay<CPvsTDisplay>(m_doc->GetTable(), position);
    }

    static float Pressure(int k, int i)
    {
        const float base[] = {2e-7f, 5e-8f, 8e-8f};
        return base[k % 3] * (1.0f + 0.5f * std::sin(0.05f * static_cast<float>(i) + static_cast<float>(k)));
    }

    // Samples first..first+count-1 as the scan sends them: its counter set before each, then a record
    // of n times and n values.
    static void Feed(CPvsTDisplay* display, const CTable& t, int first, int count, float interval = 1.0f)
    {
        const int n = t.m_activeCount;
        std::vector<float> record(static_cast<size_t>(2 * n));
        for (int i = first; i < first + count; ++i)
        {
            display->m_nSampleCounter = i;
            for (int k = 0; k < n; ++k)
            {
                record[static_cast<size_t>(k)] = static_cast<float>(i) * interval;
                record[static_cast<size_t>(n + k)] = Pressure(k, i);
            }
            display->UpdateData(record.data(), 0);
        }
    }

    static void XRange(CPvsTDisplay* d, float* lo, float* hi)
    {
        float intercept = 0.0f;
        WGGetAxisRange(d->GetGraph(), d->Objects().m_xAxis, lo, hi, &intercept);
    }
};
