# Start-up, reply checking and limits of the main window: in-process tests against a fake board on a
# pseudo-terminal, and process-level tests of the real rf-control against sgsim.

rfc_add_qtest(tst_startup_replies
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_replies.cpp
    LIBS rfc_windowtestsupport)
rfc_add_qtest(tst_startup_limits
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_limits.cpp
    LIBS rfc_windowtestsupport)
rfc_add_qtest(tst_startup_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_window.cpp
    LIBS rfc_windowtestsupport)

# The real rf-control against sgsim; fatal paths acknowledge their boxes on a display of their own.
rfc_add_qtest(tst_startup_process
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_process.cpp
    LIBS rfc_testsupport
    TIMEOUT 600)
add_dependencies(tst_startup_process rf-control sgsim)
