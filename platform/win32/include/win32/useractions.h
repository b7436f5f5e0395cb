// What a user does to a control, done so that the control and its owner hear it as from the user.
// One piece of code for the scripted user (win32/uiscript.h) and the test kit's dialog driver.
#pragma once

#include "win32/user.h"

#include <string>

namespace kel::ui
{

// Replaces a control's text as typing it would: an edit keeps no more than its limit
// (EM_LIMITTEXT), which WM_SETTEXT alone would not; the control tells its owner as it does then.
void TypeText(HWND control, const std::string& text);

// Selects entry `index` of a combo box or list box (-1: none) as a user's choice does: the owner
// hears CBN_SELCHANGE, or LBN_SELCHANGE from a list box with LBS_NOTIFY. False, and the owner hears
// nothing, when there is no such entry.
bool SelectEntry(HWND control, int index);
// The same for the entry whose text is `text` exactly.
bool SelectEntry(HWND control, const std::string& text);

} // namespace kel::ui
