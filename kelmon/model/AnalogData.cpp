#include "model/AnalogData.h"

#include "HeadSettings.h"
#include "foundation/AppUiState.h"
#include "head/Head.h"
#include "model/KindTable.h"
#include "model/RecordFields.h"
#include "model/StoredChartCheck.h"
#include "model/StoredValueException.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_SERIAL(CAnalogData, CObject, 1)

namespace
{
// The plotkit palette's light grey (index 7), the default plot background.
constexpr int32_t kLightGrey = RGB(192, 192, 192);

int ProfileSize(const char* entry, int fallback)
{
    const CString text = IHeadSettings::Current().GetString("Default", entry, "");
    const int value = text.IsEmpty() ? 0 : std::atoi(text);
    return value > 0 ? value : fallback;
}

// What the displays hand to the charts: lines, colours, fonts, label format, the pressure axis and
// the size of the temporary data set.
void CheckChartAttributes(const CAnalogDataFields& f, const CStoredChartCheck& check)
{
    check.LineStyle(f.m_traceStyles[0], "trace");
    check.LineWidth(f.m_traceWidths[0], "trace");
    check.PaletteColour(f.m_traceColours[0], "trace");
    const struct
    {
        const char* name;
        int32_t style, colour;
        const CAnalogDataFields::GridLine* grid;
    } axes[] = {{"pressure axis", f.m_yAxisStyle, f.m_yAxisColour, f.m_yGrid},
                {"mass axis", f.m_xAxisStyle, f.m_xAxisColour, f.m_xGrid}};
    for (const auto& axis : axes)
    {
        const CString name(axis.name);
        check.LineStyle(axis.style, name);
        check.PaletteColour(axis.colour, name);
        for (int i = 0; i < 2; ++i)
        {
            const CString grid = name + (i == 0 ? " major grid" : " minor grid");
            check.LineStyle(axis.grid[i].style, grid);
            check.LineWidth(axis.grid[i].width, grid);
            check.PaletteColour(axis.grid[i].colour, grid);
        }
    }
    check.PaletteColour(f.m_sweepCursorColour, "sweep cursor");
    static const char* const texts[5] = {"mass label", "pressure label", "mass caption", "pressure caption",
                                         "graph title"};
    for (int i = 0; i < 5; ++i)
    {
        check.Font(f.m_textStyle[i].size, f.m_textStyle[i].style, texts[i]);
        check.PaletteColour(f.m_textStyle[i].colour, texts[i]);
    }
    check.RgbColour(f.m_plotBackground, "plot background");
    check.RgbColour(f.m_windowBackground, "window background");
    check.RgbColour(f.m_barColour, "bar");
    check.Within(f.m_labelFormat, 0, 4, "pressure label format");
    check.Within(f.m_labelPrecision, 0, 10, "pressure label precision");
    check.AxisRange(f.m_pressureBottom, f.m_pressureTop, "pressure axis");
    check.Finite(f.m_linearTick, "pressure tick step");
    check.Finite(f.m_massTick, "mass tick step");
    check.Finite(f.m_barWidth, "bar width");
    // The temporary data set holds twice this many values a sample; the charts take at most 32.
    check.Within(f.m_tempSetHalfCount, 1, 16, "half size of the temporary data set");
}

// What a record of mode starts with and how it sweeps.
const SpectrumDefaults& DefaultsOf(int32_t mode)
{
    return KindTable::SpectrumRow(mode).spectrum;
}

// Points of one sweep of start..stop in mode.
int32_t PointCount(int32_t mode, int32_t startMass, int32_t stopMass, int32_t pointsPerAmu)
{
    if (DefaultsOf(mode).sweepsPerAmu)
        return (stopMass - startMass) * pointsPerAmu + 1;
    return stopMass - startMass + 1;
}

// A pointer field of the record refers to the document's object; the document checks it.
template <class T> void SerializeReference(CArchive& ar, T*& field, const CRuntimeClass* pClass)
{
    if (ar.IsStoring())
    {
        ar.WriteObject(field);
        return;
    }
    CArchiveFieldReads reads(ar);
    reads.Read(field, pClass);
    reads.Commit();
}
} // namespace

CAnalogData::CAnalogData()
{
    for (TextStyle& style : m_textStyle)
        kel::CopyToField(style.face, "Arial");
}

