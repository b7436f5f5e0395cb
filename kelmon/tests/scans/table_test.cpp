// The table model: defaults, the active list, the alarm levels with their messages and colours,
// the alarm sound through the one sound slot, the sweep-time estimate and the document-file form
// with its repairs.
#include "OpenScan.h"
#include "ChannelTestSupport.h"

#include "sound/AlarmSound.h"
#include "win32/textfield.h"
#include "win32/wavefile.h"

#include <cmath>
#include <cstring>

using kel::testkit::Field;
using kel::testkit::OpenChannelScan;

using namespace scantest;

namespace
{

// Tests the table model held by CTable: its defaults, how enabled channels are gathered into the
// active list, how a value is sorted into an alarm level with its message and colour, and how the
// alarm sound is started and stopped through the process-wide CAlarmSound slot. TableTest gives
// each test a table bound to its own CUnits and already set to defaults. Its destructor stops
// every sound, so an alarm left playing cannot reach the next test's recorder. TableArchiveTest
// adds a memory file with helpers that store the units, then the object, then a marker. Loading
// checks that the marker is read back exactly, which covers round trips, clones, repairs made on
// load, truncated files and channel scans that refer to the document's table.
class TableTest : public ::testing::Test
{
protected:
    // m_units is declared before m_table, so it is constructed first and the table receives the
    // address of a live object; reordering the two fields would break that.
    TableTest() : m_table(&m_units, nullptr) { m_table.SetDefaults(); }
    // CAlarmSound::Instance() is shared by every table in the process, so a sound started here
    // would otherwise outlive the fixture.
    ~TableTest() override { CAlarmSound::Instance().StopAll(); }

    // Channel k's levels: low-low 1, low 2, high 8, high-high 9.
    void SetLevels(int k)
    {
        // The levels go into the active entry, which ClassifyValue and CheckAlarms read. A later
        // CollectEnabledChannels rebuilds m_active from m_configured and drops them. The ascending
        // order 1 < 2 < 8 < 9 lets the test values fall between any two levels.
        CTableData& c = m_table.m_active[k];
        c.m_lowLowLevel = 1.0f;
        c.m_lowLevel = 2.0f;
        c.m_highLevel = 8.0f;
        c.m_highHighLevel = 9.0f;
    }

    CUnits m_units;
    CTable m_table;
};

TEST_F(TableTest, DefaultsHoldNitrogenAsTheOneActiveChannel)
{
    // The default table has one enabled channel, so the active list holds just that one entry.
    EXPECT_EQ(m_table.m_activeCount, 1);
    EXPECT_STREQ(m_table.m_active[0].m_szGasName, "Nitrogen");
    EXPECT_EQ(m_table.m_active[0].m_mass, 28);
    EXPECT_EQ(m_table.m_configured[0].m_enabled, 1);
    // Configured channels are numbered from one, so index 9 carries number 10.
    EXPECT_EQ(m_table.m_configured[9].m_number, 10);
    // The default messages carry trailing spaces, and STREQ compares them exactly.
    EXPECT_STREQ(m_table.m_active[1].m_szLowMessage, "LOW      ");
    EXPECT_STREQ(m_table.m_active[1].m_szNormalMessage, "NORMAL     ");
    // Only the last ten characters are compared, so the check does not depend on where the program
    // folder is.
    EXPECT_EQ(std::string(m_table.m_strSoundFile).substr(std::string(m_table.m_strSoundFile).size() - 10),
              "/Alarm.wav")
        << "the program folder and the file name, one separator between";
    kel::WaveFile wave;
    std::string error;
    // The file must exist and parse as a wave file, not merely be named.
    EXPECT_TRUE(kel::ReadWaveFile(std::string(m_table.m_strSoundFile), wave, &error))
        << "the default alarm sound ships with the program: " << error;
    EXPECT_EQ(m_table.m_scanMode, 1);
    EXPECT_FLOAT_EQ(m_table.m_valueMaximum, 1e12f);
}

TEST_F(TableTest, ActiveListTakesTheEnabledChannelsInOrder)
{
    // With every configured channel off, collecting must leave the active list empty.
    for (CTableData& c : m_table.m_configured)
        c.m_enabled = 0;
    m_table.CollectEnabledChannels();
    EXPECT_EQ(m_table.m_activeCount, 0);
    // Every active entry is cleared, not only the first m_activeCount.
    for (const CTableData& c : m_table.m_active)
        EXPECT_EQ(c.m_enabled, 0);
    // With no active channel, MinNoiseFloor returns 999.
    EXPECT_EQ(m_table.MinNoiseFloor(), 999);

    for (int k : {1, 4, 8})
    {
        m_table.m_configured[k].m_enabled = 1;
        m_table.m_configured[k].m_mass = 10 * k;
        // Integer division gives noise floors of 7, 5 and 3 for k = 1, 4 and 8.
        m_table.m_configured[k].m_noiseFloor = 7 - k / 2;
    }
    m_table.m_configured[4].m_cem = 1;
    m_table.CollectEnabledChannels();
    ASSERT_EQ(m_table.m_activeCount, 3);
    // m_cemCount counts only the active channels with m_cem set: here the one at index 4.
    EXPECT_EQ(m_table.m_cemCount, 1);
    // Indices 1, 4 and 8 carry numbers 2, 5 and 9, and they stay in configured order.
    const int numbers[] = {2, 5, 9};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_table.m_active[i].m_number, numbers[i]);
    EXPECT_EQ(m_table.m_active[1].m_mass, 40);
    // The smallest floor among the three is 3, from index 8.
    EXPECT_EQ(m_table.MinNoiseFloor(), 3);
}

