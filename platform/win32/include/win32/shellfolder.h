// The user's special folders (SHGetFolderPath). On this system the documents folder is the XDG
// one: XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path),
// else $HOME/Documents.
#pragma once

#include "win32/types.h"

#define CSIDL_PERSONAL 0x0005 // the user's documents
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#ifndef S_OK
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005)
#endif

// The folder of csidl (CSIDL_PERSONAL, optionally with CSIDL_FLAG_CREATE) into pszPath, which holds
// MAX_PATH characters, without a trailing separator. S_OK when the folder exists (made with its
// parents under CSIDL_FLAG_CREATE); S_FALSE when it does not (its path is still given); E_FAIL for
// another csidl, a path of MAX_PATH characters or more, or a folder that could not be made.
HRESULT SHGetFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
#define SHGetFolderPathA SHGetFolderPath
