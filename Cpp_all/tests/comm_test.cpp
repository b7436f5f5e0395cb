// The serial port library and the head line on the test kit's virtual null modem: the test plays
// the head on the far end of the cable.
#include "comm/Comm.h"
#include "testkit/FakeClock.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/VirtualSerial.h"
#include "testsupport/ScopedHeadSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using kel::testkit::ScopedHeadSettings;
using kel::testkit::ScriptedPrompts;
using kel::testkit::TimeoutScale;
using kel::testkit::VirtualNullModem;

namespace
{

// The cable is registered as COM41, while the library's Open and port calls take the 0-based
// index, so they are passed kPort, which is 40.
constexpr int kCom = 41;        // COM41 on the cable
constexpr int kPort = kCom - 1; // 0-based

// A cable with the far end powered (DTR, RTS up) and every prompt scripted.
class HeadLineTest : public ::testing::Test
{
protected:
    // Each test gets a fresh cable registered under kCom before any line is opened. The members
    // are built in declaration order (prompts, modem, comm) and destroyed in reverse, so comm
    // closes its line while the cable is still registered and the scripted prompts still exist.
    HeadLineTest() { modem.RegisterAs(kCom); }

    // Opens comm on the cable; no box is expected.
    void OpenLine(CComm& c) { ASSERT_EQ(c.Open(kPort), 0); }

    // Polls (real time, bounded) until pred holds.
    template <class Pred> static bool Eventually(Pred pred)
    {
        // The bound is 2000 polls of 5 ms each, about ten seconds of real time. The final pred()
        // after the loop gives the condition one more look after the last sleep, so a change that
        // lands during that sleep still counts.
        for (int i = 0; i < 2000; ++i)
        {
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred();
    }

    ScriptedPrompts prompts;
    VirtualNullModem modem;
    CComm comm;
};

// Runs OnCommEvent rounds on its own thread, as the head's status thread does.
class StatusThread
{
public:
    explicit StatusThread(CComm& comm) : m_comm(comm)
    {
        // The loop runs until Stop sets m_stop or a round returns nonzero. Each round is one
        // OnCommEvent call, which arms the status events and waits for one of them.
        m_thread = std::thread(
            [this]
            {
                while (!m_stop)
                {
                    // The count goes up before the wait starts. So while a round is blocked,
                    // Rounds is one ahead of the waits that have ended, and a test can see that a
                    // wait ended when the count moves past a snapshot.
                    ++m_rounds;
                    int r = m_comm.OnCommEvent();
                    // A nonzero result, such as the -1 of a disconnection, ends the thread for
                    // good. The result is kept for Result.
                    if (r != 0)
                    {
                        m_result = r;
                        break;
                    }
                }
                // This is set only after the loop has left, so Stop can poll it to know the thread
                // no longer touches the port.
                m_done = true;
            });
    }
    ~StatusThread() { Stop(); }

    // True once the thread sits in its wait with the status events armed.
    bool Armed()
    {
        DWORD mask = 0;
        // Every bit of 0x3B must be present in the mask, not just some. A mask a test set
        // beforehand with only some of those bits therefore does not count as armed.
        m_comm.GetPort()->GetEventMask(mask);
        return (mask & 0x3B) == 0x3B;
    }
    // Ends the thread: a new event mask ends a pending wait.
    void Stop()
    {
        // m_stop is set first, so the thread leaves at the top of its loop once its current wait
        // ends.
        m_stop = true;
        // The mask is written again every 2 ms, not once. A write that lands before the thread has
        // entered its wait would not end that wait, so the loop repeats until m_done shows the
        // thread has left.
        while (!m_done)
        {
            // Without a port there is no mask to set; the loop then just waits for m_done.
            if (m_comm.GetPort())
                m_comm.GetPort()->SetEventMask(0x3B);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Done() const { return m_done; }
    int Result() const { return m_result; }
    // Rounds begun: one more than the waits that have ended.
    int Rounds() const { return m_rounds; }

private:
    // Only a reference is kept, so the CComm must outlive this object. The fixture's comm does,
    // because the tests declare StatusThread after it.
    CComm& m_comm;
    std::thread m_thread;
    // These are atomic because the test thread reads them while the status thread writes them.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_result{0};
    std::atomic<int> m_rounds{0};
};

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(HeadLineTest, OpenAppliesHeadLineSettings)
{
    // A clean open shows no box; OpenLine asserts that Open returns 0.
    OpenLine(comm);
    EXPECT_TRUE(modem.IsOpen());
    EXPECT_EQ(modem.SettingsText(), "28800 8N1 RTS/CTS");
    const VirtualNullModem::LineSettings s = modem.Settings();
    EXPECT_EQ(s.baud, 28800u);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, NOPARITY);
    EXPECT_EQ(s.stopBits, ONESTOPBIT);
    EXPECT_TRUE(s.ctsFlow);
    EXPECT_FALSE(s.dsrFlow);
    EXPECT_FALSE(s.xonXoff);
    EXPECT_EQ(s.rtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(s.dtrControl, DTR_CONTROL_ENABLE);
    EXPECT_TRUE(modem.PortDtr());
    EXPECT_TRUE(modem.PortRts());
    EXPECT_EQ(comm.GetBaudRate(), 28800);
    // OpenCount counts the handles held on a port index. One open line is exactly one handle.
    EXPECT_EQ(CSerialPortBase::OpenCount(kPort), 1);

    std::vector<std::string> lines;
    // Dump calls the lambda once for each line of its report. Eleven lines are expected, and only
    // some of them are compared below.
    comm.GetStream()->Dump([&](const char* line) { lines.emplace_back(line); });
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Port type: MS Win32  BaudRate: 28800   ByteSize: 8  Parity: 0");
    EXPECT_EQ(lines[2], "Parity: 0  OutCtsFlow: 1  OutDsrFlow: 0  DtrControl: 1  OutX: 0  InX: 0");
    EXPECT_EQ(lines[3], "Null: 0  XonChar: 11  XoffChar: 13");
    EXPECT_EQ(lines[4], "XonLim: 2500  XoffLim: 128   EofChr: 00  EvtChr: 00");
    EXPECT_EQ(lines[5], "RX sz/ct: 10000/0      TX sz/ct:   256/0      BLOCK SENT:0  BLOCK RECEIVED:0");
    // The report shows the settings the device had before the open next to the ones the open
    // applied: 19200 before, then 28800 with RTS in and CTS out.
    EXPECT_EQ(lines[6], "Old Port - Baud:  19200    Parity: N    Data: 8    Stop: 1    ");
    EXPECT_EQ(lines[7], "New Port - Baud:  28800    Parity: N    Data: 8    Stop: 1    ");
    EXPECT_EQ(lines[8], "Old Flow IN: NONE     OUT: NONE      New Flow IN: RTS      OUT: CTS       ");
}

TEST_F(HeadLineTest, QueueSizesAreThoseOfTheHeadLine)
{
    OpenLine(comm);
    // Receive queue 10000: more is lost and reported as an overflow.
    modem.Write(std::string(10050, 'x'));
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == 10000; }));
    BYTE flags[2];
    EXPECT_EQ(comm.GetStream()->GetStatus(flags), 0);
    // The value 4 in the first status byte is the receive-overflow flag, the same one CE_RXOVER
    // produces in LineErrorsAndBreakReachGetStatus.
    EXPECT_EQ(flags[0], 4);

