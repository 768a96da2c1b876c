# Thin wrapper around CMake.  `make run` installs what building and running
# need, `make test` adds what testing needs (Debian packages, as root);
# both build and run.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
# Building and running the program.
RUN_PKGS  := cmake g++ make pkg-config libncurses-dev ncurses-term libcups2-dev \
             libcairo2-dev libpango1.0-dev fonts-dejavu-core libcsv-dev libutf8proc-dev \
             libarchive-dev
# The tests and benchmarks.
TEST_PKGS := libgtest-dev libgmock-dev libbenchmark-dev tmux python3 python3-dbfread \
             python3-dbf clang faketime cups-daemon cups-client cups-filters poppler-utils libsqlite3-dev \
             screen locales unzip
# The fuzzing runtime of the default clang, whatever its version; where the
# release has none, the fuzz test says so and is skipped.
FUZZ_PKG  := libclang-rt-dev
DATA    ?= wedding-data

.PHONY: all deps deps-test build run test bench fuzz clean data install

all: build

# install-missing PACKAGES...: apt-get install of those not installed yet.
define install-missing
	@missing=""; for p in $(1); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install-missing,$(RUN_PKGS))

deps-test: deps
	$(call install-missing,$(TEST_PKGS))
	@dpkg -s $(FUZZ_PKG) >/dev/null 2>&1 || \
	  { if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	    DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $(FUZZ_PKG) >/dev/null 2>&1 || \
	    echo "no fuzzing runtime ($(FUZZ_PKG)) on this release: the fuzz test will be skipped"; }

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The program works in the directory it is started from: ./wedding-data,
# made from the shipped files when missing.
run: build
	@if [ ! -d $(DATA) ]; then mkdir -p $(DATA) && cp -r share/wedding/. $(DATA)/; fi
	cd $(DATA) && ../$(BUILD)/wedding

# Configured again: the test packages may have arrived since the last run.
test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEDDING_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps-test
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DWEDDING_BENCH=ON -DWEDDING_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x $$b ] && $$b; done

# The program (stripped), its shipped files, wedding-newdata and the manual
# page under $(PREFIX) (make install PREFIX=$$HOME/.local for a private
# one).  Installs what `make` built; it neither builds nor fetches packages.
install:
	@[ -x $(BUILD)/wedding ] && [ -f $(BUILD)/cmake_install.cmake ] || \
	  { echo "make install: nothing built in $(BUILD); run make first" >&2; exit 1; }
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Rebuild the empty shipped tables, the report definitions and the label
# definitions in share/wedding from their definitions.
data: build
	$(BUILD)/mkdata share/wedding
	$(BUILD)/mkforms share/wedding
	$(BUILD)/mklabels share/wedding

clean:
	rm -rf $(BUILD) $(BUILD)-bench
