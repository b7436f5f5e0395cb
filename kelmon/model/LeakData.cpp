/*
 * Implements the leak-test settings record: setting defaults, deriving the caption, value tick and
 * time axis, converting its pressure-type values to new units, checking readings against alarm
 * levels, and storing or loading it. The value tick and time tick are floats kept bit for bit in
 * layout words 5 and 7, so every read and write of a tick goes through the Get/Set pairs. The
 * alarm check starts and stops the shared alarm sound keyed on this record, with an atomic flag
 * recording whether it loops. A load reads the units and head, then the settings in exactly the
 * order Store writes them, then checks the chart attributes, commits, repairs out-of-range fields
 * and finally rebuilds the caption.
 */
#include "model/LeakData.h"

#include "foundation/AppUiState.h"
#include "foundation/Paths.h"
#include "head/Head.h"
#include "model/LeakLayoutWords.h"
#include "model/RecordFields.h"
#include "model/StoredChartCheck.h"
#include "sound/AlarmSound.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Registers the class at schema 1 so that CArchive can create a record on load through the default
// constructor.
IMPLEMENT_SERIAL(CLeakData, CObject, 1)

namespace
{
// The charting library's light grey (palette index 7), the default plot background.
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// The 35 layout words of a new record. Words 5 and 7 stay 0 here because SetDefaults fills them
// with ticks afterwards, and word 33 starts at 4 until UpdateTimeAxis derives a format.
constexpr int32_t kLayoutDefaults[CLeakData::kLayoutWords] = {4, 0,
                                                              0, 1,
                                                              1, 0 /* value tick */,
                                                              4, 0 /* time tick */,
                                                              4, 3,
                                                              3, 1,
                                                              3, 2,
                                                              0, 0,
                                                              3, 2,
                                                              0, 0,
                                                              0, 0,
                                                              1, 3,
                                                              0, 0,
                                                              0, 3,
                                                              2, 0,
                                                              0, 0,
                                                              0, 4 /* time-axis format */,
                                                              0};
// The indexes of the words that hold the value tick and the time tick as float bits, and of the
// time format word (the same word GetTimeFormat reads).
constexpr int kValueTickWord = 5;
constexpr int kTimeTickWord = 7;
constexpr int kTimeFormatWord = 33;

// memcpy reinterprets the 32 bits without an aliasing cast, so a FloatAsWord then WordAsFloat
// round trip gives back the exact float; under IEEE 754 single precision, 1.0f is 0x3F800000.
float WordAsFloat(int32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

int32_t FloatAsWord(float value)
{
    int32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Bounds are inclusive, and a value outside takes the fallback rather than the nearest bound:
// InRange(0, 1, 300, 4) gives 4, not 1.
int32_t InRange(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}

// NaN and both infinities take the fallback; finite values pass whatever their size or sign.
float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Each word goes through the 32-bit CArchive operator with no count in front, so the caller's
// count must match LoadWords' count for the same field.
void StoreWords(CArchive& ar, const int32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        ar << words[i];
}

void LoadWords(CArchive& ar, int32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        ar >> words[i];
}

// What the leak display hands to the charts: the axes' and grids' lines, the trace, the alarm lines
// and colours, the fonts, the value labels' format and the value axis.
void CheckChartAttributes(const CLeakData& s, const CStoredChartCheck& check)
{
    using W = LeakLayoutWords;
    // Each entry names the layout words to check for one line; a width or colour of -1 means the
    // line has none, so the axes get no width check and the trace gets only its style.
    const struct
    {
        const char* name;
        int style, width, colour; // layout words; -1: none
    } lines[] = {{"value axis", W::kYAxisStyle, -1, W::kYAxisColour},
                 {"time axis", W::kXAxisStyle, -1, W::kXAxisColour},
                 {"value major grid", W::kYGridStyle, W::kYGridWidth, W::kYGridColour},
                 {"time major grid", W::kXGridStyle, W::kXGridWidth, W::kXGridColour},
                 {"minor grid", W::kMinorGridStyle, W::kMinorGridWidth, W::kMinorGridColour},
                 {"trace", W::kTraceStyle, -1, -1}};
    for (const auto& line : lines)
    {
        check.LineStyle(s.m_layout[line.style], line.name);
        if (line.width >= 0)
            check.LineWidth(s.m_layout[line.width], line.name);
        if (line.colour >= 0)
            check.PaletteColour(s.m_layout[line.colour], line.name);
    }
    // Both name tables follow the order of the alarm line arrays and the first five alarm colours;
    // the three stored colour words after them are not checked.
    static const char* const lineNames[5] = {"reference line", "high alarm line", "low alarm line",
                                             "high-high alarm line", "low-low alarm line"};
    static const char* const textNames[5] = {"normal text", "high alarm text", "low alarm text",
                                             "high-high alarm text", "low-low alarm text"};
    for (int i = 0; i < 5; ++i)
    {
        check.LineStyle(s.m_alarmLineStyle[i], lineNames[i]);
        check.LineWidth(s.m_alarmLineWidth[i], lineNames[i]);
        check.PaletteColour(s.m_alarmLineColour[i], lineNames[i]);
        check.PaletteColour(s.m_alarmColour[i], textNames[i]);
    }
    // The order follows m_font, so index i names the same record that Store writes at position i.
    static const char* const fonts[7] = {"reading",      "alarm text",    "time label", "value label",
                                         "time caption", "value caption", "title"};
    for (int i = 0; i < 7; ++i)
    {
        // A size of 0 reads as 8 points; the alarm text takes the alarm colours.
        check.Within(s.m_font[i].size, 0, 1000, CString(fonts[i]) + " font size");
        if (i != W::kFontAlarm)
            check.PaletteColour(s.m_font[i].colour, fonts[i]);
    }
    // Only the value-label record has its flags and precision checked, matching Store, which
    // writes flags and extra for record 3 alone.
    check.Within(s.m_font[W::kFontYLabels].flags, 0, 4, "value label format");
    check.Within(s.m_font[W::kFontYLabels].extra, 0, 10, "value label precision");
    check.AxisRange(s.m_fScaleBottom, s.m_fScaleTop, "value axis");
}
} // namespace

// =============================================================================================
// Construction and defaults

CLeakData::CLeakData() : m_nHeadSetting(CAppUiState::GetInstance()->m_nNewObjectOption) {}

// Both constructors take m_nHeadSetting from the current UI option; it is not in the file, so a
// loaded record takes whatever option is current when it is created.
CLeakData::CLeakData(CUnits* units, CHead* head)
    : m_pUnits(units), m_pHead(head), m_nHeadSetting(CAppUiState::GetInstance()->m_nNewObjectOption)
{
}

// The sound of a record that goes away with its alarm on would loop on with no one to stop it.
CLeakData::~CLeakData()
{
    // Called even when m_bAlarmPlaying is 0; the arbiter is told which record stops by its
    // pointer.
    CAlarmSound::Instance().Stop(this);
}

// The steps run in order: the layout words are copied in before SetTimeTick writes word 7, and
// UpdateCaption comes last so that it derives the value tick from the final scale (1e-5 to 0 gives
// 1e-6).
void CLeakData::SetDefaults()
{
    m_nMass = 4;
    kel::CopyToField(m_szGasName, "Helium");
    m_nSpeed = 3;
    m_fScalingFactor = 1.0f;
    m_nWordA = 0;
    m_bLogScale = 0;
    m_fScaleTop = 1e-5f;
    m_fScaleBottom = 0.0f;
    m_nScanMode = 1;
    m_nScheduleWord = 0;
    m_fTriggerPeriod = 1.0f;
    m_nPeriodUnits = 0;
    m_fTimePerReading = 0.1f;
    m_fSamplePeriod = 0.1f;
    m_nTimeAxisPoints = 600;
    // Levels follow the level indexes (Low-low 0, Low 5e-7, High 5e-6, High-high 8e-6, Reference
    // 1e-7). Messages follow the message indexes, whose order differs. Flag word 0 is only stored,
    // and all four checks are enabled, though the audible alarm starts off.
    const float levels[5] = {0.0f, 5e-7f, 5e-6f, 8e-6f, 1e-7f};
    const char* messages[5] = {"LOW", "EXTREME LOW", "HIGH", "EXTREME HIGH", "NORMAL"};
    const int32_t flags[5] = {0, 1, 1, 1, 1};
    const int32_t lineColours[5] = {0, 4, 1, 12, 9};
    const int32_t colours[8] = {0, 4, 1, 12, 9, 12, 12, 12};
    for (int i = 0; i < 5; ++i)
    {
        m_alarmLevel[i] = levels[i];
        kel::CopyToField(m_alarmMessage[i], messages[i]);
        m_alarmFlag[i] = flags[i];
        m_alarmLineColour[i] = lineColours[i];
        m_alarmLineStyle[i] = m_alarmLineWidth[i] = m_alarmLineShown[i] = 0;
    }
    // Eight words, the full size of m_alarmColour; the first five repeat the line colours.
    std::memcpy(m_alarmColour, colours, sizeof colours);
    m_nTimeAxisWord = 0;
    m_fTimeAxisLength = 600.0f;
    // Fields run face, size, weight, colour, flags, extra; only record 3 (value labels) sets flags
    // 1 and extra 1, which is format 1 with precision 1.
    const LeakFontRecord fonts[7] = {{"Arial", 9, 1, 0, 0, 0},   {"Arial", 9, 1, 0, 0, 0},
                                     {"Arial", 7, 0, 11, 0, 0},  {"Arial", 8, 1, 11, 1, 1},
                                     {"Arial", 10, 0, 11, 0, 0}, {"Arial", 10, 1, 11, 0, 0},
                                     {"Arial", 10, 1, 1, 0, 0}};
    std::memcpy(m_font, fonts, sizeof fonts);
    kel::CopyToField(m_szTimeCaption, "time");
    kel::CopyToField(m_szTitle, "Leak Test");
    std::memcpy(m_layout, kLayoutDefaults, sizeof m_layout);
    // A tenth of the 600-second axis gives a time tick of 60.
    SetTimeTick(m_fTimeAxisLength * 0.1f);
    m_lineColour = RGB(99, 141, 88);
    m_paletteColour = kLightGrey;
    m_layout2[0] = 4;
    m_layout2[1] = 1;
    m_nMaxPoints = kMaximumPoints;
    m_fLayoutFloat = 0.5f;
    m_nLayoutWord3 = 0;
    m_fAudioMaximum = 1e-4f;
    m_fAudioMinimum = 1e-7f;
    m_nPitchMode = 1;
    m_bAudioEnabled = 0;
    m_bAudibleAlarm = 0;
    m_strAlarmWave = JoinPath(ProgramFolder(), "Alarm.wav").c_str();
    m_nLastValueUnits = 1;
    m_bAutoscale = 1;
    m_bAutoTimeAxis = 1;
    UpdateCaption();
}

// With "Helium" and mass 4 the caption is "Helium (4)"; snprintf cuts it to 42 characters. The gas
// caption and value tick are overwritten each time, including the ones just loaded, since
// Serialize calls this after Load.
void CLeakData::UpdateCaption()
{
    kel::CopyToField(m_szGasCaption, m_szGasName);
    std::snprintf(m_szCaption, sizeof m_szCaption, "%s (%i)", m_szGasName, static_cast<int>(m_nMass));
    SetValueTick((m_fScaleTop - m_fScaleBottom) * 0.1f);
}

float CLeakData::GetValueTick() const
{
    return WordAsFloat(m_layout[kValueTickWord]);
}

void CLeakData::SetValueTick(float tick)
{
    m_layout[kValueTickWord] = FloatAsWord(tick);
}

float CLeakData::GetTimeTick() const
{
    return WordAsFloat(m_layout[kTimeTickWord]);
}

void CLeakData::SetTimeTick(float tick)
{
    m_layout[kTimeTickWord] = FloatAsWord(tick);
}

// Without units nothing changes. The tick is unpacked into a local float so that it can be handed
// to Convert with the other values, then packed back into its layout word.
void CLeakData::ConvertUnits()
{
    if (!m_pUnits)
        return;
    float tick = GetValueTick();
    float* values[] = {&m_fScaleTop,           &m_fScaleBottom,           &tick,
                       &m_alarmLevel[kHigh],   &m_alarmLevel[kHighHigh],  &m_alarmLevel[kLow],
                       &m_alarmLevel[kLowLow], &m_alarmLevel[kReference], &m_fValueUpperLimit,
                       &m_fValueLowerLimit};
    for (float* value : values)
        m_pUnits->Convert(*value);
    SetValueTick(tick);
}

// =============================================================================================
// Time axis

BOOL CLeakData::UpdateSampleTime()
{
    // Without a head the previous time per reading stays.
    if (m_pHead)
        m_fTimePerReading = static_cast<float>(m_pHead->EstimatePointTime(m_nSpeed));
    // In triggered mode the sample period follows only when the trigger period is raised: a
    // trigger of 0.05 with readings of 0.1 s sets both to 0.1, while a trigger of 1.0 leaves the
    // sample period as it was.
    if (m_nScanMode == 2)
    {
        if (m_fTriggerPeriod < m_fTimePerReading)
            m_fTriggerPeriod = m_fSamplePeriod = m_fTimePerReading;
    }
    else
        m_fSamplePeriod = m_fTimePerReading;
    return 1;
}

// The span is points times sample period. 600 × 0.1 = 60 s gives format 1, a length of 60,
// hh:mm:ss and a tick of 6. A 0.5 s span gives format 0, a length of 500 milliseconds and a tick
// of 50. A span of 2000 s or more gives format 2, with its length still in seconds.
void CLeakData::UpdateTimeAxis()
{
    UpdateSampleTime();
    const float span = static_cast<float>(m_nTimeAxisPoints) * m_fSamplePeriod;
    m_nTimeAxisWord = 0;
    m_layout[kLayoutWords - 1] = 0;
    if (span < 1.0f)
    {
        m_layout[kTimeFormatWord] = 0;
        m_fTimeAxisLength = std::trunc(span * 1000.0f);
        kel::CopyToField(m_szTimeCaption, "time (milliseconds)");
    }
    else
    {
        m_layout[kTimeFormatWord] = span < 2000.0f ? 1 : 2;
        m_fTimeAxisLength = std::trunc(span);
        kel::CopyToField(m_szTimeCaption, span < 2000.0f ? "time (hh:mm:ss)" : "time (hh:mm)");
    }
    SetTimeTick(m_fTimeAxisLength * 0.1f);
}

// =============================================================================================
// Alarms

int CLeakData::CheckAlarm(float value)
{
    // Returning here leaves m_bAlarmPlaying untouched, so a sound already looping stops only
    // through StopAlarmSound or the destructor.
    if (!m_bAudibleAlarm)
        return 0;
    // The comparisons are strict, so a reading equal to a level does not cross it: with High at
    // 5e-6 enabled, 6e-6 crosses and 5e-6 does not.
    const bool hit = (m_alarmFlag[kHighEnabled] && value > m_alarmLevel[kHigh]) ||
                     (m_alarmFlag[kLowEnabled] && value < m_alarmLevel[kLow]) ||
                     (m_alarmFlag[kHighHighEnabled] && value > m_alarmLevel[kHighHigh]) ||
                     (m_alarmFlag[kLowLowEnabled] && value < m_alarmLevel[kLowLow]);
    if (hit)
    {
        // The exchange starts the sound only on the first crossing reading of a run of crossings,
        // while 1 is returned for every one of them; being atomic, it agrees with StopAlarmSound
        // called from another thread.
        if (!m_bAlarmPlaying.exchange(1))
            CAlarmSound::Instance().Start(this, m_strAlarmWave);
        return 1;
    }
    // Stop is called only when the flag was set, so readings inside the levels do not stop the
    // sound again and again.
    if (m_bAlarmPlaying.exchange(0))
        CAlarmSound::Instance().Stop(this);
    return 0;
}

void CLeakData::StopAlarmSound()
{
    // Clearing the flag lets the next crossing start the sound afresh.
    m_bAlarmPlaying = 0;
    CAlarmSound::Instance().Stop(this);
}

// =============================================================================================
// Document file

void CLeakData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
    {
        Load(ar);
        // m_szCaption is not in the file; it exists only through UpdateCaption.
        UpdateCaption();
    }
}

// Every field here must be read by LoadSettings in the same order and width; the file holds no
// per-field tags, so one mismatch shifts every later field.
void CLeakData::Store(CArchive& ar)
{
    ar.WriteObject(m_pUnits);
    ar.WriteObject(m_pHead);
    ar << m_nMass;
    StoreText(ar, m_szGasName);
    ar << m_nSpeed << m_fScalingFactor << m_nWordA << m_bLogScale << m_fScaleTop << m_fScaleBottom
       << m_nScanMode << m_nScheduleWord << m_fTriggerPeriod << m_nPeriodUnits << m_fTimePerReading
       << m_fSamplePeriod << m_nTimeAxisPoints;
    for (float level : m_alarmLevel)
        ar << level;
    for (const auto& message : m_alarmMessage)
        StoreText(ar, message);
    StoreWords(ar, m_alarmFlag, 5);
    ar << m_nTimeAxisWord << m_fTimeAxisLength;
    StoreWords(ar, m_alarmLineColour, 5);
    StoreWords(ar, m_alarmLineStyle, 5);
    StoreWords(ar, m_alarmLineWidth, 5);
    StoreWords(ar, m_alarmLineShown, 5);
    StoreWords(ar, m_alarmColour, 8);
    // Record 1 stores m_paletteColour where its own colour would go and nothing after it; record 3
    // adds flags (a 16-bit field, written as two bytes) and extra; the others store face, size,
    // weight and colour.
    for (int i = 0; i < 7; ++i)
    {
        const LeakFontRecord& f = m_font[i];
        StoreText(ar, f.face);
        ar << f.size << f.weight;
        if (i == 1)
        {
            // The COLORREF is cast to uint32_t so that a fixed 32-bit operator is chosen.
            ar << static_cast<uint32_t>(m_paletteColour);
            continue;
        }
        ar << f.colour;
        if (i == 3)
            ar << f.flags << f.extra;
    }
    StoreText(ar, m_szTimeCaption);
    StoreText(ar, m_szGasCaption);
    StoreText(ar, m_szTitle);
    StoreWords(ar, m_layout, kLayoutWords);
    ar << static_cast<uint32_t>(m_lineColour);
    StoreWords(ar, m_layout2, 2);
    ar << m_nMaxPoints << m_fLayoutFloat << m_nLayoutWord3;
    ar << m_fValueUpperLimit << m_fValueLowerLimit << m_limitWord[0] << m_limitWord[1];
    ar << m_fAudioMaximum << m_fAudioMinimum << m_nPitchMode << m_bAudioEnabled << m_bAudibleAlarm
       << m_strAlarmWave;
    ar << m_nLastValueUnits;
    // Reserved word 0 is not stored; words 1 to 9 follow.
    StoreWords(ar, m_reserved + 1, 9);
    for (const CString& text : m_strReserved)
        ar << text;
}

void CLeakData::Load(CArchive& ar)
{
    // The units and the head belong to the document: what the file put there goes again (with the
    // head units it made carry) when the rest of the record cannot be read.
    CArchiveFieldReads fields(ar);
    fields.Read(m_pUnits, RUNTIME_CLASS(CUnits));
    fields.Read(m_pHead, RUNTIME_CLASS(CHead));
    LoadSettings(ar);
    // The check runs before Commit, so when a damaged attribute throws, the references are never
    // committed.
    CheckChartAttributes(*this, CStoredChartCheck("Leak", ar));
    fields.Commit();
    // Repair runs after the check, so the chart attributes are refused rather than repaired, while
    // the other fields are kept within their ranges.
    Repair();
}

void CLeakData::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    // The head first: the units may point at the same one, and they are freed without being read.
    FreeLoadedReference(ar, m_pHead, nMark);
    FreeLoadedReference(ar, m_pUnits, nMark);
}

