#include "comm/Comm.h"

#include "HeadSettings.h"
#include "mfc/ModuleState.h"
#include "res/resource.h"
#include "win32/prompt.h"
#include "win32/trace.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr DWORD kRxQueueSize = 10000;
constexpr DWORD kTxQueueSize = 256;
constexpr int kMaxLine = 100; // bytes of one reply; the caller's buffer holds one more
constexpr DWORD kLongTimeoutMs = 3000;
// The transmit queue's count raises no event: WaitTransmitDone looks at it again at this period.
constexpr DWORD kDrainPollMs = 10;
// Events that wake the status thread: received character, event character, CTS, DSR, carrier.
constexpr DWORD kStatusEvents = EV_RXCHAR | EV_RXFLAG | EV_CTS | EV_DSR | EV_RLSD;
constexpr DWORD kLineChanges = EV_CTS | EV_DSR | EV_RLSD;

// With the head trace area on, the head traffic goes to stderr ("[head] COM3 > RDA\r\n"): the
// first thing to look at when a head misbehaves in the field.
void TraceBytes(int port, const char* direction, const void* data, int n)
{
    if (!kel::TraceOn(kel::TraceArea::Head))
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    for (int i = 0; i < n; ++i)
    {
        const unsigned char c = bytes[i];
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\\')
            text += "\\\\"; // a backslash in a trace always begins an escape
        else if (c < 32 || c >= 127)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
        else
            text += char(c);
    }
    kel::TraceOut(kel::TraceArea::Head, "COM%d %s %s", port + 1, direction, text.c_str());
}

// The identification reply: "ZOL", the maker and model, firmware and serial number, 17 characters
// at least. Bytes before it on its line are the rest of something else (a point).
constexpr size_t kIdMinLength = 17;
constexpr size_t kLongestLine = 256;

bool EndsWithIdentification(const std::string& line, const std::string& known)
{
    if (!known.empty())
        return line.size() >= known.size() &&
               line.compare(line.size() - known.size(), known.size(), known) == 0;
    const size_t at = line.find("ZOL");
    return at != std::string::npos && line.size() - at >= kIdMinLength;
}

void StopBox(LPCTSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

void StopBox(UINT id)
{
    AfxMessageBox(id, MB_OK | MB_ICONSTOP);
}

// A plain box without an icon, captioned with the program's name.
void PlainBox(LPCTSTR text)
{
    const CString caption = IHeadSettings::Current().GetAppName();
    ::MessageBox(nullptr, text, caption, MB_OK);
}
} // namespace

IMPLEMENT_SERIAL(CComm, CObject, 1)

namespace
{
std::atomic<ILineWait*> g_lineWait{nullptr};
} // namespace

// =============================================================================================
// CCommPort

CCommPort::CCommPort(UINT port, DWORD rxQueueSize, DWORD txQueueSize)
    : CWin32Port(port, rxQueueSize, txQueueSize), m_hEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
}

CCommPort::~CCommPort()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

int CCommPort::Idle()
{
    return IsAborted() || WaitForSingleObject(m_hEvent, 0) == WAIT_OBJECT_0 ? COMM_USER_ABORT : 1;
}

void CCommPort::MarkGone()
{
    if (m_hEvent)
        SetEvent(m_hEvent);
}

DWORD CCommPort::Block(DWORD count, const HANDLE* handles, DWORD ms)
{
    // A line that went ends the wait as a cancel does: nobody waits for an answer on it (its reads
    // then fail at once instead of waiting out their time-outs).
    HANDLE all[MAXIMUM_WAIT_OBJECTS];
    if (m_hEvent && count < MAXIMUM_WAIT_OBJECTS)
    {
        for (DWORD i = 0; i < count; ++i)
            all[i] = handles[i];
        all[count] = m_hEvent;
        const DWORD result = Wait(count + 1, all, ms);
        return result == WAIT_OBJECT_0 + count ? WAIT_ABANDONED_0 + count : result;
    }
    return Wait(count, handles, ms);
}

DWORD CCommPort::Wait(DWORD count, const HANDLE* handles, DWORD ms)
{
    ILineWait* wait = g_lineWait.load();
    if (!wait || !wait->Dispatches())
        return CWin32Port::Block(count, handles, ms);
    if (kel::TraceOn(kel::TraceArea::Head) && m_dispatching == 0)
        kel::TraceOut(kel::TraceArea::Head,
                      "COM%u waits %lu ms on the user-interface thread, dispatching its messages",
                      GetPortNumber() + 1, static_cast<unsigned long>(ms));
    ++m_dispatching;
    const DWORD result = wait->Wait(count, handles, ms);
    --m_dispatching;
    return result;
}

