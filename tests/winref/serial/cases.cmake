# The serial cases: WINREF_serial_SOURCES (both builds), WINREF_serial_NATIVE_LIBS and
# WINREF_serial_WINDOWS_LIBS (what each build links beyond the harness).
set(WINREF_serial_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SerialCases.cpp)
