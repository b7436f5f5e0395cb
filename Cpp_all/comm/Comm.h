// The RS232 line to a head: CR LF terminated commands out, CR terminated replies and 4-byte data
// points in, and the status-thread round (OnCommEvent) that lets readers wait on an event.
#pragma once

#include "comlink/Comlink.h"
#include "mfc/Object.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The port of a head line. The stream's waits block on the line; Idle, run between them, returns
// at once (ending the wait once the line was cancelled).
class CCommPort : public CWin32Port
{
public:
    CCommPort(UINT port, DWORD rxQueueSize, DWORD txQueueSize);
    ~CCommPort() override;

    int Idle() override;

private:
    HANDLE m_hEvent; // manual-reset, owned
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

    // Opens the 0-based port at 28800 8N1 with RTS/CTS handshake, its input emptied. 0 when the line is usable, else
    // the library code after a message box (none when quiet and the port did not open).
    int Open(int port, BOOL quiet = FALSE);
    // Writes command and CR LF. 1 when all of it went out, 0 on a recorded error or a short write.
    // After a read that timed out the line is resynchronised first (see Settle): a late reply is
    // never taken for the answer to a later command. Asking the same question again (the commands
    // of the exchange given up on, in order) goes out at once: the late reply answers it as well.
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
    // Takes a copy of event. Once it is signalled, from any thread, the line gives up: a read or a
    // wait under way ends at once and every later operation fails without a word (nobody waits
    // for its answer any more).
    void SetCancelEvent(HANDLE event);
    BOOL IsCancelled() const;
    // The line is gone: marks it dropped and says "Line is disconnected!", once for this line.
    void ReportDisconnected();
    // The status thread found the line gone (set before it wakes the readers).
    BOOL IsDropped() const { return m_dropped; }
    int IsDsrHigh();
    int IsCtsOn();
    // 0, or -801 after "Could not Set baud rate! ".
    int SetBaudRate(LONG baud);
    LONG GetBaudRate();
    // Clears the receive queue (what it drops counts towards the replies still owed).
    void Purge();
    // The longest a reply comes after its read timed out, and how long the line must then stay
    // quiet before it is taken as settled (layer clock).
    static constexpr DWORD kLateReplyMs = 10000;
    static constexpr DWORD kSettleQuietMs = 200;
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
    // A read ended: the exchange it answered is complete.
    void NoteRead() { m_exchangeDone = true; }
    // A read gave up with missing bytes (0: a whole line) still to come from the head.
    void NoteGivenUp(int missingBytes);
    // Counts dropped bytes towards what the head still owes.
    void Pay(const BYTE* bytes, int n);
    // Drops what the head still owes for the exchanges given up on: until it came and the line then
    // stayed quiet kSettleQuietMs, or kLateReplyMs after the last give-up or the last asking again.
    void Settle();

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
    // Resynchronisation after a read that timed out (used by the thread that talks to the head).
    bool m_owing = false;             // a reply given up on may still come
    int m_owedLines = 0;              // CR-terminated replies still to come
    int m_owedBytes = 0;              // bytes of points still to come
    DWORD m_owedSince = 0;            // the last give-up or asking again (layer clock)
    std::vector<std::string> m_exchange; // commands of the last exchange
    bool m_exchangeDone = true;          // a read ended since; the next command starts a new one
    std::vector<std::string> m_replay;   // the exchange given up on
    size_t m_replayPos = 0;              // how much of it the current exchange repeated
    bool m_replaying = false;            // the current exchange repeats it so far
    HANDLE m_hCancel = nullptr; // owned copy of the cancel event, or null
};
