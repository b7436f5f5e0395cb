// The document's head commands on a simulated head: when each is enabled and checked, what each
// runs on the head, the stop offer while a scan runs, the CEM and filament questions, peak tuning's
// dialog and flag, the tuning dialogs' values in and out, and the head-parameter lock.
#include "ScanFakes.h"

#include "dialogs/HeadLockDlg.h"
#include "dialogs/HeadLockPassword.h"
#include "dialogs/PeakTuningDlg.h"
#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "head/Head.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "settings/AppSettings.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "tests/SinkDisplay.h"
#include "tests/TestCmdUI.h"
#include "testsupport/HeadAccess.h"
#include "OpenScan.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using kel::testkit::DialogDriver;
using kel::testkit::Field;
using kel::testkit::OpenScan;
using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;

namespace
{

// The simulated head, noting the procedures it runs; a query named in failOn fails.
class CNotingHead : public kel::testkit::OpenDummyHead
{
public:
    std::vector<std::string> calls;
    std::string failOn;

    // Note returns TRUE so the && goes on to the base procedure, and the call is recorded before
    // the base runs, so a procedure is noted even when the dummy head then fails it.
    BOOL Initialize() override { return Note("initialize") && CKELDummyHead::Initialize(); }
    BOOL Calibrate() override { return Note("calibrate") && CKELDummyHead::Calibrate(); }
    BOOL Degas() override { return Note("degas") && CKELDummyHead::Degas(); }
    // The ionizer and CEM dialogs are only noted and never reach the base class, so no dialog
    // opens during a test.
    BOOL RunIonizerDialog() override { return Note("ionizer"); }
    BOOL RunCemDialog() override { return Note("cem dialog"); }
    BOOL IdentifyHead() override { return Note("identify") && CKELDummyHead::IdentifyHead(); }
    // When failOn names this query it returns FALSE without calling the base, leaving v unwritten;
    // any other value of failOn lets the dummy head answer.
    BOOL QueryRS(float& v) override { return Fails("RS") ? FALSE : CKELDummyHead::QueryRS(v); }
    BOOL QueryST(float& v) override { return Fails("ST") ? FALSE : CKELDummyHead::QueryST(v); }

private:
    // Appends the procedure's name in call order; tests clear the list before a command and search
    // it afterwards.
    BOOL Note(const std::string& call)
    {
        calls.push_back(call);
        return TRUE;
    }
    // Plain equality with failOn, so a query fails only when failOn holds exactly its name.
    bool Fails(const std::string& query) { return failOn == query; }
};

// A scan whose kind and running state the test sets.
class CStubScan : public CScan
{
public:
    // The kind passed here is what GetScanKind reports; every other override returns a fixed
    // success or zero, so the commands can consult a scan without a running instrument.
    explicit CStubScan(int kind) : m_kind(kind) {}
    BOOL StartSeries() override { return 1; }
    BOOL StartContinuous() override { return 1; }
    void RequestStopNow() override {}
    void RequestStopAtEnd() override {}
    BOOL GetReadyFlag() override { return 1; }
    BOOL AttachDocument(CScanSite*) override { return 1; }
    BOOL ExportAscii() override { return 1; }
    float GetTriggerPeriod() override { return 1.0f; }
    void SetTriggerPeriod(float) override {}
    int GetPeriodUnits() override { return 0; }
    void SetPeriodUnits(int) override {}
    void SetOptionWord(int) override {}
    int GetOptionWord() override { return 0; }
    void SetScanMode(int) override {}
    int GetScanMode() override { return 0; }
    int GetScanKind() override { return m_kind; }
    BOOL SaveLogAsFiles() override { return 1; }
    // Reports a one-second sweep and success.
    BOOL EstimateSweepTime(int& seconds) override
    {
        seconds = 1;
        return 1;
    }
    // Each flag the document passes is appended in order; after switching the CEM on and then off,
    // the CEM test reads {1, 0}.
    void OnCemSwitched(int flag) override { cemSwitched.push_back(flag); }
    std::vector<int> cemSwitched;

private:
    int m_kind;
};

// The current display of an analog document, as the commands see it.
class CAnalogRecorder : public CSinkDisplay<scantest::CRecordingDisplay>
{
public:
    // SetKind(1) makes the display report kind 1, the analog kind in the document's numbering of
    // displays.
    explicit CAnalogRecorder(CAnalogData* settings) : CSinkDisplay(settings) { SetKind(1); }
};

// A document that notes the split layout the Tune command asks for (the split commands are routed
// by their id, so the note stands in for whichever handler the document has for it).
class CSplitNotingDoc : public CKelDoc
{
public:
    // Takes a snapshot when the split command arrives, so the Tune test can check that the mode
    // was already set and the tuning dialog already existed at that moment.
    void OnSplitAnalogNoted()
    {
        ++splitAnalog;
        modeAtSplit = GetModeWords().mode;
        dialogAtSplit = GetHeadCommands().GetPeakTuningDlg() != nullptr;
    }
    // The count and the initial values -1 and false tell "never called" apart from a call that saw
    // mode 0.
    int splitAnalog = 0;
    int modeAtSplit = -1;
    bool dialogAtSplit = false;