TEST_F(TableTest, ActiveChannelsCarryTheirOutputAssignment)
{
    CTableData& c = m_table.m_configured[2];
    // The default channel at index 0 stays enabled, so this one lands in active slot 1 and the
    // count becomes 2.
    c.m_enabled = 1;
    c.m_output.enable = 1;
    c.m_output.hysteresis = 20;
    c.m_output.triggerLevel = 1;
    c.m_output.triggerValue = 2e-6f;
    c.m_output.words[0] = 99;      // stored only: not carried
    c.m_strText[0] = "stored only"; // likewise
    m_table.CollectEnabledChannels();
    ASSERT_EQ(m_table.m_activeCount, 2);
    const CTableOutput& out = m_table.m_active[1].m_output;
    EXPECT_EQ(out.enable, 1);
    EXPECT_EQ(out.hysteresis, 20);
    EXPECT_EQ(out.triggerLevel, 1);
    EXPECT_FLOAT_EQ(out.triggerValue, 2e-6f);
    // The words and texts stay at their cleared values in the active copy; only the four output
    // fields above are carried over.
    EXPECT_EQ(out.words[0], 0);
    EXPECT_TRUE(m_table.m_active[1].m_strText[0].IsEmpty());
}

TEST_F(TableTest, LevelsFireInTheirOrderWithTheirMessagesAndColours)
{
    // Each case sets both enables on active entry 0 before classifying, so no case depends on the
    // one before it. The comparisons are strict: 8.0 and 2.0 exactly are normal.
    SetLevels(0);
    const struct
    {
        const char* name;
        float value;
        int highEnable, lowEnable;
        int level;
        const char* message;
        int colour;
    } cases[] = {
        {"above high", 8.5f, 1, 1, CTable::kHigh, "HIGH", 4},
        {"above both highs: high tested first", 9.5f, 1, 1, CTable::kHigh, "HIGH", 4},
        {"above high-high with high off", 9.5f, 0, 1, CTable::kHighHigh, "EXTREME HIGH", 12},
        {"below low", 1.5f, 1, 1, CTable::kLow, "LOW      ", 1},
        {"below low-low with low off", 0.5f, 1, 0, CTable::kLowLow, "EXTREME LOW", 9},
        {"equal to high", 8.0f, 1, 1, CTable::kNormal, "NORMAL     ", 0},
        {"equal to low", 2.0f, 1, 1, CTable::kNormal, "NORMAL     ", 0},
        {"between", 5.0f, 1, 1, CTable::kNormal, "NORMAL     ", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_table.m_active[0].m_highEnable = c.highEnable;
        m_table.m_active[0].m_lowEnable = c.lowEnable;
        // The message depends on the channel as well as the level, because each channel keeps its
        // own message fields. The colour depends only on the level.
        const int level = m_table.ClassifyValue(0, c.value);
        EXPECT_EQ(level, c.level);
        EXPECT_STREQ(m_table.AlarmMessage(0, level), c.message);
        EXPECT_EQ(m_table.AlarmColor(level), c.colour);
    }
}

TEST_F(TableTest, AlarmSoundStartsOnceAndStopsWhenNoChannelIsInAlarm)
{
    // While it lives, the recorder logs each play and stop sent to the shared slot as a string.
    SoundRecorder slot;
    m_table.m_activeCount = 2;
    SetLevels(0);
    SetLevels(1);

    // m_bSoundOn is 0 after SetDefaults, so the level is neither recorded nor sounded.
    EXPECT_EQ(m_table.CheckAlarms(0, 9.5f), 0) << "the audible alarm is off: nothing changes";
    EXPECT_EQ(m_table.GetAlarmState(0), 0);
    EXPECT_TRUE(slot.Calls().empty());

    m_table.m_bSoundOn = 1;
    // A value of 9.5 is above high for channel 0, and 0.5 is below low for channel 1. The second
    // alarm finds the sound already playing and adds no call.
    EXPECT_EQ(m_table.CheckAlarms(0, 9.5f), 1);
    EXPECT_EQ(m_table.CheckAlarms(1, 0.5f), 1);
    EXPECT_EQ(m_table.GetAlarmState(0), 1);
    EXPECT_EQ(m_table.GetAlarmState(1), 1);
    EXPECT_EQ(slot.Calls(), (std::vector<std::string>{"play " + std::string(m_table.m_strSoundFile)}))
        << "started once";

    // Channel 0 is back to normal at 5.0, but the result stays 1 and no stop is sent while channel
    // 1 is still in alarm.
    EXPECT_EQ(m_table.CheckAlarms(0, 5.0f), 1) << "channel 2 still in alarm";
    EXPECT_EQ(slot.Calls().size(), 1u);
    for (CTableData* c : {&m_table.m_active[1]})
        c->m_highEnable = c->m_lowEnable = c->m_highHighEnable = c->m_lowLowEnable = 0;
    // With all four enables off, 0.5 classifies as normal. That clears the last channel in alarm,
    // so a stop is sent.
    EXPECT_EQ(m_table.CheckAlarms(1, 0.5f), 0) << "every enable off clears the channel";
    EXPECT_EQ(slot.Calls().back(), "stop");
    EXPECT_FALSE(m_table.IsAlarmPlaying());
}

TEST_F(TableTest, OneTableSilencingItsAlarmLeavesAnotherTablesAlarmSounding)
{
    SoundRecorder slot;
    // A second table shares the one sound slot with the fixture's table.
    CTable other(&m_units, nullptr);
    other.SetDefaults();
    for (CTable* t : {&m_table, &other})
    {
        t->m_bSoundOn = 1;
        t->m_active[0].m_highLevel = 8.0f;
        t->m_active[0].m_highHighLevel = 9.0f;
    }
    // Distinct file names let the recorded calls show which table played.
    m_table.m_strSoundFile = "a.wav";
    other.m_strSoundFile = "b.wav";
    // Both values are above high (8.0), so both tables alarm. Each play takes the slot, and b.wav
    // is played last.
    m_table.CheckAlarms(0, 9.0f);
    other.CheckAlarms(0, 9.0f);
    // The slot now belongs to the other table, so silencing this one sends no stop.
    m_table.StopAlarmSound();
    EXPECT_TRUE(CAlarmSound::Instance().IsSounding(&other));
    EXPECT_EQ(slot.Calls(), (std::vector<std::string>{"play a.wav", "play b.wav"}))
        << "the other table's sound keeps the slot";
    // The other table's only channel returns to normal, so it sends the stop.
    other.CheckAlarms(0, 5.0f);
    EXPECT_EQ(slot.Calls().back(), "stop");
}

TEST_F(TableTest, SweepEstimateAddsTheDetectorSwitchAndRaisesThePeriod)
{
    // Without a head every reading costs nothing: only the rule's fixed parts remain.
    m_table.m_triggerPeriod = 1.0f;
    // The default table has one channel and no multiplier channel.
    m_table.EstimateSweepTime();
    EXPECT_FLOAT_EQ(m_table.m_sweepTime, 2.0f) << "t = 0 is a whole second: + 1, then + 1";
    // The 1 s period was shorter than the 2 s estimate, so both the trigger period and the current
    // period are raised to it.
    EXPECT_FLOAT_EQ(m_table.m_triggerPeriod, 2.0f);
    EXPECT_FLOAT_EQ(m_table.m_currentPeriod, 2.0f);
    m_table.m_configured[1].m_enabled = 1;
    m_table.m_configured[1].m_cem = 1;
    // Enabling a multiplier channel beside the Faraday one adds the detector switch to the
    // estimate.
    m_table.CollectEnabledChannels();
    m_table.EstimateSweepTime();
    EXPECT_FLOAT_EQ(m_table.m_sweepTime, 1.0f) << "t = 0.75 for the switch, + 1, truncated";
}

TEST_F(TableTest, TimeAxisModeFollowsTheSpan)
{
    const struct
    {
        float period;
        int points;
        int mode;
        const char* title;
    } cases[] = {{0.01f, 301, 0, "Time (milliseconds)"}, {1.0f, 301, 1, "Time (hh:mm:ss)"}, {10.0f, 301, 2, "Time (hh:mm)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // The time axis is computed for triggered mode, where the period and the number of points
        // set the span.
        m_table.m_scanMode = SCAN_MODE_TRIGGERED;
        m_table.m_triggerPeriod = c.period;
        m_table.m_timePoints = c.points;
        m_table.SetTimeAxis();
        // The mode sits in the display-word array and is compared as an int after the cast.
        EXPECT_EQ(static_cast<int>(m_table.m_displayWords[CTable::kWordTimeMode]), c.mode);
        EXPECT_STREQ(m_table.m_szTimeTitle, c.title);
        // The tick is a tenth of the span that SetTimeAxis worked out.
        EXPECT_FLOAT_EQ(m_table.GetDisplayFloat(CTable::kWordTimeTick), m_table.m_timeSpan / 10.0f);
    }
}

class TableArchiveTest : public TableTest
{
protected:
    // The document stores the units before the table, which refers to them.
    void Store(CObject* object, CUnits* units = nullptr)
    {
        // Truncating first means each Store replaces what an earlier Store wrote in the same test.
        m_file.SetLength(0);
        CArchive ar(&m_file, CArchive::store);
        // The units are written first, so the table's pointer to them is stored as a reference to
        // an object already in the archive.
        ar.WriteObject(units ? units : &m_units);
        ar.WriteObject(object);
        // The marker after the object lets Load catch a Serialize that reads more or fewer bytes
        // than were written.
        ar << static_cast<LONG>(0x7AB1E);
        ar.Close();
    }
    template <class T> std::unique_ptr<T> Load(CRuntimeClass* runtimeClass)
    {
        m_file.SeekToBegin();
        CArchive ar(&m_file, CArchive::load);
        // m_loadedUnits owns the units read back, so they outlive any loaded table that points at
        // them.
        m_loadedUnits.reset(static_cast<CUnits*>(ar.ReadObject(RUNTIME_CLASS(CUnits))));
        std::unique_ptr<T> object(static_cast<T*>(ar.ReadObject(runtimeClass)));
        LONG next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x7AB1E) << "read more or less than stored";
        return object;
    }
    std::vector<BYTE> Bytes()
    {
        m_file.SeekToBegin();
        // Bytes returns the whole file from its start, whatever the current position.
        std::vector<BYTE> bytes(static_cast<size_t>(m_file.GetLength()));
        m_file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }

    CMemFile m_file;
    std::unique_ptr<CUnits> m_loadedUnits;
};

TEST_F(TableArchiveTest, RoundTripIsByteForByteAndKeepsTheAlarmSetUp)
{
    m_table.m_bSoundOn = 1;
    m_table.m_strSoundFile = "/sounds/siren.wav";
    m_table.m_configured[3].m_enabled = 1;
    m_table.m_configured[3].m_mass = 44;
    m_table.m_configured[3].m_highLevel = 3e-6f;
    kel::CopyToField(m_table.m_configured[3].m_szHighMessage, "CO2 HIGH");
    m_table.m_configured[3].m_output.hysteresis = 25;
    m_table.m_totalOutput.enable = 1;
    // The total-pressure flag comes back as m_flags[9] after loading.
    m_table.m_totalPressureFlag = 1;
    m_table.CollectEnabledChannels();
    m_table.CheckAlarms(0, 1.0f); // the alarm state is not stored
    Store(&m_table);
    const std::vector<BYTE> stored = Bytes();

    std::unique_ptr<CTable> loaded = Load<CTable>(RUNTIME_CLASS(CTable));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_activeCount, 2);
    EXPECT_EQ(loaded->m_active[1].m_mass, 44);
    EXPECT_STREQ(loaded->m_active[1].m_szHighMessage, "CO2 HIGH");
    EXPECT_EQ(loaded->m_configured[3].m_output.hysteresis, 25);
    EXPECT_EQ(loaded->m_bSoundOn, 1);
    // Both the table and its channels point at the units read from this archive, not at the
    // fixture's.
    EXPECT_EQ(loaded->m_pUnits, m_loadedUnits.get());
    EXPECT_EQ(loaded->m_active[0].m_pUnits, m_loadedUnits.get());
    EXPECT_EQ(loaded->m_totalOutput.enable, 1);
    EXPECT_EQ(loaded->m_flags[9], 1);
    EXPECT_EQ(loaded->m_bAlarmPlaying, 0);
    // Storing with the loaded units reproduces the same object graph, so the bytes can match
    // exactly.
    Store(loaded.get(), m_loadedUnits.get());
    EXPECT_EQ(Bytes(), stored) << "stored again, byte for byte";
}

