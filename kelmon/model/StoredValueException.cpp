#include "model/StoredValueException.h"

#include "res/resource.h"

#include <afxwin.h>

IMPLEMENT_DYNAMIC(CStoredValueException, CArchiveException)

CStoredValueException::CStoredValueException(const CString& what, LPCTSTR file)
    : CArchiveException(genericException, file), m_strWhat(what)
{
}

void CStoredValueException::Throw(const CString& what, LPCTSTR file)
{
    THROW(new CStoredValueException(what, file));
}

CString CStoredValueException::MessageText() const
{
    CString text;
    text.LoadString(IDS_STORED_VALUE_RANGE);
    return text + "\n\n" + m_strWhat;
}