    DECLARE_MESSAGE_MAP()
};

// This map is searched before CKelDoc's, so ID_SPLIT_ANALOG reaches the noting handler instead of
// the base document's.
BEGIN_MESSAGE_MAP(CSplitNotingDoc, CKelDoc)
ON_COMMAND(ID_SPLIT_ANALOG, OnSplitAnalogNoted)
END_MESSAGE_MAP()

class HeadCommandsTest : public UiTest
{
protected:
    void SetUp() override
    {
        // The lock is cleared before the document is built, so a lock left behind by an earlier
        // test cannot disable the commands.
        UiTest::SetUp();
        CHeadLockDlg::SetLockState(0, "");
        m_doc = new CSplitNotingDoc;
        // With auto-delete off, OnCloseDocument does not delete the object, and CloseDoc deletes
        // it explicitly.
        m_doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(m_doc->OnNewDocument());
        // The head is connected before it is bound and distributed, so the document's models see a
        // head that is already online.
        ASSERT_TRUE(m_head.Connect(0));
        kel::testkit::BoundHead(*m_doc) = &m_head;
        m_doc->GetHeadBinding().DistributeHead();
        // The display sits on analog settings record 0; the fixture owns it, and the document only
        // points at it.
        m_display = std::make_unique<CAnalogRecorder>(m_doc->GetAnalogSettings(0));
        m_doc->SetCurrentDisplay(m_display.get());
        // Starts every test idle on an analog scan that is not running.
        SetScan(kAnalogKind);
    }
    void TearDown() override
    {
        // The document is closed before the lock is reset and before UiTest tears down, while the
        // head and display it points at still exist.
        CloseDoc();
        CHeadLockDlg::SetLockState(0, "");
        UiTest::TearDown();
    }
    void CloseDoc()
    {
        // The null check lets a test close the document itself and leaves TearDown with nothing to
        // do.
        if (m_doc == nullptr)
            return;
        // The scan, display and head are unhooked before OnCloseDocument, because the display and
        // head belong to the fixture rather than the document.
        m_doc->SetCurrentScan(nullptr);
        m_doc->SetCurrentDisplay(nullptr);
        kel::testkit::BoundHead(*m_doc) = nullptr;
        m_doc->GetHeadBinding().DistributeHead();
        m_doc->OnCloseDocument();
        // Needed because m_bAutoDelete is FALSE.
        delete m_doc;
        m_doc = nullptr;
    }

