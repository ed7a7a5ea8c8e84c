# Operating the generator: keypad editor, RF switch, readings, parameter entry and modes.
rfc_add_qtest(tst_numpad SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_numpad.cpp LIBS rfc_mainwindow)
