# Settings-page selectors, remote command mode, S11 sweep and plot, menu bar and power menu: in-process
# tests against the fake board (exact requests and replies) and against sgsim.

rfc_add_qtest(tst_settings_selectors
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_selectors.cpp
    LIBS rfc_startup_testsupport)
