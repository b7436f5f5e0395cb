/*
 * Runs a process-wide serial terminal: one lazily created engine opens a COM port for overlapped
 * I/O and starts a reader/status thread and a writer thread, which share the port handle, a
 * manual-reset exit event and the live settings. The reader reads 512-byte chunks and hands them
 * synchronously to the terminal window, waits on comm events, polls modem status and posts a
 * line-lost notice when DSR falls. Callers queue write requests under a mutex and wake the writer
 * through an auto-reset event, and the writer drains them in order. ClosePort stops both threads,
 * restores the saved timeouts and empties the queue; while unconnected, typed characters can go to
 * a simulated line.
 */
#include "engine/TerminalEngine.h"

#include "engine/TerminalMessages.h"
#include "win32/textfield.h"

#include <afxwin.h>

#include <cstdio>
#include <utility>

namespace
{

// Guards g_engine for GetInstance, PeekInstance and DestroyInstance; ReportCommError also takes it
// through PeekInstance.
std::mutex g_instanceLock;
CTerminalEngine* g_engine = nullptr;

// Status lines are numbered across the process.
std::atomic<int> g_statusCounter{0};

// Size of the stack buffer each ReadFile fills; HandOver passes at most this many bytes per call.
constexpr DWORD kReadChunk = 512;
// Driver queue sizes requested through SetupComm when a port opens.
constexpr DWORD kInQueue = 2048;
constexpr DWORD kOutQueue = 1024;
// Both threads wake at least this often; on the timeout the reader re-arms failed calls and polls
// the line.
constexpr DWORD kIdlePollMs = 500;
// ClosePort waits this long for both threads to end before the process exits as a failure.
constexpr DWORD kThreadStopMs = 20000;
constexpr DWORD kAllPurges = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr int kScreenLines = 49;
// The screen starts as this many spaces; kScreenLines times the line height gives m_screenHeight.
constexpr size_t kScreenBytes = 4000;

// What the reader/status thread last saw of the line.
struct LineState
{
    DWORD modemStatus = 0;
    DWORD errors = 0;
    COMSTAT comStat{};
};
// Per thread, so modem status and errors read on one thread are invisible to another: WatchLine
// must run on the thread that last called ReadModemStatus, which is the reader.
thread_local LineState t_line;

// On failure the report is made and t_line keeps its earlier value.
void ReadModemStatus(HANDLE port)
{
    if (!GetCommModemStatus(port, &t_line.modemStatus))
        ReportCommError("GetCommModemStatus");
}

void CheckComStat(HANDLE port)
{
    if (!ClearCommError(port, &t_line.errors, &t_line.comStat))
        ReportCommError("ClearCommError");
}

// Finishes an overlapped operation that is still running before its record goes away.
void AbandonPending(HANDLE port, OVERLAPPED& ov)
{
    DWORD moved = 0;
    // Waiting with TRUE blocks until the cancelled or finished operation is done; its result is
    // not needed.
    GetOverlappedResult(port, &ov, &moved, TRUE);
}

} // namespace

// ---- Reports ----------------------------------------------------------------------------------------

std::string FormatCommError(DWORD code, const std::string& text)
{
    char message[512] = "";
    // When FormatMessage fails the system text is empty, so the report still carries the code and
    // the caller's text.
    if (!FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | 80, nullptr, code, MAKELANGID(0x09, 0x01), message,
                       sizeof message, nullptr))
        message[0] = '\0';
    char head[64];
    std::snprintf(head, sizeof head, "Error %u: ", static_cast<unsigned>(code));
    // For example code 5 with "SetCommState" gives "Error 5: SetCommState.", a line break, the
    // system text and a final line break.
    return head + text + ".\n\r" + message + "\r\n";
}

void ReportCommError(const std::string& text)
{
    // Read first, before tracing or formatting can change the thread's last error.
    const DWORD code = GetLastError();
    const std::string report = FormatCommError(code, text);
    AfxTrace("%s", report.c_str());
    CTerminalEngine* engine = CTerminalEngine::PeekInstance();
    // With no engine yet, or with showErrors set, the user also gets a message box; otherwise the
    // report goes only to the trace.
    if (!engine || engine->GetSettings().showErrors)
        MessageBox(nullptr, report.c_str(), nullptr, MB_OK);
}

