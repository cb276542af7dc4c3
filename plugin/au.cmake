# The music-device layer: a host of the CLAP plug-in inside the same bundle, exported as
# wrapAsAUV2_inst0Factory. Portable C++ with no platform header; the platform glue sits on top.
if(TARGET daxen_ku_clap)
  file(GLOB DAXEN_AU_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/au/*.cpp)
  target_sources(daxen_ku_clap PRIVATE ${DAXEN_AU_SOURCES})
  target_link_libraries(daxen_ku_clap PRIVATE ${CMAKE_DL_LIBS})
endif()
