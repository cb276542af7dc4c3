# The bank-building helpers: finishing, checking and auditing recordings.
#   daxen_recording  - finish, checks, levels and tick measurement (library, no I/O; tests use it)
#   daxen-ku-finish  - one rendered source to a finished recording, for build-bank.sh
#   daxen-ku-check   - the finish checks on recording files
#   daxen-ku-audit   - tables of the recordings and of the onset ticks in rendered beats
set(DAXEN_ASSETS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/assets)
add_library(daxen_recording STATIC
  ${DAXEN_ASSETS_DIR}/lib/checks.cpp
  ${DAXEN_ASSETS_DIR}/lib/finish.cpp
  ${DAXEN_ASSETS_DIR}/lib/levels.cpp
  ${DAXEN_ASSETS_DIR}/lib/ticks.cpp)
target_include_directories(daxen_recording PUBLIC ${DAXEN_ASSETS_DIR}/lib)
target_link_libraries(daxen_recording PRIVATE daxen_warnings)

if(TARGET PkgConfig::DAXEN_SNDFILE AND TARGET daxen_pitch)
  foreach(tool finish check audit)
    add_executable(daxen-ku-${tool}
      ${DAXEN_ASSETS_DIR}/${tool}_main.cpp ${DAXEN_ASSETS_DIR}/lib/audio_file.cpp)
    target_link_libraries(daxen-ku-${tool}
      PRIVATE daxen_recording daxen_pitch daxen_warnings PkgConfig::DAXEN_SNDFILE)
  endforeach()
endif()
