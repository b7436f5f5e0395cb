// A head that sends garbage, end to end through the real application, document, displays and
// scans, with the head emulator on a pseudo-terminal mapped to a COM port: garbage amid a sweep's
// points ends the run, and the user is told.
#include "HeadEmulator.h"
#include "KelmonE2eTest.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "scans/ChannelScan.h"
#include "ports/ConnectorBinding.h"
#include "ports/PortBindingRegistry.h"

#include "testkit/PromptHook.h"
#include "tests/TestCmdUI.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{

using kel::testkit::HeadEmulator;
using kel::testkit::ScopedEnv;
using kel::testkit::UiTest;

constexpr int kCom = 65;
const char* const kConnector = "COM65";

class LineFloodTest : public kel::e2e::KelmonE2eTest
{
protected:
    void SetUp() override
    {
        KelmonE2eTest::SetUp();
        m_head = std::make_unique<HeadEmulator>();
        ASSERT_TRUE(m_head->IsRunning());
        m_head->SetNoiseModel(2);
        m_head->SetSetting("FL", "1.00");
        m_head->SetPointTiming(true);
        m_map.emplace("KEL_COM_MAP", std::string(kConnector) + "=" + m_head->DevicePath());
    }
    void TearDown() override
    {
        if (prompts)
            prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
        KelmonE2eTest::TearDown();
        m_head.reset();
        m_map.reset();
    }

    // The application connected to the head on the pseudo-terminal, in mode, logging into the
    // test's folder.
    void StartIn(UINT mode, int scanKind)
    {
        Start();
        m_doc = GetActiveKelDoc();
        ASSERT_NE(m_doc, nullptr);
        CPortList::Instance().Refresh();
        m_entry = CPortList::Instance().HoldByName(kConnector);
        ASSERT_TRUE(m_entry) << "no entry " << kConnector;
        ASSERT_EQ(ToggleConnector(*m_entry, m_doc->GetHeadBinding().GetPortDocument(), CPortList::Instance(),
                                  CPortBindingRegistry::GetInstance()),
                  ToggleResult::Connected);
        ASSERT_TRUE(m_doc->GetHead()->IsOnline());
        kel::e2e::SetShortContinuousSweep(m_doc->GetAnalogSettings(0));
        Click(mode, 100);
        ASSERT_NE(Scan(), nullptr);
        ASSERT_EQ(Scan()->GetScanKind(), scanKind);
        Scan()->AttachDocument(m_doc);
        Scan()->ApplyParameters();
        CScanLogSettings& log = m_doc->GetLogSettings(scanKind);
        log.m_enabled = 1;
        log.m_folder = files.path().string().c_str();
    }

    // A continuous table of masses 2, 18 and 28, each setting its noise floor before its reading.
    void StartContinuousTable()
    {
        StartIn(ID_MODE_TABLE, kTableKind);
        if (HasFatalFailure())
            return;
        CTable& t = *m_doc->GetTable();
        const int masses[] = {2, 18, 28};
        for (int k = 0; k < 3; ++k)
        {
            CTableData& c = t.m_configured[k];
            c.m_mass = masses[k];
            c.m_enabled = 1;
            c.m_noiseFloor = 7;
        }
        t.CollectEnabledChannels();
        t.m_scanMode = SCAN_MODE_CONTINUOUS;
    }

    CScan* Scan() { return m_doc->GetCurrentScan(); }
    bool Enabled(UINT id)
    {
        CTestCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Frame(), FALSE);
        return ui.enabled == 1;
    }

    std::unique_ptr<HeadEmulator> m_head;
    std::optional<ScopedEnv> m_map;
    CKelDoc* m_doc = nullptr;
    std::shared_ptr<CPortEntry> m_entry;
};

