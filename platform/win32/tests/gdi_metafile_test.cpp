// Metafiles without a window system: the bytes both formats are recorded as, their headers and
// object tables, files and handles, and playing damaged or lying records safely.
#include "gdi_metafile_support.h"

#include "testkit/Canvas.h"
#include "testkit/RecordingDevice.h"
#include "testkit/TempDir.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace metafiles;
using kel::testkit::Canvas;

// Writes the whole vector as a binary file and returns true only when opening, writing and closing
// all succeed; the broken-file cases use it to lay down each damaged byte pattern, including an
// empty one.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty vector skips fwrite, so an empty file is written and counts as success without
    // passing data() of an empty vector to fwrite.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs before ok is looked at, so the file is closed even when the write came up short.
    return std::fclose(f) == 0 && ok;
}

// Little-endian, with the byte at at as the low half: the header bytes 0 and 3 at offsets 4 and 5
// read as 0x0300, the version the tests expect.
uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
// Two little-endian halves with the lower one first: the bytes 17, 0, 0, 0 read as 17, the size
// WmfBuilder writes for a one-record body of 5 words.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// One WMF record as Records finds it: its size in 16-bit words, counting the 6-byte
// size-and-function prefix, then its function number and the byte offset where its parameters
// begin.
struct RecordView
{
    uint32_t words;
    uint16_t function;
    size_t at; // of the parameters
};

// The records after the header.
std::vector<RecordView> Records(const std::vector<uint8_t>& b)
{
    // Walks from byte 18, the end of the 9-word header, one record at a time; the EOF record
    // itself is kept as the last entry.
    std::vector<RecordView> out;
    // A record needs 6 bytes for its size and function, so a shorter tail ends the walk instead of
    // reading past the vector.
    for (size_t at = 18; at + 6 <= b.size();)
    {
        const RecordView r{U32(b, at), U16(b, at + 4), at + 6};
        out.push_back(r);
        // Function 0 is the EOF record. A size below 3 words would not even cover the prefix, and
        // a size of 0 would never move at, so either one ends the walk.
        if (r.function == 0 || r.words < 3)
            break;
        // Sizes count 16-bit words, so a 5-word record moves at on by 10 bytes.
        at += 2 * r.words;
    }
    return out;
}

// Builds metafile bytes by hand: records of 16-bit parameters, header sizes filled in.
struct WmfBuilder
{
    // The records appended so far, without the header or the closing EOF record; Bytes adds both.
    std::vector<uint8_t> body;
    // Written into the header's object-table size at bytes 10 and 11; a test lowers it so that
    // records can refer past the table.
    uint16_t objects = 4;
    // Appends one record: a 4-byte size of 3 words plus one per parameter, the 2-byte function,
    // then each parameter low byte first. Record(0x0213, {20, 20}) adds a 5-word, 10-byte record.
    void Record(uint16_t function, std::vector<uint16_t> params)
    {
        const uint32_t words = static_cast<uint32_t>(3 + params.size());
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<uint8_t>(words >> (8 * i)));
        body.push_back(static_cast<uint8_t>(function));
        body.push_back(static_cast<uint8_t>(function >> 8));
        for (uint16_t p : params)
        {
            body.push_back(static_cast<uint8_t>(p));
            body.push_back(static_cast<uint8_t>(p >> 8));
        }
    }
    // Builds a fresh 18-byte header, then the body and a 6-byte EOF record; the builder is left
    // unchanged, so it can be called again after more records are added.
    std::vector<uint8_t> Bytes() const
    {
        // The first six bytes hold the words 1, 9 (header size in words) and 0x0300 (version),
        // which the header checks in this file look for.
        std::vector<uint8_t> out = {1, 0, 9, 0, 0, 3};
        // The total size in words covers header, body and EOF. Every record has an even byte
        // count, so the division is exact: one 5-word record gives (18 + 10 + 6) / 2 = 17.
        const uint32_t words = static_cast<uint32_t>((18 + body.size() + 6) / 2);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(words >> (8 * i)));
        out.push_back(static_cast<uint8_t>(objects));
        out.push_back(static_cast<uint8_t>(objects >> 8));
        // Six zero bytes finish the header; the largest-record field at bytes 12 to 15 is left
        // zero here, while recordings fill it in.
        for (uint8_t b : {0, 0, 0, 0, 0, 0})
            out.push_back(b);
        out.insert(out.end(), body.begin(), body.end());
        // A 3-word record with function 0: this is where Records stops, and it is what the header
        // test expects last.
        for (uint8_t b : {3, 0, 0, 0, 0, 0}) // EOF
            out.push_back(b);
        return out;
    }
};

// A metafile DC answers queries from its own state: mapping, current position and text extents all
// work, while nothing is drawn anywhere.
TEST(MetafileWmf, MetafileDcKeepsItsStateAndDrawsNothing)
{
    HDC meta = CreateMetaFile(nullptr);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(GetDeviceCaps(meta, TECHNOLOGY), DT_METAFILE);
    EXPECT_EQ(GetObjectType(meta), static_cast<DWORD>(OBJ_METADC));
    // With window extents of 100 by 100 and viewport extents of 50 by 200, the logical point (10,
    // 10) maps to (10 * 50 / 100, 10 * 200 / 100) = (5, 20).
    SetMapMode(meta, MM_ANISOTROPIC);
    SetWindowExtEx(meta, 100, 100, nullptr);
    SetViewportExtEx(meta, 50, 200, nullptr);
    POINT p{10, 10};
    LPtoDP(meta, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 20);
    // The current position follows the recorded MoveToEx and LineTo and ends at the LineTo target.
    MoveToEx(meta, 3, 4, nullptr);
    LineTo(meta, 30, 40);
    POINT cp{};
    GetCurrentPositionEx(meta, &cp);
    EXPECT_EQ(cp.x, 30);
    EXPECT_EQ(cp.y, 40);
    SIZE text{};
    // Text measurement must return a width even though the DC has no pixels.
    EXPECT_TRUE(GetTextExtentPoint32(meta, "Ar", 2, &text));
    EXPECT_GT(text.cx, 0);
    EXPECT_EQ(CloseMetaFile(meta) != nullptr, true);
    // Closed: the DC is gone, and a plain DC is not a metafile DC.
    EXPECT_EQ(CloseMetaFile(meta), nullptr);
    // A real device context from Canvas is refused too, since only a recording DC can be closed
    // into a metafile.
    Canvas plain(kW, kH);
    EXPECT_EQ(CloseMetaFile(plain.Dc()), nullptr);
}