// =============================================================================================
// CComm

CComm::CComm()
    : m_baudRate(28800), m_portNumber(1), m_ignoreDsr(0),
      m_hCommEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_lastEventBits(0), m_dsrSeen(-1),
      m_dropped(0), m_told(0)
{
}

CComm::~CComm()
{
    m_pStream.reset();
    m_pPort.reset();
    if (m_hCommEvent)
        CloseHandle(m_hCommEvent);
    if (m_hCancel)
        CloseHandle(m_hCancel);
}

void CComm::SetLineWait(ILineWait* wait)
{
    g_lineWait = wait;
}

void CComm::SetCancelEvent(HANDLE event)
{
    if (m_hCancel)
        CloseHandle(m_hCancel);
    m_hCancel = nullptr;
    if (event)
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &m_hCancel, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    if (m_pPort)
        m_pPort->SetAbortEvent(m_hCancel);
}

BOOL CComm::IsCancelled() const
{
    return m_hCancel && WaitForSingleObject(m_hCancel, 0) == WAIT_OBJECT_0;
}

void CComm::Serialize(CArchive&) {}

int CComm::Open(int port, BOOL quiet)
{
    if (IHeadSettings::Current().GetInt("Dangerous", "Disable DSR", 0) == 1)
        m_ignoreDsr = 1;
    m_portNumber = port;

    // A second Open gives up the old line first.
    m_pStream.reset();
    m_pPort.reset();
    m_dsrSeen = -1;
    m_pPort = std::make_unique<CCommPort>(UINT(port), kRxQueueSize, kTxQueueSize);
    m_pPort->SetAbortEvent(m_hCancel);
    m_pStream = std::make_unique<CSerialStream>(m_pPort.get());

    BYTE flags[2];
    int code = m_pStream->GetStatus(flags);
    if (code != 0 && quiet)
        return code;
    if (code != 0)
    {
        CString text("Error Opening Com Port!\n");
        text += CommErrorText(code);
        // A system error alone does not help on Linux: name the device and the cause too.
        const std::string detail = kel::LastCommErrorDetail();
        if (code == COMM_GENERAL_ERROR && !detail.empty())
        {
            text += "\n";
            text += detail.c_str();
        }
        StopBox(text);
        return code;
    }
    code = m_pStream->SetHandshake(COMM_HS_RTS, COMM_HS_CTS);
    if (code != 0)
    {
        CString text;
        text.Format("Error Setting RTS/CTS handshake lines! Error=%d", code);
        StopBox(text);
        return code;
    }
    // A line at the wrong speed is not usable: report the failure (SetBaudRate showed it).
    code = SetBaudRate(m_baudRate);
    // Whatever the port holds from before (a reply the last user of the port gave up on) is no
    // answer to anything asked on this line.
    m_pStream->PurgeInput();
    m_owedIds = 0;
    m_owedOther = false;
    m_lastCommand.clear();
    m_idReply.clear();
    m_resyncLine.clear();
    m_unasked = false;
    return code;
}

int CComm::CheckStatus()
{
    if (IsCancelled())
        return 0;
    if (!m_pStream)
    {
        StopBox(IDS_COMM_NOT_OPEN);
        return 0;
    }
    BYTE flags[2];
    int code = m_pStream->GetStatus(flags);
    if (code == 0)
        return 1;
    StopBox(CommErrorText(code));
    return 0;
}

int CComm::Send(const char* command)
{
    m_unasked = false;
    if (!CheckStatus() || !command)
        return 0;
    // While only identifications are owed, asking for one again takes whichever comes first.
    const bool identify = std::strcmp(command, "ID?") == 0;
    if (IsOutOfStep() && !(identify && !m_owedOther) && !Resync())
    {
        m_unasked = true;
        return 0;
    }
    return Write(command);
}

int CComm::SendAtOnce(const char* command)
{
    if (!CheckStatus() || !command)
        return 0;
    return Write(command);
}

