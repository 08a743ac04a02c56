# make run   set up, build and run the demo game
# make test  set up, build and run every test
BUILD ?= build
JOBS  ?= $(shell nproc)
GAME  ?= examples/hello

.PHONY: setup build run test clean

setup:
	@bash tools/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/zolvin ]; then \
	  $(BUILD)/bin/zolvin $(GAME); \
	else \
	  echo "The engine's tools so far:"; \
	  echo "  $(BUILD)/bin/zolvin-luac     compiles Lua scripts into the engine's chunk format"; \
	  echo "  $(BUILD)/bin/zolvin-archive  creates, lists and extracts resource archives"; \
	fi

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

clean:
	rm -rf $(BUILD)
