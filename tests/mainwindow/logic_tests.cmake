# The controller's pure logic on a bare settings struct, without a window: the parameter limits and the
# readings rule.
rfc_add_qtest(tst_parameter_limits
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_parameter_limits.cpp
    LIBS rfc_mainwindow)
rfc_add_qtest(tst_readings_rule
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_readings_rule.cpp
    LIBS rfc_mainwindow)