    // Transmit queue 256: with CTS held nothing leaves it.
    modem.SetRts(false);
    ASSERT_TRUE(Eventually([&] { return comm.IsCtsOn() == 0; }));
    std::string big(300, 'y');
    // Write returns how many bytes it queued, here 256 of the 300 offered. The shortfall is
    // recorded as COMM_BUFFER_FULL, which TakeLastError returns.
    EXPECT_EQ(comm.GetPort()->Write(big.data(), 300), 256);
    EXPECT_EQ(comm.GetPort()->TakeLastError(), COMM_BUFFER_FULL);
}

TEST_F(HeadLineTest, SecondOpenFailsWithoutDisturbingTheFirst)
{
    OpenLine(comm);
    {
        CComm second;
        // The second open must show this box. The scripted prompt answers it with IDOK so the call
        // can return.
        prompts.Expect("Error Opening Com Port!\nComm link is already open").Reply(IDOK);
        // Opening the same port index a second time fails with COMM_ALREADY_OPEN.
        EXPECT_EQ(second.Open(kPort), COMM_ALREADY_OPEN);
    } // must neither close the device nor give back the first line's count
    EXPECT_EQ(CSerialPortBase::OpenCount(kPort), 1);
    EXPECT_TRUE(modem.IsOpen());
    EXPECT_EQ(modem.SettingsText(), "28800 8N1 RTS/CTS"); // the failed stream changed nothing
    // Send adds CR LF to the text, so two bytes given become four on the wire.
    EXPECT_EQ(comm.Send("AB"), 1);
    EXPECT_EQ(modem.Read(4, 2000), "AB\r\n");
}

TEST_F(HeadLineTest, ClosingGivesThePortBack)
{
    {
        // first goes out of scope at the closing brace, and its destructor closes the line.
        CComm first;
        OpenLine(first);
    }
    // After that close the count is back to 0 and the far end sees the port closed, so the port
    // can be opened again.
    EXPECT_EQ(CSerialPortBase::OpenCount(kPort), 0);
    EXPECT_FALSE(modem.IsOpen());
    OpenLine(comm);
}

TEST_F(HeadLineTest, BaudRateTheLineCannotTakeFailsTheOpen)
{
    // The rate 0 is only stored while the line is closed. The open then fails when it tries to
    // apply that rate.
    EXPECT_EQ(comm.SetBaudRate(0), 0); // not open yet: only remembered
    prompts.Expect("Could not Set baud rate! ").Reply(IDOK);
    EXPECT_EQ(comm.Open(kPort), COMM_GENERAL_ERROR);

    prompts.Expect("Could not Set baud rate! ").Reply(IDOK);
    // On the device, a rate it cannot take is refused with a box and the old speed stays. The
    // later 57600 shows that the device still takes changes.
    EXPECT_EQ(comm.SetBaudRate(0), COMM_GENERAL_ERROR);
    EXPECT_EQ(comm.GetBaudRate(), 9600); // the line kept the speed it had
    EXPECT_EQ(comm.SetBaudRate(57600), 0);
    EXPECT_EQ(comm.GetBaudRate(), 57600);
    EXPECT_EQ(modem.Settings().baud, 57600u);
    // The two baud-rate boxes are recorded, and the first carries the stop icon.
    const std::vector<kel::PromptRequest> boxes = prompts.Prompts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Could not Set baud rate! ");
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, UINT(MB_ICONSTOP));
}

