# Board transport and command set, against sgsim over pseudo-terminals.
rfc_add_qtest(tst_link_commands
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_link_commands.cpp
    LIBS rfc_link rfc_testsupport)

rfc_add_qtest(tst_link_transport
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_link_transport.cpp
    LIBS rfc_link rfc_testsupport
    TIMEOUT 300)

# Helper process for the fatal exits, beside the test so both read the same config.txt.
add_executable(link_exchange ${CMAKE_CURRENT_LIST_DIR}/link_exchange.cpp)
target_link_libraries(link_exchange PRIVATE rfc_link rfc_testsupport)
set_target_properties(link_exchange PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin/tst_link_transport)
add_dependencies(tst_link_transport link_exchange sgsim)
add_dependencies(tst_link_commands sgsim)

rfc_add_qtest(tst_sgsim
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sgsim.cpp
    LIBS rfc_link rfc_testsupport)
add_dependencies(tst_sgsim sgsim)

# The read-back reply parsers, without a port.
rfc_add_qtest(tst_readback
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_readback.cpp
    LIBS rfc_link)
