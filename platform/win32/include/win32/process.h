// Other processes, as far as the program asks about them.
#pragma once

#include "win32/types.h"

namespace kel
{

// Whether a process of this id runs now (one of another user counts); false for id 0. Lets a
// program tell what its own ended runs left behind from the files of a run still going.
bool ProcessIsRunning(DWORD processId);

} // namespace kel