TEST_F(TableArchiveTest, ACloneStoresTheSameBytesAndStartsWithItsAlarmClear)
{
    m_table.m_bSoundOn = 1;
    m_table.m_configured[4].m_enabled = 1;
    m_table.m_configured[4].m_mass = 32;
    m_table.m_configured[4].m_output.hysteresis = 40;
    m_table.CollectEnabledChannels();
    m_table.m_timePoints = 120;
    m_table.m_fonts[7].words[1] = 3;
    kel::CopyToField(m_table.m_szPanelTitle, "Panel");
    m_table.SetDisplayFloat(CTable::kWordTimeTick, 4.5f);
    m_table.m_totalOutput.triggerValue = 2e-7f;
    m_table.m_strTotalText[2] = "total";
    m_table.m_limitHigh = 50.0f;
    // The default channel alarms at 1.0, and the assert below proves the sound started.
    m_table.CheckAlarms(0, 1.0f);
    ASSERT_TRUE(m_table.IsAlarmPlaying());
    Store(&m_table);
    const std::vector<BYTE> stored = Bytes();

    // The clone copies every stored field but not the alarm state, so it begins silent and stores
    // the same bytes.
    std::unique_ptr<CTable> copy(m_table.Clone());
    EXPECT_FALSE(copy->IsAlarmPlaying());
    EXPECT_EQ(copy->GetAlarmState(0), 0);
    Store(copy.get());
    EXPECT_EQ(Bytes(), stored);
    // Only this table's sound is stopped here; the clone never played.
    m_table.StopAlarmSound();
}

