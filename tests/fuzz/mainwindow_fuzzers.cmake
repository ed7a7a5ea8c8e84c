# The main window's reply checker, read-back parsers (as replies arrive on the port) and sweep parser
# against a fake board, and the keypad editor.
rfc_add_fuzzer(fuzz_serial_parser SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_serial_parser.cpp LIBS rfc_fuzzsupport)
rfc_add_fuzzer(fuzz_readback_delivery SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_readback_delivery.cpp LIBS rfc_fuzzsupport)
rfc_add_fuzzer(fuzz_sweep SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sweep.cpp LIBS rfc_fuzzsupport)
rfc_add_fuzzer(fuzz_numpad SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_numpad.cpp LIBS rfc_fuzzsupport)
