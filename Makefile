# make run            install what is missing, build, run osprel on an example
# make test           install what is missing, build, run every test (CTest),
#                     then the unit tests and the end-to-end error cases
#                     again under ASan/UBSan with leak detection
# make test-sanitize  only the sanitizer run
# make bench          build the benchmarks
# make program        build only the program
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-sanitize
EXAMPLE ?= examples/leader_election.crv
RUN_ARGS ?=

.PHONY: deps build run test test-main test-sanitize bench clean

deps:
	@bash scripts/install-deps.sh

.PHONY: configure program

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

# Only the program: tests and benchmarks are built by `make test` and `make bench`.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target osprel

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: program
	@if [ -f $(EXAMPLE) ]; then ./$(BUILD)/osprel --i $(EXAMPLE) $(RUN_ARGS); else ./$(BUILD)/osprel; fi

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Release -DOSPREL_SANITIZE=ON -DOSPREL_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

test: test-main test-sanitize

bench: build

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
