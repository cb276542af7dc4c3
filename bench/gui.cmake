# Benchmark of the plug-in window: one full redraw of a playing view at scales 1 and 2.
if(TARGET daxen_gui)
  add_executable(gui_bench ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)
  target_include_directories(gui_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui)
  target_link_libraries(gui_bench PRIVATE daxen_gui daxen_warnings benchmark::benchmark)
endif()
