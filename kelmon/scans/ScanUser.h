// How a scan reaches the user: the messages and questions it puts, the files and folders it asks
// for, and its own dialogs. The document a scan works for answers (CScanSite::GetScanUser); the
// dialogs and boxes belong to the user-interface library above the engine.
#pragma once

#include <windows.h>

#include <afx.h>

#include <string>

class CLibrary;
class CScan;
struct CScanLogSettings;
class CWnd;

class IScanUser
{
public:
    virtual ~IScanUser() = default;

    // ---- Messages ----
    // The program's message box with text, or with the string resource textId (also its help
    // context), and the MB_* flags; the button the user pressed (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int Tell(LPCTSTR text, UINT flags) = 0;
    virtual int Tell(UINT textId, UINT flags) = 0;
    // A box of no window titled "Warning" with OK and the exclamation icon; any thread may put it.
    virtual void Warn(LPCTSTR text) = 0;

    // ---- Files and folders ----
    // The open (open) or save file dialog with its default extension, first file name, OFN_* flags
    // and filter. FALSE when the user cancelled; else the chosen path.
    virtual BOOL ChooseFile(BOOL open, LPCTSTR extension, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                            CString& path) = 0;
    // The folder a viewed log is saved into one file per sweep, and the files' type (fileType: the
    // type offered, then the type chosen); text is set when the sweeps go to text files. FALSE when
    // the user cancelled.
    virtual BOOL ChooseSaveFolder(int& fileType, std::string& folder, BOOL& text) = 0;

    // ---- The scans' dialogs ----
    // The modeless parameter dialog of the scan, the one its row of the table of kinds names, made
    // in the scan's slot on first use and brought in line with the scan.
    virtual void PrepareParameterDialog(CScan& scan) = 0;
    // The modeless schedule dialog its row names, working on owner (a split running the scan) when
    // set, else on the scan.
    virtual void PrepareScheduleDialog(CScan& scan, CScan* owner) = 0;
    // The logging settings of a scan log (binary sweeps) or a text log (layoutMode 1: the leak
    // test's), modal over parent, edited in settings; folder is the folder remembered for the
    // kind. The dialog's result (IDOK, IDCANCEL).
    virtual INT_PTR EditScanLogging(CWnd* parent, CScanLogSettings& settings, LPCTSTR caption,
                                    std::string& folder) = 0;
    virtual INT_PTR EditTextLogging(CWnd* parent, int layoutMode, CScanLogSettings& settings, LPCTSTR caption,
                                    std::string& folder) = 0;
    // The leak tone's set-up, modal, from the values given; TRUE on OK with the values set.
    virtual BOOL EditTone(int& enabled, int& pitchMode, float& minimum, float& maximum) = 0;
    // The gases of the spectrum analysis, modal over parent, from the gases of library: the
    // application's analysis settings and the analysis log's name in logSettings.
    virtual void SelectAnalysisGases(CWnd* parent, CLibrary* library, CScanLogSettings& logSettings) = 0;
};
