# Shared compile settings for every target of the project.
add_library(daxen_warnings INTERFACE)
target_compile_options(daxen_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(DAXEN_WERROR)
  target_compile_options(daxen_warnings INTERFACE -Werror)
endif()

# Beats must come out bit-identical whatever the optimisation level:
# no contraction into fused multiply-adds and no fast-math anywhere in the engine.
add_library(daxen_determinism INTERFACE)
target_compile_options(daxen_determinism INTERFACE -ffp-contract=off -fno-fast-math)
