// The trace switches as KEL_TRACE sets them, and the lines a trace area prints.
#include "win32/trace.h"

#include "testkit/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kel::TraceArea;
using kel::TraceOn;
using kel::TraceOut;
using kel::testkit::TraceCapture;

namespace
{

constexpr unsigned Bit(TraceArea area)
{
    return 1u << static_cast<unsigned>(area);
}

constexpr unsigned kHead = Bit(TraceArea::Head), kSerial = Bit(TraceArea::Serial),
                   kMessages = Bit(TraceArea::Messages), kDrawing = Bit(TraceArea::Drawing),
                   kFramework = Bit(TraceArea::Framework);
constexpr unsigned kAll = kHead | kSerial | kMessages | kDrawing | kFramework;

TEST(TraceList, ParsesAreasAllOffSwitchesAndOldValues)
{
    struct Case
    {
        const char* text;
        unsigned areas;
        std::vector<std::string> unknown;
    } cases[] = {
        {"", 0, {}},
        {"   ", 0, {}},
        {"head", kHead, {}},
        {"head,serial", kHead | kSerial, {}},
        {" head , serial ", kHead | kSerial, {}},
        {"HEAD,Drawing", kHead | kDrawing, {}},
        {"all", kAll, {}},
        {"all,-messages", kAll & ~kMessages, {}},
        {"all, - messages,-drawing", kAll & ~(kMessages | kDrawing), {}},
        {"-head,head", kHead, {}}, // read left to right
        {"head,-head", 0, {}},
        {"all,-all,framework", kFramework, {}},
        {"1", kAll & ~kMessages, {}}, // the old "trace on"
        {"1,messages", kAll, {}},
        {"0", 0, {}},
        {"head,0", 0, {}},
        {"head,,serial,", kHead | kSerial, {}},
        {"head,bogus,-nope", kHead, {"bogus", "-nope"}},
        {"yes", 0, {"yes"}},
        {"-", 0, {"-"}},
        {"heads", 0, {"heads"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const kel::TraceList list = kel::ParseTraceList(c.text);
        EXPECT_EQ(list.areas, c.areas);
        EXPECT_EQ(list.unknown, c.unknown);
    }
}

TEST(TraceSwitches, EnvironmentTurnsAreasOnAndUnknownNamesWarnOnce)
{
    {
        TraceCapture capture("serial,bogus,-nope");
        EXPECT_TRUE(TraceOn(TraceArea::Serial));
        EXPECT_FALSE(TraceOn(TraceArea::Head));
        EXPECT_FALSE(TraceOn(TraceArea::Messages));
        EXPECT_EQ(capture.Text(),
                  "KEL_TRACE: ignoring \"bogus\" \"-nope\" (areas: all, head, serial, messages, drawing, "
                  "framework)\n");
    }
    for (const char* off : {static_cast<const char*>(nullptr), "", "0"})
    {
        TraceCapture capture(off);
        for (unsigned a = 0; a < static_cast<unsigned>(TraceArea::Count); ++a)
            EXPECT_FALSE(TraceOn(static_cast<TraceArea>(a))) << (off ? off : "unset") << " area " << a;
        EXPECT_EQ(capture.Text(), "");
    }
}

TEST(TraceSwitches, OutputPrefixesEveryLineWithItsAreaAndSkipsAreasThatAreOff)
{
    TraceCapture capture("drawing,framework");
    TraceOut(TraceArea::Drawing, "SelectObject: %s %d", "no DC", 7);
    TraceOut(TraceArea::Head, "COM1 > never\r\n");
    TraceOut(TraceArea::Framework, "Error 2: open.\n\rno such file\r\n");
    EXPECT_EQ(capture.Text(), "[drawing] SelectObject: no DC 7\n"
                              "[framework] Error 2: open.\n"
                              "[framework] no such file\n");
}

} // namespace
