// A value a file stored that the program cannot take, told as what it is: a record's load throws it
// in place of a bare archive exception, so the open that fails says which value is damaged.
#pragma once

#include <afx.h>

class CStoredValueException : public CArchiveException
{
    DECLARE_DYNAMIC(CStoredValueException)
public:
    // what: the value and what it may be, one sentence; file: the archive's file name.
    CStoredValueException(const CString& what, LPCTSTR file);

    // Allocates one and throws it.
    [[noreturn]] static void Throw(const CString& what, LPCTSTR file);

protected:
    // "Stored data value is outside valid range.\nOperation Cancelled", then what.
    CString MessageText() const override;

private:
    CString m_strWhat;
};
