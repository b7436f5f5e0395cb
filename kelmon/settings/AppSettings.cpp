/*
 * Keeps the program's saved settings in one lazily made instance under HKEY_CURRENT_USER. The
 * constructor builds a list of registry keys, each bound to the addresses of member fields. Load
 * and Save walk that list in order, so each value moves straight between its member and the
 * registry. LoadSettingsKey and SaveSettingsKey handle only the \Settings key. After any load, a
 * leak factor that isn't a finite positive number is replaced, and DefaultLogFolders fills empty
 * log folders with the user's Documents folder.
 */
#include "settings/AppSettings.h"

#include <shlobj.h>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace
{

std::mutex g_instanceMutex;
CAppSettings* g_instance = nullptr;

} // namespace

CAppSettings* CAppSettings::GetInstance()
{
    // The lock makes the first creation happen once even when threads race.
    std::lock_guard guard(g_instanceMutex);
    if (g_instance == nullptr)
        g_instance = new CAppSettings;
    return g_instance;
}

void CAppSettings::DestroyInstance()
{
    std::lock_guard guard(g_instanceMutex);
    // Pointers from GetInstance dangle after this. The next GetInstance makes a fresh, unloaded
    // instance with the constructor's defaults.
    delete g_instance;
    g_instance = nullptr;
}

CRegistryKey& CAppSettings::AddKey(const char* subPath)
{
    // Each key is held by a unique_ptr, so the reference returned stays valid as m_keys grows.
    m_keys.push_back(
        std::make_unique<CRegistryKey>(HKEY_CURRENT_USER, (std::string(kRootPath) + subPath).c_str()));
    return *m_keys.back();
}

// Keys and their values in the order they are loaded and saved. The root, \Intrument and \Version
// keys hold no values, so they are never created.
CAppSettings::CAppSettings()
{
    AddKey("");

    CRegistryKey& dirs = AddKey("\\Dirs");
    dirs.AddStringValue("loganalog", &m_logDir[LOGDIR_ANALOG]);
    dirs.AddStringValue("loghistogram", &m_logDir[LOGDIR_HISTOGRAM]);
    dirs.AddStringValue("logtable", &m_logDir[LOGDIR_TABLE]);
    dirs.AddStringValue("logpanel", &m_logDir[LOGDIR_PANEL]);
    dirs.AddStringValue("logpvst", &m_logDir[LOGDIR_PVST]);
    dirs.AddStringValue("logleak", &m_logDir[LOGDIR_LEAK]);
    dirs.AddStringValue("logsplit", &m_logDir[LOGDIR_SPLIT]);
    dirs.AddStringValue("Install_Dir", &m_logDir[LOGDIR_INSTALL]);
    dirs.AddStringValue("loganalyze", &m_logDir[LOGDIR_ANALYZE]);

    AddKey("\\Intrument");

    CRegistryKey& graph = AddKey("\\Graph");
    graph.AddIntValue("top", &m_graphTop);
    graph.AddIntValue("bottom", &m_graphBottom);
    graph.AddIntValue("left", &m_graphLeft);
    graph.AddIntValue("right", &m_graphRight);
    graph.AddIntValue("cursor_color", &m_cursorColor);
    graph.AddIntValue("cursor_width", &m_cursorWidth);
    graph.AddIntValue("cursor_type", &m_cursorType);

    AddKey("\\Version");

    CRegistryKey& window = AddKey("\\Window");
    window.AddIntValue("x", &m_windowX);
    window.AddIntValue("y", &m_windowY);
    window.AddIntValue("cx", &m_windowCx);
    window.AddIntValue("cy", &m_windowCy);
    window.AddIntValue("paramdlg_left", &m_paramDlgLeft);
    window.AddIntValue("paramdlg_top", &m_paramDlgTop);
    window.AddIntValue("paramdlg_state", &m_paramDlgState);
    window.AddIntValue("scheduledlg_left", &m_scheduleDlgLeft);
    window.AddIntValue("scheduledlg_top", &m_scheduleDlgTop);
    window.AddIntValue("scheduledlg_state", &m_scheduleDlgState);

    struct GraphKind
    {
        const char* path;
        COLORREF* plot;
        COLORREF* background;
    };
    const GraphKind kinds[] = {
        {"\\Graph\\Analog", &m_analogPlotColor, &m_analogBkgndColor},
        {"\\Graph\\Lib", &m_libPlotColor, &m_libBkgndColor},
        {"\\Graph\\Leak", &m_leakPlotColor, &m_leakBkgndColor},
        {"\\Graph\\Hist", &m_histPlotColor, &m_histBkgndColor},
        {"\\Graph\\Table", &m_tablePlotColor, &m_tableBkgndColor},
    };
    for (const GraphKind& kind : kinds)
    {
        CRegistryKey& key = AddKey(kind.path);
        key.AddColorValue("PlotColor", kind.plot);
        key.AddColorValue("BkgndColor", kind.background);
    }
    // After the loop the last key is \Graph\Table, so this value goes there next to that key's
    // PlotColor and BkgndColor.
    m_keys.back()->AddColorValue("TableBkgndColor", &m_tableTableBkgndColor);

    CRegistryKey& settings = AddKey("\\Settings");
    settings.AddStringValue("Head Protection", &m_headProtection);
    settings.AddFloatValue("Leak Factor", &m_leakFactor);
    settings.AddIntValue("Filament maintenance", &m_filamentMaintenance);
    settings.AddIntValue("Cem maintenance", &m_cemMaintenance);
    // Points into m_keys and lives exactly as long as this object.
    m_settingsKey = &settings;

    CRegistryKey& analyze = AddKey("\\Utilities\\Analyze");
    for (int i = 0; i < kAnalyzeGases; ++i)
    {
        char name[16];
        // Example: i = 0 gives "gas1", so the names run from gas1 to gas kAnalyzeGases.
        std::snprintf(name, sizeof name, "gas%d", i + 1);
        analyze.AddStringValue(name, &m_analyzeGas[i]);
    }
    analyze.AddIntValue("Logging", &m_analyzeLogging);
}

