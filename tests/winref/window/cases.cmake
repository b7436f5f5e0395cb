# The window cases: WINREF_window_SOURCES (both builds), WINREF_window_NATIVE_LIBS and
# WINREF_window_WINDOWS_LIBS (what each build links beyond the harness), WINREF_window_RESOURCES
# (the dialog templates: windres for Windows, the layer's resource compiler natively).
set(WINREF_window_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WindowLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FocusCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaintCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControlCases.cpp)
set(WINREF_window_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowCases.rc)
set(WINREF_window_WINDOWS_LIBS gdi32 user32 comctl32)