// Records two pens used in turn, lines past the 16-bit range and a short text, then checks the
// header fields against a walk of the records.
TEST(MetafileWmf, HeaderAndObjectTableDescribeTheRecords)
{
    HMETAFILE hmf = RecordWmf(
        [](HDC dc)
        {
            // Pens and brushes that come back are selected again, not created again.
            HPEN a = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
            // The loop selects b, a, b, a, b; exactly three pen-creation records at the end show
            // that each pen was written once and later selections reused it.
            HPEN b = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
            for (int i = 0; i < 5; ++i)
            {
                SelectObject(dc, i % 2 ? a : b);
                // WMF coordinates are 16-bit, so 100000 must be stored as 32767, the largest int16
                // value, as checked below.
                LineTo(dc, i * 10, 100000); // beyond 16 bits: clamped
            }
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(a);
            DeleteObject(b);
            TextOut(dc, 0, 0, "odd", 3);
        });
    // The bytes are copied out before the handle is deleted, so every check below works on the
    // copy.
    const std::vector<uint8_t> bytes = BitsOf(hmf);
    DeleteMetaFile(hmf);
    // 24 bytes is an 18-byte header plus at least the 6-byte EOF record.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(U16(bytes, 2), 9);                // header words
    EXPECT_EQ(U16(bytes, 4), 0x0300);           // version
    // The size field counts 16-bit words, so doubling it must give the exact byte length.
    EXPECT_EQ(U32(bytes, 6) * 2, bytes.size()); // total size in words
    const std::vector<RecordView> records = Records(bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, 0); // EOF
    EXPECT_EQ(records.back().words, 3u);

    // The largest record size and the count of each record kind are gathered in one pass over the
    // walked records.
    uint32_t largest = 0;
    int pens = 0, lines = 0;
    for (const RecordView& r : records)
    {
        largest = std::max(largest, r.words);
        // Function 0x02FA is counted as pen creation; the bool adds 0 or 1.
        pens += r.function == 0x02FA;
        if (r.function == 0x0213)
        {
            ++lines;
            // The first parameter of each 0x0213 record is y, which holds the clamped 100000.
            EXPECT_EQ(static_cast<int16_t>(U16(bytes, r.at)), 32767); // y first
        }
        if (r.function == 0x0521) // text: length, bytes padded to a word, y, x
        {
            EXPECT_EQ(U16(bytes, r.at), 3);
            // The three characters start right after the length word, at parameter offset 2.
            EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(r.at) + 2,
                                  bytes.begin() + static_cast<long>(r.at) + 5),
                      "odd");
            // 3 words of prefix, 1 for the length, 2 for "odd" padded from 3 bytes to 4, and 2 for
            // y and x: 8 words in all.
            EXPECT_EQ(r.words, 3u + 1 + 2 + 2);
        }
    }
    EXPECT_EQ(pens, 3); // red, blue, black
    EXPECT_EQ(lines, 5);
    // The header's largest-record field must equal the biggest size found in the walk.
    EXPECT_EQ(U32(bytes, 12), largest);
    EXPECT_EQ(U16(bytes, 10), 3); // at most three objects alive at once
}

