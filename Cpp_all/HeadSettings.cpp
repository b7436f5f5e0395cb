/*
 * Holds the process-wide settings behind IHeadSettings. Install stores the pointer atomically,
 * Current reads it once and falls back to a static defaults-only object, and Uninstall clears it
 * only while it still holds the given pointer, so settings installed later stay in place.
 */
#include "HeadSettings.h"

#include <atomic>

namespace
{
std::atomic<IHeadSettings*> g_settings{nullptr};

// No program: every read gives its default and nothing is kept.
class CNoSettings : public IHeadSettings
{
public:
    int GetInt(LPCTSTR, LPCTSTR, int def) override { return def; }
    CString GetString(LPCTSTR, LPCTSTR, LPCTSTR def) override { return CString(def); }
    void WriteInt(LPCTSTR, LPCTSTR, int) override {}
    CString GetAppName() override { return CString(); }
};
} // namespace

void IHeadSettings::Install(IHeadSettings* settings)
{
    g_settings = settings;
}

IHeadSettings& IHeadSettings::Current()
{
    static CNoSettings none;
    IHeadSettings* settings = g_settings;
    return settings ? *settings : none;
}

void IHeadSettings::Uninstall(IHeadSettings* settings)
{
    g_settings.compare_exchange_strong(settings, nullptr);
}
