// The shell's special folders.
#pragma once

#include "win32/shellfolder.h"
