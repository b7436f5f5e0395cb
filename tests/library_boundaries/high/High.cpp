#include "High.h"
#include "mid/Mid.h"
#include "low/Low.h"
#include "Loose.h"
#include <kit.h>
#include "kit/Internal.h"
#include "../platform/win32/src/Hidden.h"