// Mirrors Store field for field; any change to one must be made in the other.
void CLeakData::LoadSettings(CArchive& ar)
{
    ar >> m_nMass;
    LoadText(ar, m_szGasName);
    ar >> m_nSpeed >> m_fScalingFactor >> m_nWordA >> m_bLogScale >> m_fScaleTop >> m_fScaleBottom >>
        m_nScanMode >> m_nScheduleWord >> m_fTriggerPeriod >> m_nPeriodUnits >> m_fTimePerReading >>
        m_fSamplePeriod >> m_nTimeAxisPoints;
    for (float& level : m_alarmLevel)
        ar >> level;
    for (auto& message : m_alarmMessage)
        LoadText(ar, message);
    LoadWords(ar, m_alarmFlag, 5);
    ar >> m_nTimeAxisWord >> m_fTimeAxisLength;
    LoadWords(ar, m_alarmLineColour, 5);
    LoadWords(ar, m_alarmLineStyle, 5);
    LoadWords(ar, m_alarmLineWidth, 5);
    LoadWords(ar, m_alarmLineShown, 5);
    LoadWords(ar, m_alarmColour, 8);
    for (int i = 0; i < 7; ++i)
    {
        LeakFontRecord& f = m_font[i];
        LoadText(ar, f.face);
        ar >> f.size >> f.weight;
        if (i == 1)
        {
            // Read into a fixed 32-bit value, then assigned to the COLORREF, matching the cast in
            // Store.
            uint32_t colour = 0;
            ar >> colour;
            m_paletteColour = colour;
            continue;
        }
        ar >> f.colour;
        if (i == 3)
            ar >> f.flags >> f.extra;
    }
    LoadText(ar, m_szTimeCaption);
    LoadText(ar, m_szGasCaption);
    LoadText(ar, m_szTitle);
    LoadWords(ar, m_layout, kLayoutWords);
    uint32_t lineColour = 0;
    ar >> lineColour;
    m_lineColour = lineColour;
    LoadWords(ar, m_layout2, 2);
    ar >> m_nMaxPoints >> m_fLayoutFloat >> m_nLayoutWord3;
    ar >> m_fValueUpperLimit >> m_fValueLowerLimit >> m_limitWord[0] >> m_limitWord[1];
    ar >> m_fAudioMaximum >> m_fAudioMinimum >> m_nPitchMode >> m_bAudioEnabled >> m_bAudibleAlarm >>
        m_strAlarmWave;
    ar >> m_nLastValueUnits;
    LoadWords(ar, m_reserved + 1, 9);
    for (CString& text : m_strReserved)
        ar >> text;
}

