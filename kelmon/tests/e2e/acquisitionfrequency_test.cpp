// Scan > Data Acquisition Frequency end to end on the real program and the simulated head: on each
// kind of display the command runs the scan's own schedule dialog modally. Escape leaves the scan
// and the document as they were; a period the dialog refuses keeps it open; OK writes the schedule,
// closes the dialog and marks the document modified. The same dialogs shown by Scan > Schedule stay
// open on Apply.
#include "KelmonE2eTest.h"

#include "dialogs/BaseScheduleDlg.h"
#include "foundation/AppUiState.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::UiTest;

struct Schedule
{
    int mode;
    float seconds;
    int units;
    bool operator==(const Schedule&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Schedule& s)
{
    return out << "mode " << s.mode << ", " << s.seconds << " s, units " << s.units;
}

// The controls of a schedule dialog the user works: the mode radio picked first (0: the dialog has
// none), the units radio and the period. Scan Schedule Setup: Triggered, Seconds; the period-only
// dialog: Minutes; Leak Test Schedule: Triggered, Seconds.
struct Controls
{
    int mode;
    int units;
    int period;
};
constexpr Controls kScan{IDC_SCHEDULE_TRIGGERED, IDC_SCHEDULE_SECONDS, IDC_SCHEDULE_PERIOD};
constexpr Controls kPeriodMin{0, IDC_PERIOD_MINUTES, IDC_PERIOD_VALUE};
constexpr Controls kLeak{IDC_LEAKSCHED_TRIGGERED, IDC_LEAKSCHED_SECONDS, IDC_LEAKSCHED_PERIOD};

// A layout, the schedule dialog the command runs there, what the user types in it and the schedule
// the scan then has.
struct Case
{
    const char* name;
    std::vector<UINT> recipe; // the menu commands that show the layout
    UINT dialog;
    Controls controls;
    const char* typed;   // the period typed
    const char* refused; // a period the dialog refuses
    Schedule after;      // the scan's schedule after OK
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The schedules the cases leave: triggered every 137 s, or every 7 min.
constexpr Schedule k137s{SCAN_MODE_TRIGGERED, 137.0f, 0};
constexpr Schedule k7min{SCAN_MODE_TRIGGERED, 420.0f, 1};

const Case kCases[] = {
    {"analog", {ID_MODE_ANALOG}, IDD_SCAN_SCHEDULE, kScan, "137", "1000", k137s},
    {"pvst", {ID_MODE_PVST}, IDD_SCAN_PERIOD, kPeriodMin, "7", "601", k7min},
    {"leak", {ID_MODE_LEAKTEST}, IDD_LEAK_TEST_SCHEDULE, kLeak, "137", "501", k137s},
    {"analog_over_table", {ID_MODE_ANALOG, ID_SPLIT_TABLE}, IDD_SCAN_SCHEDULE, kScan, "137", "1000", k137s},
};

class AcquisitionFrequencyTest : public kel::e2e::KelmonE2eTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        ConnectSoft0(doc);
        for (UINT id : GetParam().recipe)
            Command(id);
        UiTest::Pump(50);
        ASSERT_EQ(GetActiveKelDoc(), doc);
        ASSERT_NE(doc->GetCurrentScan(), nullptr);
    }
    void TearDown() override
    {
        if (doc != nullptr && GetActiveKelDoc() == doc)
            doc->SetModifiedFlag(FALSE);
        KelmonE2eTest::TearDown();
    }

    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }
    Schedule Now() const
    {
        CScan* scan = doc->GetCurrentScan();
        return {scan->GetScanMode(), scan->GetTriggerPeriod(), scan->GetPeriodUnits()};
    }
    // The user's choice in the dialog: mode, units, period.
    static void Choose(DialogDriver& d, const char* period)
    {
        const Controls& c = GetParam().controls;
        if (c.mode != 0)
            d.Click(c.mode);
        d.Click(c.units);
        d.SetText(c.period, period);
    }

    CKelDoc* doc = nullptr;
};

TEST_P(AcquisitionFrequencyTest, EscapeChangesNothingAndOkAppliesAndCloses)
{
    const Case& c = GetParam();
    const Schedule before = Now();
    const Schedule wanted = c.after;
    ASSERT_NE(before, wanted) << "the case must change the schedule";
    // Scan > Schedule's window is wanted (where the layout has one, it shows beside the dialog).
    if (!CAppUiState::GetInstance()->m_bScheduleDlgShown)
        Command(ID_SCAN_SCHEDULE);
    ASSERT_EQ(CAppUiState::GetInstance()->m_bScheduleDlgShown, 1);
    doc->SetModifiedFlag(FALSE);

    // Escape: the dialog goes, nothing it showed is taken.
    prompts->Expect(c.dialog).Drive(
        [](DialogDriver& d)
        {
            Choose(d, GetParam().typed);
            d.Press(VK_ESCAPE);
            d.Pump();
            EXPECT_FALSE(d.IsOpen());
        });
    Command(ID_SCAN_FREQUENCY);
    UiTest::Pump(50);
    EXPECT_EQ(Now(), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(CAppUiState::GetInstance()->m_bScheduleDlgShown, 1)
        << "Scan > Schedule's window is not the one that was cancelled";

    // A period out of range is refused and the dialog stays; a good one is applied and closes it.
    prompts->Expect("Please enter an integer between").Reply(IDOK);
    prompts->Expect(c.dialog).Drive(
        [](DialogDriver& d)
        {
            Choose(d, GetParam().refused);
            d.Click(IDOK);
            EXPECT_TRUE(d.IsOpen()) << "a refused field keeps the dialog open";
            d.SetText(GetParam().controls.period, GetParam().typed);
            d.Click(IDOK);
            EXPECT_FALSE(d.IsOpen());
        });
    Command(ID_SCAN_FREQUENCY);
    // The command itself took the OK (the dialog's notice to the main window is not served yet).
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Now(), wanted);
    UiTest::Pump(50);
    EXPECT_EQ(Now(), wanted);
    EXPECT_EQ(CAppUiState::GetInstance()->m_bScheduleDlgShown, 1);
}

// Scan > Schedule shows the same dialogs modeless: Apply writes the schedule and the window stays.
class ScheduleWindowTest : public AcquisitionFrequencyTest
{
};

const Case kWindowCases[] = {
    {"table", {ID_MODE_TABLE}, IDD_SCAN_SCHEDULE, kScan, "137", "1000", k137s},
    kCases[1], // pvst
    kCases[2], // leak
};

TEST_P(ScheduleWindowTest, ApplyWritesTheScheduleAndTheWindowStays)
{
    const Case& c = GetParam();
    doc->SetModifiedFlag(FALSE);
    if (!CAppUiState::GetInstance()->m_bScheduleDlgShown)
        Command(ID_SCAN_SCHEDULE);
    UiTest::Pump(50);
    CBaseScheduleDlg* window = doc->GetScheduleDialog();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsWindowVisible());
    ASSERT_EQ(window->m_nTemplateId, c.dialog);

    DialogDriver d(window->GetSafeHwnd());
    Choose(d, c.typed);
    d.Click(IDOK);
    UiTest::Pump(50);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(doc->GetScheduleDialog(), window);
    EXPECT_EQ(Now(), c.after);
    EXPECT_TRUE(doc->IsModified()) << "the main window applied the new schedule";
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, AcquisitionFrequencyTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Layouts, ScheduleWindowTest, ::testing::ValuesIn(kWindowCases), CaseName);

} // namespace