void ReportCommErrorAndExit(const std::string& text)
{
    ReportCommError(text);
    // Ends the whole process with kLineThreadsFailed; nothing after this call runs.
    ExitProcess(CTerminalEngine::kLineThreadsFailed);
}

void ReportCommErrorNonFatal(const std::string& text)
{
    ReportCommError(text);
}

// ---- Life ---------------------------------------------------------------------------------------------

CTerminalEngine* CTerminalEngine::GetInstance()
{
    // Creates the engine on the first call only; later calls return the same one.
    std::lock_guard lock(g_instanceLock);
    if (!g_engine)
        g_engine = new CTerminalEngine;
    return g_engine;
}

// Never creates: null before the first GetInstance and after DestroyInstance.
CTerminalEngine* CTerminalEngine::PeekInstance()
{
    std::lock_guard lock(g_instanceLock);
    return g_engine;
}

void CTerminalEngine::DestroyInstance()
{
    CTerminalEngine* engine;
    {
        std::lock_guard lock(g_instanceLock);
        // The lock is released before ClosePort: the threads being waited for may report errors,
        // and ReportCommError takes this same lock through PeekInstance.
        engine = g_engine;
    }
    // The threads end before the engine goes: they use it to the last.
    if (engine)
        engine->ClosePort();
    {
        std::lock_guard lock(g_instanceLock);
        // Cleared before the delete, so PeekInstance returns null while the destructor runs.
        g_engine = nullptr;
    }
    delete engine;
}

CTerminalEngine::CTerminalEngine()
{
    // Events first: InitStatusMessages already signals m_hStatusMessage.
    InitResources();
    InitSettings();
    InitStatusMessages();
}

void CTerminalEngine::InitResources()
{
    // The writer's queue and its events exist before any thread or caller can use them, so nothing
    // queued before the writer starts is lost.
    if (!(m_hStatusMessage = CreateEvent(nullptr, FALSE, FALSE, nullptr)))
        ReportCommError("CreateEvent (Status message event)");
    // Manual reset, so one SetEvent is seen by both threads and by WriterGeneric; the other events
    // reset as each wait is satisfied.
    if (!(m_hThreadExit = CreateEvent(nullptr, TRUE, FALSE, nullptr)))
        ReportCommError("CreateEvent (Thread exit event)");
    if (!(m_hWriteRequest = CreateEvent(nullptr, FALSE, FALSE, nullptr)))
        ReportCommError("CreateEvent(writ request event)");
    // Signalled by the writer when it reaches a kTransferComplete or kFlush request.
    if (!(m_hTransferComplete = CreateEvent(nullptr, FALSE, FALSE, nullptr)))
        ReportCommError("CreateEvent(transfer complete event)");
    LOGFONT defaultFont{};
    defaultFont.lfHeight = 14;
    defaultFont.lfPitchAndFamily = 34;
    m_hDefaultFont = CreateFontIndirect(&defaultFont);
    m_baseUnitHeight = HIWORD(GetDialogBaseUnits());
    // Menu, four captions, ten dialog base units and two frames: with base units of 16, captions
    // of 23, a menu of 20 and frames of 4 that is 20 + 92 + 160 + 8 = 280.
    m_windowHeight = GetSystemMetrics(SM_CYMENU) + 4 * GetSystemMetrics(SM_CYCAPTION) +
                     10 * m_baseUnitHeight + 2 * GetSystemMetrics(SM_CYFRAME);
}

void CTerminalEngine::InitSettings()
{
    // The terminal font is described here and made when a window asks for it.
    m_screen.assign(kScreenBytes, ' ');
    m_terminalFont.lfHeight = 12;
    m_terminalFont.lfCharSet = 255; // OEM
    m_terminalFont.lfPitchAndFamily = 0x31;
    kel::CopyToField(m_terminalFont.lfFaceName, "FixedSys");
}

void CTerminalEngine::InitStatusMessages()
{
    // As the first line of a process it is numbered 1.
    UpdateStatus("Status message go here:\r\n");
}

CTerminalEngine::~CTerminalEngine()
{
    // Stops the threads before the events they wait on are closed below.
    ClosePort();
    if (m_hTerminalFont)
        DeleteObject(m_hTerminalFont);
    if (m_hDefaultFont)
        DeleteObject(m_hDefaultFont);
    for (HANDLE h : {m_hStatusMessage, m_hThreadExit, m_hWriteRequest, m_hTransferComplete})
        if (h)
            CloseHandle(h);
}

