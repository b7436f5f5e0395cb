/*
 * Emulates a head on the far end of a serial line. A reader thread takes bytes from a transport,
 * either a virtual null modem or a pseudo-terminal master, and splits them into commands ended by
 * CR or LF. It queues a text or four-byte word reply for each command, plus scan points, and
 * writes them as fast as the port has room. Settings, faults and logs sit in State behind one
 * mutex, which the reader holds while handling and flushing and the setters take for each change.
 * Faults such as silences, garbled or delayed replies and wrong echoes are used up per matching
 * command. A round that neither reads nor sends counts as quiet and wakes waiters, and
 * WaitUntilQuiet and WaitForCommands build on that.
 */
#include "HeadEmulator.h"

#include "head/SimSpectrum.h"
#include "win32/clock.h"
#include "testkit/VirtualSerial.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <optional>
#include <mutex>
#include <thread>

// The pseudo-terminal end is test infrastructure outside the layer: it talks to the kernel
// directly, as the test of the tty path does.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kel::testkit
{

namespace
{

// Packs the value as four bytes, lowest first, the form that word replies and scan points take:
// 1023 gives FF 03 00 00.
std::string Word(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// ---- Where the bytes go ----
class Transport
{
public:
    // Owned by State through a base pointer, so the derived transport's destructor runs and the
    // pty one closes its descriptor.
    virtual ~Transport() = default;
    // What came from the port, without waiting.
    virtual std::string Read() = 0;
    // Bytes the port can take now.
    virtual size_t Room() = 0;
    // Whether the port at the far end is open.
    virtual bool Listening() = 0;
    // Writes up to n bytes; returns how many went.
    virtual size_t Write(const char* data, size_t n) = 0;
    // Waits about a millisecond for input.
    virtual void Idle() = 0;
    // False when the transport has no such line; the pseudo-terminal one always returns false.
    virtual bool SetDsr(bool on) = 0;
    // The far end goes for good.
    virtual void Unplug() = 0;
};

// Talks through the test kit's virtual null modem; the far end counts as listening while its port
// is open.
class ModemTransport final : public Transport
{
public:
    explicit ModemTransport(VirtualNullModem& modem) : m_modem(modem) {}
    std::string Read() override { return m_modem.ReadAvailable(); }
    size_t Room() override { return m_modem.PortRxRoom(); }
    bool Listening() override { return m_modem.IsOpen(); }
    // Hands the whole buffer to the modem and reports all n bytes as sent, so Flush never keeps a
    // remainder for this transport.
    size_t Write(const char* data, size_t n) override
    {
        m_modem.Write(std::string(data, n));
        return n;
    }
    // Real time on purpose: the emulator must keep answering while a test holds a fake clock.
    void Idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    // On a null modem the emulator's DTR is what the port side reads as DSR, so this raises or
    // drops the program's DSR.
    bool SetDsr(bool on) override
    {
        m_modem.SetDtr(on);
        return true;
    }
    // Drops DTR only; the modem stays, so SetDsr(true) can bring the line back.
    void Unplug() override { m_modem.SetDtr(false); }

private:
    VirtualNullModem& m_modem;
};

// The slave's path is what the program opens as its port. The master is non-blocking, so Read
// returns at once.
class PtyTransport final : public Transport
{
public:
    PtyTransport()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        // If any step fails, m_path stays empty and Ok() is false, and the emulator starts no
        // thread; a descriptor already opened is still closed by the destructor.
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0 ||
            ptsname_r(m_fd, name, sizeof name) != 0 ||
            fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK) != 0)
            return;
        m_path = name;
    }
    ~PtyTransport() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Ok() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    std::string Read() override
    {
        std::string got;
        char buffer[256];
        for (;;)
        {
            ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break; // EAGAIN: nothing more; EIO: the slave is not open
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // A fixed figure; a short write is handled by Write returning only what the kernel took.
    size_t Room() override { return 4096; }
    // Polls for output without waiting; a hang-up or error means the slave side is closed, so
    // Flush drops what is queued.
    bool Listening() override
    {
        pollfd p{m_fd, POLLOUT, 0};
        return m_fd >= 0 && poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR));
    }
    size_t Write(const char* data, size_t n) override
    {
        // A failed or would-block write counts as nothing sent, and Flush leaves the bytes queued
        // for the next round.
        ssize_t done = write(m_fd, data, n);
        return done > 0 ? static_cast<size_t>(done) : 0;
    }
    void Idle() override
    {
        pollfd p{m_fd, POLLIN, 0};
        // With the slave closed the master reports a hang-up at once; don't spin on it.
        if (poll(&p, 1, 1) > 0 && (p.revents & (POLLHUP | POLLERR)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool SetDsr(bool) override { return false; }
    // Closes the master so the slave sees a hang-up; setting m_fd to -1 keeps the destructor from
    // closing it again.
    void Unplug() override
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

// Time of one point in milliseconds at a noise floor: the point-time table counts 1/675 s.
double PointTableMs(int noiseFloor)
{
    // The floor is clamped to 0..8. At the default NF of 4, 85 counts give 85 × 1000 / 675 ≈ 125.9
    // ms.
    static const int table[] = {1350, 675, 270, 135, 85, 30, 15, 7, 2};
    return table[std::clamp(noiseFloor, 0, 8)] * 1000.0 / 675.0;
}

// Settings whose set command answers with the ER? status byte, as Handle's last branch does; other
// settings are set without a reply.
bool RepliesWithStatus(const std::string& letters)
{
    static const char* const done[] = {"IN", "CL", "DG", "FL", "HV", "IE", "EE", "VF"};
    return std::any_of(std::begin(done), std::end(done), [&](const char* l) { return letters == l; });
}

// The bit of "ER?" that flags each error group.
const std::map<std::string, int>& GroupBits()
{
    static const std::map<std::string, int> bits = {
        {"EP?", 0x40}, {"ED?", 0x20}, {"EQ?", 0x10}, {"EM?", 0x08}, {"EF?", 0x02}};
    return bits;
}

// ER?, EC? and each group query are answered from ErrorByte rather than from the settings.
bool IsErrorQuery(const std::string& cmd)
{
    return cmd == "ER?" || cmd == "EC?" || GroupBits().count(cmd) != 0;
}

} // namespace

// Shared by the reader thread and the setters. stop and the transport are used outside the mutex;
// everything declared after the mutex is used under it.
struct HeadEmulator::State
{
    std::unique_ptr<Transport> transport;
    std::string devicePath;
    std::thread thread;
    std::atomic<bool> stop{false};

    mutable std::mutex mutex; // everything below
    mutable std::condition_variable logged;

    // Current values, which "XX?" reads back; a letter pair never set reads as "0".
    std::map<std::string, std::string> settings = {
        {"MI", "1"},      {"MF", "100"},    {"SA", "10"},   {"NF", "4"},    {"DI", "125"},
        {"RS", "128.00"}, {"RI", "0.00"},   {"DS", "0.00"}, {"IE", "1"},    {"EE", "70"},
        {"VF", "90"},     {"FL", "0.00"},   {"HV", "0"},    {"MV", "1000"}, {"MG", "1000.0000"},
        {"ST", "0.0200"}, {"SP", "0.1009"}, {"CE", "1"},    {"MO", "1"},    {"TP", "0"}};
    // Values that "XX*" restores; pairs missing here fall to the rules in Default.
    std::map<std::string, std::string> defaults = {
        {"MI", "1"},  {"SA", "10"}, {"NF", "4"},      {"DI", "0"},    {"IE", "1"},
        {"EE", "70"}, {"VF", "90"}, {"RS", "128.00"}, {"RI", "0.00"}, {"DS", "0.00"}};
    std::string id = "ZOLKEL200VER1.02SN12345";
    std::map<std::string, int> errors;
    // Highest ML value at which AD0 still reports healthy; INT_MAX keeps it healthy at any mass.
    int rfLimit = INT_MAX;
    std::map<int, std::string> xv;
    int noiseModel = 1;
    int32_t seed = -1;
    int32_t totalPressureWord = 1023;
    int32_t ionCurrentWord = 1000;
    // Mass of the last "MR<n>" with n above 0; "MR?" reads that point again, and it is mass 0
    // until the first such command.
    int lastSingleMass = 0;

    // While set, Silenced returns true for every command and Flush sends nothing at all.
    bool silent = false;
    struct Silencing
    {
        std::string command;
        int times;
    };
    // A two-letter command here matches any command that starts with it; a longer one matches only
    // itself.
    std::vector<Silencing> silences;
    struct EchoFault
    {
        std::string value;
        int times;
    };
    std::map<std::string, EchoFault> echoFaults;
    struct ReplyFault
    {
        std::string command;
        bool garble; // else delay
        std::string bytes;
        unsigned ms;
        int times;
    };
    std::vector<ReplyFault> replyFaults;
    uint64_t heldUntilMs = 0; // nothing goes out before this layer time (a late reply)

    std::string received;
    std::vector<std::string> commands;
    uint64_t quietRounds = 0; // rounds that found nothing to read and nothing due to send
    // Bytes of a command not yet ended by CR or LF.
    std::string partial;

    std::string replies; // text and single words, sent first
    std::string points;  // scan output not sent yet
    struct Scan
    {
        bool analog = true;
        int sweepsLeft = 0;
        int initial = 0, final = 0, steps = 1;
        double noiseScale = 100;
    };
    // True while sweeps remain to be made; Flush builds one sweep at a time into points.
    bool scanning = false;
    Scan scan;
    // Pacing of the points on the layer clock: none while msPerPoint is 0.
    bool paced = false;
    // Set by Pace; 0 leaves points unthrottled.
    double msPerPoint = 0;
    uint64_t paceStartMs = 0;
    uint64_t pacedWords = 0; // words sent since paceStartMs

    // ---- Settings as numbers ----
    int IntSetting(const char* letters) const
    {
        // A missing or non-numeric value counts as 0.
        auto it = settings.find(letters);
        return it == settings.end() ? 0 : std::atoi(it->second.c_str());
    }

    std::string Default(const std::string& letters) const
    {
        // A value set through SetDefault wins over the built-in rules below.
        if (auto it = defaults.find(letters); it != defaults.end())
            return it->second;
        if (letters == "MF")
        {
            // The model's mass range: "ZOLKEL200..." -> 200.
            int range = id.size() >= 9 ? std::atoi(id.substr(6, 3).c_str()) : 0;
            // An id too short, or without a number at those places, gives 100.
            return std::to_string(range > 0 ? range : 100);
        }
        return "0";
    }

    // Returns the bits set for that query. ER? also ORs in the bit of each group whose own query
    // has nonzero bits; for example, errors["EF?"] = 5 adds 0x02.
    int ErrorByte(const std::string& query) const
    {
        auto it = errors.find(query);
        int bits = it == errors.end() ? 0 : it->second;
        if (query == "ER?")
            for (const auto& [group, bit] : GroupBits())
                if (auto g = errors.find(group); g != errors.end() && g->second != 0)
                    bits |= bit;
        return bits;
    }

    // A single-mass point; outside the table the spectrum's edge, without noise.
    int32_t SinglePoint(int mass)
    {
        int32_t value = 0;
        if (!MakeSimSinglePoint(mass, noiseModel, seed, value))
            value = static_cast<int32_t>(GetSimSpectrumSignal(mass < 1 ? -1 : SIM_SPECTRUM_ROWS));
        return value;
    }

    // True when the reply to cmd is to be swallowed; uses up one count of a matching silence.
    bool Silenced(const std::string& cmd)
    {
        // Only the first matching silence is used. A positive count is spent and the silence is
        // erased at zero; a negative count never runs out. With no match, the global silent flag
        // decides.
        for (auto it = silences.begin(); it != silences.end(); ++it)
        {
            const bool match =
                it->command.size() == 2 ? cmd.compare(0, 2, it->command) == 0 : cmd == it->command;
            if (!match)
                continue;
            if (it->times > 0 && --it->times == 0)
                silences.erase(it);
            return true;
        }
        return silent;
    }

    // The reply fault for cmd, used up by one; nullptr when none.
    std::optional<ReplyFault> TakeReplyFault(const std::string& cmd)
    {
        // The first match wins, with the same two-letter prefix rule as Silenced. The count drops
        // on each use and the fault is erased at zero or below, so a fault stored with a count of
        // 0 still fires once.
        for (auto it = replyFaults.begin(); it != replyFaults.end(); ++it)
        {
            const bool match =
                it->command.size() == 2 ? cmd.compare(0, 2, it->command) == 0 : cmd == it->command;
            if (!match)
                continue;
            ReplyFault fault = *it;
            if (--it->times <= 0)
                replyFaults.erase(it);
            return fault;
        }
        return std::nullopt;
    }

    // ---- Commands ----
    void Take(const std::string& bytes)
    {
        // Every byte is logged in received, whether or not it ends up in a command.
        received += bytes;
        for (char c : bytes)
        {
            // CR and LF both end a command, so "ID?\r\n" gives one command and "A\rB\n" gives two.
            if (c != '\r' && c != '\n')
            {
                partial += c;
                continue;
            }
            if (partial.empty())
                continue; // the LF after a CR
            commands.push_back(partial);
            // The command is logged and handled under the same lock, so a waiter woken below sees
            // the command and its queued reply together.
            Handle(partial);
            partial.clear();
        }
        // Wakes WaitForCommands once per batch read, after all of the batch's commands are
        // handled.
        logged.notify_all();
    }

    // The sweep count comes from the argument (no argument means one), and the mass range and
    // steps from MI, MF and SA. A count of 0 or an empty range leaves scanning off.
    void StartScan(bool analog, const std::string& arg)
    {
        Scan s;
        s.analog = analog;
        s.sweepsLeft = arg.empty() ? 1 : std::atoi(arg.c_str());
        s.initial = IntSetting("MI");
        s.final = IntSetting("MF");
        s.steps = IntSetting("SA");
        s.noiseScale = SimScanNoiseScale(IntSetting("MO") == 1 && IntSetting("HV") != 0);
        const int count = analog ? SimAnalogPointCount(s.initial, s.final, s.steps)
                                 : SimHistogramPointCount(s.initial, s.final);
        scan = s;
        scanning = s.sweepsLeft > 0 && count > 0;
        const double t = PointTableMs(IntSetting("NF"));
        // An analog point takes t/SA plus 1000/1350 ms; at NF 4 and SA 10 that is 125.9/10 + 0.74
        // ≈ 13.3 ms. A histogram point takes 24 × (t/10 + 0.74).
        Pace(analog ? t / std::max(1, s.steps) + 1000.0 / 1350.0 : 24 * (t / 10 + 1000.0 / 1350.0));
    }

    // Restarts the pacing window from now; with point timing off, msPerPoint is 0 and Flush does
    // not throttle.
    void Pace(double ms)
    {
        msPerPoint = paced ? ms : 0;
        paceStartMs = ClockNowMs();
        pacedWords = 0;
    }

    // A silenced command gets no reply, but a setting it changes still changes; a silenced SC or
    // HS starts no scan.
    void Handle(const std::string& cmd)
    {
        // A new command ends a scan; what it had not sent yet is dropped.
        scanning = false;
        points.clear();

        // The first two characters pick the command and the rest is its argument: "SA10" sets SA
        // to "10", and "SA?" reads it.
        const std::string letters = cmd.substr(0, 2);
        const std::string arg = cmd.size() > 2 ? cmd.substr(2) : std::string();
        const bool quiet = Silenced(cmd);
        std::string text;
        bool hasText = false;
        auto answer = [&](const std::string& t)
        {
            text = t;
            hasText = true;
        };
        std::string wordReply;
        auto word = [&](int32_t w)
        {
            if (!quiet)
                wordReply = Word(w);
        };

        if (cmd == "ID?")
            answer(id);
        else if (IsErrorQuery(cmd))
            answer(std::to_string(ErrorByte(cmd)));
        else if (cmd == "AP?")
            answer(std::to_string(std::max(0, (IntSetting("MF") - IntSetting("MI")) * IntSetting("SA") + 1)));
        else if (cmd == "HP?")
            answer(std::to_string(std::max(0, IntSetting("MF") - IntSetting("MI") + 1)));
        else if (cmd == "TP?")
            word(totalPressureWord);
        else if (cmd == "IB?")
            word(ionCurrentWord);
        else if (cmd == "MR?")
            word(SinglePoint(lastSingleMass));
        else if (cmd == "AD0" || cmd == "AD1")
        {
            // RF level 6 x AD0 - 5 x AD1: 3.5 when healthy, 0.5 when failing.
            const bool healthy = IntSetting("ML") <= rfLimit;
            // AD1 is fixed at 0.50; AD0 alone tells healthy from failing, by whether ML exceeds
            // rfLimit.
            answer(cmd == "AD1" ? "0.50" : healthy ? "1.00" : "0.50");
        }
        else if (letters == "SC" || letters == "HS")
        {
            if (!quiet)
                StartScan(letters == "SC", arg);
        }
        else if (letters == "MR")
        {
            // A mass of 0 or below, or a non-number, is ignored and leaves lastSingleMass as it
            // was.
            const int mass = std::atoi(arg.c_str());
            if (mass > 0)
            {
                lastSingleMass = mass;
                // Unpaced, the point goes out as an ordinary word reply. Paced, it goes into
                // points and is held back until its measurement time has passed.
                if (!paced)
                    word(SinglePoint(mass));
                else if (!quiet)
                {
                    // A measurement under way, which the next command ends like a scan.
                    points += Word(SinglePoint(mass));
                    const double t = PointTableMs(IntSetting("NF"));
                    // At NF 4 this is 7 × 13.33 + 62.96 + 1.48 + 4 ≈ 161.8 ms for the single word.
                    Pace(7 * (t / 10 + 1000.0 / 1350.0) + 0.5 * t + 1000.0 / 675.0 + 4);
                }
            }
        }
        else if (letters == "XV")
        {
            // XV reads and writes the slot chosen by the XA setting; an unset slot reads "0.0000",
            // and "XV*" resets a slot to that value.
            const int index = IntSetting("XA");
            if (arg == "?")
                answer(xv.count(index) ? xv[index] : "0.0000");
            else
                xv[index] = arg == "*" ? "0.0000" : arg;
        }
        else if (arg == "?")
        {
            // An echo fault answers with its wrong value instead of the setting, and is counted
            // down and removed at zero.
            auto fault = echoFaults.find(letters);
            if (fault != echoFaults.end())
            {
                answer(fault->second.value);
                if (--fault->second.times <= 0)
                    echoFaults.erase(fault);
            }
            else
                answer(settings.count(letters) ? settings[letters] : "0");
        }
        else
        {
            // Any other command sets its letter pair: "XX*" takes the default, and the
            // status-replying settings answer with the current ER? byte.
            settings[letters] = arg == "*" ? Default(letters) : arg;
            if (RepliesWithStatus(letters))
                answer(std::to_string(ErrorByte("ER?")));
        }

        // A text reply ended by CR replaces a word reply; a silenced command leaves the reply
        // empty.
        std::string reply = wordReply;
        if (hasText && !quiet)
            reply = text + '\r';
        // A garble replaces the reply, even for a silenced command. A delay keeps the reply but
        // holds back all output until the layer time plus ms.
        if (const std::optional<ReplyFault> fault = TakeReplyFault(cmd))
        {
            if (fault->garble)
                reply = fault->bytes;
            else
                heldUntilMs = ClockNowMs() + fault->ms;
        }
        replies += reply;
    }

    // Tops up the scan output and sends what the port can take. True when anything went out.
    bool Flush()
    {
        if (silent)
            return false; // nothing at all, a sweep under way included, until it speaks again
        if (!transport->Listening())
        {
            // Nobody has the port open: what the head sends now is lost, as on a real line, and
            // never reaches whoever opens the port next; a sweep under way goes unheard.
            if (ClockNowMs() < heldUntilMs)
                return false;
            const bool had = !replies.empty() || !points.empty() || scanning;
            replies.clear();
            points.clear();
            scanning = false;
            // Returns true when something was dropped, so the round does not count as quiet.
            return had;
        }
        // One sweep at a time, so a long run of sweeps does not pile up here.
        if (scanning && points.empty())
        {
            const std::vector<int32_t> sweep =
                scan.analog
                    ? MakeSimAnalogScan(scan.initial, scan.final, scan.steps, scan.noiseScale, noiseModel,
                                        seed)
                    : MakeSimHistogramScan(scan.initial, scan.final, scan.noiseScale, noiseModel, seed);
            for (int32_t v : sweep)
                points += Word(v);
            // Each sweep ends with the total-pressure word.
            points += Word(totalPressureWord);
            if (--scan.sweepsLeft <= 0)
                scanning = false;
        }
        bool sent = false;
        // Replies go before points, and the loop stops at the first buffer that is not fully
        // written.
        for (std::string* out : {&replies, &points})
        {
            if (ClockNowMs() < heldUntilMs)
                break; // a late reply holds back everything after it
            if (out->empty())
                continue;
            size_t room = transport->Room();
            if (out == &points && msPerPoint > 0)
            {
                // The words due since the pace began, minus those already sent, bound the room in
                // whole words: at 13.3 ms per point, 40 ms in and one word sent, 2 more words (8
                // bytes) may go.
                const auto due = static_cast<uint64_t>((ClockNowMs() - paceStartMs) / msPerPoint);
                room = std::min<uint64_t>(room / 4, due > pacedWords ? due - pacedWords : 0) * 4;
            }
            // No room, or nothing due yet, ends the round for both buffers.
            if (room == 0)
                break;
            const size_t n = transport->Write(out->data(), std::min(room, out->size()));
            // Only what the transport took is removed; the rest waits for the next round.
            out->erase(0, n);
            if (out == &points)
                pacedWords += n / 4;
            sent = sent || n > 0;
            if (!out->empty())
                break; // keep replies ahead of points
        }
        return sent;
    }

    // Each round reads without waiting, then handles and flushes under the mutex. When nothing
    // moved, it counts a quiet round, wakes waiters and idles outside the lock so that setters can
    // get in.
    void Run()
    {
        while (!stop)
        {
            std::string in = transport->Read();
            bool busy = !in.empty();
            {
                std::lock_guard lock(mutex);
                if (!in.empty())
                    Take(in);
                busy = Flush() || busy;
            }
            if (!busy)
            {
                {
                    std::lock_guard lock(mutex);
                    ++quietRounds;
                }
                logged.notify_all();
                transport->Idle();
            }
        }
    }

    // Called only once the transport is set, because the thread reads it without the mutex.
    void Start()
    {
        thread = std::thread([this] { Run(); });
    }
};

// The reader starts at once and uses the modem through a reference, so the modem must outlive the
// emulator's thread.
HeadEmulator::HeadEmulator(VirtualNullModem& modem) : m_state(std::make_unique<State>())
{
    m_state->transport = std::make_unique<ModemTransport>(modem);
    m_state->Start();
}

// If the pseudo-terminal cannot be set up, no transport or thread exists: IsRunning is false,
// DevicePath is empty and SetDsr returns false.
HeadEmulator::HeadEmulator() : m_state(std::make_unique<State>())
{
    auto pty = std::make_unique<PtyTransport>();
    if (!pty->Ok())
        return;
    m_state->devicePath = pty->Path();
    m_state->transport = std::move(pty);
    m_state->Start();
}

// Joins the reader before State is destroyed, so no round runs on a freed transport.
HeadEmulator::~HeadEmulator()
{
    m_state->stop = true;
    if (m_state->thread.joinable())
        m_state->thread.join();
}

// Stops the reader before unplugging, so nothing is read or sent afterwards. IsRunning then
// returns false, and WaitUntilQuiet returns at once because stop is set.
void HeadEmulator::Unplug()
{
    m_state->stop = true;
    if (m_state->thread.joinable())
        m_state->thread.join();
    if (m_state->transport)
        m_state->transport->Unplug();
}

bool HeadEmulator::IsRunning() const
{
    return m_state->thread.joinable();
}

std::string HeadEmulator::DevicePath() const
{
    return m_state->devicePath;
}

// An unset pair reads "0", as the head's own "XX?" answer does.
std::string HeadEmulator::Setting(const std::string& letters) const
{
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->settings.find(letters);
    return it == m_state->settings.end() ? "0" : it->second;
}

void HeadEmulator::SetSetting(const std::string& letters, const std::string& value)
{
    std::lock_guard lock(m_state->mutex);
    m_state->settings[letters] = value;
}

void HeadEmulator::SetDefault(const std::string& letters, const std::string& value)
{
    std::lock_guard lock(m_state->mutex);
    m_state->defaults[letters] = value;
}

void HeadEmulator::SetId(const std::string& reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->id = reply;
}

void HeadEmulator::SetErrorStatus(const std::string& query, int bits)
{
    std::lock_guard lock(m_state->mutex);
    m_state->errors[query] = bits;
}

void HeadEmulator::SetRfLimit(int mass)
{
    std::lock_guard lock(m_state->mutex);
    m_state->rfLimit = mass;
}

void HeadEmulator::SetNoiseModel(int model, int32_t seed)
{
    std::lock_guard lock(m_state->mutex);
    m_state->noiseModel = model;
    m_state->seed = seed;
}

void HeadEmulator::SetTotalPressureWord(int32_t word)
{
    std::lock_guard lock(m_state->mutex);
    m_state->totalPressureWord = word;
}

void HeadEmulator::SetIonCurrentWord(int32_t word)
{
    std::lock_guard lock(m_state->mutex);
    m_state->ionCurrentWord = word;
}

// The noise-free table signal at that mass; outside the table it is the edge signal, the low edge
// for masses under 1 and the high edge otherwise.
int32_t HeadEmulator::SpectrumPoint(double mass)
{
    const int row = FindSimSpectrumRow(mass);
    return static_cast<int32_t>(GetSimSpectrumSignal(row >= 0 ? row : mass < 1.0 ? -1 : SIM_SPECTRUM_ROWS));
}

// MR checks this directly; scans pick it up at their next Pace.
void HeadEmulator::SetPointTiming(bool on)
{
    std::lock_guard lock(m_state->mutex);
    m_state->paced = on;
}

// The next times replies to command are replaced by bytes, sent as they are.
void HeadEmulator::Garble(const std::string& command, const std::string& bytes, int times)
{
    std::lock_guard lock(m_state->mutex);
    m_state->replyFaults.push_back({command, true, bytes, 0, times});
}

// Returns how many commands have been logged so far, which is the index the next command will
// take.
size_t HeadEmulator::Delay(const std::string& command, unsigned ms, int times)
{
    std::lock_guard lock(m_state->mutex);
    m_state->replyFaults.push_back({command, false, std::string(), ms, times});
    return m_state->commands.size();
}

void HeadEmulator::SetSilent(bool silent)
{
    std::lock_guard lock(m_state->mutex);
    m_state->silent = silent;
}

// A times of 0 adds nothing; a negative one silences the command until ClearFaults.
void HeadEmulator::Silence(const std::string& command, int times)
{
    std::lock_guard lock(m_state->mutex);
    if (times != 0)
        m_state->silences.push_back({command, times});
}

// Also releases output held back by a delay.
void HeadEmulator::ClearFaults()
{
    std::lock_guard lock(m_state->mutex);
    m_state->silences.clear();
    m_state->replyFaults.clear();
    m_state->echoFaults.clear();
    m_state->heldUntilMs = 0;
}

// A times of 0 or below removes any fault for letters.
void HeadEmulator::SetEchoFault(const std::string& letters, const std::string& wrongValue, int times)
{
    std::lock_guard lock(m_state->mutex);
    if (times > 0)
        m_state->echoFaults[letters] = {wrongValue, times};
    else
        m_state->echoFaults.erase(letters);
}

// False without a transport, or when the transport has no DSR line.
bool HeadEmulator::SetDsr(bool on)
{
    return m_state->transport && m_state->transport->SetDsr(on);
}

std::string HeadEmulator::Received() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

std::vector<std::string> HeadEmulator::Commands() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->commands;
}

void HeadEmulator::ClearLog()
{
    std::lock_guard lock(m_state->mutex);
    m_state->received.clear();
    m_state->commands.clear();
}

// count is absolute over the log since the last ClearLog. Returns true at once if already reached,
// and false on timeout.
bool HeadEmulator::WaitForCommands(size_t count, unsigned timeoutMs) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->logged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_state->commands.size() >= count; });
}

bool HeadEmulator::WaitUntilQuiet(unsigned timeoutMs) const
{
    // The round under way when asked may have looked before the caller's last move; the one
    // after it has not.
    std::unique_lock lock(m_state->mutex);
    const uint64_t target = m_state->quietRounds + 2;
    // Also true once the reader has been told to stop, so an unplugged emulator does not make
    // callers wait out the timeout.
    return m_state->logged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_state->quietRounds >= target || m_state->stop; });
}

} // namespace kel::testkit
