#include "model/DisplaySink.h"

// Abstract: archives may refer to it as a base class but never create one.
IMPLEMENT_DYNAMIC(CDisplaySink, CObject)
