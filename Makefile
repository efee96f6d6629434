# The two commands of the README: `make run` and `make test`; `make package` builds the .deb.
BUILD ?= build
VERSION := $(shell grep -m1 -o 'Zentrix VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
ARCH := $(shell dpkg --print-architecture 2>/dev/null)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run test bench package sanitize fuzz clean reset-db

all: build

deps:
	./scripts/install-deps

configure:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

build: configure
	cmake --build $(BUILD) --parallel

run: deps build
	cd $(BUILD) && ./zentrix

# `make run` works in $(BUILD)/Data/db.db, which the build makes from the shipped database only
# when it is missing. This replaces it with a fresh copy after a question (YES=1 answers it); the
# earlier file is moved aside beside it, never deleted.
reset-db: build
	@if [ -f $(BUILD)/Data/db.db ] && [ "$(YES)" != 1 ]; then \
	  if [ ! -t 0 ]; then echo "Nie zastąpiono $(BUILD)/Data/db.db: pytanie wymaga terminala (albo make reset-db YES=1)."; exit 1; fi; \
	  printf 'Zastąpić bazę %s nową kopią bazy dostarczanej z programem? Dotychczasowa zostanie odłożona obok. [t/N] ' "$(BUILD)/Data/db.db"; \
	  read answer; case "$$answer" in [tTyY]*) ;; *) echo "Nic nie zmieniono."; exit 0;; esac; \
	fi; \
	cmake -DSHIPPED=$(BUILD)/share/zentrix/Data/db.db -DPORTABLE=$(BUILD)/Data/db.db -DREPLACE=1 -P cmake/portable_db.cmake

test: deps build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

# The benchmarks (not part of the tests): the herd import of a generated 50,000-line file, then
# the plan's recalculations and the plan and register PDFs of a generated farm of 2,000 parcels,
# then the import of the whole shipped coefficient set and `recalc-all` over 50 clients of 40
# parcels each, then one client's parcel list and register recalculation in files of 10 and 1,000
# clients.
bench: deps configure
	cmake --build $(BUILD) --parallel --target herd_import_bench plan_bench report_bench coefficient_bench practice_bench
	cd $(BUILD) && ./herd_import_bench && ./plan_bench && ./report_bench && ./coefficient_bench && ./practice_bench

# The Debian package. The guide shows the window tests' screenshots, so those tests run first.
# Then lintian and the hardening of the programs are checked, and the package is installed with apt
# into a fresh Debian 12 system and used there (scripts/install-test; it needs root and the mirror).
package: deps build
	./scripts/install-deps --package
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -R '^gui_' --output-on-failure --timeout 600
	cd $(BUILD) && cpack -G DEB
	./scripts/check-package $(BUILD)/zentrix_$(VERSION)_$(ARCH).deb
	./scripts/install-test $(BUILD)/zentrix_$(VERSION)_$(ARCH).deb

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own
# build folder, optimised at -O1 (the sanitizers' own advice: readable reports, a quicker build); the
# first report of either fails the test that made it.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV := QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/CMakeCache.txt ]; then cmake -S . -B $(SANITIZE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DZENTRIX_SANITIZE=ON; fi
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) --parallel
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure --timeout 1800

# libFuzzer targets of the readers of outside files and of the report guard, built with clang in
# their own build folder; each runs FUZZ_SECONDS from its seed corpus in tests/fuzz/corpus (the report
# guard also from the report queries in reports/) (new
# inputs go to the build folder, never into the tree). A crash stops the run and leaves the input
# in $(FUZZ_BUILD)/crashes; turn it into a regular test case.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_csv_reader fuzz_encoding fuzz_herd_reader fuzz_parcel_reader fuzz_practice_reader \
	fuzz_terc_reader fuzz_report_guard

fuzz:
	./scripts/install-deps --fuzz
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTRIX_FUZZ=ON; fi
	cmake --build $(FUZZ_BUILD) --parallel --target $(FUZZ_TARGETS)
	mkdir -p $(FUZZ_BUILD)/crashes
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "== $$t: $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$t- $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t \
	    $$( [ $$t = fuzz_report_guard ] && echo reports ); \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
