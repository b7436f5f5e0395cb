// The scans' user as the program has it: message boxes, the file and folder dialogs, and the
// scans' own dialogs. The document owns one and hands it to its scans.
#pragma once

#include "model/KindTable.h"
#include "scans/ScanUser.h"
#include "scanui/ScanDialogOf.h"

class CScanUserDialogs : public IScanUser
{
public:
    int Tell(LPCTSTR text, UINT flags) override;
    int Tell(UINT textId, UINT flags) override;
    void Warn(LPCTSTR text) override;
    BOOL ChooseFile(BOOL open, LPCTSTR extension, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                    CString& path) override;
    BOOL ChooseSaveFolder(int& fileType, std::string& folder, BOOL& text) override;
    void PrepareParameterDialog(CScan& scan) override;
    void PrepareScheduleDialog(CScan& scan, CScan* owner) override;
    INT_PTR EditScanLogging(CWnd* parent, CScanLogSettings& settings, LPCTSTR caption,
                            std::string& folder) override;
    INT_PTR EditTextLogging(CWnd* parent, int layoutMode, CScanLogSettings& settings, LPCTSTR caption,
                            std::string& folder) override;
    BOOL EditTone(int& enabled, int& pitchMode, float& minimum, float& maximum) override;
    void SelectAnalysisGases(CWnd* parent, CLibrary* library, CScanLogSettings& logSettings) override;
};

// The schedule dialog of a kind's schedule, working on scan: the dialog given (one made for that
// schedule) or, without one, a new one, whose kind word is kindWord for the scan schedule. Null
// for a kind that runs no scan.
CScanScheduleDlgBase* PrepareScheduleDialogOf(KindRow::Schedule schedule, CScanScheduleDlgBase* dialog,
                                              CScan* scan, int32_t kindWord);
