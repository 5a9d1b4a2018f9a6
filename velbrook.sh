#!/usr/bin/env bash
# Velbrook build driver.
#   ./velbrook.sh run              install what is missing, build (Release), start the standalone program
#   ./velbrook.sh test             install, build, run every test (GUI tests under a virtual display)
#   ./velbrook.sh sanitize [thread] build and test with ASan+UBSan, or with TSan
#   ./velbrook.sh bench            build and run the benchmarks
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

APT_PACKAGES=(
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libgl-dev libcurl4-openssl-dev
  librubberband-dev libmp3lame-dev libsndfile1-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  cmake ninja-build ccache pkg-config xvfb xauth
  jackd2 jack-capture xdotool x11-apps
  libgtest-dev libgmock-dev libbenchmark-dev
)

install_deps() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "velbrook: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  # jackd2 asks whether to allow realtime scheduling: keep the system's limits as they are.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

njobs() {
  # One compiler per core, but no more than the free memory carries (JUCE's units take ~1 GiB each).
  local n mem
  if [ -n "${VELBROOK_JOBS:-}" ]; then echo "$VELBROOK_JOBS"; return; fi
  n=$(nproc 2>/dev/null || echo 2)
  mem=$(awk '/MemAvailable/ { printf "%d", $2 / 1100000 }' /proc/meminfo 2>/dev/null || echo "$n")
  [ "${mem:-0}" -lt "$n" ] && n=$mem
  [ "$n" -lt 1 ] && n=1
  echo "$n"
}

configure_and_build() { # dir, extra cmake args...
  local dir="$1"; shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
  fi
  cmake --build "$dir" --parallel "$(njobs)"
}

with_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi
}

run_tests() { # dir
  local dir="$1"
  with_display ctest --test-dir "$dir" --output-on-failure --parallel "$(njobs)" --timeout 600
}

cmd="${1:-}"
case "$cmd" in
  run)
    install_deps
    configure_and_build build -DCMAKE_BUILD_TYPE=Release
    exe="build/Velbrook_artefacts/Release/Standalone/Velbrook"
    if [ -n "${DISPLAY:-}" ]; then
      exec "$exe" "${@:2}"
    fi
    echo "velbrook: no DISPLAY; starting under a virtual display"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$here/tools/run-headless.sh" "$exe" "$here/velbrook-screenshot.png" "${@:2}"
    ;;
  test)
    install_deps
    configure_and_build build -DCMAKE_BUILD_TYPE=Release
    run_tests build
    ;;
  sanitize)
    install_deps
    if [ "${2:-}" = "thread" ]; then
      configure_and_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELBROOK_SANITIZE=thread
      TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tools/sanitizers/tsan.supp" run_tests build-tsan
    else
      configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELBROOK_SANITIZE=address
      ASAN_OPTIONS="detect_leaks=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tools/sanitizers/ubsan.supp" run_tests build-asan
    fi
    ;;
  bench)
    install_deps
    configure_and_build build -DCMAKE_BUILD_TYPE=Release
    for b in build/bench/bench_*; do
      [ -x "$b" ] && with_display "$b" "${@:2}"
    done
    ;;
  *)
    echo "usage: ./velbrook.sh run|test|sanitize [thread]|bench" >&2
    exit 2
    ;;
esac
