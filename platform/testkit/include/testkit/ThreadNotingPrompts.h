// Tests: notes the thread every prompt was shown on and passes the prompt on to the next service
// (usually ScriptedPrompts), so a test can check that prompts only come on the user-interface thread.
#pragma once

#include <windows.h>

#include "win32/prompt.h"

#include <mutex>
#include <vector>

namespace kel::testkit
{

class ThreadNotingPrompts : public IPromptService
{
public:
    // Installs itself in front of next while it lives.
    explicit ThreadNotingPrompts(IPromptService& next) : m_next(next) { m_previous = SetPromptService(this); }
    ~ThreadNotingPrompts() override { SetPromptService(m_previous); }
    ThreadNotingPrompts(const ThreadNotingPrompts&) = delete;
    ThreadNotingPrompts& operator=(const ThreadNotingPrompts&) = delete;

    PromptReply Prompt(const PromptRequest& request) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_threads.push_back(::GetCurrentThreadId());
        }
        return m_next.Prompt(request);
    }
    // The thread of each prompt so far, in order.
    std::vector<DWORD> Threads() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }

private:
    IPromptService& m_next;
    IPromptService* m_previous = nullptr;
    mutable std::mutex m_lock;
    std::vector<DWORD> m_threads;
};

} // namespace kel::testkit