CAnalogData::CAnalogData(int32_t mode, CUnits* units, CHead* head) : CAnalogData()
{
    m_pUnits = units;
    m_mode = mode;
    m_pHead = head;
    m_limitHigh = 1e12f;
    m_limitLow = -1e12f;
    m_notJov = head == nullptr || head->IsNotJovFamily() ? 1 : 0;
    m_headValue = head != nullptr ? head->GetMassRange() : 0;
    m_enabledFlag = 0;
    m_uiValue = CAppUiState::GetInstance()->m_nNewObjectOption;
    SetDefaults();
    m_enabledFlag = 0;
}

void CAnalogData::SetDefaults()
{
    const bool jov = !m_notJov;
    const SpectrumDefaults& defaults = DefaultsOf(m_mode);
    m_startMass = DefaultStartMass(m_notJov != 0);
    m_stopMass = DefaultStopMass(m_mode, m_notJov != 0);
    m_pressureTop = 1e-5f;
    m_pressureBottom = 1e-10f;
    m_noiseFloor = kDefaultSpeed;
    m_cemFlag = 0;
    m_logScale = 1;
    m_pointsPerAmu = jov ? defaults.jovPointsPerAmu : defaults.pointsPerAmu;
    m_scaleFactor = 1.0f;
    m_backgroundSign = 1;
    m_alarmLevel = defaults.alarmLevel;
    for (int32_t& v : m_savedState)
        v = 0;
    m_savedState[4] = -1;
    m_title.Empty();
    m_numberOfScans = 2;
    m_option2 = 1;
    m_scanMode = 0;
    m_maxSweepTime = 60.0f;
    m_periodUnits = 0;
    m_plotBackground = kLightGrey;

    const int label = ProfileSize("LabelFontSize", 8);
    const int title = ProfileSize("TitleFontSize", 10);
    const TextStyle styles[5] = {
        {{}, label, 1, 11}, {{}, label, 1, 11}, {{}, label, 0, 11}, {{}, label, 1, 11}, {{}, title, 1, 1}};
    for (int i = 0; i < 5; ++i)
    {
        m_textStyle[i] = styles[i];
        kel::CopyToField(m_textStyle[i].face, "Arial");
    }
    m_labelFormat = 1;
    m_labelPrecision = 1;
    kel::CopyToField(m_xAxisTitle, "mass");
    kel::CopyToField(m_graphTitle, defaults.graphTitle);
    m_traceColours[0] = 12;
    m_traceWidths[0] = 1;
    m_traceStyles[0] = 0;
    m_autoLinearTick = 1;
    m_axisOption2 = 1;
    m_yMinorTicks = 4;
    m_yTickStyle = 3;
    m_xTickStyle = 3;
    m_yMajorGrid = 1;
    m_yGrid[0] = m_yGrid[1] = {3, 2, 0, 0};
    m_yAxisStyle = m_yAxisColour = 0;
    m_xMajorGrid = 0;
    m_xGrid[0] = m_xGrid[1] = {3, 2, 0, 0};
    m_xAxisStyle = m_xAxisColour = 0;
    m_windowBackground = 0x588D63;
    m_painterValue = 4;
    m_comment[0] = '\0';
    m_barWidth = 0.33f;
    m_barColour = defaults.barColour;
    m_sweepCursorColour = defaults.sweepCursorColour;
    m_tempSetHalfCount = 1;
    m_alarmMessageShown = 0;
    m_position = 0;
    m_displayOption3 = 0;
    m_displayOption4 = defaults.displayOption4;
    UpdateDerived();
    m_enabledFlag = 1;
}

int32_t CAnalogData::ExpectedPointCount() const
{
    return PointsOver(m_startMass, m_stopMass, m_pointsPerAmu);
}

int32_t CAnalogData::PointsOver(int32_t startMass, int32_t stopMass, int32_t pointsPerAmu) const
{
    return PointCount(m_mode, startMass, stopMass, pointsPerAmu);
}

void CAnalogData::SetMassRange(int32_t startMass, int32_t stopMass)
{
    SetMassRange(startMass, stopMass, m_mode);
}

void CAnalogData::SetMassRange(int32_t startMass, int32_t stopMass, int32_t scanMode)
{
    m_startMass = startMass;
    m_stopMass = stopMass;
    m_pointCount = PointCount(scanMode, startMass, stopMass, m_pointsPerAmu);
    // A trace of the whole sweep: the graph holds as many points as the sweep has.
    if (DefaultsOf(m_mode).sweepsPerAmu)
        m_traceCount = m_pointCount;
}

