# Operating the generator: keypad editor, parameter entry, RF switch, readings (and their labels' kept
# sizes) and modes. The window tests construct the real MainWindow in the test process against the
# board simulator sgsim.

rfc_add_qtest(tst_numpad SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_numpad.cpp LIBS rfc_mainwindow)

foreach(test tst_operating_entry tst_operating_readings tst_operating_modes tst_operating_screens
             tst_message_boxes tst_reading_sizes)
    rfc_add_qtest(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS rfc_windowtestsupport)
    add_dependencies(${test} sgsim)
endforeach()

