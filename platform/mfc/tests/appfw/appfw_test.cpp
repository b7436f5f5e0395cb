// The application framework on a small MDI application: command routing, update handlers, the
// document life cycle with its prompts, the recent-file list, safe saving, the message loop and
// the command line.
#include "TestApp.h"

#include "testkit/FakeClock.h"
#include "testkit/Image.h"
#include "testkit/ScopedSettings.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "win32/kernel.h"
#include "win32/uidriver.h"
#include "win32qt/QtBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// The process environment, passed on by Sleeper so the spawned child inherits the test's
// environment.
extern char** environ;

using appfw::CTestApp;
using appfw::CTestDoc;
using appfw::CTestView;
using appfw::Log;
using kel::testkit::ScriptedPrompts;
namespace fs = std::filesystem;

namespace
{

// Gives back every byte of the file, read in binary mode so nothing is translated; a file that
// cannot be opened yields an empty string. The tests compare these bytes before and after a save.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a temporary directory with a docs folder, a fresh settings store, an empty log
// and reset static flags on CTestDoc. StartApp is called by the tests themselves, and TearDown
// stops the application before the store goes away.
class AppFwTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first so the UI backend exists before anything in this fixture
        // touches windows.
        UiTest::SetUp();
        // The docs folder holds only files the tests create, which lets tests count or list its
        // contents exactly.
        fs::create_directories(m_dir / "docs");
        // A new scoped store per test keeps one test's recent-file list out of the next. It stays
        // alive across StopApp and StartApp within a test, which the recent-file tests rely on.
        m_settings.emplace();
        Log().clear();
        // These statics outlive each application object, so they go back to their starting state
        // for every test.
        CTestDoc::s_failSave = false;
        CTestDoc::s_closed = 0;
    }

    void TearDown() override
    {
        // Order matters: the application is stopped while the settings store it writes to still
        // exists, and only then does the base tear down the UI.
        StopApp();
        m_settings.reset();
        UiTest::TearDown();
    }

    void StartApp()
    {
        m_app = std::make_unique<CTestApp>("Kel Test");
        // An ASSERT in a helper returns only from the helper, so the test goes on after a failed
        // start with the failure recorded.
        ASSERT_TRUE(m_app->InitInstance());
    }

    // Destroys the main window (documents go with their frames) and the application object.
    void StopApp()
    {
        // Tests that never started the application, or already stopped it, reach here with nothing
        // to do, so calling this twice does nothing the second time.
        if (!m_app)
            return;
        // The main window can already be gone, as after an exit command, in which case m_pMainWnd
        // is null and only the exit steps run.
        if (CWnd* pMain = m_app->m_pMainWnd)
            pMain->DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        // Drops the temporary wrapper objects made for window and menu handles during the test, so
        // none of them outlive the application they belonged to.
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
    }

    appfw::CMainFrame* Main() const { return m_app->MainFrame(); }
    // SendMessage runs the whole routing before it returns, so a test can check the log right
    // after the call.
    void Command(UINT nID) { Main()->SendMessage(WM_COMMAND, nID); }

    // Null when no document window is open. The cast relies on every document of this application
    // being a CTestDoc.
    CTestDoc* ActiveDoc() const
    {
        CMDIChildWnd* pChild = Main()->MDIGetActive();
        return pChild ? static_cast<CTestDoc*>(pChild->GetActiveDocument()) : nullptr;
    }

    // A new document, made as the File menu does.
    CTestDoc* NewDoc()
    {
        // Gives null when File New did not leave an active document window.
        Command(ID_FILE_NEW);
        return ActiveDoc();
    }

    // Every test file goes into the docs folder of the fixture's temporary directory.
    std::string DocPath(const char* name) const { return (m_dir / "docs" / name).string(); }

    // A file of the test document's format holding `text`.
    void WriteDocFile(const std::string& path, const char* text)
    {
        // A new document has no path, so Save asks for one; the scripted reply supplies `path`,
        // and the script ends with this helper.
        ScriptedPrompts prompts;
        prompts.Expect("Save As", kel::PromptKind::FileSave).ReplyPath(path);
        CTestDoc* pDoc = NewDoc();
        ASSERT_NE(pDoc, nullptr);
        pDoc->m_text = text;
        // The save clears the modified flag, so the close that follows ends without asking about
        // changes.
        pDoc->SetModifiedFlag();
        Command(ID_FILE_SAVE);
        // Closing leaves no document open, which is why callers can expect an open-document count
        // of zero. The save has also put the file in the recent-file list.
        Command(ID_FILE_CLOSE);
    }

    std::string WindowText(HWND hWnd) const
    {
        // Zero-filled so that a failed call gives an empty string. Titles longer than the buffer
        // are cut off.
        char text[256] = {};
        ::GetWindowText(hWnd, text, sizeof text);
        return text;
    }

    // The bar is the frame's own menu while no document is open and the template's shared menu
    // while one is active.
    HMENU MenuBar() const { return ::GetMenu(Main()->m_hWnd); }

    // Runs the update handlers of popup `index` of the menu bar, as opening it does.
    HMENU OpenPopup(int index)
    {
        HMENU hPopup = ::GetSubMenu(MenuBar(), index);
        // For WM_INITMENUPOPUP, wParam is the popup, the low word of lParam its position in the
        // bar, and the high word FALSE marks it as not being the system menu.
        Main()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), MAKELONG(index, FALSE));
        return hPopup;
    }

    // Constructed before SetUp and destroyed after TearDown, so the application is already stopped
    // when the directory is removed.
    kel::testkit::TempDir m_dir{"kel-appfw-"};
    // Optional so the store can be created in SetUp and released in TearDown at exactly those
    // points.
    std::optional<kel::testkit::ScopedSettings> m_settings;
    std::unique_ptr<CTestApp> m_app;
};

// ---- Routing ------------------------------------------------------------------------------------------

TEST_F(AppFwTest, CommandsRouteFromTheViewToTheApplication)
{
    StartApp();
    ASSERT_NE(NewDoc(), nullptr);

    // Handlers that decline pass it on: the order of the chain.
    Command(ID_TEST_PASS);
    // ID_TEST_PASS has a handler at every level that logs and then declines, so the log lists the
    // levels in the order the command visits them.
    EXPECT_EQ(Log(), (std::vector<std::string>{"view", "doc", "child", "main", "app"}));

    // The first level with a handler takes the command, even when later levels have one too.
    const struct
    {
        UINT id;
        const char* handler;
    } cases[] = {
        {ID_TEST_VIEW, "view"}, {ID_TEST_DOC, "doc"}, {ID_TEST_CHILD, "child"},
        {ID_TEST_MAIN, "main"}, {ID_TEST_APP, "app"},
    };
    // The log is cleared before each command, so only that command's handler shows; on failure the
    // id is printed.
    for (const auto& c : cases)
    {
        Log().clear();
        Command(c.id);
        EXPECT_EQ(Log(), std::vector<std::string>{c.handler}) << c.id;
    }
}

