# Board transport and command set, against sgsim over pseudo-terminals.
rfc_add_qtest(tst_link_commands
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_link_commands.cpp ${CMAKE_CURRENT_LIST_DIR}/consolecapture.h
    LIBS rfc_link rfc_testsupport)
