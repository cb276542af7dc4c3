# Front door of the project: `make render` renders the default beat, `make test` runs every test.
JOBS ?= $(shell nproc)
SOUND ?= soul
BEAT ?= 1
RATE ?= 48000
OUT ?= out/$(SOUND)-$(BEAT).wav

.PHONY: all deps render test test-debug test-release test-asan test-tsan test-fuzz fuzz test-clang test-arm format format-check bench plugin clean

all: plugin

deps:
	@tools/install-deps.sh

build/release/build.ninja: | deps
	cmake --preset release -DDAXEN_WERROR=ON

plugin: build/release/build.ninja
	cmake --build --preset release -j $(JOBS)

render: build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target daxen-ku
	@mkdir -p $(dir $(OUT))
	build/release/tools/daxen-ku render --sound $(SOUND) --beat $(BEAT) --rate $(RATE) --out $(OUT)

test: format-check test-debug test-release test-asan test-tsan test-fuzz test-clang test-arm

test-debug: deps
	cmake --preset default -DDAXEN_WERROR=ON
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-release: build/release/build.ninja
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) -LE no-sanitizer

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target daxen_thread_tests
	ctest --preset tsan -j $(JOBS) -L threads

# The stability table's beats from two more builds of the engine alone: clang at -O3, and g++
# cross-compiled for 64-bit ARM, run under qemu-user (its parts run side by side).
test-clang: deps
	CC=clang CXX=clang++ cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DDAXEN_ENGINE_ONLY=ON -DDAXEN_WERROR=ON
	cmake --build build/clang -j $(JOBS)
	ctest --test-dir build/clang -j $(JOBS) --output-on-failure

test-arm: deps
	cmake -S . -B build/aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DDAXEN_ENGINE_ONLY=ON -DDAXEN_WERROR=ON
	cmake --build build/aarch64 -j $(JOBS)
	ctest --test-dir build/aarch64 -j $(JOBS) --output-on-failure

# Every fuzz target for FUZZ_SECONDS (default 25) over its seeds and regression inputs.
FUZZ_SECONDS ?= 25
test-fuzz: deps
	cmake --preset fuzz -DDAXEN_WERROR=ON -DDAXEN_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz -j $(JOBS) --target daxen_fuzz_targets
	ctest --preset fuzz -L fuzz -j $(JOBS)

# A long fuzzing session of one target: make fuzz TARGET=fuzz_state_document FUZZ_SECONDS=3600
fuzz: FUZZ_SECONDS = 600
fuzz: deps
	cmake --preset fuzz -DDAXEN_WERROR=ON -DDAXEN_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz -j $(JOBS) --target $(TARGET)
	ctest --preset fuzz -R '^$(TARGET)$$' -V

bench: build/release/build.ninja
	cmake --build --preset release -j $(JOBS)
	for b in build/release/bench/*_bench; do \
	  case $$b in *window_idle_bench) tests/gui/with_xvfb.sh $$b;; *) $$b;; esac; done

format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs -r clang-format --dry-run --Werror

clean:
	rm -rf build out
