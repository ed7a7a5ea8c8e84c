# Sweep transfer, remote pass-through, status supervisor and the link classes.
rfc_add_qtest(tst_statuscheck
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_statuscheck.cpp
    LIBS rfc_link rfc_testsupport)

rfc_add_qtest(tst_seriallink
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_seriallink.cpp
    LIBS rfc_link rfc_testsupport)

rfc_add_qtest(tst_rcmclass
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rcmclass.cpp
    LIBS rfc_link rfc_testsupport)

rfc_add_qtest(tst_passthrough
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_passthrough.cpp
    LIBS rfc_link rfc_testsupport Qt5::Network)

# Two cases wait out the real 30 s sweep chunk wait.
rfc_add_qtest(tst_sweep
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sweep.cpp
    LIBS rfc_link rfc_testsupport
    TIMEOUT 400)
