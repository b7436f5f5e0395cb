// A document's run-time state opened to a test: to set up what only a run, the peak-tuning
// procedure, the connector list or a file read sets (a triggered series' repeat timer, the view a
// run sends to, the procedure running, a head of the test's own bound without a descriptor, a
// document read through Serialize shown as an opened one). Each reaches the state in the role that
// keeps it: kel::testkit::RepeatTimer(*doc) = 1.
#pragma once

#include "doc/KelDoc.h"

#include <atomic>
#include <cstdint>

namespace kel::testkit
{

class OpenKelDoc : public CKelDoc
{
public:
    using CKelDoc::m_bOpenedFromFile;
};

class OpenScanControl : public CScanControl
{
public:
    using CScanControl::m_bRepeatTimer;
    using CScanControl::m_hViewWnd;
};

class OpenHeadBinding : public CHeadBinding
{
public:
    using CHeadBinding::m_pHead;
};

class OpenHeadCommands : public CDocHeadCommands
{
public:
    using CDocHeadCommands::m_bPeakTuning;
    using CDocHeadCommands::m_nLeakRateTuning;
};

// The repeat timer of a triggered series runs.
inline std::atomic<int32_t>& RepeatTimer(CKelDoc& doc)
{
    return doc.GetScanControl().*(&OpenScanControl::m_bRepeatTimer);
}

// The view the scan's run sends to.
inline HWND& RunView(CKelDoc& doc)
{
    return doc.GetScanControl().*(&OpenScanControl::m_hViewWnd);
}

// The document's bound head (here without a descriptor of its own).
inline CHead*& BoundHead(CKelDoc& doc)
{
    return doc.GetHeadBinding().*(&OpenHeadBinding::m_pHead);
}

// The peak-tuning procedure runs.
inline int32_t& PeakTuning(CKelDoc& doc)
{
    return doc.GetHeadCommands().*(&OpenHeadCommands::m_bPeakTuning);
}

// The calibrated leak's rate the leak-rate tuning dialog starts on (a float by its bits).
inline int32_t& LeakRateTuning(CKelDoc& doc)
{
    return doc.GetHeadCommands().*(&OpenHeadCommands::m_nLeakRateTuning);
}

// The document counts as read from a file: its first update shows the display it was stored with.
inline int32_t& OpenedFromFile(CKelDoc& doc)
{
    return doc.*(&OpenKelDoc::m_bOpenedFromFile);
}

} // namespace kel::testkit
