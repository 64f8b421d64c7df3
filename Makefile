# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CTEST_ARGS ?=
FUZZ_SECONDS ?= 600

CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBO_WERROR=ON

.PHONY: deps build build-asan build-fuzz run test test-main test-asan test-fuzz bench fuzz format clean

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DKELBO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# The fuzz targets need clang's libFuzzer; the rest of the program is not built there.
$(FUZZ_BUILD)/CMakeCache.txt: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DKELBO_FUZZ=ON -DKELBO_BUILD_GUI=OFF -DBUILD_TESTING=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j$(JOBS)

build-fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) --target kelbo_fuzzers -j$(JOBS)

run: build
	$(BUILD)/bin/kelbo

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) -LE 'format|fuzz' $(CTEST_ARGS)

# Each fuzz target for a short fixed number of runs, and its committed reproducers.
test-fuzz: build-fuzz
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j$(JOBS) -L fuzz $(CTEST_ARGS)

# Every test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz
# targets briefly.
test: test-main test-asan test-fuzz

bench: build
	scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	scripts/run-fuzzers.sh $(FUZZ_SECONDS)

format:
	scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
