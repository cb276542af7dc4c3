# Benchmark of the render loop: process with every output connected, next to memcpy.
if(TARGET daxen_plugin)
  add_executable(process_bench ${CMAKE_CURRENT_LIST_DIR}/process_bench.cpp)
  target_link_libraries(process_bench PRIVATE daxen_plugin daxen_warnings benchmark::benchmark)
endif()
