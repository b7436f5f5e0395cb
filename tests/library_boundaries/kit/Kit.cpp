#include "kit.h"
#include "Internal.h"
