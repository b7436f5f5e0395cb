// Wave files: what the reader accepts and refuses, and PlaySound's sound slot playing them through
// wave-out (recorded): once and waited for, looping until stopped, replaced by the next sound.
#include <windows.h>

#include "testkit/FakeClock.h"
#include "testkit/RecordingWaveSink.h"
#include "testkit/TempDir.h"
#include "win32/kobject.h"
#include "win32/wavefile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<BYTE>;

// Appends the low n bytes of v, least significant first; for example, Put(b, 0x0102, 2) pushes
// 0x02 and then 0x01.
void Put(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Writes the four-byte id, a size, the body and a pad byte. The default claimed value of
// 0xFFFFFFFF means the body's real size is written; any other value is written as the size
// instead.
void Chunk(Bytes& b, const char* id, const Bytes& body, uint32_t claimed = 0xFFFFFFFF)
{
    b.insert(b.end(), id, id + 4);
    Put(b, claimed == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : claimed, 4);
    b.insert(b.end(), body.begin(), body.end());
    // An odd body is followed by a zero pad byte that its size does not count. The 5-byte LIST
    // body below takes 6 bytes, and the reader has to step over both.
    if (body.size() & 1)
        b.push_back(0);
}

// Builds a 16-byte fmt body whose byte rate and block align are derived from the other fields. For
// 22050 Hz, 2 channels and 16 bits, the byte rate is 22050*2*16/8 = 88200 and the block align is
// 4.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes f;
    Put(f, tag, 2);
    Put(f, channels, 2);
    Put(f, rate, 4);
    Put(f, rate * channels * bits / 8, 4);
    Put(f, channels * bits / 8, 2);
    Put(f, bits, 2);
    return f;
}

