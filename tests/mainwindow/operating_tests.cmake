# Operating the generator: keypad editor, parameter entry, RF switch, readings and modes. The window
# tests construct the real MainWindow in the test process against the board simulator sgsim.

rfc_add_qtest(tst_numpad SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_numpad.cpp LIBS rfc_mainwindow)

add_library(rfc_operating_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/operatingwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/operatingwindow.h
)
target_include_directories(rfc_operating_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rfc_operating_testsupport PUBLIC rfc_mainwindow rfc_testsupport Qt5::Test)

foreach(test tst_operating_entry tst_operating_readings tst_operating_modes tst_operating_screens
             tst_message_boxes)
    rfc_add_qtest(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS rfc_operating_testsupport)
    add_dependencies(${test} sgsim)
endforeach()