int CComm::Write(const char* command)
{
    // All of it or nothing: half a command would run into the next one at the head.
    const std::string text = std::string(command) + "\r\n";
    const int wanted = int(text.size());
    const bool room = int(kTxQueueSize) - m_pStream->TxBytesWaiting() >= wanted;
    const int written = room ? m_pStream->WriteBytes(text.data(), wanted) : 0;
    if (!room)
        m_pPort->RecordError(COMM_BUFFER_FULL);
    m_lastCommand = command;
    TraceBytes(m_portNumber, ">", text.data(), written > 0 ? written : 0);
    if (written < wanted)
    {
        // The head would see half a command: say so now rather than at the next call.
        CheckStatus();
        return 0;
    }
    return 1;
}

void CComm::NoteLine(const char* line, int count)
{
    std::string text(line, size_t(count));
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    const size_t at = text.find("ZOL");
    if (m_lastCommand == "ID?" && EndsWithIdentification(text, std::string()))
        m_idReply = text.substr(at);
}

void CComm::NoteGivenUp()
{
    if (m_lastCommand == "ID?")
        ++m_owedIds;
    else
        m_owedOther = true;
}

void CComm::Abandon()
{
    m_owedOther = true;
}

int CComm::TakeUnasked()
{
    // Nothing was asked, so nothing is owed for it; the question that did not come back is
    // counted already.
    const bool unasked = m_unasked;
    m_unasked = false;
    return unasked ? 1 : 0;
}

int CComm::Resync()
{
    // The head answers in order: everything still owed comes before the answer to the question
    // asked now, however late. That answer must not look like anything owed: an identification
    // unless only identifications are owed (then a status byte, which is none). Identifications
    // still owed come before it and are counted.
    const bool byId = m_owedOther;
    const char* question = byId ? "ID?" : "ER?";
    int idsLeft = m_owedIds + 1;
    int idsSeen = 0;
    const DWORD start = GetTickCount();
    int dropped = 0;
    bool found = false;
    if (Write(question))
    {
        // A line the last resynchronising was reading when its wait ended goes on here: its first
        // bytes are gone from the port, and an identification cut in two would otherwise be
        // counted as owed for ever.
        std::string& line = m_resyncLine;
        BYTE buffer[257]; // a read ends its bytes with a NUL
        while (!found && !IsCancelled() && !m_dropped)
        {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= kResyncWaitMs)
                break;
            int n = 0;
            const int waiting = m_pStream->BytesWaiting();
            if (waiting > 0)
                n = m_pStream->ReadBytes(buffer, waiting < 256 ? waiting : 256, 0);
            else
            {
                const int c = m_pStream->ReadChar(kResyncWaitMs - elapsed);
                if (c == COMM_TIMEOUT)
                    continue;
                buffer[0] = BYTE(c);
                n = c < 0 ? c : 1;
            }
            if (n < 0)
                break;
            for (int i = 0; i < n; ++i)
            {
                if (found || buffer[i] != '\r')
                {
                    // Bytes after the answer answer nothing asked either.
                    ++dropped;
                    if (found)
                        continue;
                    // Only the end of a long run of points can hold the answer.
                    if (line.size() >= kLongestLine)
                        line.erase(0, line.size() - kLongestLine / 2);
                    line += char(buffer[i]);
                    continue;
                }
                const bool id = EndsWithIdentification(line, m_idReply);
                if (byId ? id && --idsLeft == 0 : !id)
                {
                    // The answer itself is not counted as dropped; bytes before it on its line are.
                    const size_t answer = !id                 ? line.size()
                                          : m_idReply.empty() ? line.size() - line.find("ZOL")
                                                              : m_idReply.size();
                    dropped -= int(answer);
                    found = true;
                }
                else
                {
                    ++dropped;
                    if (id)
                        ++idsSeen;
                }
                line.clear();
            }
        }
    }
    BYTE flags[2];
    m_pStream->GetStatus(flags);
    if (kel::TraceOn(kel::TraceArea::Head))
        kel::TraceOut(kel::TraceArea::Head, "COM%d %s: %d bytes dropped before the answer to %s (%lu ms)",
                      m_portNumber + 1, found ? "in step again" : "still out of step", dropped, question,
                      static_cast<unsigned long>(GetTickCount() - start));
    if (found)
    {
        m_resyncLine.clear();
        m_owedIds = 0;
        m_owedOther = false;
        return 1;
    }
    // The question's answer is owed now as well.
    if (byId)
        m_owedIds = idsLeft;
    else
    {
        m_owedIds = m_owedIds > idsSeen ? m_owedIds - idsSeen : 0;
        m_owedOther = true;
    }
    return 0;
}