CAppSettings::~CAppSettings() = default;

namespace
{
bool UsableLeakFactor(float factor)
{
    return std::isfinite(factor) && factor > 0.0f;
}
} // namespace

void CAppSettings::RefuseUnusableLeakFactor(float before)
{
    // Example: a factor of 2.5 before and 0 loaded puts back 2.5; NaN before and -1 loaded gives
    // kDefaultLeakFactor.
    if (!UsableLeakFactor(m_leakFactor))
        m_leakFactor = UsableLeakFactor(before) ? before : kDefaultLeakFactor;
}

int CAppSettings::Load()
{
    // The factor before the load is kept so a loaded value that can't be used can be undone.
    const float leakFactor = m_leakFactor;
    for (const auto& key : m_keys)
        key->LoadAll();
    RefuseUnusableLeakFactor(leakFactor);
    // Always returns 1; this function reports no failure from any key.
    return 1;
}

int CAppSettings::Save()
{
    // A key held open until every value is saved: the settings file is written once, when it closes,
    // instead of once a value.
    HKEY held = nullptr;
    const auto hold = [&](const CRegistryKey& key)
    {
        // Only the first key that opens is held; once held is set, later calls do nothing.
        if (held == nullptr &&
            RegOpenKeyEx(key.GetRoot(), key.GetPath().c_str(), 0, KEY_READ, &held) != ERROR_SUCCESS)
            held = nullptr;
    };
    for (const auto& key : m_keys)
    {
        hold(*key);
        key->SaveAll();
        // Tried again after SaveAll, because a key that didn't exist may exist once its values are
        // written.
        hold(*key);
    }
    if (held != nullptr)
        RegCloseKey(held);
    return 1;
}

int CAppSettings::LoadSettingsKey()
{
    const float leakFactor = m_leakFactor;
    m_settingsKey->LoadAll();
    RefuseUnusableLeakFactor(leakFactor);
    return 1;
}

int CAppSettings::SaveSettingsKey()
{
    m_settingsKey->SaveAll();
    return 1;
}

void CAppSettings::DefaultLogFolders()
{
    // LOGDIR_INSTALL is not in this list, so the install folder is never defaulted.
    static const LogDirSlot kLogSlots[] = {LOGDIR_ANALOG, LOGDIR_HISTOGRAM, LOGDIR_TABLE, LOGDIR_PANEL,
                                           LOGDIR_PVST,   LOGDIR_LEAK,      LOGDIR_SPLIT, LOGDIR_ANALYZE};
    char documents[MAX_PATH] = "";
    bool asked = false;
    for (const LogDirSlot slot : kLogSlots)
    {
        if (!m_logDir[slot].empty())
            continue;
        // The shell is asked at most once, and only when an empty slot is found. If it fails, that
        // slot and any later empty ones stay empty.
        if (!asked)
        {
            asked = true;
            if (SHGetFolderPath(NULL, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT,
                                documents) != S_OK)
                return;
        }
        // Only empty slots reach here; folders already set are kept.
        m_logDir[slot] = documents;
    }
}
