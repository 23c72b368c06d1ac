# The two commands of the README. Both do their own set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
# The project's own Node.js, where the set-up had to fetch one (scripts/node-env.sh),
# comes first for every target, the configure step's search for node included.
export PATH := $(CURDIR)/.node/bin:$(PATH)

.PHONY: run test setup build

setup:
	bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

test: build
	bash scripts/test-all.sh $(BUILD)
