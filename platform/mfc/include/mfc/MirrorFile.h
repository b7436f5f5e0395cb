// CMirrorFile: a file that takes the place of an existing one only once it is whole. It is written
// under a temporary name in the target's folder and renamed over the target when Close succeeds,
// so a write that fails (a full disk) or a process killed half-way leaves the old file as it was.
// Abort, or destruction without Close, drops the temporary file.
#pragma once

#include "mfc/File.h"

class CMirrorFile : public CFile
{
public:
    CMirrorFile() = default;
    ~CMirrorFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;
    // Flushes, closes and renames the temporary file over the target; throws CFileException when
    // any of it fails (the temporary file is then gone and the target untouched).
    void Close() override;
    void Abort() override;

private:
    CString m_strMirror;
    CString m_strTarget;
};
