# Decoding the embedded sample stream.
add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp)
target_link_libraries(decode_bench PRIVATE daxen_bank benchmark::benchmark_main daxen_warnings)
