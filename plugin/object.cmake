# The format-independent plug-in object: parameters, render loop, hand-over slot and worker.
#   daxen_plugin        - everything but the real build; links without the engine
#   daxen_plugin_engine - the real build function (engine make + peak normalisation)
file(GLOB DAXEN_PLUGIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/*.cpp)
list(FILTER DAXEN_PLUGIN_SOURCES EXCLUDE REGEX "/engine_build\\.cpp$")

find_package(Threads REQUIRED)

add_library(daxen_plugin STATIC ${DAXEN_PLUGIN_SOURCES})
set_target_properties(daxen_plugin PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(daxen_plugin PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src
                                               ${CMAKE_CURRENT_LIST_DIR}/../core/src)
# The render loop's sums are part of the output: keep them unfused like the engine's.
target_link_libraries(daxen_plugin PUBLIC Threads::Threads
                                   PRIVATE daxen_warnings daxen_determinism)

if(TARGET daxen_engine)
  add_library(daxen_plugin_engine STATIC ${CMAKE_CURRENT_LIST_DIR}/src/engine_build.cpp)
  set_target_properties(daxen_plugin_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(daxen_plugin_engine PUBLIC daxen_plugin daxen_engine
                                            PRIVATE daxen_warnings daxen_determinism)
endif()
