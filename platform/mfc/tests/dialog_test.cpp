// CDialog over the dialog manager: the object is attached before WM_INITDIALOG, OnOK exchanges
// and validates, a failed validation keeps the dialog open on its field, and DoModal returns what
// EndDialog was given. The dialogs run for real, driven by the scripted responder.
#include "UiFixture.h"

#include "afxdlgs.h"
#include "testkit/DialogDriver.h"
#include "testkit/ScriptedPrompts.h"
#include "win32/rcdata.h"
#include "win32/resources.h"

#include <iterator>
#include <vector>

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;
using mfctest::UiFixture;

namespace
{

// Template ID for kDialogs. The control IDs below must match the kControls entries so that DDX and
// the message map find those controls.
constexpr UINT IDD_COUNT = 300;
constexpr int IDC_COUNT = 1001;
constexpr int IDC_STOP = 1002; // ends the dialog with a value of its own

// Style shared by every control in kControls; the first control adds WS_GROUP to it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// All four controls use the class that SetUp registers as "KelDlgFake". IDC_COUNT starts with
// empty text, so any text the driver reads there before editing was put there by OnInitDialog.
const kel::rc::Control kControls[] = {
    {"KelDlgFake", {"", 0}, IDC_COUNT, kChild | WS_GROUP, 0, 7, 7, 60, 12, 0},
    {"KelDlgFake", {"Stop", 0}, IDC_STOP, kChild, 0, 7, 24, 50, 14, 0},
    {"KelDlgFake", {"OK", 0}, IDOK, kChild, 0, 70, 7, 50, 14, 0},
    {"KelDlgFake", {"Cancel", 0}, IDCANCEL, kChild, 0, 70, 24, 50, 14, 0},
};

// DS_SETFONT makes the dialog manager send WM_SETFONT before WM_INITDIALOG, which is what lets
// OnSetFont see a message ahead of initialisation.
const kel::rc::Dialog kDialogs[] = {{
    {nullptr, IDD_COUNT},
    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    10,
    10,
    130,
    45,
    "Count",
    true,
    {8, "MS Shell Dlg", 400, 0, 1},
    {"", 0},
    {"", 0},
    0,
    false,
    kControls,
    std::size(kControls),
}};

// Registered under the name "mfcdialogtest" in SetUp, which is how GetModuleHandle finds it there;
// only the dialog table is filled.
const kel::rc::Module kModule = {
    "mfcdialogtest", false, kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
    nullptr,         0};

// A dialog exchanging one bounded number; records what it saw of its own window.
class CCountDlg : public CDialog
{
public:
    CCountDlg() : CDialog(IDD_COUNT) {}

    // Starts at 5 so that a stored value can be told apart from the untouched one; DoDataExchange
    // bounds it to 1..10.
    int m_count = 5;
    bool m_attachedAtInit = false;
    bool m_fontBeforeInit = false; // WM_SETFONT came through the map before WM_INITDIALOG
    // Lets OnSetFont tell messages that come before initialisation from later ones. It is never
    // reset, so a reused object keeps true after its first run.
    bool m_initDone = false;
    POINT* m_placeAt = nullptr; // where OnInitDialog puts the window, when set
    bool* m_deleted = nullptr; // modeless: set when PostNcDestroy deleted the object

    // Runs in both directions: during initialisation it loads m_count into IDC_COUNT, and on OK it
    // reads the field back, while DDV_MinMaxInt rejects anything outside 1..10 and keeps the
    // dialog open.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 10);
    }

