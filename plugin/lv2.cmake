# The LV2 plug-in.
#   daxen_lv2_describe - writes the bundle's Turtle files from the identity and the parameters
#   daxen_ku_lv2       - the Daxen-Ku.lv2 bundle: the LV2 glue over the plug-in object, and its
#                        X11 window (in the same library) when the window is built
# Needs the host side that the CLAP plug-in builds (daxen_plugin_host) and Debian's lv2-dev.
set(DAXEN_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Folder that cmake --install puts Daxen-Ku.lv2 in")

if(NOT TARGET daxen_plugin_host)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)

# The bundle gets a folder of its own, so that LV2_PATH can name it alone.
set(DAXEN_LV2_BUNDLE_DIR ${CMAKE_BINARY_DIR}/lv2/Daxen-Ku.lv2)

file(GLOB DAXEN_LV2_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/lv2/*.cpp)
add_library(daxen_ku_lv2 MODULE ${DAXEN_LV2_SOURCES})
set_target_properties(daxen_ku_lv2 PROPERTIES
  OUTPUT_NAME "Daxen-Ku"
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${DAXEN_LV2_BUNDLE_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
# The window: an X11 UI in the plug-in's own library, so that the host's instance access hands
# it an instance of the very same code.
set(DAXEN_LV2_UI_ARG "")
if(TARGET daxen_window)
  file(GLOB DAXEN_LV2_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/lv2/ui/*.cpp)
  target_sources(daxen_ku_lv2 PRIVATE ${DAXEN_LV2_UI_SOURCES})
  target_link_libraries(daxen_ku_lv2 PRIVATE daxen_window)
  set(DAXEN_LV2_UI_ARG "ui")
endif()
# Only the descriptor functions leave the library.
set(daxen_lv2_exports ${CMAKE_CURRENT_SOURCE_DIR}/src/lv2/exports.map)
target_link_options(daxen_ku_lv2 PRIVATE "-Wl,--version-script=${daxen_lv2_exports}" "-Wl,-z,defs")
set_property(TARGET daxen_ku_lv2 APPEND PROPERTY LINK_DEPENDS ${daxen_lv2_exports})
target_link_libraries(daxen_ku_lv2 PRIVATE daxen_plugin_host PkgConfig::LV2 daxen_warnings)
if(TARGET daxen_plugin_engine)
  target_link_libraries(daxen_ku_lv2 PRIVATE daxen_plugin_engine)
  target_compile_definitions(daxen_ku_lv2 PRIVATE DAXEN_LV2_WITH_ENGINE=1)
else()
  target_compile_definitions(daxen_ku_lv2 PRIVATE DAXEN_LV2_WITH_ENGINE=0)
endif()

add_executable(daxen_lv2_describe ${CMAKE_CURRENT_SOURCE_DIR}/src/lv2/ttl/describe_bundle.cpp)
target_link_libraries(daxen_lv2_describe PRIVATE daxen_plugin_host daxen_warnings)

set(DAXEN_LV2_TTL ${DAXEN_LV2_BUNDLE_DIR}/manifest.ttl ${DAXEN_LV2_BUNDLE_DIR}/Daxen-Ku.ttl)
add_custom_command(
  OUTPUT ${DAXEN_LV2_TTL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DAXEN_LV2_BUNDLE_DIR}
  COMMAND daxen_lv2_describe ${DAXEN_LV2_BUNDLE_DIR} $<TARGET_FILE_NAME:daxen_ku_lv2>
          ${DAXEN_LV2_UI_ARG}
  DEPENDS daxen_lv2_describe
  COMMENT "Describing the Daxen-Ku.lv2 bundle"
  VERBATIM)
add_custom_target(daxen_ku_lv2_ttl ALL DEPENDS ${DAXEN_LV2_TTL})
add_dependencies(daxen_ku_lv2 daxen_ku_lv2_ttl)

install(TARGETS daxen_ku_lv2 LIBRARY DESTINATION ${DAXEN_LV2_INSTALL_DIR}/Daxen-Ku.lv2 COMPONENT lv2)
install(FILES ${DAXEN_LV2_TTL} DESTINATION ${DAXEN_LV2_INSTALL_DIR}/Daxen-Ku.lv2 COMPONENT lv2)
