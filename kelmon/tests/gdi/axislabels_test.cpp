// Every value axis of every display writes its labels apart: a table of ranges, narrow and wide,
// linear and logarithmic, put on each display the way its user puts them there (the Linear/Log
// switch, the labels dialog's number form, the axis dialog, the zoom), with the labels then read
// back as they are drawn. Neighbouring ticks must never read the same. (The time and mass axes
// step by whole seconds and whole masses, so their labels differ whatever their window.)
#include "DisplayFixture.h"
#include "DrawnLabels.h"

#include "displays/AnalogDisplay.h"
#include "displays/BarDisplay.h"
#include "displays/LabelPrecision.h"
#include "displays/LeakDisplay.h"
#include "displays/LibDisplay.h"
#include "displays/PvsTDisplay.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "res/resource.h"
#include "testkit/DialogDriver.h"
#include "testkit/ScriptedPrompts.h"

#include <plotkit.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

using kel::testkit::DialogDriver;

struct ValueRange
{
    const char* what;
    float from, to, step; // the step only on a linear axis
    bool log;
};

const ValueRange kValueRanges[] = {
    {"a narrow window on a low pressure", 7.7e-9f, 7.9e-9f, 2e-11f, false},
    {"steps of a quarter", 0.0f, 1e-6f, 2.5e-7f, false},
    {"a part in ten thousand", 1.0e-6f, 1.0001e-6f, 2e-11f, false},
    {"across zero", -5e-10f, 5e-10f, 1e-10f, false},
    {"half steps around a thousand", 998.0f, 1002.0f, 0.5f, false},
    {"a narrow window on a log axis", 7.7e-9f, 7.9e-9f, 0.0f, true},
    {"twelve decades", 1e-14f, 1e-2f, 0.0f, true},
};

// The number forms of the labels dialog: fixed point, power of ten, engineering.
const int kFormatRadios[] = {IDC_LABELS_DECIMAL, IDC_LABELS_SCIENTIFIC, IDC_LABELS_ENGINEERING};

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += "[" + t + "] ";
    return all;
}

// At least two labels, no two alike.
void ExpectApart(const std::vector<std::string>& labels)
{
    EXPECT_GE(labels.size(), 2u) << Joined(labels);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << Joined(labels);
}

// Opens a dialog with open(), fills it and presses OK.
void Accept(int dialog, const std::function<void(DialogDriver&)>& fill, const std::function<void()>& open)
{
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect(dialog).Drive(
        [&](DialogDriver& d)
        {
            fill(d);
            d.Click(IDOK);
        });
    open();
}

std::string Text(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// A value axis's range through its display's dialogs: the number form in the labels dialog, the
// range (and on a linear axis the step) in the axis dialog.
void ThroughDialogs(CDisplay* d, const ValueRange& r, int format)
{
    d->SetLogScale(r.log ? 1 : 0);
    Accept(
        IDD_AXIS_LABELS, [&](DialogDriver& x) { x.Click(kFormatRadios[format]); },
        [&] { d->EditYAxisLabels(); });
    Accept(
        IDD_Y_AXIS,
        [&](DialogDriver& x)
        {
            x.SetText(IDC_AXIS_FROM, Text(r.from));
            x.SetText(IDC_AXIS_TO, Text(r.to));
            if (!r.log)
                x.SetText(IDC_YAXIS_STEP, Text(r.step));
        },
        [&] { d->EditYAxis(); });
}

class AxisLabelsTest : public DisplayTest
{
protected:
    CAnalogData& Spectrum(int index, int first, int last)
    {
        CAnalogData& s = *m_doc->GetAnalogSettings(index);
        s.m_startMass = first;
        s.m_stopMass = last;
        s.UpdateDerived();
        return s;
    }

    // A labels object of a display's graph; fits: its widest label stays inside the graph.
    struct Labels
    {
        GrDesc* graph;
        int object;
        bool fits = true;
    };
    // A value axis of a display kind: its display made anew, a range put on it, its labels objects.
    struct ValueAxis
    {
        const char* display;
        std::function<CDisplay*()> make;
        std::function<void(CDisplay*, const ValueRange&, int format)> apply;
        std::function<std::vector<Labels>(CDisplay*)> labels;
    };
};

} // namespace