TEST_F(HeadLineTest, CopiesShareTheDeviceAndTheLastOneClosesIt)
{
    // The CWin32Port constructor opens the port itself. IsOpen checks that the open worked.
    auto first = std::make_unique<CWin32Port>(kPort, 1000, 100);
    ASSERT_TRUE(first->IsOpen());
    // A copy shares the device and adds one to its open count: 1 becomes 2.
    auto copy = std::make_unique<CWin32Port>(*first);
    EXPECT_EQ(CSerialPortBase::OpenCount(kPort), 2);
    // Dropping the original brings the count to 1, but the device stays open for the copy, which
    // can still write.
    first.reset();
    EXPECT_EQ(CSerialPortBase::OpenCount(kPort), 1);
    EXPECT_TRUE(modem.IsOpen());
    EXPECT_EQ(copy->Write("hi", 2), 2);
    EXPECT_EQ(modem.Read(2, 1000), "hi");
    copy.reset();
    EXPECT_EQ(CSerialPortBase::OpenCount(kPort), 0);
    EXPECT_FALSE(modem.IsOpen());

    // A copy of a port that never opened holds nothing either.
    CWin32Port missing(kCommMaxPort - 2, 1000, 100);
    CWin32Port missingCopy(missing);
    EXPECT_FALSE(missingCopy.IsOpen());
    EXPECT_EQ(CSerialPortBase::OpenCount(kCommMaxPort - 2), 0);
}

TEST_F(HeadLineTest, MissingPortShowsTheLibraryText)
{
    prompts.Expect("Error Opening Com Port!\nGeneral system error").Reply(IDOK);
    // The box text includes the library's error text, as the scripted prompt requires.
    EXPECT_EQ(comm.Open(kCommMaxPort - 2), COMM_GENERAL_ERROR);
    // On Linux the box also names the device and the cause.
    ASSERT_EQ(prompts.Prompts().size(), 1u);
    // The shown text also names the port, and the check looks for COM9999 anywhere in it.
    EXPECT_NE(prompts.Prompts()[0].text.find("COM9999"), std::string::npos) << prompts.Prompts()[0].text;
    // Every later operation reports the line as unusable instead of touching it.
    prompts.Expect("Comm link couldn't be opened").Reply(IDOK);
    // Once the open has failed, a Send shows the "couldn't be opened" box and returns 0 without
    // touching a device.
    EXPECT_EQ(comm.Send("X"), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(HeadLineTest, ReadLineStopsAtTheCarriageReturn)
{
    OpenLine(comm);
    modem.Write("ABC\rDE");
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == 6; }));
    char line[101];
    // ReadLine stops after the carriage return and keeps it. "ABC\r" gives 4 bytes and leaves "DE"
    // queued.
    EXPECT_EQ(comm.ReadLine(line, 1000), 4);
    EXPECT_STREQ(line, "ABC\r");
    EXPECT_EQ(comm.GetStream()->BytesWaiting(), 2); // the rest stays for the next read
}

// A stop drains the line while identifications asked while out of step are still owed: those it
// drops are owed no more (one cut across two drains counts once it is whole), or every later
// resynchronising would wait for an answer that was thrown away.
TEST_F(HeadLineTest, IdentificationsAStopDrainsAreOwedNoMore)
{
    OpenLine(comm);
    // Three identifications are owed, plus the other owed flag.
    comm.TakeOwed({3, true});
    const std::string id = "ZOLKEL200VER1.02SN12345\r";
    // The cable carries four leading bytes, two whole identifications and the first 3 bytes of a
    // third one.
    modem.Write(std::string("\x1E\x00\x00\x00", 4) + id + id + "ZOL");
    // Each identification is 24 bytes, so the total is 4 + 48 + 3 = 55 bytes.
    const int sent = 4 + 2 * int(id.size()) + 3;
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == sent; }));
    // This drain removes two whole identifications, which brings the owed count from 3 to 1. The
    // cut third one is not counted yet, and the other flag stays set.
    comm.Purge();
    EXPECT_EQ(comm.GetOwed().ids, 1);
    EXPECT_TRUE(comm.GetOwed().other);
    // The remaining 21 bytes complete the cut identification. The next drain then counts it, and
    // the owed count reaches 0.
    modem.Write(id.substr(3));
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == int(id.size()) - 3; }));
    comm.Purge();
    EXPECT_EQ(comm.GetOwed().ids, 0);
    EXPECT_EQ(comm.GetStream()->BytesWaiting(), 0);
}

