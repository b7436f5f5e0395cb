// A table below an analog or histogram pane follows that pane, end to end through the real
// application on the simulated head: Head > CEM reaches the open channel dialog (every row and the
// all-channels check), and the spectrum's scan speed and the CEM state show in the dialog's
// all-channels group when the split layout is entered, when the spectrum's editor is applied and
// after Head > CEM settings. In the table and P-vs-T modes, and with the two table panes together,
// Head > CEM leaves each channel the detector it was given.
#include "KelmonE2eTest.h"
#include "displays/AnalogDisplay.h"
#include "displays/SplitDisplay.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "scanui/ChannelParameterDlg.h"
#include "scans/SplitScan.h"

#include <string>
#include <vector>

namespace
{

using kel::testkit::DialogDriver;
using Dlg = CChannelParameterDlg;

// The layouts a case starts from: the commands that lead there from the analog mode.
struct Layout
{
    const char* name;
    std::vector<UINT> commands;
    bool coupled; // a spectrum pane above drives the table
};

// clang-format off
const Layout kTableLayouts[] = {
    {"table mode",            {ID_MODE_TABLE},                      false},
    {"P vs T mode",           {ID_MODE_PVST},                       false},
    {"analog over table",     {ID_MODE_ANALOG, ID_SPLIT_TABLE},     true},
    {"analog over P vs T",    {ID_MODE_ANALOG, ID_SPLIT_PVST},      true},
    {"histogram over table",  {ID_MODE_HISTOGRAM, ID_SPLIT_TABLE},  true},
    {"histogram over P vs T", {ID_MODE_HISTOGRAM, ID_SPLIT_PVST},   true},
    {"P vs T over table",     {ID_MODE_PVST, ID_SPLIT_TABLE},       false},
};
// clang-format on

class TableCouplingTest : public kel::e2e::KelmonE2eTest
{
protected:
    // The application on the simulated head with its filament on and its multiplier off; channel
    // 1 measured on the multiplier, channel 2 on the Faraday cup.
    void StartOnSoft0()
    {
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        ConnectSoft0(doc);
        FilamentOn(doc);
        ASSERT_TRUE(doc->GetHead()->IsCemPresent());
        CTable& table = *doc->GetTable();
        for (int k = 0; k < 2; ++k)
        {
            table.m_configured[k].m_enabled = 1;
            table.m_configured[k].m_cem = k == 0 ? 1 : 0;
        }
        table.CollectEnabledChannels();
    }

    void Go(const Layout& layout)
    {
        CemOff();
        for (UINT id : layout.commands)
            Click(id, 200);
    }
    void CemOff()
    {
        int on = 0;
        if (doc->GetHead()->IsHighVoltageOn(on) && on)
            Click(ID_HEAD_CEM, 100);
        ASSERT_TRUE(doc->GetHead()->IsHighVoltageOn(on));
        ASSERT_EQ(on, 0);
    }

    // The open channel dialog of the current scan (in a split layout, the one of its table pane).
    Dlg* ChannelDialog()
    {
        CScan* scan = doc->GetCurrentScan();
        std::vector<CScan*> scans{scan};
        if (auto* split = dynamic_cast<CSplitScan*>(scan))
            scans = {split->GetChild(0), split->GetChild(1)};
        for (CScan* s : scans)
            if (auto* dlg = s ? dynamic_cast<Dlg*>(s->GetParameterDialog()) : nullptr;
                dlg && ::IsWindow(dlg->m_hWnd))
                return dlg;
        return nullptr;
    }

    // The CEM checks of the ten rows, then the all-channels one, as the dialog shows them.
    static std::vector<bool> CemChecks(Dlg* dlg)
    {
        DialogDriver d(dlg->m_hWnd);
        std::vector<bool> checks;
        for (int id : Dlg::kCemIds)
            checks.push_back(d.IsChecked(id));
        checks.push_back(d.IsChecked(IDC_CHAN_ALL_CEM));
        return checks;
    }
    static int AllSpeed(Dlg* dlg)
    {
        return static_cast<int>(::SendDlgItemMessage(dlg->m_hWnd, IDC_CHAN_ALL_SPEED, CB_GETCURSEL, 0, 0));
    }

