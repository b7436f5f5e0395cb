// Serial line settings and calls, on COM1 whose far end is the peer (SerialPeer.cpp): the case
// asks it for bytes and what it received through step lines on stdout, answered on stdin. Waits
// are bounded; what a wait ended with is logged, never how long it took.
#include "WinRef.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

const char* const kPort = "\\\\.\\COM1";

// One step of the peer; returns its answer after "ok" (or what went wrong).
std::string Peer(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string Peer(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("@peer %s\n", text);
    std::fflush(stdout);
    char answer[4096];
    if (!std::fgets(answer, sizeof answer, stdin))
        return "no peer";
    std::string out = answer;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (out == "ok")
        return "";
    return out.compare(0, 3, "ok ") == 0 ? out.substr(3) : "peer: " + out;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[4];
    for (unsigned char c : bytes)
    {
        std::snprintf(two, sizeof two, "%02X", c);
        out += two;
    }
    return out;
}

// Bytes as the peer shows them: \r, \n, \xNN for the unprintable.
std::string Text(const char* data, DWORD n)
{
    std::string out;
    for (DWORD i = 0; i < n; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        char hex[8];
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127 || c == '\\')
            std::snprintf(hex, sizeof hex, "\\x%02X", c), out += hex;
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The peer sends bytes; they are in the port's input queue when this returns.
void PeerSend(const std::string& bytes)
{
    Peer("send %s", Hex(bytes).c_str());
}

// The peer sends bytes ms from now.
void PeerSendLater(int ms, const std::string& bytes)
{
    Peer("sendlater %d %s", ms, Hex(bytes).c_str());
}

// What the peer received: up to n bytes, waiting up to ms for them.
std::string PeerExpect(int n, int ms)
{
    return Peer("expect %d %d", n, ms);
}

// "TRUE", or "FALSE error N" with the error the call left.
std::string Result(BOOL ok)
{
    if (ok)
        return "TRUE";
    char text[48];
    std::snprintf(text, sizeof text, "FALSE error %lu", static_cast<unsigned long>(GetLastError()));
    return text;
}

// A fresh line from the peer, then COM1 opened and set to 9600 8N1 without flow control and
// with no time-outs. Returns INVALID_HANDLE_VALUE after logging why.
HANDLE Open(winref::Log& log, DWORD flags = 0)
{
    Peer("reset");
    HANDLE h = CreateFileA(kPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        log("open COM1: %s", Result(FALSE).c_str());
        return h;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    dcb.EvtChar = 0;
    if (!SetCommState(h, &dcb))
        log("setting up COM1: %s", Result(FALSE).c_str());
    COMMTIMEOUTS none{};
    SetCommTimeouts(h, &none);
    return h;
}

void SetTimeouts(HANDLE h, DWORD interval, DWORD multiplier, DWORD constant)
{
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    SetCommTimeouts(h, &t);
}

// An OVERLAPPED with its own manual-reset event.
struct Overlapped
{
    OVERLAPPED ov{};
    Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped()
    {
        // An operation still running at the end of its case ends as the case closes the port; the
        // OVERLAPPED it completes into must live until then.
        if (ov.Internal == STATUS_PENDING)
            WaitForSingleObject(ov.hEvent, 5000);
        CloseHandle(ov.hEvent);
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    // Whether the operation ended within ms.
    const char* Wait(DWORD ms) const
    {
        return WaitForSingleObject(ov.hEvent, ms) == WAIT_OBJECT_0 ? "ended" : "still pending";
    }
};

// Reads up to n bytes as the line's time-outs say and logs what came.
void LogRead(winref::Log& log, HANDLE h, DWORD n, const char* what)
{
    char buffer[256] = {};
    DWORD got = 0;
    const BOOL ok = ReadFile(h, buffer, n, &got, nullptr);
    log("%s: ReadFile(%lu) %s, %lu bytes \"%s\"", what, static_cast<unsigned long>(n), Result(ok).c_str(),
        static_cast<unsigned long>(got), Text(buffer, got).c_str());
}

void LogWrite(winref::Log& log, HANDLE h, const std::string& bytes)
{
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    log("WriteFile(\"%s\") %s, %lu written", Text(bytes.data(), static_cast<DWORD>(bytes.size())).c_str(),
        Result(ok).c_str(), static_cast<unsigned long>(written));
}

void LogQueues(winref::Log& log, HANDLE h, const char* when)
{
    DWORD errors = 0xFFFF;
    COMSTAT stat{};
    const BOOL ok = ClearCommError(h, &errors, &stat);
    log("%s: ClearCommError %s, errors %lu, in %lu, out %lu", when, Result(ok).c_str(),
        static_cast<unsigned long>(errors), static_cast<unsigned long>(stat.cbInQue),
        static_cast<unsigned long>(stat.cbOutQue));
}

// The fields a line's settings carry: speed, frame and the flow control of the bytes.
void LogLine(winref::Log& log, const DCB& d)
{
    log("baud %lu, data %d, parity %d, stop %d, binary %d, check parity %d",
        static_cast<unsigned long>(d.BaudRate), d.ByteSize, d.Parity, d.StopBits, static_cast<int>(d.fBinary),
        static_cast<int>(d.fParity));
    log("CTS out %d, DSR out %d, XON out %d, XON in %d, XON %02X, XOFF %02X",
        static_cast<int>(d.fOutxCtsFlow), static_cast<int>(d.fOutxDsrFlow), static_cast<int>(d.fOutX),
        static_cast<int>(d.fInX), static_cast<unsigned char>(d.XonChar),
        static_cast<unsigned char>(d.XoffChar));
}

// The rest: modem line control and the special characters.
void LogControl(winref::Log& log, const DCB& d)
{
    log("DTR %d, RTS %d, DSR sensitive %d, TX on XOFF %d, error char %d, null %d, abort on error %d",
        static_cast<int>(d.fDtrControl), static_cast<int>(d.fRtsControl), static_cast<int>(d.fDsrSensitivity),
        static_cast<int>(d.fTXContinueOnXoff), static_cast<int>(d.fErrorChar), static_cast<int>(d.fNull),
        static_cast<int>(d.fAbortOnError));
    log("error %02X, eof %02X, event %02X", static_cast<unsigned char>(d.ErrorChar),
        static_cast<unsigned char>(d.EofChar), static_cast<unsigned char>(d.EvtChar));
}

void LogDcb(winref::Log& log, const DCB& d)
{
    LogLine(log, d);
    LogControl(log, d);
}

// Sets the line from a DCB changed by change, and logs what reading it back gives.
template <class Change>
void RoundTrip(winref::Log& log, HANDLE h, const char* what, Change change, bool control = false)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    change(dcb);
    const BOOL set = SetCommState(h, &dcb);
    DCB back{};
    back.DCBlength = sizeof back;
    const BOOL got = GetCommState(h, &back);
    log("%s: SetCommState %s, GetCommState %s", what, Result(set).c_str(), Result(got).c_str());
    LogLine(log, back);
    if (control)
        LogControl(log, back);
}

// Starts an overlapped WaitCommEvent and logs how it started.
BOOL StartWait(winref::Log& log, HANDLE h, DWORD* events, Overlapped& o)
{
    const BOOL ok = WaitCommEvent(h, events, &o.ov);
    log("WaitCommEvent %s", Result(ok).c_str());
    return ok;
}

// Logs how an overlapped operation ended, waiting for it up to ms first. Once its event is set
// the result is taken with bWait TRUE: the status may be published just after the event.
void LogEnd(winref::Log& log, HANDLE h, Overlapped& o, DWORD ms, const char* what)
{
    const char* waited = o.Wait(ms);
    DWORD moved = 0;
    const BOOL ok = GetOverlappedResult(h, &o.ov, &moved, std::strcmp(waited, "ended") == 0);
    log("%s %s: GetOverlappedResult %s", what, waited, Result(ok).c_str());
}

// The line sequence of a head: the command goes out with CR LF, the reply comes back ending in
// CR. Reads take what is queued; with nothing there they wait for the first byte, up to waitMs
// in all. Returns the reply without its CR, or what the read ended with.
std::string Ask(HANDLE h, const std::string& command, DWORD waitMs, std::string* sent)
{
    Overlapped o;
    const std::string line = command + "\r\n";
    DWORD written = 0;
    if (!WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, &o.ov))
    {
        if (GetLastError() != ERROR_IO_PENDING)
            return "write failed";
        GetOverlappedResult(h, &o.ov, &written, TRUE);
    }
    if (sent)
        *sent = PeerExpect(static_cast<int>(line.size()), 2000);
    std::string reply;
    for (;;)
    {
        COMSTAT stat{};
        DWORD errors = 0;
        ClearCommError(h, &errors, &stat);
        COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
        if (stat.cbInQue == 0)
            t = {MAXDWORD, MAXDWORD, waitMs, 0, 0};
        SetCommTimeouts(h, &t);
        char c[64];
        DWORD got = 0;
        ResetEvent(o.ov.hEvent);
        if (!ReadFile(h, c, stat.cbInQue ? (stat.cbInQue < sizeof c ? stat.cbInQue : sizeof c) : 1, &got,
                      &o.ov))
        {
            if (GetLastError() != ERROR_IO_PENDING)
                return "read failed";
            if (WaitForSingleObject(o.ov.hEvent, waitMs + 2000) != WAIT_OBJECT_0)
            {
                CancelIo(h);
                GetOverlappedResult(h, &o.ov, &got, TRUE);
                return "read still pending";
            }
            GetOverlappedResult(h, &o.ov, &got, FALSE);
        }
        if (got == 0)
            return "time-out after \"" + Text(reply.data(), static_cast<DWORD>(reply.size())) + "\"";
        for (DWORD i = 0; i < got; ++i)
        {
            if (c[i] == '\r')
                return reply;
            reply += c[i];
        }
    }
}

// ---- Scripts ----

// Most cases are a script: the port opened (overlapped or not), then steps one after another. Wait
// and ReadOverlapped start an operation; the steps after them act on it while it is pending and are
// left out when it did not pend, up to the Events or Bytes step that logs what it ended with.
struct Step
{
    enum class Do
    {
        None,
        Send,             // the peer sends text
        SendLater,        // the peer sends text ms from now
        Expect,           // logs what the peer received: up to n bytes, waiting up to ms
        Timeouts,         // read time-outs: interval n, multiplier ms, constant extra
        Mask,             // SetCommMask(n)
        EventChar,        // the DCB's event character n
        Read,             // a ReadFile of n bytes as the time-outs say, logged as text
        Write,            // WriteFile of the n bytes of text
        Queues,           // ClearCommError, logged as text
        Call,             // logs "text: " and what call returned
        Close,            // CloseHandle, logged; the port stays closed
        Wait,             // starts an overlapped WaitCommEvent
        ReadOverlapped,   // starts an overlapped ReadFile of n bytes
        Pending,          // logs text and whether the operation ended within ms
        End,              // logs how the operation ended, waiting up to ms (LogEnd)
        OverlappedResult, // logs "text: " and GetOverlappedResult, waiting when n
        TakeCount,        // GetOverlappedResult without waiting, for the byte count alone
        Events,           // logs the events the wait reported
        Bytes,            // logs the bytes the read got
    } what;
    const char* text;
    DWORD n;
    DWORD ms;
    DWORD extra;
    BOOL (*call)(HANDLE);
};

constexpr Step Send(const char* text)
{
    return {Step::Do::Send, text, 0, 0, 0, nullptr};
}
constexpr Step SendLater(DWORD ms, const char* text)
{
    return {Step::Do::SendLater, text, 0, ms, 0, nullptr};
}
constexpr Step Expect(DWORD n, DWORD ms)
{
    return {Step::Do::Expect, nullptr, n, ms, 0, nullptr};
}
constexpr Step Timeouts(DWORD interval, DWORD multiplier, DWORD constant)
{
    return {Step::Do::Timeouts, nullptr, interval, multiplier, constant, nullptr};
}
constexpr Step Mask(DWORD mask)
{
    return {Step::Do::Mask, nullptr, mask, 0, 0, nullptr};
}
constexpr Step EventChar(char c)
{
    return {Step::Do::EventChar, nullptr, static_cast<DWORD>(c), 0, 0, nullptr};
}
constexpr Step Read(const char* what, DWORD n)
{
    return {Step::Do::Read, what, n, 0, 0, nullptr};
}
// The bytes of a literal, NULs included.
template <size_t N> constexpr Step Write(const char (&bytes)[N])
{
    return {Step::Do::Write, bytes, N - 1, 0, 0, nullptr};
}
constexpr Step Queues(const char* when)
{
    return {Step::Do::Queues, when, 0, 0, 0, nullptr};
}
constexpr Step Call(const char* what, BOOL (*call)(HANDLE))
{
    return {Step::Do::Call, what, 0, 0, 0, call};
}
constexpr Step Close()
{
    return {Step::Do::Close, nullptr, 0, 0, 0, nullptr};
}
constexpr Step Wait()
{
    return {Step::Do::Wait, nullptr, 0, 0, 0, nullptr};
}
constexpr Step ReadOverlapped(DWORD n)
{
    return {Step::Do::ReadOverlapped, nullptr, n, 0, 0, nullptr};
}
// "TEXT ended" or "TEXT still pending" (the state alone for an empty text).
constexpr Step Pending(const char* text, DWORD ms)
{
    return {Step::Do::Pending, text, 0, ms, 0, nullptr};
}
constexpr Step End(const char* what)
{
    return {Step::Do::End, what, 0, 3000, 0, nullptr};
}
constexpr Step OverlappedResult(const char* what, BOOL wait)
{
    return {Step::Do::OverlappedResult, what, static_cast<DWORD>(wait), 0, 0, nullptr};
}
constexpr Step TakeCount()
{
    return {Step::Do::TakeCount, nullptr, 0, 0, 0, nullptr};
}
constexpr Step Events()
{
    return {Step::Do::Events, nullptr, 0, 0, 0, nullptr};
}
constexpr Step Bytes()
{
    return {Step::Do::Bytes, nullptr, 0, 0, 0, nullptr};
}

struct Script
{
    const char* name;
    DWORD flags; // FILE_FLAG_OVERLAPPED, or 0
    Step steps[10];
};

void RunScript(winref::Log& log, const Script& script)
{
    char buffer[16] = {};
    DWORD got = 0;
    Overlapped operations[2]; // each lives until the port is closed
    DWORD events[2] = {0xDEAD, 0xDEAD};
    int current = -1;
    bool skipping = false; // the operation started did not pend
    HANDLE h = Open(log, script.flags);
    bool open = true;
    for (const Step& step : script.steps)
    {
        using Do = Step::Do;
        if (step.what == Do::Events || step.what == Do::Bytes)
            skipping = false;
        if (skipping && step.what != Do::Wait && step.what != Do::ReadOverlapped)
            continue;
        Overlapped& o = operations[current < 0 ? 0 : current];
        switch (step.what)
        {
        case Do::None:
            break;
        case Do::Send:
            PeerSend(step.text);
            break;
        case Do::SendLater:
            PeerSendLater(static_cast<int>(step.ms), step.text);
            break;
        case Do::Expect:
            log("peer got \"%s\"", PeerExpect(static_cast<int>(step.n), static_cast<int>(step.ms)).c_str());
            break;
        case Do::Timeouts:
            SetTimeouts(h, step.n, step.ms, step.extra);
            break;
        case Do::Mask:
            SetCommMask(h, step.n);
            break;
        case Do::EventChar:
        {
            DCB dcb{};
            dcb.DCBlength = sizeof dcb;
            GetCommState(h, &dcb);
            dcb.EvtChar = static_cast<char>(step.n);
            SetCommState(h, &dcb);
            break;
        }
        case Do::Read:
            LogRead(log, h, step.n, step.text);
            break;
        case Do::Write:
            LogWrite(log, h, std::string(step.text, step.n));
            break;
        case Do::Queues:
            LogQueues(log, h, step.text);
            break;
        case Do::Call:
            log("%s: %s", step.text, Result(step.call(h)).c_str());
            break;
        case Do::Close:
            log("CloseHandle: %s", Result(CloseHandle(h)).c_str());
            open = false;
            break;
        case Do::Wait:
            ++current;
            skipping = StartWait(log, h, &events[current], operations[current]) != FALSE;
            break;
        case Do::ReadOverlapped:
        {
            ++current;
            const BOOL ok = ReadFile(h, buffer, step.n, &got, &operations[current].ov);
            log("ReadFile %s", Result(ok).c_str());
            skipping = ok || GetLastError() != ERROR_IO_PENDING;
            break;
        }
        case Do::Pending:
            if (*step.text)
                log("%s %s", step.text, o.Wait(step.ms));
            else
                log("%s", o.Wait(step.ms));
            break;
        case Do::End:
            LogEnd(log, h, o, step.ms, step.text);
            break;
        case Do::OverlappedResult:
            log("%s: GetOverlappedResult %s", step.text,
                Result(GetOverlappedResult(h, &o.ov, &got, static_cast<BOOL>(step.n))).c_str());
            break;
        case Do::TakeCount:
            GetOverlappedResult(h, &o.ov, &got, FALSE);
            break;
        case Do::Events:
            log("events 0x%lX", static_cast<unsigned long>(events[current]));
            break;
        case Do::Bytes:
            log("%lu bytes \"%s\"", static_cast<unsigned long>(got), Text(buffer, got).c_str());
            break;
        }
    }
    if (open)
        CloseHandle(h);
}

} // namespace

// ---- Opening ----

WINREF_CASE(OpenMissingPort)
{
    const char* names[] = {"\\\\.\\COM9", "\\\\.\\COM0", "\\\\.\\COMX"};
    for (const char* name : names)
    {
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        log("%s: %s", name + 4, h == INVALID_HANDLE_VALUE ? Result(FALSE).c_str() : "opened");
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
}

WINREF_CASE(OpenBusyPort)
{
    HANDLE h = Open(log);
    HANDLE second = CreateFileA(kPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    log("second open: %s", second == INVALID_HANDLE_VALUE ? Result(FALSE).c_str() : "opened");
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);
    CloseHandle(h);
}

// A port opened without SetCommState reports the settings the line holds: what a user or the
// last program left (here set on the line by the peer, as stty would).
WINREF_CASE(OpenKeepsLineSettings)
{
    const char* lines[] = {"19200 2 xon", "38400 1 rts"};
    for (const char* line : lines)
    {
        Peer("reset");
        Peer("line %s", line);
        HANDLE h = CreateFileA(kPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        log("line %s: GetCommState %s", line, Result(GetCommState(h, &dcb)).c_str());
        LogLine(log, dcb);
        CloseHandle(h);
    }
}

WINREF_CASE(OpenAgainAfterClose)
{
    HANDLE h = Open(log);
    log("close: %s", Result(CloseHandle(h)).c_str());
    h = CreateFileA(kPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                    nullptr);
    log("open again: %s", h == INVALID_HANDLE_VALUE ? Result(FALSE).c_str() : "opened");
    log("close: %s", Result(CloseHandle(h)).c_str());
}

// ---- Line settings ----

WINREF_CASE(DcbBaudRates)
{
    HANDLE h = Open(log);
    const DWORD rates[] = {110, 300, 1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200};
    for (DWORD rate : rates)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(h, &dcb);
        dcb.BaudRate = rate;
        const BOOL set = SetCommState(h, &dcb);
        DCB back{};
        back.DCBlength = sizeof back;
        GetCommState(h, &back);
        log("%lu: %s, reads back %lu", static_cast<unsigned long>(rate), Result(set).c_str(),
            static_cast<unsigned long>(back.BaudRate));
    }
    CloseHandle(h);
}

WINREF_CASE(DcbParities)
{
    HANDLE h = Open(log);
    for (BYTE parity = NOPARITY; parity <= SPACEPARITY; ++parity)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(h, &dcb);
        dcb.Parity = parity;
        dcb.fParity = parity != NOPARITY;
        const BOOL set = SetCommState(h, &dcb);
        DCB back{};
        back.DCBlength = sizeof back;
        GetCommState(h, &back);
        log("parity %d: %s, reads back %d", parity, Result(set).c_str(), back.Parity);
    }
    CloseHandle(h);
}

WINREF_CASE(DcbDataAndStopBits)
{
    HANDLE h = Open(log);
    const struct
    {
        BYTE data, stop;
    } forms[] = {{8, ONESTOPBIT}, {8, TWOSTOPBITS}, {7, ONESTOPBIT},  {7, TWOSTOPBITS},
                 {6, ONESTOPBIT}, {5, ONESTOPBIT},  {5, ONE5STOPBITS}};
    for (const auto& f : forms)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(h, &dcb);
        dcb.ByteSize = f.data;
        dcb.StopBits = f.stop;
        const BOOL set = SetCommState(h, &dcb);
        DCB back{};
        back.DCBlength = sizeof back;
        GetCommState(h, &back);
        log("%d data, stop %d: %s, reads back %d data, stop %d", f.data, f.stop, Result(set).c_str(),
            back.ByteSize, back.StopBits);
    }
    CloseHandle(h);
}