Bytes Riff(const Bytes& chunks)
{
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the WAVE tag and the chunks, but not the 8 bytes of "RIFF" and this
    // size field.
    Put(b, static_cast<uint32_t>(4 + chunks.size()), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

// Sample i holds i truncated to a byte, so a played buffer can be compared byte by byte. At 11025
// Hz, n samples last n/11.025 ms.
Bytes Mono8(size_t samples)
{
    Bytes chunks;
    Chunk(chunks, "fmt ", Format(1, 1, 11025, 8));
    Bytes data(samples);
    for (size_t i = 0; i < samples; ++i)
        data[i] = static_cast<BYTE>(i);
    Chunk(chunks, "data", data);
    return Riff(chunks);
}

TEST(WaveFile, ReadsPcmAndRefusesWhatItCannotTrust)
{
    Bytes stereo;
    Chunk(stereo, "fmt ", Format(1, 2, 22050, 16));
    Chunk(stereo, "LIST", Bytes(5, 'x')); // skipped, with its pad byte
    Chunk(stereo, "data", Bytes(10, 1));  // 2.5 frames: the whole ones are kept
    Bytes cut = Mono8(100);
    // Cutting the last 10 bytes leaves the data header claiming 100 bytes with only 90 after it.
    cut.erase(cut.end() - 10, cut.end());
    Bytes floats, dataFirst, noData;
    Chunk(floats, "fmt ", Format(3, 1, 11025, 32));
    Chunk(floats, "data", Bytes(8));
    Chunk(dataFirst, "data", Bytes(8));
    Chunk(dataFirst, "fmt ", Format(1, 1, 11025, 8));
    Chunk(noData, "fmt ", Format(1, 1, 11025, 8));
    // The samples field counts bytes. The stereo case keeps 2 whole frames of 4 bytes, which is 8.
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool ok;
        size_t samples;
        const char* error;
    } cases[] = {
        {"8-bit mono", Mono8(100), true, 100, ""},
        {"16-bit stereo after another chunk", Riff(stereo), true, 8, ""},
        {"a data chunk cut short", cut, false, 0, "a chunk runs past the end of the file"},
        {"not RIFF", Bytes(40, 'x'), false, 0, "not a RIFF WAVE file"},
        {"float samples", Riff(floats), false, 0, "the samples are not PCM that can be played"},
        {"data before format", Riff(dataFirst), false, 0, "the data come before their format"},
        {"no data", Riff(noData), false, 0, "no data chunk"},
    };
    for (const Case& c : cases)
    {
        kel::WaveFile wave;
        std::string error;
        EXPECT_EQ(kel::ParseWave(c.bytes.data(), c.bytes.size(), wave, &error), c.ok) << c.what;
        // The error string is checked on success too, so a good parse must leave it empty.
        EXPECT_EQ(error, c.error) << c.what;
        if (c.ok)
        {
            EXPECT_EQ(wave.samples.size(), c.samples) << c.what;
        }
    }
}

class WaveSound : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (m_dir.path() / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Stopping the sound here keeps a looping sound from outliving its test and reaching the next
    // test's sink.
    void TearDown() override { kel::StopWaveSound(); }
    // Waits (real time, bounded) until the sink holds `count` buffers.
    bool BuffersReach(size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_sink.BufferCount() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Overshooting the count also returns false, so an extra buffer fails the check.
        return m_sink.BufferCount() == count;
    }

    kel::testkit::TempDir m_dir{"kel-wave-"};
    kel::testkit::RecordingWaveSink m_sink;
};

TEST_F(WaveSound, ASoundPlaysOnceOrLoopsUntilStopped)
{
    // 551 samples at 11025 Hz play for 49.98 ms.
    const std::string beep = Write("beep.wav", Mono8(551)); // 50 ms
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(kel::PlayWaveSound({beep, nullptr, SND_SYNC}));
    // The bound is 49 rather than 50 because the sound is just under 50 ms long.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49)) << "waited for";
    ASSERT_EQ(m_sink.BufferCount(), 1u);
    Bytes samples(551);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<BYTE>(i);
    EXPECT_EQ(m_sink.Buffers()[0].samples, samples);

    // Looping, on the fake clock: the sound goes out again each time it has played, with a copy
    // queued behind the one playing, so the rounds follow each other without a pause.
    m_sink.Clear();
    kel::testkit::FakeClock clock;
    // The count is taken before playing, so the waits below are counted from it: one by the player
    // and one by the device.
    const size_t idle = kel::SettledWaitCount();
    ASSERT_TRUE(kel::PlayWaveSound({beep, nullptr, SND_ASYNC | SND_LOOP}));
    // The two buffers are the round playing and its copy queued behind it.
    ASSERT_TRUE(BuffersReach(2));
    for (size_t played = 3; played <= 4; ++played)
    {
        // The player waits for its buffers and the device for a buffer's end: time may move.
        ASSERT_TRUE(kel::testkit::WaitForSettledWaits(idle + 2));
        // 50 ms covers one 49.98 ms round, so exactly one more copy goes out.
        clock.Advance(50);
        ASSERT_TRUE(BuffersReach(played)) << "looping";
    }
    // An empty name with no flags stops whatever the sound slot is playing.
    ASSERT_TRUE(kel::PlayWaveSound({"", nullptr, 0})); // stop: its player has ended when it returns
    EXPECT_EQ(m_sink.BufferCount(), 4u);
    clock.Advance(500);
    EXPECT_EQ(m_sink.BufferCount(), 4u) << "stopped";
    EXPECT_GE(m_sink.Resets(), 1);
    const auto rounds = m_sink.Buffers();
    // Round 0 follows the device's open, so only the later rounds must show no pause.
    for (size_t i = 1; i < rounds.size(); ++i)
        EXPECT_EQ(rounds[i].idleNs, 0) << "round " << i;
}

TEST_F(WaveSound, OnlyReadableWaveFilesPlay)
{
    EXPECT_FALSE(kel::PlayWaveSound({(m_dir.path() / "missing.wav").string(), nullptr, SND_ASYNC}));
    EXPECT_FALSE(kel::PlayWaveSound({Write("text.wav", Bytes(64, 'a')), nullptr, SND_ASYNC}));
    // A resource request made with a made-up module handle is refused as well. Not one of these
    // three attempts opens a device.
    EXPECT_FALSE(kel::PlayWaveSound({"#5", reinterpret_cast<HMODULE>(1), SND_RESOURCE}));
    EXPECT_EQ(m_sink.DevicesOpened(), 0);
}

} // namespace
