// Object edit dialogs driven offscreen: alarm attributes of a data set, alarm lines and alarm
// marks. Each opens on a copy; OK writes it back, Cancel leaves the record as it was.
#include "TrendkitFixture.h"
#include "res/resource.h"

#include "testkit/DialogDriver.h"
#include "testkit/Image.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

// Copies the raw bytes of a record so that a Cancel test can compare the whole record before and
// after, byte for byte; size must not run past the record's storage.
std::vector<BYTE> Bytes(const void* record, size_t size)
{
    const auto* p = static_cast<const BYTE*>(record);
    return std::vector<BYTE>(p, p + size);
}

void Screenshot(DialogDriver& d, const char* name)
{
    // Screenshots are saved only when KEL_KEEP_SCREENSHOTS names a folder, as
    // <folder>/trendkit_<name>.png; without it nothing is captured.
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::testkit::SavePng(kel::testkit::CaptureWindow(d.Dialog()),
                              std::string(keep) + "/trendkit_" + name + ".png");
}

// Each test gets one data set with a high and a low alarm, and a ranged graph holding an alarm
// lines object and an alarm marks object on that set. The dialogs are opened through scripted
// prompts that drive them offscreen.
class EditDialogsTest : public TrendkitTest
{
protected:
    // Data set index from DefineSet; lines and marks are the object numbers on graph, where 0
    // means the creator refused.
    int slot = 0;
    WORD lines = 0, marks = 0;
    GrDesc* graph = nullptr;

    void SetUp() override
    {
        // The base SetUp must run first so that the set and the graph can be made.
        TrendkitTest::SetUp();
        slot = DefineSet(2, 0, "pressure");
        // alarms[0] is the high alarm and alarms[1] the low one, which is why the dialog first
        // shows limit 10 and message "High".
        WRSetAlarm(slot, RT_ALARM_HIGH, 10, "High");
        WRSetAlarm(slot, RT_ALARM_LOW, 1, "Low");
        graph = RangedGraph(
            [&](GrDesc* g)
            {
                // Object numbers are taken inside the builder because the creators need the graph
                // while it is being built.
                lines = WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr);
                marks = WRSetAlarmMarks(g, slot, 2, 2, 8, nullptr, 1, nullptr, nullptr);
            });
        // An ASSERT in SetUp stops the test before any helper fetches a record for object 0.
        ASSERT_NE(lines, 0);
        ASSERT_NE(marks, 0);
    }

    // These accessors fetch the record again on each call, so they see what a dialog wrote back on
    // OK.
    DynDataSetDesc* Set() { return GetDynDataSet(slot); }
    AlarmLinesDesc* Lines() { return reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(graph, lines, nullptr)); }
    AlarmMarksDesc* Marks() { return reinterpret_cast<AlarmMarksDesc*>(GetObjDesc(graph, marks, nullptr)); }

    // The alarm attributes dialog on the set, driven by `drive`.
    int EditSet(std::function<void(DialogDriver&)> drive)
    {
        // The prompt is matched by its title and runs drive inside the open dialog. The set record
        // goes in as the LPARAM, the graph window is the owner, and the dialog's end code is
        // returned.
        ScriptedPrompts prompts;
        prompts.Expect("Alarm Attributes").Drive(std::move(drive));
        return rtDisplayDialogBoxParam(AlarmLimitDlgProc, "ALARMATTRIB", graph->window,
                                       reinterpret_cast<LPARAM>(Set()));
    }

    // Selects the object, then rtDefEditObject opens the edit dialog of the selected object. An
    // optional inner script handles a second dialog (by default the alarm attributes) opened from
    // the first.
    int EditObject(WORD number, const char* title, std::function<void(DialogDriver&)> drive,
                   std::function<void(DialogDriver&)> inner = {}, const char* innerTitle = "Alarm Attributes")
    {
        WGSelObject(graph, number);
        ScriptedPrompts prompts;
        prompts.Expect(title).Drive(std::move(drive));
        if (inner)
            prompts.Expect(innerTitle).Drive(std::move(inner));
        return rtDefEditObject(graph);
    }
};