TEST_F(TableArchiveTest, LoadingRepairsOutputsAndCutsTexts)
{
    CTableData& c = m_table.m_configured[2];
    c.m_output.hysteresis = 150;
    c.m_output.enable = 7;
    c.m_output.triggerLevel = -1;
    c.m_output.triggerValue = std::nanf("");
    m_table.m_configured[3].m_output.triggerValue = 1e-30f;
    m_table.m_configured[4].m_output.triggerValue = 0.0f;
    m_table.m_totalOutput.hysteresis = 101;
    m_table.m_totalOutput.triggerValue = 2e12f;
    // A count of 55 is larger than the lists, so loading collects the enabled channels again.
    m_table.m_activeCount = 55;
    Store(&m_table);
    std::unique_ptr<CTable> loaded = Load<CTable>(RUNTIME_CLASS(CTable));
    ASSERT_TRUE(loaded);
    const CTableOutput& out = loaded->m_configured[2].m_output;
    // Each bad value comes back as shown below: hysteresis 150 and 101 become 10, enable 7 and
    // triggerLevel -1 become 0, and a NaN, a tiny value or a huge trigger value becomes 1e-6. A
    // trigger value of zero is kept.
    EXPECT_EQ(out.hysteresis, 10);
    EXPECT_EQ(out.enable, 0);
    EXPECT_EQ(out.triggerLevel, 0);
    EXPECT_FLOAT_EQ(out.triggerValue, 1e-6f);
    EXPECT_FLOAT_EQ(loaded->m_configured[3].m_output.triggerValue, 1e-6f);
    EXPECT_FLOAT_EQ(loaded->m_configured[4].m_output.triggerValue, 0.0f) << "zero is a value";
    EXPECT_EQ(loaded->m_totalOutput.hysteresis, 10);
    EXPECT_FLOAT_EQ(loaded->m_totalOutput.triggerValue, 1e-6f);
    EXPECT_EQ(loaded->m_activeCount, 1) << "a count past the lists is collected again";

    // A channel whose texts are longer than their fields, as another writer may have stored it.
    m_file.SetLength(0);
    {
        CArchive ar(&m_file, CArchive::store);
        ar.WriteObject(&m_units); // the document's, before the table
        // The channel record is written field by field in the order CTableData::Serialize reads
        // it. The name has 40 characters and each message 30, longer than the fields can hold.
        ar << LONG(1) << LONG(28) << CString(std::string(40, 'N').c_str()) << LONG(3) << LONG(1) << 1.0f << LONG(0)
           << 0.0f << 1.0f << 2.0f << 3.0f;
        for (int i = 0; i < 5; ++i)
            ar << CString(std::string(30, 'M').c_str());
        for (int i = 0; i < 5; ++i)
            ar << LONG(1);
        // The units were written once already, so this writes a reference that resolves to the
        // units read first.
        ar.WriteObject(&m_units);
        CTableOutput().Serialize(ar);
        for (int i = 0; i < 5; ++i)
            ar << CString("t");
        ar.Close();
    }
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load);
    std::unique_ptr<CObject> units(ar.ReadObject(RUNTIME_CLASS(CUnits)));
    CTableData channel;
    channel.Serialize(ar);
    EXPECT_EQ(channel.m_pUnits, units.get());
    // Each text is cut to its field size less one, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(channel.m_szGasName), size_t(CTableData::kNameSize - 1));
    EXPECT_EQ(std::strlen(channel.m_szHighMessage), size_t(CTableData::kMessageSize - 1));
    EXPECT_EQ(std::strlen(channel.m_szNormalMessage), size_t(CTableData::kMessageSize - 1));
    EXPECT_EQ(std::string(channel.m_strText[4]), "t");
}