    CStubScan* SetScan(int kind)
    {
        // Hands a fresh stub to the document and returns it, so the caller can mark it running
        // through Field.
        auto* scan = new CStubScan(kind);
        m_doc->SetCurrentScan(scan);
        return scan;
    }
    // The cast holds as long as the current scan was installed through SetScan.
    CStubScan* Scan() { return static_cast<CStubScan*>(m_doc->GetCurrentScan()); }
    // Goes through OnCmdMsg as CN_COMMAND, so message-map routing applies, including
    // CSplitNotingDoc's own entry.
    void Command(UINT id) { m_doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CTestCmdUI Update(UINT id) { return CTestCmdUI::Of(m_doc, id); }
    int HighVoltage()
    {
        // Starts at 0 and the call's return value is ignored, so a failed query reads as off.
        int on = 0;
        m_head.IsHighVoltageOn(on);
        return on;
    }
    void SetTuningMass(int32_t mass)
    {
        // Copies the tail words, changes the mass and writes them back, because the document hands
        // out only a copy.
        TailWords tail = m_doc->GetTailWords();
        tail.tuningMass = mass;
        m_doc->SetTailWords(tail);
    }

    // MFC needs an application object; the lock test also hangs its main window on it.
    CWinApp m_app{"kelmon"};
    ScriptedPrompts m_prompts;
    CNotingHead m_head;
    CSplitNotingDoc* m_doc = nullptr;
    std::unique_ptr<CAnalogRecorder> m_display;
};

// Enable state per command in each state of the document (-1: the handler leaves the item alone).
struct EnableRow
{
    UINT id;
    const char* name;
    // One column per document state: 1 enabled, 0 disabled, -1 meaning the update handler never
    // calls Enable.
    int noHead, idle, busyAnalog, busyTable, locked, offline;
};

TEST_F(HeadCommandsTest, EachCommandIsEnabledByTheHeadTheScanAndTheLock)
{
    const EnableRow rows[] = {
        {ID_HEAD_IONIZER, "ionizer", -1, 1, 0, 0, 0, 0},
        {ID_HEAD_CEM, "CEM on", 0, 1, 1, 0, 1, 0},
        {ID_HEAD_CEM_SETTINGS, "CEM settings", -1, 1, 1, 0, 1, 0},
        {ID_HEAD_CALIBRATE, "calibrate", -1, 1, 0, 0, 1, 0},
        {ID_HEAD_DEGAS, "degas", -1, 1, 0, 0, 0, 0},
        {ID_HEAD_RESET, "reset", -1, 1, 0, 0, 1, 0},
        {ID_HEAD_GAS_SELECTION, "gas selection", 0, 1, 0, 0, 0, 0},
        {ID_HEAD_TUNE, "tune", 0, 1, 0, 0, 0, 0},
        {ID_HEAD_SENSITIVITY_TUNING, "sensitivity tuning", -1, 1, 0, 0, 0, 0},
        {ID_HEAD_LEAKRATE_TUNING, "leak rate tuning", 0, 1, 0, 0, 0, 0},
        {ID_HEAD_LOCK, "lock", -1, -1, -1, -1, -1, -1},
        {ID_HEAD_INFO, "head info", -1, 1, 0, 0, 1, 0},
    };
    // Applies one state, checks every row against the column chosen through the pointer to member,
    // then restores idle: head rebound and reconnected, a fresh analog scan that is not running,
    // lock cleared.
    auto state = [&](const char* what, auto setUp, int EnableRow::*column)
    {
        setUp();
        for (const EnableRow& row : rows)
            EXPECT_EQ(Update(row.id).enabled, row.*column) << row.name << " " << what;
        // Back to idle.
        kel::testkit::BoundHead(*m_doc) = &m_head;
        // Reconnects after the offline case; in the other cases the head is already connected.
        m_head.Connect(0);
        SetScan(kAnalogKind);
        CHeadLockDlg::SetLockState(0, "");
    };
    state(
        "without a head", [&] { kel::testkit::BoundHead(*m_doc) = nullptr; }, &EnableRow::noHead);
    state(
        "idle", [] {}, &EnableRow::idle);
    state(
        "while an analog scan runs", [&] { Field(*SetScan(kAnalogKind), &OpenScan::m_bRunning) = 1; },
        &EnableRow::busyAnalog);
    state(
        "while a table scan runs", [&] { Field(*SetScan(kTableKind), &OpenScan::m_bRunning) = 1; },
        &EnableRow::busyTable);
    state(
        "while locked", [] { CHeadLockDlg::SetLockState(1, "abc"); }, &EnableRow::locked);
    state(
        "offline", [&] { m_head.Disconnect(); }, &EnableRow::offline);

    // The repeat timer counts as a running scan.
    kel::testkit::RepeatTimer(*m_doc) = 1;
    // The repeat timer alone disables Calibrate even though the scan itself is not marked running.
    EXPECT_EQ(Update(ID_HEAD_CALIBRATE).enabled, 0);
    kel::testkit::RepeatTimer(*m_doc) = 0;

    // A DUX head never degasses; everything else stays.
    m_head.m_nFamily = HEAD_FAMILY_DUX;
    // Degas is disabled for the DUX family while Calibrate stays enabled; the family is restored
    // to KEL afterwards.
    EXPECT_EQ(Update(ID_HEAD_DEGAS).enabled, 0);
    EXPECT_EQ(Update(ID_HEAD_CALIBRATE).enabled, 1);
    m_head.m_nFamily = HEAD_FAMILY_KEL;

    // Peak tuning under way: no second Gas Selection or Tune; the rest stays.
    kel::testkit::PeakTuning(*m_doc) = 1;
    // The peak-tuning flag blocks a second Gas Selection or Tune but leaves Sensitivity Tuning
    // enabled.
    EXPECT_EQ(Update(ID_HEAD_GAS_SELECTION).enabled, 0);
    EXPECT_EQ(Update(ID_HEAD_TUNE).enabled, 0);
    EXPECT_EQ(Update(ID_HEAD_SENSITIVITY_TUNING).enabled, 1);
    kel::testkit::PeakTuning(*m_doc) = 0;

    // No display: no head information and no gas selection.
    m_doc->SetCurrentDisplay(nullptr);
    // With no current display, Head Info and Gas Selection are both disabled.
    EXPECT_EQ(Update(ID_HEAD_INFO).enabled, 0);
    EXPECT_EQ(Update(ID_HEAD_GAS_SELECTION).enabled, 0);
}

TEST_F(HeadCommandsTest, TheCemCommandIsCheckedFromTheHeadAndNeedsAMultiplier)
{
    m_head.SetHighVoltage(1);
    // The check mark follows the head's high-voltage state, read each time the item is updated.
    EXPECT_EQ(Update(ID_HEAD_CEM).checked, 1);
    m_head.HighVoltageOff();
    EXPECT_EQ(Update(ID_HEAD_CEM).checked, 0);
    // With no CEM fitted the item is both disabled and unchecked.
    m_head.m_bCemPresent = 0;
    const CTestCmdUI ui = Update(ID_HEAD_CEM);
    EXPECT_EQ(ui.enabled, 0);
    EXPECT_EQ(ui.checked, 0);
}

TEST_F(HeadCommandsTest, ProceduresRunOnTheHead)
{
    struct Row
    {
        UINT id;
        const char* call;
    } rows[] = {
        {ID_HEAD_CALIBRATE, "calibrate"}, {ID_HEAD_DEGAS, "degas"},   {ID_HEAD_RESET, "initialize"},
        {ID_HEAD_IONIZER, "ionizer"},     {ID_HEAD_INFO, "identify"}, {ID_HEAD_CEM_SETTINGS, "cem dialog"},
    };
    // The calls are cleared per row so that a hit can only come from this command; find is used
    // rather than equality because a command may run more than one procedure.
    for (const Row& row : rows)
    {
        m_head.calls.clear();
        Command(row.id);
        EXPECT_NE(std::find(m_head.calls.begin(), m_head.calls.end(), row.call), m_head.calls.end())
            << row.call;
    }
    // Checked once after the loop, in which Reset is the command the message holds to account.
    EXPECT_TRUE(m_doc->IsModified()) << "a reset marks the document modified";
}

TEST_F(HeadCommandsTest, CemSettingsCopiesTheCemStateIntoTheTableSettings)
{
    // Run once with the high voltage on and once with it off, so the copied flag is seen to follow
    // the head both ways.
    m_head.SetHighVoltage(1);
    Command(ID_HEAD_CEM_SETTINGS);
    EXPECT_EQ(m_doc->GetTable()->m_bCommonCem, 1);
    m_head.HighVoltageOff();
    Command(ID_HEAD_CEM_SETTINGS);
    EXPECT_EQ(m_doc->GetTable()->m_bCommonCem, 0);
}

TEST_F(HeadCommandsTest, TheCemCommandSwitchesTheHighVoltageAndTellsWhenTheFilamentIsOff)
{
    // The filament is off and the high voltage off, so the first CEM command switches it on and
    // has to warn.
    m_head.FilamentOff();
    m_head.HighVoltageOff();
    m_prompts.Expect("The filament is off.  Turn on before acquiring data.").Reply(IDOK);
    Command(ID_HEAD_CEM);
    EXPECT_EQ(HighVoltage(), 1) << "switched on all the same";
    ASSERT_EQ(m_prompts.Prompts().size(), 1u);
    // MB_ICONMASK isolates the icon bits: this warning is informational.
    EXPECT_EQ(m_prompts.Prompts()[0].flags & MB_ICONMASK, UINT(MB_ICONINFORMATION));

    // The second command switches the CEM off without a prompt, and the scan hears both switches,
    // 1 then 0.
    Command(ID_HEAD_CEM);
    EXPECT_EQ(HighVoltage(), 0);
    EXPECT_EQ(Scan()->cemSwitched, (std::vector<int>{1, 0}));
}

TEST_F(HeadCommandsTest, WhileTheScanRunsTheCemCommandsOfferToStopItAndDoNothingElse)
{
    // A running scan makes both CEM commands ask to stop it; answering No twice leaves the head
    // untouched.
    Field(*SetScan(kAnalogKind), &OpenScan::m_bRunning) = 1;
    m_head.HighVoltageOff();
    m_head.calls.clear();
    m_prompts.Expect("The scan must be stopped first").Reply(IDNO).Times(2);
    Command(ID_HEAD_CEM);
    Command(ID_HEAD_CEM_SETTINGS);
    EXPECT_EQ(HighVoltage(), 0);
    // No procedure was called, so the settings dialog never reached the head.
    EXPECT_TRUE(m_head.calls.empty());
    // Unlike the filament notice, the stop offer uses the exclamation icon.
    EXPECT_EQ(m_prompts.Prompts()[0].flags & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
}

TEST_F(HeadCommandsTest, TuneWhenTheHeadCannotBeReadLeavesNothingOpen)
{
    // With the RS query failing, Tune gives up before it opens anything.
    m_head.failOn = "RS";
    Command(ID_HEAD_TUNE);
    EXPECT_EQ(m_doc->GetHeadCommands().GetPeakTuningDlg(), nullptr);
    EXPECT_EQ(m_doc->GetHeadCommands().IsPeakTuning(), 0);
    EXPECT_EQ(m_doc->GetModeWords().mode, 0);
    EXPECT_EQ(m_doc->splitAnalog, 0);
    // Nothing is left flagged, so Tune can be tried again.
    EXPECT_EQ(Update(ID_HEAD_TUNE).enabled, 1);
}

TEST_F(HeadCommandsTest, TuneOpensTheDialogAndItsCloseClearsItsOwnDocument)
{
    Command(ID_HEAD_TUNE);
    CPeakTuningDlg* dlg = m_doc->GetHeadCommands().GetPeakTuningDlg();
    // The dialog is modeless: it has a window once Tune returns.
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->GetSafeHwnd());
    EXPECT_EQ(m_doc->GetHeadCommands().IsPeakTuning(), 1);
    // The two reference peaks side by side: analog mode first, then the analog split layout.
    EXPECT_EQ(m_doc->splitAnalog, 1);
    // Mode 0 was set, and the dialog already existed, before the split layout was requested.
    EXPECT_EQ(m_doc->modeAtSplit, 0);
    EXPECT_TRUE(m_doc->dialogAtSplit);
    // While the dialog is open, Tune is disabled.
    EXPECT_EQ(Update(ID_HEAD_TUNE).enabled, 0);

    // Another document may be active by now; the dialog's own document is the one cleared.
    dlg->DestroyWindow();
    EXPECT_EQ(m_doc->GetHeadCommands().GetPeakTuningDlg(), nullptr);
    EXPECT_EQ(m_doc->GetHeadCommands().IsPeakTuning(), 0);
    EXPECT_EQ(Update(ID_HEAD_TUNE).enabled, 1);
}

TEST_F(HeadCommandsTest, AfterPeakTuningTheSpectrumTracesHoldTheirWholeSweepAgain)
{
    Command(ID_HEAD_TUNE);
    CPeakTuningDlg* dlg = m_doc->GetHeadCommands().GetPeakTuningDlg();
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(m_doc->GetAnalogSettings(i)->m_pointCount, 641) << "tuning sweeps the narrow range";
    // Clicking OK ends tuning; afterwards both records hold 641 points and a trace of 641.
    DialogDriver(dlg->GetSafeHwnd()).Click(IDOK);
    ASSERT_EQ(m_doc->GetHeadCommands().GetPeakTuningDlg(), nullptr);
    for (int i = 0; i < 2; ++i)
    {
        const CAnalogData* record = m_doc->GetAnalogSettings(i);
        EXPECT_EQ(record->m_pointCount, 641) << i;
        EXPECT_EQ(record->m_traceCount, 641) << i << ": the graph's trace holds the whole sweep";
    }
}

TEST_F(HeadCommandsTest, ADocumentClosedDuringPeakTuningTakesTheDialogWithIt)
{
    Command(ID_HEAD_TUNE);
    ASSERT_NE(m_doc->GetHeadCommands().GetPeakTuningDlg(), nullptr);
    // The handle is taken before the close, because the dialog object does not outlive the
    // document.
    const HWND window = m_doc->GetHeadCommands().GetPeakTuningDlg()->GetSafeHwnd();
    CloseDoc();
    // IsWindow on the saved handle shows the dialog window was destroyed along with the document.
    EXPECT_FALSE(::IsWindow(window));
}

TEST_F(HeadCommandsTest, ANewDocumentOffersLowFourAndHighEightyFourAsItsReferencePeaks)
{
    // Filled inside the driver while the dialog is up; Cancel then closes it without writing
    // anything back.
    std::string shown[4];
    m_prompts.Expect(IDD_PEAK_TUNING_GAS)
        .Drive(
            [&](DialogDriver& d)
            {
                shown[0] = d.GetText(IDC_TUNEGAS_LOW_NAME);
                shown[1] = d.GetText(IDC_TUNEGAS_LOW_MASS);
                shown[2] = d.GetText(IDC_TUNEGAS_HIGH_NAME);
                shown[3] = d.GetText(IDC_TUNEGAS_HIGH_MASS);
                d.Click(IDCANCEL);
            });
    Command(ID_HEAD_GAS_SELECTION);
    EXPECT_EQ(shown[0], "LOW");
    EXPECT_EQ(shown[1], "4");
    EXPECT_EQ(shown[2], "HIGH");
    EXPECT_EQ(shown[3], "84");
}

TEST_F(HeadCommandsTest, GasSelectionWritesTheReferencePeaksAndMayChainToTune)
{
    // Low peak Helium at 4 and high peak Krypton at 84, confirmed with OK.
    m_prompts.Expect(IDD_PEAK_TUNING_GAS)
        .Drive(
            [](DialogDriver& d)
            {
                d.SetText(IDC_TUNEGAS_LOW_NAME, "Helium");
                d.SetText(IDC_TUNEGAS_LOW_MASS, "4");
                d.SetText(IDC_TUNEGAS_HIGH_NAME, "Krypton");
                d.SetText(IDC_TUNEGAS_HIGH_MASS, "84");
                d.Click(IDOK);
            });
    Command(ID_HEAD_GAS_SELECTION);
    // The low peak goes to analog record 0 and the high peak to record 1, as title and tune mass.
    EXPECT_EQ(std::string(m_doc->GetAnalogSettings(0)->m_title), "Helium");
    EXPECT_EQ(m_doc->GetAnalogSettings(0)->m_tuneMass, 4);
    EXPECT_EQ(std::string(m_doc->GetAnalogSettings(1)->m_title), "Krypton");
    EXPECT_EQ(m_doc->GetAnalogSettings(1)->m_tuneMass, 84);
    EXPECT_TRUE(m_doc->IsModified());
    // This run does not chain into Tune, so no tuning dialog is open.
    EXPECT_EQ(m_doc->GetHeadCommands().GetPeakTuningDlg(), nullptr);

    // The flag is cleared first so that the Cancel run's effect can be seen.
    m_doc->SetModifiedFlag(FALSE);
    m_prompts.Expect(IDD_PEAK_TUNING_GAS).Reply(IDCANCEL);
    Command(ID_HEAD_GAS_SELECTION);
    EXPECT_FALSE(m_doc->IsModified()) << "Cancel changes nothing";
}

TEST_F(HeadCommandsTest, SensitivityTuningRefusedAtTheFilamentQuestionChangesNothing)
{
    // With the filament off and the question answered No, the procedure stops before touching
    // anything.
    m_head.FilamentOff();
    SetTuningMass(40);
    m_prompts.Expect("The filament must be on for this procedure.").Reply(IDNO);
    Command(ID_HEAD_SENSITIVITY_TUNING);
    // Seeded with 1 so that reading 0 proves the query wrote it.
    int on = 1;
    ASSERT_TRUE(m_head.IsFilamentOn(on));
    EXPECT_EQ(on, 0);
    EXPECT_EQ(m_doc->GetTailWords().tuningMass, 40);
}

TEST_F(HeadCommandsTest, SensitivityTuningAsksItsWayInAndKeepsTheDialogsMassEvenOnCancel)
{
    m_head.FilamentOff();
    m_head.SetHighVoltage(1);
    SetTuningMass(40);
    // The questions come in this order: filament, then CEM, then calibration; Yes switches on and
    // off, No skips calibrating.
    m_prompts.Expect("The filament must be on for this procedure.").Reply(IDYES);
    m_prompts.Expect("The CEM must be turned off first.").Reply(IDYES);
    m_prompts.Expect("The detector should be calibrated before this procedure.").Reply(IDNO);
    m_prompts.Expect(IDD_SENSITIVITY_TUNING)
        .Drive(
            [](DialogDriver& d)
            {
                d.SetText(IDC_SENS_MASS, "44");
                d.Click(IDCANCEL);
            });
    Command(ID_HEAD_SENSITIVITY_TUNING);
    // Seeded with 0 so that reading 1 proves the filament was switched on.
    int on = 0;
    ASSERT_TRUE(m_head.IsFilamentOn(on));
    EXPECT_EQ(on, 1);
    EXPECT_EQ(HighVoltage(), 0);
    // Refusing the calibration question means Calibrate never ran on the head.
    EXPECT_EQ(std::count(m_head.calls.begin(), m_head.calls.end(), "calibrate"), 0);
    // The dialog was shown 44 but cancelled, so the mass handed in, 40, stays.
    EXPECT_EQ(m_doc->GetTailWords().tuningMass, 40)
        << "the dialog's mass as it was handed in (Cancel reads nothing)";
}

TEST_F(HeadCommandsTest, LeakRateTuningOkWritesTheThreeValuesBack)
{
    CAppSettings* settings = CAppSettings::GetInstance();
    settings->m_leakFactor = 2.5f;
    SetTuningMass(4);
    // The leak rate word holds a float's bit pattern inside an int32_t; bit_cast stores 1e-7 that
    // way and reads it back later.
    kel::testkit::LeakRateTuning(*m_doc) = std::bit_cast<int32_t>(1e-7f);
    m_prompts.Expect(IDD_LEAK_SENSITIVITY)
        .Drive(
            [](DialogDriver& d)
            {
                d.SetText(IDC_LEAK_MASS, "40");
                // OK writes the new mass 40 and the reference rate 2e-8 back into the document.
                d.SetText(IDC_LEAK_REFERENCE_RATE, "2e-08");
                d.Click(IDOK);
            });
    Command(ID_HEAD_LEAKRATE_TUNING);
    EXPECT_EQ(m_doc->GetTailWords().tuningMass, 40);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(kel::testkit::LeakRateTuning(*m_doc)), 2e-8f);
    // The leak factor comes back unchanged at 2.5.
    EXPECT_FLOAT_EQ(settings->m_leakFactor, 2.5f);