TEST_F(HeadLineTest, ReadLineTakesAtMostAHundredBytes)
{
    OpenLine(comm);
    // 150 bytes arrive with no carriage return among them.
    modem.Write(std::string(150, 'z'));
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == 150; }));
    // The buffer has room for 100 bytes plus the terminator.
    char line[101];
    // ReadLine stops at its 100-byte limit; the other 50 bytes stay queued.
    EXPECT_EQ(comm.ReadLine(line, 1000), 100);
    EXPECT_EQ(std::string(line), std::string(100, 'z'));
}

TEST_F(HeadLineTest, SilentLineTimesOut)
{
    OpenLine(comm);
    // This TimeoutScale shortens the wait. The GetTickCount check below still expects the full
    // 2000 ms to have passed.
    TimeoutScale fast(0.01);
    char line[101] = "stale";
    DWORD start = GetTickCount();
    EXPECT_EQ(comm.ReadLine(line, 2000), 0);
    EXPECT_GE(GetTickCount() - start, 2000u);
    // On a timeout the buffer is emptied, so the "stale" text does not survive.
    EXPECT_STREQ(line, "");
}

TEST_F(HeadLineTest, WaitingForASilentHeadCostsNoProcessorTime)
{
    OpenLine(comm);
    char line[101];
    // No TimeoutScale is used here, so each case really waits at least a second. DrainInput(10)
    // means ten tenths of a second.
    const struct
    {
        const char* what;
        std::function<void()> wait;
    } cases[] = {
        {"ReadLine", [&] { EXPECT_EQ(comm.ReadLine(line, 1000), 0); }},
        {"DrainInput", [&] { EXPECT_EQ(comm.DrainInput(10), 1); }},
    };
    for (const auto& c : cases)
    {
        const std::clock_t cpuBefore = std::clock();
        const DWORD start = GetTickCount();
        c.wait();
        EXPECT_GE(GetTickCount() - start, 1000u) << c.what;
        const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        // Under 0.1 processor seconds for a wait of at least a second shows the call blocks
        // instead of polling.
        EXPECT_LT(cpuSeconds, 0.1) << c.what << " waited on the processor";
    }
}

TEST_F(HeadLineTest, ReadLongIsLittleEndianSigned)
{
    OpenLine(comm);
    // The bytes 01 00 00 80 are read least significant first, giving 0x80000001. As a signed
    // 32-bit value that is -2147483647.
    modem.Write(std::string("\x01\x00\x00\x80", 4));
    LONG value = 0;
    EXPECT_EQ(comm.ReadLong(&value), 1);
    EXPECT_EQ(value, -2147483647);

    // Going the other way, -2 goes out as FE FF FF FF.
    EXPECT_EQ(comm.WriteLong(-2), 1);
    EXPECT_EQ(modem.Read(4, 2000), std::string("\xFE\xFF\xFF\xFF", 4));
}

