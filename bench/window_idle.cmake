# Benchmark of an open, idle window's processor time, through the LV2 bundle's window at the
# host timer rates. Needs an X server: `make bench` runs it under tests/gui/with_xvfb.sh.
if(TARGET daxen_ku_lv2 AND TARGET daxen_window)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(DAXEN_BENCH_LILV IMPORTED_TARGET lilv-0)
  pkg_check_modules(DAXEN_BENCH_XTEST IMPORTED_TARGET xcb-xtest)
  if(DAXEN_BENCH_LILV_FOUND AND DAXEN_BENCH_XTEST_FOUND)
    add_executable(window_idle_bench ${CMAKE_CURRENT_LIST_DIR}/window_idle_bench.cpp
                                     ${PROJECT_SOURCE_DIR}/tests/lv2/lv2_host.cpp)
    target_include_directories(window_idle_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui
                                                         ${PROJECT_SOURCE_DIR}/plugin/src)
    target_compile_definitions(window_idle_bench PRIVATE
      "DAXEN_LV2_BUNDLE_DIR=\"$<TARGET_FILE_DIR:daxen_ku_lv2>\""
      "DAXEN_LV2_URI=\"https://${DAXEN_MAKER_DOMAIN}.com/plugins/daxen-ku\"")
    target_link_libraries(window_idle_bench PRIVATE daxen_window PkgConfig::DAXEN_BENCH_LILV
                                                    PkgConfig::DAXEN_BENCH_XTEST
                                                    benchmark::benchmark ${CMAKE_DL_LIBS}
                                                    daxen_warnings)
    add_dependencies(window_idle_bench daxen_ku_lv2)
  endif()
endif()