TEST_F(AppFwTest, WithoutADocumentCommandsReachTheFrameAndTheApplication)
{
    StartApp();
    // With no document window there is no view, document or child frame, so routing starts at the
    // main frame.
    Command(ID_TEST_PASS);
    EXPECT_EQ(Log(), (std::vector<std::string>{"main", "app"}));
    Log().clear();
    Command(ID_TEST_VIEW);
    // The view's handler cannot be reached without a view, so the application's handler for the
    // same id takes it.
    EXPECT_EQ(Log(), std::vector<std::string>{"app"});
}

TEST_F(AppFwTest, UpdateHandlersSetTheMenuItemsWhenThePopupOpens)
{
    StartApp();
    ASSERT_NE(NewDoc(), nullptr);
    // Popup 1 of the shared menu bar is the Test menu, with the items in the table below.
    HMENU hTest = OpenPopup(1);
    const struct
    {
        UINT id;
        bool enabled;
        bool checked;
    } cases[] = {
        {ID_TEST_CHECK, true, true},    // the view's handler checks it
        {ID_TEST_GRAYED, false, false}, // the document's handler disables it
        {ID_TEST_ORPHAN, false, false}, // nobody handles it
        {ID_TEST_APP, true, false},     // a handler, no update handler
    };
    for (const auto& c : cases)
    {
        // GetMenuState by command gives the item's flag bits; gray and check are tested
        // separately.
        const UINT state = ::GetMenuState(hTest, c.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) == 0, c.enabled) << c.id;
        EXPECT_EQ((state & MF_CHECKED) != 0, c.checked) << c.id;
    }

    // A command its update handler disables does not run, whatever sends it.
    Command(ID_TEST_GRAYED);
    // The log being empty also shows that neither creating the document nor running the update
    // handlers wrote to it.
    EXPECT_TRUE(Log().empty());

    // The Window commands need a document window.
    HMENU hWindow = OpenPopup(2);
    // A document window is open here, so the Window menu's Cascade item stays enabled.
    EXPECT_EQ(::GetMenuState(hWindow, ID_WINDOW_CASCADE, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(AppFwTest, AnItemGrayedForLackOfAHandlerComesBackWhenOneIsReachable)
{
    StartApp();
    // A popup outside the menu bar, so only command routing decides its state, not the frame's
    // menus.
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_TEST_DOC, "Doc");
    auto open = [&]
    {
        // lParam 0 means position 0 and not the system menu. The state is read back straight after
        // the update handlers ran.
        Main()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
        return (::GetMenuState(popup.m_hMenu, ID_TEST_DOC, MF_BYCOMMAND) & MF_GRAYED) == 0;
    };
    // The result is worked out anew on each opening: it follows the document as it appears and
    // goes away, rather than keeping an earlier gray state.
    EXPECT_FALSE(open()) << "only a document handles it";
    ASSERT_NE(NewDoc(), nullptr);
    EXPECT_TRUE(open());
    Command(ID_FILE_CLOSE);
    EXPECT_FALSE(open());
}

TEST_F(AppFwTest, AcceleratorsOfTheActiveDocumentAndTheFrameTurnIntoCommands)
{
    StartApp();
    // Ctrl is pressed through the input driver so that GetKeyState reports it. The letter keys
    // below go straight to PreTranslateMessage and are never posted.
    MSG ctrl{Main()->m_hWnd, WM_KEYDOWN, VK_CONTROL, 0, 0, {}};
    kel::ui::PostInput(ctrl);
    Pump();
    // A negative key state means the high bit is set, so the key is down.
    ASSERT_LT(::GetKeyState(VK_CONTROL), 0);
    auto press = [&](HWND hWnd, WPARAM key)
    {
        MSG msg{hWnd, WM_KEYDOWN, key, 0, 0, {}};
        // A nonzero result means an accelerator table turned the key into a command and the
        // message was used up.
        return m_app->PreTranslateMessage(&msg) != FALSE;
    };
    // Ctrl+T belongs to the document type: nothing without a document.
    EXPECT_FALSE(press(Main()->m_hWnd, 'T'));
    ASSERT_NE(NewDoc(), nullptr);
    // Counted before Ctrl+N so that the new document can be seen as exactly one more.
    const int docs = m_app->GetOpenDocumentCount();
    // From the view, up through the frames: the document's table, then the frame's.
    POSITION pos = ActiveDoc()->GetFirstViewPosition();
    HWND hView = ActiveDoc()->GetNextView(pos)->m_hWnd;
    EXPECT_TRUE(press(hView, 'T'));
    // The command Ctrl+T stands for is logged by the application's handler, and by nothing below
    // it.
    EXPECT_EQ(Log(), std::vector<std::string>{"app"});
    // Ctrl+N is not in the document's table, so it comes from the frame's table and runs File New.
    EXPECT_TRUE(press(hView, 'N'));
    EXPECT_EQ(m_app->GetOpenDocumentCount(), docs + 1);
    // Ctrl is released again so that later tests do not see it held down.
    MSG up{Main()->m_hWnd, WM_KEYUP, VK_CONTROL, 0, 0, {}};
    kel::ui::PostInput(up);
    Pump();
}

TEST_F(AppFwTest, ASingleDocumentProgramReusesItsDocumentAndFrame)
{
    // A plain application on the stack with one single-document template, separate from the
    // fixture's application; IDR_TERM gives the document the name "Term".
    CWinApp app("TermTest");
    app.AddDocTemplate(new CSingleDocTemplate(IDR_TERM, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CFrameWnd),
                                              RUNTIME_CLASS(CTestView)));
    // The first File New creates the frame, which becomes the application's main window.
    app.OnFileNew();
    auto* pFrame = app.m_pMainWnd != nullptr ? app.m_pMainWnd->GetFrameWndPtr() : nullptr;
    ASSERT_NE(pFrame, nullptr);
    auto* pDoc = static_cast<CTestDoc*>(pFrame->GetActiveDocument());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetTitle(), "Term");
    // A single-document frame shows its title as document name, dash, application name.
    EXPECT_EQ(WindowText(pFrame->m_hWnd), "Term - TermTest");

    const std::string path = DocPath("session.trm");
    pDoc->m_text = "saved";
    // OnSaveDocument writes to the given path directly, with no dialog and no prompt.
    ASSERT_TRUE(pDoc->OnSaveDocument(path.c_str()));

    // New asks about the changes and starts over in the same document and frame.
    pDoc->m_text = "changed";
    pDoc->SetModifiedFlag();
    {
        ScriptedPrompts prompts;
        // Answering No throws the changes away, and New clears the same document object.
        prompts.Expect("Save changes to Term?").Reply(IDNO);
        app.OnFileNew();
    }
    EXPECT_EQ(pFrame->GetActiveDocument(), pDoc);
    EXPECT_FALSE(pDoc->IsModified());

    // A single-document program loads the file into its one document, so the same pointer comes
    // back.
    EXPECT_EQ(app.OpenDocumentFile(path.c_str()), pDoc);
    EXPECT_EQ(pDoc->m_text, "saved");
    EXPECT_EQ(WindowText(pFrame->m_hWnd), "session.trm - TermTest");

    // A file that cannot be opened leaves the document as it was.
    {
        ScriptedPrompts prompts;
        // Opening the missing file reports an error in a message box, which is answered with OK.
        prompts.Expect("gone.trm").Reply(IDOK);
        EXPECT_EQ(app.OpenDocumentFile(DocPath("gone.trm").c_str()), nullptr);
    }
    EXPECT_EQ(pFrame->GetActiveDocument(), pDoc);
    EXPECT_EQ(pDoc->m_text, "saved");
    // Unlike the multi-document case further down, the failed open closes nothing: the single
    // document stays.
    EXPECT_EQ(CTestDoc::s_closed, 0);
    // Destroying the main frame also clears the application's main-window pointer.
    pFrame->DestroyWindow();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// ---- Menus, titles, window list ---------------------------------------------------------------------

