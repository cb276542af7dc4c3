# The sample bank.
#   daxen_bank_codec - packed-stream decoder, manifest parsing and lookups; no embedded data,
#                      so the packer can use it before any bank exists
#   daxen_bank       - the above plus the embedded assets and the process-wide bank
cmake_path(SET DAXEN_ASSETS_DIR NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../assets")
set(DAXEN_PACKED_FILE ${DAXEN_ASSETS_DIR}/packed.bin)
set(DAXEN_MANIFEST_FILE ${DAXEN_ASSETS_DIR}/manifest.txt)

add_library(daxen_bank_codec STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/pack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bank.cpp)
target_include_directories(daxen_bank_codec PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(daxen_bank_codec PUBLIC daxen_determinism PRIVATE daxen_warnings)

set(DAXEN_EMBED_SOURCE ${CMAKE_CURRENT_LIST_DIR}/src/embedded_data.S)
set_source_files_properties(${DAXEN_EMBED_SOURCE} PROPERTIES
  COMPILE_DEFINITIONS "DAXEN_PACKED_FILE=\"${DAXEN_PACKED_FILE}\";DAXEN_MANIFEST_FILE=\"${DAXEN_MANIFEST_FILE}\""
  OBJECT_DEPENDS "${DAXEN_PACKED_FILE};${DAXEN_MANIFEST_FILE}")

add_library(daxen_bank STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/shared_bank.cpp
  ${DAXEN_EMBED_SOURCE})
target_link_libraries(daxen_bank PUBLIC daxen_bank_codec daxen_determinism PRIVATE daxen_warnings)
