// A record defined in a source file is reached from no other file.
#include "scans/BoxScan.h"

class CBoxSeen
{
public:
    int m_seen = 0;
};

void CBoxScan::Step()
{
    ++m_steps;
}
