// The places a user may point a save at besides a plain file, and what every save of a whole file
// must do with each (see win32/wholefile.h): links are followed and stay links, the file keeps its
// mode (and owner and group where the process may set them), and a folder, a pipe, a device or a
// read-only file is refused with a message, nothing changed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kel::testkit
{

// Makes a named pipe at `path`; false when it cannot.
bool MakeFifo(const std::filesystem::path& path);

// Makes `path` name a character device: a device node of its own where the process may make one,
// else a link to /dev/null (which a process that may not make a node cannot replace either).
// False when neither can be made.
bool MakeDevice(const std::filesystem::path& path);

// A save of the thing under test to `path`, as the user makes it (a command with its file dialog
// answered, or the call the program makes): returns the error the save showed or reported, empty
// when it went through.
using SaveAttempt = std::function<std::string(const std::string& path)>;

// Runs `save` once against each odd place, each made in `folder` under a name ending in
// `extension` (".kel"), and checks the outcome (failures name the place):
//
//   a link to a file (mode 0640)          goes through; the link stays; the file it names holds
//   a chain of relative and absolute links   the new content and keeps its mode (and, for root,
//                                            its owner and group)
//   a dangling link                       goes through; the link stays; the file it names is made
//   a read-only file                      refused; content and mode as they were
//   a folder, a pipe, a device            refused with a message that says which ("folder",
//                                         "pipe", "device"); the thing as it was
//
// and that no save leaves a temporary file behind. The files that are there before the saves hold
// `old`.
void ExpectSavesFollowLinksAndRefuseOddFiles(const std::filesystem::path& folder,
                                             const std::string& extension, const SaveAttempt& save,
                                             const std::string& old = "the file as it was before the save");

} // namespace kel::testkit