TEST_F(AppFwTest, MenuTitleAndWindowListFollowTheActiveDocument)
{
    StartApp();
    // The frame's own menu, kept to compare against once every document is closed.
    HMENU hDefault = MenuBar();
    EXPECT_EQ(WindowText(Main()->m_hWnd), "AppTest");

    CTestDoc* pFirst = NewDoc();
    CTestDoc* pSecond = NewDoc();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // Untitled documents take their name from the template, with a number that counts up for each
    // new document.
    EXPECT_EQ(pFirst->GetTitle(), "KEL1");
    EXPECT_EQ(pSecond->GetTitle(), "KEL2");
    // While a document is active, the frame shows the menu its template shares among all its
    // documents.
    EXPECT_EQ(MenuBar(), m_app->m_pTemplate->m_hMenuShared);
    // A multi-document frame shows the active document's name in brackets after the application
    // name.
    EXPECT_EQ(WindowText(Main()->m_hWnd), "AppTest - [KEL2]");

    // The window list: both documents, the active one checked.
    HMENU hWindow = ::GetSubMenu(MenuBar(), 2);
    char text[64] = {};
    ASSERT_GT(::GetMenuString(hWindow, AFX_IDM_FIRST_MDICHILD, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&1 KEL1");
    ASSERT_GT(::GetMenuString(hWindow, AFX_IDM_FIRST_MDICHILD + 1, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&2 KEL2");
    // The second document was made last, so it is active and its entry is checked.
    EXPECT_NE(::GetMenuState(hWindow, AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Choosing an entry activates its window.
    Command(AFX_IDM_FIRST_MDICHILD);
    EXPECT_EQ(ActiveDoc(), pFirst);
    EXPECT_EQ(WindowText(Main()->m_hWnd), "AppTest - [KEL1]");
    EXPECT_NE(::GetMenuState(hWindow, AFX_IDM_FIRST_MDICHILD, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Closing both brings the frame's own menu and title back; the list is gone.
    Command(ID_FILE_CLOSE);
    // With one window left the list has one entry, so the second id no longer exists and
    // GetMenuState returns its not-found value.
    EXPECT_EQ(ActiveDoc(), pSecond);
    EXPECT_EQ(::GetMenuState(hWindow, AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND), static_cast<UINT>(-1));
    Command(ID_FILE_CLOSE);
    EXPECT_EQ(Main()->MDIGetActive(), nullptr);
    EXPECT_EQ(MenuBar(), hDefault);
    EXPECT_EQ(WindowText(Main()->m_hWnd), "AppTest");
    // hWindow belongs to the shared menu, which now holds only its own items and no window list.
    EXPECT_EQ(::GetMenuItemCount(hWindow), 4);
}

TEST_F(AppFwTest, TileAndCascadeArrangeTheDocumentWindows)
{
    StartApp();
    NewDoc();
    NewDoc();
    // The document windows are children of the MDI client; GW_CHILD and then GW_HWNDNEXT walk them
    // in z-order.
    HWND hClient = Main()->m_hWndMDIClient;
    RECT area{};
    ::GetClientRect(hClient, &area);
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(hClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    ASSERT_EQ(children.size(), 2u);

    // Tiling horizontally stacks the windows top to bottom: each takes the full width, and
    // together they take the full height.
    Command(ID_WINDOW_TILE_HORZ);
    RECT a{}, b{};
    ::GetWindowRect(children[0], &a);
    ::GetWindowRect(children[1], &b);
    CRect overlap;
    // IntersectRect returns false when the two rectangles share no area; edges that only touch
    // count as no overlap.
    EXPECT_FALSE(overlap.IntersectRect(&a, &b)) << "tiled windows overlap";
    // For example, a client area 400 pixels high gives two windows whose heights add up to 400.
    EXPECT_EQ((a.bottom - a.top) + (b.bottom - b.top), area.bottom - area.top);
    EXPECT_EQ(a.right - a.left, area.right - area.left);

    Command(ID_WINDOW_CASCADE);
    ::GetWindowRect(children[0], &a);
    ::GetWindowRect(children[1], &b);
    // Cascade shifts each window's position sideways but gives both the same width.
    EXPECT_NE(a.left, b.left);
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    // The active window stays on top.
    EXPECT_EQ(::GetWindow(hClient, GW_CHILD), Main()->MDIGetActive()->m_hWnd);
}

// ---- Documents ------------------------------------------------------------------------------------------

TEST_F(AppFwTest, SaveAsThenOpenGivesTheSameDocumentBack)
{
    StartApp();
    const std::string path = DocPath("first.kel");
    WriteDocFile(path, "hello");
    ASSERT_TRUE(fs::exists(path));
    // WriteDocFile closed its document, so nothing is open before Open is chosen.
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);

    ScriptedPrompts prompts;
    // The Open dialog is answered with the saved file's path.
    prompts.Expect("Open", kel::PromptKind::FileOpen).ReplyPath(path);
    Command(ID_FILE_OPEN);
    CTestDoc* pDoc = ActiveDoc();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->m_text, "hello");
    EXPECT_EQ(pDoc->GetTitle(), "first.kel");
    EXPECT_EQ(pDoc->GetPathName(), path.c_str());
    // A freshly loaded document starts out unmodified, with its title taken from the file name.
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(WindowText(Main()->m_hWnd), "AppTest - [first.kel]");

    // Opening it again activates the open document instead of a second copy.
    NewDoc();
    // A second document is made active first, so bringing the loaded one back to the front can be
    // seen; a count of two shows that no copy was made.
    EXPECT_EQ(m_app->OpenDocumentFile(path.c_str()), pDoc);
    EXPECT_EQ(ActiveDoc(), pDoc);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 2);
}

TEST_F(AppFwTest, ClosingAModifiedDocumentAsks)
{
    // Cancel keeps the document open, No closes it without saving, and Yes runs Save As and then
    // closes it.
    const struct
    {
        int answer;
        bool closed;
        bool saved;
    } cases[] = {
        {IDCANCEL, false, false},
        {IDNO, true, false},
        {IDYES, true, true},
    };
    StartApp();
    for (const auto& c : cases)
    {
        // The file name includes the answer, so each case has its own path; the cases that do not
        // save check that their path never appears.
        const std::string path = DocPath(("answer" + std::to_string(c.answer) + ".kel").c_str());
        CTestDoc* pDoc = NewDoc();
        ASSERT_NE(pDoc, nullptr);
        pDoc->m_text = "changed";
        pDoc->SetModifiedFlag();
        // The title is captured before closing, because the expected prompt text is built from it.
        const std::string title = pDoc->GetTitle().GetString();
        // Closes are counted as a difference, so earlier cases do not affect the count.
        const int closedBefore = CTestDoc::s_closed;
        {
            ScriptedPrompts prompts;
            prompts.Expect("Save changes to " + title + "?", kel::PromptKind::MessageBox).Reply(c.answer);
            if (c.saved)
                prompts.Expect("Save As", kel::PromptKind::FileSave).ReplyPath(path);
            Command(ID_FILE_CLOSE);
        }
        EXPECT_EQ(CTestDoc::s_closed - closedBefore, c.closed ? 1 : 0) << c.answer;
        EXPECT_EQ(fs::exists(path), c.saved) << c.answer;
        // A cancelled close leaves the document active. Clearing its flag lets the second close go
        // through without a prompt, so the loop ends with no documents open.
        if (!c.closed)
        {
            EXPECT_EQ(ActiveDoc(), pDoc);
            pDoc->SetModifiedFlag(FALSE);
            Command(ID_FILE_CLOSE);
        }
    }
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
}

TEST_F(AppFwTest, ExitStopsWhenTheUserCancelsAndClosesEverythingOtherwise)
{
    StartApp();
    CTestDoc* pDoc = NewDoc();
    NewDoc();
    // Only the first document is modified, so exactly one prompt comes up.
    pDoc->SetModifiedFlag();
    HWND hMain = Main()->m_hWnd;
    {
        ScriptedPrompts prompts;
        // Cancelling the prompt stops the whole exit: the main window and both documents stay.
        prompts.Expect("Save changes to KEL1?").Reply(IDCANCEL);
        Command(ID_APP_EXIT);
    }
    ASSERT_TRUE(::IsWindow(hMain));
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 2);
    {
        ScriptedPrompts prompts;
        // On the second try, No lets the exit go on, which closes both documents and destroys the
        // main window.
        prompts.Expect("Save changes to KEL1?").Reply(IDNO);
        Command(ID_APP_EXIT);
    }
    EXPECT_FALSE(::IsWindow(hMain));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
    // Counted from zero because SetUp resets s_closed.
    EXPECT_EQ(CTestDoc::s_closed, 2);
    MSG msg;
    // PM_REMOVE takes the quit message off this thread's queue, so it cannot end a later message
    // loop.
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loop is told to end";
}

TEST_F(AppFwTest, AFailedOpenClosesItsDocumentAndFrame)
{
    StartApp();
    const std::string truncated = DocPath("truncated.kel");
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before anything opens it.
    std::ofstream(truncated, std::ios::binary) << '\x05' << "ab"; // says 5 characters, has 2
    const std::string missing = DocPath("missing.kel");
    // A file whose read fails partway and a file that does not exist; both must be cleaned up the
    // same way.
    for (const std::string& path : {truncated, missing})
    {
        const int closedBefore = CTestDoc::s_closed;
        {
            ScriptedPrompts prompts;
            // Each failure is reported in a message box naming the path, which is answered with
            // OK.
            prompts.Expect(path, kel::PromptKind::MessageBox).Reply(IDOK);
            EXPECT_EQ(m_app->OpenDocumentFile(path.c_str()), nullptr) << path;
        }
        // The document made for the open is closed again, and its frame goes with it, so no
        // document window is left under the MDI client.
        EXPECT_EQ(CTestDoc::s_closed - closedBefore, 1) << path;
        EXPECT_EQ(m_app->GetOpenDocumentCount(), 0) << path;
        EXPECT_EQ(Main()->MDIGetActive(), nullptr) << path;
        EXPECT_EQ(::GetWindow(Main()->m_hWndMDIClient, GW_CHILD), nullptr) << path;
    }
    // Nothing failed to open lands in the recent-file list.
    EXPECT_TRUE((*m_app->m_pRecentFileList)[0].IsEmpty());
}

TEST_F(AppFwTest, ASaveFailingHalfWayLeavesThePreviousFileIntact)
{
    StartApp();
    const std::string path = DocPath("keep.kel");
    WriteDocFile(path, "original");
    const std::string before = ReadAll(path);
    ASSERT_FALSE(before.empty());

    // OpenDocumentFile gives the document back; ActiveDoc fetches it as a CTestDoc.
    CTestDoc* pDoc = m_app->OpenDocumentFile(path.c_str()) ? ActiveDoc() : nullptr;
    ASSERT_NE(pDoc, nullptr);
    pDoc->m_text = "replacement";
    pDoc->SetModifiedFlag();
    // Makes the document's next save fail.
    CTestDoc::s_failSave = true;
    {
        ScriptedPrompts prompts;
        // The failure is reported in a message box naming the file.
        prompts.Expect("keep.kel", kel::PromptKind::MessageBox).Reply(IDOK);
        Command(ID_FILE_SAVE);
    }
    // Compared byte for byte with the contents written before.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(pDoc->IsModified()) << "the changes are still unsaved";
    // No temporary file is left behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir / "docs"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // The next save that works replaces the file.
    CTestDoc::s_failSave = false;
    // The document has a path now, so Save asks for nothing and writes directly.
    Command(ID_FILE_SAVE);
    EXPECT_NE(ReadAll(path), before);
    EXPECT_FALSE(pDoc->IsModified());
}

// A child process that sleeps until it is killed; its id stays in use until Reap.
struct Sleeper
{
    // Runs sleep through a PATH search. A spawn failure leaves pid at 0, which the test rejects
    // before relying on the process.
    Sleeper()
    {
        char program[] = "sleep", seconds[] = "600";
        char* argv[] = {program, seconds, nullptr};
        // posix_spawnp reports failure through its return value, an error number, rather than by
        // returning -1.
        if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
            pid = 0;
    }
    ~Sleeper() { Reap(); }
    // Kills the child and waits for it. Until waitpid collects it, a killed process still exists
    // as a zombie and its id still counts as taken. pid goes back to 0 so that the destructor does
    // nothing a second time.
    void Reap()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    pid_t pid = 0;
};

TEST_F(AppFwTest, ASaveRemovesTheTemporaryFilesKilledSavesOfTheDocumentLeft)
{
    // A save killed half-way leaves its temporary file ".<name>.~<process>-<n>" beside the
    // document. The next save of the document removes those of processes that have ended, never
    // one of a process still running (it may be saving right now) or one of another file.
    StartApp();
    const std::string path = DocPath("keep.kel");
    WriteDocFile(path, "original");
    // One process is ended at once to supply the id of a process that has finished; the other
    // stays running for the whole test.
    Sleeper killed, running;
    ASSERT_GT(killed.pid, 0);
    ASSERT_GT(running.pid, 0);
    // The ids are turned into text before Reap sets the killed one's pid to 0.
    const std::string dead = std::to_string(killed.pid), live = std::to_string(running.pid);
    killed.Reap();
    // Both match the pattern for this document and an ended process, with counters 0 and 12.
    const std::vector<std::string> stale = {".keep.kel.~" + dead + "-0", ".keep.kel.~" + dead + "-12"};
    // Each of these breaks the pattern in one way: a live process, another document, an extra
    // suffix, a letter before the id, no counter, or no leading dot.
    const std::vector<std::string> kept = {
        ".keep.kel.~" + live + "-0",  ".other.kel.~" + dead + "-0", ".keep.kel.~" + dead + "-0.bak",
        ".keep.kel.~x" + dead + "-0", ".keep.kel.~" + dead,         "keep.kel.~" + dead + "-0"};
    // Every name is written as a file beside keep.kel.
    for (const auto& lists : {stale, kept})
        for (const std::string& name : lists)
            std::ofstream(m_dir / "docs" / name) << "half a document";

    CTestDoc* pDoc = m_app->OpenDocumentFile(path.c_str()) ? ActiveDoc() : nullptr;
    ASSERT_NE(pDoc, nullptr);
    pDoc->m_text = "saved again";
    pDoc->SetModifiedFlag();
    // This save is the step that has to remove the stale files.
    Command(ID_FILE_SAVE);
    EXPECT_FALSE(pDoc->IsModified());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir / "docs"))
        left.push_back(entry.path().filename().string());
    // What should remain is the kept files and the document itself. Both lists are sorted because
    // directory order is not fixed.
    std::vector<std::string> expected = kept;
    expected.push_back("keep.kel");
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// ---- Recent files ----------------------------------------------------------------------------------------

TEST_F(AppFwTest, RecentFilesPersistInTheSettingsStore)
{
    StartApp();
    const std::string a = DocPath("a.kel"), b = DocPath("b.kel");
    // Each save puts its file in the recent-file list. StopApp ends the run, but the settings
    // store lives on until TearDown.
    WriteDocFile(a, "a");
    WriteDocFile(b, "b");
    StopApp();

    // A new run reads the list back, newest first, and shows it in the File menu.
    StartApp();
    ASSERT_NE(m_app->m_pRecentFileList, nullptr);
    // b was saved last, so it comes first.
    EXPECT_EQ((*m_app->m_pRecentFileList)[0], b.c_str());
    EXPECT_EQ((*m_app->m_pRecentFileList)[1], a.c_str());
    HMENU hFile = OpenPopup(0);
    // Positions 3 and 4 of the File popup are where the recent-file entries appear in this menu.
    UINT ids[2] = {::GetMenuItemID(hFile, 3), ::GetMenuItemID(hFile, 4)};
    EXPECT_EQ(ids[0], static_cast<UINT>(ID_FILE_MRU_FILE1));
    EXPECT_EQ(ids[1], static_cast<UINT>(ID_FILE_MRU_FILE2));
    EXPECT_EQ(::GetMenuState(hFile, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    char text[512] = {};
    ::GetMenuString(hFile, ID_FILE_MRU_FILE2, text, sizeof text, MF_BYCOMMAND);
    // rfind with a start position of 0 checks that the text begins with "&2 ".
    EXPECT_EQ(std::string(text).rfind("&2 ", 0), 0u);
    EXPECT_NE(std::string(text).find("a.kel"), std::string::npos);
    // Opening the menu again does not duplicate the entries.
    OpenPopup(0);
    // The same count after a second opening shows that the entries were replaced rather than added
    // again.
    EXPECT_EQ(::GetMenuItemCount(hFile), 7);

    // Choosing an entry opens its file; a file that went away leaves the list.
    Command(ID_FILE_MRU_FILE2);
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(ActiveDoc()->m_text, "a");
    EXPECT_EQ((*m_app->m_pRecentFileList)[0], a.c_str());
    // b.kel is now the second entry, and its file is deleted from disk.
    fs::remove(b);
    {
        ScriptedPrompts prompts;
        prompts.Expect("b.kel", kel::PromptKind::MessageBox).Reply(IDOK);
        // The failed open is reported and the entry is removed; the list closes up, so the second
        // slot is left empty.
        Command(ID_FILE_MRU_FILE2);
    }
    EXPECT_TRUE((*m_app->m_pRecentFileList)[1].IsEmpty());
    // The removal also reaches the store: the File2 key is gone, so the default "none" comes back.
    EXPECT_EQ(m_app->GetProfileString("Recent File List", "File2", "none"), "none");
}

TEST_F(AppFwTest, RecentFileEntriesAreStoredUnderTheirWholeNames)
{
    StartApp();
    const std::string entry = "Layout file the chart pages of the program read and write last, number ";
    // The assertion makes sure the name is longer than 64 characters, so a name cut off at that
    // length would fail the test.
    ASSERT_GT(entry.size(), 64u);
    {
        // A two-entry list under the "Recent Layouts" section, with %d replaced by the 1-based
        // slot number. The inner scope destroys it before the keys are read.
        CRecentFileList list(0, "Recent Layouts", (entry + "%d").c_str(), 2);
        list.Add("/d/a");
        list.Add("/d/b");
        list.WriteList();
    }
    // The newest entry is stored under number 1.
    EXPECT_EQ(m_app->GetProfileString("Recent Layouts", (entry + "1").c_str(), "none"), "/d/b");
    EXPECT_EQ(m_app->GetProfileString("Recent Layouts", (entry + "2").c_str(), "none"), "/d/a");
    // A second list reads the same keys back, in the same order.
    CRecentFileList again(0, "Recent Layouts", (entry + "%d").c_str(), 2);
    again.ReadList();
    EXPECT_EQ(again[0], "/d/b");
    EXPECT_EQ(again[1], "/d/a");
}

TEST(RecentFileListTest, NewestFirstWithoutRepeatsUpToItsSize)
{
    // A plain test with no fixture: the list alone, three slots, with nothing written to any
    // store.
    CRecentFileList list(0, "Recent File List", "File%d", 3);
    const struct
    {
        const char* add;
        std::vector<std::string> expected;
    } steps[] = {
        {"/d/a", {"/d/a", "", ""}},         {"/d/b", {"/d/b", "/d/a", ""}},
        {"/d/a", {"/d/a", "/d/b", ""}}, // again: moves up, no second entry
        {"/d/c", {"/d/c", "/d/a", "/d/b"}}, {"/d/e", {"/d/e", "/d/c", "/d/a"}}, // the oldest drops off
        {"/d/A", {"/d/A", "/d/e", "/d/c"}}, // names differ by case on this system
    };
    // All three slots are checked after every Add; an empty slot reads as an empty string.
    for (const auto& s : steps)
    {
        list.Add(s.add);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::string(list[i].GetString()), s.expected[static_cast<size_t>(i)])
                << s.add << " #" << i;
    }
}

// ---- Start and message loop ------------------------------------------------------------------------------

class LoopApp : public CWinApp
{
public:
    // Creates a frame and then returns m_bStart, which is FALSE unless a test sets it, so the
    // start fails after something was already made.
    BOOL InitInstance() override
    {
        // Something is made, then the start fails.
        auto* pFrame = new CFrameWnd;
        // The frame becomes the main window only if Create worked; its handle is kept so a test
        // can check later that the window is gone.
        if (pFrame->Create(nullptr, "half started"))
            m_pMainWnd = pFrame;
        m_hFrame = pFrame->m_hWnd;
        return m_bStart;
    }
    int ExitInstance() override
    {
        ++m_exits;
        // Adding 100 shows that the value returned came through this override. For example, when
        // the base returns 0 the result is 100, and after PostQuitMessage(7) it is 107.
        return CWinApp::ExitInstance() + 100;
    }
    BOOL OnIdle(LONG lCount) override
    {
        // Records every lCount so the test can check the order of idle calls.
        m_idle.push_back(lCount);
        const BOOL more = CWinApp::OnIdle(lCount);
        // The hook runs once the base reports that no idle work is left.
        if (!more && m_idleDone)
            m_idleDone();
        return more;
    }
    BOOL m_bStart = FALSE;
    std::function<void()> m_idleDone; // called when OnIdle says the idle work is done
    HWND m_hFrame = nullptr;
    int m_exits = 0;
    std::vector<LONG> m_idle;
};

TEST_F(AppFwTest, AFailedStartStillRunsExitInstance)
{
    // AfxWinMain runs this object as the application; the test reads its counters afterwards.
    LoopApp app;
    char arg0[] = "/usr/bin/apptest";
    char* argv[] = {arg0, nullptr};
    // The start fails, yet ExitInstance still runs, and its value of 0 plus 100 is what AfxWinMain
    // returns.
    EXPECT_EQ(AfxWinMain(1, argv), 100);
    EXPECT_EQ(app.m_exits, 1);
    EXPECT_FALSE(::IsWindow(app.m_hFrame)) << "what the start made is gone";
    // The program name is taken from argv[0], without its directory.
    EXPECT_STREQ(app.m_pszExeName, "apptest");
}

TEST_F(AppFwTest, RunIdlesUntilOnIdleIsDoneAndEndsOnQuit)
{
    LoopApp app;
    // A static because the timer callback has to be a captureless lambda to convert to TIMERPROC,
    // so it cannot capture app.
    static LoopApp* s_app = nullptr;
    s_app = &app;
    // Once idle work has finished, a timer ends the loop: it comes due only then, on the fake
    // clock, however slowly the loop gets to its idle work.
    kel::testkit::FakeClock clock;
    // The clock moves ahead by the timer's 10-millisecond interval only after OnIdle reports it is
    // done, so the timer cannot fire during idle work.
    app.m_idleDone = [&] { clock.Advance(10); };
    ::SetTimer(nullptr, 0, 10,
               [](HWND, UINT, UINT_PTR id, DWORD)
               {
                   ::KillTimer(nullptr, id);
                   s_app->m_idle.push_back(-1);
                   ::PostQuitMessage(7);
               });
    // The quit code 7 goes through ExitInstance, which adds 100.
    EXPECT_EQ(app.Run(), 107);
    ASSERT_GE(app.m_idle.size(), 3u);
    // Idle work ran 0, 1 and stopped (OnIdle(1) said it was done) until the timer came.
    EXPECT_EQ(app.m_idle[0], 0);
    EXPECT_EQ(app.m_idle[1], 1);
    EXPECT_EQ(app.m_idle[2], -1);
    // Run called ExitInstance exactly once, on its way out.
    EXPECT_EQ(app.m_exits, 1);
    // Cleared so that no pointer to the stack object is left behind once the test ends.
    s_app = nullptr;
}

TEST_F(AppFwTest, AThreadTimersTickStartsNoIdleWorkOtherMessagesDo)
{
    LoopApp app;
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "idle"));
    // A captureless lambda converts to TIMERPROC; for WM_TIMER, lParam carries the callback.
    const TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) {};
    const struct
    {
        HWND hwnd;
        UINT message;
        LPARAM lParam;
        BOOL idle;
    } cases[] = {
        {nullptr, WM_TIMER, reinterpret_cast<LPARAM>(proc), FALSE}, // a chart's periodic redraw
        {frame->m_hWnd, WM_TIMER, 0, TRUE},                        // a window's own timer
        {frame->m_hWnd, WM_TIMER, reinterpret_cast<LPARAM>(proc), TRUE},
        {frame->m_hWnd, WM_COMMAND, 0, TRUE},
        {nullptr, WM_USER, 0, TRUE},
        {frame->m_hWnd, WM_KEYDOWN, 0, TRUE},
        {frame->m_hWnd, WM_PAINT, 0, FALSE},
    };
    for (const auto& c : cases)
    {
        // wParam 1 serves as the timer id; the other fields come from the case.
        MSG msg{c.hwnd, c.message, 1, c.lParam, 0, {}};
        // On failure the message number is printed in hexadecimal, together with the target
        // window.
        EXPECT_EQ(app.IsIdleMessage(&msg), c.idle) << std::hex << c.message << " to " << c.hwnd;
    }
    frame->DestroyWindow();
}

TEST_F(AppFwTest, TheCommandLineSaysWhatToDo)
{
    // A file that exists, so that its path on the command line reads as a file to open.
    const std::string existing = DocPath("x.kel");
    std::ofstream(existing) << "x";
    const struct
    {
        std::vector<std::string> args;
        int command;
        const char* file;
        bool splash;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, "", true},
        {{existing}, CCommandLineInfo::FileOpen, existing.c_str(), true},
        {{"-p", "doc.kel"}, CCommandLineInfo::FilePrint, "doc.kel", true},
        {{"/nologo", "doc.kel"}, CCommandLineInfo::FileOpen, "doc.kel", false},
        {{"/dde"}, CCommandLineInfo::FileDDE, "", true},
        {{"/tmp"}, CCommandLineInfo::FileOpen, "/tmp", true}, // names a folder: not a flag
    };
    for (const auto& c : cases)
    {
        // A new application object for each case, so no command line carries over from one case to
        // the next.
        CWinApp app("AppTest");
        std::vector<std::string> args = {"apptest"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // data() gives writable pointers into the strings of args; args is not changed afterwards,
        // so the pointers stay valid.
        for (auto& a : args)
            argv.push_back(a.data());
        // The count includes the program name, as argc does.
        app.SetCommandLine(static_cast<int>(argv.size()), argv.data());
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(static_cast<int>(info.m_nShellCommand), c.command) << label;
        EXPECT_EQ(info.m_strFileName, c.file) << label;
        EXPECT_EQ(info.m_bShowSplash != FALSE, c.splash) << label;
    }
}

TEST_F(AppFwTest, ShellCommandsOpenTheNamedDocumentOrANewOne)
{
    StartApp();
    const std::string path = DocPath("shell.kel");
    WriteDocFile(path, "from the shell");

    CCommandLineInfo open;
    // The parameter is not a flag and is the last one, so it becomes the file to open.
    open.ParseParam(path.c_str(), FALSE, TRUE);
    ASSERT_TRUE(m_app->ProcessShellCommand(open));
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(ActiveDoc()->m_text, "from the shell");

    CCommandLineInfo fresh;
    // A default CCommandLineInfo means File New, which adds a second document.
    ASSERT_TRUE(m_app->ProcessShellCommand(fresh));
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 2);

    CCommandLineInfo bad;
    bad.ParseParam(DocPath("nothere.kel").c_str(), FALSE, TRUE);
    ScriptedPrompts prompts;
    prompts.Expect("nothere.kel").Reply(IDOK);
    // Opening the missing file fails, its message box is answered, and the call reports false.
    EXPECT_FALSE(m_app->ProcessShellCommand(bad));
}

// ---- Desktop habits ------------------------------------------------------------------------------------

TEST_F(AppFwTest, AFileDroppedOnTheMainWindowOpens)
{
    StartApp();
    const std::string path = DocPath("dropped.kel");
    WriteDocFile(path, "dropped in");
    ASSERT_EQ(m_app->GetOpenDocumentCount(), 0);
    // The main window must accept dropped files before a drop can reach it.
    EXPECT_TRUE(Main()->GetExStyle() & WS_EX_ACCEPTFILES);

    ASSERT_TRUE(kel::qt::SimulateFileDrop(Main()->m_hWnd, POINT{300, 200}, {path}));
    // The drop is delivered through messages, so the queue is pumped until a document becomes
    // active.
    ASSERT_TRUE(PumpUntil([&] { return ActiveDoc() != nullptr; }));
    EXPECT_EQ(ActiveDoc()->m_text, "dropped in");
    EXPECT_EQ(ActiveDoc()->GetPathName(), path.c_str());
}

TEST_F(AppFwTest, HelpCommandsReachTheApplicationsWinHelpAndAMissingFileIsNamed)
{
    StartApp();
    const std::string help = (m_dir / "AppTest.hlp").string();
    // The help path names a file that does not exist, so each help command puts up a message
    // naming it.
    m_app->m_pszHelpFilePath = help.c_str();
    ScriptedPrompts prompts;
    prompts.Expect("AppTest.hlp").Reply(IDOK);
    Command(ID_HELP_INDEX);
    EXPECT_EQ(Log(), (std::vector<std::string>{"help 0 3"})); // HELP_CONTENTS

    // F1 in a document window: the topic of the child frame's resource.
    NewDoc();
    Log().clear();
    CMDIChildWnd* pChild = Main()->MDIGetActive();
    ASSERT_NE(pChild, nullptr);
    // With the child's help id set, F1 asks for that resource's topic.
    pChild->m_nIDHelp = IDR_KELTYPE;
    prompts.Expect("AppTest.hlp").Reply(IDOK);
    Command(ID_HELP);
    EXPECT_EQ(Log(), (std::vector<std::string>{"help 20081 1"})); // HID_BASE_RESOURCE + 129, HELP_CONTEXT
}

TEST_F(AppFwTest, TheStatusBarShowsThePromptOfTheMenuItemUnderTheMouse)
{
    StartApp();
    CStatusBar& bar = Main()->m_wndStatusBar;
    HMENU file = ::GetSubMenu(MenuBar(), 0);
    // WM_MENUSELECT with an item id and MF_HILITE puts that item's prompt string into the first
    // pane.
    Main()->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_OPEN, MF_HILITE), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(bar.GetPaneText(0), "Opens an existing document");
    // A flags word of 0xFFFF with no menu means the menu has closed, and the pane goes back to its
    // idle text.
    Main()->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
}

