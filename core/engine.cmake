file(GLOB DAXEN_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/compose/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/render/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/make/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/pool/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/score/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/simd/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/math/*.cpp)
# The vector kernels' files are built for AVX2 (stem, reverb and sample-voice kernels) and
# AVX-512 (stem kernels), each chosen at run time; the rest of the engine stays at the processor
# family's baseline.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/simd/stem_kernels_avx2.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/simd/reverb_kernels_avx2.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2")
  # AVX-512 brings fused multiply-adds, and g++ 12's vectoriser fuses a multiply and an
  # alternating add-subtract of the scalar loops into one despite -ffp-contract=off: the vector
  # code here is written out by hand, so the vectoriser is off for this file.
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/simd/stem_kernels_avx512.cpp
    PROPERTIES COMPILE_OPTIONS
    "-mavx512f;-mavx512dq;-mavx512bw;-mavx512vl;-mprefer-vector-width=512;-fno-tree-vectorize")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/simd/voice_kernels_avx2.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2")
endif()
if(DAXEN_ENGINE_SOURCES AND TARGET daxen_bank)
  add_library(daxen_engine STATIC ${DAXEN_ENGINE_SOURCES})
  target_include_directories(daxen_engine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  find_package(Threads REQUIRED)
  target_link_libraries(daxen_engine PUBLIC daxen_bank daxen_determinism Threads::Threads
                                     PRIVATE daxen_warnings)
endif()
