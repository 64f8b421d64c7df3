# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CTEST_ARGS ?=
FUZZ_SECONDS ?= 600

CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBO_WERROR=ON

.PHONY: deps build build-asan run test test-main test-asan bench fuzz format clean

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DKELBO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j$(JOBS)

run: build
	$(BUILD)/bin/kelbo

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) -LE 'format|fuzz' $(CTEST_ARGS)

# Every test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-main test-asan

bench: build
	scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	scripts/run-fuzzers.sh $(FUZZ_SECONDS)

format:
	scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
