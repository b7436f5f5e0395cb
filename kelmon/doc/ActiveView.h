// The window of the active view when it shows a kelmon document, else NULL (KelDocScan.cpp).
#pragma once

#include <windows.h>

HWND ActiveKelViewWindow();
