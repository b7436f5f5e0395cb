// Single instance across processes, dropped files, help and shell, idle time.
#include <afxwin.h>
#include <htmlhelp.h>
#include <shellapi.h>

#include "testkit/FakeClock.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "widgetlib/Hyperlink.h"
#include "win32/instance.h"
#include "win32/shell.h"
#include "win32/uidriver.h"
#include "win32qt/QtBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using kel::testkit::UiTest;
namespace fs = std::filesystem;

// Environment variable that carries the frame's window class from the first process to the spawned
// peer.
constexpr char kPeerClassVar[] = "KEL_APPFW_PEER_CLASS";
// A cp1252 byte (e-acute) travels unchanged.
const std::string kHandedOver = "/data/scans/run \xE9 1.ana";

// Record of what RecordingProc saw, reset in SetUp before each test. afterFinish starts at 99 so
// that a 0 can only come from the query made after DragFinish.
struct Received
{
    std::vector<std::pair<ULONG_PTR, std::string>> copies;
    std::vector<std::string> dropped;
    std::vector<UINT> sizes;
    std::string truncated;
    POINT dropPoint{};
    BOOL dropInClient = FALSE;
    UINT afterFinish = 99;
};
Received g_received;

// Window procedure for every window MakeWindow creates. It records WM_COPYDATA and WM_DROPFILES
// into g_received and passes everything else to DefWindowProc.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The payload is copied by cbData rather than up to a NUL, because the sender counts no
        // terminator; the result compares equal to kHandedOver byte for byte.
        g_received.copies.emplace_back(cds->dwData,
                                       std::string(static_cast<const char*>(cds->lpData), cds->cbData));
        // The peer asserts this TRUE as the result of its SendMessage.
        return TRUE;
    }
    if (msg == WM_DROPFILES)
    {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i)
        {
            char name[MAX_PATH] = {};
            DragQueryFile(drop, i, name, sizeof name);
            g_received.dropped.push_back(name);
            // With a null buffer the call returns the name length without the terminator; for
            // example "/tmp/a.ana" gives 10.
            g_received.sizes.push_back(DragQueryFile(drop, i, nullptr, 0));
        }
        // A 5-byte buffer holds four characters plus NUL, so the first name comes back cut to
        // "/tmp".
        char small[5] = {};
        DragQueryFile(drop, 0, small, sizeof small);
        g_received.truncated = small;
        g_received.dropInClient = DragQueryPoint(drop, &g_received.dropPoint);
        DragFinish(drop);
        // Asked again after DragFinish, the released handle yields a count of 0.
        g_received.afterFinish = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// RegisterClass's result is not checked, so a class name such as KelDropFrame that an earlier test
// already registered is simply reused by CreateWindowEx.
HWND MakeWindow(const std::string& cls, const char* title, DWORD style, HWND parent = nullptr, int x = 40,
                int y = 40, int cx = 300, int cy = 200)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = cls.c_str();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    return CreateWindowEx(0, cls.c_str(), title, style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

class ServicesTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_received = Received{};
    }
};

// ---- Single instance ---------------------------------------------------------------------------------

// The second process of the test below, which starts this program again to run it; CTest does not
// list the PeerProcess suite. Run by hand without a first instance, it has nothing to do.
using PeerProcess = ServicesTest;