TEST_F(EditDialogsTest, AlarmAttributesOkKeepsSamplesThatArrivedMeanwhile)
{
    const float first[2] = {5, 6};
    // This first sample has to end up in previous once the second sample arrives while the dialog
    // is open.
    WRUpdateData(slot, first, nullptr);
    EXPECT_EQ(EditSet(
                  [&](DialogDriver& d)
                  {
                      EXPECT_EQ(d.GetText(IDC_RT_SET_NAME), "pressure");
                      EXPECT_EQ(d.GetText(IDC_RT_LIMIT), "10");
                      EXPECT_EQ(d.GetText(IDC_RT_MESSAGE), "High");
                      // A comma reads as a decimal point here: "12,5" is stored as 12.5.
                      d.SetText(IDC_RT_LIMIT, "12,5");
                      // The control one past IDC_RT_MESSAGE belongs to the second alarm and lands
                      // in alarms[1].message.
                      d.SetText(IDC_RT_MESSAGE + 1, "too low");
                      d.SetText(IDC_RT_SETPOINT, "3");
                      d.SetText(IDC_RT_HYSTERESIS, "0.5");
                      // Kind box IDC_RT_KIND_ENABLE + n maps to bit n of alarmEnable, so this box
                      // sets bit 4.
                      d.Check(IDC_RT_KIND_ENABLE + 4); // Rate
                      Screenshot(d, "alarm_attributes");
                      const float sample[2] = {7, 8}; // the host keeps feeding the set
                      // This goes to the live record while the dialog edits its copy, so OK must
                      // not write the copy's older samples back over it.
                      WRUpdateData(slot, sample, nullptr);
                      d.Click(IDOK);
                  }),
              1);
    DynDataSetDesc* s = Set();
    EXPECT_FLOAT_EQ(s->alarms[0].limit, 12.5f);
    EXPECT_STREQ(s->alarms[1].message, "too low");
    EXPECT_FLOAT_EQ(s->setpoint, 3);
    EXPECT_FLOAT_EQ(s->hysteresis, 0.5f);
    EXPECT_TRUE(s->alarmEnable & (1u << 4));
    // Samples {5,6} and then {7,8} leave current[0] at 7 and previous[0] at 5.
    EXPECT_FLOAT_EQ(s->current[0], 7) << "the sample taken while the dialog was open survives OK";
    EXPECT_FLOAT_EQ(s->previous[0], 5);
}

TEST_F(EditDialogsTest, AlarmAttributesCancelLeavesTheSet)
{
    // Snapshot of the whole set record before the dialog changes anything.
    const std::vector<BYTE> before = Bytes(Set(), sizeof(DynDataSetDesc));
    EXPECT_EQ(EditSet(
                  [](DialogDriver& d)
                  {
                      d.SetText(IDC_RT_LIMIT, "99");
                      // Unchecks the global enable as well, a second change that Cancel has to
                      // undo.
                      d.Check(IDC_RT_GLOBAL_ENABLE, false);
                      d.Click(IDCANCEL);
                  }),
              2);
    // A byte-for-byte match shows that no field of the set changed.
    EXPECT_TRUE(Bytes(Set(), sizeof(DynDataSetDesc)) == before);
}

TEST_F(EditDialogsTest, AlarmAttributesFieldsReadAsTyped)
{
    // Each row holds the control typed into, the text typed, and the value or the text expected
    // back.
    struct Case
    {
        int id;
        const char* text;
        float number;        // limit of High or setpoint
        const char* message; // or the text kept
    } cases[] = {
        {IDC_RT_LIMIT, "2,5", 2.5f, nullptr},
        {IDC_RT_LIMIT, "-1e2 mbar", -100, nullptr},
        {IDC_RT_LIMIT, " 5", 0, nullptr},    // a leading blank reads as 0
        {IDC_RT_LIMIT, "", 10, nullptr},     // empty keeps the value
        {IDC_RT_LIMIT, "1e60", 10, nullptr}, // no finite float keeps the value
        {IDC_RT_SETPOINT, "4.25", 4.25f, nullptr},
        {IDC_RT_MESSAGE, "ABCDEFGHIJKLMNOPQRSTU", 0, "ABCDEFGHIJKLMNOP"}, // cut at 16
        {IDC_RT_NORMAL, "normal state now", 0, "normal stat"},            // cut at 11
    };
    for (const Case& c : cases)
    {
        // The High limit and the setpoint are reset before each row, so the rows that keep the
        // value expect 10 or 0 and not what the previous row left.
        WRSetAlarm(slot, RT_ALARM_HIGH, 10, "High");
        Set()->setpoint = 0;
        EditSet(
            [&](DialogDriver& d)
            {
                d.SetText(c.id, c.text);
                d.Click(IDOK);
            });
        // The field checked depends on the control typed into; IDC_RT_NORMAL rows fall through to
        // normalMessage.
        if (c.id == IDC_RT_LIMIT)
            EXPECT_FLOAT_EQ(Set()->alarms[0].limit, c.number) << c.text;
        else if (c.id == IDC_RT_SETPOINT)
            EXPECT_FLOAT_EQ(Set()->setpoint, c.number) << c.text;
        else if (c.id == IDC_RT_MESSAGE)
            EXPECT_STREQ(Set()->alarms[0].message, c.message);
        else
            EXPECT_STREQ(Set()->normalMessage, c.message);
    }
}

