# Settings-page selectors, remote command mode, S11 sweep and plot, menu bar and power menu: in-process
# tests against the fake board (exact requests and replies) and against sgsim.

rfc_add_qtest(tst_settings_selectors
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_selectors.cpp
    LIBS rfc_windowtestsupport)

# Listens on TCP port 9001, which only one test at a time may hold.
rfc_add_qtest(tst_remote_mode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remote_mode.cpp
    LIBS rfc_windowtestsupport Qt5::Network
    RESOURCE_LOCK tcp9001)

rfc_add_qtest(tst_settings_sweep
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_sweep.cpp
    LIBS rfc_windowtestsupport)

rfc_add_qtest(tst_settings_menus
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_menus.cpp
    LIBS rfc_windowtestsupport)