// Records straight into a named file and checks that the file reads back the same, and that
// unusable paths fail at the right moment.
TEST(MetafileWmf, RecordingStraightToAFile)
{
    const std::string path = TempPath("direct.wmf");
    HDC meta = CreateMetaFile(path.c_str());
    ASSERT_NE(meta, nullptr);
    DrawMore(meta);
    HMETAFILE closed = CloseMetaFile(meta);
    ASSERT_NE(closed, nullptr);
    HMETAFILE read = GetMetaFile(path.c_str());
    ASSERT_NE(read, nullptr);
    const std::vector<uint8_t> bits = BitsOf(read);
    // A metafile read from a file starts with the word 2, while WmfBuilder writes 1 for the bytes
    // it builds in memory.
    EXPECT_EQ(U16(bits, 0), 2); // a disk metafile
    // The handle from CloseMetaFile on a file recording carries the same bytes as the file read
    // back.
    EXPECT_EQ(BitsOf(closed), bits);
    DeleteMetaFile(closed);
    DeleteMetaFile(read);
    DeleteFile(path.c_str());

    // A path that does not fit is refused at once; one that cannot be written at the close, with
    // nothing left behind.
    EXPECT_EQ(CreateMetaFile(std::string(MAX_PATH + 10, 'a').c_str()), nullptr);
    const std::string nowhere = TempPath("missing-folder/picture.wmf");
    // A path in a folder that does not exist is still accepted here; the failure comes only when
    // CloseMetaFile tries to write.
    meta = CreateMetaFile(nowhere.c_str());
    ASSERT_NE(meta, nullptr);
    LineTo(meta, 10, 10);
    EXPECT_EQ(CloseMetaFile(meta), nullptr);
    // No partial file may remain after the failed close.
    EXPECT_EQ(GetFileAttributes(nowhere.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Copies of a metafile's bits match byte for byte, and every call on a deleted handle fails.
TEST(MetafileWmf, BitsRoundTripByteExactAndStaleHandlesAreRefused)
{
    HMETAFILE hmf = RecordWmf(DrawPicture);
    const std::vector<uint8_t> bytes = BitsOf(hmf);
    // A buffer one byte short of the metafile gets nothing: the call returns 0 rather than a
    // partial copy.
    EXPECT_EQ(GetMetaFileBitsEx(hmf, static_cast<UINT>(bytes.size() - 1),
                                std::vector<uint8_t>(bytes.size()).data()),
              0u);

    HMETAFILE copy = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(BitsOf(copy), bytes);
    // A null file name copies into memory, and the copy must keep every byte.
    HMETAFILE memoryCopy = CopyMetaFile(copy, nullptr);
    ASSERT_NE(memoryCopy, nullptr);
    EXPECT_EQ(BitsOf(memoryCopy), bytes);

    EXPECT_TRUE(DeleteMetaFile(hmf));
    Canvas canvas(kW, kH);
    // The second delete fails because the handle is already gone; the calls after it must fail the
    // same way rather than act on it.
    EXPECT_FALSE(DeleteMetaFile(hmf));
    EXPECT_FALSE(PlayMetaFile(canvas.Dc(), hmf));
    EXPECT_EQ(GetMetaFileBitsEx(hmf, 0, nullptr), 0u);
    EXPECT_EQ(CopyMetaFile(hmf, nullptr), nullptr);
    // A live metafile still fails to play when the DC is null.
    EXPECT_FALSE(PlayMetaFile(nullptr, copy));
    DeleteMetaFile(copy);
    DeleteMetaFile(memoryCopy);
}

// Each case pairs a placeable box with its expected 22 header bytes; MakePlaceableWmfHeader must
// produce the same bytes, and reading them back must succeed and restore the box's fields.
TEST(MetafileWmf, PlaceableHeaderAndChecksumAreByteExact)
{
    struct Case
    {
        kel::PlaceableWmf box;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {{0, 0, 1000, 800, 1440}, {0xD7, 0xCD, 0xC6, 0x9A, 0,    0, 0, 0, 0, 0,    0xE8,
                                   0x03, 0x20, 0x03, 0xA0, 0x05, 0, 0, 0, 0, 0x79, 0x52}},
        {{-100, -2, 300, 200, 576}, {0xD7, 0xCD, 0xC6, 0x9A, 0,    0, 0x9C, 0xFF, 0xFE, 0xFF, 0x2C,
                                     0x01, 0xC8, 0x00, 0x40, 0x02, 0, 0,    0,    0,    0xD7, 0x54}},
    };
    for (const Case& c : cases)
    {
        BYTE header[22] = {};
        kel::MakePlaceableWmfHeader(c.box, header);
        EXPECT_EQ(std::vector<uint8_t>(header, header + 22), c.bytes);
        // The checksum is stored in the last two bytes, so the computed checksum must equal the
        // word read at byte 20.
        EXPECT_EQ(kel::PlaceableWmfChecksum(header), U16(c.bytes, 20));
        kel::PlaceableWmf back{};
        ASSERT_TRUE(kel::ReadPlaceableWmfHeader(header, 22, back));
        EXPECT_EQ(back.left, c.box.left);
        EXPECT_EQ(back.bottom, c.box.bottom);
        EXPECT_EQ(back.inch, c.box.inch);
        header[12] ^= 1; // any changed word breaks the checksum
        // After the bit flip the stored checksum no longer matches, so reading must fail.
        EXPECT_FALSE(kel::ReadPlaceableWmfHeader(header, 22, back));
    }
    kel::PlaceableWmf box{};
    // 21 bytes is one short of a placeable header, so it is refused before any field is used.
    EXPECT_FALSE(kel::ReadPlaceableWmfHeader(cases[0].bytes.data(), 21, box));
}

// Puts a 22-byte placeable header in front of a recording and writes it to disk; GetMetaFile must
// drop that header and give back exactly the recorded bits.
TEST(MetafileWmf, PlaceableFileOpensAsItsMetafile)
{
    HMETAFILE hmf = RecordWmf(DrawPicture);
    const std::vector<uint8_t> bits = BitsOf(hmf);
    BYTE header[22];
    kel::MakePlaceableWmfHeader({0, 0, 1000, 800, 1440}, header);
    std::vector<uint8_t> file(header, header + 22);
    file.insert(file.end(), bits.begin(), bits.end());
    const std::string path = TempPath("placeable.wmf");
    ASSERT_TRUE(WriteBytes(path, file));
    HMETAFILE read = GetMetaFile(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(BitsOf(read), bits);
    DeleteMetaFile(read);
    DeleteMetaFile(hmf);
    DeleteFile(path.c_str());
}

// Each damaged byte pattern must be refused both from memory by SetMetaFileBitsEx and from disk by
// GetMetaFile.
TEST(MetafileWmf, BrokenFilesAreRefused)
{
    HMETAFILE hmf = RecordWmf(DrawPicture);
    const std::vector<uint8_t> good = BitsOf(hmf);
    DeleteMetaFile(hmf);
    // Returns a changed copy of the good bytes and leaves good itself untouched for the next case.
    auto with = [&](auto change)
    {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    // Little-endian 32-bit store, the counterpart of U32; at and the three bytes after it must lie
    // inside the vector.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    BYTE placeable[22];
    kel::MakePlaceableWmfHeader({0, 0, 10, 10, 1440}, placeable);
    // Inverting the high byte of the stored checksum leaves a placeable header whose checksum
    // cannot match.
    placeable[21] ^= 0xFF;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 18)},
        {"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"last record cut", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"not a metafile", std::vector<uint8_t>(64, 0x5A)},
        {"wrong header size", with([](std::vector<uint8_t>& b) { b[2] = 8; })},
        {"wrong version", with([](std::vector<uint8_t>& b) { b[5] = 7; })},
        {"size beyond the data", with([&](std::vector<uint8_t>& b) { put32(b, 6, U32(b, 6) + 1); })},
        {"record of size zero", with([&](std::vector<uint8_t>& b) { put32(b, 18, 0); })},
        {"record past the end", with([&](std::vector<uint8_t>& b) { put32(b, 18, 0x7FFFFFFF); })},
        {"no EOF record", with([](std::vector<uint8_t>& b) { b[b.size() - 2] = 0x1E; })},
        {"placeable with a bad checksum",
         [&]
         {
             // The broken placeable header is followed by good metafile bytes, so only the
             // checksum makes this file wrong.
             std::vector<uint8_t> b(placeable, placeable + 22);
             b.insert(b.end(), good.begin(), good.end());
             return b;
         }()},
    };
    const std::string path = TempPath("broken.wmf");
    for (const Case& c : cases)
    {
        // Attaches the case name to any failure in this round.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(c.bytes.size()), c.bytes.data()), nullptr);
        // The same path is overwritten each round, so every case is read from a file holding only
        // its own bytes.
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_EQ(GetMetaFile(path.c_str()), nullptr);
    }
    DeleteFile(path.c_str());
    // Once the file is deleted, a missing path must also give null.
    EXPECT_EQ(GetMetaFile(path.c_str()), nullptr); // missing
}

TEST(MetafileWmf, BadRecordsInsideAWellFormedFileAreSkipped)
{
    // Each record lies about what it holds; playing must read nothing outside it and go on.
    WmfBuilder w;
    // The header announces a one-slot object table, so the pen placed in slot 2 further down lies
    // outside it.
    w.objects = 1;
    w.Record(0x0325, {50, 1, 1});                                  // polyline of 50 points with one
    w.Record(0x0538, {2, 3, 60000, 0, 0, 1});                      // polypolygon counts beyond the record
    w.Record(0x0521, {400, 0x4141});                               // text longer than the record
    w.Record(0x0A32, {0, 0, 30, 0x0004});                          // ext text: clipped rect missing
    w.Record(0x012D, {7});                                         // select an object that does not exist
    w.Record(0x01F0, {300});                                       // delete one out of the table
    w.Record(0x06FF, {0, 6, 0, 0, 40, 9, 2, 0, 0, 5, 5, 4, 0, 5}); // region with missing scans
    w.Record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 2, 2, 0, 0, 40, 0, 100, 0, 100, 0}); // DIB cut short
    w.Record(0x02FB, {12});                 // font without its fields
    w.Record(0x02FA, {0, 3, 0, 0x00FF, 0}); // a valid pen, in slot 2 although the header said one slot
    w.Record(0x012D, {2});
    w.Record(0x0127, {static_cast<uint16_t>(-5)}); // restore more than was saved
    // The line from the current position 0,0 to 20,20 must still reach the device with the pen in
    // slot 2, width 3 and red, as the expected line states.
    w.Record(0x0213, {20, 20});                    // still drawing afterwards
    w.Record(0x7777, {1, 2, 3});                   // unknown
    const std::vector<uint8_t> bytes = w.Bytes();
    HMETAFILE hmf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(hmf, nullptr);
    // Captures, as text lines, whatever reaches a device while it exists; the last line is checked
    // below.
    kel::testkit::RecordingDevices devices;
    Canvas canvas(kW, kH);
    // The canvas's pen and save depth are taken before play so they can be compared afterwards.
    HGDIOBJ pen = GetCurrentObject(canvas.Dc(), OBJ_PEN);
    const int depth = SaveDC(canvas.Dc());
    // Skipped records do not make play fail here; what counts is that the later records still
    // reach the device.
    EXPECT_TRUE(PlayMetaFile(canvas.Dc(), hmf));
    ASSERT_FALSE(devices.Lines().empty());
    EXPECT_EQ(devices.Lines().back(), "polyline pen solid 3 #ff0000 0,0 20,20")
        << "the line with the red pen";
    // The metafile selected its own pens during play, yet the canvas must get back the pen it had.
    EXPECT_EQ(GetCurrentObject(canvas.Dc(), OBJ_PEN), pen);
    // SaveDC returns the new depth, so depth + 1 shows that play left the canvas's saved states as
    // they were, even after a restore of -5.
    EXPECT_EQ(SaveDC(canvas.Dc()), depth + 1);
    DeleteMetaFile(hmf);
}

TEST(MetafileWmf, DamagedRecordsPlayWithoutReadingOutsideThem)
{
    // Bytes changed at random inside the records of a real recording (fixed seed): whatever still
    // passes the structure check plays, and the DC comes back as it was.
    HMETAFILE hmf = RecordWmf(DrawMore);
    const std::vector<uint8_t> good = BitsOf(hmf);
    DeleteMetaFile(hmf);
    // A fixed seed makes the same 150 damaged copies come up on every run.
    std::mt19937 random(20261210);
    kel::testkit::RecordingDevices devices; // what plays reaches a device
    Canvas canvas(kW, kH);
    const int depth = SaveDC(canvas.Dc());
    int played = 0;
    for (int round = 0; round < 150; ++round)
    {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 3; ++i)
            bytes[18 + random() % (bytes.size() - 18)] = static_cast<uint8_t>(random());
        HMETAFILE damaged = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
        // Copies that fail the structure check are skipped and do not count as played.
        if (!damaged)
            continue;
        ++played;
        EXPECT_TRUE(PlayMetaFile(canvas.Dc(), damaged));
        // Mapping changes made by the recording must not stay on the canvas after play.
        EXPECT_EQ(GetMapMode(canvas.Dc()), MM_TEXT);
        DeleteMetaFile(damaged);
    }
    // At least 50 of the 150 damaged copies must pass the structure check, so that playing is
    // exercised and not just refusal.
    EXPECT_GT(played, 50);
    EXPECT_EQ(SaveDC(canvas.Dc()), depth + 1);
}