int32_t CAnalogData::DefaultStartMass(bool notJov)
{
    return notJov ? 1 : 0;
}

int32_t CAnalogData::DefaultStopMass(int32_t mode, bool notJov)
{
    const int32_t stop = DefaultsOf(mode).stopMass;
    return stop > 0 ? stop : notJov ? 65 : 6;
}

bool CAnalogData::IsScannableRange(int32_t startMass, int32_t stopMass, int32_t lowest, int32_t highest)
{
    return startMass >= std::max(lowest, 0) && startMass < stopMass &&
           stopMass <= std::min(highest, kHighestMass);
}

int32_t CAnalogData::CheckedSpeed(int32_t speed)
{
    return speed >= 0 && speed < kSpeeds ? speed : kDefaultSpeed;
}

void CAnalogData::FitLinearTick(float range)
{
    if (m_autoLinearTick || !(m_linearTick > 0.0f))
        m_linearTick = range * 0.1f;
    else if (range / m_linearTick > 20.0f)
        m_linearTick = range * 0.05f;
    else if (range / m_linearTick < 1.0f)
        m_linearTick = range * 0.1f;
}

void CAnalogData::UpdateDerived()
{
    m_pointCount = ExpectedPointCount();
    m_traceCount = DefaultsOf(m_mode).sweepsPerAmu ? m_pointCount : 1;
    m_linearTick = (m_pressureTop - m_pressureBottom) * 0.1f;
    if (m_pUnits != nullptr)
        kel::CopyToField(m_yAxisTitle, m_pUnits->m_szLabel);
    ComputeMassTicks();
}

void CAnalogData::ComputeMassTicks()
{
    const int32_t masses = m_stopMass - m_startMass + 1;
    if (masses < 12)
    {
        m_massTick = 1.0f;
        m_massMinorTicks = 9;
    }
    else if (masses < 30)
    {
        m_massTick = 1.0f;
        m_massMinorTicks = 0;
    }
    else
    {
        const int32_t tick = static_cast<int32_t>(masses * 0.05);
        m_massTick = static_cast<float>(tick);
        m_massMinorTicks = tick - 1;
    }
}

void CAnalogData::SaveState()
{
    const int32_t saved[12] = {m_pointCount, m_startMass,    m_stopMass,        m_noiseFloor,
                               m_cemFlag,    m_pointsPerAmu, m_option2,         m_massMinorTicks,
                               m_xMajorGrid, m_xGrid[0].on,  m_xGrid[0].colour, m_xGrid[0].style};
    std::memcpy(m_savedState, saved, sizeof saved);
    m_xGrid[0].colour = 0;
    m_xGrid[0].style = 0;
    if (m_notJov)
    {
        if (m_tuneMass - 5 > 0)
        {
            m_startMass = m_tuneMass - 5;
            m_stopMass = m_tuneMass + 5;
        }
        else
        {
            m_startMass = 1;
            m_stopMass = 10;
        }
        const int32_t highest = m_pHead != nullptr ? m_pHead->GetMassRange() : m_headValue;
        if (highest > 0 && m_stopMass > highest)
            m_stopMass = highest;
    }
    m_noiseFloor = 1;
    m_xMajorGrid = 1;
    m_xGrid[0].on = 1;
    m_cemFlag = 0;
    m_option2 = 0;
    m_pointsPerAmu = 20;
    m_massMinorTicks = 9;
    // Peak tuning sweeps the narrowed range in analog mode.
    SetMassRange(m_startMass, m_stopMass, kModeAnalog);
}

void CAnalogData::RestoreState()
{
    const int32_t* s = m_savedState;
    m_pointCount = s[0];
    m_startMass = s[1];
    m_stopMass = s[2];
    m_noiseFloor = s[3];
    m_cemFlag = s[4];
    m_pointsPerAmu = s[5];
    m_option2 = s[6];
    m_massMinorTicks = s[7];
    m_xMajorGrid = s[8];
    m_xGrid[0].on = s[9];
    m_xGrid[0].colour = s[10];
    m_xGrid[0].style = s[11];
    // The tuning range set the trace's point count too: the trace holds the whole sweep again.
    if (DefaultsOf(m_mode).sweepsPerAmu)
        m_traceCount = m_pointCount;
}

