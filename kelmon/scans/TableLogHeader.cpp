/*
 * Reads, writes and measures the .tbl header and its fixed-size records through the little-endian
 * helpers of logbytes. Format and Parse handle the fields in the same order. Read fills a buffer
 * big enough for the largest header and lets Parse report how far the bytes reached. ReadRecord
 * seeks straight to a record using the channel count of a parsed header.
 */
#include "scans/TableLogHeader.h"

#include "scans/LogBytes.h"

#include <algorithm>
#include <cstring>

using namespace logbytes;

namespace tablelog
{

namespace
{
using H = CTableLogHeader;
}

// A file no longer than the header gives 0 instead of wrapping the unsigned subtraction. With 2
// channels the header is 136 bytes and a record 58, so a 300-byte file holds (300 - 136) / 58 = 2
// records, and the leftover 48 bytes are ignored.
ULONGLONG RecordCount(ULONGLONG fileLength, int channels)
{
    const ULONGLONG header = HeaderSize(channels);
    return fileLength <= header ? 0 : (fileLength - header) / RecordSize(channels);
}

std::vector<BYTE> Format(const CTableLogHeader& header)
{
    std::vector<BYTE> out;
    out.reserve(HeaderSize(header));
    PutText(out, H::kTag, H::kTagSize);
    // The count written is the size of m_channels, not m_count.
    Put32(out, static_cast<uint32_t>(header.m_channels.size()));
    PutText(out, header.m_units, H::kUnitsSize);
    for (const H::Channel& c : header.m_channels)
    {
        PutText(out, c.name, H::kNameSize);
        Put32(out, static_cast<uint32_t>(c.mass));
        PutFloat(out, c.calFactor);
        Put32(out, static_cast<uint32_t>(c.noiseFloor));
        Put32(out, static_cast<uint32_t>(c.cem));
    }
    return out;
}

H::Result Parse(CTableLogHeader& header, const BYTE* data, size_t size)
{
    // Clearing first means every failure returns with no channels, while m_count and m_units keep
    // whatever was already read.
    header.m_channels.clear();
    Reader in(data, size);
    if (!in.Has(H::kTagSize))
        return H::kShortTag;
    if (in.Text(H::kTagSize) != H::kTag)
        return H::kWrongTag;
    if (!in.Has(4 + H::kUnitsSize))
        return H::kShortUnits;
    // Count and units are read before the range check, so a kBadCount result still carries the
    // units name.
    header.m_count = in.S32();
    header.m_units = in.Text(H::kUnitsSize);
    if (header.m_count < 1 || header.m_count > H::kMaxChannels)
        return H::kBadCount;
    for (int i = 0; i < header.m_count; ++i)
    {
        if (!in.Has(H::kChannelSize))
        {
            // A partly read channel list is dropped, not kept.
            header.m_channels.clear();
            return H::kShortChannels;
        }
        H::Channel c;
        c.name = in.Text(H::kNameSize);
        c.mass = in.S32();
        c.calFactor = in.F32();
        c.noiseFloor = in.S32();
        c.cem = in.S32();
        header.m_channels.push_back(c);
    }
    return H::kOk;
}

H::Result Read(CTableLogHeader& header, CFile& file)
{
    // The buffer holds the fixed part plus the maximum of 10 channels (44 + 460 = 504 bytes). A
    // shorter file gives a smaller got, and Parse reports where the bytes ran out.
    BYTE bytes[H::kFixedSize + H::kChannelSize * H::kMaxChannels] = {};
    file.SeekToBegin();
    const UINT got = file.Read(bytes, sizeof bytes);
    return Parse(header, bytes, got);
}

BOOL ReadRecord(const CTableLogHeader& header, CFile& file, ULONGLONG index, char (&timeText)[H::kTimeSize],
                float* values)
{
    const int n = static_cast<int>(header.m_channels.size());
    // Record 3 of a 2-channel log starts at 136 + 3 x 58 = 310.
    file.Seek(static_cast<LONGLONG>(HeaderSize(n) + index * RecordSize(n)), CFile::begin);
    if (file.Read(timeText, H::kTimeSize) != H::kTimeSize)
        return FALSE;
    // The time text is terminated even when its 50 stored bytes contain no NUL.
    timeText[H::kTimeSize - 1] = '\0';
    BYTE bytes[4 * H::kMaxChannels];
    const UINT length = static_cast<UINT>(4 * n);
    if (file.Read(bytes, length) != length)
        return FALSE;
    Reader in(bytes, length);
    for (int i = 0; i < n; ++i)
        values[i] = in.F32();
    return TRUE;
}

} // namespace tablelog