WINREF_CASE(DcbInvalidSettings)
{
    HANDLE h = Open(log);
    const struct
    {
        const char* what;
        void (*change)(DCB&);
    } changes[] = {
        {"data 9", [](DCB& d) { d.ByteSize = 9; }},
        {"data 4", [](DCB& d) { d.ByteSize = 4; }},
        {"parity 5", [](DCB& d) { d.Parity = 5; }},
        {"stop 3", [](DCB& d) { d.StopBits = 3; }},
        {"XON = XOFF", [](DCB& d) { d.XonChar = d.XoffChar = 0x11; }},
    };
    for (const auto& c : changes)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(h, &dcb);
        c.change(dcb);
        log("%s: %s", c.what, Result(SetCommState(h, &dcb)).c_str());
    }
    DCB back{};
    back.DCBlength = sizeof back;
    GetCommState(h, &back);
    log("still baud %lu, data %d, parity %d, stop %d", static_cast<unsigned long>(back.BaudRate),
        back.ByteSize, back.Parity, back.StopBits);
    CloseHandle(h);
}

// Settings set and read back: each step changes the line's DCB and logs what GetCommState gives.
struct RoundTripStep
{
    const char* what;
    void (*change)(DCB& dcb);
    bool control; // the modem-line control and special characters too
};

