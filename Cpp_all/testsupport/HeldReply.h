// Tests: the head emulator holds the reply to one command back until it is released: by the test
// (Release), or once the program has asked the head anything more after that command (asked it
// again, or resynchronised the line before another question), so the held reply comes after that
// asking whatever the machine's load. A command that asks nothing (the stop, "MR0") can be told
// not to count. Everything the head sends later waits behind it, as on a real head that answers in
// order.
#pragma once

#include "HeadEmulator.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kel::testkit
{

class HeldReply
{
public:
    // command is matched as the emulator's faults match it ("MI?" whole, "SC" by its letters).
    HeldReply(HeadEmulator& emulator, std::string command, std::string notCounted = {})
        : m_emulator(emulator), m_command(std::move(command)), m_notCounted(std::move(notCounted)),
          m_armedAt(m_emulator.Delay(m_command, kForeverMs))
    {
        m_watch = std::thread([this] { Watch(); });
    }
    ~HeldReply()
    {
        m_stop = true;
        m_watch.join();
        m_emulator.ClearFaults();
    }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    // The held reply goes out now.
    void Release() { m_emulator.ClearFaults(); }
    // The command whose reply is held has come (one sent while the hold was being set up is
    // answered as usual, and is not it).
    bool Asked() const { return HeldAt(m_emulator.Commands()) != kNone; }

private:
    static constexpr unsigned kForeverMs = 3600000;

    static constexpr size_t kNone = static_cast<size_t>(-1);

    bool Matches(const std::string& c) const
    {
        return m_command.size() == 2 ? c.compare(0, 2, m_command) == 0 : c == m_command;
    }
    // Where the held command is in the log, or kNone before it came.
    size_t HeldAt(const std::vector<std::string>& commands) const
    {
        for (size_t i = m_armedAt; i < commands.size(); ++i)
            if (Matches(commands[i]))
                return i;
        return kNone;
    }
    // Wakes on each command the head receives until one came after the held one.
    void Watch()
    {
        size_t seen = m_emulator.Commands().size();
        while (!m_stop && !AskedAfterHeld())
        {
            m_emulator.WaitForCommands(seen + 1, 50);
            seen = m_emulator.Commands().size();
        }
        if (!m_stop)
            Release();
    }
    bool AskedAfterHeld() const
    {
        const std::vector<std::string> commands = m_emulator.Commands();
        const size_t held = HeldAt(commands);
        return held != kNone &&
               std::any_of(commands.begin() + static_cast<std::ptrdiff_t>(held) + 1, commands.end(),
                           [&](const std::string& c) { return c != m_notCounted; });
    }

    HeadEmulator& m_emulator;
    const std::string m_command;
    const std::string m_notCounted;
    const size_t m_armedAt; // commands logged before the hold took effect
    std::atomic<bool> m_stop{false};
    std::thread m_watch;
};

} // namespace kel::testkit