TEST_F(HeadLineTest, ShortDataPointTimesOutAfterThreeSeconds)
{
    OpenLine(comm);
    TimeoutScale fast(0.01);
    modem.Write("abc");
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == 3; }));
    char bytes[5];
    DWORD start = GetTickCount();
    // Four bytes are asked for and only three arrive. ReadBytes returns the 3 after its 3000 ms
    // time-out and ends the buffer with a NUL.
    EXPECT_EQ(comm.GetStream()->ReadBytes(bytes, 4, 3000), 3);
    EXPECT_GE(GetTickCount() - start, 3000u);
    EXPECT_STREQ(bytes, "abc");

    modem.Write("abc");
    LONG value = 99;
    // With only three bytes on the line, ReadLong fails. It also sets the value to 0 instead of
    // leaving the 99.
    EXPECT_EQ(comm.ReadLong(&value), 0);
    EXPECT_EQ(value, 0);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(HeadLineTest, WriteStringTerminators)
{
    OpenLine(comm);
    struct Case
    {
        int code;
        int result;
        std::string wire;
    };
    // The code picks what follows "X". -3 adds CR LF, -2 adds LF, -1 adds nothing, and 0 to 255
    // add that byte. The result is the number of bytes sent, and 256 or -4 send nothing and return
    // 0.
    const Case cases[] = {
        {-3, 3, "X\r\n"}, {-2, 2, "X\n"},    {-1, 1, "X"}, {0, 2, std::string("X\0", 2)},
        {65, 2, "XA"},    {255, 2, "X\xFF"}, {256, 0, ""}, {-4, 0, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(comm.GetStream()->WriteString("X", c.code), c.result) << "code " << c.code;
        EXPECT_EQ(modem.Read(c.wire.size(), 1000), c.wire) << "code " << c.code;
        // Nothing may follow the expected bytes on the wire.
        EXPECT_EQ(modem.ReadAvailable(), "") << "code " << c.code;
    }
    // A null text sends nothing and returns 0.
    EXPECT_EQ(comm.GetStream()->WriteString(nullptr, -3), 0);
}

TEST_F(HeadLineTest, WritePrintfSendsTheWholeTextOrNothing)
{
    OpenLine(comm);
    // One byte more than the buffer holds: refused, and not a byte of it goes out.
    EXPECT_EQ(comm.GetStream()->WritePrintf("%s%c", std::string(511, 'A').c_str(), 'B'), -801);
    // On success WritePrintf returns the number of bytes sent: "MI10\r" is 5.
    EXPECT_EQ(comm.GetStream()->WritePrintf("MI%d\r", 10), 5);
    EXPECT_EQ(modem.Read(5, 1000), "MI10\r");
    EXPECT_EQ(modem.ReadAvailable(), "");
}

TEST_F(HeadLineTest, HeldLineFillsTheQueueAndNeverHangs)
{
    OpenLine(comm);
    modem.SetRts(false); // the head holds our CTS low
    ASSERT_TRUE(Eventually([&] { return comm.IsCtsOn() == 0; }));

    std::string chunk(200, 'c');
    EXPECT_EQ(comm.GetPort()->Write(chunk.data(), 200), 200);
    // The first 200 bytes fit. The second write gets only the 56 bytes still free in the 256-byte
    // queue.
    EXPECT_EQ(comm.GetPort()->Write(chunk.data(), 200), 56); // only the room left
    EXPECT_EQ(comm.GetPort()->TakeLastError(), COMM_BUFFER_FULL);

    // A command that cannot go out whole is a failure, reported once with its text.
    prompts.Expect("Buffer is full").Reply(IDOK);
    // "RDA" plus CR LF does not fit in the full queue, so Send fails with the buffer-full box.
    EXPECT_EQ(comm.Send("RDA"), 0);
    // The buffer-full error was already taken and shown by that Send, so CheckStatus returns 1.
    EXPECT_EQ(comm.CheckStatus(), 1);

    // Released, the queue drains to the head.
    modem.SetRts(true);
    // Once CTS is back, the far end receives the 256 bytes that were queued.
    EXPECT_EQ(modem.Read(256, 2000).size(), 256u);
    EXPECT_EQ(comm.WaitTransmitDone(), 1);
}

TEST_F(HeadLineTest, DrainInputWaitsTenthsOfASecond)
{
    OpenLine(comm);
    TimeoutScale fast(0.01);
    DWORD start = GetTickCount();
    // DrainInput(5) waits five tenths of a second, that is 500 ms on the clock.
    EXPECT_EQ(comm.DrainInput(5), 1);
    EXPECT_GE(GetTickCount() - start, 500u);
}

TEST_F(HeadLineTest, WaitTransmitDoneGivesUpOnAStuckQueue)
{
    OpenLine(comm);
    modem.SetRts(false);
    ASSERT_TRUE(Eventually([&] { return comm.IsCtsOn() == 0; }));
    // Five bytes still fit in the empty queue, so Send succeeds. With CTS low they never leave.
    EXPECT_EQ(comm.Send("RDA"), 1);
    TimeoutScale fast(0.01);
    // WaitTransmitDone gives up on the stuck queue when its time-out ends and returns 0.
    EXPECT_EQ(comm.WaitTransmitDone(), 0);
}

// ---------------------------------------------------------------------------------------------
// Port operations

TEST_F(HeadLineTest, ParamsAreCheckedAndFiveDataBitsTakeOneAndAHalfStopBits)
{
    OpenLine(comm);
    CSerialPortBase* port = comm.GetPort();
    // Two stop bits asked for with five data bits are applied as one and a half.
    EXPECT_EQ(port->SetParams(9600, 'E', 5, 2), 0);
    EXPECT_EQ(modem.Settings().stopBits, ONE5STOPBITS);
    EXPECT_EQ(modem.Settings().parity, EVENPARITY);
    LONG baud = 0;
    char parity = 0;
    int data = 0, stop = 0;
    port->GetParams(baud, parity, data, stop);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(parity, 'E');
    EXPECT_EQ(data, 5);
    // Reading back, one and a half stop bits is reported as 1.
    EXPECT_EQ(stop, 1); // one and a half reads back as 1

    struct Case
    {
        char parity;
        int data;
        int stop;
        int code;
    };
    const Case bad[] = {{'X', 8, 1, COMM_BAD_PARITY},
                        {'N', 3, 1, COMM_BAD_DATA_BITS},
                        {'N', 9, 1, COMM_BAD_DATA_BITS},
                        {'N', 8, 0, COMM_BAD_STOP_BITS},
                        {'N', 8, 3, COMM_BAD_STOP_BITS}};
    for (const Case& c : bad)
    {
        // Each refused call returns its code and also records it for TakeLastError.
        EXPECT_EQ(port->SetParams(28800, c.parity, c.data, c.stop), c.code) << c.parity << c.data << c.stop;
        EXPECT_EQ(port->TakeLastError(), c.code);
    }
    // None of the refused calls reached the device, which still has the 9600 set above.
    EXPECT_EQ(modem.Settings().baud, 9600u); // nothing applied by a refused call
}

TEST_F(HeadLineTest, StreamSettersPutTheOldValueBackOnFailure)
{
    OpenLine(comm);
    CSerialStream* stream = comm.GetStream();
    // A bad parity returns -1, while bad data and stop bits return COMM_GENERAL_ERROR.
    EXPECT_EQ(stream->SetParity('Q'), -1);
    EXPECT_EQ(stream->SetDataBits(9), COMM_GENERAL_ERROR);
    EXPECT_EQ(stream->SetStopBits(3), COMM_GENERAL_ERROR);
    CPortSettings* s = stream->GetSettings();
    // Each refused setter put its old value back into the settings.
    EXPECT_EQ(s->m_parity, 'N');
    EXPECT_EQ(s->m_dataBits, 8);
    EXPECT_EQ(s->m_stopBits, 1);
    EXPECT_EQ(stream->SetParity('O'), 0);
    // A valid parity is applied at once, as the modem's settings text shows.
    EXPECT_EQ(modem.SettingsText(), "28800 8O1 RTS/CTS");
}

TEST_F(HeadLineTest, HandshakeCodes)
{
    OpenLine(comm);
    CSerialPortBase* port = comm.GetPort();
    struct Case
    {
        int in;
        int out;
        int result;
        int recorded;
    };
    // Each row is an in and out handshake code, the value returned, and the error TakeLastError
    // gives afterwards. For in codes 2, 14 and 12 the two differ.
    const Case cases[] = {
        {2, 0, COMM_GENERAL_ERROR, COMM_BAD_HANDSHAKE},  {14, 0, COMM_GENERAL_ERROR, COMM_BAD_HANDSHAKE},
        {12, 0, COMM_GENERAL_ERROR, COMM_BAD_HANDSHAKE}, {13, 0, COMM_NOT_SUPPORTED, COMM_NOT_SUPPORTED},
        {0, 3, COMM_BAD_ARGUMENT, COMM_BAD_ARGUMENT},    {0, 4, COMM_BAD_ARGUMENT, COMM_BAD_ARGUMENT},
        {0, 16, COMM_BAD_ARGUMENT, COMM_BAD_ARGUMENT},   {0, 15, COMM_NOT_SUPPORTED, COMM_NOT_SUPPORTED},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(port->SetHandshake(c.in, c.out), c.result) << c.in << "/" << c.out;
        EXPECT_EQ(port->TakeLastError(), c.recorded) << c.in << "/" << c.out;
    }
    int in = -1, out = -1;
    port->GetHandshake(in, out);
    // None of the refused codes changed the handshake, so it is still RTS in and CTS out.
    EXPECT_EQ(in, COMM_HS_RTS); // refused codes leave the line as it was
    EXPECT_EQ(out, COMM_HS_CTS);
    EXPECT_EQ(modem.SettingsText(), "28800 8N1 RTS/CTS");

    EXPECT_EQ(port->SetHandshake(COMM_HS_XONXOFF, COMM_HS_XONXOFF), 0);
    EXPECT_TRUE(modem.Settings().xonXoff);
    EXPECT_FALSE(modem.Settings().ctsFlow);
    // Switching to XON/XOFF turns CTS flow off and sets RTS control back to enable.
    EXPECT_EQ(modem.Settings().rtsControl, RTS_CONTROL_ENABLE); // handshake control back to enable
}

TEST_F(HeadLineTest, PurgeReadsAtMostTheGivenCount)
{
    OpenLine(comm);
    CSerialPortBase* port = comm.GetPort();
    modem.Write("0123456789");
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == 10; }));
    // Purge(0, 3) reads only 3 of the 10 bytes, which leaves 7. It returns COMM_GENERAL_ERROR
    // because bytes remain.
    EXPECT_EQ(port->Purge(0, 3), COMM_GENERAL_ERROR);
    EXPECT_EQ(comm.GetStream()->BytesWaiting(), 7);
    // With a limit of 20 the queue ran empty first, so Purge returns 0.
    EXPECT_EQ(port->Purge(0, 20), 0); // ran empty first
    EXPECT_EQ(comm.GetStream()->BytesWaiting(), 0);

    modem.Write("0123456789");
    ASSERT_TRUE(Eventually([&] { return comm.GetStream()->BytesWaiting() == 10; }));
    // A count of 0 drains all ten bytes and returns 0.
    EXPECT_EQ(port->Purge(0, 0), 0);
    EXPECT_EQ(comm.GetStream()->BytesWaiting(), 0);
}

