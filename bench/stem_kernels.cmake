# The dispatched stem kernels, each on every target this processor runs.
if(TARGET daxen_engine)
  add_executable(stem_kernels_bench ${CMAKE_CURRENT_LIST_DIR}/stem_kernels_bench.cpp)
  target_link_libraries(stem_kernels_bench PRIVATE daxen_engine benchmark::benchmark_main
                                                   daxen_warnings)
endif()