struct RoundTripCase
{
    const char* name;
    RoundTripStep steps[2];
};

const RoundTripCase kRoundTrips[] = {
    {"DcbAfterOpenSettings", {{"9600 8N1", [](DCB&) {}, false}}},
    {"DcbHardwareHandshake",
     {{"RTS/CTS",
       [](DCB& d)
       {
           d.fOutxCtsFlow = TRUE;
           d.fRtsControl = RTS_CONTROL_HANDSHAKE;
       },
       true},
      {"none again",
       [](DCB& d)
       {
           d.fOutxCtsFlow = FALSE;
           d.fRtsControl = RTS_CONTROL_ENABLE;
       },
       true}}},
    {"DcbDtrDsrFields",
     {{"DTR handshake, DSR out",
       [](DCB& d)
       {
           d.fOutxDsrFlow = TRUE;
           d.fDtrControl = DTR_CONTROL_HANDSHAKE;
       },
       true},
      {"DTR off, RTS off",
       [](DCB& d)
       {
           d.fOutxDsrFlow = FALSE;
           d.fDtrControl = DTR_CONTROL_DISABLE;
           d.fRtsControl = RTS_CONTROL_DISABLE;
       },
       true}}},
    {"DcbXonXoff",
     {{"XON/XOFF both ways",
       [](DCB& d)
       {
           d.fOutX = TRUE;
           d.fInX = TRUE;
           d.XonChar = 0x11;
           d.XoffChar = 0x13;
       },
       false}}},
    {"DcbCharacters",
     {{"event CR, eof 1A",
       [](DCB& d)
       {
           d.EvtChar = '\r';
           d.EofChar = 0x1A;
       },
       true}}},
    // What the head's port asks for: 19200 8N1, DTR on, RTS off, queue limits from its sizes.
    {"DcbHeadSettings",
     {{"head",
       [](DCB& d)
       {
           d.BaudRate = 19200;
           d.fDtrControl = DTR_CONTROL_ENABLE;
           d.fRtsControl = RTS_CONTROL_DISABLE;
           d.XonChar = 17;
           d.XoffChar = 19;
           d.XonLim = 2500;
           d.XoffLim = 128;
       },
       false}}},
};

