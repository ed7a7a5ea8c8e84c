# Sweep transfer, remote pass-through, status supervisor and the link classes.
add_library(link2_testpty STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tst_link2_pty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_link2_pty.h
)
target_include_directories(link2_testpty PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(link2_testpty PUBLIC Qt5::Core util)

rfc_add_qtest(tst_statuscheck
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_statuscheck.cpp
    LIBS rfc_link rfc_testsupport link2_testpty)

rfc_add_qtest(tst_seriallink
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_seriallink.cpp
    LIBS rfc_link link2_testpty)

rfc_add_qtest(tst_rcmclass
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rcmclass.cpp
    LIBS rfc_link link2_testpty)

rfc_add_qtest(tst_passthrough
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_passthrough.cpp
    LIBS rfc_link rfc_testsupport link2_testpty Qt5::Network)

# Two cases wait out the real 30 s sweep chunk wait.
rfc_add_qtest(tst_sweep
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sweep.cpp
    LIBS rfc_link rfc_testsupport link2_testpty
    TIMEOUT 400)