// Checks the enhanced header fields against the recorded bytes: type, signature, size, record
// count, handle count, bounds, frame, device sizes and description.
TEST(EnhMetaFile, HeaderDescribesTheRecording)
{
    auto draw = [](HDC dc)
    {
        // Inside RecordEmf the drawing lambda is handed an enhanced recording DC.
        EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_ENHMETADC));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        Rectangle(dc, 10, 20, 50, 60);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(pen);
        DeleteObject(brush);
    };
    // The literal holds six letters, a NUL, eight letters, a NUL and the compiler's own closing
    // NUL, 17 characters in all.
    static const char description[] = "kelmon\0Spectrum\0";
    HENHMETAFILE emf = RecordEmf(draw, nullptr, nullptr, description);
    ASSERT_NE(emf, nullptr);
    const Bytes bytes = BytesOf(emf);

    ENHMETAHEADER h{};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.iType, 1u);
    EXPECT_EQ(h.dSignature, 0x464D4520u);
    // The signature is also read straight from byte 40 of the bytes, which checks the layout and
    // not only the struct.
    EXPECT_EQ(Get32(bytes, 40), 0x464D4520u) << "the signature sits at byte 40";
    EXPECT_EQ(h.nBytes, bytes.size());
    // Walk the records: they fill the file exactly and end with EOF.
    uint32_t records = 0;
    size_t at = 0, last = 0;
    // Each record carries its size at offset 4, so adding it steps to the next record; a walk that
    // ends exactly at the byte count shows that the sizes fill the file.
    while (at < bytes.size())
    {
        last = at;
        ++records;
        at += Get32(bytes, at + 4);
    }
    EXPECT_EQ(at, bytes.size());
    // Type 14 at offset 0 of the last record marks the EOF record.
    EXPECT_EQ(Get32(bytes, last), 14u) << "EMR_EOF last";
    EXPECT_EQ(h.nRecords, records);
    EXPECT_EQ(h.nHandles, 3) << "the table's own entry, the pen and the brush";
    EXPECT_EQ(h.rclBounds.left, 10);
    EXPECT_EQ(h.rclBounds.top, 20);
    // Rectangle(10, 20, 50, 60) covers pixels 10 to 49 and 20 to 59, so the inclusive right and
    // bottom bounds are one less than the arguments.
    EXPECT_EQ(h.rclBounds.right, 49) << "bounds are inclusive";
    EXPECT_EQ(h.rclBounds.bottom, 59);
    // At 96 dpi one pixel is 2540 / 96 hundredths of a millimetre: left 10 gives 264.58, rounded
    // to 265, and the exclusive right edge 50 gives 1322.92, rounded to 1323.
    EXPECT_EQ(h.rclFrame.left, 265) << "frame from the bounds at 96 dpi, in 0.01 mm";
    EXPECT_EQ(h.rclFrame.right, 1323);
    Canvas reference(1, 1);
    // The device size fields must match what a Canvas DC reports.
    EXPECT_EQ(h.szlDevice.cx, GetDeviceCaps(reference.Dc(), HORZRES));
    EXPECT_EQ(h.szlMillimeters.cx, GetDeviceCaps(reference.Dc(), HORZSIZE));
    ASSERT_EQ(h.nDescription, 17u) << "both strings with their NULs, and the closing NUL";
    // The description is stored as 16-bit characters, so it spans 2 * 17 = 34 bytes, which must
    // end inside the header.
    ASSERT_LE(h.offDescription + 2 * h.nDescription, h.nSize);
    EXPECT_EQ(bytes[h.offDescription], 'k');
    // 'S' is the eighth character, index 7, so it sits 14 bytes into the description.
    EXPECT_EQ(bytes[h.offDescription + 2 * 7], 'S');

    // A given frame is kept as given.
    const RECT frame{-100, -200, 3000, 4000};
    // When a frame is passed in, the header keeps it exactly instead of deriving one from the
    // bounds.
    HENHMETAFILE framed = RecordEmf(draw, &frame);
    ENHMETAHEADER f{};
    GetEnhMetaFileHeader(framed, sizeof f, &f);
    EXPECT_EQ(f.rclFrame.left, -100);
    EXPECT_EQ(f.rclFrame.bottom, 4000);
    DeleteEnhMetaFile(framed);
    DeleteEnhMetaFile(emf);
}

