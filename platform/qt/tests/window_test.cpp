// The Qt backend end to end: surfaces, input encodings, the paint cycle, the merged event loop,
// popup menus, cursors and capture.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "KeyMap.h"
#include "QtDriver.h"

#include "testkit/FakeClock.h"
#include "testkit/Image.h"
#include "testkit/Screen.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "win32/uidriver.h"
#include "win32qt/QtBackend.h"
#include "windows.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using kel::testkit::UiTest;

namespace
{

// One message as RecordingProc saw it.
struct Seen
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A record shared by every window of the tests; SetUp clears it, and tests clear it again before
// the step they check.
std::vector<Seen> g_seen;
// The colour every WM_PAINT fills with; tests change it to tell a new paint from an old one.
COLORREF g_paintColor = RGB(255, 0, 0);
// The rcPaint of the last paint, which is the bounding box of the update region.
RECT g_lastPaint{};
// Counts WM_ACTIVATE for every window; it is kept out of g_seen and read only as a number.
int g_activates = 0;

bool Recorded(UINT message)
{
    // Keeps the erase, paint, key and mouse ranges, menu init, size, close, mouse leave and every
    // WM_APP message; anything else is not recorded.
    return message == WM_ERASEBKGND || message == WM_PAINT ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_INITMENUPOPUP ||
           message == WM_SIZE || message == WM_CLOSE || message == WM_MOUSELEAVE || message >= WM_APP;
}

// The window procedure of both test classes: it records messages, fills the whole client area on
// each paint, and refuses WM_CLOSE by returning 0, so the window stays.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Recorded(message))
        g_seen.push_back({hwnd, message, wParam, lParam});
    if (message == WM_ACTIVATE)
        ++g_activates;
    if (message == WM_PAINT)
    {
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND when erasing is due, so the erase is recorded after the
        // WM_PAINT that caused it, the order the paint-cycle test expects.
        HDC hdc = BeginPaint(hwnd, &ps);
        g_lastPaint = ps.rcPaint;
        HBRUSH brush = CreateSolidBrush(g_paintColor);
        RECT client;
        GetClientRect(hwnd, &client);
        // The whole client area is filled, but the paint DC is clipped, so only the update region
        // changes colour.
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_CLOSE)
        return 0; // the test decides
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Returns the first recorded entry for the message, from any window when hwnd is null; the pointer
// goes bad as soon as g_seen grows.
const Seen* Find(UINT message, HWND hwnd = nullptr)
{
    for (const Seen& s : g_seen)
        if (s.message == message && (!hwnd || s.hwnd == hwnd))
            return &s;
    return nullptr;
}

class QtWindowTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_seen.clear();
        g_paintColor = RGB(255, 0, 0);
        Register("KelTestPlain", 0);
        Register("KelTestDbl", CS_DBLCLKS);
        // Top is 200x150 at 100,100 with WS_CLIPCHILDREN; its child, id 7, sits at 10,20 and is
        // 80x60 in client coordinates.
        top = CreateWindowEx(0, "KelTestPlain", "Top", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100, 100, 200,
                             150, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(top, nullptr);
        child = CreateWindowEx(0, "KelTestPlain", "", WS_CHILD | WS_VISIBLE, 10, 20, 80, 60, top, (HMENU)7,
                               GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(child, nullptr);
        ShowWindow(top, SW_SHOW);
        // UpdateWindow sends the first paint at once, and the clear after it keeps creation and
        // first-paint messages out of every test's record.
        UpdateWindow(top);
        g_seen.clear();
    }
    void TearDown() override
    {
        // A test may already have destroyed top, so the guard avoids destroying a dead handle.
        if (IsWindow(top))
            DestroyWindow(top);
        UiTest::TearDown();
    }
    static void Register(const char* name, UINT style)
    {
        WNDCLASS wc{};
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
    // Maps a window handle to the Qt widget behind it; the cast assumes the backend's surface is a
    // QWidget.
    static QWidget* WidgetOf(HWND hwnd) { return static_cast<QWidget*>(kel::ui::GetSurface(hwnd)); }

    HWND top = nullptr;
    HWND child = nullptr;
};

TEST_F(QtWindowTest, WindowsGetWidgetsInTheirParentsWithTheirGeometry)
{
    QWidget* topWidget = WidgetOf(top);
    QWidget* childWidget = WidgetOf(child);
    ASSERT_NE(topWidget, nullptr);
    ASSERT_NE(childWidget, nullptr);
    EXPECT_TRUE(topWidget->isWindow());
    EXPECT_EQ(childWidget->parentWidget(), topWidget);
    EXPECT_EQ(childWidget->geometry(), QRect(10, 20, 80, 60));
    EXPECT_TRUE(childWidget->isVisible());
    EXPECT_EQ(topWidget->windowTitle(), QStringLiteral("Top"));

    // A single-byte title must reach the widget converted to UTF-8.
    SetWindowText(top, "Caf\xe9");
    EXPECT_EQ(topWidget->windowTitle(), QString::fromUtf8("Caf\xc3\xa9"));
    MoveWindow(child, 5, 6, 40, 30, TRUE);
    EXPECT_EQ(childWidget->geometry(), QRect(5, 6, 40, 30));
    EnableWindow(child, FALSE);
    EXPECT_FALSE(childWidget->isEnabled());
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(childWidget->isVisible());
}

// A child made without WS_VISIBLE under a window not yet shown stays hidden when that window is
// shown, on the screen as in its state (a bar the frame keeps hidden must not cover the toolbar).
TEST_F(QtWindowTest, AChildMadeHiddenStaysHiddenWhenItsParentIsShown)
{
    // A top-level window not yet shown, given one child without WS_VISIBLE and one with it.
    HWND later = CreateWindowEx(0, "KelTestPlain", "Later", WS_OVERLAPPEDWINDOW, 100, 100, 200, 150, nullptr,
                                nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(later, nullptr);
    HWND hidden = CreateWindowEx(0, "KelTestPlain", "", WS_CHILD, 0, 0, 80, 60, later, (HMENU)8,
                                 GetModuleHandle(nullptr), nullptr);
    HWND shown = CreateWindowEx(0, "KelTestPlain", "", WS_CHILD | WS_VISIBLE, 100, 0, 80, 60, later, (HMENU)9,
                                GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(shown, nullptr);
    ShowWindow(later, SW_SHOW);
    UpdateWindow(later);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(WidgetOf(hidden)->isVisible());
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_TRUE(WidgetOf(shown)->isVisible());
    // The hidden child shows only once it is shown itself.
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(WidgetOf(hidden)->isVisible());
    DestroyWindow(later);
}

TEST_F(QtWindowTest, MouseEventsArriveWithClientCoordinatesAndKeyFlags)
{
    QWidget* w = WidgetOf(child);
    // Events go straight to the child's widget; the Windows messages must carry client
    // coordinates, and MK_ flags built from both buttons and modifiers.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), w->mapToGlobal(QPointF(12, 7)),
                      Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(w, &press);
    // After a release no button is down, so wParam is only MK_CONTROL; the y of 70000 does not fit
    // the 16-bit lParam field.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-3, 70000), w->mapToGlobal(QPointF(-3, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(w, &release);
    // An angle delta of -240 is two notches down at 120 a notch.
    QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    ASSERT_TRUE(UiTest::PumpUntil([] { return Find(WM_MOUSEWHEEL) || Find(WM_MOUSEWHEEL, nullptr); }));

    const Seen* down = Find(WM_LBUTTONDOWN, child);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(GET_X_LPARAM(down->lParam), 12);
    EXPECT_EQ(GET_Y_LPARAM(down->lParam), 7);
    const Seen* up = Find(WM_LBUTTONUP, child);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->wParam, static_cast<WPARAM>(MK_CONTROL));
    EXPECT_EQ(GET_X_LPARAM(up->lParam), -3); // signed 16-bit fields
    // The y wraps as a signed 16-bit value: 70000 - 65536 = 4464.
    EXPECT_EQ(GET_Y_LPARAM(up->lParam), static_cast<short>(70000));
    const Seen* wheelMsg = Find(WM_MOUSEWHEEL);
    ASSERT_NE(wheelMsg, nullptr);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheelMsg->wParam), -240);
    const QPoint global = w->mapToGlobal(QPoint(5, 5));
    // Unlike the button messages, the wheel message carries screen coordinates.
    EXPECT_EQ(GET_X_LPARAM(wheelMsg->lParam), global.x()); // screen coordinates
    EXPECT_EQ(GET_Y_LPARAM(wheelMsg->lParam), global.y());

    // A window tracking the pointer hears when it leaves the top-level window, not a child of it.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, child, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    QEvent leave(QEvent::Leave);
    // Leaving only the child must not yet produce WM_MOUSELEAVE; leaving top does, and it goes to
    // the child that asked.
    QApplication::sendEvent(w, &leave);
    Pump();
    EXPECT_EQ(Find(WM_MOUSELEAVE), nullptr);
    QApplication::sendEvent(WidgetOf(top), &leave);
    ASSERT_TRUE(UiTest::PumpUntil([this] { return Find(WM_MOUSELEAVE, child) != nullptr; }));
}

// The same Qt double click comes out as WM_LBUTTONDOWN for a class without CS_DBLCLKS and as
// WM_LBUTTONDBLCLK for one with it.
TEST_F(QtWindowTest, DoubleClicksOnlyForClassesThatAskForThem)
{
    HWND dbl = CreateWindowEx(0, "KelTestDbl", "", WS_CHILD | WS_VISIBLE, 100, 20, 50, 50, top, nullptr,
                              GetModuleHandle(nullptr), nullptr);
    struct Case
    {
        HWND hwnd;
        UINT expected;
    } cases[] = {{child, WM_LBUTTONDOWN}, {dbl, WM_LBUTTONDBLCLK}};
    for (const Case& c : cases)
    {
        g_seen.clear();
        QWidget* w = WidgetOf(c.hwnd);
        // The child has no CS_DBLCLKS, the second window has it, and the first message recorded is
        // the one that counts.
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(3, 4), w->mapToGlobal(QPointF(3, 4)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &second);
        ASSERT_TRUE(UiTest::PumpUntil([] { return !g_seen.empty(); }));
        EXPECT_EQ(g_seen.front().message, c.expected);
        EXPECT_EQ(g_seen.front().hwnd, c.hwnd);
    }
}

TEST_F(QtWindowTest, KeysArriveAsVirtualKeysAndTranslateToCharacters)
{
    // Focus on the child, so the key messages go to it.
    SetFocus(child);
    QWidget* w = WidgetOf(child);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(w, &release);
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QString::fromUtf8("\xe2\x82\xac"));
    QApplication::sendEvent(w, &euro);
    QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QString());
    QApplication::sendEvent(w, &altF);
    // Waits for the last key's message, then pumps a little more so characters translated from the
    // earlier keys also arrive.
    ASSERT_TRUE(UiTest::PumpUntil([] { return Find(WM_SYSKEYDOWN) != nullptr; }));
    UiTest::Pump(20);

    const Seen* down = Find(WM_KEYDOWN, child);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(down->lParam & 0xFFFF, 1);            // repeat count
    EXPECT_EQ((down->lParam >> 16) & 0xFF, 0x1E);   // scan code
    EXPECT_EQ(down->lParam & (LPARAM(1) << 31), 0); // pressed
    const Seen* up = Find(WM_KEYUP, child);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(static_cast<DWORD>(up->lParam) >> 30, 3u); // previous state and transition set
    std::vector<WPARAM> chars;
    for (const Seen& s : g_seen)
        if (s.message == WM_CHAR)
            chars.push_back(s.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{'A', 0x80})); // the euro sign in cp1252
    const Seen* sys = Find(WM_SYSKEYDOWN, child);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->wParam, static_cast<WPARAM>('F'));
    // Bit 29 is the context bit that marks Alt held in a system key message.
    EXPECT_NE(sys->lParam & (LPARAM(1) << 29), 0); // Alt held
}