TEST_F(LineFloodTest, GarbageAmidASweepEndsTheRunWithAWordToTheUser)
{
    StartIn(ID_MODE_ANALOG, kAnalogKind);
    if (HasFatalFailure())
        return;
    CAnalogData* s = m_doc->GetAnalogSettings(0);
    s->m_scanMode = SCAN_MODE_SINGLE;
    // The sweep's first 30 points, then garbage: read as the rest of the points, and as the word
    // after the last one, which then reads as an error report; the head itself reports no error.
    std::string bytes;
    const auto put = [&](uint32_t v)
    {
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    for (int i = 0; i < 30; ++i)
        put(static_cast<uint32_t>(HeadEmulator::SpectrumPoint(1.0 + i / 10.0)));
    while (bytes.size() < 12000)
        put(0x5A5A5A5Au);
    m_head->Silence("SC1", 1);
    m_head->Garble("SC1", bytes);
    auto& told =
        prompts
            ->Expect("The KEL Head ended the sweep with an error report.\nThe scan has been stopped.",
                     kel::PromptKind::MessageBox)
            .Reply(IDOK);

    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return told.Calls() == 1; }, kel::e2e::kHangMs))
        << "the user is told";
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_FALSE(Scan()->IsRunning());
    EXPECT_EQ(Scan()->GetLogRecordIndex(), 0) << "the abandoned sweep is not logged";
    EXPECT_TRUE(m_doc->GetHead()->IsOnline());
}

// A table run whose setting is read back as a flood of bytes with no line end, megabytes long:
// the user gives up on the setting, and the next Start runs, its questions answered by the head
// and not by what is left of the flood (the head line drops the rest of a reply that is not a
// number; before, the next Start's filament query read a piece of the flood).
TEST_F(LineFloodTest, AFloodInPlaceOfATableSettingLeavesTheNextStartRunning)
{
    StartContinuousTable();
    if (HasFatalFailure())
        return;
    auto& confirm = prompts->Expect("Failed to confirm new parameter setting").Reply(IDCANCEL);
    m_head->Garble("NF?", std::string(3 << 20, 'A'));
    Click(ID_SCAN_START);
    ASSERT_TRUE(
        UiTest::PumpUntil([&] { return confirm.Calls() == 1 && Enabled(ID_SCAN_START); }, kel::e2e::kHangMs))
        << "Start comes back once the user gave up";
    ASSERT_TRUE(m_doc->GetHead()->IsOnline());

    m_head->ClearLog();
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil(
        [&] { return Scan()->IsRunning() && static_cast<CChannelScan*>(Scan())->GetCycleCount() >= 2; },
        kel::e2e::kHangMs))
        << "the run goes on";
    EXPECT_TRUE(Enabled(ID_SCAN_STOPNOW));
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
    EXPECT_TRUE(m_doc->GetHead()->IsOnline());

    // The same flood answered with Retry, Start pressed twice at once: the setting is asked again
    // and the run goes on.
    auto& again = prompts->Expect("Failed to confirm new parameter setting").Reply(IDRETRY);
    m_head->Garble("NF?", std::string(3 << 20, 'A'));
    Click(ID_SCAN_START, 0);
    Click(ID_SCAN_START, 0);
    ASSERT_TRUE(UiTest::PumpUntil(
        [&] { return Scan()->IsRunning() && static_cast<CChannelScan*>(Scan())->GetCycleCount() >= 2; },
        kel::e2e::kHangMs))
        << "the run goes on after Retry";
    EXPECT_EQ(again.Calls(), 1);
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
}

// The same flood while the table runs: the user gives up on the setting, the run ends, and the
// head stays on line with Start back, and the next run goes on (before, the run's stop failed on
// the flood and the head was let go while the connector list kept it, or the next Start read a
// piece of the flood).
TEST_F(LineFloodTest, AFloodInPlaceOfATableSettingMidRunLeavesTheHeadOnLine)
{
    StartContinuousTable();
    if (HasFatalFailure())
        return;
    const auto cycles = [&] { return static_cast<CChannelScan*>(Scan())->GetCycleCount(); };
    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && cycles() >= 2; }, kel::e2e::kHangMs));
    auto& confirm = prompts->Expect("Failed to confirm new parameter setting").Reply(IDCANCEL);
    m_head->Garble("NF?", std::string(3 << 20, 'A'));
    ASSERT_TRUE(
        UiTest::PumpUntil([&] { return confirm.Calls() == 1 && !Scan()->IsRunning(); }, kel::e2e::kHangMs));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Enabled(ID_SCAN_START); }, kel::e2e::kHangMs))
        << "Start comes back; on line " << m_doc->GetHead()->IsOnline();
    EXPECT_EQ(m_entry->GetConnected(), 1);

    Click(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Scan()->IsRunning() && cycles() >= 2; }, kel::e2e::kHangMs))
        << "the next run goes on";
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(m_doc));
}

} // namespace
