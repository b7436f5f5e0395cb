/*
 * Implements the table scan's hooks on CChannelScan: the report header, the total-pressure
 * detector state, the background, stepping as a split-scan child from a partner's display, and the
 * .tbl binary log. Writing runs CreateBinaryLog, then CreateBinaryLogAt (the header of the active
 * channels), then AppendBinaryLog from OnCycleEnd after each sweep. Viewing runs OpenLogForView,
 * then OpenLogAt and ReadViewedHeader, then ViewLogScan steps through records; CloseViewedLog ends
 * it. m_bBinaryLogOn gates writing and m_bViewingLog gates viewing.
 */
#include "scans/TableScan.h"

#include "head/Head.h"
#include "io/CbBoard.h"
#include "model/AnalogData.h"
#include "model/DisplaySink.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/ScanLogHeader.h"
#include "scans/ScanSite.h"
#include "scans/ScanUser.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxdlgs.h> // the OFN_ flags of the file choices
#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_SERIAL(CTableScans, CChannelScan, 1)

namespace
{
constexpr const char* kLogFilter = "Log Files (*.tbl) |*.tbl||";
} // namespace

CTableScans::CTableScans()
{
    // The wildcard is the starting name of the open dialog in OpenLogForView until a real path
    // replaces it.
    m_strLogPath = "*.tbl";
}

CTableScans::CTableScans(CTable* table, CHead* head, CDisplaySink* display)
    : CChannelScan(table, head, display)
{
    m_strLogPath = "*.tbl";
}

CString CTableScans::FormatHeader()
{
    CString text = FormatSetup("Table Scan Setup:\n\n");
    text += "\n\n";
    text += "Channel,      Mass(amu),          Name,            Cal Factor,    Noise Floor,            CEM Status\n";
    text += FormatChannelLines("%d,\t\t %d,  \t\t %s,\t%1.2f,\t\t %d,\t\t\t%s\n");
    text += "\n\n";
    return text;
}

BOOL CTableScans::MeasuresTotalPressure()
{
    return m_pTable && m_pTable->m_totalPressureFlag;
}

BOOL CTableScans::CheckMassRange()
{
    // Resetting the count makes the next StepTimed take a new tick base, so elapsed times restart
    // from the first sample after this check.
    m_nCycleCount = 0;
    m_startTick = 0;
    m_elapsedMs = 0;
    int on = 0;
    // The detector flag changes only when the head answers; otherwise the previous value stays.
    if (m_pHead && m_pHead->IsHighVoltageOn(on))
        m_bTotalPressureCem = on ? 1 : 0;
    return CChannelScan::CheckMassRange();
}

void CTableScans::OnCycleEnd()
{
    // The table scan appends its own .tbl records: one per sweep while the log is on, as the
    // interval of the log says.
    if (!m_bBinaryLogOn)
        return;
    // Every sweep is counted, and AppendBinaryLog decides whether this one is due. With every = 3
    // and not every sweep, sweeps 3, 6 and 9 are written.
    ++m_nSweepsSinceLogging;
    AppendBinaryLog();
}

void CTableScans::OnHeadStopped(BOOL stopRequested)
{
    // A triggered run that ended by count keeps its detector for the next trigger.
    if (GetScanMode() != SCAN_MODE_TRIGGERED || stopRequested || !m_bEndedNormally)
        SwitchDetectorQuietly(m_bTotalPressureCem);
}

void CTableScans::StopLogging()
{
    // The flag is cleared before the base class stops, so no further records are appended.
    m_bBinaryLogOn = 0;
    CChannelScan::StopLogging();
}

void CTableScans::SetMessageObject(int cem)
{
    // Parameters are applied again only when the dialog took the state.
    if (PassCemToDialog(cem))
        ApplyParameters();
}

// =============================================================================================
// Background

