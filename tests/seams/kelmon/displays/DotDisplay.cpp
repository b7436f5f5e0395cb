#include "displays/DotDisplay.h"

int Pick(int mode)
{
    switch (mode)
    {
    case kModeDot:
        return 1;
    }
    return 0;
}