// Letters and digits map to their ASCII codes; the keypad flag picks numpad codes and scan codes;
// navigation keys and keypad Enter and Slash are extended; Backtab maps to Tab, and the shifted
// '!' maps to the '1' key.
TEST(QtKeyMap, QtKeysMapToWindowsVirtualKeys)
{
    struct Case
    {
        int key;
        bool keypad;
        UINT vk;
        UINT scan;
        bool extended;
    } cases[] = {
        {Qt::Key_Z, false, 'Z', 0x2C, false},
        {Qt::Key_7, false, '7', 0x08, false},
        {Qt::Key_7, true, VK_NUMPAD7, 0x47, false},
        {Qt::Key_F1, false, VK_F1, 0x3B, false},
        {Qt::Key_F12, false, VK_F12, 0x58, false},
        {Qt::Key_Left, false, VK_LEFT, 0x4B, true},
        {Qt::Key_Home, false, VK_HOME, 0x47, true},
        {Qt::Key_PageDown, false, VK_NEXT, 0x51, true},
        {Qt::Key_Delete, false, VK_DELETE, 0x53, true},
        {Qt::Key_Insert, false, VK_INSERT, 0x52, true},
        {Qt::Key_Return, false, VK_RETURN, 0x1C, false},
        {Qt::Key_Enter, true, VK_RETURN, 0x1C, true},
        {Qt::Key_Escape, false, VK_ESCAPE, 0x01, false},
        {Qt::Key_Backspace, false, VK_BACK, 0x0E, false},
        {Qt::Key_Tab, false, VK_TAB, 0x0F, false},
        {Qt::Key_Backtab, false, VK_TAB, 0x0F, false},
        {Qt::Key_Shift, false, VK_SHIFT, 0x2A, false},
        {Qt::Key_Control, false, VK_CONTROL, 0x1D, false},
        {Qt::Key_Alt, false, VK_MENU, 0x38, false},
        {Qt::Key_Plus, true, VK_ADD, 0x4E, false},
        {Qt::Key_Slash, true, VK_DIVIDE, 0x35, true},
        {Qt::Key_Exclam, false, '1', 0x02, false},
        {Qt::Key_Comma, false, VK_OEM_COMMA, 0x33, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const UINT vk = kel::qt::VirtualKeyFromQt(c.key, c.keypad);
        EXPECT_EQ(vk, c.vk);
        bool extended = false;
        EXPECT_EQ(kel::qt::ScanCodeOfVirtualKey(vk, c.keypad, &extended), c.scan);
        EXPECT_EQ(extended, c.extended);
    }
    // Repeats: count in the low word, previous state in bit 30.
    const auto lp = static_cast<DWORD>(kel::qt::KeyMessageLParam(VK_DOWN, false, 3, false, true, false));
    // The expected value packs a count of 3 in the low word, scan code 0x50 in bits 16-23, the
    // extended bit 24 and the previous-state bit 30.
    EXPECT_EQ(lp, 3u | (0x50u << 16) | (1u << 24) | (1u << 30));
}

TEST_F(QtWindowTest, PaintCycleErasesThenPaintsIntoTheBackingImage)
{
    // Let the first paints after showing settle, then repaint a part in another colour.
    UiTest::Pump(100);
    g_seen.clear();
    g_paintColor = RGB(0, 0, 255);
    RECT part{5, 5, 30, 25};
    // Erase is TRUE, so the paint must bring a WM_ERASEBKGND before any drawing.
    InvalidateRect(child, &part, TRUE);
    ASSERT_TRUE(UiTest::PumpUntil([] { return Find(WM_PAINT) != nullptr; }));
    // WM_PAINT comes from the queue; its BeginPaint sends WM_ERASEBKGND before anything is drawn.
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_PAINT);
    EXPECT_EQ(g_seen[0].hwnd, child);
    EXPECT_EQ(g_seen[1].message, WM_ERASEBKGND);
    EXPECT_EQ(g_lastPaint.left, 5);
    EXPECT_EQ(g_lastPaint.bottom, 25);

    // The paint DC is clipped to the update region: only the invalid part turned blue.
    HDC hdc = GetDC(child);
    ASSERT_NE(hdc, nullptr);
    // Right and bottom are exclusive: 29,24 lies inside {5,5,30,25} and 30,24 does not.
    EXPECT_EQ(GetPixel(hdc, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(hdc, 29, 24), RGB(0, 0, 255));
    EXPECT_NE(GetPixel(hdc, 30, 24), RGB(0, 0, 255));
    EXPECT_NE(GetPixel(hdc, 4, 5), RGB(0, 0, 255));
    ReleaseDC(child, hdc);

    // The widget shows the image: capture what is on screen and keep a screenshot.
    ASSERT_TRUE(UiTest::PumpUntil(
        [&] { return kel::testkit::CaptureWindow(top).Pixel(10 + 6, 20 + 6) == RGB(0, 0, 255); }));
    const kel::testkit::Image shot = kel::testkit::CaptureWindow(top);
    EXPECT_EQ(shot.width, 200);
    const kel::testkit::TempDir dir("kel-window-");
    const std::string path = (dir / "window.png").string();
    ASSERT_TRUE(kel::testkit::SavePng(shot, path));
    const kel::testkit::Image back = kel::testkit::LoadPng(path);
    // Saves and reloads a PNG and compares them with zero tolerance, so the image survives a round
    // trip unchanged.
    EXPECT_EQ(kel::testkit::CountDifferences(shot, back, 0), 0);
}

TEST_F(QtWindowTest, DrawingOutsidePaintShowsAfterReleaseDC)
{
    UiTest::Pump(30);
    HDC hdc = GetDC(child);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    RECT r{0, 0, 10, 10};
    FillRect(hdc, &r, green);
    ReleaseDC(child, hdc);
    DeleteObject(green);
    EXPECT_TRUE(
        UiTest::PumpUntil([&] { return kel::testkit::CaptureWindow(child).Pixel(9, 9) == RGB(0, 200, 0); }));
}

TEST_F(QtWindowTest, TwoSeparateInvalidRectanglesArePaintedAndFlushedAlone)
{
    // The child is on the screen in red, with nothing left to flush.
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        { return kel::testkit::ScreenImage(child).CountColor(RGB(255, 0, 0), 0, 0, 80, 60) == 80 * 60; }));
    // Flushes anything pending before the recorder starts, so only what follows is recorded.
    kel::qt::PresentNow();
    kel::testkit::FlushRecorder flushes;

    g_paintColor = RGB(0, 0, 255);
    const RECT a{5, 5, 20, 15}, b{40, 30, 60, 50};
    // No erase here, so only the paint's fill changes pixels; one paint covers the bounding box
    // 5,5 to 60,50, but the flush must carry the two rectangles on their own.
    InvalidateRect(child, &a, FALSE);
    InvalidateRect(child, &b, FALSE);
    // Nothing but the message loop runs: the paint comes, and its result reaches the screen.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !flushes.Of(child).empty(); }));
    EXPECT_EQ(g_lastPaint.left, 5);
    EXPECT_EQ(g_lastPaint.top, 5);
    EXPECT_EQ(g_lastPaint.right, 60);
    EXPECT_EQ(g_lastPaint.bottom, 50);
    // Whatever else were pending would go now: there is nothing.
    kel::qt::PresentNow();
    const std::vector<kel::testkit::Flush> seen = flushes.Flushes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, child);
    ASSERT_EQ(seen[0].rects.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const RECT& got = seen[0].rects[i];
        const RECT& want = i == 0 ? a : b;
        EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                    got.bottom == want.bottom)
            << i << ": " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }

    // On the screen the two rectangles turned blue; every other pixel, the gap between them too,
    // is as it was.
    const kel::testkit::Image shown = kel::testkit::ScreenImage(child);
    ASSERT_EQ(shown.width, 80);
    ASSERT_EQ(shown.height, 60);
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const bool inside = (x >= a.left && x < a.right && y >= a.top && y < a.bottom) ||
                                (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
            // Adding the bool counts each pixel whose colour does not match what its place calls
            // for.
            wrong += shown.Pixel(x, y) != (inside ? RGB(0, 0, 255) : RGB(255, 0, 0));
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(QtWindowTest, DrawingOfSeveralWindowsGoesToTheScreenInOneFrame)
{
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        { return kel::testkit::ScreenImage(child).CountColor(RGB(255, 0, 0), 0, 0, 80, 60) == 80 * 60; }));
    kel::qt::PresentNow();
    kel::testkit::FlushRecorder flushes;
    // Outside any paint, through DCs kept and never released, as a chart draws its samples.
    HDC onTop = GetDC(top);
    HDC onChild = GetDC(child);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    // Each pass fills one pixel on each window, through DCs held open: for top along y 5 from x
    // 100, for the child along y 50 from x 0.
    for (int i = 0; i < 10; ++i)
    {
        const RECT r{100 + i, 5, 101 + i, 6}, c{i, 50, i + 1, 51};
        FillRect(onTop, &r, green);
        FillRect(onChild, &c, green);
    }
    ASSERT_TRUE(UiTest::PumpUntil([&] { return flushes.Flushes().size() >= 2; }));
    kel::qt::PresentNow();
    const std::vector<kel::testkit::Flush> seen = flushes.Flushes();
    ASSERT_EQ(seen.size(), 2u);
    // Both windows' drawing must go out in the same frame, as separate flushes.
    EXPECT_EQ(seen[0].frame, seen[1].frame);
    EXPECT_NE(seen[0].hwnd, seen[1].hwnd);
    for (const kel::testkit::Flush& f : seen)
    {
        // The bounding box of what was drawn, nothing more.
        ASSERT_EQ(f.rects.size(), 1u);
        const RECT want = f.hwnd == top ? RECT{100, 5, 110, 6} : RECT{0, 50, 10, 51};
        EXPECT_EQ(f.rects[0].left, want.left);
        EXPECT_EQ(f.rects[0].top, want.top);
        EXPECT_EQ(f.rects[0].right, want.right);
        EXPECT_EQ(f.rects[0].bottom, want.bottom);
    }
    EXPECT_EQ(kel::testkit::ScreenImage(top).CountColor(RGB(0, 200, 0), 100, 5, 110, 6), 10);
    EXPECT_EQ(kel::testkit::ScreenImage(child).CountColor(RGB(0, 200, 0), 0, 50, 10, 51), 10);
    DeleteObject(green);
    ReleaseDC(child, onChild);
    ReleaseDC(top, onTop);
}

