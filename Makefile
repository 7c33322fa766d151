# The two set-up commands: `make run` and `make test`. Both install missing Debian packages,
# configure and build into build/, then run.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test package clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The tray app where there is a display, else the headless monitor.
run: build
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The Debian package, made by CPack from the build in build/ (the one `make test` uses, so nothing
# is compiled twice; the binaries are stripped as they go in):
# build/korvanedock_<version>_<arch>.deb, checked by scripts/check-package.sh.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	@rm -rf $(BUILD_DIR) build-asan
