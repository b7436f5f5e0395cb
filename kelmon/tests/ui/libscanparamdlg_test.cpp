// The library's scan parameter dialog: opened with the library display's mass range, Apply checking
// the fields and telling the main window, the library taking the new range, greying, hiding and
// destroying.
#include "analysis/Library.h"
#include "dialogs/LibScanParameterDlg.h"
#include "foundation/AppUiState.h"
#include "KelMessages.h"
#include "model/AnalogData.h"

#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"

#include <gtest/gtest.h>
#include "windows.h"

#include <vector>

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

namespace
{

// Collects each WM_KEL_PARAMSCHANGED that the test main window receives. SetUp empties it, so a
// non-empty vector in a test means the dialog's Apply reached the main window during that test.
std::vector<UINT> g_notices;

// Records only the parameters-changed message and still hands every message, that one included, to
// DefWindowProc, so the window otherwise behaves as an ordinary top-level window.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEL_PARAMSCHANGED)
        g_notices.push_back(msg);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class LibScanParameterDlgTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_notices.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "KelLibTestMain";
        // The return is ignored: in later tests the class is already registered, with the same
        // procedure, and CreateWindowEx finds it by name either way.
        RegisterClass(&wc);
        m_main = CreateWindowEx(0, "KelLibTestMain", "Main", WS_OVERLAPPEDWINDOW, 100, 80, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(m_main, nullptr);
        // Makes m_main the main window the dialog notifies, which is how the first test sees the
        // notice in g_notices.
        kel::basedlg::SetMainWindow(m_main);
        // A display range of masses 1..50 with 50 points, so point count is stop - start + 1; the
        // dialog's fields open showing "1" and "50".
        m_range.m_startMass = 1;
        m_range.m_stopMass = 50;
        m_range.m_pointCount = 50;
        // With this flag set, OpenParameterDlg shows the dialog; the second test clears it to see
        // the dialog open hidden. It is reset in TearDown because the state object is shared
        // across tests.
        CAppUiState::GetInstance()->m_bParamDlgShown = 1;
    }
    void TearDown() override
    {
        // Destroys the dialog before the main window it notifies. The second test has already
        // destroyed it, so here it runs a second time with no dialog.
        m_library.DestroyParameterDlg();
        kel::basedlg::SetMainWindow(nullptr);
        DestroyWindow(m_main);
        CAppUiState::GetInstance()->m_bParamDlgShown = 0;
        UiTest::TearDown();
    }
    CLibScanParameterDlg* Dlg() const
    {
        // The downcast gives the tests the library dialog's window handle and EnableControls; the
        // pointer is null once DestroyParameterDlg has run.
        return static_cast<CLibScanParameterDlg*>(m_library.GetParameterDlg());
    }

    HWND m_main = nullptr;
    CAnalogData m_range;
    // Declared after m_range so that the range exists when the library takes its address;
    // ApplyScanParameters writes the new mass range into m_range.
    CLibrary m_library{&m_range};
};

TEST_F(LibScanParameterDlgTest, OpensWithTheDisplaysRangeAndApplyHandsTheLibraryANewOne)
{
    m_library.OpenParameterDlg();
    ASSERT_NE(Dlg(), nullptr);
    ASSERT_TRUE(::IsWindow(Dlg()->m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(Dlg()->m_hWnd));
    DialogDriver d(Dlg()->m_hWnd);
    EXPECT_EQ(d.GetText(IDC_LIB_START_MASS), "1");
    EXPECT_EQ(d.GetText(IDC_LIB_STOP_MASS), "50");

    // Out of 1..300: refused on the field, nothing changes.
    ScriptedPrompts prompts;
    // Answering the rejection box with OK lets the modal prompt close without blocking the test.
    prompts.Expect("Please enter an integer between 1 and 300.").Reply(IDOK);
    d.SetText(IDC_LIB_STOP_MASS, "301");
    d.Click(IDOK);
    Pump();
    // After Pump the posted messages have been handled, so an empty vector means Apply sent no
    // notice for the refused value.
    EXPECT_TRUE(g_notices.empty());
    EXPECT_EQ(m_range.m_stopMass, 50);

    // The whole library: the 300 bar values exactly.
    d.SetText(IDC_LIB_STOP_MASS, "300");
    d.Click(IDOK);
    // The notice comes through the message queue, so the test pumps until it arrives rather than
    // checking right after the click.
    EXPECT_TRUE(PumpUntil([] { return !g_notices.empty(); }));
    // The library takes start 1 and stop 300, and the point count becomes 300 - 1 + 1 = 300.
    EXPECT_TRUE(m_library.ApplyScanParameters());
    EXPECT_EQ(m_range.m_startMass, 1);
    EXPECT_EQ(m_range.m_stopMass, 300);
    EXPECT_EQ(m_range.m_pointCount, 300);
}

TEST_F(LibScanParameterDlgTest, GreyingHidingShowingAndDestroying)
{
    CAppUiState::GetInstance()->m_bParamDlgShown = 0;
    m_library.OpenParameterDlg();
    ASSERT_NE(Dlg(), nullptr);
    HWND hwnd = Dlg()->m_hWnd;
    // Cleared in this test, the shown flag makes OpenParameterDlg create the window without
    // showing it.
    EXPECT_FALSE(::IsWindowVisible(hwnd)) << "parameter dialogs are hidden in the program";
    m_library.ActivateParameterDlg(SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    EXPECT_EQ(Dlg()->m_hWnd, hwnd) << "one window, made once";

    Dlg()->EnableControls(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_LIB_START_MASS)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDOK)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, ID_HELP)));
    Dlg()->EnableControls(TRUE);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_LIB_START_MASS)));

    RECT main{};
    ::GetWindowRect(m_main, &main);
    ::SetWindowPos(hwnd, nullptr, main.left + 60, main.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_library.HideParameterDlg();
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    // s_placement is a static of the base dialog class, so the offset it keeps is shared by every
    // parameter dialog rather than by this one alone.
    EXPECT_EQ(CBaseParameterDlg::s_placement.x, 60) << "the placement is kept from the main window";
    m_library.ShowParameterDlg(SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(hwnd));

    m_library.DestroyParameterDlg();
    EXPECT_EQ(Dlg(), nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
    // With the dialog gone, ApplyScanParameters returns false and m_range keeps its values.
    EXPECT_FALSE(m_library.ApplyScanParameters()) << "no dialog, nothing to take";
    m_library.ShowParameterDlg(SW_SHOW); // nothing to show
}

} // namespace
