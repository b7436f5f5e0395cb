// IHeadPort: what the document's head binding offers its other roles: the mutex of the port its
// head is on, and the connector list that binds it. CHeadBinding implements it.
#pragma once

#include <windows.h>

class IHeadPort
{
public:
    virtual ~IHeadPort() = default;

    // The mutex of the connector entry the document's descriptor names; NULL without one.
    virtual HANDLE GetPortMutex() = 0;
    // Runs the connector list for the document; false (and nothing shown) while it runs already.
    virtual bool RunConnectorList() = 0;
};