// ---- Connection ---------------------------------------------------------------------------------------

bool CTerminalEngine::Connect(const std::string& portName)
{
    if (m_connected)
        ClosePort(); // one port at a time
    // A real port replaces any simulated line, so SendChar stops answering locally.
    DetachSimulatedLine();
    m_portName = portName;
    // OpenPort ends the process itself if the threads cannot start, so false means only that the
    // port did not open.
    return OpenPort() != nullptr;
}

void CTerminalEngine::Disconnect()
{
    ClosePort();
}

void CTerminalEngine::DisconnectLostLine()
{
    // With lineGone, failures while restoring and purging a vanished device are not reported.
    ClosePort(true);
}

bool CTerminalEngine::ConfirmDisconnect()
{
    // Nothing to confirm when unconnected; otherwise only a Yes answer allows the disconnect.
    if (!m_connected)
        return true;
    CString text;
    text.Format("Disconnect from %s?", m_portName.c_str());
    return MessageBox(nullptr, text, "info", MB_YESNO) == IDYES;
}

bool CTerminalEngine::CloseWithConfirmation()
{
    if (!ConfirmDisconnect())
        return false;
    if (m_connected)
        ClosePort();
    return true;
}

HANDLE CTerminalEngine::OpenPort()
{
    // "COM10" and above open only through the device prefix.
    const std::string device = m_portName.rfind("\\\\.\\", 0) == 0 ? m_portName : "\\\\.\\" + m_portName;
    // Share mode 0 opens the port exclusively; overlapped I/O lets the reader and the writer use
    // the one handle at the same time.
    HANDLE port = CreateFile(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE)
    {
        const DWORD code = GetLastError();
        std::string detail = kel::LastCommErrorDetail();
        // Restored so ReportCommError reads CreateFile's code, not whatever LastCommErrorDetail
        // left.
        SetLastError(code);
        ReportCommError(detail.empty() ? "CreateFile " + m_portName : "CreateFile " + detail);
        return nullptr;
    }
    m_hPort = port;
    // Kept for ClosePort, which puts these timeouts back.
    if (!GetCommTimeouts(port, &m_timeoutsFound))
        ReportCommError("GetCommTimeouts");
    // Failures inside are reported there; opening goes on with whatever state the driver accepted.
    ApplyPortSettings();
    if (!SetupComm(port, kInQueue, kOutQueue))
        ReportCommError("SetupComm");
    if (!EscapeCommFunction(port, SETDTR))
        ReportCommError("EscapeCommFunction (SETDTR)");
    // The line starts empty here, before the threads run: whatever the far end sends and the user
    // types once the connection is made stays.
    if (!PurgeComm(port, kAllPurges))
        ReportCommError("PurgeComm");
    {
        std::lock_guard lock(m_writeLock);
        m_writes.clear();
    }
    // The exit event is still set from an earlier close only if WaitForThreads did not reset it;
    // resetting it here keeps the new threads from ending at once.
    ResetEvent(m_hThreadExit);
    // A new number per opened port; WatchLine sends it with the line-lost notice so the notice
    // names this connection.
    ++m_connection;
    m_notSentTold = false;
    // Set before the threads start, so SendChar queues from now on and ClosePort can stop a partly
    // started pair.
    m_connected = true;
    if (!StartThreads())
    {
        // Reported by StartThreads; the process ends as a failure.
        ClosePort();
        ExitProcess(kLineThreadsFailed);
    }
    return port;
}

