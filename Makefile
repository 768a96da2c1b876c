# Thin wrapper around CMake.  `make run` and `make test` install what a
# fresh machine lacks (Debian packages, as root), build, and run.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PKGS    := cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev \
           libbenchmark-dev tmux python3 python3-dbfread python3-dbf clang \
           libclang-rt-14-dev ncurses-term faketime libcups2-dev cups-daemon
DATA    ?= wedding-data

.PHONY: all deps build run test bench fuzz clean data

all: build

deps:
	@missing=""; for p in $(PKGS); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The program works in the directory it is started from: ./wedding-data,
# made from the shipped files when missing.
run: build
	@if [ ! -d $(DATA) ]; then mkdir -p $(DATA) && cp -r share/wedding/. $(DATA)/; fi
	cd $(DATA) && ../$(BUILD)/wedding

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DWEDDING_BENCH=ON -DWEDDING_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x $$b ] && $$b; done

# Rebuild the empty shipped tables, the report definitions and the label
# definitions in share/wedding from their definitions.
data: build
	$(BUILD)/mkdata share/wedding
	$(BUILD)/mkforms share/wedding
	$(BUILD)/mklabels share/wedding

clean:
	rm -rf $(BUILD) $(BUILD)-bench