// Finds the first instance's frame by class and title, restores it, and hands over kHandedOver
// with dwData 7.
TEST_F(PeerProcess, HandsItsFileToTheRunningInstance)
{
    const char* cls = std::getenv(kPeerClassVar);
    if (!cls)
        GTEST_SKIP() << "runs only as the second process of ServicesTest.SecondProcessHandsItsFileToTheFirstThroughTheLocalSocket";
    // A wrong title finds nothing, which shows that the lookup matches on the title as well as the
    // class.
    EXPECT_EQ(nullptr, FindWindow(cls, "another title"));
    HWND other = FindWindow(cls, "First instance");
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(other, FindWindow(cls, nullptr)); // the same stand-in
    char title[64] = {};
    GetWindowText(other, title, sizeof title);
    EXPECT_STREQ("First instance", title);
    SetForegroundWindow(other);
    ShowWindow(other, SW_RESTORE);
    // The size excludes the terminator, matching the receiver's length-based copy.
    COPYDATASTRUCT cds{7, static_cast<DWORD>(kHandedOver.size()), const_cast<char*>(kHandedOver.data())};
    EXPECT_EQ(TRUE, SendMessage(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
}

TEST_F(ServicesTest, SecondProcessHandsItsFileToTheFirstThroughTheLocalSocket)
{
    // The process id in the class name keeps two runs of this suite on one machine from finding
    // each other's frame.
    const std::string cls = "KelAppfwFrame" + std::to_string(getpid());
    HWND frame = MakeWindow(cls, "First instance", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(nullptr, frame);
    // The frame starts minimized, so the final IsIconic and GetActiveWindow checks show that the
    // peer restored and activated it.
    ShowWindow(frame, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(frame));

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // The inherited environment is copied whole and one variable is added; that variable tells the
    // child which class to look for, and without it the child's test skips.
    env.push_back(std::string(kPeerClassVar) + "=" + cls);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child is this same test binary, found through /proc/self/exe, and the filter makes it
    // run only the peer test.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PeerProcess.HandsItsFileToTheRunningInstance";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()));

    int status = -1;
    // The child's SendMessage gets its TRUE from RecordingProc in this process. waitpid is
    // therefore polled with WNOHANG between message pumps, so this process keeps dispatching while
    // it waits, for up to 60000 ms.
    const bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
    if (!ended)
    {
        // On timeout the child is killed and reaped before the assertion fails, so no stray
        // process outlives the test.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    // Exit status 0 means every gtest check inside the child passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second instance's checks failed";
    ASSERT_EQ(1u, g_received.copies.size());
    EXPECT_EQ(7u, g_received.copies[0].first);
    EXPECT_EQ(kHandedOver, g_received.copies[0].second);
    // Brought forward by the second instance.
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_EQ(frame, GetActiveWindow());
}

TEST_F(ServicesTest, FindWindowOfAClassNobodyServesFindsNothing)
{
    EXPECT_EQ(nullptr, FindWindow("KelNobodyServesThis", nullptr));
    // A class given as an integer atom instead of a string also finds nothing.
    EXPECT_EQ(nullptr, FindWindow(MAKEINTRESOURCE(0xC123), nullptr));
}

TEST_F(ServicesTest, ServingAClassReplacesASocketLeftByAProcessThatDied)
{
    const std::string cls = "KelStaleFrame" + std::to_string(getpid());
    const std::string path = kel::ui::WindowClassSocketPath(cls);
    ASSERT_FALSE(path.empty());
    {
        // A socket file nobody listens on any more.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        // bind creates the socket file. Closing without unlinking leaves the file behind with no
        // listener, as a process that died would.
        ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
        close(fd);
    }
    // Serving has to succeed despite the leftover file, and repeating the call still returns true.
    EXPECT_TRUE(kel::ui::ServeWindowClass(cls));
    EXPECT_TRUE(kel::ui::ServeWindowClass(cls)); // idempotent
    kel::ui::StopServingWindowClasses();
    // Stopping removes the socket file from disk.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ServicesTest, SocketNamesFollowTheClassCaseInsensitivelyAndFitAnAddress)
{
    EXPECT_EQ(kel::ui::WindowClassSocketPath("ZolFrame"), kel::ui::WindowClassSocketPath("zolframe"));
    // A slash is not copied into the name, so "A/B" cannot form a subdirectory, yet it still
    // differs from "A_B".
    EXPECT_NE(kel::ui::WindowClassSocketPath("A/B"), kel::ui::WindowClassSocketPath("A_B"));
    EXPECT_EQ(std::string::npos, kel::ui::WindowClassSocketPath("A/B").find("A/B"));
    // Class names of 200 characters still give a path shorter than sun_path. Names that differ
    // only in their last character stay distinct, so long names are not simply cut off.
    const std::string longA = kel::ui::WindowClassSocketPath(std::string(200, 'A'));
    const std::string longB = kel::ui::WindowClassSocketPath(std::string(199, 'A') + "B");
    EXPECT_LT(longA.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(longA, longB);
    EXPECT_EQ("", kel::ui::WindowClassSocketPath(""));
}

// ---- Dropped files --------------------------------------------------------------------------------------

TEST_F(ServicesTest, FilesDroppedOnAChildOfAnAcceptingWindowArriveAsWmDropFiles)
{
    // The child sits at (20,30) in the frame's client area, so the drop at (5,6) on the child is
    // reported to the frame as (25,36).
    HWND frame = MakeWindow("KelDropFrame", "Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = MakeWindow("KelDropChild", "", WS_CHILD | WS_VISIBLE, frame, 20, 30, 100, 80);
    ASSERT_TRUE(frame && child);
    // Only the frame accepts files; the drop aimed at the child reaches this accepting ancestor.
    DragAcceptFiles(frame, TRUE);
    EXPECT_TRUE(GetWindowLong(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    // The UTF-8 é arrives as one cp1252 byte, so the second name "/tmp/b é.ana" measures 7 + 1 + 4
    // = 12.
    ASSERT_TRUE(kel::qt::SimulateFileDrop(child, POINT{5, 6}, {"/tmp/a.ana", "/tmp/b \xC3\xA9.ana"}));
    ASSERT_TRUE(PumpUntil([] { return !g_received.dropped.empty(); }));
    EXPECT_EQ((std::vector<std::string>{"/tmp/a.ana", "/tmp/b \xE9.ana"}), g_received.dropped);
    EXPECT_EQ((std::vector<UINT>{10, 12}), g_received.sizes);
    EXPECT_EQ("/tmp", g_received.truncated);
    EXPECT_TRUE(g_received.dropInClient);
    EXPECT_EQ(25, g_received.dropPoint.x); // in the frame's client coordinates
    EXPECT_EQ(36, g_received.dropPoint.y);
    EXPECT_EQ(0u, g_received.afterFinish); // the handle is gone
}

TEST_F(ServicesTest, DropsAreRefusedWhereNoWindowAcceptsThemOrNoNameFits)
{
    HWND frame = MakeWindow("KelDropFrame", "Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(nullptr, frame);
    // Detach runs before the CWnd is destroyed, so its destructor does not destroy the window it
    // borrowed.
    CWnd wnd;
    wnd.Attach(frame);
    wnd.DragAcceptFiles(TRUE);
    // A name cp1252 cannot hold is left out rather than mangled.
    EXPECT_FALSE(kel::qt::SimulateFileDrop(frame, POINT{5, 5}, {"/tmp/\xE6\x97\xA5.ana"}));
    wnd.DragAcceptFiles(FALSE);
    EXPECT_FALSE(GetWindowLong(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_FALSE(kel::qt::SimulateFileDrop(frame, POINT{5, 5}, {"/tmp/a.ana"}));
    wnd.Detach();
    // Pumping before the check lets any late posted drop show up in dropped.
    Pump();
    EXPECT_TRUE(g_received.dropped.empty());
    // A handle that was never issued counts 0 files, and a null handle with a null point gives
    // FALSE.
    EXPECT_EQ(0u, DragQueryFile(reinterpret_cast<HDROP>(0x1234), 0xFFFFFFFF, nullptr, 0));
    EXPECT_FALSE(DragQueryPoint(nullptr, nullptr));
}

// ---- Help and shell ---------------------------------------------------------------------------------

class HelpTest : public ServicesTest
{
protected:
    // Makes kelHlp.chm a plain file and unpacked.chm a folder holding the topic. It swaps in a URL
    // opener that records each request and answers opens_; TearDown puts the previous opener back.
    void SetUp() override
    {
        ServicesTest::SetUp();
        fs::create_directories(dir_ / "unpacked.chm" / "html");
        std::ofstream(dir_ / "kelHlp.chm") << "help";
        std::ofstream(dir_ / "unpacked.chm" / "html" / "NewFeatures.htm") << "<html></html>";
        previous_ = kel::SetUrlOpener(
            [this](const std::string& url)
            {
                opened_.push_back(url);
                return opens_;
            });
    }
    void TearDown() override
    {
        kel::SetUrlOpener(previous_);
        ServicesTest::TearDown();
    }
    // A member, so it is destroyed after TearDown has restored the opener.
    kel::testkit::TempDir dir_{"kel-help-"};
    std::vector<std::string> opened_;
    BOOL opens_ = TRUE;
    kel::UrlOpener previous_;
};

TEST_F(HelpTest, HelpFilesOpenWithTheDesktopsHandler)
{
    const std::string chm = (dir_ / "kelHlp.chm").string();
    // Built the way a Windows program glues a folder and a name.
    const std::string backslashed = dir_.path().string() + "\\kelHlp.chm::/html/NewFeatures.htm";
    // For a plain .chm the whole file is handed to the opener and the "::/topic" part is dropped.
    // The same holds for the backslash-joined path and for WinHelp, which gives the three chm
    // entries checked below.
    EXPECT_EQ(GetDesktopWindow(),
              HtmlHelp(nullptr, (chm + "::/html/NewFeatures.htm").c_str(), HH_DISPLAY_TOPIC, 0));
    EXPECT_NE(nullptr, HtmlHelp(nullptr, backslashed.c_str(), HH_HELP_CONTEXT, 0x40004));
    EXPECT_TRUE(WinHelp(nullptr, chm.c_str(), HELP_CONTEXT, 0x40004));
    // An unpacked help file shows the topic itself.
    const std::string folder = (dir_ / "unpacked.chm").string();
    EXPECT_NE(nullptr,
              HtmlHelp(nullptr, (folder + "::/html/NewFeatures.htm>main").c_str(), HH_DISPLAY_TOPIC, 0));
    EXPECT_EQ((std::vector<std::string>{chm, chm, chm, folder + "/html/NewFeatures.htm"}), opened_);
    // Nothing to open or close.
    EXPECT_EQ(nullptr, HtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0));
    EXPECT_TRUE(WinHelp(nullptr, chm.c_str(), HELP_QUIT, 0));
    // HH_CLOSE_ALL and HELP_QUIT opened nothing, so the count stays at 4.
    EXPECT_EQ(4u, opened_.size());
}

TEST_F(HelpTest, AMissingHelpFileIsNamedInAMessage)
{
    kel::testkit::ScriptedPrompts prompts;
    const std::string missing = (dir_ / "missing.chm").string();
    // Each of the two calls shows one message naming the quoted missing path, answered with IDOK;
    // the opener is never reached.
    prompts.Expect("\"" + missing + "\"").Reply(IDOK).Times(2);
    EXPECT_EQ(nullptr, HtmlHelp(nullptr, (missing + "::/html/NewFeatures.htm").c_str(), HH_DISPLAY_TOPIC, 0));
    EXPECT_FALSE(WinHelp(nullptr, missing.c_str(), HELP_FINDER, 0));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(HelpTest, ShellExecuteOpensFilesThroughTheOpener)
{
    const std::string file = (dir_ / "kelHlp.chm").string();
    SHELLEXECUTEINFO sei{};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = "open";
    sei.lpFile = file.c_str();
    sei.nShow = SW_SHOWNORMAL;
    EXPECT_TRUE(ShellExecuteEx(&sei));
    // A value above 32 is the ShellExecute convention for success.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(sei.hInstApp), 32u);
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(
                  ShellExecute(nullptr, nullptr, "https://example.org/", nullptr, nullptr, SW_SHOW)),
              32u);
    // The URL reaches the opener as given.
    EXPECT_EQ((std::vector<std::string>{file, "https://example.org/"}), opened_);

    // Another verb, or a handler that fails, is reported as a failure.
    EXPECT_LE(
        reinterpret_cast<ULONG_PTR>(ShellExecute(nullptr, "print", file.c_str(), nullptr, nullptr, SW_SHOW)),
        32u);
    opens_ = FALSE;
    EXPECT_FALSE(ShellExecuteEx(&sei));
    EXPECT_EQ(static_cast<ULONG_PTR>(SE_ERR_NOASSOC), reinterpret_cast<ULONG_PTR>(sei.hInstApp));
    // The "print" call never reached the opener. Only the failing ShellExecuteEx added an entry,
    // giving file, URL, file.
    EXPECT_EQ(3u, opened_.size());
}

// ---- Idle time --------------------------------------------------------------------------------------

TEST_F(ServicesTest, LastInputTimeMovesWithInputOnly)
{
    // The fake clock starts at 100000 ticks and moves only through Advance, so tick values are
    // exact.
    kel::testkit::FakeClock clock(100000);
    HWND frame = MakeWindow("KelInputFrame", "Input", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(nullptr, frame);
    // Posting real input stamps the last input time with the current tick.
    kel::ui::PostInput(MSG{frame, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4), 0, {}});
    LASTINPUTINFO lii{sizeof lii, 0};
    ASSERT_TRUE(GetLastInputInfo(&lii));
    EXPECT_EQ(GetTickCount(), lii.dwTime);

    const DWORD before = lii.dwTime;
    clock.Advance(5000);
    // A timer and a text change are not input, so dwTime stays put across the 5000-tick advance.
    PostMessage(frame, WM_TIMER, 1, 0); // not input
    SendMessage(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
    ASSERT_TRUE(GetLastInputInfo(&lii));
    EXPECT_EQ(before, lii.dwTime);

    kel::ui::PostInput(MSG{frame, WM_KEYDOWN, VK_SPACE, 1, 0, {}});
    ASSERT_TRUE(GetLastInputInfo(&lii));
    // The keystroke comes after Advance(5000), so dwTime becomes before + 5000.
    EXPECT_EQ(before + 5000, lii.dwTime);
    EXPECT_FALSE(GetLastInputInfo(nullptr));
}

} // namespace
