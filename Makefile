# make run   set up, build and run the demo game
# make test  set up, build and run every test
BUILD ?= build
JOBS  ?= $(shell nproc)
GAME  ?= examples/playground

.PHONY: setup build run test clean

setup:
	@bash tools/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/zolvin $(GAME); \
	else \
	  echo "No display: running $(GAME) off screen for 300 frames; the last picture goes to $(BUILD)/run.png"; \
	  $(BUILD)/bin/zolvin --headless --frames 300 --screenshot $(BUILD)/run.png $(GAME); \
	fi

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

clean:
	rm -rf $(BUILD)