bool CTerminalEngine::ApplyPortSettings()
{
    // Starts from the driver's current DCB, so fields not set here keep their values.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_hPort, &dcb))
    {
        ReportCommError("GetCommState");
        return false;
    }
    const Settings& s = m_settings;
    dcb.BaudRate = s.baudRate;
    dcb.ByteSize = s.dataBits;
    dcb.Parity = s.parity;
    dcb.StopBits = s.stopBits;
    // The event character is set only when the mask asks for EV_RXFLAG, else 0.
    dcb.EvtChar = (s.eventMask & EV_RXFLAG) ? s.eventChar : 0;
    dcb.XonChar = s.xonChar;
    dcb.XoffChar = s.xoffChar;
    dcb.XonLim = s.xonLimit;
    dcb.XoffLim = s.xoffLimit;
    dcb.fOutxCtsFlow = s.ctsOutFlow;
    dcb.fOutxDsrFlow = s.dsrOutFlow;
    dcb.fDtrControl = s.dtrControl;
    dcb.fDsrSensitivity = s.dsrSensitivity;
    dcb.fTXContinueOnXoff = s.txContinueOnXoff;
    dcb.fOutX = s.xonXoffOut;
    dcb.fInX = s.xonXoffIn;
    dcb.fRtsControl = s.rtsControl;
    dcb.fParity = TRUE;
    bool ok = true;
    // Both calls are attempted even if the first fails; false when either failed.
    if (!SetCommState(m_hPort, &dcb))
    {
        ReportCommError("SetCommState");
        ok = false;
    }
    COMMTIMEOUTS timeouts = s.timeouts;
    if (!SetCommTimeouts(m_hPort, &timeouts))
    {
        ReportCommError("SetCommTimeouts");
        ok = false;
    }
    return ok;
}

bool CTerminalEngine::StartThreads()
{
    // If the writer then fails, the reader is already running; OpenPort's ClosePort stops it
    // because m_connected is already true.
    m_hReader = CreateThread(nullptr, 0, ReaderThunk, this, 0, nullptr);
    if (!m_hReader)
    {
        ReportCommError("CreateThread(Reader/Status)");
        return false;
    }
    m_hWriter = CreateThread(nullptr, 0, WriterThunk, this, 0, nullptr);
    if (!m_hWriter)
    {
        ReportCommError("CreateThread (Writer)");
        return false;
    }
    return true;
}

bool CTerminalEngine::ClosePort(bool lineGone)
{
    // Repeated calls return false and touch nothing.
    if (!m_connected)
        return false;
    // Cleared first, so SendChar stops queueing while the threads wind down.
    m_connected = false;
    // Threads that do not end in time end the process instead of closing a port they may still
    // use.
    if (!WaitForThreads(kThreadStopMs))
        ReportCommErrorAndExit("Error closing port.");
    if (!EscapeCommFunction(m_hPort, CLRDTR) && !lineGone)
        ReportCommError("EscapeCommFunction(CLRDTR)");
    if (!SetCommTimeouts(m_hPort, &m_timeoutsFound) && !lineGone)
        ReportCommError("SetCommTimeouts (Restoration to original)");
    if (!PurgeComm(m_hPort, kAllPurges) && !lineGone)
        ReportCommError("PurgeComm");
    CloseHandle(m_hPort);
    m_hPort = nullptr;
    for (HANDLE* thread : {&m_hReader, &m_hWriter})
    {
        if (*thread)
            CloseHandle(*thread);
        *thread = nullptr;
    }
    // Requests the writer did not reach would otherwise go to the next port.
    std::lock_guard lock(m_writeLock);
    m_writes.clear();
    return true;
}

bool CTerminalEngine::WaitForThreads(DWORD timeoutMs)
{
    // The event stays set until the end of the wait, so each thread sees it at its next pass.
    SetEvent(m_hThreadExit);
    std::vector<HANDLE> running;
    for (HANDLE h : {m_hReader, m_hWriter})
        if (h)
            running.push_back(h);
    const DWORD start = GetTickCount();
    bool failed = false;
    while (!running.empty())
    {
        // Unsigned subtraction stays right across a GetTickCount wrap; with 20000 allowed and 5000
        // spent the next wait is at most 15000.
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            break;
        // The reader may be handing text to a window of this thread: keep taking sent messages.
        const DWORD r = MsgWaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE,
                                                  timeoutMs - spent, QS_SENDMESSAGE);
        // A thread that ended leaves the list, so the next wait covers only the one still running.
        if (r < WAIT_OBJECT_0 + running.size())
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(r - WAIT_OBJECT_0));
        else if (r == WAIT_OBJECT_0 + running.size())
        {
            MSG msg;
            // PeekMessage delivers pending sent messages, among them the reader's
            // WM_KEL_RECEIVEDTEXT, which the reader is blocked on.
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        else if (r == WAIT_FAILED)
        {
            ReportCommError("WaitForMultipleObjects");
            failed = true;
            break;
        }
    }
    for (HANDLE h : running)
        AfxTrace(h == m_hReader ? "Reader/Status Thread didn't exit.\n\r" : "Writer Thread didn't exit.\n\r");
    ResetEvent(m_hThreadExit);
    // True only when both threads ended in time and the wait never failed.
    return running.empty() && !failed;
}

