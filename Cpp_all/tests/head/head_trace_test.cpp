// What the head and serial trace areas print for a real exchange with a head: the command and
// reply bytes of the head line, and the serial port's life under it.
#include "HeadEmulator.h"
#include "comm/Comm.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TraceCapture.h"
#include "testkit/VirtualSerial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kel::testkit::HeadEmulator;
using kel::testkit::ScriptedPrompts;
using kel::testkit::TraceCapture;
using kel::testkit::VirtualNullModem;

namespace
{

constexpr int kCom = 62;

TEST(HeadTrace, AreasPrintTheExchangeOfARealHeadLine)
{
    const std::string ask = "[head] COM62 > ID?\\r\\n\n";
    const std::string reply = "[head] COM62 < ZOLKEL200VER1.02SN12345\\r\n";
    const std::string opened = "[serial] COM62 open: ";
    const std::string settings = "[serial] COM62 settings: 9600 8N1 DTR on RTS ";
    const std::string closed = "[serial] COM62 closed\n";
    struct Case
    {
        const char* trace;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        {"head", {ask, reply}, {"[serial]"}},
        {"serial", {opened, settings, "[serial] COM62 time-outs: ", closed}, {"[head]"}},
        {"1", {ask, reply, opened, closed}, {}},
        {"all,-head,-serial", {}, {"[head]", "[serial]"}},
        {nullptr, {}, {"[head]", "[serial]"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace ? c.trace : "unset");
        TraceCapture capture(c.trace);
        {
            ScriptedPrompts prompts;
            VirtualNullModem modem;
            modem.RegisterAs(kCom);
            HeadEmulator head(modem);
            CComm comm;
            ASSERT_EQ(comm.Open(kCom - 1), 0);
            ASSERT_EQ(comm.Send("ID?"), 1);
            char line[101] = {};
            ASSERT_GT(comm.ReadLine(line, 2000), 0);
        }
        const std::string text = capture.Text();
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << "no \"" << s << "\" in\n" << text;
        for (const std::string& s : c.hidden)
            EXPECT_EQ(text.find(s), std::string::npos) << "\"" << s << "\" in\n" << text;
    }
}

// A backslash in the bytes is written doubled, so that in a trace a backslash always begins an
// escape: a data byte 0x5C followed by "x41" cannot pass for the byte 0x41.
TEST(HeadTrace, EveryBackslashOfTheTraceBeginsAnEscape)
{
    TraceCapture capture("head");
    {
        ScriptedPrompts prompts;
        VirtualNullModem modem;
        modem.RegisterAs(kCom);
        CComm comm;
        ASSERT_EQ(comm.Open(kCom - 1), 0);
        ASSERT_EQ(comm.SendAtOnce("A\\x41\x01\x7F"), 1);
    }
    EXPECT_NE(capture.Text().find("[head] COM62 > A\\\\x41\\x01\\x7F\\r\\n\n"), std::string::npos)
        << capture.Text();
}

} // namespace