TEST_F(AppFwTest, AltAndAMenusLetterOpensItFromADocumentWindow)
{
    StartApp();
    ASSERT_NE(NewDoc(), nullptr);
    HMENU hTest = ::GetSubMenu(MenuBar(), 1);
    // No update handler has run on this popup yet, so even the orphan item starts out enabled.
    ASSERT_EQ(::GetMenuState(hTest, ID_TEST_ORPHAN, MF_BYCOMMAND) & MF_GRAYED, 0u);
    HWND focus = ::GetFocus();
    // The focus lies inside the main window, on the document's view.
    ASSERT_TRUE(focus != nullptr && ::IsChild(Main()->m_hWnd, focus));

    // Alt+T where the document's view has the focus: the frame's Test menu opens and its update
    // handlers gray the item nobody handles.
    const LPARAM alt = static_cast<LPARAM>(KF_ALTDOWN) << 16;
    kel::ui::PostInput(MSG{focus, WM_SYSKEYDOWN, 'T', 1 | alt, 0, {0, 0}}, 't');
    kel::ui::PostInput(MSG{focus, WM_SYSKEYUP, 'T', static_cast<LPARAM>(0xC0000001) | alt, 0, {0, 0}});
    // Passes once opening the menu has run the update handlers and grayed the item that no handler
    // serves.
    ASSERT_TRUE(
        PumpUntil([&] { return (::GetMenuState(hTest, ID_TEST_ORPHAN, MF_BYCOMMAND) & MF_GRAYED) != 0; }));
}

