# Entry points for people and CI; CMake does the work.
#   make run     install what is missing, build, start BrennApp
#   make test    install what is missing, build, run the whole test suite (also under ASan/UBSan)
#   make format  format the sources with clang-format
#   make bench   build and run the benchmarks

JOBS ?= $(shell nproc)

.PHONY: run test deps build build-asan check-format format bench

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

run: build
	./build/default/src/BrennApp/brennapp

check-format: deps
	@scripts/sources | xargs -r clang-format --dry-run -Werror
	@echo "check-format: all sources are formatted"

format:
	scripts/sources | xargs -r clang-format -i

test: check-format build build-asan
	QT_QPA_PLATFORM=offscreen dbus-run-session -- ctest --preset default -j $(JOBS)
	QT_QPA_PLATFORM=offscreen dbus-run-session -- ctest --preset asan -j $(JOBS)

bench: build
	bench/run-all build/default
