# The offline renderer: builds one beat with the engine and writes it as WAV files.
#   daxen-ku-render - command-line tool; output in the build's tools/ folder
if(TARGET daxen_engine)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(DAXEN_RENDER_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)

  set(DAXEN_RENDER_DIR ${CMAKE_CURRENT_SOURCE_DIR}/render)
  add_executable(daxen-ku-render
    ${DAXEN_RENDER_DIR}/main.cpp
    ${DAXEN_RENDER_DIR}/options.cpp
    ${DAXEN_RENDER_DIR}/wav_output.cpp)
  target_link_libraries(daxen-ku-render
    PRIVATE daxen_engine daxen_warnings PkgConfig::DAXEN_RENDER_SNDFILE)
  set_target_properties(daxen-ku-render PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()
