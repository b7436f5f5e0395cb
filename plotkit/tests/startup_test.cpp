// Library start: the top control block after InitTop, the device descriptor's screen metrics, the
// end calls and the version calls.
#include "PlotkitFixture.h"

#include <cstring>

namespace plotkit::test
{
namespace
{

using StartupTest = PlotkitTest;

TEST_F(StartupTest, InitTopFillsTheTopBlockAndRegistersTheClasses)
{
    EXPECT_EQ(top.initialised, 1);
    EXPECT_EQ(top.errorBoxesOn, 1);
    EXPECT_EQ(top.lineWidthScaling, 1);
    EXPECT_EQ(top.maintainAspect, 1); // default print options
    EXPECT_NE(top.clipRegion, nullptr);
    EXPECT_EQ(top.defaultFont.currentSize, 10);
    EXPECT_EQ(top.defaultFont.logFont.lfPitchAndFamily, 32);
    EXPECT_EQ(top.graphCursor, nullptr);             // the test host has no "chartcur"
    EXPECT_EQ(GetDevDesc()->defaultPrinterFound, 1); // the default printer is selected
    HDC info = CreatePrinterDC(0);
    EXPECT_NE(info, nullptr);
    DeleteDC(info);
    EXPECT_EQ(Lib().top, &top);
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(nullptr, "PgWin", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_TRUE(GetClassInfo(nullptr, "GrWin", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
}

TEST_F(StartupTest, ScreenMetricsFollowTheDescriptorRule)
{
    const DevDesc* dev = GetDevDesc();
    EXPECT_EQ(dev->screenWidth, 1024);
    EXPECT_EQ(dev->screenHeight, 768);
    EXPECT_EQ(dev->screenDpiX, 153); // 1024 x 96 / 640
    EXPECT_EQ(dev->screenDpiY, 153); // 768 x 96 / 480
    EXPECT_EQ(dev->libraryModule, GetModuleHandle(PLOTKIT_MODULE_NAME));

    DevDesc small{};
    SetScreenMetrics(small, 800, 599, 96, 96); // below 600 pixels high: the screen's own dpi
    EXPECT_EQ(small.screenDpiX, 96);
    EXPECT_EQ(small.screenDpiY, 96);
}

// A host built for another float type is told so and gets 0 back; the process goes on and no
// window class is registered.
TEST_F(StartupTest, WrongRealTypeFailsTheStartWithoutEndingTheProcess)
{
    UnregisterClass("PgWin", top.hostInstance);
    UnregisterClass("GrWin", top.hostInstance);
    TopDesc other{};
    other.realType = 8;
    other.hostInstance = top.hostInstance;
    other.errorBoxesOn = 1; // the host asks for the boxes before the start
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Library with wrong realtype FLOAT").Reply(IDYES);
    EXPECT_EQ(InitTop(&other, ChartPageWndProc, ChartGraphWndProc, 0), 0);
    EXPECT_EQ(WGGetLastError(), 69);
    EXPECT_EQ(other.initialised, 0);
    EXPECT_TRUE(exits.empty());
    WNDCLASS wc{};
    EXPECT_FALSE(GetClassInfo(top.hostInstance, "PgWin", &wc));
    EXPECT_FALSE(GetClassInfo(top.hostInstance, "GrWin", &wc));
    EXPECT_EQ(prompts.Prompts().size(), 1u);
}

TEST_F(StartupTest, AClassThatCannotBeRegisteredFailsTheStartQuietly)
{
    UnregisterClass("PgWin", top.hostInstance);
    UnregisterClass("GrWin", top.hostInstance);
    TopDesc other{};
    other.realType = PK_REAL_TYPE;
    other.hostInstance = top.hostInstance;
    kel::testkit::ScriptedPrompts prompts; // any message box fails the test
    EXPECT_EQ(InitTop(&other, nullptr, ChartGraphWndProc, 0), 0);
    EXPECT_EQ(InitTop(&other, ChartPageWndProc, nullptr, 0), 0);
    EXPECT_TRUE(exits.empty()); // the host decides what to do, the process goes on
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(StartupTest, TheDataTableClassIsRegisteredAtLoad)
{
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(Module(), "DataTab", &wc));
    EXPECT_EQ(wc.style, 2051u); // save bits, redraw on either size change
    EXPECT_EQ(wc.cbWndExtra, 40);
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_UPARROW));
    EXPECT_NE(wc.hIcon, nullptr);
    ASSERT_NE(wc.lpszMenuName, nullptr);
    EXPECT_STREQ(wc.lpszMenuName, "DATAMENU");
    LOGBRUSH brush{};
    ASSERT_EQ(GetObject(wc.hbrBackground, sizeof brush, &brush), static_cast<int>(sizeof brush));
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(brush.lbColor, WGGetRGBColor(1));
}

TEST_F(StartupTest, CleanupRunsOnceAndVersionCallsAnswer)
{
    Cleanup(&top, TRUE);
    EXPECT_EQ(top.initialised, 0);
    EXPECT_EQ(top.clipRegion, nullptr);
    Cleanup(&top, TRUE); // nothing left to do
    EXPECT_EQ(top.initialised, 0);

    int minor = 0;
    EXPECT_EQ(WGGetVersion(&minor), 2);
    EXPECT_EQ(minor, 53);
    EXPECT_STREQ(WGGetDate(), "Mar  1 2005");
    RemoteRecalcProc hook = [](GrDesc*, HDC, ObjDesc*, float) {};
    EXPECT_EQ(SetRemoteRecalc(hook), hook);
    EXPECT_EQ(InitDll(&top), &top);
}

} // namespace
} // namespace plotkit::test
