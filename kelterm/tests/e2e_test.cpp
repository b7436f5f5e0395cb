// kelterm end to end: the program itself, started offscreen with COM3 mapped to a pseudo-terminal on
// which the head emulator answers, connects the head's row right after the port list's probe let
// the port go, sends "ID?" and shows the head's identification in its terminal, then closes
// (answering Yes to "Disconnect from COM3?").
#include "HeadEmulator.h"
#include "testkit/Program.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{

TEST(KeltermEndToEnd, TheProgramConnectsAHeadAndShowsItsIdentification)
{
    kel::testkit::HeadEmulator head; // on a pseudo-terminal
    ASSERT_TRUE(head.IsRunning());
    kel::testkit::TempDir dir("kelterm-e2e-");
    std::filesystem::create_directories(dir / "no-ports");

    const std::filesystem::path script = dir / "session.txt";
    std::ofstream(script) << "# the head's row, its identification, then close\n"
                             "answer 6 Disconnect from COM3?\n"
                             "expect 1004 ZOLKEL200VER1.02SN12345\n"
                             "select 1004 0\n"
                             "click 1002\n"
                             "expect 1002 Disconnect\n"
                             "type 1003 ID?\\r\n"
                             "expect 1003 ZOLKEL200VER1.02SN12345\n"
                             "close\n";

    // Beyond the script's own waits (each at most 120 s): only a program that hangs is stopped.
    const kel::testkit::ProgramRun run = kel::testkit::RunProgram(
        {KELTERM_PATH},
        {"QT_QPA_PLATFORM=offscreen", "KEL_COM_MAP=COM3=" + head.DevicePath(),
         "KEL_SERIAL_CLASS_DIR=" + (dir / "no-ports").string(), "KEL_UI_SCRIPT=" + script.string()},
        dir / "stderr.txt", 240000);
    const std::string& output = run.log;
    EXPECT_EQ(run.status, 0) << output;
    EXPECT_EQ(output.find("ui script: line"), std::string::npos) << output;
    EXPECT_EQ(output.find("unexpected prompt"), std::string::npos) << output;
    const std::vector<std::string> commands = head.Commands();
    // The list's probe asked first and let the port go with its wake-up ("ER?") sent whole; the
    // terminal, connected right after, sent the typed "ID?" byte for byte as a command of its own.
    ASSERT_GE(commands.size(), 3u) << output;
    EXPECT_GE(std::count(commands.begin(), commands.end(), "ID?"), 2) << output;
    EXPECT_EQ(commands[commands.size() - 2], "ER?") << output;
    EXPECT_EQ(commands.back(), "ID?") << output;
    EXPECT_TRUE(head.Received().ends_with("ER?\r\nID?\r")) << output;
}

} // namespace
