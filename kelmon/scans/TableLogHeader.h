// The binary scan log of the table scan (.tbl): a header naming the channels, then one record per
// logged sweep. All numbers little-endian.
//
//    0 tag "TABLE_KEL_SCAN" (30, NUL-terminated; the bytes after the NUL are not compared)
//   30 n = channels, int32 (1..10)
//   34 units name (10)
//   44 + 46i  channel i: gas name (30), mass int32, calibration factor float32, noise floor int32,
//             CEM int32
//
// Header size 44 + 46n. Record k starts at 44 + 46n + k x (50 + 4n): the local time it was written
// (50 bytes, zero-padded), then n float32 values in channel order. A trailing partial record is
// not a record.
#pragma once

#include <afx.h>

#include <cstdint>
#include <vector>

// The header's fields; tablelog reads, writes and measures it.
struct CTableLogHeader
{
    static constexpr UINT kTagSize = 30;
    static constexpr UINT kUnitsSize = 10;
    static constexpr UINT kNameSize = 30;
    static constexpr UINT kChannelSize = 46;
    static constexpr UINT kFixedSize = 44;
    static constexpr UINT kTimeSize = 50;
    static constexpr int kMaxChannels = 10;
    static constexpr const char* kTag = "TABLE_KEL_SCAN";

    // What a header read gave, in the order the fields are read.
    enum Result : int
    {
        kOk = 0,
        kShortTag,      // fewer than 30 bytes
        kWrongTag,      // not the table log's tag
        kShortUnits,    // the tag, but not the count and the units name
        kBadCount,      // a channel count outside 1..10 (units read)
        kShortChannels  // the file ends inside the channel entries (units read)
    };

    struct Channel
    {
        CString name; // up to its NUL, at most 30 characters
        int32_t mass = 0;
        float calFactor = 1.0f;
        int32_t noiseFloor = 0;
        int32_t cem = 0;
    };

    int32_t m_count = 0; // as stored (also when out of range)
    CString m_units;
    std::vector<Channel> m_channels;
};

namespace tablelog
{

inline ULONGLONG HeaderSize(int channels)
{
    return CTableLogHeader::kFixedSize + CTableLogHeader::kChannelSize * static_cast<ULONGLONG>(channels);
}
inline ULONGLONG RecordSize(int channels)
{
    return CTableLogHeader::kTimeSize + 4ull * static_cast<ULONGLONG>(channels);
}
// Whole records in a file of fileLength bytes for n channels; 0 when it holds none.
ULONGLONG RecordCount(ULONGLONG fileLength, int channels);

inline ULONGLONG HeaderSize(const CTableLogHeader& header)
{
    return HeaderSize(static_cast<int>(header.m_channels.size()));
}
std::vector<BYTE> Format(const CTableLogHeader& header);
CTableLogHeader::Result Parse(CTableLogHeader& header, const BYTE* data, size_t size);
// Reads the header from the start of file.
CTableLogHeader::Result Read(CTableLogHeader& header, CFile& file);
// Reads record index of a log with header's channels: its time text (NUL-terminated) and one value
// per channel. FALSE on a short read.
BOOL ReadRecord(const CTableLogHeader& header, CFile& file, ULONGLONG index,
                char (&timeText)[CTableLogHeader::kTimeSize], float* values);

} // namespace tablelog