BOOL CTableScans::AcquireBackground()
{
    // A background already held is kept, but the display is cleared on every call.
    if (!m_bBackgroundOn)
    {
        const int n = ActiveCount();
        // The array is sized to kChannels and zeroed, though only n values are read into it. If
        // the allocation fails, FALSE is returned and the background state is left as it was.
        std::unique_ptr<float[]> background(new (std::nothrow) float[kChannels]());
        if (!background)
            return FALSE;
        ReadDisplayData(background.get(), n);
        m_pBackground = std::move(background);
        m_nBackgroundLength = n;
        m_bBackgroundOn = 1;
    }
    // With no display this returns FALSE even after a background was stored.
    return m_pDisplay ? m_pDisplay->ClearData() : FALSE;
}

BOOL CTableScans::RemoveBackground()
{
    if (!m_bBackgroundOn)
        return TRUE;
    // Turning the background off shows the stored values, or clears the display when none is held.
    // It returns TRUE also when the background was already off.
    m_bBackgroundOn = 0;
    if (!m_pDisplay)
        return TRUE;
    if (m_pBackground)
        m_pDisplay->ShowScanData(m_pBackground.get());
    else
        m_pDisplay->ClearData();
    return TRUE;
}

// =============================================================================================
// Split child

BOOL CTableScans::StepTimed(CScan* source, int sourceKind)
{
    // Without a source or a table it returns 1, so the split scan goes on, and nothing is
    // delivered.
    if (!source || !m_pTable)
        return 1;
    StampStartTime();
    // The first cycle sets the tick base, and later cycles measure from it.
    if (m_nCycleCount == 0)
    {
        m_startTick = GetTickCount();
        m_elapsedMs = 0;
    }
    else
        m_elapsedMs = GetTickCount() - m_startTick;
    m_cycleValues.clear();
    const int n = ActiveCount();
    const bool board = m_pIoBoard && m_pIoBoard->IsEnabled();
    // Each value goes to the display as a point record, to the board when it is enabled, and then
    // through the table's alarm check.
    const auto deliver = [&](int k, float value)
    {
        ChannelPointRecord record{k, value};
        SendPoint(&record);
        if (board)
            m_pIoBoard->OutputChannelValue(k, value);
        m_pTable->CheckAlarms(k, value);
    };

    // The partner's buffer holds n times, then n values, so with n = 3 the values are at 3, 4 and
    // 5. These samples are not added to m_nCycleCount and are not handed off as a row.
    if (sourceKind == 3)
    {
        // The pressure-versus-time partner's latest sample: n times, then n values.
        const auto* partner = dynamic_cast<const CChannelScan*>(source);
        // The detector flag follows the partner's CEM state, and is false when the partner is not
        // a CChannelScan.
        m_bTotalPressureCem = partner != nullptr && partner->IsTotalPressureOnCem();
        float last[4 * kChannels] = {};
        if (CDisplaySink* display = source->GetDisplay())
            display->GetLastData(last);
        for (int k = 0; k < n; ++k)
            deliver(k, last[n + k]);
        return 1;
    }
    // Any other kind delivers nothing and goes on.
    if (sourceKind != 0 && sourceKind != 1)
        return 1;
    float values[kChannels] = {};
    // Only this failure returns 0, which the split scan takes as the end of the scan.
    if (!ValuesFromSpectrum(source, sourceKind, values))
        return 0;
    for (int k = 0; k < n; ++k)
    {
        deliver(k, values[k]);
        m_cycleValues.push_back(values[k]);
    }
    // Every value in the row carries the same elapsed time in seconds; for example, 2500 ms gives
    // 2.5.
    ++m_nCycleCount;
    CDataQueue::Row row;
    for (float v : m_cycleValues)
        row.emplace_back(static_cast<float>(m_elapsedMs * 0.001), v);
    HandOffRow(std::move(row));
    return 1;
}

// =============================================================================================
// The .tbl log