    CKelDoc* doc = nullptr;
};

TEST_F(TableCouplingTest, HeadCemReachesTheChannelDialogWhereASpectrumPaneDrivesTheTable)
{
    StartOnSoft0();
    for (const Layout& layout : kTableLayouts)
    {
        SCOPED_TRACE(layout.name);
        Go(layout);
        Dlg* dlg = ChannelDialog();
        ASSERT_NE(dlg, nullptr);
        const std::vector<bool> before = CemChecks(dlg);
        ASSERT_TRUE(before[0]) << "channel 1 is set to the multiplier";
        ASSERT_FALSE(before[1]);

        for (bool on : {true, false})
        {
            Click(ID_HEAD_CEM, 100);
            ASSERT_EQ(doc->GetHead()->GetHighVoltageState() != 0, on);
            ASSERT_EQ(ChannelDialog(), dlg) << "the same dialog stays open";
            if (layout.coupled)
                EXPECT_EQ(CemChecks(dlg), std::vector<bool>(Dlg::kRows + 1, on)) << "multiplier " << on;
            else
                EXPECT_EQ(CemChecks(dlg), before) << "multiplier " << on;
        }
    }
}

TEST_F(TableCouplingTest, EnteringASplitShowsTheSpectrumSpeedAndCemStateInTheChannelDialog)
{
    StartOnSoft0();
    doc->GetAnalogSettings(0)->m_noiseFloor = 5;
    doc->GetAnalogSettings(2)->m_noiseFloor = 6;
    struct Case
    {
        Layout layout;
        bool cem;  // the multiplier as the split is entered
        int speed; // the all-channels speed the dialog shows then
    } cases[] = {
        {kTableLayouts[2], true, 5}, {kTableLayouts[3], false, 5}, {kTableLayouts[4], false, 6},
        {kTableLayouts[5], true, 6}, {kTableLayouts[6], true, 1}, // the table's own
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout.name);
        CemOff();
        Click(c.layout.commands.front(), 200);
        // The table's own common speed and CEM state, which the split copies.
        doc->GetTable()->m_nCommonSpeed = 1;
        doc->GetTable()->m_bCommonCem = 0;
        if (c.cem)
            Click(ID_HEAD_CEM, 100);
        ASSERT_EQ(doc->GetHead()->GetHighVoltageState() != 0, c.cem);
        Click(c.layout.commands.back(), 200);
        Dlg* dlg = ChannelDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(AllSpeed(dlg), c.speed);
        EXPECT_EQ(DialogDriver(dlg->m_hWnd).IsChecked(IDC_CHAN_ALL_CEM), c.layout.coupled && c.cem);
        // The rows keep their own detectors until the user sets them all.
        EXPECT_TRUE(DialogDriver(dlg->m_hWnd).IsChecked(Dlg::kCemIds[0]));
        EXPECT_FALSE(DialogDriver(dlg->m_hWnd).IsChecked(Dlg::kCemIds[1]));
    }
}

TEST_F(TableCouplingTest, TheSpectrumEditorCarriesItsSpeedIntoTheTableEditors)
{
    StartOnSoft0();
    struct Case
    {
        Layout layout;
        UINT editor; // the spectrum pane's scan parameters command
        int speed;   // chosen there
    } cases[] = {
        {kTableLayouts[2], ID_SCAN_ANALOG_PARAMS, 2},
        {kTableLayouts[5], ID_SCAN_HIST_PARAMS, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout.name);
        Go(c.layout);
        Click(ID_HEAD_CEM, 100);
        ASSERT_TRUE(doc->GetHead()->GetHighVoltageState());
        Dlg* dlg = ChannelDialog();
        ASSERT_NE(dlg, nullptr);

        // The spectrum's own editor, applied with another speed: the open channel dialog shows it.
        prompts.emplace();
        prompts->Expect(IDD_SCAN_PARAMETERS)
            .Drive(
                [&](DialogDriver& d)
                {
                    d.Select(IDC_SCANPARAM_SPEED, c.speed);
                    d.Click(IDOK);
                });
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(c.editor, 200);
        EXPECT_EQ(AllSpeed(dlg), c.speed);
        EXPECT_TRUE(DialogDriver(dlg->m_hWnd).IsChecked(IDC_CHAN_ALL_CEM));

        // The table's own editor opens on the same speed and detector; Escape leaves all as it is.
        int shownSpeed = -1;
        bool shownCem = false;
        prompts.emplace();
        prompts->Expect(IDD_CHANNEL_PARAMETERS)
            .Drive(
                [&](DialogDriver& d)
                {
                    shownSpeed =
                        static_cast<int>(::SendMessage(d.Item(IDC_CHAN_ALL_SPEED), CB_GETCURSEL, 0, 0));
                    shownCem = d.IsChecked(IDC_CHAN_ALL_CEM);
                    d.Press(VK_ESCAPE);
                });
        prompts->Expect("").Reply(IDOK).AnyTimes();
        Click(ID_SCAN_TABLE_PARAMS, 200);
        EXPECT_EQ(shownSpeed, c.speed);
        EXPECT_TRUE(shownCem);
        EXPECT_EQ(AllSpeed(dlg), c.speed);
    }
}