void CAnalogData::UpdateScanTime()
{
    const KindRow& row = KindTable::SpectrumRow(m_mode);
    if (!m_pHead || !row.HasScan())
        return;
    const double seconds =
        row.spectrum.sweepsPerAmu
            ? m_pHead->EstimateAnalogScanTime(m_startMass, m_stopMass, m_pointsPerAmu, m_noiseFloor)
            : m_pHead->EstimateHistogramScanTime(m_startMass, m_stopMass, m_noiseFloor);
    m_sweepTime = static_cast<float>(std::trunc(seconds + 3.0));
    if (m_sweepTime > m_maxSweepTime)
        m_maxSweepTime = m_sweepTime;
}

CAnalogData* CAnalogData::Clone() const
{
    auto* copy = new CAnalogData();
    static_cast<CAnalogDataFields&>(*copy) = *this;
    return copy;
}

int32_t CAnalogData::GetHeadMassRange() const
{
    return m_pHead != nullptr ? m_pHead->GetMassRange() : 0;
}

int32_t CAnalogData::GetHeadGainMass() const
{
    return m_pHead != nullptr ? m_pHead->GetGainMass() : 0;
}

void CAnalogData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        SerializeFields(ar);
        return;
    }
    // The units and the head belong to the document: what this record's file brought goes again
    // when the rest of the record cannot be read (a unit's head is not its own either).
    const DWORD mark = ar.GetLoadMark();
    try
    {
        SerializeFields(ar);
    }
    catch (...)
    {
        FreeLoadedReferences(ar, mark);
        throw;
    }
}

void CAnalogData::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    // The head first: the units may point at the same one, and they are freed without being read.
    FreeLoadedReference(ar, m_pHead, nMark);
    FreeLoadedReference(ar, m_pUnits, nMark);
}