// Bits, copies, files and stale handles of an enhanced metafile: each route returns the same
// bytes, and each call on a deleted handle fails.
TEST(EnhMetaFile, HandlesAndFilesFollowTheirRules)
{
    HENHMETAFILE emf = RecordEmf([](HDC dc) { Rectangle(dc, 0, 0, 10, 10); }, nullptr);
    ASSERT_NE(emf, nullptr);
    const Bytes bytes = BytesOf(emf);
    Bytes small(bytes.size() - 1);
    // A buffer one byte too small gets nothing copied and a return of 0.
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(small.size()), small.data()), 0u)
        << "buffer too small";

    HENHMETAFILE copy = CopyEnhMetaFile(emf, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, emf);
    EXPECT_EQ(BytesOf(copy), bytes);
    const std::string path = TempPath("copy.emf");
    // Copying with a path writes the file and returns a handle backed by it.
    HENHMETAFILE onDisk = CopyEnhMetaFile(emf, path.c_str());
    ASSERT_NE(onDisk, nullptr);
    HENHMETAFILE read = GetEnhMetaFile(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(BytesOf(read), bytes);

    // Trailing bytes after the metafile are not part of it.
    Bytes padded = bytes;
    // With twelve extra bytes after the end, the header's own byte count decides where the
    // metafile stops, so the trimmed handle holds just the original bytes.
    padded.insert(padded.end(), 12, 0xAB);
    HENHMETAFILE trimmed = SetEnhMetaFileBits(static_cast<UINT>(padded.size()), padded.data());
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(BytesOf(trimmed), bytes);

    // Every handle, the file-backed ones included, must delete exactly once.
    for (HENHMETAFILE h : {emf, copy, onDisk, read, trimmed})
        EXPECT_TRUE(DeleteEnhMetaFile(h));
    EXPECT_FALSE(DeleteEnhMetaFile(emf)) << "already deleted";
    EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), 0u);
    ENHMETAHEADER h{};
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), 0u);
    Canvas canvas(4, 4);
    const RECT area{0, 0, 4, 4};
    EXPECT_FALSE(PlayEnhMetaFile(canvas.Dc(), emf, &area));
    EXPECT_EQ(GetEnhMetaFile(TempPath("missing.emf").c_str()), nullptr);
    EXPECT_EQ(CopyEnhMetaFile(emf, nullptr), nullptr);
    // A Canvas DC is not recording, so it cannot be closed into a metafile.
    EXPECT_EQ(CloseEnhMetaFile(canvas.Dc()), nullptr) << "not a recording DC";
    const std::string tooLong(300, 'x');
    // The 300-character second argument is the file name, longer than a path may be, so no
    // recording DC is made.
    EXPECT_EQ(CreateEnhMetaFile(nullptr, tooLong.c_str(), nullptr, nullptr), nullptr);
    // The file written by CopyEnhMetaFile stays on disk after its handle is deleted, so it is
    // removed here.
    std::filesystem::remove(path);
}

// Starts from a small handmade metafile that is accepted, then spoils one framing field per case;
// each spoilt copy must be refused.
TEST(EnhMetaFile, BytesThatAreNotAMetafileAreRefused)
{
    // A single record of type 43 with four fields, between the header and the EOF record that
    // Handmade adds.
    const Bytes good = Handmade({Rec(43, {1, 1, 5, 5})});
    ASSERT_NE(SetEnhMetaFileBits(static_cast<UINT>(good.size()), good.data()), nullptr);

    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // The handmade header is 108 bytes long, so the single record starts there and, at 8 + 4 * 4 =
    // 24 bytes, ends at 132.
    const size_t record = 108; // where the rectangle starts
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"shorter than a header", [](Bytes& b) { b.resize(87); }},
        {"cut inside a record", [&](Bytes& b) { b.resize(record + 12); }},
        {"cut before the end record", [&](Bytes& b) { b.resize(record + 24); }},
        {"not a header first", [](Bytes& b) { Put32(b, 0, 2); }},
        {"no signature", [](Bytes& b) { b[40] = 'X'; }},
        {"header size below the minimum", [](Bytes& b) { Put32(b, 4, 84); }},
        {"header size past the end", [](Bytes& b) { Put32(b, 4, 4000); }},
        {"length beyond the bytes", [](Bytes& b) { Put32(b, 48, static_cast<uint32_t>(b.size() + 4)); }},
        {"no object table", [](Bytes& b) { b[56] = 0; }},
        {"no reference size", [](Bytes& b) { Put32(b, 80, 0); }},
        {"description outside the header", [](Bytes& b) { Put32(b, 60, 40), Put32(b, 64, 100); }},
        {"record size zero", [&](Bytes& b) { Put32(b, record + 4, 0); }},
        {"record size not in words", [&](Bytes& b) { Put32(b, record + 4, 22); }},
        {"record size past the end", [&](Bytes& b) { Put32(b, record + 4, 0x7FFFFFF0); }},
        {"end record missing", [&](Bytes& b) { Put32(b, b.size() - 20, 43); }},
    };
    for (const Case& c : cases)
    {
        // Each case spoils a fresh copy of good, so no case can affect another.
        Bytes b = good;
        c.spoil(b);
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()), nullptr) << c.what;
    }
    // A nonzero size with no data must fail rather than be read.
    EXPECT_EQ(SetEnhMetaFileBits(10, nullptr), nullptr);
}