void RunRoundTrip(winref::Log& log, const RoundTripCase& c)
{
    HANDLE h = Open(log);
    for (const RoundTripStep& step : c.steps)
        if (step.what)
            RoundTrip(log, h, step.what, step.change, step.control);
    CloseHandle(h);
}

WINREF_TABLE(kRoundTrips, RunRoundTrip);

WINREF_CASE(BuildCommDcbFromText)
{
    const char* texts[] = {"baud=9600 parity=N data=8 stop=1", "19200,e,7,2",
                           "baud=1200 parity=O data=7 stop=1.5"};
    for (const char* text : texts)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        const BOOL ok = BuildCommDCBA(text, &dcb);
        log("%s -> %d baud=%lu parity=%d bits=%d stop=%d", text, ok, static_cast<unsigned long>(dcb.BaudRate),
            dcb.Parity, dcb.ByteSize, dcb.StopBits);
    }
}

WINREF_CASE(BuildCommDcbForms)
{
    // Each text is applied to settings with every kind of flow control on.
    const char* texts[] = {"96,n,8,1",          "COM1: baud=115200 parity=e data=7 stop=2",
                           "9600,n,8,1,x",      "9600,n,8,1,p",
                           "baud=28800",        "baud=9600 xon=on",
                           "baud=9600 dtr=off", "baud=9600 octs=on",
                           "baud=9600 rts=off", "baud=110"};
    for (const char* text : texts)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = TRUE;
        dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        const BOOL ok = BuildCommDCBA(text, &dcb);
        log("%s: %s", text, Result(ok).c_str());
        LogDcb(log, dcb);
    }
}