// ---- Status ---------------------------------------------------------------------------------------------

void CTerminalEngine::UpdateStatus(const std::string& text)
{
    // The number is taken before the lock, so lines from two threads can be stored out of number
    // order.
    const int n = ++g_statusCounter;
    {
        std::lock_guard lock(m_statusLock);
        m_status.push_back(std::to_string(n) + ":" + text);
    }
    if (m_hStatusMessage)
        SetEvent(m_hStatusMessage);
}

std::vector<std::string> CTerminalEngine::GetStatusLines() const
{
    std::lock_guard lock(m_statusLock);
    // A copy taken under the lock, so callers read it without holding the lock.
    return m_status;
}

void CTerminalEngine::SetTerminalFont(const LOGFONT& font)
{
    if (m_hTerminalFont)
        DeleteObject(m_hTerminalFont);
    m_terminalFont = font;
    m_hTerminalFont = CreateFontIndirect(&m_terminalFont);
    HWND wnd = m_hTerminalWnd.load();
    // With no terminal window the handle is null and GetDC returns the screen's context.
    HDC dc = GetDC(wnd);
    if (dc && m_hTerminalFont)
    {
        HGDIOBJ old = SelectObject(dc, m_hTerminalFont);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        // Width and height change only when both the context and the font exist; otherwise the
        // earlier metrics stay.
        m_charWidth = tm.tmAveCharWidth;
        m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
    }
    if (dc)
        ReleaseDC(wnd, dc);
    // For example a line height of 15 gives 49 times 15 = 735.
    m_screenHeight = kScreenLines * m_lineHeight;
}

// ---- Reader/status thread -------------------------------------------------------------------------------

DWORD WINAPI CTerminalEngine::ReaderThunk(LPVOID self)
{
    return static_cast<CTerminalEngine*>(self)->ReaderAndStatusProc();
}

void CTerminalEngine::HandOver(const char* data, DWORD count)
{
    if (count == 0)
        return;
    if (HWND wnd = m_hTerminalWnd.load())
        SendMessage(wnd, WM_KEL_RECEIVEDTEXT, count, reinterpret_cast<LPARAM>(data));
}