TEST(EnhMetaFile, RecordsThatDoNotHoldWhatTheySayAreSkipped)
{
    // Each case is well framed (the metafile is accepted) but one record's contents lie; playing
    // skips it, reports failure and still plays the rest. AddressSanitizer checks nothing is read
    // outside the bytes.
    struct Case
    {
        const char* what;
        Bytes record;
    };
    // A text record whose fields point the string to a place the record's bytes do not reach.
    Bytes text = Rec(84, {0, 0, 0, 0, 1, 0, 0, 10, 10, 5, 0xFFFFFF00, 0, 0, 0, 0, 0, 0});
    // Type 81, whose fields put the DIB header at 80 with 40 bytes and the bits at 120, claiming
    // 400 bytes.
    Bytes dib = Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 400, 0, 0xCC0020, 8, 8});
    // The 8-byte prefix and 18 fields end at byte 80, so 40 header bytes and 16 pixel bytes are
    // appended after them.
    dib.resize(dib.size() + 40 + 16, 0);
    // The size at offset 4 is rewritten after the resize, so the framing stays valid and only the
    // contents lie.
    Put32(dib, 4, static_cast<uint32_t>(dib.size()));
    Put32(dib, 80, 40); // BITMAPINFOHEADER: 2x2, 32 bits, but only 16 bytes of the 400 claimed
    Put32(dib, 84, 2);
    Put32(dib, 88, 2);
    // Planes and bit count share one 32-bit field: the low half is 1 plane, the high half 0x20,
    // which is 32 bits per pixel.
    Put32(dib, 92, 0x00200001);
    const Case cases[] = {
        {"select beyond the table", Rec(37, {9})},
        {"select an empty slot", Rec(37, {2})},
        {"unknown stock object", Rec(37, {0x80000000u | 99})},
        {"delete beyond the table", Rec(40, {0xFFFF})},
        {"pen into slot 0", Rec(38, {0, 0, 1, 0, 0})},
        {"polyline with more points than bytes", Rec(87, {0, 0, 10, 10, 1000, 0x00050005})},
        {"polypolygon counts that do not add up", Rec(91, {0, 0, 10, 10, 2, 3, 1, 1, 0, 0})},
        {"polypolygon count past the record", Rec(91, {0, 0, 10, 10, 0x40000000, 4, 1})},
        {"text string outside the record", text},
        {"bitmap bits shorter than its rows", dib},
        {"clip region larger than its record", Rec(75, {200, 5, 32, 1, 50, 0, 0, 0, 0, 0, 0})},
        {"restore below the start", Rec(34, {0xFFFFFFFFu})},
        {"record shorter than its fields", Rec(43, {1})},
    };
    for (const Case& c : cases)
    {
        // Each lying record is followed by records that put a brush with COLORREF 0x0000FF in slot
        // 1, select it and draw a rectangle; a device line with brush #ff0000 proves that play
        // went on past the bad record.
        const Bytes b =
            Handmade({c.record, Rec(39, {1, 0, 0x0000FF, 0}), Rec(37, {1}), Rec(43, {0, 0, 1000, 1000})});
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
        ASSERT_NE(emf, nullptr) << c.what;
        kel::testkit::RecordingDevices devices;
        Canvas canvas(20, 20);
        const RECT area{0, 0, 20, 20};
        // A skipped record makes PlayEnhMetaFile report failure even though the rest played.
        EXPECT_FALSE(PlayEnhMetaFile(canvas.Dc(), emf, &area)) << c.what;
        ASSERT_FALSE(devices.Lines().empty()) << c.what;
        // rfind at position 0 checks that the last device line starts with the rectangle.
        EXPECT_EQ(devices.Lines().back().rfind("rectangle 0,0,", 0), 0u) << c.what;
        EXPECT_NE(devices.Lines().back().find("brush #ff0000"), std::string::npos)
            << c.what << ": the records after it still play";
        DeleteEnhMetaFile(emf);
    }
}

TEST(EnhMetaFile, AnyFieldOverwrittenPlaysWithoutHarm)
{
    // A small recording with one of each kind of record; every 32-bit field in turn is set to
    // extreme values. Whatever is accepted plays without reading outside the bytes (checked by
    // AddressSanitizer) and leaves the DC as it was.
    auto draw = [](HDC dc)
    {
        HPEN pen = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
        SelectObject(dc, pen);
        SelectObject(dc, CreateHatchBrush(HS_CROSS, RGB(4, 5, 6)));
        SaveDC(dc);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 10, 10, nullptr);
        SetViewportExtEx(dc, 20, 20, nullptr);
        HRGN clip = CreateRectRgn(1, 1, 30, 30);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        const POINT pts[] = {{0, 0}, {5, 9}, {9, 0}, {2, 2}};
        const INT counts[] = {3, 1};
        PolyPolygon(dc, pts, counts, 2);
        Pie(dc, 0, 0, 9, 9, 9, 5, 0, 5);
        RestoreDC(dc, -1);
        TextOut(dc, 1, 1, "Ab", 2);
        const uint32_t pixels[2] = {0x00FF0000, 0x0000FF00};
        BITMAPINFO bmi{};
        // A 2 by 1 DIB of 32-bit pixels, matching the two values in pixels.
        bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 1, pixels, &bmi, DIB_RGB_COLORS, SRCCOPY);
        // Selecting the white brush returns the hatch brush, which is deleted at once because no
        // other handle to it was kept.
        DeleteObject(SelectObject(dc, GetStockObject(WHITE_BRUSH)));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    };
    HENHMETAFILE emf = RecordEmf(draw, nullptr);
    ASSERT_NE(emf, nullptr);
    const Bytes good = BytesOf(emf);
    DeleteEnhMetaFile(emf);

    kel::testkit::RecordingDevices devices; // what plays reaches a device
    Canvas canvas(16, 16);
    const RECT area{0, 0, 16, 16};
    int accepted = 0;
    // Every 4-byte-aligned position, header included, gets each of five extreme values in turn,
    // each time on a fresh copy.
    for (size_t at = 0; at + 4 <= good.size(); at += 4)
        for (uint32_t value : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u})
        {
            Bytes b = good;
            Put32(b, at, value);
            HENHMETAFILE spoilt = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
            // Refused copies are simply not played.
            if (!spoilt)
                continue;
            ++accepted;
            // The result is ignored because damaged records may make play fail; only what happens
            // to the canvas is checked.
            PlayEnhMetaFile(canvas.Dc(), spoilt, &area);
            DeleteEnhMetaFile(spoilt);
            // ASSERT stops at the first offset that leaves the DC changed and names that byte.
            ASSERT_EQ(GetMapMode(canvas.Dc()), MM_TEXT) << "field at byte " << at;
            // A fresh SaveDC must return 1, which shows that play left no saved state on the
            // canvas; RestoreDC then removes this probe save before the next round.
            ASSERT_EQ(SaveDC(canvas.Dc()), 1) << "field at byte " << at;
            RestoreDC(canvas.Dc(), -1);
        }
    // At least one spoilt copy must be accepted, or the loop would have checked nothing.
    EXPECT_GT(accepted, 0);
}

