// Sound through Qt Multimedia: the wave-out devices' sink (a push-mode QAudioSink), which PlaySound's
// wave files play through as well. Qt's audio objects want a thread with an event loop; they live
// on an audio thread of the backend, and every call reaches them as a queued call there, so the
// wave-out players on their own threads may all play.
#include "win32/wavedevice.h"
#include "win32/wavefile.h"

#include <QtCore/QByteArray>
#include <QtCore/QThread>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QMediaDevices>

#include <memory>
#include <mutex>

namespace kel::qt
{
namespace
{

// The audio thread and an object that lives on it, to queue calls to.
struct AudioThread
{
    QThread thread;
    QObject* context = nullptr;
};

std::mutex g_lock;
AudioThread* g_audio = nullptr;

QObject* Context()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_audio)
    {
        g_audio = new AudioThread;
        g_audio->thread.setObjectName(QStringLiteral("kel audio"));
        g_audio->thread.start();
        g_audio->context = new QObject;
        g_audio->context->moveToThread(&g_audio->thread);
    }
    return g_audio->context;
}

template <class F> void RunThere(F&& job)
{
    QMetaObject::invokeMethod(Context(), std::forward<F>(job), Qt::BlockingQueuedConnection);
}

template <class F> void QueueThere(F&& job)
{
    QMetaObject::invokeMethod(Context(), std::forward<F>(job), Qt::QueuedConnection);
}

class QtWaveSink : public kel::WaveSink
{
public:
    // A sink on the default output, or nullptr when there is none or it cannot play the format
    // (the device then plays silently, at the same rate).
    static std::unique_ptr<kel::WaveSink> Create(const WAVEFORMATEX& f)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleRate(static_cast<int>(f.nSamplesPerSec));
        format.setChannelCount(f.nChannels);
        format.setSampleFormat(f.wBitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return nullptr;
        auto sink = std::make_unique<QtWaveSink>(f);
        QtWaveSink* raw = sink.get();
        // Half a second asked for; the server keeps part of it (about a quarter second) ahead of
        // what it plays: how late the sound comes out, and how long this side may be held up on a
        // busy machine before the stream runs dry.
        const qsizetype room = static_cast<qsizetype>(f.nAvgBytesPerSec / 2);
        RunThere(
            [raw, device, format, room]
            {
                raw->m_sink = new QAudioSink(device, format);
                raw->m_sink->setBufferSize(room);
                raw->m_io = raw->m_sink->start();
            });
        if (!raw->m_io)
            return nullptr;
        return sink;
    }

    explicit QtWaveSink(const WAVEFORMATEX& f)
        : m_bytesPerSecond(f.nAvgBytesPerSec), m_blockAlign(f.nBlockAlign),
          m_silence(static_cast<char>(f.wBitsPerSample == 8 ? 0x80 : 0))
    {
    }

    ~QtWaveSink() override
    {
        QAudioSink* sink = m_sink;
        if (sink)
            RunThere(
                [sink]
                {
                    sink->stop();
                    delete sink;
                });
    }

    void Play(const BYTE* data, size_t bytes, int64_t idleNs) override
    {
        QByteArray samples(reinterpret_cast<const char*>(data), static_cast<qsizetype>(bytes));
        QueueThere(
            [this, samples, idleNs]
            {
                if (!m_io)
                    return;
                // A stream that ran dry although the device had more (this thread came late, on a
                // busy machine) waits for its whole lead again, as after a long pause.
                const bool dry = m_sink->state() == QAudio::IdleState;
                m_io->write(Silence(dry ? kIdleSinceOpen : idleNs));
                m_io->write(samples);
            });
    }

    void Reset() override
    {
        QueueThere(
            [this]
            {
                m_sink->reset();
                m_io = m_sink->start();
            });
    }

private:
    // What stands for the time the device had nothing to play. The server plays a stream only
    // while it holds the part it keeps ahead, and once the stream ran dry it waits for that much
    // again: a short buffer now and then would wait, silent, for later ones to pile up, and sound
    // late and all at once. So the pause goes to the server as silence, up to the part kept ahead:
    // a buffer sounds as long after the one before as the device played it, and one after a
    // longer pause at once.
    QByteArray Silence(int64_t idleNs) const
    {
        const qsizetype ahead = m_sink->bufferSize();
        const double seconds = static_cast<double>(idleNs) * 1e-9;
        qsizetype bytes = seconds * m_bytesPerSecond >= static_cast<double>(ahead)
                              ? ahead
                              : static_cast<qsizetype>(seconds * m_bytesPerSecond);
        bytes -= bytes % m_blockAlign;
        return QByteArray(bytes, m_silence);
    }

    const double m_bytesPerSecond;
    const qsizetype m_blockAlign;
    const char m_silence;
    // Touched on the audio thread only (after Create).
    QAudioSink* m_sink = nullptr;
    QIODevice* m_io = nullptr;
};

} // namespace

void InstallAudio()
{
    kel::SetWaveSinkFactory(QtWaveSink::Create);
    kel::SetSoundHandler(kel::PlayWaveSound);
}

void RemoveAudio()
{
    kel::SetSoundHandler({});
    kel::StopWaveSound();
    kel::SetWaveSinkFactory({});
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_audio)
        return;
    QMetaObject::invokeMethod(
        g_audio->context, [] { delete g_audio->context; }, Qt::BlockingQueuedConnection);
    g_audio->thread.quit();
    g_audio->thread.wait();
    delete g_audio;
    g_audio = nullptr;
}

} // namespace kel::qt
