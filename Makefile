# Entry points. Each target sets itself up (apt packages, npm ci) and skips what is there.
# make sees the interface's inputs and CMake the shell's, so a target with nothing changed does
# no work.
SHELL := /bin/bash
ROOT  := $(CURDIR)
BUILD := $(ROOT)/build
# The cores this run may use (its CPU affinity and cgroup CPU quota), unless JOBS says. JOBS given
# on the command line or in the environment reaches the test scripts as it is; else they read the
# machine themselves and say so.
CORES := $(or $(JOBS),$(shell /usr/bin/python3 scripts/machine.py))
MAKEFLAGS += --no-print-directory

# CI treats compiler warnings as errors.
ifneq ($(CI),)
CMAKE_FLAGS += -DORVANE_WERROR=ON
endif

CONFIGURE_ARGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_FLAGS)
SHELL_BUILD := $(BUILD)/shell
# Rewritten only when the configure arguments change, so a changed CMAKE_FLAGS reconfigures.
CONFIGURE_STAMP := $(BUILD)/.shell-configure-args
$(shell mkdir -p $(BUILD) && { echo '$(CONFIGURE_ARGS)' | cmp -s - $(CONFIGURE_STAMP) || echo '$(CONFIGURE_ARGS)' > $(CONFIGURE_STAMP); })

# What vite reads: the sources (tests aside), the pages, the public files and the build settings.
FRONTEND_INPUTS := $(shell find frontend/src frontend/public -type f ! -name '*.test.*' ! -path '*/__tests__/*' 2>/dev/null) \
	$(wildcard frontend/index.html frontend/console.html frontend/package.json frontend/package-lock.json \
	           frontend/vite.config.ts frontend/tailwind.config.ts frontend/postcss.config.js frontend/tsconfig.json)
DIST_STAMP := frontend/dist/index.html

.PHONY: all setup frontend build shell run test lint tidy bench fuzz

all: shell

setup:
	@bash scripts/setup.sh

frontend: $(DIST_STAMP)

# vite empties dist/ first, so a failed build leaves no index.html and the next make builds again.
$(DIST_STAMP): $(FRONTEND_INPUTS) | setup
	cd frontend && npm run build

# CMake's own build re-runs the configuration when a CMakeLists.txt changes; this runs it the
# first time and when the arguments change.
$(SHELL_BUILD)/CMakeCache.txt: $(CONFIGURE_STAMP) | $(DIST_STAMP)
	cmake -S shell -B $(SHELL_BUILD) $(CONFIGURE_ARGS)
	@touch $@

# The program, the interface it embeds and the loopback server of that interface (the README's
# road to the console and the evaluation pages); no test programs.
build: $(DIST_STAMP) $(SHELL_BUILD)/CMakeCache.txt
	cmake --build $(SHELL_BUILD) -j $(CORES) --target orvane-ai orvane-asset-server

# Everything: the program, its test and bench builds, the test tools.
shell: $(DIST_STAMP) $(SHELL_BUILD)/CMakeCache.txt
	cmake --build $(SHELL_BUILD) -j $(CORES)

run: build
	bash scripts/run.sh

# The test runner builds the shell itself, so that the layers that need no build (lint, the
# interface units, the stand-ins) run beside it.
test: $(DIST_STAMP) $(SHELL_BUILD)/CMakeCache.txt
	bash scripts/test.sh

lint: setup
	bash scripts/lint.sh

# clang-tidy over the shell (a few minutes on two cores; make test runs it too).
tidy: shell
	bash scripts/tidy.sh

bench: shell
	bash scripts/bench.sh

# The fuzz targets for a million inputs each (make test gives them 20 s each).
fuzz: $(DIST_STAMP)
	bash scripts/test-sanitize.sh build
	FUZZ_RUNS=$${FUZZ_RUNS:-1000000} bash scripts/fuzz.sh