TEST_F(QtWindowTest, ALineDrawnAgainWhereItWasGivesTheScreenNothingNew)
{
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        { return kel::testkit::ScreenImage(child).CountColor(RGB(255, 0, 0), 0, 0, 80, 60) == 80 * 60; }));
    kel::qt::PresentNow();
    kel::testkit::FlushRecorder flushes;
    // A grid kept up to date as a chart keeps it: the same lines drawn once a second.
    HDC dc = GetDC(child);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, grey);
    auto grid = [&]
    {
        // Vertical lines at x 10, 30, 50 and 70, each 60 pixels, plus the horizontal one of 80;
        // LineTo leaves out the end point, and the 4 crossings count once: 4 * 60 + 80 - 4 = 316
        // grey pixels.
        for (int x = 10; x < 80; x += 20)
        {
            MoveToEx(dc, x, 0, nullptr);
            LineTo(dc, x, 60);
        }
        MoveToEx(dc, 0, 30, nullptr);
        LineTo(dc, 80, 30);
    };
    grid();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !flushes.Of(child).empty(); }));
    kel::qt::PresentNow();
    EXPECT_EQ(kel::testkit::ScreenImage(child).CountColor(RGB(128, 128, 128), 0, 0, 80, 60), 4 * 60 + 80 - 4);
    flushes.Clear();
    grid();
    kel::qt::PresentNow();
    // The same pixels drawn again must queue nothing for the screen.
    EXPECT_TRUE(flushes.Of(child).empty()) << "nothing changed";
    // One pixel of it painted over, then the grid again: that line goes to the screen.
    SetPixel(dc, 50, 20, RGB(0, 200, 0));
    kel::qt::PresentNow();
    flushes.Clear();
    grid();
    kel::qt::PresentNow();
    const std::vector<kel::testkit::Flush> seen = flushes.Of(child);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].rects.size(), 1u);
    // That line's box (a pixel more either side for the pen), not the grid's.
    EXPECT_LE(seen[0].rects[0].left, 50);
    EXPECT_GE(seen[0].rects[0].right, 51);
    EXPECT_LE(seen[0].rects[0].right - seen[0].rects[0].left, 3);
    EXPECT_EQ(kel::testkit::ScreenImage(child).Pixel(50, 20), RGB(128, 128, 128));
    SelectObject(dc, old);
    DeleteObject(grey);
    ReleaseDC(child, dc);
}

