# Quick start: `make run` builds and starts kelmon, `make test` builds and runs every test (and
# each fuzz target for a few seconds).
# Both install the Debian packages that are missing first (tools/install-deps).

JOBS ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps programs run kelterm test test-load build dev bench bench-load tsan fuzz fuzz-build winref-refs clean

all: dev

deps:
	@tools/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The two programs and what they load (the release tree's `programs` build preset), nothing else.
programs: deps
	cmake --preset release
	cmake --build --preset programs -j $(JOBS)

run: programs
	exec build/release/bin/kelmon

# The head terminal: builds the programs and starts kelterm (`make kelterm ARGS=--simulated` also
# lists the simulated instrument).
kelterm: programs
	exec build/release/bin/kelterm $(ARGS)

# Ends with the time it took (the README gives what to expect).
test: deps
	@start=$$(date +%s); \
	cmake --preset ci && \
	cmake --build --preset ci -j $(JOBS) && \
	ctest --preset ci -j $(CTEST_JOBS) && \
	$(MAKE) --no-print-directory fuzz-build && \
	tools/run-fuzzers --fresh --seed 1 --seconds $(FUZZ_SMOKE_SECONDS) --jobs $(JOBS) build/fuzz && \
	tools/run-programs-sanitized build/fuzz; \
	status=$$?; \
	echo "make test: $$(( $$(date +%s) - start )) s with $(JOBS) jobs"; \
	exit $$status

# Every test twice with four busy loops per core (tools/cpu-load), to show the suite holds on a
# heavily oversubscribed machine; the load stops when the run ends, whatever its result. A test's
# bound only catches a hang: a loaded machine gets twice the usual one.
LOAD_REPEAT ?= 2
LOAD_SPINNERS ?= $(shell echo $$(( 4 * $$(nproc) )))
LOAD_TIMEOUT ?= 1800
test-load: deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	tools/cpu-load --spinners $(LOAD_SPINNERS) -- ctest --preset ci -j $(CTEST_JOBS) --timeout $(LOAD_TIMEOUT) --repeat until-fail:$(LOAD_REPEAT)

# The readers' fuzz targets (clang, libFuzzer with address and undefined-behaviour sanitizers), run
# from their seed corpora: `make fuzz` gives each FUZZ_SECONDS, several at once; `make test` builds
# them and gives each FUZZ_SMOKE_SECONDS, then starts kelmon and kelterm of the same build once
# (tools/run-programs-sanitized). Findings are kept under build/fuzz/artifacts/.
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_JOBS ?= $(JOBS)
fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	tools/run-fuzzers --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS) build/fuzz

dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# ThreadSanitizer over the tests of the threads of the instrument link (serial line, head, ports),
# the scans, the sound (the leak tone and its wave-out device), kelmon's view and the end-to-end
# runs of both programs, and kelterm's threaded serial engine. Not part of `make test`: a second
# full build with its own instrumentation.
# The leak-test and P-vs-T end-to-end runs are left out: they repaint their trend for every reading,
# and with every pixel written under the sanitizer's eye the readings starve (their scans, tone
# and display threads run under it in the scan, sound and view tests). So is the command table,
# which draws every display kind and split layout through each of their commands: a few seconds a
# layout without the sanitizer, six to eighteen minutes under it, hours in all.
TSAN_LABELS ?= serial|head|ports|scan|sound|view|e2e|kelterm
TSAN_EXCLUDE ?= LeakJobTest|PvsTModeTest|CommandTableTest|SoundOutputTest
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(CTEST_JOBS) -L '$(TSAN_LABELS)' -E '$(TSAN_EXCLUDE)'

# Each benchmark's own output, then one table of every benchmark's figure, its ratio to its
# reference and its goal (tools/run-benchmarks).
bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@tools/run-benchmarks build/release/bench

# The benchmarks BENCH_RUNS times with four spinning processes per core (tools/cpu-load), each run's
# output kept in build/release/bench-load/run-N.log, ending with each figure's range over the runs
# and in how many runs its goal was met: the ratios hold on a busy machine.
BENCH_RUNS ?= 5
bench-load: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@mkdir -p build/release/bench-load && rm -f build/release/bench-load/run-*.log
	@for run in $$(seq $(BENCH_RUNS)); do \
		tools/cpu-load --spinners $$(( 4 * $$(nproc) )) -- tools/run-benchmarks build/release/bench \
			> build/release/bench-load/run-$$run.log 2>&1; \
		echo "bench-load: run $$run of $(BENCH_RUNS) done"; \
	done
	@tools/run-benchmarks --range build/release/bench-load/run-*.log

# The reference harness's stored outputs (tests/winref/ref), regenerated from its Windows build run
# under Wine: `make winref-refs` for every area, `make winref-refs AREAS=draw` for one.
winref-refs:
	@tools/install-deps --winref
	tools/winref/regen $(AREAS)

clean:
	rm -rf build
