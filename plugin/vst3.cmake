# The VST3 plug-in: the Daxen-Ku.vst3 bundle, the VST3 glue over the same plug-in object and
# format-independent host side (daxen_plugin_host) as the CLAP plug-in.
set(DAXEN_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder that cmake --install puts Daxen-Ku.vst3 in")

if(NOT TARGET daxen_plugin_host)
  return()
endif()

# Linux hosts look for <bundle>/Contents/<architecture>-linux/<name>.so.
set(DAXEN_VST3_ARCH_DIR "${CMAKE_SYSTEM_PROCESSOR}-linux")
set(DAXEN_VST3_BUNDLE_DIR "${CMAKE_CURRENT_BINARY_DIR}/Daxen-Ku.vst3")

file(GLOB DAXEN_VST3_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/vst3/*.cpp)
add_library(daxen_ku_vst3 MODULE ${DAXEN_VST3_SOURCES})
set_target_properties(daxen_ku_vst3 PROPERTIES
  OUTPUT_NAME "Daxen-Ku"
  PREFIX ""
  SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY "${DAXEN_VST3_BUNDLE_DIR}/Contents/${DAXEN_VST3_ARCH_DIR}"
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
# Only the module's entry points leave the library.
set(daxen_vst3_exports ${CMAKE_CURRENT_LIST_DIR}/src/vst3/exports.map)
target_link_options(daxen_ku_vst3 PRIVATE "-Wl,--version-script=${daxen_vst3_exports}" "-Wl,-z,defs")
set_property(TARGET daxen_ku_vst3 APPEND PROPERTY LINK_DEPENDS ${daxen_vst3_exports})
target_link_libraries(daxen_ku_vst3 PRIVATE daxen_plugin_host daxen_warnings)
if(TARGET daxen_plugin_engine)
  target_link_libraries(daxen_ku_vst3 PRIVATE daxen_plugin_engine)
  target_compile_definitions(daxen_ku_vst3 PRIVATE DAXEN_VST3_WITH_ENGINE=1)
else()
  target_compile_definitions(daxen_ku_vst3 PRIVATE DAXEN_VST3_WITH_ENGINE=0)
endif()

install(TARGETS daxen_ku_vst3
        LIBRARY DESTINATION "${DAXEN_VST3_INSTALL_DIR}/Daxen-Ku.vst3/Contents/${DAXEN_VST3_ARCH_DIR}")

# The plug-in window, as a view.
if(TARGET daxen_window)
  target_link_libraries(daxen_ku_vst3 PRIVATE daxen_window)
endif()