// For both formats, deleting a file recording DC with DeleteDC instead of closing it writes no
// file and does not affect later recordings.
TEST(GdiExtremeMetafile, DeletingAnUnclosedFileMetafileDcWritesNothing)
{
    struct Format
    {
        const char* file;
        HDC (*create)(const char* path);
        bool (*close)(HDC dc); // closes and frees the metafile; true when one came back
    };
    // One entry per format: the file name, plus adapters that make a recording DC and close it, so
    // the same steps run for WMF and EMF.
    const Format formats[] = {
        {"kel_gdi_extreme_unclosed.wmf", [](const char* path) { return CreateMetaFile(path); },
         [](HDC dc)
         {
             HMETAFILE mf = CloseMetaFile(dc);
             return mf && DeleteMetaFile(mf);
         }},
        {"kel_gdi_extreme_unclosed.emf",
         [](const char* path) { return CreateEnhMetaFile(nullptr, path, nullptr, nullptr); },
         [](HDC dc)
         {
             HENHMETAFILE emf = CloseEnhMetaFile(dc);
             return emf && DeleteEnhMetaFile(emf);
         }},
    };
    const kel::testkit::TempDir folder;
    for (const Format& f : formats)
    {
        // Each format writes into the temporary folder under its own name.
        const std::string path = (folder / f.file).string();
        HDC meta = f.create(path.c_str());
        ASSERT_NE(meta, nullptr) << f.file;
        Rectangle(meta, 0, 0, 10, 10);
        // DeleteDC disposes of the recording without closing it.
        EXPECT_TRUE(DeleteDC(meta));
        // After DeleteDC the handle no longer names a recording, so closing it gives no metafile.
        EXPECT_FALSE(f.close(meta)) << f.file;
        // A recording in memory made afterwards (which may get the same handle) writes no file.
        HDC memory = f.create(nullptr);
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(f.close(memory)) << f.file;
        // The file named by the deleted DC must still not exist after an in-memory recording has
        // closed.
        EXPECT_FALSE(std::filesystem::exists(path)) << f.file;
        // A DC closed properly still writes its file.
        meta = f.create(path.c_str());
        ASSERT_NE(meta, nullptr);
        Rectangle(meta, 0, 0, 10, 10);
        EXPECT_TRUE(f.close(meta)) << f.file;
        // Closed properly, the same path now gets its file, which is removed before the next
        // format.
        EXPECT_TRUE(std::filesystem::exists(path)) << f.file;
        std::filesystem::remove(path);
    }
}

