// The program's per-user settings below HKEY_CURRENT_USER\Software\ZOL\KEL3_0: the variables and
// the registry keys they are bound to. Loaded once at start, saved at exit.
#pragma once

#include "settings/RegistryKey.h"

#include <memory>
#include <string>
#include <vector>

class CAppSettings
{
public:
    // Slots of m_logDir. Slot 7 is not stored.
    enum LogDirSlot
    {
        LOGDIR_ANALOG = 0,
        LOGDIR_HISTOGRAM = 1,
        LOGDIR_TABLE = 2,
        LOGDIR_PANEL = 3,
        LOGDIR_PVST = 4,
        LOGDIR_LEAK = 5,
        LOGDIR_SPLIT = 6,
        LOGDIR_INSTALL = 8,
        LOGDIR_ANALYZE = 9,
        LOGDIR_COUNT = 10
    };
    static constexpr int kAnalyzeGases = 12;
    // The analysis gas list until the user keeps another: the gases the gas selection offers as
    // its default.
    static constexpr const char* kDefaultAnalyzeGases[kAnalyzeGases] = {
        "Hydrogen",        "Helium", "Methane", "Water", "Nitrogen",       "Oxygen",
        "Carbon monoxide", "NO",     "Neon",    "Argon", "Carbon dioxide", "MP Oil"};
    static constexpr const char* kRootPath = "Software\\ZOL\\KEL3_0";

    // The process-wide settings, built (keys bound, nothing read) on the first call.
    static CAppSettings* GetInstance();
    // Deletes the settings and their keys; the next GetInstance builds them anew.
    static void DestroyInstance();

    virtual ~CAppSettings();

    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // Reads every key. A value that is missing, unreadable or refused leaves its variable as it
    // was (a refused leak factor the default when it was not usable either). Returns 1.
    int Load();
    // Writes every key; a value that cannot be written is skipped. Returns 1.
    int Save();
    // Reads or writes only the \Settings key.
    int LoadSettingsKey();
    int SaveSettingsKey();
    // The scan and analysis log folders the user has not chosen (empty) become the user's documents
    // folder, made when it is missing. Nothing changes when that folder cannot be had.
    void DefaultLogFolders();

    // \Dirs: log folders of the scan kinds, the installation folder and the analysis log folder.
    std::string m_logDir[LOGDIR_COUNT];

    // \Graph: the rectangle of a document window (Set As Default Layout) and the data cursor.
    int m_graphTop = 0;
    int m_graphBottom = 0;
    int m_graphLeft = 0;
    int m_graphRight = 0;
    int m_cursorColor = 0;
    int m_cursorWidth = 0;
    int m_cursorType = 0;

    // \Window: main window placement and the parameter and schedule dialogs' placement.
    int m_windowX = 0;
    int m_windowY = 0;
    int m_windowCx = 0;
    int m_windowCy = 0;
    int m_paramDlgLeft = 0;
    int m_paramDlgTop = 0;
    int m_paramDlgState = 0;
    int m_scheduleDlgLeft = 0;
    int m_scheduleDlgTop = 0;
    int m_scheduleDlgState = 0;

    // \Graph\<kind>: plot and background colours of new documents (Set As Default Layout stores
    // them). kNoColour while none is stored: a new document then keeps its records' own colour.
    static constexpr COLORREF kNoColour = 0xFFFFFFFF;
    COLORREF m_analogPlotColor = kNoColour;
    COLORREF m_analogBkgndColor = kNoColour;
    COLORREF m_libPlotColor = kNoColour;
    COLORREF m_libBkgndColor = kNoColour;
    COLORREF m_leakPlotColor = kNoColour;
    COLORREF m_leakBkgndColor = kNoColour;
    COLORREF m_histPlotColor = kNoColour;
    COLORREF m_histBkgndColor = kNoColour;
    COLORREF m_tablePlotColor = kNoColour;
    COLORREF m_tableBkgndColor = kNoColour;
    COLORREF m_tableTableBkgndColor = kNoColour;

    // \Settings
    std::string m_headProtection; // the head-lock password, kept scrambled
    // The multiplier from readings to leak rates. Until Leak Rate Tuning measures one, readings
    // show unchanged; a stored factor that is not positive and finite is refused on load.
    static constexpr float kDefaultLeakFactor = 1.0f;
    float m_leakFactor = kDefaultLeakFactor;
    int m_filamentMaintenance = 0; // maintenance interval indices
    int m_cemMaintenance = 0;

    // \Utilities\Analyze (a store without them keeps the default list)
    std::string m_analyzeGas[kAnalyzeGases] = {
        kDefaultAnalyzeGases[0], kDefaultAnalyzeGases[1], kDefaultAnalyzeGases[2],  kDefaultAnalyzeGases[3],
        kDefaultAnalyzeGases[4], kDefaultAnalyzeGases[5], kDefaultAnalyzeGases[6],  kDefaultAnalyzeGases[7],
        kDefaultAnalyzeGases[8], kDefaultAnalyzeGases[9], kDefaultAnalyzeGases[10], kDefaultAnalyzeGases[11]};
    int m_analyzeLogging = 0;

protected:
    CAppSettings();

private:
    CRegistryKey& AddKey(const char* subPath);
    // After a load: a leak factor that is not positive and finite gives way to `before`, or to
    // the default when that is not usable either.
    void RefuseUnusableLeakFactor(float before);

    std::vector<std::unique_ptr<CRegistryKey>> m_keys; // in load and save order
    CRegistryKey* m_settingsKey = nullptr;
};