TEST_F(EditDialogsTest, GlobalEnableMovesTheAlarmState)
{
    DynDataSetDesc* s = Set();
    // Nonzero alarm states, so the test can see them move when the checks are turned off.
    s->currentAlarm[0] = 1;
    s->currentAlarm[1] = 2;
    EditSet(
        [](DialogDriver& d)
        {
            d.Check(IDC_RT_GLOBAL_ENABLE, false);
            // With the global enable unchecked, the dialog greys out the kind boxes.
            EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_RT_KIND_ENABLE)));
            d.Click(IDOK);
        });
    // Turning checks off moves each current alarm state into previousAlarm and clears the current
    // one: {1,2} becomes previous {1,2}, with current[0] back at 0.
    EXPECT_EQ(s->alarmCheckOn, 0u);
    EXPECT_EQ(s->previousAlarm[0], 1);
    EXPECT_EQ(s->previousAlarm[1], 2);
    EXPECT_EQ(s->currentAlarm[0], 0);
    // With alarm checks off a kind box changes only its look.
    const BYTE enable = s->alarmEnable;
    EditSet(
        [](DialogDriver& d)
        {
            // Box 6 is clicked while alarm checks are off; the test expects alarmEnable to stay as
            // it was.
            d.Click(IDC_RT_KIND_ENABLE + 6);
            d.Click(IDOK);
        });
    EXPECT_EQ(s->alarmEnable, enable);
    EditSet(
        [](DialogDriver& d)
        {
            // Turning checks back on sets alarmCheckOn to 1 and, as checked below, clears
            // previousAlarm[0].
            d.Check(IDC_RT_GLOBAL_ENABLE, true);
            d.Click(IDOK);
        });
    EXPECT_EQ(s->alarmCheckOn, 1u);
    EXPECT_EQ(s->previousAlarm[0], 0);
}

TEST_F(EditDialogsTest, AlarmLinesOkWritesTheCopyAndCancelKeepsTheRecord)
{
    ASSERT_EQ(Lines()->lines[1].shown, 1);
    // The inner script expects a second "Alarm Lines" prompt, which catches the nested open
    // attempt and requires that it has already ended.
    EXPECT_EQ(EditObject(
                  lines, "Alarm Lines",
                  [this](DialogDriver& d)
                  {
                      EXPECT_TRUE(d.IsChecked(IDC_RT_LINES_SHOWN + 1));
                      d.Check(IDC_RT_LINES_SHOWN + 1, false);
                      // Hiding a line greys out its attribute control.
                      EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_RT_LINES_ATTRIB + 1)));
                      d.SetText(IDC_RT_LINES_PERIOD, "70000"); // cut to 16 bits
                      Screenshot(d, "alarm_lines");
                      // The same dialog cannot open a second time while it is open.
                      EXPECT_EQ(rtDisplayDialogBoxParam(AlarmLineDlgProc, "ALARMLINES", d.Dialog(),
                                                        reinterpret_cast<LPARAM>(GlobalHandle(Lines()))),
                                2);
                      // OK comes after the nested attempt, so the outer copy is written back.
                      d.Click(IDOK);
                  },
                  [](DialogDriver& d) { EXPECT_FALSE(d.IsOpen()) << "ends at once"; }, "Alarm Lines"),
              1);
    EXPECT_EQ(Lines()->lines[1].shown, 0);
    // 70000 & 0xFFFF is 4464, so only the low 16 bits of the typed period are kept.
    EXPECT_EQ(Lines()->r.rt.updatePeriod, 70000 & 0xFFFF);

    // The second phase starts from the record as the first OK left it.
    const std::vector<BYTE> before = Bytes(Lines(), sizeof(AlarmLinesDesc));
    EXPECT_EQ(EditObject(lines, "Alarm Lines",
                         [](DialogDriver& d)
                         {
                             d.Check(IDC_RT_LINES_SHOWN + 2, false);
                             d.Click(IDCANCEL);
                         }),
              2);
    // Cancel must leave every byte of the lines record untouched.
    EXPECT_TRUE(Bytes(Lines(), sizeof(AlarmLinesDesc)) == before);
}