TEST_F(HeadLineTest, LineErrorsAndBreakReachGetStatus)
{
    OpenLine(comm);
    struct Case
    {
        DWORD inject; // 0: a break from the far end
        BYTE flags;
        int lineCode;
    };
    // Each row is an injected device error (0 means a break from the far end), the status flag it
    // must set, and the line code that reports it.
    const Case cases[] = {
        {CE_RXPARITY, 1, COMM_LINE_PARITY},    {CE_FRAME, 2, COMM_LINE_FRAMING},
        {CE_RXOVER, 4, COMM_LINE_RX_OVERFLOW}, {CE_OVERRUN, 8, COMM_LINE_OVERRUN},
        {0, 16, COMM_LINE_BREAK_DETECT},
    };
    CSerialPortBase* port = comm.GetPort();
    for (const Case& c : cases)
    {
        if (c.inject)
            modem.InjectError(c.inject);
        else
            modem.SendBreak();
        // Reading the modem status is what picks up the device's error word. LineControl and
        // GetStatus then see it.
        port->ReadModemStatus(); // gathers the device's error word
        EXPECT_EQ(port->LineControl(c.lineCode, -1), 1) << c.lineCode;
        BYTE flags[2] = {0xFF, 0xFF};
        EXPECT_EQ(comm.GetStream()->GetStatus(flags), 0);
        EXPECT_EQ(flags[0], c.flags) << c.lineCode;
        EXPECT_EQ(flags[1], 0);
        // The status flags are cleared once they have been reported, so the second GetStatus shows
        // 0.
        EXPECT_EQ(comm.GetStream()->GetStatus(flags), 0);
        EXPECT_EQ(flags[0], 0) << "reported once";
    }
}