WINREF_CASE(BuildCommDcbStopBits)
{
    // A baud rate given without stop bits: the stop bits of settings that had two.
    const char* texts[] = {"COM5: baud=38400 data=8",
                           "baud=9600",
                           "baud=110",
                           "baud=110 stop=1",
                           "96,n,8",
                           "11,n,8",
                           "parity=e",
                           "data=7"};
    for (const char* text : texts)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        dcb.BaudRate = 4800;
        dcb.ByteSize = 7;
        dcb.StopBits = TWOSTOPBITS;
        const BOOL ok = BuildCommDCBA(text, &dcb);
        log("%s: %s, baud %lu, data %d, stop %d", text, Result(ok).c_str(),
            static_cast<unsigned long>(dcb.BaudRate), dcb.ByteSize, dcb.StopBits);
    }
}

WINREF_CASE(BuildCommDcbBadTexts)
{
    const char* texts[] = {"",
                           "baud=",
                           "9600,q,8,1",
                           "9600,n,9,1",
                           "9600,n,8,3",
                           "parity=x",
                           "speed=9600",
                           " baud=9600",
                           " 9600,n,8,1",
                           "baud=9600 ",
                           "baud=9600  data=8",
                           "COM1: baud=9600",
                           "COM1:baud=9600",
                           "9600",
                           "9600,n",
                           "9600,,8,1",
                           "9600,n,8,1,",
                           "9600,n,8,1,x,"};
    for (const char* text : texts)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        dcb.BaudRate = 4800;
        const BOOL ok = BuildCommDCBA(text, &dcb);
        log("\"%s\": %s, baud %lu", text, Result(ok).c_str(), static_cast<unsigned long>(dcb.BaudRate));
    }
}

WINREF_CASE(BuildCommDcbThenSet)
{
    HANDLE h = Open(log);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    log("BuildCommDCB: %s", Result(BuildCommDCBA("baud=19200 parity=e data=7 stop=2", &dcb)).c_str());
    RoundTrip(log, h, "built", [&dcb](DCB& d) { d = dcb; });
    CloseHandle(h);
}

WINREF_CASE(CommProperties)
{
    HANDLE h = Open(log);
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            log("SetupComm(4096, 2048): %s", Result(SetupComm(h, 4096, 2048)).c_str());
        COMMPROP p{};
        log("GetCommProperties %s", Result(GetCommProperties(h, &p)).c_str());
        log("packet length %u, version %u, service 0x%lX, reserved %lu", p.wPacketLength, p.wPacketVersion,
            static_cast<unsigned long>(p.dwServiceMask), static_cast<unsigned long>(p.dwReserved1));
        log("max queues out %lu in %lu, max baud 0x%lX, subtype 0x%lX",
            static_cast<unsigned long>(p.dwMaxTxQueue), static_cast<unsigned long>(p.dwMaxRxQueue),
            static_cast<unsigned long>(p.dwMaxBaud), static_cast<unsigned long>(p.dwProvSubType));
        log("capabilities 0x%lX, settable 0x%lX, bauds 0x%lX, data 0x%X, stop and parity 0x%X",
            static_cast<unsigned long>(p.dwProvCapabilities), static_cast<unsigned long>(p.dwSettableParams),
            static_cast<unsigned long>(p.dwSettableBaud), p.wSettableData, p.wSettableStopParity);
        log("current queues out %lu in %lu, provider spec %lu %lu",
            static_cast<unsigned long>(p.dwCurrentTxQueue), static_cast<unsigned long>(p.dwCurrentRxQueue),
            static_cast<unsigned long>(p.dwProvSpec1), static_cast<unsigned long>(p.dwProvSpec2));
    }
    CloseHandle(h);
}

// ---- Queues and time-outs ----

WINREF_CASE(TimeoutsRoundTrip)
{
    HANDLE h = Open(log);
    const COMMTIMEOUTS forms[] = {
        {0, 0, 0, 0, 0}, {MAXDWORD, 0, 0, 0, 0}, {MAXDWORD, MAXDWORD, 500, 0, 0}, {20, 10, 1000, 5, 200}};
    for (COMMTIMEOUTS t : forms)
    {
        const BOOL set = SetCommTimeouts(h, &t);
        COMMTIMEOUTS back{};
        const BOOL got = GetCommTimeouts(h, &back);
        log("set %s, get %s: %lu %lu %lu %lu %lu", Result(set).c_str(), Result(got).c_str(),
            static_cast<unsigned long>(back.ReadIntervalTimeout),
            static_cast<unsigned long>(back.ReadTotalTimeoutMultiplier),
            static_cast<unsigned long>(back.ReadTotalTimeoutConstant),
            static_cast<unsigned long>(back.WriteTotalTimeoutMultiplier),
            static_cast<unsigned long>(back.WriteTotalTimeoutConstant));
    }
    CloseHandle(h);
}