DWORD CTerminalEngine::ReaderAndStatusProc()
{
    // Manual-reset events for the overlapped records; they are reset by hand once each result is
    // taken.
    HANDLE readEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!readEvent)
        ReportCommError("CreateEvent (Reader Event)");
    HANDLE commEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!commEvent)
        ReportCommError("CreateEvent (Status Event)");
    if (!readEvent || !commEvent)
    {
        for (HANDLE h : {readEvent, commEvent})
            if (h)
                CloseHandle(h);
        // Without both events the thread ends at once with 0.
        return 0;
    }
    HANDLE port = m_hPort;
    // Read live on every pass, so a changed event mask or switch takes effect at the next loop.
    const Settings& s = m_settings;
    ReadModemStatus(port);
    CheckComStat(port);
    // The starting DSR state is the baseline, so only a fall after this point counts as a lost
    // line.
    m_dsrWasOn = (t_line.modemStatus & MS_DSR_ON) != 0;
    m_lineLostTold = false;

    OVERLAPPED readOv{}, commOv{};
    readOv.hEvent = readEvent;
    commOv.hEvent = commEvent;
    char buffer[kReadChunk];
    DWORD eventBits = 0;
    DWORD appliedMask = 0;
    bool maskApplied = false;
    bool readPending = false, waitPending = false;
    // After a failure the call is tried again at the next pass of the wait, not in a tight loop,
    // and reported once until it works again.
    bool readFailed = false, waitFailed = false;
    bool readReported = false, waitReported = false;
    const HANDLE waits[4] = {readEvent, commEvent, m_hStatusMessage, m_hThreadExit};
    DWORD result = 1;

    for (;;)
    {
        // a. Read what is there, or leave a read pending.
        if (!s.noReading && !readPending && !readFailed)
        {
            DWORD got = 0;
            readOv.Internal = readOv.InternalHigh = 0;
            if (ReadFile(port, buffer, kReadChunk, &got, &readOv))
            {
                ResetEvent(readEvent);
                readReported = false;
                if (s.showTimeouts && got != kInQueue)
                    UpdateStatus("Read timed out immediately.\r\n");
                // A read that completed with 0 bytes hands nothing over.
                HandOver(buffer, got);
            }
            else if (GetLastError() == ERROR_IO_PENDING)
                readPending = true;
            else
            {
                if (!readReported)
                    ReportCommError("ReadFile in ReaderAndStatusProc");
                // No further reads until the idle timeout clears readFailed.
                readReported = readFailed = true;
            }
        }
        // b. The event mask, when it changed.
        if (!maskApplied || s.eventMask != appliedMask)
        {
            // Applied on the first pass and whenever the settings' mask differs from the one last
            // set.
            if (!SetCommMask(port, s.eventMask))
                ReportCommError("SetCommMask");
            appliedMask = s.eventMask;
            maskApplied = true;
        }
        // c. A comm-event wait.
        if (!s.noEvents && !waitPending && !waitFailed)
        {
            if (WaitCommEvent(port, &eventBits, &commOv))
            {
                ResetEvent(commEvent);
                waitReported = false;
                ReportCommEvent(eventBits);
                // Loops at once to start the next wait without going through the idle wait.
                continue;
            }
            if (GetLastError() == ERROR_IO_PENDING)
                waitPending = true;
            else
            {
                if (!waitReported)
                    ReportCommError("WaitCommEvent");
                waitReported = waitFailed = true;
                continue;
            }
        }
        // d. Read again at once while reads complete.
        if (!readPending && !s.noReading && !readFailed)
            continue;

        // e. Wait for the read, the line, a status line or the end.
        const DWORD r = WaitForMultipleObjects(4, waits, FALSE, kIdlePollMs);
        if (r == WAIT_OBJECT_0 && readPending)
        {
            DWORD got = 0;
            // FALSE because the event is already signalled; the result is ready.
            if (GetOverlappedResult(port, &readOv, &got, FALSE))
            {
                readReported = false;
                if (s.showTimeouts && got != kInQueue)
                    UpdateStatus("Read timed out overlapped.\r\n");
                HandOver(buffer, got);
            }
            else if (GetLastError() == ERROR_OPERATION_ABORTED)
                UpdateStatus("Read aborted\r\n");
            else
                ReportCommError("GetOverlappedResult (in Reader)");
            ResetEvent(readEvent);
            readPending = false;
        }
        else if (r == WAIT_OBJECT_0 + 1 && waitPending)
        {
            DWORD moved = 0;
            if (GetOverlappedResult(port, &commOv, &moved, FALSE))
                ReportCommEvent(eventBits);
            else if (GetLastError() == ERROR_OPERATION_ABORTED)
                UpdateStatus("WaitCommEvent aborted\r\n");
            else
                ReportCommError("GetOverlappedResult (in Reader)");
            ResetEvent(commEvent);
            waitPending = false;
        }
        else if (r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1)
            ResetEvent(r == WAIT_OBJECT_0 ? readEvent : commEvent); // nothing of ours is pending
        else if (r == WAIT_OBJECT_0 + 2)
        {
            // A status line: nothing to do here.
        }
        else if (r == WAIT_OBJECT_0 + 3)
            break;
        else if (r == WAIT_TIMEOUT)
        {
            // The only place failed reads and waits are re-armed, so a failing call is retried at
            // most once per kIdlePollMs.
            readFailed = waitFailed = false;
            if (!s.noStatusPolling)
            {
                ReadModemStatus(port);
                WatchLine();
                CheckComStat(port);
            }
        }
        else
        {
            ReportCommError("WaitForMultipleObjects(Reader & Status handles)");
            // A failing wait ends the thread with 0; a normal exit returns 1.
            result = 0;
            break;
        }
    }
    // Operations still running would complete into this frame's records.
    if (readPending || waitPending)
    {
        // Cancelled and then waited for, so the driver does not write into readOv, commOv or
        // buffer after this frame is gone.
        CancelIo(port);
        if (readPending)
            AbandonPending(port, readOv);
        if (waitPending)
            AbandonPending(port, commOv);
    }
    CloseHandle(readEvent);
    CloseHandle(commEvent);
    return result;
}