TEST_F(TableCouplingTest, HeadCemSettingsShowTheCemStateInTheOpenChannelDialog)
{
    // The head layer's CEM dialog, its "On" choice and its gain.
    constexpr UINT kCemDialog = 214;
    constexpr int kCemOn = 1005;
    constexpr int kCemGain = 1031;
    StartOnSoft0();
    for (const Layout& layout : {kTableLayouts[0], kTableLayouts[2], kTableLayouts[5]})
    {
        SCOPED_TRACE(layout.name);
        Go(layout);
        Dlg* dlg = ChannelDialog();
        ASSERT_NE(dlg, nullptr);
        ASSERT_FALSE(DialogDriver(dlg->m_hWnd).IsChecked(IDC_CHAN_ALL_CEM));
        const std::vector<bool> before = CemChecks(dlg);

        prompts.emplace();
        prompts->Expect(kCemDialog)
            .Drive(
                [&](DialogDriver& d)
                {
                    // The dialog checks every field before it switches: the simulated head's
                    // gain of 50 is below the dialog's range.
                    d.SetText(kCemGain, "1000");
                    d.Click(kCemOn); // switches at once; Cancel then keeps the other fields
                    d.Click(IDCANCEL);
                });
        prompts->Expect("").Reply(IDOK).AnyTimes(); // the wait box of the switch
        Click(ID_HEAD_CEM_SETTINGS, 200);
        ASSERT_TRUE(doc->GetHead()->GetHighVoltageState());
        std::vector<bool> after = before;
        after.back() = true; // the all-channels check; the rows keep their own
        EXPECT_EQ(CemChecks(dlg), after);
    }
}

TEST_F(TableCouplingTest, HeadCemSettingsBuildsTheTablePaneAgainAndLeavesTheSpectrumShown)
{
    constexpr UINT kCemDialog = 214;
    StartOnSoft0();
    Go(kTableLayouts[2]); // analog over table
    auto* split = dynamic_cast<CSplitDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(split, nullptr);
    auto* spectrum = static_cast<CAnalogData*>(doc->GetModes().GetSplitSettings(0));
    spectrum->m_scanMode = SCAN_MODE_CONTINUOUS;
    spectrum->m_startMass = 1;
    spectrum->m_stopMass = 20;
    spectrum->m_pointCount = spectrum->ExpectedPointCount();
    split->Rebuild();
    auto* top = dynamic_cast<CAnalogDisplay*>(split->GetPane(0));
    ASSERT_NE(top, nullptr);
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return top->GetPointsReceived() >= spectrum->m_pointCount / 2; },
                                  kel::e2e::kHangMs));
    Click(ID_SCAN_STOPATEND);
    ASSERT_TRUE(Stopped(doc));
    ASSERT_EQ(top->GetPointsReceived(), spectrum->m_pointCount);

    prompts.emplace();
    prompts->Expect(kCemDialog).Drive([](DialogDriver& d) { d.Click(IDCANCEL); });
    Click(ID_HEAD_CEM_SETTINGS, 200);
    EXPECT_TRUE(top->HasData());
    EXPECT_EQ(top->GetPointsReceived(), spectrum->m_pointCount);
    EXPECT_NE(split->GetPane(1)->GetPage(), nullptr);
    doc->SetModifiedFlag(FALSE); // the sweep's settings are the test's
}

} // namespace
