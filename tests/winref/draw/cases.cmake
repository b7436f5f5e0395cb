# The draw cases: WINREF_draw_SOURCES (both builds), WINREF_draw_NATIVE_LIBS and
# WINREF_draw_WINDOWS_LIBS (what each build links beyond the harness).
set(WINREF_draw_SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PenCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FillCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShapeCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShapePenCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EdgeCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlitCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MappingCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegionCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WidePenCases.cpp)
set(WINREF_draw_WINDOWS_LIBS gdi32 user32)
