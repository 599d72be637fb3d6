BUILD ?= build
JOBS ?= $(shell nproc)
# ON makes every compiler warning an error (CI's build); a user's build keeps them warnings.
WARNINGS_AS_ERRORS ?= OFF
# Runs of the whole suite for test-repeat.
N ?= 10
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G

.PHONY: all deps configure build build-time run test test-repeat bench screens part-sizes assets theme-colors logo clean

all: build

deps:
	@scripts/install-deps

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DKELVARA_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) >/dev/null

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS)

# Times a first build of a fresh clone with an empty compiler cache (tools/build-time).
build-time: deps
	@tools/build-time $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/runner/kelvara; \
	else \
	  echo "No display: starting Kelvara under a virtual display (xvfb-run), where its window is not seen."; \
	  echo "Stop it with Ctrl+C."; \
	  xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD)/runner/kelvara; \
	fi

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
	  ctest --output-on-failure -j $(JOBS)

# The whole suite N times, each test until it fails, with twice as many jobs as cores: a test
# that fails by chance or under load shows here with its output.
test-repeat: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
	  ctest --output-on-failure --repeat until-fail:$(N) -j $$(( 2 * $$(nproc) ))

bench: build
	@cmake --build $(BUILD) --target bench

# Renders every page offscreen into build/screens/*.png (light and dark, wide and narrow) from a
# demo archive of real parts, for review.
screens: deps configure
	@cmake --build $(BUILD) --target demo_archive_tool screens_tool -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen $(BUILD)/tools/demo_archive_tool $(BUILD)/screens/demo
	@QT_QPA_PLATFORM=offscreen $(BUILD)/tools/screens_tool $(BUILD)/screens/demo $(BUILD)/screens

LDRAW_LIBRARY ?= ../shared/data/ldraw/ldraw-parts-2024-05.tar.xz

# Regenerates the part-size table from the LDraw library (extracted to a temporary folder).
part-sizes: deps configure
	@cmake --build $(BUILD) --target part_sizes_tool -j $(JOBS)
	@tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && \
	  tar -xJf $(LDRAW_LIBRARY) -C "$$tmp" && \
	  $(BUILD)/tools/part_sizes_tool "$$tmp" "$$tmp/part_sizes.csv.gz" && \
	  mv "$$tmp/part_sizes.csv.gz" assets/part_sizes.csv.gz

# Fetches the shipped fonts and icons again from their npm packages (tools/assets/*.txt).
assets:
	@tools/fetch-assets

# Regenerates the colour roles of the palettes from their seeds (tools/theme-colors); needs
# node, npm and the npm registry, the build never does.
theme-colors:
	@tools/theme-colors/run

# Draws assets/icon/logo.png, logo_small.png and kelvara.ico (the program's icon) with the
# program's own brick painter.
logo: deps configure
	@cmake --build $(BUILD) --target logo_tool -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen $(BUILD)/tools/logo_tool assets/icon

clean:
	@rm -rf $(BUILD)