// Reads as the line's time-outs make them: the read time-outs set, bytes the peer sends (before the
// read, or while it waits), what one ReadFile got.
const Script kReads[] = {
    {"ReadTotalTimeoutNoData", 0, {Timeouts(0, 0, 100), Read("nothing sent", 10)}},
    {"ReadTotalTimeoutPartial", 0, {Timeouts(0, 0, 200), Send("abc"), Read("3 of 10 sent", 10)}},
    {"ReadMultiplierTimeout",
     0,
     {Timeouts(0, 20, 0), Read("nothing sent", 5), Timeouts(0, 20, 0), Send("12"), Read("2 of 5 sent", 5)}},
    {"ReadIntervalAfterPartialData", 0, {Timeouts(50, 0, 0), Send("abc"), Read("3 of 10 sent", 10)}},
    {"ReadIntervalWithTotal",
     0,
     {Timeouts(50, 0, 5000), Send("xyz12"), Read("5 of 20 sent", 20), Timeouts(50, 0, 100),
      Read("nothing sent", 20)}},
    {"ReadImmediateEmpty", 0, {Timeouts(MAXDWORD, 0, 0), Read("nothing sent", 10)}},
    {"ReadImmediateTakesQueued",
     0,
     {Timeouts(MAXDWORD, 0, 0), Send("hello"), Read("first", 3), Timeouts(MAXDWORD, 0, 0), Read("second", 10),
      Timeouts(MAXDWORD, 0, 0), Read("third", 10)}},
    {"ReadFirstByteNoData", 0, {Timeouts(MAXDWORD, MAXDWORD, 100), Read("nothing sent", 10)}},
    {"ReadFirstByteQueued", 0, {Timeouts(MAXDWORD, MAXDWORD, 3000), Send("xy"), Read("2 queued", 10)}},
    {"ReadFirstByteArrivesLater",
     0,
     {Timeouts(MAXDWORD, MAXDWORD, 5000), SendLater(100, "late"), Read("sent while waiting", 10)}},
    {"ReadWithoutTimeoutsWaitsForAll",
     0,
     {Timeouts(0, 0, 0), Send("1234567"), Read("7 sent", 5), Timeouts(MAXDWORD, 0, 0), Read("rest", 10)}},
    {"ReadZeroBytes", 0, {Timeouts(0, 0, 100), Read("nothing asked", 0)}},
};

WINREF_TABLE(kReads, RunScript);

// ---- Writing, queues ----

// Writes and what the peer received of them; the queues as ClearCommError counts them.
const Script kWrites[] = {
    {"WriteReachesPeer", 0, {Write("hello\r\n"), Expect(7, 2000)}},
    {"WriteZeroBytes", 0, {Write(""), Expect(1, 100)}},
    {"WriteBinaryBytes", 0, {Write("\x00\x01\x7F\x80\xFF\x11\x13\r\n"), Expect(9, 2000)}},
    {"FlushFileBuffersAfterWrite",
     0,
     {Write("RDA\r\n"), Call("FlushFileBuffers", [](HANDLE h) { return FlushFileBuffers(h); }),
      Queues("flushed"), Expect(5, 2000)}},
    {"TransmitCommCharReachesPeer",
     0,
     {Call("TransmitCommChar", [](HANDLE h) { return TransmitCommChar(h, 'A'); }), Expect(1, 2000)}},
    {"ClearCommErrorCounts",
     0,
     {Queues("empty"), Send("12345"), Queues("5 sent"), Timeouts(MAXDWORD, 0, 0), Read("take 2", 2),
      Queues("after reading 2"), Queues("again")}},
    {"PurgeReceiveQueue",
     0,
     {Send("abc"), Queues("3 sent"),
      Call("PurgeComm(RXCLEAR)", [](HANDLE h) { return PurgeComm(h, PURGE_RXCLEAR); }), Queues("purged"),
      Timeouts(MAXDWORD, 0, 0), Read("after purge", 10), Send("d"), Read("sent after purge", 10)}},
    {"SetupCommSizes",
     0,
     {Call("SetupComm(10000, 256)", [](HANDLE h) { return SetupComm(h, 10000, 256); }),
      Call("SetupComm(4096, 4096)", [](HANDLE h) { return SetupComm(h, 4096, 4096); }), Queues("after")}},
};

WINREF_TABLE(kWrites, RunScript);

WINREF_CASE(ClearCommErrorNullArguments)
{
    HANDLE h = Open(log);
    PeerSend("ab");
    log("no arguments: %s", Result(ClearCommError(h, nullptr, nullptr)).c_str());
    COMSTAT stat{};
    log("status only: %s, in %lu", Result(ClearCommError(h, nullptr, &stat)).c_str(),
        static_cast<unsigned long>(stat.cbInQue));
    CloseHandle(h);
}

WINREF_CASE(PurgeFlags)
{
    HANDLE h = Open(log);
    const DWORD flags[] = {PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR,
                           PURGE_TXCLEAR,
                           PURGE_RXABORT,
                           0,
                           0x10,
                           0x100};
    for (DWORD f : flags)
        log("PurgeComm(0x%lX): %s", static_cast<unsigned long>(f), Result(PurgeComm(h, f)).c_str());
    CloseHandle(h);
}

// ---- Events ----

WINREF_CASE(CommMaskRoundTrip)
{
    HANDLE h = Open(log);
    const DWORD masks[] = {0, EV_RXCHAR, EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY,
                           EV_CTS | EV_DSR | EV_RLSD | EV_ERR | EV_BREAK | EV_RING};
    for (DWORD m : masks)
    {
        DWORD back = 0xDEAD;
        const BOOL set = SetCommMask(h, m);
        const BOOL got = GetCommMask(h, &back);
        log("0x%04lX: set %s, get %s 0x%04lX", static_cast<unsigned long>(m), Result(set).c_str(),
            Result(got).c_str(), static_cast<unsigned long>(back));
    }
    CloseHandle(h);
}

