// The I/O board's lock end to end across two document windows of the real program: the window that
// enabled and locked the board through the output-card command ("I/O Board Setup") can open the
// setup again and unlock it; another window is told the board is in use; the lock goes when the
// window that holds it closes. The program carries no card driver: the board's card operations
// accept everything.
#include "KelmonE2eTest.h"

#include "io/CbBoard.h"

#include <afxwin.h>

namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::ScopedEnv;
using kel::testkit::UiTest;

constexpr const char* kLockedElsewhere = "I/O board is locked and being used by another KEL window.";
constexpr const char* kConfigure = "KEL needs to configure the I/O board.";

class IoBoardLockTest : public kel::e2e::KelmonE2eTest
{
protected:
    void TearDown() override
    {
        KelmonE2eTest::TearDown();
        CCbBoard::SetBoardLocked(FALSE); // whatever a failed test left
    }

    // A click on the document's window.
    void Activate(CKelDoc* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        CView* view = doc->GetNextView(pos);
        ASSERT_NE(view, nullptr);
        Frame()->MDIActivate(view->GetParentFrame());
        UiTest::Pump(50);
        ASSERT_EQ(GetActiveKelDoc(), doc);
    }
    // The output-card command; the setup's box "Enable && Lock board usage" set as asked (the
    // configuration warning answered Yes), then OK. `wasLocked` is what the box showed.
    void BoardSetup(CKelDoc* doc, bool lock, bool wasLocked)
    {
        if (lock && !wasLocked)
            prompts->Expect(kConfigure).Reply(IDYES);
        prompts->Expect(IDD_IO_BOARD_SETUP)
            .Drive(
                [=](DialogDriver& d)
                {
                    EXPECT_EQ(d.IsChecked(IDC_IO_ENABLE_LOCK), wasLocked);
                    if (lock != wasLocked)
                        d.Click(IDC_IO_ENABLE_LOCK);
                    d.Click(IDOK);
                    EXPECT_FALSE(d.IsOpen());
                });
        Click(ID_UTIL_OUTPUT_CARD);
        ASSERT_NE(doc->GetIoBoard(), nullptr);
        EXPECT_EQ(doc->GetIoBoard()->GetEnableAndLock(), lock ? 1 : 0);
        EXPECT_EQ(CCbBoard::IsBoardLocked(), lock ? TRUE : FALSE);
    }
    // The command refuses: the board is another window's. No setup opens (it would be a prompt
    // nobody expected).
    void Refused()
    {
        prompts->Expect(kLockedElsewhere).Reply(IDOK);
        Click(ID_UTIL_OUTPUT_CARD);
    }
};

TEST_F(IoBoardLockTest, TheWindowThatLockedTheBoardUnlocksItAndTheLockGoesWithTheWindow)
{
    ScopedEnv installed("CBDIREC", "/opt/cb");
    Start();
    CKelDoc* first = GetActiveKelDoc();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(BoardSetup(first, true, false));

    Click(ID_FILE_NEW, 200);
    CKelDoc* second = GetActiveKelDoc();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    Refused();
    EXPECT_TRUE(CCbBoard::IsBoardLocked());

    // Its own window opens the setup again, through a mode switch too, and unlocks the board;
    // then the other window may have it.
    ASSERT_NO_FATAL_FAILURE(Activate(first));
    ASSERT_NO_FATAL_FAILURE(BoardSetup(first, true, true));
    Click(ID_MODE_PVST, 100);
    ASSERT_NO_FATAL_FAILURE(BoardSetup(first, false, true));
    ASSERT_NO_FATAL_FAILURE(Activate(second));
    prompts->Expect(IDD_IO_BOARD_SETUP).Drive([](DialogDriver& d) { d.Click(IDCANCEL); });
    Click(ID_UTIL_OUTPUT_CARD);

    // Locked again by the first window, which then closes: the board is free for the second.
    ASSERT_NO_FATAL_FAILURE(Activate(first));
    ASSERT_NO_FATAL_FAILURE(BoardSetup(first, true, false));
    ASSERT_NO_FATAL_FAILURE(Activate(second));
    Refused();
    ASSERT_NO_FATAL_FAILURE(Activate(first));
    first->SetModifiedFlag(FALSE);
    Click(ID_FILE_CLOSE, 100);
    ASSERT_EQ(GetActiveKelDoc(), second);
    EXPECT_FALSE(CCbBoard::IsBoardLocked());
    ASSERT_NO_FATAL_FAILURE(BoardSetup(second, true, false));
}

} // namespace
