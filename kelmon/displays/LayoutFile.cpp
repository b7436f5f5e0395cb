/*
 * Keeps a list of named layout entries, one per registered chart object, and moves their
 * appearance between the chart and a text file. Registration gives each entry a name of its own
 * and an item: a CTextLayoutItem for texts, a CLegendLayout for the legend. Writing emits the
 * magic line, the version and one line per item, read live from the chart. Reading matches each
 * line's first token to an entry's name and lets that item parse the rest of the line. Nothing
 * changes on the chart until ApplyAll hands every item's values over and redraws once.
 */
#include "displays/LayoutFile.h"

#include "displays/Display.h"
#include "displays/DisplayLegend.h"
#include "displays/GraphLayoutChart.h"

#include <mfc/MirrorFile.h>
#include <win32/wholefile.h>
#include <mfc/ModuleState.h>
#include <windows.h>

#include <sstream>

namespace
{

constexpr int kMaxLine = 999;
constexpr int kMaxFace = 300;

bool InUnitRange(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

// A coordinate the chart does not report for the object (a text's far corner) still has to read
// back as one.
float UnitClamp(float v)
{
    // NaN fails both comparisons and becomes 0; -0.2 becomes 0 and 1.3 becomes 1.
    return v >= 0.0f && v <= 1.0f ? v : (v > 1.0f ? 1.0f : 0.0f);
}

// Skips a key token and reads the value after it.
template <class T> bool KeyValue(std::istream& in, T& value)
{
    // The key is never checked, so the values must come in the written order.
    std::string key;
    return static_cast<bool>(in >> key >> value);
}

// The rest of the current line (at most kMaxLine characters) as a stream of its own.
std::istringstream RestOfLine(std::istream& in)
{
    std::string line;
    // Reading each item's line into its own stream keeps a short or broken line from consuming the
    // next item's tokens.
    std::getline(in, line);
    if (line.size() > static_cast<size_t>(kMaxLine))
        line.resize(kMaxLine);
    return std::istringstream(line);
}

void Message(const char* format, LPCTSTR path)
{
    // The path may be the over-long one that could not be opened: it is shown whole.
    CString text;
    text.Format(format, path);
    AfxMessageBox(text, MB_OK);
}

} // namespace

// Blanks before the first quote are skipped, but any other character there is stored. For `
// "Arial" 7`, reading stops at the second quote with 5 stored, so the result is 1 when maxCount
// exceeds 5. A face that fills maxCount gives 0 even if its closing quote follows.
int ReadQuotedString(std::istream& in, std::string& text, int maxCount)
{
    text.clear();
    int quotes = 0;
    int stored = 0;
    char ch = 0;
    while (quotes < 2 && stored < maxCount && in.get(ch))
    {
        if (ch == '"')
            ++quotes;
        else if (ch == ' ')
        {
            if (quotes > 0)
            {
                text += ch;
                ++stored;
            }
        }
        else
        {
            text += ch;
            ++stored;
        }
    }
    // `""` returns 1 with an empty text; callers decide whether an empty face is acceptable.
    return quotes == 2 && stored < maxCount ? 1 : 0;
}

// ---- Items

CLayoutItem::CLayoutItem(CLayoutFile* owner, const std::string& name, uint16_t object)
    : m_strName(name), m_nObject(object), m_pDisplay(owner ? owner->GetDisplay() : nullptr), m_pOwner(owner)
{
}

CLayoutChart* CLayoutItem::Chart() const
{
    return m_pOwner ? m_pOwner->GetChart() : nullptr;
}

void CLayoutItem::SetVisible(BOOL visible)
{
    // The flag is stored even without a chart, so WriteBox still has it to fall back on.
    m_bVisible = visible ? 1 : 0;
    if (CLayoutChart* chart = Chart())
        chart->ShowObject(m_nObject, m_bVisible);
}

int CLayoutItem::Read(std::istream& in)
{
    return ReadBox(in);
}

int CLayoutItem::Write(std::ostream&)
{
    return m_nObject != 0 ? 1 : 0;
}

// Reads "Visible= v x1= a y1= b x2= c y2= d". Nothing is stored unless all five values were read
// and all four coordinates lie in 0..1, so a rejected box leaves the item's previous values whole.
int CLayoutItem::ReadBox(std::istream& in)
{
    int32_t visible = 0;
    float v[4] = {};
    if (!KeyValue(in, visible))
        return 0;
    for (float& x : v)
        if (!KeyValue(in, x))
            return 0;
    for (float x : v)
        if (!InUnitRange(x))
            return 0;
    m_bVisible = visible;
    m_bBoxRead = true;
    m_x1 = v[0];
    m_y1 = v[1];
    m_x2 = v[2];
    m_y2 = v[3];
    return 1;
}

// Live chart values win over stored ones; the stored values are written only when no chart is set.
void CLayoutItem::WriteBox(std::ostream& out)
{
    BOOL visible = m_bVisible;
    float x1 = m_x1, y1 = m_y1, x2 = m_x2, y2 = m_y2;
    if (CLayoutChart* chart = Chart())
    {
        visible = chart->IsObjectVisible(m_nObject);
        chart->GetObjectCoordNorm(m_nObject, x1, y1, x2, y2);
    }
    out << m_strName << " Visible= " << (visible ? 1 : 0) << " x1= " << UnitClamp(x1)
        << " y1= " << UnitClamp(y1) << " x2= " << UnitClamp(x2) << " y2= " << UnitClamp(y2) << ' ';
}

int CTextLayoutItem::Read(std::istream& in)
{
    std::istringstream line = RestOfLine(in);
    // If ReadBox failed on extraction, the stream is in a failed state and the font reads below
    // fail too. An out-of-range box leaves the stream at "FontName=".
    ReadBox(line); // a box outside the graph is ignored; the font still counts
    std::string key, face;
    if (!(line >> key) || !ReadQuotedString(line, face, kMaxFace))
        return 0;
    LayoutFont font;
    font.face = face;
    if (!KeyValue(line, font.orientation) || !KeyValue(line, font.size) || !KeyValue(line, font.weight) ||
        !KeyValue(line, font.color) || !KeyValue(line, font.underlined) || !KeyValue(line, font.italic))
        return 0;
    // The font is replaced only when every field was read, so a broken line leaves the previous
    // font in place.
    m_font = font;
    return 1;
}

int CTextLayoutItem::Write(std::ostream& out)
{
    if (m_nObject == 0)
        return 0;
    WriteBox(out);
    if (CLayoutChart* chart = Chart())
        chart->GetFont(m_nObject, m_font);
    out << "FontName= \"" << m_font.face << "\" FontOrientation= " << m_font.orientation
        << " FontSize= " << m_font.size << " FontWeight= " << m_font.weight << " TextColor= " << m_font.color
        << " Underlined= " << m_font.underlined << " Italic= " << m_font.italic << " \r\n";
    return 1;
}

void CTextLayoutItem::Apply()
{
    CLayoutChart* chart = Chart();
    if (chart == nullptr || m_nObject == 0)
        return;
    // An item whose font was never read has an empty face, so Apply leaves the chart's font alone.
    if (!m_font.face.empty())
        chart->SetFont(m_nObject, m_font);
    // An object the file said nothing of stays where and as it is. A text object takes only its
    // anchor.
    if (!m_bBoxRead)
        return;
    chart->SetObjectCoordNorm(m_nObject, m_x1, m_y1, m_y2, m_x2);
    chart->ShowObject(m_nObject, m_bVisible);
}

CLegendLayout::CLegendLayout(CLayoutFile* owner, const std::string& name, uint16_t object,
                             CLegendSettings* settings)
    : CLayoutItem(owner, name, object), m_pSettings(settings)
{
    // The visibility starts out as the legend record's.
    Refresh();
}

void CLegendLayout::Refresh()
{
    if (m_pSettings == nullptr)
        return;
    // A pending record holds values not yet applied; recapturing from the graph would overwrite
    // them.
    if (m_pDisplay != nullptr && !m_pSettings->IsPending())
        m_pSettings->Recapture(m_pDisplay->GetGraph());
    m_bVisible = m_pSettings->Look().m_bVisible;
}

void CLegendLayout::SetVisible(BOOL visible)
{
    m_bVisible = visible ? 1 : 0;
    if (m_pSettings == nullptr)
        return;
    if (m_bVisible)
    {
        // Showing the legend returns it to automatic placement. The display arranges it, and
        // Refresh then takes the visibility from the record.
        m_pSettings->ShowPlaced();
        if (auto* legend = dynamic_cast<IDisplayLegend*>(m_pDisplay))
            legend->ArrangeLegend(0);
        Refresh();
    }
    else
    {
        // Hiding takes effect on the chart at once; the record is marked hidden for the next
        // Apply.
        if (CLayoutChart* chart = Chart())
            chart->ShowObject(m_nObject, 0);
        m_pSettings->Hide();
    }
}

int CLegendLayout::Read(std::istream& in)
{
    std::istringstream line = RestOfLine(in);
    if (m_pSettings == nullptr)
        return 0;
    CLegendSettings& s = *m_pSettings;
    LegendLook look = s.Look();
    // A box that fails to read hides the legend. SetLook runs before the rest of the line is
    // parsed, so the box and visibility stay pending even if a later field fails.
    if (ReadBox(line))
    {
        look.m_x1 = m_x1;
        look.m_y1 = m_y1;
        look.m_x2 = m_x2;
        look.m_y2 = m_y2;
        look.m_bVisible = m_bVisible;
    }
    else
        look.m_bVisible = 0;
    s.SetLook(look);

    const float version = m_pOwner ? m_pOwner->GetVersion() : 1.0f;
    int32_t type = 0;
    // Versions 1 and 2, the only ones ReadFrom accepts, carry a Type value before Placement; it is
    // read only to be skipped.
    if (version <= 2.0f && !KeyValue(line, type))
        return 0;
    int16_t placement = 0, orientation = 0;
    if (!KeyValue(line, placement) || !KeyValue(line, orientation))
        return 0;
    std::string key, face;
    if (!(line >> key) || !ReadQuotedString(line, face, kMaxFace))
        return 0;
    int16_t size = 0, weight = 0, area = 0;
    int32_t underlined = 0, italic = 0, border = 0, borderColor = 0, borderStyle = 0, borderWidth = 0;
    if (!KeyValue(line, size) || !KeyValue(line, weight) || !KeyValue(line, underlined) ||
        !KeyValue(line, italic) || !KeyValue(line, area) || !KeyValue(line, border) ||
        !KeyValue(line, borderColor) || !KeyValue(line, borderStyle) || !KeyValue(line, borderWidth))
        return 0;
    // All fields must have been read before any setter runs, so an empty face or a short line
    // changes none of the font, area or border values.
    if (face.empty())
        return 0;
    s.SetAutoPlacement(placement);
    s.SetOrientation(orientation);
    s.SetFaceName(face);
    s.SetFontSize(size);
    s.SetWeight(weight);
    s.SetUnderlined(underlined);
    s.SetItalic(italic);
    s.SetAreaColor(area);
    s.SetBorder(border);
    s.SetBorderWidth(borderWidth);
    s.SetBorderColor(borderColor);
    s.SetBorderStyle(borderStyle);
    return 1;
}

int CLegendLayout::Write(std::ostream& out)
{
    if (m_nObject == 0 || m_pSettings == nullptr)
        return 0;
    const LegendLook& s = m_pSettings->Look();
    // The box and visibility come from the record so that WriteBox has them when no chart is set.
    m_x1 = s.m_x1, m_y1 = s.m_y1, m_x2 = s.m_x2, m_y2 = s.m_y2;
    m_bVisible = s.m_bVisible;
    WriteBox(out);
    // Type is written as 1 whenever automatic placement is on, and 0 otherwise.
    out << " Type= " << (s.m_nAutoPlacement ? 1 : 0) << " Placement= " << s.m_nAutoPlacement
        << " Orientation= " << s.m_nOrientation << ' ' << "FontName= \"" << s.m_strFace
        << "\" FontSize= " << s.m_nFontSize << " FontWeight= " << s.m_nWeight
        << " Underlined= " << s.m_bUnderlined << " Italic= " << s.m_bItalic
        << " BackgndColor= " << s.m_nAreaColor << " Border= " << s.m_bBorder
        << " BorderColor= " << s.m_nBorderColor << " BorderStyle= " << s.m_nBorderStyle
        << " BorderWidth= " << s.m_nBorderWidth << " \r\n";
    return 1;
}

void CLegendLayout::Apply()
{
    // Only the display's own arrangement applies the legend; the record's pending values are left
    // to it.
    if (auto* legend = dynamic_cast<IDisplayLegend*>(m_pDisplay))
        legend->ArrangeLegend(0);
}

// ---- The layout object

CLayoutFile::CLayoutFile(CDisplay* display, CLayoutChart* chart)
    : m_pDisplay(display), m_pChart(chart), m_pEmpty(std::make_unique<CEmptyLayoutItem>(this, "", 0))
{
    if (m_pChart == nullptr && m_pDisplay != nullptr)
    {
        // Without a given chart, the layout owns a chart over the display's graph and points
        // m_pChart at it.
        m_pDisplayChart = std::make_unique<CGraphLayoutChart>(m_pDisplay);
        m_pChart = m_pDisplayChart.get();
    }
}

CLayoutFile::~CLayoutFile()
{
    Clear();
}

void CLayoutFile::Clear()
{
    m_entries.clear();
}

// Counts entries named base or base followed only by digits, then appends the count plus one. With
// "Annotation1" and "Annotation12" present, adding base "Annotation1" gives same 2 and the
// candidate "Annotation13". If annotation 13 already took that name, the loop tries
// "Annotation14", and so on until the name is free.
std::string CLayoutFile::UniqueName(const std::string& base) const
{
    int same = 0;
    for (const LayoutEntry& e : m_entries)
    {
        const std::string& n = e.name;
        if (n == base)
            ++same;
        else if (n.size() > base.size() && n.compare(0, base.size(), base) == 0 &&
                 n.find_first_not_of("0123456789", base.size()) == std::string::npos)
            ++same;
    }
    std::string name = same == 0 ? base : base + std::to_string(same + 1);
    // An annotation index may have taken that name already.
    for (int extra = same + 2;; ++extra)
    {
        bool taken = false;
        for (const LayoutEntry& e : m_entries)
            taken = taken || e.name == name;
        if (!taken)
            return name;
        name = base + std::to_string(extra);
    }
}

void CLayoutFile::Add(const std::string& base, int32_t type, uint16_t object, CLegendSettings* settings)
{
    LayoutEntry entry;
    entry.name = UniqueName(base);
    entry.type = type;
    entry.object = object;
    if (type == kTypeLegend)
        entry.item = std::make_unique<CLegendLayout>(this, entry.name, object, settings);
    else
        entry.item = std::make_unique<CTextLayoutItem>(this, entry.name, object);
    // Names are unique, so ReadFrom's first match on a name is its only one.
    m_entries.push_back(std::move(entry));
}

void CLayoutFile::AddTitle(uint16_t object)
{
    Add("Title", kTypeText, object, nullptr);
}

void CLayoutFile::AddXTitle(uint16_t object)
{
    Add("XTitle", kTypeText, object, nullptr);
}

void CLayoutFile::AddYTitle(uint16_t object)
{
    Add("YTitle", kTypeText, object, nullptr);
}

void CLayoutFile::AddText(uint16_t object)
{
    Add("Text", kTypeText, object, nullptr);
}

void CLayoutFile::AddAnnotation(uint16_t object, int index)
{
    Add("Annotation" + std::to_string(index), kTypeText, object, nullptr);
}

void CLayoutFile::AddLegend(uint16_t object, CLegendSettings* settings)
{
    Add("Legend", kTypeLegend, object, settings);
}

int CLayoutFile::WriteTo(std::ostream& out)
{
    // The version written is m_fWriteVersion, not the version last read.
    out << kMagic << "\r\n#Version " << m_fWriteVersion << "\r\n";
    // The empty item writes nothing; the result depends only on the stream's state, not on the
    // items' return values.
    m_pEmpty->Write(out);
    for (LayoutEntry& e : m_entries)
        e.item->Write(out);
    return out ? 1 : 0;
}

int CLayoutFile::Write(LPCTSTR path)
{
    // The old file keeps its place until the new one is whole on the disk.
    CMirrorFile file;
    CFileException error;
    // Opening creates or truncates only through the mirror file, so a failed open leaves the
    // existing file untouched.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        // A path that names a folder, a device or a pipe says so.
        const char* reason = kel::NotAFileReason(static_cast<DWORD>(error.m_lOsError));
        Message(reason ? (std::string("Failed to create file \n %s\n(") + reason + ")").c_str()
                       : "Failed to create file \n %s",
                path);
        return 0;
    }
    // The whole text is built in memory first, so a write failure below never leaves a
    // half-written layout in place.
    std::ostringstream text;
    WriteTo(text);
    const std::string bytes = text.str();
    try
    {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        // Abort is called after a failed write or close instead of Close.
        file.Abort();
        Message("Failed to write file \n %s", path);
        return 0;
    }
    return 1;
}