TEST_F(QtWindowTest, AWindowsPixelSerialMovesOnWhenAnythingMayHaveChangedThem)
{
    UiTest::Pump(30);
    HDC dc = GetDC(child);
    HDC other = GetDC(child);
    // A window DC has a non-zero serial, shared by every DC of the same window.
    uint64_t last = kel::WindowPixelsSerial(dc);
    EXPECT_NE(last, 0u);
    EXPECT_EQ(kel::WindowPixelsSerial(other), last) << "the window's, whichever DC asks";
    // True when the serial moved on since the last look.
    auto moved = [&]
    {
        const uint64_t now = kel::WindowPixelsSerial(dc);
        const bool changed = now != last;
        last = now;
        return changed;
    };
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, grey);
    auto line = [&]
    {
        MoveToEx(dc, 10, 0, nullptr);
        LineTo(dc, 10, 40);
    };
    line();
    EXPECT_TRUE(moved()) << "a line drawn";
    line();
    EXPECT_FALSE(moved()) << "the same line again changes nothing";
    SetPixel(other, 10, 5, RGB(0, 200, 0));
    EXPECT_TRUE(moved()) << "another DC of the window drew";
    line();
    EXPECT_TRUE(moved()) << "the line mended";
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    // A paint moves the serial even when it leaves the same pixels.
    EXPECT_TRUE(moved()) << "a paint";
    SetWindowPos(child, nullptr, 0, 0, 90, 70, SWP_NOMOVE | SWP_NOZORDER);
    UiTest::Pump(30);
    EXPECT_TRUE(moved()) << "a new size";
    SelectObject(dc, old);
    DeleteObject(grey);

    HDC topDc = GetDC(top);
    // Top's serial is its own, so it differs from the child's last value.
    EXPECT_NE(kel::WindowPixelsSerial(topDc), last) << "each window has its own";
    ReleaseDC(top, topDc);
    HDC memory = CreateCompatibleDC(dc);
    // A memory DC and a null DC both give 0, meaning no window's pixels.
    EXPECT_EQ(kel::WindowPixelsSerial(memory), 0u) << "no window's pixels";
    EXPECT_EQ(kel::WindowPixelsSerial(nullptr), 0u);
    DeleteDC(memory);
    ReleaseDC(child, other);
    ReleaseDC(child, dc);
}

