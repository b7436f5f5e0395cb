// A scan's own state opened to a test: to set up what no operation sets on its own (a log being
// viewed, stored words, averaging counts) and to check what no operation reads. Field reaches it in
// a scan of any kind: Field(scan, &OpenScan::m_bViewingLog) = 1.
#pragma once

#include "scans/Scan.h"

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

template <class T> T& Field(CScan& scan, T CScan::*member)
{
    return scan.*member;
}

} // namespace kel::testkit
