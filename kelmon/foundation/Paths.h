// Paths built from a folder and a name with exactly one separator between them, and the program's
// own folder.
#pragma once

#include <string>

// folder + name with one '/' between them (none when the folder already ends in '/' or '\', the
// separator of folder texts written on Windows); the folder alone for an empty name, the name
// alone for an empty folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder of the running program file, without a trailing separator; empty when unknown.
std::string ProgramFolder();
