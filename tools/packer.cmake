# The packer: turns a list of recordings into the bank's packed stream and manifest.
#   daxen_pack_encoder - stream encoder, list reader and recording reader, shared with tests
#   daxen-ku-pack      - the command-line tool
find_package(PkgConfig REQUIRED)
pkg_check_modules(DAXEN_PACK_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)

set(DAXEN_PACKER_DIR ${CMAKE_CURRENT_LIST_DIR}/packer)
add_library(daxen_pack_encoder STATIC
  ${DAXEN_PACKER_DIR}/encode.cpp
  ${DAXEN_PACKER_DIR}/pack_list.cpp
  ${DAXEN_PACKER_DIR}/read_recording.cpp
  ${DAXEN_PACKER_DIR}/pack_bank.cpp)
target_include_directories(daxen_pack_encoder PUBLIC ${DAXEN_PACKER_DIR})
target_link_libraries(daxen_pack_encoder
  PUBLIC daxen_bank_codec
  PRIVATE daxen_warnings PkgConfig::DAXEN_PACK_SNDFILE)

add_executable(daxen-ku-pack ${DAXEN_PACKER_DIR}/main.cpp)
target_link_libraries(daxen-ku-pack PRIVATE daxen_pack_encoder daxen_warnings)