TEST_F(QtWindowTest, FramesComeNoFasterThanTheDisplayRefreshes)
{
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        { return kel::testkit::ScreenImage(child).CountColor(RGB(255, 0, 0), 0, 0, 80, 60) == 80 * 60; }));
    kel::qt::PresentNow();
    kel::testkit::FlushRecorder flushes;
    HDC dc = GetDC(child);
    // Each pixel is drawn only after the one before has been flushed, so every draw asks for a new
    // frame.
    for (int i = 0; i < 4; ++i)
    {
        // Drawn as soon as the last drawing is on the screen.
        SetPixel(dc, i, 0, RGB(0, 200, 0));
        ASSERT_TRUE(UiTest::PumpUntil([&] { return flushes.Flushes().size() == size_t(i + 1); }));
    }
    ReleaseDC(child, dc);
    const std::vector<kel::testkit::Flush> seen = flushes.Flushes();
    // At 60 Hz a frame is about 16.7 ms, so flushes must lie at least 15.7 ms apart and in
    // consecutive frames.
    const double frameMs = 1000.0 / QGuiApplication::primaryScreen()->refreshRate();
    for (size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].frame, seen[i - 1].frame + 1);
        const std::chrono::duration<double, std::milli> apart = seen[i].at - seen[i - 1].at;
        EXPECT_GE(apart.count(), frameMs - 1) << i;
    }
}