void CTerminalEngine::ReportCommEvent(DWORD mask)
{
    static const struct
    {
        DWORD bit;
        const char* name;
    } names[] = {{EV_CTS, "CTS "},       {EV_DSR, "DSR "},       {EV_ERR, "ERR "},
                 {EV_RING, "RING "},     {EV_RLSD, "RLSD "},     {EV_BREAK, "BREAK "},
                 {EV_RXFLAG, "RXFLAG "}, {EV_RXCHAR, "RXCHAR "}, {EV_TXEMPTY, "TXEMPTY "}};
    // For a mask of EV_CTS | EV_RXCHAR the line is "EVENT: CTS RXCHAR "; names follow the table's
    // order, and a mask with none of them gives "EVENT: NULL".
    std::string text = "EVENT: ";
    bool any = false;
    for (const auto& n : names)
        if (mask & n.bit)
        {
            text += n.name;
            any = true;
        }
    if (!any)
        text += "NULL";
    text += "\r\n";
    UpdateStatus(text);
    ReadModemStatus(m_hPort);
    WatchLine();
    // With EV_ERR in the mask the error state is not read here.
    if (!(mask & EV_ERR))
        CheckComStat(m_hPort);
}

void CTerminalEngine::WatchLine()
{
    const bool dsrOn = (t_line.modemStatus & MS_DSR_ON) != 0;
    // Only an on-to-off change counts: states on, on, off post once, and later falls post nothing
    // until the reader restarts and clears m_lineLostTold.
    const bool fell = m_dsrWasOn && !dsrOn;
    m_dsrWasOn = dsrOn;
    if (!fell || m_lineLostTold)
        return;
    // Told once for this port; the window lets the port go on its own thread.
    m_lineLostTold = true;
    if (HWND watcher = m_hLineWatcher.load())
        PostMessage(watcher, WM_KEL_LINELOST, m_connection.load(), 0);
}

// ---- Writer thread ------------------------------------------------------------------------------------

DWORD WINAPI CTerminalEngine::WriterThunk(LPVOID self)
{
    return static_cast<CTerminalEngine*>(self)->WriterProc();
}

bool CTerminalEngine::SendChar(int ch)
{
    // Connected: each character becomes its own queued request.
    if (m_connected)
        return QueueWriteRequest(kWriteChar, 0, ch, nullptr, nullptr);
    if (!m_simulated)
    {
        // Said once per connection: OpenPort re-arms the notice. Typed characters are dropped.
        if (!m_notSentTold)
            UpdateStatus("Not connected: what is typed is not sent.\r\n");
        m_notSentTold = true;
        return true;
    }
    const char c = static_cast<char>(ch);
    // On the simulated line '\n' is ignored, other characters collect, and '\r' sends the
    // collected line without it; typing "ID\r" calls the answer with "ID".
    if (c == '\n')
        return true;
    if (c != '\r')
    {
        m_simulatedLine += c;
        return true;
    }
    // A copy: whoever answers may detach the line meanwhile.
    const CommandAnswer answer = m_simulated;
    // The line is emptied before the answer runs, so characters typed from inside the answer start
    // a new line.
    const std::string reply = answer(std::exchange(m_simulatedLine, std::string()));
    HandOver(reply.data(), static_cast<DWORD>(reply.size()));
    return true;
}

void CTerminalEngine::AttachSimulatedLine(CommandAnswer answer)
{
    m_simulated = std::move(answer);
    m_simulatedLine.clear();
}

void CTerminalEngine::DetachSimulatedLine()
{
    m_simulated = nullptr;
    m_simulatedLine.clear();
}

bool CTerminalEngine::QueueWriteRequest(int type, int size, int ch, const char* buffer, HWND window)
{
    WriteRequest request;
    request.type = type;
    request.size = size;
    request.ch = ch;
    request.window = window;
    // Transfers are copied, so their source may go once this returns; for kWriteBuffer the
    // caller's buffer must stay valid until the writer has written it.
    if (type == kWriteTransfer && buffer && size > 0)
        request.owned.assign(buffer, buffer + size);
    else
        request.buffer = buffer;
    return AddWriteRequest(std::move(request));
}

bool CTerminalEngine::AddWriteRequest(WriteRequest request)
{
    {
        std::lock_guard lock(m_writeLock);
        // Pushed before the event is set, so the writer never wakes to an empty queue for this
        // request; one signal can cover several requests.
        m_writes.push_back(std::move(request));
    }
    if (!SetEvent(m_hWriteRequest))
    {
        ReportCommError("SetEvent( writer packet )");
        return false;
    }
    return true;
}

