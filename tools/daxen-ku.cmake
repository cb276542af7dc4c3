# The daxen-ku command line: render beats offline, search the catalogue, export MIDI.
#   daxen_cli  - everything but main (library, so tests and benchmarks can use it)
#   daxen-ku   - the command; output in the build's tools/ folder
if(TARGET daxen_engine)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(DAXEN_CLI_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)

  set(DAXEN_CLI_DIR ${CMAKE_CURRENT_SOURCE_DIR}/daxen-ku)
  add_library(daxen_cli STATIC
    ${DAXEN_CLI_DIR}/beat_midi.cpp
    ${DAXEN_CLI_DIR}/beat_title.cpp
    ${DAXEN_CLI_DIR}/catalogue.cpp
    ${DAXEN_CLI_DIR}/find_command.cpp
    ${DAXEN_CLI_DIR}/gm_mapping.cpp
    ${DAXEN_CLI_DIR}/interrupt_cleanup.cpp
    ${DAXEN_CLI_DIR}/key_names.cpp
    ${DAXEN_CLI_DIR}/midi_command.cpp
    ${DAXEN_CLI_DIR}/number_ranges.cpp
    ${DAXEN_CLI_DIR}/output_files.cpp
    ${DAXEN_CLI_DIR}/progress_line.cpp
    ${DAXEN_CLI_DIR}/render_command.cpp
    ${DAXEN_CLI_DIR}/smf_writer.cpp
    ${DAXEN_CLI_DIR}/sounds.cpp
    ${DAXEN_CLI_DIR}/wav_encoding.cpp)
  target_include_directories(daxen_cli PUBLIC ${DAXEN_CLI_DIR})
  target_link_libraries(daxen_cli
    PUBLIC daxen_engine CLI11::CLI11
    PRIVATE daxen_warnings nlohmann_json::nlohmann_json PkgConfig::DAXEN_CLI_SNDFILE)

  add_executable(daxen-ku ${DAXEN_CLI_DIR}/main.cpp)
  target_link_libraries(daxen-ku PRIVATE daxen_cli daxen_warnings)
  set_target_properties(daxen-ku PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()
