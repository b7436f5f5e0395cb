#include "ApplicationStart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kel::qt
{

namespace
{

struct HeldMessage
{
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// What Qt said while the application was being made, and whose program it is.
std::vector<HeldMessage> g_held;
std::string g_program;

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Why no window system could be reached, as far as the environment and Qt tell.
std::string Reason()
{
    const std::string display = Variable("DISPLAY"), wayland = Variable("WAYLAND_DISPLAY");
    if (display.empty() && wayland.empty())
        return "DISPLAY and WAYLAND_DISPLAY are not set";
    for (const HeldMessage& held : g_held)
        if (held.type != QtDebugMsg && !held.text.trimmed().isEmpty())
            return held.text.trimmed().split('\n').first().toStdString();
    return "none of DISPLAY=" + display + ", WAYLAND_DISPLAY=" + wayland + " could be opened";
}

void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
    {
        // Nothing of the program runs yet: there is nothing to save and nothing to tear down.
        std::fprintf(stderr, "%s needs a graphical display: %s\n", g_program.c_str(), Reason().c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_held.push_back(HeldMessage{type, context.file, context.line, context.function, context.category, text});
}

} // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv)
{
    g_program = "The program";
    if (argc > 0 && argv && argv[0] && *argv[0])
    {
        const char* slash = std::strrchr(argv[0], '/');
        g_program = slash ? slash + 1 : argv[0];
    }
    g_held.clear();
    const QtMessageHandler previous = qInstallMessageHandler(HoldWhileStarting);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& held : g_held)
        qt_message_output(held.type, QMessageLogContext(held.file, held.line, held.function, held.category),
                          held.text);
    g_held.clear();
    return application;
}

} // namespace kel::qt
