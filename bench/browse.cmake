# Benchmark of browsing beats: how soon the last of many quick Beat number changes plays.
if(TARGET daxen_plugin_engine)
  add_executable(browse_bench ${CMAKE_CURRENT_LIST_DIR}/browse_bench.cpp)
  target_link_libraries(browse_bench PRIVATE daxen_plugin_engine daxen_warnings benchmark::benchmark)
endif()
