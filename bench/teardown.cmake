# Benchmark of destroying the last instance while its build runs, through the CLAP bundle.
if(TARGET daxen_ku_clap)
  add_executable(teardown_bench ${CMAKE_CURRENT_LIST_DIR}/teardown_bench.cpp
                                ${PROJECT_SOURCE_DIR}/tests/clap/clap_host.cpp)
  target_include_directories(teardown_bench PRIVATE ${PROJECT_SOURCE_DIR}/plugin/src
                                                    ${PROJECT_SOURCE_DIR}/tests/clap)
  target_compile_definitions(teardown_bench PRIVATE
    "DAXEN_CLAP_BUNDLE=\"$<TARGET_FILE:daxen_ku_clap>\"")
  target_link_libraries(teardown_bench PRIVATE benchmark::benchmark ${CMAKE_DL_LIBS}
                                               daxen_warnings)
  add_dependencies(teardown_bench daxen_ku_clap)
endif()
