# The supervisor's message-table reader and its status parsing.
rfc_add_fuzzer(fuzz_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_messages.cpp LIBS rfc_fuzzsupport)
rfc_add_fuzzer(fuzz_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_status.cpp LIBS rfc_fuzzsupport)
# The read-back reply parsers alone: no window, no port.
rfc_add_fuzzer(fuzz_readback SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_readback.cpp LIBS rfc_link)
