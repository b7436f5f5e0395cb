// CMirrorFile: a file that takes the place of an existing one only once it is whole. Opened with
// modeCreate (and without modeNoTruncate), it is saved through kel::WholeFile
// (win32/wholefile.h): written under a temporary name beside the file the path finally names
// (links followed) and renamed over it when Close succeeds, with the file's mode, owner and group,
// so a write that fails (a full disk) or a process killed half-way leaves the old file as it was.
// A path that names a folder, a device or a pipe is refused by Open. Abort, or destruction
// without Close, drops the temporary file. Other open modes open the file itself, as CFile does.
#pragma once

#include "mfc/File.h"
#include "win32/wholefile.h"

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
    kel::WholeFile m_save;
};