// Overlapped waits for events: how they start, what ends them, and the events they report.
const Script kWaits[] = {
    {"WaitRxChar",
     FILE_FLAG_OVERLAPPED,
     {Mask(EV_RXCHAR), Wait(), Pending("", 200), Send("a"), End("after a byte"), Events()}},
    {"WaitRxCharAlreadyQueued",
     FILE_FLAG_OVERLAPPED,
     {Mask(EV_RXCHAR), Send("q"), Wait(), End("byte came before the wait"), Events()}},
    // Bytes that came while no event was enabled are no event of the mask set after them: the wait
    // ends with the next byte.
    {"WaitRxCharQueuedBeforeMask",
     FILE_FLAG_OVERLAPPED,
     {Send("q"), Mask(EV_RXCHAR), Wait(), Pending("with a byte queued before the mask:", 300), Send("r"),
      End("after a new byte"), Events(), Queues("then")}},
    {"WaitRxFlagEventChar",
     FILE_FLAG_OVERLAPPED,
     {EventChar('\r'), Mask(EV_RXFLAG), Wait(), Send("abc"), Pending("without the event character:", 300),
      Send("\r"), End("with it"), Events()}},
    {"WaitRxCharAndRxFlag",
     FILE_FLAG_OVERLAPPED,
     {EventChar('\r'), Mask(EV_RXCHAR | EV_RXFLAG), Send("ok\r"), Wait(), End("line came before the wait"),
      Events()}},
    {"WaitPendingResultWithoutWaiting",
     FILE_FLAG_OVERLAPPED,
     {Mask(EV_RXCHAR), Wait(), OverlappedResult("no wait", FALSE), SendLater(100, "z"),
      OverlappedResult("wait", TRUE), Events()}},
    {"WaitEndedBySetCommMask",
     FILE_FLAG_OVERLAPPED,
     {Mask(EV_RXCHAR), Wait(),
      Call("SetCommMask", [](HANDLE h) { return SetCommMask(h, EV_RXCHAR | EV_TXEMPTY); }),
      End("after SetCommMask"), Events()}},
    // Then the port waits again as before.
    {"WaitEndedByCancelIo",
     FILE_FLAG_OVERLAPPED,
     {Mask(EV_RXCHAR), Wait(), Call("CancelIo", [](HANDLE h) { return CancelIo(h); }), End("after CancelIo"),
      Events(), Wait(), Send("n"), End("after a byte"), Events()}},
    {"WaitEndedByClose", FILE_FLAG_OVERLAPPED, {Mask(EV_RXCHAR), Wait(), Close(), Pending("the wait", 3000)}},
};

WINREF_TABLE(kWaits, RunScript);

WINREF_CASE(WaitTxEmpty)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetCommMask(h, EV_TXEMPTY);
    Overlapped o, w;
    DWORD events = 0xDEAD;
    const BOOL started = StartWait(log, h, &events, o);
    DWORD written = 0;
    if (!WriteFile(h, "out", 3, &written, &w.ov) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(h, &w.ov, &written, TRUE);
    log("written %lu", static_cast<unsigned long>(written));
    if (!started)
        LogEnd(log, h, o, 3000, "after writing");
    log("events 0x%lX", static_cast<unsigned long>(events));
    log("peer got \"%s\"", PeerExpect(3, 2000).c_str());
    CloseHandle(h);
}

WINREF_CASE(WaitWithEmptyMask)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetCommMask(h, 0);
    Overlapped o;
    DWORD events = 0xDEAD;
    if (!StartWait(log, h, &events, o) && GetLastError() == ERROR_IO_PENDING)
    {
        SetCommMask(h, EV_RXCHAR);
        LogEnd(log, h, o, 3000, "mask set");
    }
    CloseHandle(h);
}

WINREF_CASE(WaitSecondWhilePending)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetCommMask(h, EV_RXCHAR);
    Overlapped first, second;
    DWORD events1 = 0xDEAD, events2 = 0xDEAD;
    StartWait(log, h, &events1, first);
    const BOOL again = WaitCommEvent(h, &events2, &second.ov);
    log("second WaitCommEvent %s", Result(again).c_str());
    PeerSend("s");
    LogEnd(log, h, first, 3000, "first");
    if (!again && GetLastError() == ERROR_IO_PENDING)
        LogEnd(log, h, second, 300, "second");
    log("events 0x%lX", static_cast<unsigned long>(events1));
    CloseHandle(h);
}

WINREF_CASE(WaitSynchronousRxChar)
{
    // Without FILE_FLAG_OVERLAPPED the wait blocks: the byte comes while it does. Should it never
    // end, a watchdog ends it by setting the mask again.
    HANDLE h = Open(log);
    SetCommMask(h, EV_RXCHAR);
    struct Watch
    {
        HANDLE port;
        HANDLE done;
        bool fired;
    } watch{h, CreateEventA(nullptr, TRUE, FALSE, nullptr), false};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD
        {
            auto* w = static_cast<Watch*>(p);
            if (WaitForSingleObject(w->done, 5000) != WAIT_OBJECT_0)
            {
                w->fired = true;
                SetCommMask(w->port, EV_RXCHAR);
            }
            return 0;
        },
        &watch, 0, nullptr);
    PeerSendLater(100, "w");
    DWORD events = 0xDEAD;
    log("WaitCommEvent %s", Result(WaitCommEvent(h, &events, nullptr)).c_str());
    SetEvent(watch.done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(watch.done);
    log("events 0x%lX%s", static_cast<unsigned long>(events), watch.fired ? ", ended by the watchdog" : "");
    CloseHandle(h);
}

// ---- Overlapped reads and writes ----

// Overlapped reads: what ends a pending one, and what it got.
const Script kOverlappedReads[] = {
    {"OverlappedReadPending",
     FILE_FLAG_OVERLAPPED,
     {ReadOverlapped(4), OverlappedResult("no wait", FALSE), Send("ab"), Pending("2 of 4:", 300), Send("cd"),
      OverlappedResult("wait", TRUE), Bytes()}},
    {"OverlappedReadFirstByte",
     FILE_FLAG_OVERLAPPED,
     {Timeouts(MAXDWORD, MAXDWORD, 5000), ReadOverlapped(10), Send("first"), End("after bytes"), TakeCount(),
      Bytes()}},
    {"OverlappedReadEndedByPurge",
     FILE_FLAG_OVERLAPPED,
     {ReadOverlapped(4), Call("PurgeComm(RXABORT)", [](HANDLE h) { return PurgeComm(h, PURGE_RXABORT); }),
      End("after PurgeComm")}},
    {"OverlappedReadEndedByClose",
     FILE_FLAG_OVERLAPPED,
     {ReadOverlapped(4), Close(), Pending("the read", 3000)}},
};

WINREF_TABLE(kOverlappedReads, RunScript);