    m_prompts.Expect(IDD_LEAK_SENSITIVITY).Reply(IDCANCEL);
    Command(ID_HEAD_LEAKRATE_TUNING);
    EXPECT_EQ(m_doc->GetTailWords().tuningMass, 40) << "Cancel changes nothing";
}

TEST_F(HeadCommandsTest, TheLockCommandStoresTheLockAndRenamesItsMenuItem)
{
    // The frame carries a menu with the lock item and becomes the main window, so the update
    // handler can rename the item.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    HMENU menu = ::CreateMenu();
    ::AppendMenu(menu, MF_STRING, ID_HEAD_LOCK, "&Lock Head Parameters...");
    ::SetMenu(frame->GetSafeHwnd(), menu);
    m_app.m_pMainWnd = frame;
    CAppSettings* settings = CAppSettings::GetInstance();
    // The stored protection is saved and cleared, then put back at the end, so the test leaves the
    // program's settings as it found them.
    const std::string previousStored = settings->m_headProtection;
    settings->m_headProtection.clear();

    m_prompts.Expect(IDD_HEAD_LOCK)
        .Drive(
            [](DialogDriver& d)
            {
                d.SetText(IDC_LOCK_PASSWORD, "secret");
                d.SetText(IDC_LOCK_CONFIRM, "secret");
                d.Click(IDOK);
            });
    Command(ID_HEAD_LOCK);
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 1);
    // The settings keep the lock: read back, it locks with the same password.
    EXPECT_FALSE(settings->m_headProtection.empty());
    // The in-memory lock is cleared and reloaded from the settings, showing the stored value alone
    // restores the lock and its password.
    CHeadLockDlg::SetLockState(0, "");
    LoadHeadLockPassword();
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 1);
    EXPECT_EQ(std::string(CHeadLockDlg::GetPassword()), "secret");

    char text[64] = {};
    CTestCmdUI ui = Update(ID_HEAD_LOCK);
    EXPECT_EQ(ui.checked, 1);
    // The enabled field stays -1 because the lock item's handler never calls Enable.
    EXPECT_EQ(ui.enabled, -1) << "never disabled";
    ::GetMenuString(menu, ID_HEAD_LOCK, text, sizeof text, MF_BYCOMMAND);
    // The handler writes the label without the ampersand and ellipsis the item started with.
    EXPECT_STREQ(text, "Unlock Head Parameters");

    CHeadLockDlg::SetLockState(0, "");
    // Once unlocked, the next update unchecks the item and gives back the Lock label.
    EXPECT_EQ(Update(ID_HEAD_LOCK).checked, 0);
    ::GetMenuString(menu, ID_HEAD_LOCK, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Lock Head Parameters");

    settings->m_headProtection = previousStored;
    m_app.m_pMainWnd = nullptr;
    // DestroyWindow on an MFC frame also frees the object, so the frame is not deleted by hand.
    frame->DestroyWindow();
}

} // namespace