CTableLogHeader CTableScans::MakeLogHeader() const
{
    CTableLogHeader header;
    header.m_units = UnitsName();
    for (int k = 0; k < ActiveCount(); ++k)
    {
        const CTableData& c = m_pTable->m_active[k];
        CTableLogHeader::Channel channel;
        char name[CTableLogHeader::kNameSize + 1] = {};
        // The 31-byte zeroed buffer keeps a 30-character name without a NUL terminated.
        std::memcpy(name, c.m_szGasName, CTableLogHeader::kNameSize);
        channel.name = name;
        channel.mass = c.m_mass;
        channel.calFactor = c.m_calFactor;
        channel.noiseFloor = c.m_noiseFloor;
        channel.cem = c.m_cem;
        header.m_channels.push_back(channel);
    }
    // m_count is set to the count that Format writes.
    header.m_count = static_cast<int32_t>(header.m_channels.size());
    return header;
}

BOOL CTableScans::CreateBinaryLog(int maximum, int every, int everySweep)
{
    CString path;
    // Cancelling the file choice returns TRUE and leaves the log state unchanged.
    if (!User().ChooseFile(FALSE, "tbl", nullptr,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_SHOWHELP,
                           kLogFilter, path))
        return TRUE;
    return CreateBinaryLogAt(path, maximum, every, everySweep);
}

BOOL CTableScans::CreateBinaryLogAt(LPCTSTR path, int maximum, int every, int everySweep)
{
    m_nLogMaximum = maximum;
    // An interval below 1 is taken as 1.
    m_nLogEvery = every >= 1 ? every : 1;
    m_bLogEverySweep = everySweep;
    m_nLogRecordIndex = 0;
    m_nSweepsSinceLogging = 0;
    m_strLogPath = path;
    // The log stays off until the header is written, and with no active channels no file is
    // created.
    m_bBinaryLogOn = 0;
    if (ActiveCount() < 1)
        return FALSE;
    if (!CreateLogFile(tablelog::Format(MakeLogHeader())))
        return FALSE;
    m_bBinaryLogOn = 1;
    return TRUE;
}

BOOL CTableScans::AppendBinaryLog()
{
    if (!m_bBinaryLogOn)
        return TRUE;
    // Unless every sweep is logged, a record is due only when the sweep count is a multiple of the
    // interval.
    if (!m_bLogEverySweep && m_nSweepsSinceLogging % (m_nLogEvery >= 1 ? m_nLogEvery : 1) != 0)
        return TRUE;
    const int n = ActiveCount();
    float values[kChannels] = {};
    // The display may return fewer than n values or a negative count. The rest are zeroed, so
    // every record has exactly n values and a fixed size.
    const int read = std::clamp(ReadDisplayData(values, n), 0, n);
    for (int k = read; k < n; ++k)
        values[k] = 0.0f;
    if (!AppendLogRecord(values, n))
    {
        // A failed write switches the log off.
        m_bBinaryLogOn = 0;
        return FALSE;
    }
    // The log switches off after m_nLogMaximum records. With a maximum of 0 or 1 it stops after
    // the first record.
    if (++m_nLogRecordIndex >= m_nLogMaximum)
        m_bBinaryLogOn = 0;
    return TRUE;
}

void CTableScans::CloseViewedLog()
{
    // CFile::Abort closes while ignoring errors, and does nothing when no file is open.
    m_logFile.Abort();
    m_bViewingLog = 0;
}

void CTableScans::CloseBinaryLog()
{
    // The info text is cleared only when a log was actually being viewed.
    const BOOL viewing = m_bViewingLog;
    CloseViewedLog();
    if (viewing && m_pDisplay)
        m_pDisplay->ShowInfoText(0, nullptr);
}

BOOL CTableScans::OpenLogForView()
{
    CString path;
    if (!User().ChooseFile(TRUE, nullptr, m_strLogPath,
                           OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP,
                           kLogFilter, path))
    {
        m_bViewingLog = 0;
        return FALSE;
    }
    return OpenLogAt(path);
}