WINREF_CASE(OverlappedReadQueuedData)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetTimeouts(h, MAXDWORD, 0, 0);
    PeerSend("abc");
    Overlapped o;
    char buffer[16] = {};
    DWORD got = 0;
    const BOOL ok = ReadFile(h, buffer, 10, &got, &o.ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(h, &o.ov, &got, TRUE);
    else
        log("ReadFile %s", Result(ok).c_str());
    DWORD result = 0;
    GetOverlappedResult(h, &o.ov, &result, FALSE);
    log("%lu bytes \"%s\", result %lu", static_cast<unsigned long>(got), Text(buffer, got).c_str(),
        static_cast<unsigned long>(result));
    CloseHandle(h);
}

WINREF_CASE(OverlappedReadTimeout)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetTimeouts(h, 0, 0, 100);
    Overlapped o;
    char buffer[16] = {};
    DWORD got = 0;
    if (!ReadFile(h, buffer, 10, &got, &o.ov) && GetLastError() == ERROR_IO_PENDING)
        log("wait: GetOverlappedResult %s", Result(GetOverlappedResult(h, &o.ov, &got, TRUE)).c_str());
    log("%lu bytes", static_cast<unsigned long>(got));
    CloseHandle(h);
}

WINREF_CASE(OverlappedReadCancelIo)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    Overlapped o;
    char buffer[16] = {};
    DWORD got = 0;
    const BOOL ok = ReadFile(h, buffer, 4, &got, &o.ov);
    log("ReadFile %s", Result(ok).c_str());
    if (!ok && GetLastError() == ERROR_IO_PENDING)
    {
        log("CancelIo: %s", Result(CancelIo(h)).c_str());
        LogEnd(log, h, o, 3000, "after CancelIo");
    }
    // Bytes that come later are there for the next read.
    PeerSend("late");
    SetTimeouts(h, MAXDWORD, 0, 0);
    Overlapped next;
    if (!ReadFile(h, buffer, 10, &got, &next.ov) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(h, &next.ov, &got, TRUE);
    log("next read: %lu bytes \"%s\"", static_cast<unsigned long>(got), Text(buffer, got).c_str());
    CloseHandle(h);
}

WINREF_CASE(OverlappedWrite)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    Overlapped o;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, "12345", 5, &written, &o.ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING)
        log("wait: GetOverlappedResult %s", Result(GetOverlappedResult(h, &o.ov, &written, TRUE)).c_str());
    else
        log("WriteFile %s", Result(ok).c_str());
    log("%lu written, peer got \"%s\"", static_cast<unsigned long>(written), PeerExpect(5, 2000).c_str());
    CloseHandle(h);
}

WINREF_CASE(OverlappedReadAndWaitTogether)
{
    // The reader of a terminal: a wait for received bytes and a read, both outstanding.
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetTimeouts(h, MAXDWORD, 0, 0);
    SetCommMask(h, EV_RXCHAR);
    Overlapped wait;
    DWORD events = 0xDEAD;
    if (!StartWait(log, h, &events, wait))
    {
        PeerSend("line\r");
        LogEnd(log, h, wait, 3000, "after a line");
    }
    log("events 0x%lX", static_cast<unsigned long>(events));
    Overlapped read;
    char buffer[16] = {};
    DWORD got = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &got, &read.ov) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(h, &read.ov, &got, TRUE);
    log("%lu bytes \"%s\"", static_cast<unsigned long>(got), Text(buffer, got).c_str());
    CloseHandle(h);
}

// ---- Lines ----

const Script kLines[] = {
    {"EscapeInvalidFunction",
     0,
     {Call("EscapeCommFunction(0)", [](HANDLE h) { return EscapeCommFunction(h, 0); }),
      Call("EscapeCommFunction(99)", [](HANDLE h) { return EscapeCommFunction(h, 99); })}},
};

WINREF_TABLE(kLines, RunScript);

WINREF_CASE(EscapeXoffHoldsOutput)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    log("SETXOFF: %s", Result(EscapeCommFunction(h, SETXOFF)).c_str());
    log("SETXON: %s", Result(EscapeCommFunction(h, SETXON)).c_str());
    Overlapped o;
    DWORD written = 0;
    if (!WriteFile(h, "go", 2, &written, &o.ov) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(h, &o.ov, &written, TRUE);
    log("peer got \"%s\"", PeerExpect(2, 2000).c_str());
    CloseHandle(h);
}

// ---- The head's line sequence ----

// The head's exchanges: the port set up as the head's is (queues, no events, reads that take what
// is queued, nothing left over), the peer's reply pieces timed, each command asked in turn.
struct ReplyPiece
{
    int ms; // after the command was asked for
    const char* text;
};

struct Exchange
{
    const char* command;
    ReplyPiece pieces[3];
};

struct HeadCase
{
    const char* name;
    DWORD waitMs; // how long a read waits for the first byte
    Exchange exchanges[3];
};

const HeadCase kHeads[] = {
    {"HeadAskAndReply", 3000, {{"RDA", {{100, "RDA 1.23\r"}}}}},
    {"HeadReplyInPieces", 3000, {{"ID", {{50, "ID KEL"}, {150, "-200 "}, {250, "V3\r"}}}}},
    {"HeadRepliesBackToBack",
     3000,
     {{"MO 0", {{50, "MO 0 OK\r"}}}, {"FL 1.0", {{50, "FL 1.0 OK\r"}}}, {"SC 12", {{50, "SC 12 OK\r"}}}}},
    {"HeadNoReply", 200, {{"RDA", {}}}},
    // Time enough for the piece to arrive on a busy machine; the end character never comes.
    {"HeadReplyCutShort", 2000, {{"RDA", {{50, "RDA 1."}}}}},
};

void RunHead(winref::Log& log, const HeadCase& c)
{
    HANDLE h = Open(log, FILE_FLAG_OVERLAPPED);
    SetupComm(h, 10000, 256);
    SetCommMask(h, 0);
    SetTimeouts(h, MAXDWORD, 0, 0);
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    for (const Exchange& e : c.exchanges)
    {
        if (!e.command)
            continue;
        for (const ReplyPiece& piece : e.pieces)
            if (piece.text)
                PeerSendLater(piece.ms, piece.text);
        std::string sent;
        const std::string reply = Ask(h, e.command, c.waitMs, &sent);
        log("sent \"%s\", reply \"%s\"", sent.c_str(), reply.c_str());
    }
    CloseHandle(h);
}

WINREF_TABLE(kHeads, RunHead);
