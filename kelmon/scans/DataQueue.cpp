#include "scans/DataQueue.h"

#include <cmath>

namespace
{

// Significant digits of a row's time: the stream's default six up to 999.999 s, then enough to
// keep the milliseconds, so a log running for days neither repeats times nor turns to exponents
// (1e+06) once the elapsed seconds outgrow six digits.
std::streamsize TimeDigits(float seconds)
{
    std::streamsize digits = 3;
    for (double whole = std::fabs(static_cast<double>(seconds)); whole >= 1.0 && digits < 17; whole /= 10)
        ++digits;
    return digits > 6 ? digits : 6;
}

} // namespace

CDataQueue::CDataQueue()
{
    m_bEnabled = 1;
}

CDataQueue::~CDataQueue()
{
    // The work cycle is this class's: end the thread while it still exists.
    StopThread();
}

void CDataQueue::Push(const Batch& batch)
{
    if (!m_bEnabled)
        return;
    // The writer empties the queue in every cycle; rows handed over before Start wait in it for
    // the first one.
    WaitUntilIdle();
    m_queue.insert(m_queue.end(), batch.begin(), batch.end());
    if (m_hThread)
        Kick();
}

BOOL CDataQueue::HandOff(Batch& pending)
{
    if (!m_bEnabled || pending.size() < kBatchRows || !IsIdle())
        return FALSE;
    Push(pending);
    pending.clear();
    return TRUE;
}

void CDataQueue::Finish(Batch& pending)
{
    if (!m_bEnabled)
        return;
    if (!pending.empty())
        Push(pending);
    pending.clear();
    Stop();
}

void CDataQueue::Drain()
{
    try
    {
        if (m_pStream)
        {
            std::ostream& out = *m_pStream;
            for (const Row& row : m_queue)
            {
                if (!row.empty())
                {
                    const std::streamsize precision = out.precision(TimeDigits(row.front().first));
                    out << row.front().first << ' ';
                    out.precision(precision);
                }
                for (const auto& pair : row)
                    out << pair.second << ' ';
                out << std::endl;
                if (!out)
                    break;
                m_wholeLength = static_cast<long long>(out.tellp());
            }
            if (!out)
                m_bFailed = true;
        }
    }
    catch (...)
    {
        // A failing write loses this cycle's rows only; the writer stays alive.
        m_bFailed = true;
    }
    m_queue.clear();
}
