# The music-device layer: a host of the CLAP plug-in inside the same bundle, exported as
# wrapAsAUV2_inst0Factory. Portable C++ with no platform header; the platform glue sits on top.
#   daxen_au - the adapter logic (also linked by the tests, which drive it directly)
if(TARGET daxen_ku_clap)
  file(GLOB DAXEN_AU_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/au/*.cpp)
  list(FILTER DAXEN_AU_SOURCES EXCLUDE REGEX "/factory\\.cpp$")
  add_library(daxen_au STATIC ${DAXEN_AU_SOURCES})
  set_target_properties(daxen_au PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(daxen_au PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(daxen_au PUBLIC ${CMAKE_DL_LIBS} PRIVATE daxen_warnings)

  target_sources(daxen_ku_clap PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/au/factory.cpp)
  target_link_libraries(daxen_ku_clap PRIVATE daxen_au)
endif()
