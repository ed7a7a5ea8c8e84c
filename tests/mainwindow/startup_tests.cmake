# Start-up, reply checking and limits of the main window: in-process tests against a fake board on a
# pseudo-terminal, and process-level tests of the real rf-control against sgsim.

add_library(rfc_startup_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/fakeboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fakeboard.h
    ${CMAKE_CURRENT_LIST_DIR}/boardwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/boardwindow.h
)
target_include_directories(rfc_startup_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rfc_startup_testsupport PUBLIC rfc_mainwindow rfc_testsupport Qt5::Test)

rfc_add_qtest(tst_startup_replies
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_replies.cpp
    LIBS rfc_startup_testsupport)
rfc_add_qtest(tst_startup_limits
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_limits.cpp
    LIBS rfc_startup_testsupport)
rfc_add_qtest(tst_startup_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_window.cpp
    LIBS rfc_startup_testsupport)

# The real rf-control against sgsim; fatal paths acknowledge their boxes on a display of their own.
rfc_add_qtest(tst_startup_process
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_process.cpp
    LIBS rfc_testsupport
    TIMEOUT 600)
add_dependencies(tst_startup_process rf-control sgsim)
