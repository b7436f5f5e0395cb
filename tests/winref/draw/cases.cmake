# The draw cases: WINREF_draw_SOURCES (both builds), WINREF_draw_NATIVE_LIBS and
# WINREF_draw_WINDOWS_LIBS (what each build links beyond the harness).
set(WINREF_draw_SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawCases.cpp ${CMAKE_CURRENT_LIST_DIR}/PenCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FillCases.cpp)
set(WINREF_draw_WINDOWS_LIBS gdi32 user32)