BOOL CTableScans::ReadViewedHeader(const CString& path)
{
    // Every refusal names the path, tells the user, closes the file and returns FALSE.
    const auto refuse = [&](UINT id, UINT icon)
    {
        CString text;
        AfxFormatString1(text, id, path);
        User().Tell(text, icon);
        CloseViewedLog();
        return FALSE;
    };
    CTableLogHeader::Result result = CTableLogHeader::kShortTag;
    try
    {
        result = tablelog::Read(m_viewHeader, m_logFile);
    }
    catch (CFileException* e)
    {
        ReportReadFault(*e, path);
        e->Delete();
        return FALSE;
    }
    switch (result)
    {
    case CTableLogHeader::kShortTag:
    case CTableLogHeader::kShortUnits:
        return refuse(IDS_UNEXPECTED_EOF, MB_ICONEXCLAMATION);
    case CTableLogHeader::kWrongTag:
        User().Tell(IDS_NOT_TABLE_LOG, MB_ICONEXCLAMATION);
        CloseViewedLog();
        return FALSE;
    default:
        break;
    }
    // The units come before the channels: a file of other units is refused before they are read.
    if (m_viewHeader.m_units != UnitsName())
    {
        CString text;
        AfxFormatString2(text, IDS_LOG_UNITS_MISMATCH, path, m_viewHeader.m_units);
        User().Tell(text, MB_ICONEXCLAMATION);
        CloseViewedLog();
        return FALSE;
    }
    // Both later results leave m_channels empty, so a refused header never describes channels.
    if (result == CTableLogHeader::kBadCount)
        return refuse(IDS_FILE_FORMAT_ERROR, MB_ICONEXCLAMATION);
    if (result == CTableLogHeader::kShortChannels)
        return refuse(IDS_UNEXPECTED_EOF, MB_ICONEXCLAMATION);
    return TRUE;
}

// A read that fails names the file and the fault's cause; the file is closed and viewing ends.
void CTableScans::ReportReadFault(const CFileException& e, const CString& path)
{
    CString cause;
    FileErrorText(e.m_cause, cause);
    ShowFileError(IDS_LOG_READ_ERROR, path, cause, MB_ICONEXCLAMATION);
    CloseViewedLog();
}