DWORD CTerminalEngine::WriterProc()
{
    const HANDLE waits[2] = {m_hWriteRequest, m_hThreadExit};
    for (;;)
    {
        // Timeouts only loop; the exit event ends the thread with 1.
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, kIdlePollMs);
        if (r == WAIT_OBJECT_0)
            HandleWriteRequests();
        else if (r == WAIT_OBJECT_0 + 1)
            return 1;
        else if (r != WAIT_TIMEOUT)
        {
            ReportCommError("WaitForMultipleObjects( writer proc )");
            return 1;
        }
    }
}

void CTerminalEngine::HandleWriteRequests()
{
    for (;;)
    {
        WriteRequest request;
        {
            std::lock_guard lock(m_writeLock);
            if (m_writes.empty())
                return;
            // One request is taken at a time and written outside the lock, so callers can queue
            // while a write runs.
            request = std::move(m_writes.front());
            m_writes.pop_front();
        }
        if (WaitForSingleObject(m_hThreadExit, 0) == WAIT_OBJECT_0)
            return; // closing: what is left is dropped with the port
        switch (request.type)
        {
        case kWriteChar:
        {
            // Only the low byte of the character is written.
            const char c = static_cast<char>(request.ch & 0xFF);
            WriterGeneric(&c, 1);
            break;
        }
        case kWriteTransfer:
            WriterGeneric(request.owned.data(), static_cast<DWORD>(request.owned.size()));
            if (request.window)
                PostMessage(request.window, WM_KEL_TRANSFERSTATUS, 0, 0);
            break;
        case kWriteNothing:
            break;
        case kTransferComplete:
            // The queue is in order, so this marks that every earlier request has been handled.
            SetEvent(m_hTransferComplete);
            break;
        case kFlush:
        {
            size_t dropped;
            {
                std::lock_guard lock(m_writeLock);
                // Drops the requests queued after the flush, then signals completion as
                // kTransferComplete does.
                dropped = m_writes.size();
                m_writes.clear();
            }
            AfxTrace("%d packets ignored.\n", static_cast<int>(dropped));
            SetEvent(m_hTransferComplete);
            break;
        }
        case kWriteBuffer:
            if (request.buffer && request.size > 0)
                WriterGeneric(request.buffer, static_cast<DWORD>(request.size));
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            ReportCommError("Bad write request");
            break;
        }
    }
}

void CTerminalEngine::WriterGeneric(const char* data, DWORD count)
{
    if (m_settings.noWriting)
        return;
    // A fresh manual-reset event per write, closed at the end.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!event)
    {
        ReportCommError("CreateEvent (overlapped write hEvent)");
        return;
    }
    OVERLAPPED ov{};
    ov.hEvent = event;
    DWORD written = 0;
    // With the exit event in the wait, closing never blocks on a stalled write.
    if (WriteFile(m_hPort, data, count, &written, &ov))
    {
        if (written < count)
            UpdateStatus("Write timed out. (immediate)\r\n");
    }
    else if (GetLastError() == ERROR_IO_PENDING)
    {
        const HANDLE waits[2] = {event, m_hThreadExit};
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0)
        {
            if (!GetOverlappedResult(m_hPort, &ov, &written, FALSE))
            {
                if (GetLastError() == ERROR_OPERATION_ABORTED)
                    UpdateStatus("Write aborted\r\n");
                else
                    ReportCommError("GetOverlappedResult(in Writer)");
            }
            else if (written < count)
            {
                // A short write with no error code is treated as a timeout, shown only when
                // showTimeouts is set; any other short write is reported as an error.
                if (GetLastError() == 0 && m_settings.showTimeouts)
                    UpdateStatus("Write timed out. (overlapped)\r\n");
                else
                    ReportCommError("Error writing data to port (overlapped)");
            }
        }
        else if (r == WAIT_OBJECT_0 + 1)
        {
            // Closing: end the write before its record and event go away.
            CancelIo(m_hPort);
            // Cancelled and waited for, so the driver is done with ov and event before they go
            // away.
            AbandonPending(m_hPort, ov);
        }
        else if (r == WAIT_TIMEOUT)
            UpdateStatus("Wait Timeout in WriterGeneric.\r\n");
        else
            ReportCommError("WaitForMultipleObjects (WriterGeneric)");
    }
    else
        ReportCommError("WriteFile (in Writer)");
    CloseHandle(event);
}
