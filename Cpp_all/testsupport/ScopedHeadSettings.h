// Head-layer settings kept in memory and installed for the scope of a test, as a program installs
// its profile's.
#pragma once

#include "HeadSettings.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kel::testkit
{

class ScopedHeadSettings : public IHeadSettings
{
public:
    explicit ScopedHeadSettings(const char* appName = "kelmon") : m_appName(appName) { Install(this); }
    ~ScopedHeadSettings() override { Uninstall(this); }
    ScopedHeadSettings(const ScopedHeadSettings&) = delete;
    ScopedHeadSettings& operator=(const ScopedHeadSettings&) = delete;

    int GetInt(LPCTSTR section, LPCTSTR entry, int def) override
    {
        std::lock_guard guard(m_mutex);
        const auto it = m_values.find({section, entry});
        return it == m_values.end() ? def : std::stoi(it->second);
    }
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR def) override
    {
        std::lock_guard guard(m_mutex);
        const auto it = m_values.find({section, entry});
        return it == m_values.end() ? CString(def) : CString(it->second.c_str());
    }
    void WriteInt(LPCTSTR section, LPCTSTR entry, int value) override
    {
        std::lock_guard guard(m_mutex);
        m_values[{section, entry}] = std::to_string(value);
    }
    CString GetAppName() override { return CString(m_appName.c_str()); }

    void WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
    {
        std::lock_guard guard(m_mutex);
        m_values[{section, entry}] = value;
    }
    // Whether the head layer wrote (or the test stored) a value there.
    bool Has(LPCTSTR section, LPCTSTR entry)
    {
        std::lock_guard guard(m_mutex);
        return m_values.count({section, entry}) != 0;
    }

private:
    std::mutex m_mutex;
    std::string m_appName;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

} // namespace kel::testkit
