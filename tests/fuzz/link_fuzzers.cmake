# The supervisor's message-table reader and its status parsing.
rfc_add_fuzzer(fuzz_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_messages.cpp LIBS rfc_fuzzsupport)
rfc_add_fuzzer(fuzz_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_status.cpp LIBS rfc_fuzzsupport)
