// The Windows build's entry: a console program that runs the cases.
#include "WinRef.h"

int main(int argc, char** argv)
{
    return winref::Main(argc, argv);
}