TEST_F(TableArchiveTest, ShortArchiveRaisesEndOfFile)
{
    Store(&m_table);
    // Halving the file cuts the table record, so the read must run out of bytes.
    m_file.SetLength(m_file.GetLength() / 2);
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load);
    bool raised = false;
    // units owns the first object, so it is freed even when reading the table throws.
    std::unique_ptr<CObject> units;
    try
    {
        units.reset(ar.ReadObject(RUNTIME_CLASS(CUnits)));
        delete ar.ReadObject(RUNTIME_CLASS(CTable));
    }
    catch (CArchiveException* e)
    {
        raised = e->m_cause == CArchiveException::endOfFile;
        // MFC exception objects are freed with Delete.
        e->Delete();
    }
    EXPECT_TRUE(raised);
}

TEST_F(TableTest, CloneCopiesTheChannelsAndSettings)
{
    m_table.m_configured[5].m_enabled = 1;
    m_table.m_configured[5].m_mass = 40;
    m_table.m_triggerPeriod = 12.0f;
    m_table.m_strSoundFile = "x.wav";
    m_table.CollectEnabledChannels();
    // The clone keeps both active channels, the period and the sound file.
    std::unique_ptr<CTable> copy(m_table.Clone());
    EXPECT_EQ(copy->m_activeCount, 2);
    EXPECT_EQ(copy->m_active[1].m_mass, 40);
    EXPECT_FLOAT_EQ(copy->m_triggerPeriod, 12.0f);
    EXPECT_EQ(std::string(copy->m_strSoundFile), "x.wav");
}

} // namespace