TEST(TickLabelPrecision, TheDecimalsWriteTheStepsLeadingDigit)
{
    const struct
    {
        float from, to, step;
        bool log;
        int format, chosen, expected;
    } cases[] = {
        {7.7e-9f, 7.9e-9f, 2e-11f, false, 1, 1, 2}, // 7.70, 7.72 (x10^-9)
        {7.7e-9f, 7.9e-9f, 2e-11f, false, 1, 4, 4}, // the user's choice is the least
        {0.0f, 1e-6f, 2.5e-7f, false, 1, 0, 1},     // 2.5 written as it is
        {0.0f, 10.0f, 2.0f, false, 0, 0, 0},
        {0.0f, 1.0f, 0.25f, false, 0, 0, 2},   // 0.25
        {1.0f, 148.0f, 21.0f, false, 0, 0, 0}, // 1, 22, 43: whole steps of two digits
        {0.0f, 150.0f, 15.0f, false, 0, 0, 0},
        {0.0f, 7.5e3f, 2.5e3f, false, 1, 0, 1},  // 2.5x10^3
        {998.0f, 1002.0f, 0.5f, false, 2, 0, 4}, // 1.0005K beside 1.0000K
        {0.0f, 5e-4f, 1e-4f, false, 2, 0, 0},    // 100u, 200u
        {1e-9f, 1e-3f, 0.0f, true, 0, 1, 9},     // 0.000000001 keeps its digit
        {1e-9f, 1e-3f, 0.0f, true, 1, 1, 1},     // decades differ by their exponent
        {1e-30f, 1e-3f, 0.0f, true, 0, 0, kMaxLabelPrecision},
        {0.0f, 1.0f, 0.25f, false, 5, 3, 3}, // time labels have no decimals to fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickLabelPrecision(c.from, c.to, c.step, c.log, c.format, c.chosen), c.expected)
            << c.from << ".." << c.to << " step " << c.step << " format " << c.format;
}

TEST_F(AxisLabelsTest, EveryValueAxisWritesItsLabelsApartOverNarrowAndWideRanges)
{
    ThreeChannels();
    const ValueAxis axes[] = {
        {"pvst", [&] { return NewDisplay<CPvsTDisplay>(m_doc->GetTable(), 0); }, ThroughDialogs,
         [](CDisplay* d)
         {
             auto* p = static_cast<CPvsTDisplay*>(d);
             return std::vector<Labels>{{p->GetGraph(), p->Objects().m_yLabels}};
         }},
        {"leak", [&] { return NewDisplay<CLeakDisplay>(m_doc->GetLeakData()); }, ThroughDialogs,
         [](CDisplay* d)
         {
             auto* l = static_cast<CLeakDisplay*>(d);
             // The side graph is a tenth of the page: long fixed-point labels do not fit it even in
             // the smallest font.
             return std::vector<Labels>{{l->GetGraph(), l->Objects().m_yLabels},
                                        {l->GetBarGraph(), l->Objects().m_barLabels, false}};
         }},
        {"histogram", [&] { return NewDisplay<CBarDisplay>(&Spectrum(2, 1, 50), 0); }, ThroughDialogs,
         [](CDisplay* d)
         {
             auto* b = static_cast<CBarChartDisplay*>(d);
             return std::vector<Labels>{{b->GetGraph(), b->Objects().m_yLabels}};
         }},
        {"library", [&] { return NewDisplay<CLibDisplay>(&Spectrum(4, 1, 50), 0); }, ThroughDialogs,
         [](CDisplay* d)
         {
             auto* b = static_cast<CBarChartDisplay*>(d);
             return std::vector<Labels>{{b->GetGraph(), b->Objects().m_yLabels}};
         }},
        // The spectrum takes its number form from its settings and its range from the zoom box.
        {"analog", [&] { return NewDisplay<CAnalogDisplay>(&Spectrum(0, 1, 50), 0); },
         [&](CDisplay* d, const ValueRange& r, int format)
         {
             m_doc->GetAnalogSettings(0)->m_labelFormat = static_cast<uint16_t>(format);
             ASSERT_TRUE(d->Rebuild());
             d->SetLogScale(r.log ? 1 : 0);
             static_cast<CAnalogDisplay*>(d)->SetMassAndPressureRange(1.0f, 50.0f, r.from, r.to);
         },
         [](CDisplay* d)
         {
             auto* a = static_cast<CAnalogDisplay*>(d);
             return std::vector<Labels>{{a->GetGraph(), a->Objects().m_yLabels}};
         }},
    };
    for (const ValueAxis& axis : axes)
    {
        SCOPED_TRACE(axis.display);
        CDisplay* d = axis.make();
        ASSERT_NE(d->GetGraph(), nullptr);
        for (const ValueRange& r : kValueRanges)
            for (int format = 0; format < 3; ++format)
            {
                SCOPED_TRACE(std::string(r.what) + ", number form " + std::to_string(format));
                axis.apply(d, r, format);
                for (const Labels& labels : axis.labels(d))
                {
                    GrDesc* graph = labels.graph;
                    float from = 0.0f, to = 0.0f, intercept = 0.0f;
                    WGGetAxisRange(graph, GetObjDesc(graph, labels.object, nullptr)->xAxis, &from, &to,
                                   &intercept);
                    if (!r.log)
                    {
                        EXPECT_FLOAT_EQ(from, r.from);
                        EXPECT_FLOAT_EQ(to, r.to);
                    }
                    ExpectApart(DrawnLabels(graph, labels.object));
                    // Readable: no label runs off the graph.
                    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
                    WGGetObjectCoordNorm(graph, labels.object, &x1, &y1, &x2, &y2);
                    if (labels.fits)
                    {
                        EXPECT_GE(x1, 0.0f);
                        EXPECT_LE(x2, 1.0f);
                    }
                }
            }
        KeepGraph(d, (std::string("axislabels_") + axis.display).c_str()); // the last range
    }
}