TEST_F(HeadLineTest, RecordedErrorIsShownOnceByTheNextOperation)
{
    OpenLine(comm);
    // A recorded error is held until the next operation reports it.
    comm.GetPort()->RecordError(COMM_TIMEOUT);
    prompts.Expect("Timeout error").Reply(IDOK);
    // That Send shows the timeout box and fails with 0. The Send after it goes out as usual.
    EXPECT_EQ(comm.Send("X"), 0);
    EXPECT_EQ(comm.Send("Y"), 1);
    EXPECT_EQ(modem.Read(3, 1000), "Y\r\n");
}

// ---------------------------------------------------------------------------------------------
// Status thread and DSR

TEST_F(HeadLineTest, WaitForBytesIsWokenByTheStatusThread)
{
    OpenLine(comm);
    StatusThread status(comm);
    ASSERT_TRUE(Eventually([&] { return status.Armed(); }));
    // One byte is there at once. The other two come 30 ms later from a helper thread.
    modem.Write("a");
    std::thread late(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            modem.Write("bc");
        });
    DWORD available = 0;
    // WaitForBytes returns only when three bytes are available, woken by the events the status
    // thread receives.
    EXPECT_EQ(comm.WaitForBytes(3, &available, 5000), 1);
    EXPECT_EQ(available, 3u);
    late.join();
    EXPECT_NE(comm.GetLastEventBits() & EV_RXCHAR, 0u);
}

TEST_F(HeadLineTest, WaitForBytesFailsOnTimeoutLineErrorBreakAndCarrierChange)
{
    OpenLine(comm);
    // The status round keeps what the mask held and adds its own events.
    comm.GetPort()->SetEventMask(EV_ERR | EV_BREAK);
    StatusThread status(comm);
    ASSERT_TRUE(Eventually([&] { return status.Armed(); }));
    DWORD available = 99;
    {
        TimeoutScale fast(0.01);
        // A wait that times out returns 0 and sets the available count to 0.
        EXPECT_EQ(comm.WaitForBytes(1, &available, 1000), 0);
        EXPECT_EQ(available, 0u);
    }
    modem.InjectError(CE_FRAME);
    EXPECT_EQ(comm.WaitForBytes(1, &available, 5000), 0);
    EXPECT_NE(comm.GetLastEventBits() & EV_ERR, 0u);

    modem.SendBreak();
    EXPECT_EQ(comm.WaitForBytes(1, &available, 5000), 0);
    EXPECT_NE(comm.GetLastEventBits() & EV_BREAK, 0u);

    prompts.Expect("Line is disconnected!").Reply(IDOK);
    // On this cable the far end's DTR drives our carrier and our DSR. Dropping it ends the wait
    // and shows the disconnection box, and the status thread then ends.
    modem.SetDtr(false); // carrier and DSR drop together on the cable
    EXPECT_EQ(comm.WaitForBytes(1, &available, 5000), 0);
    EXPECT_NE(comm.GetLastEventBits() & EV_RLSD, 0u);
    ASSERT_TRUE(Eventually([&] { return status.Done(); }));
}

TEST_F(HeadLineTest, DsrDropAfterAWaitThatBeganWithDsrOnDisconnects)
{
    OpenLine(comm);
    ASSERT_EQ(comm.IsDsrHigh(), 1);
    prompts.Expect("Line is disconnected!").Reply(IDOK);
    StatusThread status(comm);
    ASSERT_TRUE(Eventually([&] { return status.Armed(); }));
    modem.SetDtr(false);
    ASSERT_TRUE(Eventually([&] { return status.Done(); }));
    // The status thread's OnCommEvent returns -1 for the disconnection and ends.
    EXPECT_EQ(status.Result(), -1);
    EXPECT_EQ(comm.IsDsrHigh(), 0);
}

