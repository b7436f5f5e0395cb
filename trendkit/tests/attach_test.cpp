// Attach and the top block: binding twice, clean-up, the error reporter's boxes and answers, and the
// whole-degree sine and cosine.
#include "TrendkitFixture.h"

namespace trendkit::test
{
namespace
{

using AttachTest = TrendkitTest;

// A second InitRTDll on a top that is already bound returns 1 and keeps the same block, its data
// sets and the axis-change hook. Only RTCleanup drops them.
TEST_F(AttachTest, BindingAgainKeepsTheBlockAndItsDataSets)
{
    // The fixture has already bound `top`, so this pointer is the block that the second bind must
    // leave in place.
    void* block = top.realTimeBlock;
    ASSERT_NE(block, nullptr);
    const int slot = DefineSet(2);
    EXPECT_EQ(InitRTDll(&top), 1);
    EXPECT_EQ(top.realTimeBlock, block);
    EXPECT_NE(GetDynDataSet(slot), nullptr);
    EXPECT_NE(top.axisChangeHook, nullptr);

    // Clean-up frees the sets whatever their use count; a later bind makes a new block.
    GetDynDataSet(slot)->useCount = 3;
    // The use count of 3 set just above does not keep the set alive. After clean-up and a new
    // bind, the same slot number yields null.
    RTCleanup(&top);
    EXPECT_EQ(top.realTimeBlock, nullptr);
    RTCleanup(&top); // without a block: only made current
    // Binding after clean-up gives a fresh block, not the old one, so the slot defined before it
    // no longer resolves.
    EXPECT_EQ(InitRTDll(&top), 1);
    EXPECT_NE(top.realTimeBlock, nullptr);
    EXPECT_EQ(GetDynDataSet(slot), nullptr);
}

// A host that gave InitTop a block of another float type keeps working on its good block.
TEST_F(AttachTest, ABlockThatInitTopRefusedIsNotBound)
{
    // A realType of 8 differs from the fixture's top, so InitTop raises the wrong-realtype box.
    // The IDYES reply lets InitTop return 0 instead of ending the process.
    TopDesc other{};
    other.realType = 8;
    other.hostInstance = top.hostInstance;
    other.errorBoxesOn = 1;
    {
        // The braces limit these scripted answers to the InitTop call. RTErrHdlr and the later
        // calls run without them.
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("Library with wrong realtype FLOAT").Reply(IDYES);
        ASSERT_EQ(InitTop(&other, plotkit::test::ChartPageWndProc, plotkit::test::ChartGraphWndProc, 0), 0);
    }
    // InitRTDll refuses the descriptor that InitTop refused: it returns 0 and binds neither a
    // block nor the hook.
    EXPECT_EQ(InitRTDll(&other), 0);
    EXPECT_EQ(other.realTimeBlock, nullptr);
    EXPECT_EQ(other.axisChangeHook, nullptr);
    EXPECT_TRUE(WGIsDescValid(&top)) << "plotkit stays on the good block";
    // After the refusal, data sets, dynamic text and updates still work through the fixture's
    // `top`, and the exits list shows that nothing asked to end the process.
    const int slot = DefineSet(1);
    EXPECT_NE(slot, 0);
    EXPECT_NE(GetDynDataSet(slot), nullptr);
    const float value = 5;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) {
            EXPECT_NE(WRSetDynText(g, slot, 0, 0.1f, 0.1f, 0.4f, 0.3f, 0, 1, nullptr, 0, -1, 4, 1, 0, 0), 0);
        });
    ASSERT_NE(graph, nullptr);
    WRUpdateData(slot, &value, graph);
    EXPECT_FALSE(Repainted(graph).Empty());
    EXPECT_TRUE(exits.empty());
}

// A zeroed TopDesc that was never bound is refused with the "Illegal parameter for WRCleanup" box,
// and the fixture's block survives.
TEST_F(AttachTest, CleanupOfAStrangeBlockIsRefused)
{
    TopDesc other{};
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Illegal parameter for WRCleanup").Reply(IDYES);
    RTCleanup(&other);
    EXPECT_NE(top.realTimeBlock, nullptr);
}

// One reporter case: the code, mode and name passed to RTErrHdlr, and the caption, text and button
// set expected of its single box.
struct BoxCase
{
    int code;
    int mode;
    const char* name;
    const char* caption;
    const char* text;
    UINT buttons;
};

