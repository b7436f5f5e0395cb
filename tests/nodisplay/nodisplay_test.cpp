// kelmon and kelterm started where there is no graphical display, with the window system Qt uses
// by default (xcb): each says in one line that it needs one and ends as a failure, in place of an
// abort inside Qt.
#include "testkit/Program.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using kel::testkit::ProgramRun;

// Runs program with this environment less every display and platform variable, plus extra; only a
// program that hangs is still running after the bound.
ProgramRun RunWithout(const char* program, const std::vector<std::string>& extra)
{
    const kel::testkit::TempDir dir("nodisplay-");
    std::vector<std::string> env{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    env.insert(env.end(), extra.begin(), extra.end());
    return kel::testkit::RunProgram({program}, env, dir / "stderr.txt", 240000);
}

TEST(NoDisplay, EachProgramSaysInOneLineThatItNeedsADisplayAndEndsAsAFailure)
{
    const struct
    {
        const char* name;
        const char* path;
    } programs[] = {{"kelmon", KELMON_PATH}, {"kelterm", KELTERM_PATH}};
    for (const auto& program : programs)
    {
        SCOPED_TRACE(program.name);
        ProgramRun run = RunWithout(program.path, {"QT_QPA_PLATFORM=xcb"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.log, std::string(program.name) +
                               " needs a graphical display: DISPLAY and WAYLAND_DISPLAY are not set\n");

        // A display that is named but not there: the line says which.
        run = RunWithout(program.path, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:4711"});
        EXPECT_EQ(run.status, 1);
        const std::string head = std::string(program.name) + " needs a graphical display: ";
        EXPECT_EQ(run.log.rfind(head, 0), 0u) << run.log;
        EXPECT_NE(run.log.find(":4711"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find('\n'), run.log.size() - 1) << run.log;
    }
}

} // namespace
