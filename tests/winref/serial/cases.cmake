# The serial cases: WINREF_serial_SOURCES (both builds), WINREF_serial_NATIVE_LIBS and
# WINREF_serial_WINDOWS_LIBS (what each build links beyond the harness). The cases talk to a peer
# on the far end of a pseudo-terminal (SerialPeer.cpp, a native program in both runs), which
# starts the case program: the check runs as `winref_serial_peer -- winref_serial ...`.
set(WINREF_serial_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SerialCases.cpp)
if(NOT windows_build)
    add_executable(winref_serial_peer ${CMAKE_CURRENT_LIST_DIR}/SerialPeer.cpp)
    set(WINREF_serial_TEST_COMMAND $<TARGET_FILE:winref_serial_peer> -- $<TARGET_FILE:winref_serial>)
endif()
