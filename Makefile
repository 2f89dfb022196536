# Entry points. Each target sets itself up (apt packages, npm ci) and skips what is there.
SHELL := /bin/bash
ROOT  := $(CURDIR)
BUILD := $(ROOT)/build
JOBS  ?= $(shell nproc)

# CI treats compiler warnings as errors.
ifneq ($(CI),)
CMAKE_FLAGS += -DORVANE_WERROR=ON
endif

.PHONY: all setup frontend shell run test lint tidy bench

all: shell

setup:
	@bash scripts/setup.sh

frontend: setup
	cd frontend && npm run build

# The shell embeds frontend/dist, so it is built after the interface.
shell: frontend
	cmake -S shell -B $(BUILD)/shell -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)/shell -j $(JOBS)

run: shell
	bash scripts/run.sh

test: shell
	bash scripts/test.sh

lint: setup
	bash scripts/lint.sh

# clang-tidy over the shell (a few minutes on two cores; make test runs it too).
tidy: shell
	bash scripts/tidy.sh

bench: shell
	bash scripts/bench.sh
