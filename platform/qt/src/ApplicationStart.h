// Private to the Qt backend: making the Qt application object.
#pragma once

#include <QtWidgets/QApplication>

#include <memory>

namespace kel::qt
{

// The Qt application on argc/argv. When Qt cannot reach a window system (no display, or one that
// does not answer), Qt would abort; instead the program says so in one line on stderr,
// "<program> needs a graphical display: <why>", and the process ends with exit code 1. What Qt
// reports while it starts is passed on once it has started.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

} // namespace kel::qt
