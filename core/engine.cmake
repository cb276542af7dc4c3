file(GLOB DAXEN_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/compose/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/render/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/make/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/math/*.cpp)
if(DAXEN_ENGINE_SOURCES AND TARGET daxen_bank)
  add_library(daxen_engine STATIC ${DAXEN_ENGINE_SOURCES})
  target_include_directories(daxen_engine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(daxen_engine PUBLIC daxen_bank daxen_determinism PRIVATE daxen_warnings)
endif()
