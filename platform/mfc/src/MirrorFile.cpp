#include "mfc/MirrorFile.h"

#include "win32/kernel.h"

BOOL CMirrorFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    if ((nOpenFlags & modeCreate) == 0 || (nOpenFlags & modeNoTruncate) != 0)
        return CFile::Open(lpszFileName, nOpenFlags, pError); // only a new content is written whole
    if (pError != NULL)
        pError->Reset();
    if (!m_save.Open(lpszFileName))
    {
        if (pError != NULL)
        {
            pError->m_lOsError = static_cast<LONG>(::GetLastError());
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            if (pError->m_cause == CFileException::none)
                pError->m_cause = CFileException::genericException;
            pError->m_strFileName = lpszFileName != NULL ? lpszFileName : "";
        }
        return FALSE;
    }
    m_hFile = m_save.Handle(); // owned by m_save
    m_bCloseOnDelete = FALSE;
    SetFilePath(lpszFileName);
    return TRUE;
}

void CMirrorFile::Close()
{
    if (!m_save.IsOpen())
    {
        CFile::Close();
        return;
    }
    const CString name = GetFilePath();
    m_hFile = hFileNull;
    m_strFileName.Empty();
    if (!m_save.Commit())
        CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), name);
}

void CMirrorFile::Abort()
{
    if (!m_save.IsOpen())
    {
        CFile::Abort();
        return;
    }
    m_hFile = hFileNull;
    m_strFileName.Empty();
    m_save.Abort();
}

CMirrorFile::~CMirrorFile()
{
    Abort();
}
