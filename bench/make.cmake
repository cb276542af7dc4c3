# Benchmark: building whole beats with `make`.
if(TARGET daxen_engine)
  add_executable(make_bench ${CMAKE_CURRENT_SOURCE_DIR}/make_bench.cpp)
  target_link_libraries(make_bench PRIVATE daxen_engine benchmark::benchmark daxen_warnings)
endif()