TEST_F(QtWindowTest, DrawingUnderASiblingStaysUnderIt)
{
    // A sibling above the child covers its lower right part.
    g_paintColor = RGB(0, 0, 255);
    // Made after the child, so it is above it; it covers 50,40 to 110,80, overlapping the child's
    // 10,20 to 90,80 in a 40x40 square.
    HWND above = CreateWindowEx(0, "KelTestPlain", "", WS_CHILD | WS_VISIBLE, 50, 40, 60, 40, top, (HMENU)8,
                                GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(above, nullptr);
    UpdateWindow(above);
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        { return kel::testkit::ScreenImage(top).CountColor(RGB(0, 0, 255), 50, 40, 110, 80) == 60 * 40; }));
    kel::testkit::FlushRecorder flushes;
    // The child fills all of its client area, outside any paint.
    HDC dc = GetDC(child);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    const RECT all{0, 0, 80, 60};
    FillRect(dc, &all, green);
    ReleaseDC(child, dc);
    DeleteObject(green);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !flushes.Of(child).empty(); }));
    kel::qt::PresentNow();
    // On the screen (top's client coordinates) the child is green where it shows and the sibling
    // keeps its part.
    const kel::testkit::Image shown = kel::testkit::ScreenImage(top);
    // Of the child's 80 * 60 = 4800 pixels, 1600 lie under the sibling, so 3200 must show green.
    EXPECT_EQ(shown.CountColor(RGB(0, 200, 0), 10, 20, 90, 80), 80 * 60 - 40 * 40);
    EXPECT_EQ(shown.CountColor(RGB(0, 0, 255), 50, 40, 110, 80), 60 * 40);
}

// A parent with WS_CLIPCHILDREN leaves its children out of its paints, erasing too, and paints
// again where a child uncovers it by moving away.
TEST_F(QtWindowTest, AParentThatClipsChildrenPaintsAroundThemAndWhereOneMovesAway)
{
    UiTest::Pump(30);
    g_paintColor = RGB(0, 0, 255);
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    // The parent's own image: blue around the child (at 10, 20, 80 x 60), not under it.
    HDC dc = GetDC(top);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 95, 85), RGB(0, 0, 255));
    // These are the corners of the child's area, 10,20 and 89,79, which the parent's paint must
    // not touch.
    EXPECT_NE(GetPixel(dc, 10, 20), RGB(0, 0, 255));
    EXPECT_NE(GetPixel(dc, 89, 79), RGB(0, 0, 255));
    ReleaseDC(top, dc);
    // The child moves to the right, clear of where it was: the parent fills that place.
    MoveWindow(child, 100, 20, 80, 60, TRUE);
    EXPECT_TRUE(UiTest::PumpUntil(
        [&]
        {
            // Presenting on each try keeps the check from depending on when the flush happens to
            // run.
            kel::qt::PresentNow();
            return kel::testkit::ScreenImage(top).CountColor(RGB(0, 0, 255), 10, 20, 90, 80) == 80 * 60;
        }));
}

