// The RS232 line to a head: CR LF terminated commands out, CR terminated replies and 4-byte data
// points in, and the status-thread round (OnCommEvent) that lets readers wait on an event.
#pragma once

#include "comlink/Comlink.h"
#include "comm/LineWait.h"
#include "mfc/Object.h"

#include <atomic>
#include <memory>
#include <string>

// The port of a head line. The stream's waits block on the line; Idle, run between them, returns
// at once (ending the wait once the line was cancelled). On the user-interface thread a wait goes
// through the installed line wait, which keeps the thread's messages dispatched meanwhile.
class CCommPort : public CWin32Port
{
public:
    CCommPort(UINT port, DWORD rxQueueSize, DWORD txQueueSize);
    ~CCommPort() override;

    int Idle() override;
    DWORD Block(DWORD count, const HANDLE* handles, DWORD ms) override;
    // A wait on this line dispatches the user-interface thread's messages now.
    bool IsDispatching() const { return m_dispatching > 0; }
    // The line is gone: every wait on it ends at once, and the later ones do not begin.
    void MarkGone();

private:
    // The wait itself: through the installed line wait on the user-interface thread.
    DWORD Wait(DWORD count, const HANDLE* handles, DWORD ms);

    HANDLE m_hEvent; // manual-reset, owned: set once the line is gone
    std::atomic<int> m_dispatching{0};
};

class CComm : public CObject
{
    DECLARE_SERIAL(CComm)

public:
    CComm();
    ~CComm() override;

    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    // Stores and loads nothing.
    void Serialize(CArchive& ar) override;

    // Opens the 0-based port at 28800 8N1 with RTS/CTS handshake, its input emptied. 0 when the line is
    // usable, else the library code after a message box (none when quiet and the port did not open).
    int Open(int port, BOOL quiet = FALSE);
    // Writes command and CR LF in one write. 1 when all of it went out; 0 on a recorded error, and
    // without writing anything when the transmit queue has no room for all of it. After an exchange given up
    // or abandoned the line first resynchronises (see Resync): nothing that comes late is ever taken for the
    // answer to this command. When that fails the command is not sent (0) and the next read, which waits for
    // its answer, fails at once.
    int Send(const char* command);
    // Writes command and CR LF without resynchronising: for a command that ends what the head is
    // sending, or one whose reply nobody reads.
    int SendAtOnce(const char* command);
    // Reads up to 100 bytes ending at the first CR (kept) into buffer (101 bytes, NUL-terminated)
    // within timeoutMs. The count, or 0 on time-out (the recorded error is then cleared).
    int ReadLine(char* buffer, DWORD timeoutMs);
    // The same read without the status check before and after it.
    int ReadLineKeepStatus(char* buffer, DWORD timeoutMs);
    // Reads 4 bytes (little-endian, signed) within 3000 ms. 1, or 0 with value 0.
    int ReadLong(LONG* value);
    // Writes the 4 bytes of value, low byte first. 1, or 0 when not all went out.
    int WriteLong(LONG value);
    // 1 with the receive count, or 0 (message 57) when the line was never opened.
    int GetBytesWaiting(DWORD* count);
    // Waits until count bytes are queued; each wait for the comm event lasts up to timeoutMs.
    // 1, or 0 on time-out, line error, break or carrier change.
    int WaitForBytes(DWORD count, DWORD* available, DWORD timeoutMs);
    // One round of the status thread: waits for the next line event. 0, or -1 when the line
    // dropped (after "Line is disconnected!").
    int OnCommEvent();
    // The wait the lines of the process use on a thread that owns windows (not owned; null: every
    // wait only blocks).
    static void SetLineWait(ILineWait* wait);
    // The user-interface thread waits on this line now, dispatching its messages meanwhile: what
    // those messages start must not use the line (see CHead::IsBusyOnUiThread).
    BOOL IsDispatching() const { return m_pPort && m_pPort->IsDispatching(); }
    // Takes a copy of event. Once it is signalled, from any thread, the line gives up: a read or a
    // wait under way ends at once and every later operation fails without a word (nobody waits
    // for its answer any more).
    void SetCancelEvent(HANDLE event);
    BOOL IsCancelled() const;
    // The line is gone: marks it dropped and says "Line is disconnected!", once for this line.
    void ReportDisconnected();
    // Marks the line dropped without a word; every wait on it ends at once.
    void MarkDropped();
    // The status thread found the line gone (set before it wakes the readers).
    BOOL IsDropped() const { return m_dropped; }
    int IsDsrHigh();
    int IsCtsOn();
    // 0, or -801 after "Could not Set baud rate! ".
    int SetBaudRate(LONG baud);
    LONG GetBaudRate();
    // Clears the receive queue.
    void Purge();
    // The reply or the points asked for by the exchange under way will not be read (a sweep or a
    // reading stopped): what the head still sends of them comes late, so the next exchange
    // resynchronises first.
    void Abandon();
    // Whether something given up or abandoned may still come (the next exchange resynchronises).
    BOOL IsOutOfStep() const { return m_owedIds > 0 || m_owedOther; }
    // What the head may still send: identifications, and whether anything else.
    struct Owed
    {
        int ids = 0;
        bool other = false;
    };
    Owed GetOwed() const { return {m_owedIds, m_owedOther}; }
    // A port opened again to the same head: what the head owed on the old line it owes here.
    void TakeOwed(const Owed& owed)
    {
        m_owedIds = owed.ids;
        m_owedOther = owed.other;
    }
    // How long resynchronising waits for the answer that marks the line in step (layer clock).
    static constexpr DWORD kResyncWaitMs = 10000;
    // Waits until the transmit queue is empty; 0 when it did not drain (a line held by flow
    // control), else 1.
    int WaitTransmitDone();
    // Waits tenths x 100 ms. 1, or 0 (message 58) when the wait failed.
    int DrainInput(int tenths);
    // 1 when no error is recorded; else shows it (message 57 when the line was never opened) and 0.
    int CheckStatus();

