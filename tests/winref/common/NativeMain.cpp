// The native build's entry: the window system and drawing start as in a program, then the cases run.
#include "WinRef.h"

#include "win32qt/QtBackend.h"

int main(int argc, char** argv)
{
    if (!kel::qt::StartUi(argc, argv))
        return 3;
    const int status = winref::Main(argc, argv);
    kel::qt::StopUi();
    kel::qt::EndQt();
    return status;
}
