# link_bench: per-exchange overhead of the board link against sgsim (run by hand, see README.md).
add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp)
target_link_libraries(link_bench PRIVATE rfc_link rfc_testsupport rfc_benchreport)
add_dependencies(link_bench sgsim)