// A handle that holds no record of the dialog's kind ends the dialog at once with nothing left
// locked, and the dialog still opens for a record afterwards.
TEST_F(EditDialogsTest, RecordDialogsRefuseABlockWithoutTheirRecord)
{
    // An 8-byte block is too small to hold a record of any of these kinds.
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    // A zero-filled block that is large enough but carries no record kind.
    HGLOBAL untyped = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64 * 1024); // type 0
    ASSERT_TRUE(small && untyped);
    const struct
    {
        DLGPROC proc;
        const char* name;
        const char* title;
        HGLOBAL handle;
    } cases[] = {
        {AlarmLineDlgProc, "ALARMLINES", "Alarm Lines", small},
        {AlarmLineDlgProc, "ALARMLINES", "Alarm Lines", nullptr},
        {MeterDlgProc, "METER", "Meter Parameters", small},
        {MeterDlgProc, "METER", "Meter Parameters", untyped},
        {DynBarsDlgProc, "DYNBARS", "Dynamic Bar Graphs", small},
        {DynBarsDlgProc, "DYNBARS", "Dynamic Bar Graphs", untyped},
        {DynTextDlgProc, "DYNTEXT", "Dynamic Text", small},
    };
    for (const auto& c : cases)
    {
        ScriptedPrompts prompts;
        // The script requires the dialog to have already ended when its prompt is seen.
        prompts.Expect(c.title).Drive([](DialogDriver& d) { EXPECT_FALSE(d.IsOpen()) << "ends at once"; });
        // Each case must end with 2, the same result as a Cancel.
        EXPECT_EQ(rtDisplayDialogBoxParam(c.proc, c.name, graph->window, reinterpret_cast<LPARAM>(c.handle)),
                  2)
            << c.name;
        // The null handle has nothing to lock, so only real blocks have their lock count checked.
        if (c.handle)
        {
            // GMEM_LOCKCOUNT masks the lock count; 0 shows that the refused dialog did not leave
            // the block locked.
            EXPECT_EQ(GlobalFlags(c.handle) & GMEM_LOCKCOUNT, 0u) << c.name;
        }
    }
    // The blocks are freed before the final check; nothing refers to them afterwards.
    GlobalFree(small);
    GlobalFree(untyped);

    // After the refusals, a real lines record still opens normally.
    EXPECT_EQ(EditObject(lines, "Alarm Lines", [](DialogDriver& d) { d.Click(IDCANCEL); }), 2);
    // Cancel leaves the block that holds the lines record unlocked as well.
    EXPECT_EQ(GlobalFlags(GlobalHandle(Lines())) & GMEM_LOCKCOUNT, 0u);
}

TEST_F(EditDialogsTest, CancelAfterAlarmAttributesKeepsTheNewLimits)
{
    const std::vector<BYTE> before = Bytes(Lines(), sizeof(AlarmLinesDesc));
    EXPECT_EQ(EditObject(
                  lines, "Alarm Lines",
                  [](DialogDriver& d)
                  {
                      d.Check(IDC_RT_LINES_SHOWN, false);
                      d.Click(IDC_RT_ALARM_ATTRIBUTES);
                      d.Click(IDCANCEL);
                  },
                  [](DialogDriver& d)
                  {
                      d.SetText(IDC_RT_LIMIT, "42");
                      d.Click(IDOK);
                  }),
              2);
    // The attributes dialog writes the set at its own OK, so the limit stays even though the outer
    // dialog was cancelled.
    EXPECT_FLOAT_EQ(Set()->alarms[0].limit, 42);
    EXPECT_TRUE(Bytes(Lines(), sizeof(AlarmLinesDesc)) == before);
}