void CAnalogData::SerializeFields(CArchive& ar)
{
    SerializeReference(ar, m_pUnits, RUNTIME_CLASS(CUnits));
    for (int32_t* v : {&m_mode, &m_pointCount, &m_startMass, &m_stopMass})
        SerializeWord(ar, *v);
    SerializeFloat(ar, m_pressureTop);
    SerializeFloat(ar, m_pressureBottom);
    for (int32_t* v : {&m_noiseFloor, &m_cemFlag, &m_logScale, &m_pointsPerAmu})
        SerializeWord(ar, *v);
    SerializeFloat(ar, m_scaleFactor);
    SerializeWord(ar, m_backgroundSign);
    for (int i = 0; i < 10; ++i)
        SerializeWord(ar, m_savedState[i]);
    if (ar.IsStoring())
        ar << m_title;
    else
        ar >> m_title;
    SerializeWord(ar, m_tuneMass);
    SerializeFloat(ar, m_sweepTime);
    for (int32_t* v : {&m_numberOfScans, &m_option2, &m_scanMode})
        SerializeWord(ar, *v);
    SerializeFloat(ar, m_maxSweepTime);
    SerializeWord(ar, m_periodUnits);
    SerializeWord(ar, m_plotBackground);
    for (int i = 0; i < 5; ++i)
    {
        TextStyle& style = m_textStyle[i];
        SerializeText(ar, style.face);
        for (int32_t* v : {&style.size, &style.style, &style.colour})
            SerializeWord(ar, *v);
        if (i == 1)
        {
            if (ar.IsStoring())
                ar << static_cast<WORD>(m_labelFormat);
            else
            {
                WORD format = 0;
                ar >> format;
                m_labelFormat = format;
            }
            SerializeWord(ar, m_labelPrecision);
        }
    }
    SerializeText(ar, m_xAxisTitle);
    SerializeText(ar, m_yAxisTitle);
    SerializeText(ar, m_graphTitle);
    for (int32_t* pair : {m_traceColours, m_traceWidths, m_traceStyles})
        for (int i = 0; i < 2; ++i)
            SerializeWord(ar, pair[i]);
    SerializeWord(ar, m_autoLinearTick);
    SerializeWord(ar, m_axisOption2);
    SerializeFloat(ar, m_linearTick);
    SerializeWord(ar, m_yMinorTicks);
    SerializeFloat(ar, m_massTick);
    for (int32_t* v : {&m_massMinorTicks, &m_yTickStyle, &m_xTickStyle, &m_yMajorGrid})
        SerializeWord(ar, *v);
    for (GridLine& line : m_yGrid)
        for (int32_t* v : {&line.colour, &line.style, &line.width, &line.on})
            SerializeWord(ar, *v);
    for (int32_t* v : {&m_yAxisStyle, &m_yAxisColour, &m_xMajorGrid})
        SerializeWord(ar, *v);
    for (GridLine& line : m_xGrid)
        for (int32_t* v : {&line.colour, &line.style, &line.width, &line.on})
            SerializeWord(ar, *v);
    for (int32_t* v : {&m_xAxisStyle, &m_xAxisColour, &m_windowBackground, &m_painterValue, &m_traceCount})
        SerializeWord(ar, *v);
    SerializeText(ar, m_comment);
    SerializeFloat(ar, m_barWidth);
    for (int32_t* v : {&m_barColour, &m_sweepCursorColour, &m_tempSetHalfCount, &m_alarmMessageShown})
        SerializeWord(ar, *v);
    SerializeFloat(ar, m_limitHigh);
    SerializeFloat(ar, m_limitLow);
    SerializeWord(ar, m_notJov);
    SerializeWord(ar, m_headValue);
    SerializeReference(ar, m_pHead, RUNTIME_CLASS(CHead));
    SerializeWord(ar, m_position);
    SerializeWord(ar, m_displayOption3);
    SerializeFloat(ar, m_alarmLevel);
    SerializeWord(ar, m_displayOption4);
    SerializeWord(ar, m_enabledFlag);
    if (!ar.IsStoring())
        m_enabledFlag = m_enabledFlag == 1 ? 1 : 0;
    SerializeWord(ar, m_optionWord);
    SerializeFloat(ar, m_triggerPeriod);
    SerializeFloat(ar, m_barScale);
    for (int32_t& v : m_extra)
        SerializeWord(ar, v);
    for (CString& text : m_strings)
    {
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
    if (ar.IsStoring())
        return;

    // What the scans and displays size their arrays by is checked here. A range no head can sweep
    // refuses the file, saying which: its display's stored sweep was sized by it, and a range made
    // up in its place would be saved over the user's own. A JOV-family head (the record's, or the
    // document's head the range was set with) sweeps from mass 0. A resolution or a point count
    // that does not fit the range is made to fit.
    m_mode = KindTable::SpectrumRow(m_mode).mode;
    const bool jov = m_notJov == 0 || (m_pHead != nullptr && !m_pHead->IsNotJovFamily());
    if (const int32_t lowest = DefaultStartMass(!jov);
        !IsScannableRange(m_startMass, m_stopMass, lowest, kHighestMass))
    {
        CString what;
        what.Format("The %s settings hold the mass range %d to %d; a mass range runs up from %d to %d at "
                    "most.",
                    KindTable::SpectrumRow(m_mode).spectrum.modeName, m_startMass, m_stopMass, lowest,
                    kHighestMass);
        CStoredValueException::Throw(what, ar.GetFileName());
    }
    CheckChartAttributes(*this, CStoredChartCheck(KindTable::SpectrumRow(m_mode).spectrum.modeName, ar));
    if (m_pointsPerAmu < 1 || m_pointsPerAmu > 350)
        m_pointsPerAmu = DefaultsOf(m_mode).pointsPerAmu;
    m_noiseFloor = CheckedSpeed(m_noiseFloor);
    if (m_numberOfScans < 1 || m_numberOfScans > 1000)
        m_numberOfScans = 2;
    if (m_periodUnits < 0 || m_periodUnits > 1)
        m_periodUnits = 0;
    if (m_scanMode < 0 || m_scanMode > 3)
        m_scanMode = 0;
    if (m_position < 0 || m_position > 2)
        m_position = 0;
    if (!std::isfinite(m_scaleFactor))
        m_scaleFactor = 1.0f;
    if (!std::isfinite(m_triggerPeriod) || m_triggerPeriod < 0.0f)
        m_triggerPeriod = 60.0f;
    const int32_t expected = ExpectedPointCount();
    if (m_pointCount != expected)
        m_pointCount = expected;
    if (DefaultsOf(m_mode).sweepsPerAmu && m_traceCount != m_pointCount)
        m_traceCount = m_pointCount;
}