    BOOL OnInitDialog() override
    {
        // True only if, when WM_INITDIALOG arrives, the handle is already set and maps permanently
        // to this very object.
        m_attachedAtInit = m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this;
        m_initDone = true;
        // Moving the window before the base call lets the centring test see whether CDialog leaves
        // a self-placed dialog where it was put.
        if (m_placeAt != nullptr)
            SetWindowPos(nullptr, m_placeAt->x, m_placeAt->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The base call runs the initial exchange that puts m_count into the field.
        return CDialog::OnInitDialog();
    }

    LRESULT OnSetFont(WPARAM, LPARAM)
    {
        if (!m_initDone)
            m_fontBeforeInit = true;
        return Default();
    }

    // 4711 is neither IDOK nor IDCANCEL, so DoModal's return can be traced to this call; no
    // exchange runs, so m_count is unchanged.
    void OnStop() { EndDialog(4711); }

    // Deletes only when m_deleted was set, which only the heap-allocated modeless test does; stack
    // dialogs leave it null.
    void PostNcDestroy() override
    {
        if (m_deleted != nullptr)
        {
            *m_deleted = true;
            // After this line no member may be touched.
            delete this;
        }
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountDlg, CDialog)
ON_MESSAGE(WM_SETFONT, OnSetFont)
ON_BN_CLICKED(IDC_STOP, OnStop)
END_MESSAGE_MAP()

class DialogClassTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The fake control, visible to the dialog module's windows too.
        WNDCLASS wc{};
        // Copies the fixture's fake control class and registers it again under the template's
        // class name with CS_GLOBALCLASS.
        ASSERT_TRUE(::GetClassInfo(nullptr, mfctest::kFakeClass, &wc));
        wc.style |= CS_GLOBALCLASS;
        wc.lpszClassName = "KelDlgFake";
        ASSERT_NE(::RegisterClass(&wc), 0);
        // Must come before GetModuleHandle, which finds the module by the name registered here.
        ASSERT_TRUE(kel::rc::RegisterModule(&kModule));
        // Saved so TearDown can restore it, since the module is unregistered there.
        m_previous = AfxGetResourceHandle();
        AfxSetResourceHandle(::GetModuleHandle("mfcdialogtest"));
        ASSERT_NE(AfxGetResourceHandle(), nullptr);
    }
    void TearDown() override
    {
        AfxSetResourceHandle(m_previous);
        kel::rc::UnregisterModule(&kModule);
        UiFixture::TearDown();
        ::UnregisterClass("KelDlgFake", nullptr);
    }

    HINSTANCE m_previous = nullptr;
};

TEST_F(DialogClassTest, AttachedBeforeInitDialogAndOkReturnsTheValues)
{
    ScriptedPrompts prompts;
    std::string shown;
    int focused = 0;
    // Runs while the dialog is open: reads what initialisation put into the field and which
    // control has focus, then types 7 and presses OK.
    prompts.Expect(IDD_COUNT).Drive(
        [&](DialogDriver& d)
        {
            shown = d.GetText(IDC_COUNT);
            focused = d.FocusedId();
            d.SetText(IDC_COUNT, "7");
            d.Click(IDOK);
        });
    CCountDlg dlg;
    // 7 lies within 1..10, so OnOK's exchange validates it, stores it in m_count and DoModal
    // returns IDOK.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_attachedAtInit);
    EXPECT_TRUE(dlg.m_fontBeforeInit) << "the map sees the messages that come before WM_INITDIALOG";
    EXPECT_EQ(shown, "5") << "OnInitDialog loads the members into the controls";
    EXPECT_EQ(focused, IDC_COUNT);
    EXPECT_EQ(dlg.m_count, 7);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(prompts.Prompts().size(), 1u);
}

TEST_F(DialogClassTest, FailedValidationKeepsTheDialogOpenOnTheField)
{
    ScriptedPrompts prompts;
    // Expects the range message raised by DDV_MinMaxInt when 42 is entered; box counts how often
    // it appeared.
    auto& box = prompts.Expect("Please enter an integer between 1 and 10.", kel::PromptKind::MessageBox);
    bool openAfterFailure = false;
    int focusAfterFailure = 0;
    prompts.Expect(IDD_COUNT).Drive(
        [&](DialogDriver& d)
        {
            d.SetText(IDC_COUNT, "42");
            d.Click(IDOK);
            openAfterFailure = d.IsOpen();
            focusAfterFailure = d.FocusedId();
            d.SetText(IDC_COUNT, "3");
            d.Click(IDOK);
        });
    CCountDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(box.Calls(), 1);
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(focusAfterFailure, IDC_COUNT);
    // A selection of (0, -1) covers the field's whole text.
    EXPECT_EQ(mfctest::FakeLastSel(), std::make_pair(WPARAM(0), LPARAM(-1))) << "the bad text is selected";
    EXPECT_EQ(dlg.m_count, 3);
}

