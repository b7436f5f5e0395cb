// A gas library host for the analysis tests: no library mode; every analysis gets the result window
// the test makes.
#pragma once

#include "analysis/Library.h"

#include <functional>
#include <utility>

class AnalysisViewHost : public CLibraryHost
{
public:
    explicit AnalysisViewHost(std::function<CAnalysisView*()> make) : m_make(std::move(make)) {}

    BOOL IsLibraryMode() override { return FALSE; }
    void EnterLibraryMode() override {}
    BOOL IsLibraryDisplayCurrent() override { return FALSE; }
    CAnalysisView* NewAnalysisView() override { return m_make(); }

private:
    std::function<CAnalysisView*()> m_make;
};
