#include "NotingDisplay.h"

namespace scantest
{

void CNotingDisplay::Note(const std::string& call)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bRecord)
        m_calls.push_back(call);
}

BOOL CNotingDisplay::Redraw()
{
    Note("Redraw");
    return TRUE;
}

BOOL CNotingDisplay::ShowInfoText(int show, LPCTSTR text)
{
    Note("ShowInfoText " + std::to_string(show) + " " + (text ? text : "(none)"));
    return TRUE;
}

BOOL CNotingDisplay::ShowAlarmMessage(float* value)
{
    Note("ShowAlarmMessage");
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastPressure = *value;
    return TRUE;
}

BOOL CNotingDisplay::UpdateAlarmMessage(float* value, LPCTSTR text)
{
    Note(std::string("UpdateAlarmMessage ") + text);
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastPressure = *value;
    return TRUE;
}

std::vector<std::string> CNotingDisplay::Calls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<std::string> CNotingDisplay::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : Calls())
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    return found;
}

void CNotingDisplay::ClearCalls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

float CNotingDisplay::LastPressure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastPressure;
}

} // namespace scantest