    // The event signalled after each completed status wait (auto-reset).
    HANDLE GetCommEvent() const { return m_hCommEvent; }
    DWORD GetLastEventBits() const { return m_lastEventBits; }
    int GetPortNumber() const { return m_portNumber; }
    CSerialStream* GetStream() const { return m_pStream.get(); }
    CCommPort* GetPort() const { return m_pPort.get(); }

private:
    // DSR as the modem lines show it now; the line-error bits are left for GetStatus.
    int DsrOn();
    int Write(const char* command);
    // A reply line was read: an identification is kept to tell it apart when resynchronising.
    void NoteLine(const char* line, int count);
    // A read gave up: the reply it waited for may still come.
    void NoteGivenUp();
    // Resynchronises a line out of step: asks a question whose answer can be told apart from
    // everything still owed and drops what comes before that answer. "ID?" is the question; while
    // only identification replies are owed, "ER?" is (its answer is no identification). An answer
    // owed counts towards the identifications to drop. 1 once in step, 0 when the answer did not
    // come within kResyncWaitMs (it is then owed too) or the line was cancelled.
    int Resync();
    // 1, once, when the last command was not sent for want of step: the read after it has nothing
    // to wait for.
    int TakeUnasked();

    std::unique_ptr<CSerialStream> m_pStream;
    std::unique_ptr<CCommPort> m_pPort;
    LONG m_baudRate;
    int m_portNumber;
    std::atomic<int> m_ignoreDsr;
    HANDLE m_hCommEvent;
    std::atomic<DWORD> m_lastEventBits;
    std::atomic<int> m_dsrSeen; // DSR after the status thread's last wait; -1 before the first
    std::atomic<int> m_dropped;
    std::atomic<int> m_told; // "Line is disconnected!" was shown
    // What the head may still send for exchanges given up or abandoned (used by the thread that
    // talks to the head).
    int m_owedIds = 0;          // identification replies ("ID?")
    bool m_owedOther = false;   // other replies or points
    std::string m_lastCommand;  // the last command sent
    std::string m_idReply;      // the identification last read on this line, without its CR
    std::string m_resyncLine;   // a line a resynchronising read in part when its wait ended
    bool m_unasked = false;     // the last command was not sent (the line did not come in step)
    HANDLE m_hCancel = nullptr; // owned copy of the cancel event, or null
};
