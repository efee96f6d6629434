# The two commands of the README: `make run` and `make test`; `make package` builds the .deb.
BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	./scripts/install-deps

configure:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

build: configure
	cmake --build $(BUILD) --parallel

run: deps build
	cd $(BUILD) && ./zentrix

test: deps build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

# The benchmarks (not part of the tests): the herd import of a generated 50,000-line file, then
# the plan's recalculations and the plan and register PDFs of a generated farm of 2,000 parcels,
# then the import of the whole shipped coefficient set and `recalc-all` over 50 clients of 40
# parcels each.
bench: deps configure
	cmake --build $(BUILD) --parallel --target herd_import_bench plan_bench report_bench coefficient_bench
	cd $(BUILD) && ./herd_import_bench && ./plan_bench && ./report_bench && ./coefficient_bench

# The Debian package. The guide shows the window tests' screenshots, so those tests run first.
package: deps build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -R '^gui_' --output-on-failure --timeout 600
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