// GetMessage must keep Qt timers firing while it waits; the worker posts only after three ticks,
// so the post arrives only if those events run inside GetMessage.
TEST_F(QtWindowTest, GetMessageReturnsAWorkersPostWhileQtEventsFlow)
{
    std::atomic<int> ticks{0};
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++ticks; });
    busy.start(1);
    std::thread worker(
        [&]
        {
            while (ticks < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            PostMessage(top, WM_APP + 5, 11, 22);
        });
    MSG msg{};
    BOOL got = FALSE;
    while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0)
    {
        if (msg.message == WM_APP + 5)
            break;
        // Every other message is dispatched until the worker's message comes, which leaves the
        // loop through the break, not through GetMessage returning 0.
        DispatchMessage(&msg);
    }
    worker.join();
    EXPECT_GT(got, 0);
    EXPECT_EQ(msg.hwnd, top);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_GE(ticks.load(), 3);
}

TEST_F(QtWindowTest, UnderTheFakeClockAWaitOnAThreadEndsWhenTheThreadEnds)
{
    kel::testkit::FakeClock clock(1000);
    // Under the fake clock time stands still, so a 5000 ms time-out can only be reached if fake
    // time moves; both waits must end because the thread ended.
    for (const DWORD timeoutMs : {INFINITE, DWORD{5000}})
    {
        HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HANDLE worker = CreateThread(
            nullptr, 0, [](LPVOID event) -> DWORD { return WaitForSingleObject(event, INFINITE); }, go, 0,
            nullptr);
        ASSERT_NE(worker, nullptr);
        // Let the thread end only once the wait below runs the backend's events.
        QTimer::singleShot(0, [go] { SetEvent(go); });

        // A guard moves layer time if the wait hangs, so the test fails instead of hanging.
        std::mutex m;
        std::condition_variable cv;
        bool returned = false;
        bool unstuck = false;
        std::thread guard(
            [&]
            {
                std::unique_lock<std::mutex> lk(m);
                // After 30 s of real time the guard starts moving fake time 20 ms at a time, every
                // 10 ms, until the wait returns, and marks that it had to.
                if (cv.wait_for(lk, std::chrono::seconds(30), [&] { return returned; }))
                    return;
                unstuck = true;
                while (!returned)
                {
                    lk.unlock();
                    clock.Advance(20);
                    lk.lock();
                    cv.wait_for(lk, std::chrono::milliseconds(10), [&] { return returned; });
                }
            });
        DWORD r;
        // WAIT_OBJECT_0 + 1 means input is waiting: drain it and wait again; WAIT_OBJECT_0 is the
        // thread ending.
        while ((r = MsgWaitForMultipleObjects(1, &worker, FALSE, timeoutMs, QS_ALLINPUT)) == WAIT_OBJECT_0 + 1)
        {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
        }
        {
            std::lock_guard<std::mutex> lk(m);
            returned = true;
        }
        cv.notify_all();
        guard.join();
        EXPECT_EQ(r, WAIT_OBJECT_0) << timeoutMs;
        EXPECT_FALSE(unstuck) << timeoutMs << ": the wait saw the thread end only when layer time moved";
        // The clock must still read 1000, and it is set back in case the guard moved it, so the
        // next timeout starts clean.
        EXPECT_EQ(clock.Now(), 1000u) << timeoutMs;
        clock.Set(1000);
        CloseHandle(worker);
        CloseHandle(go);
    }
}

// The user-interface thread's wait ends for whichever comes first: a posted message, a signalled
// handle or its time-out; and a wait inside a handler run by an outer wait leaves the outer one its
// own time-out.
TEST_F(QtWindowTest, AWaitOnTheUiThreadEndsForAMessageAHandleOrItsTimeOut)
{
    MSG msg;
    // Queued messages are drained first, so none of them ends the first wait early.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    const auto since = [](std::chrono::steady_clock::time_point start)
    { return std::chrono::steady_clock::now() - start; };

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(since(start), std::chrono::milliseconds(30));

    // With no handles, WAIT_OBJECT_0 + 0 is the input result, so a post from another thread must
    // end an infinite wait with WAIT_OBJECT_0.
    std::thread poster([this] { PostMessage(top, WM_APP + 7, 1, 2); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_OBJECT_0));
    poster.join();
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);

    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([event] { SetEvent(event); });
    // With one handle, WAIT_OBJECT_0 means that handle was signalled.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    CloseHandle(event);

    DWORD inner = 0;
    // The inner wait runs from a Qt timer inside the outer wait and must time out after its own 20
    // ms without ending the outer one.
    QTimer::singleShot(0, [&] { inner = MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT); });
    start = std::chrono::steady_clock::now();
    DWORD outer;
    // Any other result drains the queue and waits again, and the outer loop ends only on
    // WAIT_TIMEOUT.
    while ((outer = MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_ALLINPUT)) != WAIT_TIMEOUT)
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    EXPECT_EQ(inner, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(outer, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(since(start), std::chrono::milliseconds(60));
}

TEST_F(QtWindowTest, PopupMenuReturnsTheChosenCommand)
{
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, "&Open\tCtrl+O");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 102, "&Gray");
    AppendMenu(menu, MF_STRING | MF_CHECKED, 103, "&Checked");
    QString seenTexts;
    bool grayDisabled = false;
    // The single-shot fires inside TrackPopupMenu's menu loop, where the Qt menu is the active
    // popup.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* qmenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                           ASSERT_NE(qmenu, nullptr);
                           QAction* target = nullptr;
                           for (QAction* a : qmenu->actions())
                           {
                               seenTexts += a->text() + QLatin1Char('|');
                               // Each action carries its command id in its data; the separator
                               // shows up as an action with empty text.
                               if (a->data().toUInt() == 102)
                                   grayDisabled = !a->isEnabled();
                               if (a->data().toUInt() == 103)
                                   target = a;
                           }
                           ASSERT_NE(target, nullptr);
                           EXPECT_TRUE(target->isChecked());
                           qmenu->setActiveAction(target);
                           // Return on the active action chooses it, and with TPM_RETURNCMD its
                           // id, 103, becomes TrackPopupMenu's result.
                           QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                           QApplication::sendEvent(qmenu, &enter);
                       });
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 150, 150, 0, top, nullptr);
    EXPECT_EQ(chosen, 103);
    EXPECT_EQ(seenTexts, QStringLiteral("&Open\tCtrl+O||&Gray|&Checked|"));
    EXPECT_TRUE(grayDisabled);
    // The owner must receive WM_INITMENUPOPUP before the menu shows.
    EXPECT_NE(Find(WM_INITMENUPOPUP, top), nullptr);
    DestroyMenu(menu);
}