// The whole application as a user sees it, kept as a PNG for people to look at:
// screenshots/appfw_mdi.png in the folder the test runs in.
TEST_F(AppFwTest, TheApplicationLooksLikeADesktopProgram)
{
    StartApp();
    CTestDoc* first = NewDoc();
    ASSERT_NE(first, nullptr);
    first->m_text = "First document";
    CTestDoc* second = NewDoc();
    ASSERT_NE(second, nullptr);
    second->m_text = "Second document";
    // The views repaint with the text just set.
    first->UpdateAllViews(nullptr);
    second->UpdateAllViews(nullptr);
    Command(ID_WINDOW_TILE_HORZ);
    // OnIdle(0) runs the update handlers that the toolbar buttons and status-bar panes depend on.
    m_app->OnIdle(0); // toolbar buttons and panes follow their update handlers
    Pump();

    // The capture covers the whole main window, including its frame, which is why rectangles below
    // are taken relative to the window's top-left corner.
    const kel::testkit::Image shot = kel::testkit::CaptureWindow(Main()->m_hWnd);
    ASSERT_FALSE(shot.Empty());
    fs::create_directories("screenshots");
    EXPECT_TRUE(kel::testkit::SavePng(shot, "screenshots/appfw_mdi.png"));

    // Where the parts are, in the picture's coordinates (the client area starts below the menu bar).
    CRect window, client;
    Main()->GetWindowRect(&window);
    // Turns a child's screen rectangle into coordinates within the picture.
    auto inShot = [&](CWnd& wnd)
    {
        CRect r;
        wnd.GetWindowRect(&r);
        r.OffsetRect(-window.left, -window.top);
        return r;
    };
    const CRect toolbar = inShot(Main()->m_wndToolBar);
    const CRect status = inShot(Main()->m_wndStatusBar);
    EXPECT_GT(toolbar.top, 10) << "the menu bar sits above the toolbar";
    // The status bar reaches the bottom edge of the picture.
    EXPECT_EQ(status.bottom, shot.height);
    // The toolbar's images (the folder's yellow, the red disc) and the status bar's idle text.
    EXPECT_GT(shot.CountColor(RGB(255, 255, 0), toolbar.left, toolbar.top, toolbar.right, toolbar.bottom),
              20);
    EXPECT_GT(shot.CountColor(RGB(220, 0, 0), toolbar.left, toolbar.top, toolbar.right, toolbar.bottom), 20);
    EXPECT_EQ(m_app->MainFrame()->m_wndStatusBar.GetPaneText(0), "Ready");
    const DWORD face = ::GetSysColor(COLOR_BTNFACE);
    // Fewer button-face pixels than the pane's area means something was drawn on the status bar.
    EXPECT_LT(shot.CountColor(face, status.left, status.top, status.right, status.bottom),
              status.Width() * status.Height())
        << "the status bar shows text";
    // Two document windows, each with its view's white page and text.
    HWND hClient = Main()->m_hWndMDIClient;
    int views = 0;
    // Each document window holds its view as the child with id AFX_IDW_PANE_FIRST.
    for (HWND h = ::GetWindow(hClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        CRect r;
        ::GetWindowRect(::GetDlgItem(h, AFX_IDW_PANE_FIRST), &r);
        r.OffsetRect(-window.left, -window.top);
        const int white = shot.CountColor(RGB(255, 255, 255), r.left, r.top, r.right, r.bottom);
        // At least half of the view is white page, but not all of it, since text is drawn on the
        // page.
        EXPECT_GT(white, r.Width() * r.Height() / 2);
        EXPECT_LT(white, r.Width() * r.Height()) << "the view shows its text";
        // Above the view, the document window's caption with the document's icon.
        CRect frame;
        ::GetWindowRect(h, &frame);
        frame.OffsetRect(-window.left, -window.top);
        // More than 15 pixels between the frame's top and the view's top leaves room for the
        // caption.
        EXPECT_GT(r.top - frame.top, 15);
        // The icon's colour is counted only in the caption strip above the view.
        EXPECT_GT(shot.CountColor(RGB(40, 90, 200), frame.left, frame.top, frame.right, r.top), 4)
            << "the document's icon";
        ++views;
    }
    EXPECT_EQ(views, 2);
}

TEST_F(AppFwTest, AViewGivenAnEdgeWithAFrameChangeShrinksItsClientArea)
{
    StartApp();
    CTestDoc* pDoc = NewDoc();
    ASSERT_NE(pDoc, nullptr);
    POSITION pos = pDoc->GetFirstViewPosition();
    CView* pView = pDoc->GetNextView(pos);
    ASSERT_NE(pView, nullptr);
    CRect window, before, after;
    pView->GetWindowRect(&window);
    pView->GetClientRect(&before);
    // SWP_FRAMECHANGED makes the window recompute its frame, so the new edge takes effect at once.
    ASSERT_TRUE(pView->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED));
    pView->GetClientRect(&after);
    // The client edge takes two pixels on each side, so for example a width of 300 becomes 296.
    EXPECT_EQ(after.Width(), before.Width() - 4);
    EXPECT_EQ(after.Height(), before.Height() - 4);
    ASSERT_TRUE(pView->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED));
    pView->GetClientRect(&after);
    // Removing the edge gives back the original client rectangle.
    EXPECT_EQ(after, before);
    CRect still;
    pView->GetWindowRect(&still);
    // Only the split between frame and client area changes; the window rectangle stays where it
    // was.
    EXPECT_EQ(still, window) << "a frame change keeps the window rectangle";
}

} // namespace
