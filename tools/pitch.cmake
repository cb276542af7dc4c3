# Pitch measurement for the recordings of the sample bank.
#   daxen_pitch     - the estimator (library, no I/O)
#   daxen-ku-pitch  - command line used by the bank build script
add_library(daxen_pitch STATIC pitch/fft.cpp pitch/pitch.cpp)
target_include_directories(daxen_pitch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/pitch)
target_link_libraries(daxen_pitch PRIVATE daxen_warnings)

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(DAXEN_SNDFILE IMPORTED_TARGET GLOBAL sndfile)
endif()
if(TARGET PkgConfig::DAXEN_SNDFILE)
  add_executable(daxen-ku-pitch pitch/main.cpp)
  target_link_libraries(daxen-ku-pitch PRIVATE daxen_pitch daxen_warnings PkgConfig::DAXEN_SNDFILE)
endif()
