// The machine's own serial ports stay out of the port tests: refreshing the port list would
// otherwise probe them. Included by every test file that refreshes a port list.
#pragma once

#include <windows.h>

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kel::testkit
{

class NoRealPorts : public ::testing::Environment
{
public:
    // A death test's child runs this again in a process that ends without tearing down: it takes
    // the folder its parent made (handed down in the environment) instead of leaving one of its own.
    void SetUp() override
    {
        std::string dir;
        if (const char* inherited = std::getenv(kInheritedDir))
            dir = inherited;
        else
        {
            m_dir.emplace("kel-noports-");
            dir = m_dir->path().string();
            setenv(kInheritedDir, dir.c_str(), 1);
        }
        kel::SetSerialClassDir(dir);
    }
    void TearDown() override
    {
        kel::SetSerialClassDir("");
        if (m_dir)
            unsetenv(kInheritedDir);
        m_dir.reset();
    }

private:
    static constexpr const char* kInheritedDir = "KEL_TEST_NO_PORTS_DIR";
    std::optional<TempDir> m_dir;
};

inline ::testing::Environment* const g_noRealPorts = ::testing::AddGlobalTestEnvironment(new NoRealPorts);

} // namespace kel::testkit
