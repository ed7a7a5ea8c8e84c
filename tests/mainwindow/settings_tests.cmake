# Settings-page selectors, remote command mode, S11 sweep and plot, menu bar and power menu: in-process
# tests against the fake board (exact requests and replies) and against sgsim.

rfc_add_qtest(tst_settings_selectors
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_selectors.cpp
    LIBS rfc_startup_testsupport)

# The real window against sgsim (remote command mode, sweep curve and screenshot).
add_library(rfc_settings_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/simwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simwindow.h
)
target_include_directories(rfc_settings_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rfc_settings_testsupport PUBLIC rfc_startup_testsupport)

# Listens on TCP port 9001, which only one test at a time may hold.
rfc_add_qtest(tst_remote_mode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remote_mode.cpp
    LIBS rfc_settings_testsupport Qt5::Network
    RESOURCE_LOCK tcp9001)

rfc_add_qtest(tst_settings_sweep
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_sweep.cpp
    LIBS rfc_settings_testsupport)

rfc_add_qtest(tst_settings_menus
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_menus.cpp
    LIBS rfc_startup_testsupport)
