# Benchmark: searching the whole catalogue of beat titles, as `daxen-ku find` does.
if(TARGET daxen_cli)
  add_executable(catalogue_bench ${CMAKE_CURRENT_SOURCE_DIR}/catalogue_bench.cpp)
  target_link_libraries(catalogue_bench PRIVATE daxen_cli benchmark::benchmark daxen_warnings)
endif()
