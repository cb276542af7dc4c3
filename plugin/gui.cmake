# The plug-in window's drawing core: view state, layout and hit testing, painting with cairo
# and the embedded typeface, favourites and browsing history. No window system in here.
#   daxen_gui - linked by the format adapters' windows and by the tests
find_package(PkgConfig REQUIRED)
pkg_check_modules(DAXEN_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2)

set(DAXEN_GUI_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
    "Typeface embedded in the plug-in window (Debian fonts-dejavu-core)")

if(TARGET daxen_plugin_host)
  file(GLOB DAXEN_GUI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/gui/*.cpp)
  add_library(daxen_gui STATIC ${DAXEN_GUI_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/src/gui/embedded_font.S)
  set_target_properties(daxen_gui PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/gui/embedded_font.S PROPERTIES
    COMPILE_DEFINITIONS "DAXEN_GUI_FONT_FILE=\"${DAXEN_GUI_FONT}\""
    OBJECT_DEPENDS ${DAXEN_GUI_FONT})
  target_include_directories(daxen_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(daxen_gui PUBLIC PkgConfig::DAXEN_CAIRO daxen_plugin_host
                                  PRIVATE daxen_warnings)
endif()

# The window on X11, through xcb: its own connection, no process-wide error handler.
pkg_check_modules(DAXEN_XCB REQUIRED IMPORTED_TARGET xcb cairo-xcb)
if(TARGET daxen_gui)
  file(GLOB DAXEN_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/window/*.cpp)
  add_library(daxen_window STATIC ${DAXEN_WINDOW_SOURCES})
  set_target_properties(daxen_window PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(daxen_window PUBLIC daxen_gui PkgConfig::DAXEN_XCB PRIVATE daxen_warnings)
endif()

# The CLAP plug-in offers the window.
if(TARGET daxen_ku_clap AND TARGET daxen_window)
  target_link_libraries(daxen_ku_clap PRIVATE daxen_window)
endif()
