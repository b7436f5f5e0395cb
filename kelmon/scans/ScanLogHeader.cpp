#include "scans/ScanLogHeader.h"

#include "scans/LogBytes.h"
#include "scans/Scan.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cstring>

using namespace logbytes;

namespace scanlog
{

namespace
{
using H = CScanLogHeader;
}

ULONGLONG RecordCount(ULONGLONG fileLength, ULONGLONG headerSize, ULONGLONG recordSize)
{
    if (recordSize == 0 || fileLength <= headerSize)
        return 0;
    return (fileLength - headerSize) / recordSize;
}

std::vector<BYTE> Format(const CScanLogHeader& header)
{
    std::vector<BYTE> out;
    out.reserve(HeaderSize(header));
    PutText(out, Tag(header.m_kind), H::kTagSize);
    if (header.m_kind == H::kHistogram)
    {
        Put32(out, static_cast<uint32_t>(header.m_startMass));
        Put32(out, static_cast<uint32_t>(header.m_stopMass));
        Put32(out, static_cast<uint32_t>(header.m_pointCount));
        PutText(out, header.m_units, H::kUnitsSize);
        Put32(out, static_cast<uint32_t>(header.m_noiseFloor));
        Put32(out, static_cast<uint32_t>(header.m_cemFlag));
    }
    else
    {
        Put16(out, header.m_startMass);
        Put16(out, header.m_stopMass);
        Put16(out, header.m_pointsPerAmu);
        Put16(out, header.m_pointCount);
        PutText(out, header.m_units, H::kUnitsSize);
        Put16(out, header.m_noiseFloor);
        Put16(out, header.m_cemFlag);
    }
    return out;
}

H::Result Parse(CScanLogHeader& header, const BYTE* data, size_t size)
{
    Reader in(data, size);
    if (!in.Has(H::kTagSize))
        return H::kShortTag;
    if (in.Text(H::kTagSize) != Tag(header.m_kind))
        return H::kWrongTag;
    if (!in.Has(HeaderSize(header) - H::kTagSize))
        return H::kShortFields;
    if (header.m_kind == H::kHistogram)
    {
        header.m_startMass = in.S32();
        header.m_stopMass = in.S32();
        header.m_pointCount = in.S32();
        header.m_pointsPerAmu = 1;
        header.m_units = in.Text(H::kUnitsSize);
        header.m_noiseFloor = in.S32();
        header.m_cemFlag = in.S32();
    }
    else
    {
        header.m_startMass = in.U16();
        header.m_stopMass = in.U16();
        header.m_pointsPerAmu = in.U16();
        header.m_pointCount = in.U16();
        header.m_units = in.Text(H::kUnitsSize);
        header.m_noiseFloor = in.U16();
        header.m_cemFlag = in.S16();
    }
    return H::kOk;
}

H::Result Read(CScanLogHeader& header, CFile& file)
{
    BYTE bytes[64] = {};
    file.SeekToBegin();
    const UINT got = file.Read(bytes, HeaderSize(header));
    return Parse(header, bytes, got);
}

void FormatRecordTime(char (&text)[H::kTimeSize])
{
    std::memset(text, 0, sizeof text);
    const CString now = FormatTime(CTime::GetCurrentTime().GetTime(), kScanTimeFormat);
    kel::CopyToField(text, kel::FieldText(now)); // the time format's text is far shorter than the field
}

BOOL ReadRecord(CFile& file, ULONGLONG headerSize, int pointCount, ULONGLONG index,
                char (&timeText)[H::kTimeSize], float* values)
{
    if (pointCount < 0)
        return FALSE;
    file.Seek(static_cast<LONGLONG>(headerSize + index * RecordSize(pointCount)), CFile::begin);
    if (file.Read(timeText, H::kTimeSize) != H::kTimeSize)
        return FALSE;
    timeText[H::kTimeSize - 1] = '\0';
    const UINT bytes = static_cast<UINT>(4 * pointCount);
    return file.Read(values, bytes) == bytes;
}

} // namespace scanlog
