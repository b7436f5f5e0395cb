// Bringing a head on line and keeping it there: identification, connect and disconnect, the
// status thread on a dropped line, the error-status checks, the RF check and the wait boxes.
#include "head_test_fixture.h"

#include "testsupport/ScopedHeadSettings.h"
#include "win32/kobject.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using headtest::Commands;
using headtest::HeadTest;
using kel::testkit::OpenHead;
using kel::testkit::TimeoutScale;

namespace
{

// Empty subclass that gives this file's tests their own suite name; all state comes from HeadTest.
class HeadConnectTest : public HeadTest
{
};

// Counts the status threads' notices of a line gone while it lives.
class LineLostNotices
{
public:
    // Counting starts at zero for each holder, and the notice callback is installed before the
    // test connects, so a notice from any status thread during the test is counted.
    LineLostNotices()
    {
        // The counter is static and outlives each holder, so a count left by an earlier test must
        // be cleared here.
        s_count = 0;
        // The lambda captures nothing and reaches the counter only because the counter is static.
        CHead::SetLineLostNotice([] { ++s_count; });
    }
    // Clearing the callback stops later tests from bumping this counter after the holder is gone.
    ~LineLostNotices() { CHead::SetLineLostNotice(nullptr); }
    int Count() const { return s_count; }

private:
    // Atomic because the status thread increments it while the test thread reads it through
    // Count().
    static inline std::atomic<int> s_count{0};
};

// ---------------------------------------------------------------------------------------------
// Identification

TEST_F(HeadConnectTest, IdentificationTakesFamilyModelAndMassRangeFromTheIdReply)
{
    // Each case pairs one ID reply with what identification must take from it: family, mass range,
    // model text, firmware and serial.
    struct Case
    {
        const char* id;
        int family;
        int massRange;
        const char* model;
        float firmware;
        int serial;
    } cases[] = {
        {"ZOLKEL200VER1.02SN12345", HEAD_FAMILY_KEL, 200, "KEL200", 1.02f, 12345},
        {"ZOLKEL100VER2.50SN00042", HEAD_FAMILY_KEL, 100, "KEL100", 2.5f, 42},
        {"ZOLKEL150VER1.00SN1", HEAD_FAMILY_KEL, 150, "KEL150", 1.0f, 1},
        {"ZOLJOV300VER3.10SN77777", HEAD_FAMILY_JOV, 300, "JOV300", 3.1f, 77777},
        {"ZOLDUX006VER0.90SN00007", HEAD_FAMILY_DUX, 6, "DUX006", 0.9f, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // A fresh head per case, so nothing from the previous ID carries into this one.
        OpenHead h;
        // Family starts unknown, so a matching family can only come from the ID reply.
        h.m_nFamily = HEAD_FAMILY_UNKNOWN;
        emu.SetId(c.id);
        ASSERT_TRUE(h.Connect(kPort));
        EXPECT_TRUE(h.IsOnline());
        EXPECT_EQ(h.GetHeadFamily(), c.family);
        EXPECT_EQ(h.m_nMassRange, c.massRange);
        CString model;
        ASSERT_TRUE(h.GetModelString(model));
        EXPECT_STREQ(model, c.model);
        float firmware = 0;
        ASSERT_TRUE(h.GetFirmwareVersion(firmware));
        EXPECT_FLOAT_EQ(firmware, c.firmware);
        int serial = 0;
        ASSERT_TRUE(h.GetSerialNumber(serial));
        EXPECT_EQ(serial, c.serial);
        // The preset index ends at 0 for a DUX head and at 4 for the other families, e.g. case 5
        // (DUX006) expects 0 and case 1 (KEL200) expects 4.
        EXPECT_EQ(h.m_nPresetIndex, c.family == HEAD_FAMILY_DUX ? 0 : 4);
        h.Disconnect();
        // Once disconnected, the model string is no longer available.
        EXPECT_FALSE(h.GetModelString(model));
    }
}

TEST_F(HeadConnectTest, AnUnknownIdIsRefusedWithItsTextAndLeavesNoLine)
{
    // Each refused ID goes with the exact box text that names the rejected part of it.
    struct Case
    {
        const char* id;
        const char* shown;
    } cases[] = {
        {"ZOLKEL250VER1.02SN12345", "Incorrect ID received: KEL250\n"},
        {"ACMEKL200VER1.02SN12345", "Incorrect ID received: ACMEKL\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        emu.SetId(c.id);
        // One box per refused ID, answered OK; any other box fails the test.
        prompts.Expect(c.shown).Reply(IDOK);
        EXPECT_FALSE(head.Connect(kPort));
        EXPECT_FALSE(head.IsConnected());
        EXPECT_FALSE(head.IsOnline());
        // A refused ID also closes the port again, so no line is left open.
        EXPECT_FALSE(modem.IsOpen());
    }
    // The same head object connects once a known head answers.
    emu.SetId("ZOLKEL200VER1.02SN12345");
    // The same object that was refused twice connects once a known ID answers; refusal is not
    // latched.
    EXPECT_TRUE(head.Connect(kPort));

    // Heads made for the port list ask nothing.
    CHead quiet;
    // A quiet head gets no expected box, so the refused ID here must fail without asking anybody.
    quiet.SetQuiet(1);
    emu.SetId("ZOLKEL250VER1.02SN12345");
    // The head is disconnected first so the quiet head's attempt is not blocked by a port that is
    // still held.
    head.Disconnect();
    EXPECT_FALSE(quiet.Connect(kPort));
}

TEST_F(HeadConnectTest, ADuxHeadForAKelDocumentSaysSoOnceAndTakesTheFirstPreset)
{
    // A KEL document with preset 2 selected, as the head would have it before a DUX head answers.
    head.m_nFamily = HEAD_FAMILY_KEL;
    head.m_nPresetIndex = 2;
    emu.SetId("ZOLDUX100VER1.02SN12345");
    // A single box mentioning DUX is expected; answering OK lets the connect go on.
    prompts.Expect("DUX head").Reply(IDOK);
    ASSERT_TRUE(head.Connect(kPort));
    // A mismatched DUX head falls back to the first preset, whatever index the document held.
    EXPECT_EQ(head.m_nPresetIndex, 0);
    // Preset 0 ("DUX 70") is applied through the wait-box setters, and the current follows it.
    Commands sent = emu.Commands();
    // EE70 and VF50 carry preset 0's electron energy and focus voltage; the profile test confirms
    // the focus default of 50 for preset 0.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "EE70"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "VF50"), sent.end());
    EXPECT_FLOAT_EQ(head.m_fEmission, 0.05f);
    // No box is expected here, because the head's family is DUX by now.
    ASSERT_TRUE(head.Reconnect()); // now a DUX document: no second box
}

TEST_F(HeadConnectTest, ASilentIdIsTriedAgainAndDoesNotLatchTheHeadOffline)
{
    // Time-outs shrink to 5% of normal so each silent reply gives up quickly.
    TimeoutScale fast(0.05);
    // The first two ID? queries go unanswered and the third is answered, so exactly three ID?
    // commands are sent.
    emu.Silence("ID?", 2);
    ASSERT_TRUE(head.Connect(kPort));
    const Commands sent = emu.Commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ID?"), 3);

    // A head that never answers: three tries, then the DSR box; the same object connects later.
    head.Disconnect();
    ClearLog();
    // From here the head answers nothing, so every ID? try times out.
    emu.SetSilent(true);
    // After the third unanswered ID? the connect falls back to the DSR box; Cancel ends the
    // attempt.
    prompts.Expect("No KEL Head was detected at RS232 Port (DSR Low).").Reply(IDCANCEL);
    EXPECT_FALSE(head.Connect(kPort));
    // Four commands means MR0 followed by the three ID? tries, matching the start of the normal
    // sequence in the connect test.
    emu.WaitForCommands(4);
    const Commands tried = emu.Commands();
    EXPECT_EQ(std::count(tried.begin(), tried.end(), "ID?"), 3) << ::testing::PrintToString(tried);
    emu.SetSilent(false);
    // A head that once failed to identify connects normally once it answers, and queries work
    // again.
    EXPECT_TRUE(head.Connect(kPort));
    int v = 0;
    EXPECT_TRUE(head.QueryDI(v));
}

TEST_F(HeadConnectTest, DsrLowAsksBeforeAnyCommand)
{
    emu.SetDsr(false);
    // Retry shows the same box again, and Cancel then ends the connect.
    prompts.Expect("(DSR Low)").Reply(IDRETRY);
    prompts.Expect("(DSR Low)").Reply(IDCANCEL);
    EXPECT_FALSE(head.Connect(kPort));
    // With DSR low the connect stops before putting any command on the line.
    EXPECT_TRUE(emu.Commands().empty());

    // A quiet head only reports it.
    CHead quiet;
    quiet.SetQuiet(1);
    // The quiet head fails on low DSR with no box; none is expected.
    EXPECT_FALSE(quiet.Connect(kPort));
    emu.SetDsr(true);
    // When DSR comes back, the same quiet object connects.
    ASSERT_TRUE(quiet.Connect(kPort));
    EXPECT_TRUE(quiet.CheckHeadPresent());
}

// ---------------------------------------------------------------------------------------------
// Connect, disconnect, lost line

TEST_F(HeadConnectTest, ConnectDisconnectAndReconnect)
{
    // After the fixture's connect, the head has an open port, a status thread and the port it was
    // given.
    ConnectHead();
    EXPECT_TRUE(head.IsConnected());
    EXPECT_TRUE(head.IsOnline());
    EXPECT_TRUE(modem.IsOpen());
    EXPECT_NE(head.m_hStatusThread, nullptr);
    EXPECT_EQ(head.m_nPort, kPort);
    // Identification, the sensitivities, the filament, then the CEM this head has.
    EXPECT_EQ(emu.Commands(), (Commands{"MR0", "ID?", "SP?", "ST?", "FL?", "MO?", "MG?", "MV?"}));
    // The CEM flag is set by the connect sequence's last queries.
    EXPECT_TRUE(head.m_bCemPresent);

    // The log is cleared so only the disconnect's own traffic is checked below.
    ClearLog();
    EXPECT_TRUE(head.Disconnect());
    EXPECT_FALSE(head.IsConnected());
    EXPECT_FALSE(head.IsOnline());
    // Disconnect clears the status thread handle, so the thread has ended.
    EXPECT_EQ(head.m_hStatusThread, nullptr);
    EXPECT_FALSE(modem.IsOpen());
    // The status thread was woken by traffic on the line.
    emu.WaitForCommands(1);
    // The only thing disconnecting sends is the ER? that wakes the status thread.
    EXPECT_EQ(emu.Commands(), Commands{"ER?"});

    // Reconnect uses the stored port, which is set here before the call.
    head.m_nPort = kPort;
    EXPECT_TRUE(head.Reconnect());
    EXPECT_TRUE(head.IsOnline());
    EXPECT_TRUE(modem.IsOpen());
    // Reconnecting a head that is already online also succeeds and keeps it online.
    EXPECT_TRUE(head.Reconnect());
    EXPECT_TRUE(head.IsOnline());
    // No box was shown at any point of a clean connect, disconnect and reconnect.
    EXPECT_TRUE(prompts.Prompts().empty());
}

// The status thread's wake-up is the last thing a line says before its port closes (a port probe
// lets its line go this way); closing empties the transmit queue, so the port stays open until the
// wake-up went out whole: half a command would run into the next user's first one.
TEST_F(HeadConnectTest, LettingTheLineGoSendsItsLastCommandWholeFirst)
{
    ConnectHead();
    ClearLog();
    // Dropping RTS makes the emulated head hold off our CTS, so the wake-up command waits in the
    // transmit queue.
    modem.SetRts(false); // the head holds our CTS: what we send waits in the transmit queue
    ASSERT_TRUE(Eventually([&] { return head.GetComm()->IsCtsOn() == 0; }));
    // The test moves the fake clock itself, so the transmit wait sees only the time advanced
    // below.
    kel::testkit::FakeClock clock;
    std::atomic<bool> gone{false};
    // Disconnect runs on its own thread because it blocks until the queued wake-up has gone out.
    std::thread leaving(
        [&]
        {
            head.Disconnect();
            gone = true;
        });
    // Time moves in short steps once the threads wait, never as far as the transmit wait gives up
    // (2 s without progress).
    const auto step = [&]
    {
        // Each step first waits until disconnect has finished or at least one wait has settled on
        // the fake clock, then moves time by 20 ms.
        Eventually([&] { return gone || kel::SettledWaitCount() >= 1; });
        clock.Advance(20);
    };
    // At most 50 steps of 20 ms is 1 s, under the 2 s after which the transmit wait would give up,
    // so the port must still be open.
    for (int i = 0; i < 50 && modem.IsOpen(); ++i)
        step();
    EXPECT_TRUE(modem.IsOpen()) << "the port closed with its last command still queued";
    // Restoring RTS lets the queue drain, after which disconnect can close the port and finish.
    modem.SetRts(true);
    while (!gone)
        step();
    leaving.join();
    EXPECT_FALSE(modem.IsOpen());
    // The head received the wake-up whole, with its line ending.
    EXPECT_EQ(Received("ER?\r\n"), "ER?\r\n");
}

TEST_F(HeadConnectTest, ConnectOnAPortThatDoesNotOpenLeavesNoLine)
{
    // The emulator opens only kPort, so the next port fails to open and shows this box.
    prompts.Expect("Error Opening Com Port").Reply(IDOK);
    EXPECT_FALSE(head.Connect(kPort + 1));
    EXPECT_FALSE(head.IsConnected());
}

TEST_F(HeadConnectTest, ADroppedLineEndsTheStatusThreadAndLeavesTheHeadOffline)
{
    kel::testkit::ScopedHeadSettings program("KEL");
    // Notices are counted from before the connect, so any notice the drop causes is seen.
    LineLostNotices notices;
    ConnectHead();
    EXPECT_FALSE(head.IsLineLost());
    // The drop must produce exactly this box, answered OK.
    prompts.Expect("Line is disconnected!").Reply(IDOK);
    // Once the status thread waits on the line's events.
    ASSERT_TRUE(Eventually(
        [&]
        {
            DWORD mask = 0;
            head.GetComm()->GetPort()->GetEventMask(mask);
            return (mask & 0x3B) == 0x3B;
        }));
    // Dropping DSR is what the waiting status thread reacts to.
    ASSERT_TRUE(emu.SetDsr(false));
    ASSERT_TRUE(Eventually([&] { return !head.IsOnline(); }));
    EXPECT_FALSE(head.IsConnected());
    // The head's comm object is released once the line is found gone.
    EXPECT_EQ(head.GetComm(), nullptr);
    EXPECT_TRUE(head.IsLineLost());
    // The program hears of it once, after the user was told.
    ASSERT_TRUE(Eventually([&] { return notices.Count() == 1; }));
    // A plain box under the program's name.
    const std::vector<kel::PromptRequest> shown = prompts.Prompts();
    const auto box =
        std::find_if(shown.begin(), shown.end(),
                     [](const kel::PromptRequest& r) { return r.text == "Line is disconnected!"; });
    ASSERT_NE(box, shown.end());
    EXPECT_EQ(box->caption, "KEL");
    // The flags are plain MB_OK, with no icon or extra buttons.
    EXPECT_EQ(box->flags, UINT(MB_OK));

    ClearLog();
    int v = 0;
    float f = 0;
    // With the line lost, queries, measurements and the error check all fail without writing
    // anything, as the empty received text shows.
    EXPECT_FALSE(head.QueryDI(v));
    EXPECT_FALSE(head.MeasureTotalPressure(f));
    EXPECT_FALSE(head.CheckErrors());
    EXPECT_EQ(emu.Received(), "");

    // Disconnect after the thread ended only clears the flags.
    EXPECT_TRUE(head.Disconnect());
    EXPECT_EQ(emu.Received(), "");
    EXPECT_FALSE(modem.IsOpen());
    EXPECT_FALSE(head.IsLineLost());
    // Disconnect raises no second notice.
    EXPECT_EQ(notices.Count(), 1);

    emu.SetDsr(true);
    // Restoring DSR lets a normal connect succeed and queries work again.
    ConnectHead();
    EXPECT_TRUE(head.QueryDI(v));
}

// Holds the status thread's "Line is disconnected!" box open until the test lets it go, the way a
// user who has not clicked it yet does.
class HeldLineBox : public kel::IPromptService
{
public:
    // Installs itself as the prompt service and keeps the previous one to restore later.
    HeldLineBox() : m_previous(kel::SetPromptService(this)) {}
    // Releasing before restoring the previous service lets a thread still blocked in Prompt return
    // first.
    ~HeldLineBox() override
    {
        Release();
        kel::SetPromptService(m_previous);
    }

    // Blocks the caller, the status thread here, until Release is called, then answers OK.
    kel::PromptReply Prompt(const kel::PromptRequest& request) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        kel::PromptReply reply;
        // Cancel is the answer for any prompt that is not the expected one.
        reply.result = IDCANCEL;
        if (request.text.find("Line is disconnected!") == std::string::npos)
        {
            // An unexpected prompt fails the test and returns at once instead of blocking.
            ADD_FAILURE() << "unexpected prompt: " << request.text;
            return reply;
        }
        // Sets the flag and wakes WaitShown before this thread starts waiting for Release.
        m_shown = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
        reply.result = IDOK;
        return reply;
    }
    // Reports within 5 s whether the box has been shown; it returns false on time-out.
    bool WaitShown()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_shown; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // The service that was installed before this one, put back by the destructor.
    kel::IPromptService* m_previous;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both flags are read and written only under m_mutex.
    bool m_shown = false;
    bool m_released = false;
};

TEST_F(HeadConnectTest, DisconnectThatGivesUpOnTheStatusThreadLeavesItTheLine)
{
    ConnectHead();
    ASSERT_TRUE(Eventually(
        [&]
        {
            DWORD mask = 0;
            head.GetComm()->GetPort()->GetEventMask(mask);
            return (mask & 0x3B) == 0x3B;
        }));
    // The box is installed only after the thread's event wait is set up, so the drop reaches the
    // thread while it waits.
    HeldLineBox box;
    ASSERT_TRUE(emu.SetDsr(false));
    // Once shown, the status thread is stuck inside the box.
    ASSERT_TRUE(box.WaitShown());

    {
        // The thread sits in its box past the whole wait.
        TimeoutScale fast(0.01);
        // Disconnect still succeeds even though it gave up waiting for the thread.
        EXPECT_TRUE(head.Disconnect());
    }
    EXPECT_FALSE(head.IsConnected());
    EXPECT_EQ(head.m_hStatusThread, nullptr);
    // The port is left open because the status thread still owns it.
    EXPECT_TRUE(modem.IsOpen()) << "the line was closed under the status thread";

    // The box is answered: the thread still has a line to drop, and closes it.
    box.Release();
    bool closed = false;
    // Up to 1000 tries of 10 ms gives the thread about 10 s to close the port.
    for (int i = 0; i < 1000 && !closed; ++i)
    {
        closed = !modem.IsOpen();
        if (!closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed) << "the status thread never dropped its line";

    emu.SetDsr(true);
    ConnectHead();
    int v = 0;
    EXPECT_TRUE(head.QueryDI(v));
}

TEST_F(HeadConnectTest, ALineThatDroppedBeforeTheStatusThreadWaitedIsNoticedToo)
{
    prompts.Expect("Line is disconnected!").Reply(IDOK);
    // ST? is the fourth command of a connect (after MR0, ID? and SP?), so waiting for four
    // commands catches Connect at the point where its ST? is left unanswered.
    emu.Silence("ST?", 1); // hold Connect before it starts the status thread while the line drops
    TimeoutScale fast(0.05);
    std::thread drop(
        [&]
        {
            emu.WaitForCommands(4);
            emu.SetDsr(false);
        });
    // The silenced ST? may raise any number of status time-out boxes; each is cancelled.
    prompts.Expect("timed out during a status query").Reply(IDCANCEL).AnyTimes();
    // The connect's own result is not checked; only the end state below is.
    head.Connect(kPort);
    drop.join();
    // The drop that came before the thread waited still ends with the head disconnected.
    EXPECT_TRUE(Eventually([&] { return !head.IsConnected(); }));
}

TEST_F(HeadConnectTest, PollStatusReportsAnAnswerAndChecksANonZeroStatus)
{
    ConnectHead();
    int pending = -1;
    // Right after the connect nothing is pending, so 0 is reported.
    EXPECT_TRUE(head.PollStatus(pending));
    EXPECT_EQ(pending, 0);

    // Initialize makes the head send status bytes; waiting for 2 of them (up to 3000) means
    // PollStatus then sees one status pending.
    ASSERT_TRUE(head.Initialize());
    ASSERT_TRUE(head.WaitForBytes(2, 3000));
    ClearLog();
    EXPECT_TRUE(head.PollStatus(pending));
    EXPECT_EQ(pending, 1);
    EXPECT_TRUE(emu.Commands().empty()); // a status of 0 needs no check
}

// ---------------------------------------------------------------------------------------------
// Error status

struct ErrorCase
{
    // One CheckErrors scenario: the error group it sets, the bits in that group, the boxes in
    // order with their answers, the expected result, the commands sent, and an optional extra
    // check.
    const char* name;
    const char* group;
    int bits;
    std::vector<std::pair<const char*, int>> boxes; // text, answer, in order
    BOOL result;
    Commands sent;
    std::function<void(CHead&)> check;
};

TEST_F(HeadConnectTest, CheckErrorsShowsEachSetBitInOrder)
{
    ConnectHead();
    // Bits are shown highest first: 0xA0 is bits 7 and 5, so DET7 comes before DET5. Retry on DET5
    // reads ED? again and repeats both boxes, which is why ED? is sent twice. For 0xC0, Abort on
    // PS7 ends the check before bit 6 is shown.
    const ErrorCase cases[] = {
        {"no error", nullptr, 0, {}, 1, {"ER?"}, nullptr},
        {"ED 7 and 5: Retry then Ignore",
         "ED?",
         0xA0,
         {{"Error Code: DET7", IDIGNORE},
          {"Error Code: DET5", IDRETRY},
          {"Error Code: DET7", IDIGNORE},
          {"Error Code: DET5", IDIGNORE}},
         1,
         {"ER?", "ED?", "ED?"},
         nullptr},
        {"EP 7 Abort",
         "EP?",
         0xC0,
         {{"Error Code: PS7", IDABORT}},
         0,
         {"ER?", "EP?"},
         [](CHead& h)
         {
             EXPECT_TRUE(h.GetAbortFlag());
             EXPECT_FALSE(h.IsCemPresent());
         }},
        {"EM 6 keeps the CEM",
         "EM?",
         0x40,
         {{"Error Code: EM6", IDIGNORE}},
         1,
         {"ER?", "EM?"},
         [](CHead& h) { EXPECT_TRUE(h.IsCemPresent()); }},
        {"EM 7 has no CEM",
         "EM?",
         0x80,
         {{"Error Code: EM7", IDIGNORE}},
         1,
         {"ER?", "EM?"},
         [](CHead& h) { EXPECT_FALSE(h.IsCemPresent()); }},
        {"EQ 6 and 4",
         "EQ?",
         0x50,
         {{"Error Code: RF6", IDIGNORE}, {"Error Code: RF4", IDIGNORE}},
         1,
         {"ER?", "EQ?"},
         nullptr},
        {"EF 0 sets the filament flag",
         "EF?",
         0x01,
         {{"Error Code: FL0", IDIGNORE}},
         1,
         {"ER?", "EF?"},
         [](CHead& h)
         {
             EXPECT_TRUE(h.GetFilamentErrorFlag());
             EXPECT_FALSE(h.GetAbortFlag());
         }},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A separate prompt script per case, so one case's boxes cannot satisfy the next case's.
        kel::testkit::ScriptedPrompts local;
        for (const auto& [text, answer] : c.boxes)
            local.Expect(text).Reply(answer);
        // Only the case's own group gets its bits; every other group reads 0.
        for (const char* g : {"EP?", "ED?", "EQ?", "EM?", "EF?"})
            emu.SetErrorStatus(g, c.group && std::string(g) == c.group ? c.bits : 0);
        // The CEM is marked present before each case, so the EP and EM cases can show whether it
        // was cleared.
        head.m_bCemPresent = 1;
        ClearLog();
        EXPECT_EQ(head.CheckErrors(), c.result);
        EXPECT_EQ(emu.Commands(), c.sent);
        const std::vector<kel::PromptRequest> shown = local.Prompts();
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_NE(shown[i].text.find(c.boxes[i].first), std::string::npos) << shown[i].text;
            // Every error box uses the same Abort/Retry/Ignore buttons, with the error icon and
            // the second button as default.
            EXPECT_EQ(shown[i].flags, UINT(MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2));
        }
        if (c.check)
            c.check(head);
    }
    // All groups are cleared so later tests start with no errors.
    for (const char* g : {"EP?", "ED?", "EQ?", "EM?", "EF?"})
        emu.SetErrorStatus(g, 0);
}

TEST_F(HeadConnectTest, CheckErrorsGroupsRunInTheirOrderAndAbortEndsTheCheck)
{
    ConnectHead();
    // EF is set as well, but it is never queried: groups run EP, then ED, then EF, and the Abort
    // on ED ends the check first.
    emu.SetErrorStatus("EF?", 0x40);
    emu.SetErrorStatus("EP?", 0x40);
    emu.SetErrorStatus("ED?", 0x08);
    // 0x40 in EP gives PS6 and 0x08 in ED gives DET3.
    prompts.Expect("Error Code: PS6").Reply(IDIGNORE);
    prompts.Expect("Error Code: DET3").Reply(IDABORT);
    ClearLog();
    EXPECT_FALSE(head.CheckErrors());
    EXPECT_EQ(emu.Commands(), (Commands{"ER?", "EP?", "ED?"}));
    EXPECT_TRUE(head.GetAbortFlag());

    // The next check starts clean.
    for (const char* g : {"EP?", "ED?", "EF?"})
        emu.SetErrorStatus(g, 0);
    // The abort flag left by the last check is cleared when the next check starts.
    EXPECT_TRUE(head.CheckErrors());
    EXPECT_FALSE(head.GetAbortFlag());
}

TEST_F(HeadConnectTest, CheckErrorsTimeOutSetsTheFlagAndRetryAsksAgain)
{
    ConnectHead();
    TimeoutScale fast(0.02);
    // Exactly one ER? goes unanswered, so the time-out box appears once.
    emu.Silence("ER?", 1);
    prompts.Expect("timed out during a status query").Reply(IDRETRY);
    // Retry asks again and the second ER? is answered, so the check succeeds but the time-out flag
    // stays set.
    EXPECT_TRUE(head.CheckErrors());
    EXPECT_TRUE(head.GetStatusTimedOut());

    emu.Silence("ER?", 1);
    prompts.Expect("timed out during a status query").Reply(IDABORT);
    // Abort makes the check fail and sets the abort flag.
    EXPECT_FALSE(head.CheckErrors());
    EXPECT_TRUE(head.GetAbortFlag());

    emu.Silence("ER?", 1);
    prompts.Expect("timed out during a status query").Reply(IDIGNORE);
    ClearLog();
    // Ignore goes on to the next check rather than failing this one.
    EXPECT_TRUE(head.CheckErrors());
    // The status given up on before may still come: the line is put back in step first.
    EXPECT_EQ(emu.Commands(), (Commands{"ID?", "ER?"}));
}

TEST_F(HeadConnectTest, CommunicationGroupBitsMarkATimeOut)
{
    ConnectHead();
    emu.SetErrorStatus("EC?", 0x48); // bits 6 and 3
    prompts.Expect("Error Code: EC6").Reply(IDIGNORE);
    prompts.Expect("Error Code: EC3").Reply(IDIGNORE);
    // The status is handled through HandleEC directly; each EC bit gets its own box.
    EXPECT_TRUE(head.HandleEC(0));
    // Any EC bit shown sets the status time-out flag.
    EXPECT_TRUE(head.GetStatusTimedOut());
    emu.SetErrorStatus("EC?", 0);
}

TEST_F(HeadConnectTest, AnRfGroupBit7RunsTheRfCheckInsteadOfABox)
{
    ConnectHead();
    // Bit 7 of the RF group starts the RF check with no box shown.
    emu.SetErrorStatus("EQ?", 0x80);
    ClearLog();
    EXPECT_TRUE(head.CheckErrors());
    const Commands sent = emu.Commands();
    ASSERT_GE(sent.size(), 4u);
    // After ER? and EQ?, the RF check reads MF? and then starts at ML200.
    EXPECT_EQ(sent[2], "MF?");
    EXPECT_EQ(sent[3], "ML200");
    EXPECT_TRUE(prompts.Prompts().empty());
    emu.SetErrorStatus("EQ?", 0);
}

// ---------------------------------------------------------------------------------------------
// Asking the user

// Without the programs' policy (a worker, a test) nobody is asked: the head gives up at once.
TEST_F(HeadConnectTest, WithoutAnAskPolicyTheHeadAsksNobodyAndGivesUp)
{
    ConnectHead();
    // With no policy installed, every point that would ask the user gives up instead.
    CHead::SetAskPolicy(nullptr);
    TimeoutScale fast(0.02);
    int v = 0;
    float f = 0;
    // The cases run in order and share the head: the low DSR case disconnects, and the
    // unknown-head case after it restores DSR.
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        std::function<BOOL()> act;
        bool aborts; // a status check that ends as Abort does
    } cases[] = {
        // Headless, the box's default (Retry) would ask the silent head again for ever.
        {"status time-out", [&] { emu.Silence("ER?", 1); }, [&] { return head.CheckErrors(); }, true},
        {"error bit", [&] { emu.SetErrorStatus("EF?", 0x01); }, [&] { return head.CheckErrors(); }, true},
        {"unconfirmed setting", [&] { emu.SetEchoFault("NF", "2", 1); },
         [&] { return head.SetNoiseFloor(3); }, false},
        {"value out of range", [] {}, [&] { return head.SetXV(1, 0.0f); }, false},
        {"data time-out", [&] { emu.Silence("TP?", 1); }, [&] { return head.MeasureTotalPressure(f); },
         false},
        {"query time-out", [&] { emu.Silence("DI?", 1); }, [&] { return head.QueryDI(v); }, false},
        {"low DSR",
         [&]
         {
             head.Disconnect();
             emu.SetDsr(false);
         },
         [&] { return head.Connect(kPort); }, false},
        {"unknown head",
         [&]
         {
             emu.SetDsr(true);
             emu.SetId("ZOLKEL250VER1.02SN12345");
         },
         [&] { return head.Connect(kPort); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_FALSE(c.act());
        if (c.aborts)
        {
            EXPECT_TRUE(head.GetAbortFlag());
        }
        // The EF bit is cleared after each case, so the error-bit case does not leak into the
        // later ones.
        emu.SetErrorStatus("EF?", 0);
    }
    // No case showed a box, even though each one failed.
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(HeadConnectTest, AQuietHeadAsksNobodyWhateverPolicyIsInstalled)
{
    ConnectHead();
    TimeoutScale fast(0.02);
    int v = 0;
    {
        CHead::QuietScope quiet(head);
        EXPECT_TRUE(head.IsQuiet());
        emu.Silence("DI?", 1);
        // A query time-out on a quiet head fails with no box, even with the fixture's policy
        // installed.
        EXPECT_FALSE(head.QueryDI(v));
    }
    EXPECT_FALSE(head.IsQuiet());
    EXPECT_TRUE(prompts.Prompts().empty());
}

// ---------------------------------------------------------------------------------------------
// RF supply

std::vector<int> MlMasses(const Commands& sent)
{
    // Collects the number after each command that starts with ML (rfind at 0 tests the prefix),
    // e.g. ML350 gives 350, keeping the order sent.
    std::vector<int> masses;
    for (const std::string& c : sent)
        if (c.rfind("ML", 0) == 0)
            masses.push_back(std::atoi(c.c_str() + 2));
    return masses;
}

TEST_F(HeadConnectTest, RfCheckOnAHealthySupplyOnlyMovesUp)
{
    ConnectHead();
    ClearLog();
    EXPECT_TRUE(head.CheckRfSupply());
    const std::vector<int> masses = MlMasses(emu.Commands());
    // A healthy supply only steps upward through these four masses and then stops.
    EXPECT_EQ(masses, (std::vector<int>{200, 300, 350, 383}));
    // No result text is shown on a healthy supply.
    EXPECT_TRUE(dialogs.rfTexts.empty());
    // The progress box shows each mass as it is tried and goes down at the end.
    EXPECT_EQ(dialogs.rfProgress,
              (std::vector<std::string>{"200 AMU", "300 AMU", "350 AMU", "383 AMU", "closed"}));
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(HeadConnectTest, RfCheckBelowTheRangeShowsTheMassOnceUntilTheNextConnect)
{
    ConnectHead();
    // The check starts from an MF of 200, while the emulated supply fails above 150.
    emu.SetSetting("MF", "200");
    emu.SetRfLimit(150);
    dialogs.rfCheck = 1; // the user asks not to be told again
    EXPECT_TRUE(head.CheckRfSupply());
    ASSERT_EQ(dialogs.rfTexts.size(), 1u);
    ASSERT_FALSE(dialogs.rfProgress.empty());
    // The progress box has closed before the result text is shown.
    EXPECT_EQ(dialogs.rfProgress.back(), "closed") << "down before the result box";
    // The result text is the mass the search stopped at, followed by " AMU", and must be within 10
    // of the 150 limit.
    const int mass = std::atoi(dialogs.rfTexts[0].c_str());
    EXPECT_EQ(dialogs.rfTexts[0], std::to_string(mass) + " AMU");
    EXPECT_NEAR(mass, 150, 10);
    // The notice flag records that the user asked not to be told again.
    EXPECT_TRUE(head.m_bRfNotice);

    EXPECT_TRUE(head.CheckRfSupply());
    // The second check shows no new text while the flag is set.
    EXPECT_EQ(dialogs.rfTexts.size(), 1u);

    ASSERT_TRUE(head.Reconnect());
    // Reconnecting clears the flag, so the next connect can show the mass again.
    EXPECT_FALSE(head.m_bRfNotice);
}

TEST_F(HeadConnectTest, RfCheckEndsForEveryLimit)
{
    ConnectHead();
    // The limits range from above any tried mass down to 0; for each one the search must end
    // within 60 ML rounds.
    for (int limit : {1000, 199, 151, 60, 26, 12, 11, 10, 3, 0})
    {
        SCOPED_TRACE(limit);
        kel::testkit::ScriptedPrompts local;
        // A serious RF error box may appear for some limits, any number of times.
        local.Expect("A serious RF error has been detected.").Reply(IDOK).AnyTimes();
        emu.SetRfLimit(limit);
        emu.SetSetting("MF", "300");
        ClearLog();
        const BOOL ok = head.CheckRfSupply();
        const size_t rounds = MlMasses(emu.Commands()).size();
        EXPECT_LT(rounds, 60u);
        // The check succeeds exactly when no serious RF error box was shown.
        EXPECT_EQ(ok, local.Prompts().empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Wait boxes and the filament warning

TEST_F(HeadConnectTest, WaitBoxesNameTheirOperation)
{
    ConnectHead();
    // Each operation must show exactly one wait box with its own limit and mode, and either a text
    // resource id or a text containing the given words.
    struct Case
    {
        const char* name;
        std::function<BOOL(CHead&)> run;
        int limit, mode;
        UINT textId;
        const char* text;
    } cases[] = {
        {"initialize", [](CHead& h) { return h.InitializeWithProgress(); }, 20, 1, 109, ""},
        {"calibrate", [](CHead& h) { return h.CalibrateWithProgress(); }, 120, 1, 99, ""},
        {"CEM on", [](CHead& h) { return h.HighVoltageOnWithProgress(); }, 80, 1, 100, ""},
        {"CEM off", [](CHead& h) { return h.HighVoltageOffWithProgress(); }, 80, 1, 203, ""},
        {"degas", [](CHead& h) { return h.DegasWithProgress(); }, 400, 0, 0, "Degassing"},
        {"filament on", [](CHead& h) { return h.SwitchFilamentWithProgress(1); }, 80, 1, 0, "filament on"},
        {"filament off", [](CHead& h) { return h.SwitchFilamentWithProgress(0); }, 10, 1, 0, "filament off"},
        {"ion energy", [](CHead& h) { return h.SetIonEnergyWithProgress(0); }, 10, 1, 0, "ion energy"},
        {"electron energy", [](CHead& h) { return h.SetElectronEnergyWithProgress(35); }, 10, 1, 0,
         "Setting the electron impact\nionization energy"},
        {"focus", [](CHead& h) { return h.SetFocusVoltageWithProgress(80); }, 2, 1, 0,
         "Setting the plate focus voltage"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dialogs.waitBoxes.clear();
        EXPECT_TRUE(c.run(head));
        ASSERT_EQ(dialogs.waitBoxes.size(), 1u);
        const auto& box = dialogs.waitBoxes[0];
        EXPECT_EQ(box.limit, c.limit);
        EXPECT_EQ(box.mode, c.mode);
        EXPECT_EQ(box.textId, c.textId);
        EXPECT_NE(box.text.find(c.text), std::string::npos) << box.text;
        // The head is synced before the next operation starts.
        Sync();
    }
    // The setter cases leave their values on the head: ion energy 0, electron energy 35, focus 80.
    EXPECT_EQ(head.m_nIonEnergy, 0);
    EXPECT_EQ(head.m_nElectronEnergy, 35);
    EXPECT_EQ(head.m_nFocusVoltage, 80);
}

TEST_F(HeadConnectTest, FilamentWarningAnswers)
{
    ConnectHead();
    // Go on without the filament once, and stop warning.
    dialogs.filamentWarningResult = 100;
    dialogs.filamentWarningCheck = 1;
    EXPECT_TRUE(head.EnsureFilamentOn());
    EXPECT_EQ(dialogs.filamentWarnings, 1);
    EXPECT_TRUE(head.m_bSkipOnce);
    EXPECT_FALSE(head.m_bFilamentWarning);
    // The next call uses up the one-time skip without showing a box.
    EXPECT_TRUE(head.EnsureFilamentOn()); // the skip is used up
    EXPECT_FALSE(head.m_bSkipOnce);
    // With warnings off no box appears, so the count stays at 1.
    EXPECT_TRUE(head.EnsureFilamentOn()); // warnings are off
    EXPECT_EQ(dialogs.filamentWarnings, 1);

    // Refused: fails; OK: the filament goes on.
    head.m_bFilamentWarning = 1;
    dialogs.filamentWarningResult = IDCANCEL;
    dialogs.filamentWarningCheck = 0;
    // Cancel makes the call fail.
    EXPECT_FALSE(head.EnsureFilamentOn());
    dialogs.filamentWarningResult = IDOK;
    ClearLog();
    EXPECT_TRUE(head.EnsureFilamentOn());
    const Commands sent = emu.Commands();
    // OK switches the filament on with FL1.00.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "FL1.00"), sent.end());
    EXPECT_TRUE(head.m_bFilamentWarning);
    Sync();
    int on = 0;
    EXPECT_TRUE(head.IsFilamentOn(on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(head.EnsureFilamentOn());
    // With the filament on, no box appears; the three boxes were the first, the refused one and
    // the OK one.
    EXPECT_EQ(dialogs.filamentWarnings, 3);
}

TEST_F(HeadConnectTest, IonizerDialogShowsTheHeadsValuesAndAppliesTheChoice)
{
    ConnectHead();
    // These emulator values are what the dialog must show as the head's current settings.
    emu.SetSetting("VF", "85");
    emu.SetSetting("EE", "65");
    emu.SetSetting("IE", "1");
    HeadIonizerSettings shown;
    dialogs.ionizer = [&](HeadIonizerSettings& s)
    {
        shown = s;
        s.ionEnergy = 0;
        s.electronEnergy = 40;
        s.focusVoltage = 80;
        s.emission = 2.0f;
        s.filamentOn = 1;
        s.filamentWarning = 0;
        return IDOK;
    };
    ClearLog();
    ASSERT_TRUE(head.RunIonizerDialog());
    EXPECT_EQ(shown.focusVoltage, 85);
    EXPECT_EQ(shown.electronEnergy, 65);
    EXPECT_EQ(shown.ionEnergy, 1);
    // The defaults shown are the fixed ones: electron energy 70 and emission 1.0.
    EXPECT_EQ(shown.defaultElectronEnergy, 70);
    EXPECT_FLOAT_EQ(shown.defaultEmission, 1.0f);
    EXPECT_EQ(shown.filamentWarning, 1);
    // The dialog first reads FL, VF, EE and IE, then sends only the chosen values (IE0, EE40,
    // VF80, FL2.00), and then reads HV, ST and SP.
    EXPECT_EQ(emu.Commands(), (Commands{"MR0", "FL?", "VF?", "EE?", "IE?", "IE0", "EE40", "VF80", "FL2.00",
                                        "HV?", "ST?", "SP?"}));
    EXPECT_FLOAT_EQ(head.m_fEmission, 2.0f);
    EXPECT_FALSE(head.m_bFilamentWarning);
    EXPECT_EQ(head.m_nFocusVoltage, 80);

    // Cancel changes nothing on the head.
    dialogs.ionizer = [](HeadIonizerSettings&) { return IDCANCEL; };
    ClearLog();
    EXPECT_FALSE(head.RunIonizerDialog());
    // Cancel leaves only the reads; nothing is written to the head.
    EXPECT_EQ(emu.Commands(), (Commands{"MR0", "FL?", "VF?", "EE?", "IE?"}));
}

TEST_F(HeadConnectTest, DuxIonizerDialogAppliesTheChosenPreset)
{
    emu.SetId("ZOLDUX100VER1.02SN12345");
    ConnectHead();
    HeadDuxIonizerSettings shown;
    dialogs.duxIonizer = [&](HeadDuxIonizerSettings& s)
    {
        shown = s;
        // The dialog picks preset 3 with custom values; filament 1 here means off, which is sent
        // as FL0.0.
        s.presetIndex = 3;
        s.ionEnergy = 1;
        s.electronEnergy = 55;
        s.focusVoltage = 60;
        s.emission = 0.125f;
        s.filament = 1; // off
        return IDOK;
    };
    ClearLog();
    ASSERT_TRUE(head.RunIonizerDialog());
    // Preset 1's text lists its electron energy, focus voltage and emission current.
    EXPECT_STREQ(shown.presetText[1], "Electron energy 35 eV\nFocus voltage 50 V\nEmission current 0.050 mA");
    // The dialog opens on preset 0, the one chosen at connect.
    EXPECT_EQ(shown.presetIndex, 0);
    // The custom preset's fields start from its defaults, electron energy 70.
    EXPECT_EQ(shown.electronEnergy, 70); // the custom preset's defaults
    EXPECT_EQ(head.m_nPresetIndex, 3);
    EXPECT_FLOAT_EQ(head.m_fEmission, 0.125f);
    const Commands sent = emu.Commands();
    // Each chosen value is sent, together with XA4 and an XV? query.
    for (const char* c : {"IE1", "EE55", "VF60", "FL0.0", "XA4", "XV?"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), c), sent.end()) << c;
}

TEST_F(HeadConnectTest, InfoDialogIsFilledFromTheHead)
{
    ConnectHead();
    head.ShowInfoDialog();
    ASSERT_EQ(dialogs.infoDialogs, 1);
    // The info fields come from the connected KEL200 identity and its readings: emission formatted
    // to 2 decimals, RS to 4.
    EXPECT_STREQ(dialogs.info.model, "KEL200");
    EXPECT_STREQ(dialogs.info.firmware, "1.02");
    EXPECT_STREQ(dialogs.info.serialNumber, "12345");
    EXPECT_EQ(std::string(dialogs.info.partialSensitivity).rfind("Partial: ", 0), 0u);
    EXPECT_EQ(std::string(dialogs.info.totalSensitivity).rfind("Total: ", 0), 0u);
    EXPECT_STREQ(dialogs.info.emission, "0.00");
    EXPECT_STREQ(dialogs.info.rs, "1.0000");
    EXPECT_FALSE(dialogs.info.di.IsEmpty());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Profile

// The program's settings, fresh for each test.
class HeadProfileTest : public HeadTest
{
protected:
    // Fresh settings for each profile test, so values written in one test are not seen by another.
    kel::testkit::ScopedHeadSettings settings;
};

TEST_F(HeadProfileTest, ProfileGivesJovScaleAndDuxPresetsAndKeepsTheLastPort)
{
    // Written before the head is built, so its constructor reads them.
    settings.WriteInt("Debug", "JOVS", 10);
    settings.WriteInt("Debug", "JOVI", 0); // 0 keeps the default offset
    settings.WriteInt("DUX 35", "Focus", 40);
    settings.WriteString("DUX 35", "Emission", "0.25");

    OpenHead jov;
    EXPECT_EQ(jov.m_nJovS, 10);
    // A JOVI of 0 yields an offset of 1.
    EXPECT_EQ(jov.m_nJovI, 1);
    // Preset 1 is read from the "DUX 35" section: focus and emission come from the profile, while
    // electron energy keeps 35.
    EXPECT_EQ(jov.m_nPresetFocus[1], 40);
    EXPECT_FLOAT_EQ(jov.m_fPresetEmission[1], 0.25f);
    EXPECT_EQ(jov.m_nPresetElectron[1], 35);
    // Presets with no profile entries keep their defaults: focus 50 for preset 0 and emission 0.5
    // for preset 2.
    EXPECT_EQ(jov.m_nPresetFocus[0], 50);
    EXPECT_FLOAT_EQ(jov.m_fPresetEmission[2], 0.5f);

    emu.SetId("ZOLJOV100VER1.02SN12345");
    ASSERT_TRUE(jov.Connect(kPort));
    ClearLog();
    EXPECT_TRUE(jov.SetInitialMass(4));
    // The MI value 41 agrees with mass 4 × JOVS 10 + JOVI 1.
    EXPECT_EQ(emu.Commands().front(), "MI41");
    // A successful connect stores its port as the last one used.
    EXPECT_EQ(settings.GetInt("Last Port Used", "Com Port", -1), kPort);
}
