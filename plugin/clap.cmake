# The CLAP plug-in.
#   daxen_plugin_host - format-independent host side: identity, parameter mapping, MIDI notes,
#                       logging, and the saved-state document and stream
#   daxen_ku_clap     - the Daxen-Ku.clap bundle: the CLAP glue over the plug-in object
find_package(nlohmann_json 3 REQUIRED)

set(DAXEN_CLAP_INSTALL_DIR "$ENV{HOME}/.clap" CACHE PATH "Folder that cmake --install puts Daxen-Ku.clap in")

# The glue needs the plug-in object's code, not only its headers.
set(daxen_clap_object_ready OFF)
if(TARGET daxen_plugin)
  get_target_property(daxen_clap_object_type daxen_plugin TYPE)
  if(NOT daxen_clap_object_type STREQUAL "INTERFACE_LIBRARY")
    set(daxen_clap_object_ready ON)
  endif()
endif()

if(daxen_clap_object_ready)
  file(GLOB DAXEN_PLUGIN_HOST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/host/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/state/*.cpp)
  add_library(daxen_plugin_host STATIC ${DAXEN_PLUGIN_HOST_SOURCES})
  set_target_properties(daxen_plugin_host PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(daxen_plugin_host PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_definitions(daxen_plugin_host PUBLIC
    "DAXEN_MAKER_DOMAIN=\"${DAXEN_MAKER_DOMAIN}\""
    "DAXEN_PRODUCT_URL=\"${DAXEN_PRODUCT_URL}\""
    "DAXEN_CONTACT_EMAIL=\"${DAXEN_CONTACT_EMAIL}\"")
  target_link_libraries(daxen_plugin_host PUBLIC daxen_plugin nlohmann_json::nlohmann_json
                                          PRIVATE daxen_warnings)

  file(GLOB DAXEN_CLAP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/clap/*.cpp)
  add_library(daxen_ku_clap MODULE ${DAXEN_CLAP_SOURCES})
  set_target_properties(daxen_ku_clap PROPERTIES
    OUTPUT_NAME "Daxen-Ku"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Only the entry record and its anchor leave the library; everything else stays local so
  # that two plug-ins built from the same code cannot bind to each other's symbols.
  set(daxen_clap_exports ${CMAKE_CURRENT_SOURCE_DIR}/src/clap/exports.map)
  target_link_options(daxen_ku_clap PRIVATE "-Wl,--version-script=${daxen_clap_exports}")
  # clang's sanitizer runtime lives in the executable that loads the bundle, so the fuzzing
  # build leaves those symbols to it.
  if(NOT DAXEN_BUILD_FUZZ)
    target_link_options(daxen_ku_clap PRIVATE "-Wl,-z,defs")
  endif()
  set_property(TARGET daxen_ku_clap APPEND PROPERTY LINK_DEPENDS ${daxen_clap_exports})
  target_link_libraries(daxen_ku_clap PRIVATE daxen_plugin_host daxen_warnings)
  if(TARGET daxen_plugin_engine)
    target_link_libraries(daxen_ku_clap PRIVATE daxen_plugin_engine)
    target_compile_definitions(daxen_ku_clap PRIVATE DAXEN_CLAP_WITH_ENGINE=1)
  else()
    target_compile_definitions(daxen_ku_clap PRIVATE DAXEN_CLAP_WITH_ENGINE=0)
  endif()

  install(TARGETS daxen_ku_clap LIBRARY DESTINATION ${DAXEN_CLAP_INSTALL_DIR})
endif()