int CComm::ReadLine(char* buffer, DWORD timeoutMs)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    if (TakeUnasked())
        return 0;
    if (!CheckStatus())
    {
        NoteGivenUp();
        return 0;
    }
    int count = m_pStream->ReadLine(buffer, kMaxLine, 13, timeoutMs);
    if (count > 0)
    {
        TraceBytes(m_portNumber, "<", buffer, count);
        NoteLine(buffer, count);
        return count;
    }
    NoteGivenUp();
    BYTE flags[2];
    m_pStream->GetStatus(flags);
    return 0;
}

int CComm::ReadLineKeepStatus(char* buffer, DWORD timeoutMs)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    if (!m_pStream)
    {
        StopBox(IDS_COMM_NOT_OPEN);
        return 0;
    }
    if (TakeUnasked())
        return 0;
    int count = m_pStream->ReadLine(buffer, kMaxLine, 13, timeoutMs);
    if (count <= 0)
    {
        NoteGivenUp();
        return 0;
    }
    TraceBytes(m_portNumber, "<", buffer, count);
    NoteLine(buffer, count);
    return count;
}

int CComm::ReadLong(LONG* value)
{
    if (value)
        *value = 0;
    if (!value || TakeUnasked())
        return 0;
    if (!CheckStatus())
    {
        NoteGivenUp();
        return 0;
    }
    BYTE bytes[5];
    const int count = m_pStream->ReadBytes(bytes, 4, kLongTimeoutMs);
    TraceBytes(m_portNumber, "<", bytes, count > 0 ? count : 0);
    if (count < 4)
    {
        NoteGivenUp();
        return 0;
    }
    const uint32_t raw =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    *value = LONG(raw);
    return 1;
}

int CComm::WriteLong(LONG value)
{
    if (!CheckStatus())
        return 0;
    const uint32_t raw = uint32_t(value);
    const BYTE bytes[4] = {BYTE(raw), BYTE(raw >> 8), BYTE(raw >> 16), BYTE(raw >> 24)};
    const int written = m_pStream->WriteBytes(bytes, 4);
    TraceBytes(m_portNumber, ">", bytes, written);
    return written == 4 ? 1 : 0;
}

int CComm::GetBytesWaiting(DWORD* count)
{
    if (!m_pStream)
    {
        StopBox(IDS_COMM_NOT_OPEN);
        return 0;
    }
    if (count)
        *count = DWORD(m_pStream->BytesWaiting());
    return 1;
}

int CComm::WaitForBytes(DWORD count, DWORD* available, DWORD timeoutMs)
{
    if (!m_pStream)
    {
        StopBox(IDS_COMM_NOT_OPEN);
        return 0;
    }
    DWORD waiting = DWORD(m_pStream->BytesWaiting());
    if (available)
        *available = waiting;
    // Nothing was asked: nothing is coming.
    if (m_unasked && waiting < count)
        return 0;
    const HANDLE waits[2] = {m_hCommEvent, m_hCancel};
    while (waiting < count)
    {
        if (m_pPort->Block(m_hCancel ? 2 : 1, waits, timeoutMs) != WAIT_OBJECT_0)
            return 0;
        const DWORD bits = m_lastEventBits;
        if (bits & (EV_ERR | EV_BREAK | EV_RLSD))
            return 0;
        waiting = DWORD(m_pStream->BytesWaiting());
        if (available)
            *available = waiting;
    }
    return 1;
}

int CComm::DsrOn()
{
    // The fresh status word itself, not the port's stored copy: the reader thread's status
    // check clears that copy at any moment.
    return m_pPort && (m_pPort->ReadModemStatus() & MS_DSR_ON) ? 1 : 0;
}

