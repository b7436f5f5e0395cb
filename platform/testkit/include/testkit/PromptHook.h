// Tests: runs an action when a prompt whose text holds a pattern comes, before the service it wraps
// answers it (to look at the program, or let the world move on, while the user reads the box).
#pragma once

#include "win32/prompt.h"

#include <functional>
#include <string>
#include <utility>

namespace kel::testkit
{

class PromptHook : public kel::IPromptService
{
public:
    // Installs itself in front of next; the destructor puts the previous service back.
    PromptHook(kel::IPromptService& next, std::string pattern, std::function<void()> action)
        : m_next(next), m_pattern(std::move(pattern)), m_action(std::move(action))
    {
        m_previous = kel::SetPromptService(this);
    }
    ~PromptHook() override { kel::SetPromptService(m_previous); }
    PromptHook(const PromptHook&) = delete;
    PromptHook& operator=(const PromptHook&) = delete;

    kel::PromptReply Prompt(const kel::PromptRequest& request) override
    {
        if (request.text.find(m_pattern) != std::string::npos && m_action)
            m_action();
        return m_next.Prompt(request);
    }

private:
    kel::IPromptService& m_next;
    kel::IPromptService* m_previous = nullptr;
    std::string m_pattern;
    std::function<void()> m_action;
};

} // namespace kel::testkit
