# The digest checker: the stability table's beats, built and compared without GoogleTest, so
# that it also runs cross-compiled under an emulator (see cmake/aarch64-linux-gnu.cmake).
#   daxen-ku-digests - output in the build's tools/ folder; ctest runs it in parts
if(TARGET daxen_engine)
  set(DAXEN_TABLE_DIR ${PROJECT_SOURCE_DIR}/tests/engine)
  set(DAXEN_DIGESTS_DIR ${CMAKE_CURRENT_LIST_DIR}/digests)
  add_executable(daxen-ku-digests
    ${DAXEN_DIGESTS_DIR}/main.cpp
    ${DAXEN_TABLE_DIR}/sha256.cpp)
  target_include_directories(daxen-ku-digests PRIVATE ${DAXEN_TABLE_DIR})
  target_link_libraries(daxen-ku-digests PRIVATE daxen_engine daxen_warnings)
  set_target_properties(daxen-ku-digests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # Only the engine-only builds (cross and other compilers) run it; the native suites check
  # the same table through engine_tests.
  if(DAXEN_ENGINE_ONLY)
    set(DAXEN_DIGEST_PARTS 8 CACHE STRING "Processes the digest check is split into")
    math(EXPR last "${DAXEN_DIGEST_PARTS} - 1")
    foreach(k RANGE ${last})
      add_test(NAME BeatDigests.part${k}
        COMMAND daxen-ku-digests --part ${k} --of ${DAXEN_DIGEST_PARTS})
      set_tests_properties(BeatDigests.part${k} PROPERTIES TIMEOUT 1800)
    endforeach()
  endif()
endif()