// Out-of-range values take their defaults instead of clamping: a mass of 0 becomes 4, a speed of 9
// becomes 3 and a scan mode of 5 becomes 1.
void CLeakData::Repair()
{
    m_nMass = InRange(m_nMass, 1, 300, 4);
    m_nSpeed = InRange(m_nSpeed, 0, 7, 3);
    m_nScanMode = InRange(m_nScanMode, 0, 3, 1);
    m_nPeriodUnits = InRange(m_nPeriodUnits, 0, 1, 0);
    m_nPitchMode = InRange(m_nPitchMode, 0, 2, 1);
    // The points on the time axis must fit the point buffer; a count of 0 would give a span of 0.
    m_nTimeAxisPoints = InRange(m_nTimeAxisPoints, 1, kMaximumPoints, 600);
    // A limit of no points, or more than the buffer holds, would never stop the run.
    m_nMaxPoints = InRange(m_nMaxPoints, 1, kMaximumPoints, kMaximumPoints);
    // Any nonzero word becomes 1 (pressure).
    m_nLastValueUnits = m_nLastValueUnits ? 1 : 0;
    // A factor of 0.001 or 200 falls outside 0.01 to 100 and becomes 1.
    m_fScalingFactor = m_fScalingFactor >= kMinScalingFactor && m_fScalingFactor <= kMaxScalingFactor
                           ? m_fScalingFactor
                           : 1.0f;
    // The trigger and sample periods must be above zero, while the time per reading may be 0.
    m_fTriggerPeriod = m_fTriggerPeriod > 0.0f && std::isfinite(m_fTriggerPeriod) ? m_fTriggerPeriod : 1.0f;
    m_fTimePerReading =
        m_fTimePerReading >= 0.0f && std::isfinite(m_fTimePerReading) ? m_fTimePerReading : 0.1f;
    m_fSamplePeriod = m_fSamplePeriod > 0.0f && std::isfinite(m_fSamplePeriod) ? m_fSamplePeriod : 0.1f;
    // The scale ends are only made finite here; their order is checked by the chart check's
    // AxisRange.
    m_fScaleTop = Finite(m_fScaleTop, 1e-5f);
    m_fScaleBottom = Finite(m_fScaleBottom, 0.0f);
    m_fAudioMaximum = Finite(m_fAudioMaximum, 1e-4f);
    m_fAudioMinimum = Finite(m_fAudioMinimum, 1e-7f);
    // Messages hold at most 12 characters.
    for (auto& message : m_alarmMessage)
        message[kMessageChars] = '\0';
}