namespace
{

TEST_F(TableArchiveTest, ChannelScansKeepTheirTableAndOrderInTheDocumentFile)
{
    m_table.m_configured[1].m_enabled = 1;
    m_table.m_configured[1].m_cem = 1;
    m_table.CollectEnabledChannels();
    for (int kind : {kTableKind, kPanelKind, kPvsTKind})
    {
        SCOPED_TRACE(kind);
        std::unique_ptr<CChannelScan> scan;
        if (kind == kTableKind)
            scan = std::make_unique<CTableScans>(&m_table, nullptr, nullptr);
        else if (kind == kPanelKind)
            scan = std::make_unique<CPanelScans>(&m_table, nullptr, nullptr);
        else
            scan = std::make_unique<CPvsTScans>(&m_table, nullptr, nullptr);
        // Field reaches the protected order and split through OpenChannelScan. The order is
        // reversed so that a load which rebuilt it would show.
        Field(*scan, &OpenChannelScan::m_channelOrder)[0] = 1;
        Field(*scan, &OpenChannelScan::m_channelOrder)[1] = 0;
        Field(*scan, &OpenChannelScan::m_nCemSplit) = 1;
        m_file.SetLength(0);
        {
            CArchive ar(&m_file, CArchive::store);
            ar.WriteObject(&m_units);
            // The table is written before the scan, so the scan stores only a reference to it.
            ar.WriteObject(&m_table);
            ar.WriteObject(scan.get());
            ar << static_cast<LONG>(0x7AB1E);
            ar.Close();
        }
        m_file.SeekToBegin();
        CArchive ar(&m_file, CArchive::load);
        std::unique_ptr<CObject> units(ar.ReadObject(RUNTIME_CLASS(CUnits)));
        std::unique_ptr<CObject> table(ar.ReadObject(RUNTIME_CLASS(CTable)));
        // The scan is read through the CScan base, and its stored kind decides the class that
        // comes back.
        std::unique_ptr<CChannelScan> loaded(static_cast<CChannelScan*>(ar.ReadObject(RUNTIME_CLASS(CScan))));
        LONG next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x7AB1E) << "read more or less than stored";
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetScanKind(), kind);
        // The loaded scan points at the table read just before it, not at a copy of its own.
        EXPECT_EQ(loaded->GetTable(), table.get()) << "a reference to the document's table";
        EXPECT_EQ(Field(*loaded, &OpenChannelScan::m_channelOrder)[0], 1);
        EXPECT_EQ(Field(*loaded, &OpenChannelScan::m_nCemSplit), 1);
    }
}

} // namespace
