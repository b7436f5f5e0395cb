// IDocRoles: the document's roles, each by what it offers the others: the scan's run (IScanRun),
// the peak-tuning procedure (IPeakTuning), the modes' and split layouts' services
// (ILayoutServices) and the head's port (IHeadPort). CKelDoc implements it. The roles are built
// together, so a role asks for another only once it runs, never while it is built.
#pragma once

class IHeadPort;
class ILayoutServices;
class IPeakTuning;
class IScanRun;

class IDocRoles
{
public:
    virtual ~IDocRoles() = default;

    virtual IScanRun& ScanRun() = 0;
    virtual IPeakTuning& PeakTuning() = 0;
    virtual ILayoutServices& Layout() = 0;
    virtual IHeadPort& HeadPort() = 0;
};