int CComm::OnCommEvent()
{
    if (!m_pPort || !m_pPort->IsOpen())
        return -1;
    DWORD mask = 0;
    m_pPort->GetEventMask(mask);
    // DSR before this wait is what the last round saw after its wait: a drop that came between
    // two rounds must still count as a drop from "on".
    int known = m_dsrSeen;
    if (known < 0)
        known = DsrOn();
    const bool dsrWasOn = m_ignoreDsr || known;
    // Setting the mask drops the events recorded so far: only arm it when it changes, so a line
    // change between two rounds is not lost.
    if ((mask | kStatusEvents) != mask)
        m_pPort->SetEventMask(mask | kStatusEvents);

    DWORD bits = 0;
    const int code = m_pPort->WaitEvent(bits);
    m_lastEventBits = bits;
    const int dsrNow = DsrOn();
    // A drop just after a wait that ended for other events is reported to the next wait; until
    // then DSR stays as last seen, so that wait still counts as one that began with DSR on.
    m_dsrSeen = (bits & kLineChanges) ? dsrNow : known;
    // The device went away under the wait (an adapter pulled out; going round again would only
    // spin), or DSR fell from on: the line is gone.
    const bool gone =
        (code != 0 && m_pPort->IsOpen()) || ((bits & kLineChanges) && !m_ignoreDsr && !dsrNow && dsrWasOn);
    // Marked before the readers wake: one woken by this wait finds the line gone, and does not
    // take it for a head that stopped answering.
    if (gone)
        MarkDropped();
    SetEvent(m_hCommEvent);
    if (!gone)
        return 0;
    ReportDisconnected();
    return -1;
}

void CComm::MarkDropped()
{
    m_dropped = 1;
    if (m_pPort)
        m_pPort->MarkGone();
}

void CComm::ReportDisconnected()
{
    MarkDropped();
    if (!m_told.exchange(1))
        PlainBox("Line is disconnected!");
}

int CComm::IsDsrHigh()
{
    if (m_ignoreDsr)
        return 1;
    return DsrOn();
}

int CComm::IsCtsOn()
{
    return m_pPort && (m_pPort->ReadModemStatus() & MS_CTS_ON) ? 1 : 0;
}

int CComm::SetBaudRate(LONG baud)
{
    if (!m_pStream)
    {
        m_baudRate = baud;
        return 0;
    }
    if (m_pStream->SetBaud(baud) != 0)
    {
        StopBox("Could not Set baud rate! ");
        return COMM_GENERAL_ERROR;
    }
    m_baudRate = baud;
    return 0;
}

LONG CComm::GetBaudRate()
{
    CPortSettings* settings = m_pStream ? m_pStream->GetSettings() : nullptr;
    return settings ? settings->m_baud : m_baudRate;
}

void CComm::Purge()
{
    if (!m_pStream)
        return;
    // Identifications owed may be among what is dropped (a stop drains the line): each one found
    // is one fewer to wait for, or the next resynchronising would wait for it for ever.
    BYTE buffer[257]; // a read ends its bytes with a NUL
    for (int waiting = m_pStream->BytesWaiting(); m_owedIds > 0 && waiting > 0;
         waiting = m_pStream->BytesWaiting())
    {
        const int n = m_pStream->ReadBytes(buffer, waiting < 256 ? waiting : 256, 0);
        for (int i = 0; i < n && m_owedIds > 0; ++i)
        {
            if (buffer[i] != '\r')
            {
                if (m_resyncLine.size() >= kLongestLine)
                    m_resyncLine.erase(0, m_resyncLine.size() - kLongestLine / 2);
                m_resyncLine += char(buffer[i]);
                continue;
            }
            if (EndsWithIdentification(m_resyncLine, m_idReply))
                --m_owedIds;
            m_resyncLine.clear();
        }
        if (n <= 0)
            break;
    }
    m_pStream->PurgeInput();
}

int CComm::WaitTransmitDone()
{
    if (!m_pStream)
        return 0;
    // The queue must keep draining: a line held by CTS must not hang the caller.
    int last = m_pStream->TxBytesWaiting();
    DWORD since = GetTickCount();
    while (last > 0)
    {
        if (m_pStream->Delay(kDrainPollMs) < 0)
            return 0;
        int now = m_pStream->TxBytesWaiting();
        if (now < last)
            since = GetTickCount();
        else if (GetTickCount() - since >= CWin32Port::kTransferWaitMs)
            return 0;
        last = now;
    }
    return 1;
}

int CComm::DrainInput(int tenths)
{
    if (!m_pStream)
    {
        StopBox(IDS_COMM_NOT_OPEN);
        return 0;
    }
    if (m_pStream->Delay(DWORD(tenths > 0 ? tenths : 0) * 100) < 0)
    {
        // A cancelled line ends its waits on purpose.
        if (!IsCancelled())
            StopBox(IDS_COMM_TIMER_FAILURE);
        return 0;
    }
    return 1;
}
