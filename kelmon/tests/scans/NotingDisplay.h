// What the scan tests' displays share: every call other than the data is noted as text, in order,
// and the value of the last alarm message is kept.
#pragma once

#include "tests/SinkStub.h"

#include <mutex>
#include <string>
#include <vector>

namespace scantest
{

class CNotingDisplay : public CSinkStub
{
public:
    BOOL Redraw() override;
    BOOL ShowInfoText(int show, LPCTSTR text) override;
    BOOL ShowAlarmMessage(float* value) override;
    BOOL UpdateAlarmMessage(float* value, LPCTSTR text) override;

    // ---- What the tests read (any thread) ----
    std::vector<std::string> Calls() const;
    // The calls whose text starts with prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    void ClearCalls();
    // The last total pressure shown.
    float LastPressure() const;

protected:
    void Note(const std::string& call);

    mutable std::mutex m_lock; // also guards what the derived displays keep
    bool m_bRecord = true;     // off: calls are not kept, so a long run holds no more than a short one

private:
    std::vector<std::string> m_calls;
    float m_lastPressure = 0.0f;
};

} // namespace scantest