TEST_F(EditDialogsTest, AlarmMarksPlacementLabelsAndSize)
{
    // Each row gives the graph direction, the radio clicked, the placement expected and that
    // radio's label; for example, direction 1 with the Below radio gives placement 1, labelled
    // "Left".
    struct Case
    {
        int direction;
        int radio;
        WORD placement;
        const char* label;
    } cases[] = {
        {1, IDC_RT_MARKS_BELOW, 1, "Left"},
        {1, IDC_RT_MARKS_ABOVE, 2, "Right"},
        {0, IDC_RT_MARKS_BELOW, 0, "Below"},
        {0, IDC_RT_MARKS_ABOVE, 4, "Above"},
    };
    for (const Case& c : cases)
    {
        // The direction is written straight into the record before each open, and the radio labels
        // follow it.
        Marks()->r.direction = c.direction;
        EXPECT_EQ(EditObject(marks, "Alarm Marks",
                             [&](DialogDriver& d)
                             {
                                 EXPECT_EQ(d.GetText(c.radio), c.label);
                                 d.Click(c.radio);
                                 d.Click(IDOK);
                             }),
                  1);
        EXPECT_EQ(Marks()->placement, c.placement) << c.label;
    }
    // pointSizeCopy must keep its first value while pointSize changes.
    const WORD firstCopy = Marks()->pointSizeCopy;
    EXPECT_EQ(EditObject(marks, "Alarm Marks",
                         [](DialogDriver& d)
                         {
                             d.SetText(IDC_RT_MARKS_LABEL + 1, "HIGH-PRESSURE"); // cut at 11
                             d.SetText(IDC_RT_MARKS_SIZE, "20");
                             Screenshot(d, "alarm_marks");
                             d.Click(IDOK);
                         }),
              1);
    EXPECT_STREQ(Marks()->marks[1].label, "HIGH-PRESSU");
    // The mark size is derived from the 20 points through the graph's build DC.
    EXPECT_EQ(Marks()->pointSize, 20);
    EXPECT_EQ(Marks()->pointSizeCopy, firstCopy);
    EXPECT_EQ(Marks()->markSize, PointsToLogSize(graph, graph->buildDc, 20));

    // The snapshot is taken after the last OK, so Cancel must leave exactly this record.
    const std::vector<BYTE> before = Bytes(Marks(), sizeof(AlarmMarksDesc));
    EXPECT_EQ(EditObject(marks, "Alarm Marks",
                         [](DialogDriver& d)
                         {
                             d.SetText(IDC_RT_MARKS_SIZE, "3");
                             d.Click(IDCANCEL);
                         }),
              2);
    EXPECT_TRUE(Bytes(Marks(), sizeof(AlarmMarksDesc)) == before);
}

// The edit dialogs of a page shown in a frame belong to that frame; a page of its own owns them
// through the graph window.
TEST_F(EditDialogsTest, EditDialogsBelongToThePagesParentWindow)
{
    // Object numbers for each kind; 0 means the creator refused.
    WORD lines2 = 0, scroll = 0, axis = 0, message = 0;
    // Text buffer handed to the message object, with the rest of its 42 bytes zero-filled.
    char texts[42] = "Pump on";
    GrDesc* g = RangedGraph(
        [&](GrDesc* g)
        {
            lines2 = WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr);
            scroll = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr);
            axis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 1, 0, 1, 0));
            message = WRSetMessage(g, slot, 0, 0.1f, 0.6f, 0, 1, 15, 1, texts, nullptr);
        });
    ASSERT_TRUE(lines2 && scroll && axis && message);
    // A separate page whose window serves as the frame parent.
    HWND frame = MakePage("frame")->window;
    const struct
    {
        WORD number;
        const char* title;
    } dialogs[] = {{lines2, "Alarm Lines"},
                   {scroll, "Scrolling Graph"},
                   {axis, "Time Axis"},
                   {message, "Message Parameters"}};
    // Every dialog is tried once with no parent and once inside the frame.
    for (HWND parent : {static_cast<HWND>(nullptr), frame})
        for (const auto& dialog : dialogs)
        {
            SCOPED_TRACE(std::string(dialog.title) + (parent ? " in a frame" : ""));
            // The page's parent is set directly, so the ownership rule can be checked for both
            // cases on the same graph.
            g->page->parent = parent;
            WGSelObject(g, dialog.number);
            ScriptedPrompts prompts;
            prompts.Expect(dialog.title).Drive([](DialogDriver& d) { d.Click(IDCANCEL); });
            EXPECT_EQ(rtDefEditObject(g), 2);
            // Exactly one prompt per edit; its owner must be the frame when there is one, and
            // otherwise the graph window.
            ASSERT_EQ(prompts.Prompts().size(), 1u);
            EXPECT_EQ(prompts.Prompts()[0].owner, parent ? parent : g->window);
        }
    // The parent is reset so that the page is on its own again for the rest of the test.
    g->page->parent = nullptr;
}

} // namespace
} // namespace trendkit::test
