# rfc_add_qtest(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>] [RESOURCE_LOCK <names...>] [TIMEOUT <s>])
# Builds one QtTest executable and registers it with ctest under the offscreen platform. Each test
# executable gets a folder of its own, so a test may write config.txt (or messages.txt) beside itself.
# Under RFC_SANITIZE every test (and the rf-control and sgsim it starts) stops at the first finding
# and prints a stack; LeakSanitizer skips the process-lifetime allocations of Qt and system libraries
# listed in lsan.supp.
if(RFC_SANITIZE)
    set(RFC_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

function(rfc_add_qtest name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin/${name})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin/${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(environment QT_QPA_PLATFORM=offscreen RFC_BIN_DIR=${CMAKE_BINARY_DIR}/bin RFC_SOURCE_DIR=${CMAKE_SOURCE_DIR}
        ${RFC_SANITIZER_ENV} ${T_ENV})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
    if(T_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
endfunction()
