# The two commands of the README's quick start: `make run` and `make test`.
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
APP_BUILD := build/app
TEST_BUILD := build/test
CMAKE_FLAGS := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: setup run app test test-build bench clean

setup:
	./scripts/setup

$(APP_BUILD)/build.ninja:
	cmake -S . -B $(APP_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DONDREL_TESTS=OFF

app: setup $(APP_BUILD)/build.ninja
	cmake --build $(APP_BUILD) -j $(JOBS)

run: app
	$(APP_BUILD)/src/shell/ondrel $(ARGS)

$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DONDREL_SANITIZE=ON -DONDREL_BENCH=ON

test-build: setup $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: test-build
	./scripts/run-tests $(TEST_BUILD)

bench: app
	cmake --build $(APP_BUILD) -j $(JOBS) --target benchmarks

clean:
	rm -rf build