TEST_F(QtWindowTest, CaptureGrabsTheMouseAndCursorsTakeTheirShapes)
{
    // Capture maps to Qt's mouse grab on the child's widget, and releasing it must leave no
    // grabber.
    SetCapture(child);
    EXPECT_EQ(QWidget::mouseGrabber(), WidgetOf(child));
    ReleaseCapture();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // The cast assumes the running driver is the Qt one.
    auto& driver = static_cast<kel::qt::QtDriver&>(kel::ui::GetDriver());
    struct Case
    {
        LPCSTR id;
        Qt::CursorShape shape;
    } cases[] = {{IDC_WAIT, Qt::WaitCursor},         {IDC_CROSS, Qt::CrossCursor},
                 {IDC_IBEAM, Qt::IBeamCursor},       {IDC_SIZEWE, Qt::SizeHorCursor},
                 {IDC_HAND, Qt::PointingHandCursor}, {IDC_NO, Qt::ForbiddenCursor},
                 {IDC_ARROW, Qt::ArrowCursor}};
    for (const Case& c : cases)
    {
        HCURSOR cursor = LoadCursor(nullptr, c.id);
        ASSERT_NE(cursor, nullptr);
        SetCursor(cursor);
        EXPECT_EQ(driver.CurrentCursorShape(), c.shape);
    }
}

TEST_F(QtWindowTest, UserResizeAndCloseBoxReachTheWindow)
{
    QWidget* w = WidgetOf(top);
    w->resize(260, 180);
    ASSERT_TRUE(UiTest::PumpUntil([] { return Find(WM_SIZE) != nullptr; }));
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 260);
    EXPECT_EQ(client.bottom, 180);
    const Seen* size = Find(WM_SIZE, top);
    ASSERT_NE(size, nullptr);
    // MAKELPARAM puts the client width in the low word and the height in the high word.
    EXPECT_EQ(size->lParam, MAKELPARAM(260, 180));

    // Closing from Qt must send WM_CLOSE, and because RecordingProc refuses it the window must
    // survive.
    w->close();
    EXPECT_NE(Find(WM_CLOSE, top), nullptr);
    EXPECT_TRUE(IsWindow(top)); // the window said no
}

TEST_F(QtWindowTest, ActivationBetweenTwoTopLevelsSettles)
{
    // A second top-level window to the right of top, so activation has two windows to move
    // between.
    HWND second = CreateWindowEx(0, "KelTestPlain", "Second", WS_OVERLAPPEDWINDOW, 320, 100, 200, 150,
                                 nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(second, nullptr);
    ShowWindow(second, SW_SHOW);
    // Activated by the program, then by the window system (a closing Qt prompt hands activation back
    // that way): either way both sides agree and the messages stop.
    const struct
    {
        const char* how;
        HWND target;
        bool byQt;
    } cases[] = {{"SetActiveWindow", top, false},
                 {"Qt", second, true},
                 {"SetActiveWindow", second, false},
                 {"Qt", top, true}};
    for (const auto& c : cases)
    {
        if (c.byQt)
            WidgetOf(c.target)->activateWindow();
        else
            SetActiveWindow(c.target);
        // After 100 ms to settle, the count must not move in the next 200 ms; a growing count
        // means activation bouncing between the windows.
        Pump(100);
        const int settled = g_activates;
        Pump(200);
        EXPECT_EQ(g_activates, settled) << c.how << ": activation keeps trading between the windows";
        EXPECT_EQ(GetActiveWindow(), c.target) << c.how;
        // Windows' active window and Qt's must agree on the target.
        EXPECT_EQ(QApplication::activeWindow(), WidgetOf(c.target)) << c.how;
    }
    DestroyWindow(second);
}

} // namespace