// Runs action on a helper thread as soon as a status round has armed its events.
std::thread WhenArmed(CComm& comm, std::function<void()> action)
{
    // The mask is cleared first, so a mask left by an earlier round cannot pass for armed. Only
    // the next OnCommEvent setting EV_DSR can.
    comm.GetPort()->SetEventMask(0);
    return std::thread(
        [&comm, action]
        {
            // The thread polls for up to about ten seconds. After that it runs the action anyway,
            // so a test never stalls here.
            for (int i = 0; i < 2000; ++i)
            {
                DWORD mask = 0;
                comm.GetPort()->GetEventMask(mask);
                if (mask & EV_DSR)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            action();
        });
}

// Ends a status wait that the test runs on its own thread if nothing else does within a few
// seconds, so a lost event fails the test instead of hanging it.
class WaitWatchdog
{
public:
    // The thread starts in the initializer list, but the mutex, condition variable and flag are
    // declared before m_thread, so they are built first. Reordering the members would let the
    // thread use them before they exist.
    explicit WaitWatchdog(CComm& comm)
        : m_thread(
              [this, &comm]
              {
                  std::unique_lock lock(m_mutex);
                  // The wait returns true as soon as the destructor dismisses the watchdog; in
                  // that case it does nothing.
                  if (m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_dismissed; }))
                      return;
                  ADD_FAILURE() << "status wait never ended";
                  // After the 30 seconds it records a failure and keeps writing the event mask to
                  // end the stuck wait. It unlocks around each write, so the destructor can take
                  // the mutex and set m_dismissed.
                  while (!m_dismissed)
                  {
                      lock.unlock();
                      comm.GetPort()->SetEventMask(0x3B);
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      lock.lock();
                  }
              })
    {
    }
    ~WaitWatchdog()
    {
        {
            // The flag is set under the mutex, so the watchdog's predicate cannot miss it between
            // its check and its wait.
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_dismissed = false;
    std::thread m_thread;
};

TEST_F(HeadLineTest, LineChangesWhileDsrWasOffAreNoDisconnection)
{
    // The far end's DTR is low from the start, so the line opens with DSR off.
    modem.SetDtr(false);
    OpenLine(comm);
    ASSERT_EQ(comm.IsDsrHigh(), 0);
    WaitWatchdog watchdog(comm);

    std::thread cts = WhenArmed(comm, [&] { modem.SetRts(false); });
    // OnCommEvent runs on the test thread here, guarded by the watchdog. A CTS change while DSR
    // was already off before the wait is not a disconnection, so it returns 0.
    EXPECT_EQ(comm.OnCommEvent(), 0); // DSR still off, but it was off before
    cts.join();
    EXPECT_NE(comm.GetLastEventBits() & EV_CTS, 0u);

    std::thread dsr = WhenArmed(comm, [&] { modem.SetDtr(true); });
    // DSR coming on is a change too, and also returns 0 with EV_DSR among the event bits.
    EXPECT_EQ(comm.OnCommEvent(), 0);
    dsr.join();
    EXPECT_NE(comm.GetLastEventBits() & EV_DSR, 0u);
}

TEST_F(HeadLineTest, DisableDsrIgnoresAMissingDsr)
{
    ScopedHeadSettings settings;
    // This writes the "Disable DSR" setting as 1 in the Dangerous section before the line opens.
    settings.WriteInt("Dangerous", "Disable DSR", 1);

    modem.SetDtr(false); // a cable without DSR
    OpenLine(comm);
    // With the setting on, IsDsrHigh reports 1 even though the far end holds DSR low.
    EXPECT_EQ(comm.IsDsrHigh(), 1);

    modem.SetDtr(true);
    StatusThread status(comm);
    ASSERT_TRUE(Eventually([&] { return status.Armed(); }));
    // The round count taken here lets the check below see that the DSR changes ended at least one
    // wait.
    const int rounds = status.Rounds();
    modem.SetDtr(false);
    modem.SetDtr(true);
    modem.SetDtr(false);
    // The changes ended the wait: the thread went round again, or ended.
    ASSERT_TRUE(Eventually([&] { return status.Rounds() > rounds || status.Done(); }));
    // The thread has not ended, so none of the DSR changes counted as a disconnection.
    EXPECT_FALSE(status.Done()); // no disconnection, no box
    status.Stop();
    EXPECT_EQ(status.Result(), 0);
}

TEST_F(HeadLineTest, DisableDsrZeroKeepsWatchingDsr)
{
    ScopedHeadSettings settings;
    settings.WriteInt("Dangerous", "Disable DSR", 0);
    modem.SetDtr(false);
    OpenLine(comm);
    // With the setting 0, a missing DSR is still reported as 0.
    EXPECT_EQ(comm.IsDsrHigh(), 0);
}

TEST(HeadLineClosedTest, OperationsWithoutOpenShowMessage57)
{
    ScriptedPrompts prompts;
    // The script expects this box four times, for the four calls before GetBaudRate.
    prompts.Expect("RS232 Error:\n Com port has not been opened.").Reply(IDOK).Times(4);
    CComm comm;
    char line[101];
    // Each of these four calls fails with 0 because the port was never opened.
    EXPECT_EQ(comm.Send("X"), 0);
    EXPECT_EQ(comm.ReadLine(line, 10), 0);
    DWORD n = 0;
    EXPECT_EQ(comm.GetBytesWaiting(&n), 0);
    EXPECT_EQ(comm.WaitForBytes(1, &n, 10), 0);
    // A line never opened still reports 28800 as its rate, and OnCommEvent returns -1.
    EXPECT_EQ(comm.GetBaudRate(), 28800);
    EXPECT_EQ(comm.OnCommEvent(), -1);
}

TEST(HeadLineClosedTest, CreatedByItsClassFactory)
{
    // The runtime class builds a new CComm. The unique_ptr owns it and deletes it at the end of
    // the test.
    std::unique_ptr<CObject> object(RUNTIME_CLASS(CComm)->CreateObject());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CComm)));
    EXPECT_TRUE(object->IsSerializable());
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "CComm");
}

} // namespace