BOOL CTableScans::OpenLogAt(LPCTSTR path)
{
    // Any file already being viewed is closed first. The path is remembered even when opening
    // fails, so the next dialog starts there.
    m_logFile.Abort();
    m_bViewingLog = 0;
    m_strLogPath = path;
    if (!m_pTable)
        return FALSE;
    CFileException error;
    if (!m_logFile.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
    {
        CString cause;
        // The open failure is shown as its numeric cause code, not as the text that
        // ReportReadFault uses.
        cause.Format("%d", error.m_cause);
        ShowFileError(IDS_FILE_OPEN_FAILED, path, cause, MB_ICONSTOP);
        return FALSE;
    }
    const CString filePath = path;
    if (!ReadViewedHeader(filePath))
        return FALSE;
    const int n = static_cast<int>(m_viewHeader.m_channels.size());
    // A different channel count counts as different without comparing fields. The calibration
    // factors are compared as exact floats.
    bool same = n == ActiveCount();
    for (int k = 0; same && k < n; ++k)
    {
        const CTableLogHeader::Channel& stored = m_viewHeader.m_channels[k];
        const CTableData& c = m_pTable->m_active[k];
        same = std::strncmp(stored.name, c.m_szGasName, CTableLogHeader::kNameSize) == 0 &&
               stored.mass == c.m_mass && stored.calFactor == c.m_calFactor &&
               stored.noiseFloor == c.m_noiseFloor && stored.cem == c.m_cem;
    }
    if (!same)
    {
        CString question;
        AfxFormatString1(question, IDS_LOG_PARAMETERS_DIFFER, filePath);
        // Cancel is the default button, and any answer but OK closes the file.
        if (User().Tell(question, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        {
            CloseViewedLog();
            return FALSE;
        }
        // Exactly the stored channels are taken: the others are switched off.
        for (int k = 0; k < CTable::kChannels; ++k)
        {
            // Channels are renumbered from 1, those past n are disabled, and the CEM value is
            // reduced to 0 or 1.
            CTableData& c = m_pTable->m_configured[k];
            c.m_number = k + 1;
            c.m_enabled = k < n ? 1 : 0;
            if (k >= n)
                continue;
            const CTableLogHeader::Channel& stored = m_viewHeader.m_channels[k];
            kel::CopyToField(c.m_szGasName, kel::FieldText(stored.name)); // at most 30 characters in the log
            c.m_mass = stored.mass;
            c.m_calFactor = stored.calFactor;
            c.m_noiseFloor = stored.noiseFloor;
            c.m_cem = stored.cem ? 1 : 0;
        }
        // The enabled list, the channel order and the display are rebuilt from the new
        // configuration.
        m_pTable->CollectEnabledChannels();
        BuildChannelOrder();
        if (m_pDisplay)
            m_pDisplay->Rebuild();
    }
    ULONGLONG length = 0;
    try
    {
        length = m_logFile.GetLength();
    }
    catch (CFileException* e)
    {
        ReportReadFault(*e, filePath);
        e->Delete();
        return FALSE;
    }
    // Records are counted from the stored channel count n.
    const ULONGLONG count = tablelog::RecordCount(length, n);
    if (count == 0)
    {
        CString none, text;
        none.LoadString(IDS_NO_SCAN_DATA);
        AfxFormatString2(text, IDS_LOG_READ_ERROR, filePath, none);
        User().Tell(text, MB_ICONEXCLAMATION);
        CloseViewedLog();
        return FALSE;
    }
    // The count is capped at the largest int.
    m_nLogRecordCount = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
    // Starting past the end makes the NEXT step below wrap to 0, so the first record is shown.
    m_nLogRecordIndex = m_nLogRecordCount;
    m_bViewingLog = 1;
    if (m_pDisplay)
        m_pDisplay->ClearData();
    ViewLogScan(LOG_RECORD_NEXT);
    // The result tells whether viewing survived the first record read.
    return m_bViewingLog;
}

void CTableScans::ViewLogScan(int direction)
{
    if (!m_bViewingLog || m_nLogRecordCount < 1)
        return;
    int index = m_nLogRecordIndex;
    // NEXT wraps from the last record to 0. PREVIOUS wraps from 0 to the last and first pulls an
    // index at or past the end back, so with a count of 5 and an index of 5 it shows record 4.
    if (direction == LOG_RECORD_NEXT)
        index = index + 1 >= m_nLogRecordCount ? 0 : index + 1;
    else if (direction == LOG_RECORD_PREVIOUS)
        index = index > 0 ? std::min(index, m_nLogRecordCount) - 1 : m_nLogRecordCount - 1;
    else
    {
        // Any other direction ends viewing.
        CloseBinaryLog();
        return;
    }
    m_nLogRecordIndex = index;
    char time[CTableLogHeader::kTimeSize] = {};
    float values[kChannels] = {};
    BOOL read = FALSE;
    try
    {
        read = tablelog::ReadRecord(m_viewHeader, m_logFile, static_cast<ULONGLONG>(index), time, values);
    }
    catch (CFileException* e)
    {
        ReportReadFault(*e, m_strLogPath);
        e->Delete();
        return;
    }
    // A short read here means the file is now shorter than when its records were counted.
    if (!read)
    {
        CString text;
        AfxFormatString1(text, IDS_UNEXPECTED_EOF, m_strLogPath);
        User().Tell(text, MB_ICONEXCLAMATION);
        CloseViewedLog();
        return;
    }
    // The record's time is kept and shown as info text 1 beside its values.
    m_strLogSweepTime = time;
    if (m_pDisplay)
    {
        m_pDisplay->ShowScanData(values);
        m_pDisplay->ShowInfoText(1, time);
    }
}