int CLayoutFile::ReadFrom(std::istream& in)
{
    std::string token;
    // 2 for a missing magic token, 3 for any version other than 1 or 2, 1 at a clean end of text,
    // 0 when extraction fails before the end.
    if (!(in >> token) || token != kMagic)
        return 2;
    float version = 0.0f;
    if (!(in >> token >> version) || (version != 1.0f && version != 2.0f))
        return 3;
    m_fVersion = version;
    // The empty item reads nothing, so the first item name follows the version directly.
    m_pEmpty->Read(in);
    for (;;)
    {
        if (!(in >> token))
            return in.eof() ? 1 : 0;
        // A token that names no entry is dropped, and the next token is tried as a name. An
        // unknown line is thus skipped word by word.
        for (LayoutEntry& e : m_entries)
        {
            if (e.name == token)
            {
                e.item->Read(in);
                break;
            }
        }
    }
}

int CLayoutFile::Read(LPCTSTR path)
{
    // Read through the layer, which refuses a folder, a pipe or a device at once: a pipe opened as a
    // stream would wait for a writer that never comes.
    std::string text;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
    {
        Message("Failed to open file \n %s", path);
        return 0;
    }
    // A layout is a few kilobytes of text; anything far larger is no layout.
    constexpr ULONGLONG kMaxLayoutBytes = 16u << 20;
    if (file.GetLength() > kMaxLayoutBytes)
    {
        Message("%s \nis not in Layout format!", path);
        return 0;
    }
    try
    {
        text.resize(static_cast<size_t>(file.GetLength()));
        // The string is trimmed to the bytes actually read, in case the file shrank after
        // GetLength.
        text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    }
    catch (CException* e)
    {
        e->Delete();
        Message("Failed to open file \n %s", path);
        return 0;
    }
    std::istringstream in(text);
    const int result = ReadFrom(in);
    if (result == 2)
    {
        Message("%s \nis not in Layout format!", path);
        return 0;
    }
    if (result == 3)
    {
        AfxMessageBox("Unknown version of Layout File, check Help", MB_OK);
        return 0;
    }
    // A result of 0, a stream error partway through, returns without a message.
    return result;
}

void CLayoutFile::ApplyAll()
{
    // Each item applies in registration order, and the chart is redrawn once after all of them.
    m_pEmpty->Apply();
    for (LayoutEntry& e : m_entries)
        e.item->Apply();
    if (m_pChart != nullptr)
        m_pChart->Redraw();
}

int CLayoutFile::GetItemName(int index, std::string& name) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    name = m_entries[index].name;
    return 1;
}

CLayoutItem* CLayoutFile::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[index].item.get() : nullptr;
}

BOOL CLayoutFile::IsItemVisible(int index) const
{
    const CLayoutItem* item = GetItem(index);
    return item ? item->IsVisible() : FALSE;
}

void CLayoutFile::SetItemVisible(int index, BOOL visible)
{
    if (CLayoutItem* item = GetItem(index))
        item->SetVisible(visible);
}

// Returns the first entry with that object; *item is set to null on a miss, so callers may test it
// either way.
int CLayoutFile::FindItem(uint16_t object, CLayoutItem** item) const
{
    for (const LayoutEntry& e : m_entries)
    {
        if (e.object == object)
        {
            if (item)
                *item = e.item.get();
            return 1;
        }
    }
    if (item)
        *item = nullptr;
    return 0;
}
