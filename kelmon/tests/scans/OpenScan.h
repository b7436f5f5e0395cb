// A scan's own state opened to a test: to set up what no operation sets on its own (a log being
// viewed, stored words, averaging counts) and to check what no operation reads. Field reaches it in
// a scan of any kind: Field(scan, &OpenScan::m_bViewingLog) = 1, and a kind's own through its Open
// class: Field(scan, &OpenSplitScan::m_pFirst).
#pragma once

#include "scans/ChannelScan.h"
#include "scans/LeakScans.h"
#include "scans/PvsTScan.h"
#include "scans/Scan.h"
#include "scans/SpectrumScan.h"
#include "scans/SplitScan.h"

#include <type_traits>

namespace kel::testkit
{

class OpenScan : public CScan
{
public:
    using CScan::m_bAcquiring;
    using CScan::m_bAnalysisLogging;
    using CScan::m_bArmed;
    using CScan::m_bAveragingOn;
    using CScan::m_bBackgroundOn;
    using CScan::m_bCaptionShown;
    using CScan::m_bChild;
    using CScan::m_bContinuous;
    using CScan::m_bCycleStarted;
    using CScan::m_bEndedNormally;
    using CScan::m_bFirstSweep;
    using CScan::m_bLogEverySweep;
    using CScan::m_bLoggingOn;
    using CScan::m_bReady;
    using CScan::m_bResetRequest;
    using CScan::m_bRunning;
    using CScan::m_bStopAtEnd;
    using CScan::m_bStopNow;
    using CScan::m_bSweepComplete;
    using CScan::m_bViewingLog;
    using CScan::m_bWaitingForData;
    using CScan::m_fFirmwareVersion;
    using CScan::m_fStoredFactor;
    using CScan::m_fStoredFloat;
    using CScan::m_fTotalPressureFactor;
    using CScan::m_fValueFactor;
    using CScan::m_logFile;
    using CScan::m_nAveragingDepth;
    using CScan::m_nAveragingLimit;
    using CScan::m_nAveragingMode;
    using CScan::m_nBackgroundLength;
    using CScan::m_nChildIndex;
    using CScan::m_nKindWord;
    using CScan::m_nLimitAction;
    using CScan::m_nLogEvery;
    using CScan::m_nLogHeaderSize;
    using CScan::m_nLogMaximum;
    using CScan::m_nLogRecordCount;
    using CScan::m_nLogRecordIndex;
    using CScan::m_nLogRecordSize;
    using CScan::m_nPointIndex;
    using CScan::m_nScansLeft;
    using CScan::m_nStoredInt;
    using CScan::m_nSweepsAveraged;
    using CScan::m_nSweepsSinceLogging;
    using CScan::m_pBackground;
    using CScan::m_pDisplay;
    using CScan::m_pDocument;
    using CScan::m_pHead;
    using CScan::m_pIoBoard;
    using CScan::m_pParameterDlg;
    using CScan::m_pScheduleDlg;
    using CScan::m_pUser;
    using CScan::m_strCaption;
    using CScan::m_strFileStamp;
    using CScan::m_strLogPath;
    using CScan::m_strLogSweepTime;
    using CScan::m_strSchema;
    using CScan::m_strStored;
};

// The same for the fields a kind's class adds.
class OpenSpectrumScan : public CSpectrumScan
{
public:
    using CSpectrumScan::m_fExponentialWeight;
    using CSpectrumScan::m_nAverageLength;
    using CSpectrumScan::m_pAnalysisLog;
    using CSpectrumScan::m_pAverage;
};

class OpenChannelScan : public CChannelScan
{
public:
    using CChannelScan::m_channelOrder;
    using CChannelScan::m_nCemSplit;
    using CChannelScan::m_pTable;
};

class OpenPvsTScan : public CPvsTScans
{
public:
    using CPvsTScans::m_nReferenceMode;
    using CPvsTScans::m_nSampleIndex;
    using CPvsTScans::m_originTick64;
    using CPvsTScans::m_referenceTaken;
};

class OpenSplitScan : public CSplitScan
{
public:
    using CSplitScan::m_nCouplingMode;
    using CSplitScan::m_nSecondKind;
    using CSplitScan::m_pFirst;
    using CSplitScan::m_pSecond;
};

template <class T, class Owner, class Object>
requires std::is_base_of_v<Owner, Object> T& Field(Object& scan, T Owner::*member)
{
    return scan.*member;
}

} // namespace kel::testkit