// A stretch whose source reaches past its bitmap draws only the part inside the bitmap, onto the
// same part of the destination, and copies nothing beyond it: a 2x2 bitmap named as a 4x4 source
// onto 40x40 fills the top-left quarter; named as 16384x16384 (a few bytes that used to cost a
// gigabyte and seconds, minutes when recorded), it covers less than a pixel. A destination far
// larger than the pixels it lands on costs no more than those pixels. The same holds when the
// players play and when the recorders record it.
TEST(MetafileStretch, SourceBeyondTheBitmapIsCutToIt)
{
    struct Case
    {
        uint16_t extent;      // of the source
        uint16_t destination; // its extent
        const char* drawn;    // the pixmap line, or nullptr for nothing drawn
    };
    // For a 2x2 bitmap: a source of 2 onto 40 fills all 40x40; a source of 4 keeps only the
    // bitmap's half, 40 * 2 / 4 = 20 pixels each way; a source of 16384 gives 40 * 2 / 16384,
    // under a pixel, so nothing is drawn; a source of 2 onto 16384 is drawn only where it lands on
    // the 40x40 canvas.
    const Case cases[] = {
        {2, 40, "pixmap 0,0,40,40 40x40"},
        {4, 40, "pixmap 0,0,20,20 20x20"},
        {16384, 40, nullptr},
        {2, 16384, "pixmap 0,0,40,40 40x40"},
    };
    const uint32_t red[4] = {0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000};
    BITMAPINFO bmi{};
    // The negative height makes the DIB top-down, two rows of two 32-bit pixels.
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.extent) + " onto " + std::to_string(c.destination));
        // The same stretch as a WMF and an EMF record (top-down DIB: rows count from the top).
        WmfBuilder w;
        // A WMF stretch record: the raster operation as two words, the usage, the source extents
        // and origin, then the destination extents and origin; each pair of extents is equal, so
        // their order within the pair does not matter.
        std::vector<uint16_t> params = {0x0020, 0x00CC,        DIB_RGB_COLORS, c.extent, c.extent, 0,
                                        0,      c.destination, c.destination,  0,        0};
        // Each 32-bit field of the bitmap header goes in as two 16-bit parameters, low half first.
        for (int i = 0; i < 10; ++i) // the header's ten 32-bit fields
        {
            uint32_t field = 0;
            std::memcpy(&field, reinterpret_cast<const uint8_t*>(&bmi.bmiHeader) + 4 * i, 4);
            params.push_back(static_cast<uint16_t>(field));
            params.push_back(static_cast<uint16_t>(field >> 16));
        }
        for (uint32_t pixel : red)
            params.insert(params.end(), {static_cast<uint16_t>(pixel), static_cast<uint16_t>(pixel >> 16)});
        w.Record(0x0F43, params);
        const Bytes wmf = w.Bytes();
        // EMR_STRETCHDIBITS fields: bounds 0,0,40,40, destination origin, source origin, source
        // extent, the DIB header at byte 80 with 40 bytes, bits at 120 with 16 bytes, usage,
        // raster operation and destination extent.
        std::vector<uint32_t> fields = {0,
                                        0,
                                        40,
                                        40,
                                        0,
                                        0,
                                        0,
                                        0,
                                        c.extent,
                                        c.extent,
                                        80,
                                        40,
                                        120,
                                        16,
                                        DIB_RGB_COLORS,
                                        SRCCOPY,
                                        c.destination,
                                        c.destination};
        for (int i = 0; i < 10; ++i)
        {
            uint32_t field = 0;
            std::memcpy(&field, reinterpret_cast<const uint8_t*>(&bmi.bmiHeader) + 4 * i, 4);
            fields.push_back(field);
        }
        // The four pixels follow the header, 16 bytes, as the fields above state.
        fields.insert(fields.end(), std::begin(red), std::end(red));
        const Bytes emf = Handmade({Rec(81, fields)}) /* EMR_STRETCHDIBITS */;

        // Played as they are, and recorded by either recorder first.
        const std::function<void(HDC)> draws[] = {
            [&](HDC dc)
            {
                HMETAFILE hmf = SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data());
                ASSERT_NE(hmf, nullptr);
                EXPECT_TRUE(PlayMetaFile(dc, hmf));
                DeleteMetaFile(hmf);
            },
            [&](HDC dc)
            {
                HENHMETAFILE e = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
                ASSERT_NE(e, nullptr);
                const RECT area{0, 0, 40, 40};
                EXPECT_TRUE(PlayEnhMetaFile(dc, e, &area));
                DeleteEnhMetaFile(e);
            },
            [&](HDC dc)
            {
                HDC recorder = CreateMetaFile(nullptr);
                StretchDIBits(recorder, 0, 0, c.destination, c.destination, 0, 0, c.extent, c.extent, red,
                              &bmi, DIB_RGB_COLORS, SRCCOPY);
                HMETAFILE hmf = CloseMetaFile(recorder);
                // The recorded WMF stays under 256 bytes, so the recorder did not write out a
                // bitmap the size of the source or destination extent.
                EXPECT_LT(BitsOf(hmf).size(), 256u);
                EXPECT_TRUE(PlayMetaFile(dc, hmf));
                DeleteMetaFile(hmf);
            },
            [&](HDC dc)
            {
                // A frame of 40 by 40 pixels, so the recording plays back onto the same area.
                const RECT frame = Frame(40, 40);
                HENHMETAFILE e = RecordEmf(
                    [&](HDC recorder)
                    {
                        StretchDIBits(recorder, 0, 0, c.destination, c.destination, 0, 0, c.extent, c.extent,
                                      red, &bmi, DIB_RGB_COLORS, SRCCOPY);
                    },
                    &frame);
                // The same size limit for the EMF recorder, with 512 bytes allowed.
                EXPECT_LT(BytesOf(e).size(), 512u);
                const RECT area{0, 0, 40, 40};
                EXPECT_TRUE(PlayEnhMetaFile(dc, e, &area));
                DeleteEnhMetaFile(e);
            },
        };
        const char* const ways[] = {"WMF played", "EMF played", "WMF recorded", "EMF recorded"};
        for (size_t way = 0; way < std::size(draws); ++way)
        {
            SCOPED_TRACE(ways[way]);
            kel::testkit::RecordingDevices devices;
            Canvas canvas(40, 40);
            draws[way](canvas.Dc());
            // Only pixmap lines are compared; all other device lines are ignored.
            std::vector<std::string> pixmaps;
            for (const std::string& line : devices.Lines())
                if (line.rfind("pixmap ", 0) == 0)
                    pixmaps.push_back(line);
            // Expects exactly one pixmap with the given rectangle and size, or none at all.
            if (c.drawn)
                EXPECT_EQ(pixmaps, std::vector<std::string>{c.drawn});
            else
                EXPECT_EQ(pixmaps, std::vector<std::string>{});
        }
    }
}

// A stretch whose source is far larger than its bitmap covers less than a pixel: played into a
// recorder it records nothing, so the recording plays back whole wherever the copy was placed (a
// copy of no pixels far off once set the recording's bounds and was refused by the player).
TEST(MetafileStretch, ACopyCutToNothingRecordsNothingAndTheRecordingPlays)
{
    // EMR_STRETCHDIBITS: bounds, destination origin (far down), source origin and extent, where the
    // DIB is, usage, raster op and destination extent; then a red 1x1 DIB.
    std::vector<uint32_t> fields = {0,     0,  15, 15,  0, 1 << 26,        0,       0,  16384,
                                    16384, 80, 40, 120, 4, DIB_RGB_COLORS, SRCCOPY, 16, 16};
    // The DIB: a 40-byte header for a 1x1 image, with 1 plane and 32 bits packed into one field,
    // uncompressed, 4 bytes of bits, then one red pixel.
    const uint32_t dib[] = {40, 1, 1, 1 | 32 << 16, BI_RGB, 4, 0, 0, 0, 0, 0x00FF0000};
    // Appended after the 18 fields, so the header starts at byte 80 and the pixel at 120, matching
    // the offsets in fields.
    fields.insert(fields.end(), std::begin(dib), std::end(dib));
    const Bytes emf = Handmade({Rec(81, fields)});
    HENHMETAFILE picture = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
    ASSERT_NE(picture, nullptr);
    // The area the picture plays into, used both while recording and when the recording is played
    // back.
    const RECT area{0, 0, 48, 32};

    Canvas reference(1, 1);
    // An enhanced recorder, with a Canvas as its reference DC, records what playing picture does.
    HDC recorder = CreateEnhMetaFile(reference.Dc(), nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(PlayEnhMetaFile(recorder, picture, &area));
    HENHMETAFILE recorded = CloseEnhMetaFile(recorder);
    const Bytes bytes = BytesOf(recorded);
    DeleteEnhMetaFile(recorded);
    // Walks from the end of the header, whose size is at byte 4, one record at a time; no record
    // of type 81 may appear.
    for (size_t at = Get32(bytes, 4); at + 8 <= bytes.size(); at += Get32(bytes, at + 4))
        EXPECT_NE(Get32(bytes, at), 81u) << "a copy of no pixels recorded at byte " << at;
    // The recording must be accepted and must play onto a real canvas.
    HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(again, nullptr);
    Canvas canvas(48, 32);
    EXPECT_TRUE(PlayEnhMetaFile(canvas.Dc(), again, &area));
    DeleteEnhMetaFile(again);

    // The WMF recorder gets the same picture, and its recording must play too.
    HDC wmf = CreateMetaFile(nullptr);
    EXPECT_TRUE(PlayEnhMetaFile(wmf, picture, &area));
    HMETAFILE hmf = CloseMetaFile(wmf);
    EXPECT_TRUE(PlayMetaFile(canvas.Dc(), hmf));
    DeleteMetaFile(hmf);
    DeleteEnhMetaFile(picture);
}

} // namespace
