# Whole-program benchmarks against sgsim (run by hand: bench/run_program_bench.sh, see bench/README.md).
add_executable(bench_program ${CMAKE_CURRENT_LIST_DIR}/bench_program.cpp)
target_link_libraries(bench_program PRIVATE rfc_benchreport rfc_windowtestsupport rfc_loadsupport rfc_mainwindow rfc_link
    Qt5::Network Qt5::SerialPort)
target_compile_definitions(bench_program PRIVATE RFC_DEFAULT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
# A folder of its own: the sweep figures build a window that reads config.txt beside the executable.
set_target_properties(bench_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bin/bench_program)
add_dependencies(bench_program rf-control sgsim board_peer)
