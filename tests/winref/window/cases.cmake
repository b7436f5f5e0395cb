# The window cases: WINREF_window_SOURCES (both builds), WINREF_window_NATIVE_LIBS and
# WINREF_window_WINDOWS_LIBS (what each build links beyond the harness).
set(WINREF_window_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowCases.cpp)
set(WINREF_window_WINDOWS_LIBS gdi32 user32 comctl32)