TEST_F(DialogClassTest, DoModalReturnsWhatEndDialogWasGiven)
{
    struct Case
    {
        const char* name;
        void (*act)(DialogDriver&);
        INT_PTR result;
        int count; // the member after the dialog: only OK stores
    };
    // Cancel, Escape and the own button end without an exchange, so m_count stays at 5; only Enter
    // runs OnOK and stores the typed 9.
    const Case cases[] = {
        {"cancel", [](DialogDriver& d) { d.Click(IDCANCEL); }, IDCANCEL, 5},
        {"escape", [](DialogDriver& d) { d.Press(VK_ESCAPE); }, IDCANCEL, 5},
        {"own button", [](DialogDriver& d) { d.Click(IDC_STOP); }, 4711, 5},
        {"enter", [](DialogDriver& d) { d.Press(VK_RETURN); }, IDOK, 9},
    };
    CCountDlg dlg; // one object, run again and again
    for (const Case& c : cases)
    {
        ScriptedPrompts prompts;
        prompts.Expect(IDD_COUNT).Drive(
            [&](DialogDriver& d)
            {
                d.SetText(IDC_COUNT, "9");
                c.act(d);
            });
        // Reset each round so that a value stored by an earlier case cannot satisfy a later check.
        dlg.m_count = 5;
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.m_count, c.count) << c.name;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << c.name;
    }
}

// A dialog comes up centred over its owner unless its initialisation placed it.
TEST_F(DialogClassTest, ComesUpCentredOverItsOwnerUnlessItPlacedItself)
{
    CWnd owner;
    ASSERT_NO_FATAL_FAILURE(CreateTop(owner));
    // Owner at 100,80 with size 600x400 has its centre at 400,280, and an unplaced dialog's centre
    // must come within one pixel of it.
    owner.SetWindowPos(nullptr, 100, 80, 600, 400, SWP_NOZORDER);
    owner.ShowWindow(SW_SHOW);
    CRect ownerRect;
    owner.GetWindowRect(&ownerRect);

    POINT placed{37, 41};
    // The first run leaves the placement to CDialog; the second moves the window to 37,41 in
    // OnInitDialog, and that position must be kept.
    for (POINT* placeAt : {static_cast<POINT*>(nullptr), &placed})
    {
        CCountDlg dlg;
        dlg.m_pParentWnd = &owner;
        dlg.m_placeAt = placeAt;
        RECT shown{};
        ScriptedPrompts prompts;
        prompts.Expect(IDD_COUNT).Drive(
            [&](DialogDriver& d)
            {
                ::GetWindowRect(d.Dialog(), &shown);
                d.Click(IDCANCEL);
            });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        if (placeAt == nullptr)
        {
            EXPECT_NEAR((shown.left + shown.right) / 2, ownerRect.CenterPoint().x, 1);
            EXPECT_NEAR((shown.top + shown.bottom) / 2, ownerRect.CenterPoint().y, 1);
        }
        else
        {
            EXPECT_EQ(shown.left, placed.x);
            EXPECT_EQ(shown.top, placed.y);
        }
    }
    owner.DestroyWindow();
}

TEST_F(DialogClassTest, ModelessDialogMayDeleteItselfAfterItsWindow)
{
    bool deleted = false;
    // Heap-allocated because PostNcDestroy deletes it; m_deleted both enables the deletion and
    // records it.
    auto* dlg = new CCountDlg;
    dlg->m_deleted = &deleted;
    // Create makes a modeless dialog, so OnInitDialog has already run when it returns.
    ASSERT_TRUE(dlg->Create(IDD_COUNT));
    EXPECT_TRUE(dlg->m_attachedAtInit);
    HWND hWnd = dlg->m_hWnd;
    ASSERT_TRUE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), dlg);
    ::DestroyWindow(hWnd); // the object goes in PostNcDestroy; nothing may touch it after
    // deleted is a local variable, so reading it after the object is gone is sound.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

} // namespace