TEST_F(AttachTest, TheReporterShowsTrendkitsCodesInTheirClass)
{
    // Mode 1 puts the name before the message (code 103 shows the name alone), and mode 2 puts it
    // after. Continuable errors end with the continue question and YES/NO. The critical code ends
    // with the termination notice and OK only.
    const BoxCase cases[] = {
        // A DDEML error arrives with its high bits: only the low 12 bits count.
        {0x4064, 0, nullptr, "DDE Error", "Advise ack timeout\nWould you like to continue ?", MB_YESNO},
        {134, 1, "Set 3: ", "SERIOUS ERROR",
         "Set 3: No history collection for data set \nWould you like to continue ?", MB_YESNO},
        {136, 2, "G1", "SERIOUS ERROR", "Graph window is too small G1\nWould you like to continue ?",
         MB_YESNO},
        {103, 1, "x", "DDE Error", "x\nWould you like to continue ?", MB_YESNO},
        {149, 0, nullptr, "CRITICAL ERROR", "Old version of the Korvana!\nYour program will terminate !",
         MB_OK},
    };
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        kel::testkit::ScriptedPrompts prompts;
        // Continuable boxes are answered with IDYES and the critical one with IDOK, so no answer
        // in this loop sets the abort flag.
        prompts.Expect(c.caption).Reply(c.buttons == MB_OK ? IDOK : IDYES);
        EXPECT_EQ(RTErrHdlr(c.code, c.mode, c.name), 0);
        ASSERT_EQ(prompts.Prompts().size(), 1u);
        EXPECT_EQ(prompts.Prompts()[0].text, c.text);
        EXPECT_EQ(prompts.Prompts()[0].flags & MB_TYPEMASK, c.buttons);
        EXPECT_TRUE(prompts.Prompts()[0].flags & MB_TASKMODAL);
        // The last error keeps only the low 12 bits. For example, 0x4064 & 0xFFF = 0x064 = 100.
        EXPECT_EQ(WGGetLastError(), c.code & 0xFFF);
    }
    // Every box so far was answered with yes or OK, so the abort flag is still clear.
    EXPECT_EQ(top.abortFlag, 0);

    // No stops: the abort flag is set for good and creators refuse silently.
    kel::testkit::ScriptedPrompts prompts;
    // Answering IDNO to a continuable box makes RTErrHdlr return 1 and set top.abortFlag.
    prompts.Expect("Range is too large").Reply(IDNO);
    EXPECT_EQ(RTErrHdlr(135, 0, nullptr), 1);
    EXPECT_EQ(top.abortFlag, 1);
}

TEST_F(AttachTest, WithBoxesOffOnlyCriticalErrorsShowAndNothingEndsTheProcess)
{
    // With messages disabled, none of these codes shows a box or returns nonzero. The critical
    // code 149 still shows its box.
    WGEnableErrorMessages(FALSE);
    kel::testkit::ScriptedPrompts prompts;
    for (int code : {100, 119, 133, 147, 53, 54, 55, 56})
        EXPECT_EQ(RTErrHdlr(code, 0, nullptr), 0) << code;
    EXPECT_TRUE(prompts.Prompts().empty());
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(top.abortFlag, 0);

    // The empty check above passed with no expectation set, so any box raised by those codes would
    // have been recorded there.
    prompts.Expect("CRITICAL ERROR").Reply(IDOK);
    EXPECT_EQ(RTErrHdlr(149, 0, nullptr), 0);
    EXPECT_EQ(prompts.Prompts().size(), 1u);
    EXPECT_EQ(top.abortFlag, 0);
}

TEST_F(AttachTest, AReporterReEnteredWhileItsBoxIsOpenShowsNothing)
{
    kel::testkit::ScriptedPrompts prompts;
    // Setting boxOpen as if a box were already showing makes RTErrHdlr return 0 without a box. The
    // test clears the flag itself so that later tests find the reporter free.
    Lib().boxOpen = true;
    EXPECT_EQ(RTErrHdlr(133, 0, nullptr), 0);
    EXPECT_TRUE(prompts.Prompts().empty());
    EXPECT_TRUE(Lib().boxOpen);
    Lib().boxOpen = false;
}

// Whole degrees of any sign or size: 450 must match 90, and -330 must match 30.
TEST_F(AttachTest, SineAndCosineOfWholeDegrees)
{
    const struct
    {
        int degrees;
        double sine, cosine;
    } cases[] = {
        {0, 0, 1},    {90, 1, 0},   {450, 1, 0},         {-90, -1, 0},          {360, 0, 1},
        {180, 0, -1}, {270, -1, 0}, {30, 0.5, 0.866025}, {-330, 0.5, 0.866025}, {135, 0.707107, -0.707107}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        // The expected values are rounded to six places, which the 1e-6 tolerance covers. For
        // example, cos 30° = 0.8660254, which differs from 0.866025 by 4e-7.
        EXPECT_NEAR(SinDeg(c.degrees), c.sine, 1e-6);
        EXPECT_NEAR(CosDeg(c.degrees), c.cosine, 1e-6);
    }
}

} // namespace
} // namespace trendkit::test
