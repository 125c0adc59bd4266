# The two commands of the README's quick start: `make run` and `make test`.
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
APP_BUILD := build/app
TEST_BUILD := build/test
# The suite runs on the build users get too: a freed object read inside Qt's own libraries,
# which the sanitizers do not instrument, passes the sanitizer build and crashes this one.
OPTIMISED_TEST_BUILD := build/test-optimised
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

$(OPTIMISED_TEST_BUILD)/build.ninja:
	cmake -S . -B $(OPTIMISED_TEST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DONDREL_BENCH=OFF

test-build: setup $(TEST_BUILD)/build.ninja $(OPTIMISED_TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cmake --build $(OPTIMISED_TEST_BUILD) -j $(JOBS)

test: test-build
	./scripts/run-tests $(TEST_BUILD)
	./scripts/run-tests $(OPTIMISED_TEST_BUILD)

bench: app
	cmake --build $(APP_BUILD) -j $(JOBS) --target benchmarks

clean:
	rm -rf build
