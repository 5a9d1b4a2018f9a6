#!/usr/bin/env bash
# Velbrook build driver.
#   ./velbrook.sh run              install what is missing, build (Release), start the standalone program
#   ./velbrook.sh test             install, build, run every test (GUI tests under a virtual display)
#   ./velbrook.sh sanitize [thread] build and test with ASan+UBSan, or with TSan
#   ./velbrook.sh bench            build and run the benchmarks
#   ./velbrook.sh fuzz [seconds] [target...]
#                                  build the libFuzzer targets with clang and run each for the given
#                                  seconds (60 by default); non-zero on any finding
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
  # an outside MP3 decoder: the tests check rendered MP3 files with it
  mpg123
)

# Only the fuzz build needs these.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

install_deps() { # extra packages...
  local missing=()
  for p in "${APT_PACKAGES[@]}" "$@"; do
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
    exec bash "$here/tools/run-headless.sh" "$exe" "$here/velbrook-screenshot.png" "${@:2}"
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
      ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$here/tools/sanitizers/lsan.supp" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tools/sanitizers/ubsan.supp" run_tests build-asan
    fi
    ;;
  bench)
    install_deps
    configure_and_build build -DCMAKE_BUILD_TYPE=Release
    # Every benchmark runs, also after one has failed; the failed ones are named at the end. A
    # benchmark that stops itself with an error still exits with 0: its report counts as a failure.
    failed=()
    log="$(mktemp)"
    for b in build/bench/bench_*; do
      [ -x "$b" ] || continue
      echo "velbrook: $(basename "$b")"
      if ! with_display "$b" "${@:2}" 2>&1 | tee "$log" || grep -q "ERROR OCCURRED" "$log"; then
        failed+=("$(basename "$b")")
      fi
    done
    rm -f "$log"
    if [ ${#failed[@]} -gt 0 ]; then
      echo "velbrook: failed benchmarks: ${failed[*]}" >&2
      exit 1
    fi
    ;;
  fuzz)
    install_deps "${FUZZ_PACKAGES[@]}"
    seconds="${2:-60}"
    case "$seconds" in ''|*[!0-9]*) echo "velbrook: fuzz takes a number of seconds" >&2; exit 2 ;; esac
    # -O1 with line tables: quick to build, fast enough to run, stacks that name file and line.
    configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVELBROOK_FUZZ=ON -DBUILD_TESTING=OFF \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
    targets=("${@:3}")
    if [ ${#targets[@]} -eq 0 ]; then
      mapfile -t targets < <(sed -n 's/^    \([A-Za-z]*\)[)]*$/\1/p' fuzz/targets.cmake)
    fi
    # Each target runs in its own working corpus (seeded from fuzz/corpus and the regressions); a
    # finding is written to build-fuzz/findings/<target>/ and fails the command. A slow input (10 s)
    # and one that takes more than 2 GB count as findings, like a crash. Inputs grow up to 256 KB
    # (libFuzzer's own limit, 4 KB, is far below what a reader takes: a 64 KB update reply, text
    # nested tens of thousands of levels deep). VELBROOK_FUZZ_PARALLEL targets run at once (1 by
    # default).
    fuzz_one() { # target
      local t="$1" exe="build-fuzz/fuzz/fuzz_$1"
      mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t" "build-fuzz/logs" "build-fuzz/home"
      # As in the tests: the user's own folders stay untouched, windows go to a virtual display.
      # Freed memory stays with the allocator: returning it to the system stalls for seconds on a
      # busy machine, which would read as a hang of whatever input was running.
      HOME="$here/build-fuzz/home" ASAN_OPTIONS="detect_leaks=0:allocator_release_to_os_interval_ms=-1" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tools/sanitizers/ubsan.supp" \
        with_display "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=262144 -detect_leaks=0 -print_final_stats=1 \
          -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t" "fuzz/regressions/$t" \
          > "build-fuzz/logs/$t.log" 2>&1
    }
    for t in "${targets[@]}"; do
      [ -x "build-fuzz/fuzz/fuzz_$t" ] || { echo "velbrook: no fuzz target $t" >&2; exit 2; }
      mkdir -p "fuzz/corpus/$t" "fuzz/regressions/$t"
    done
    failed=()
    pids=()
    names=()
    finish() { # index
      if wait "${pids[$1]}"; then
        local runs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/${names[$1]}.log" | tail -1)
        echo "velbrook: ${names[$1]}: clean, ${runs:-?} executions in ${seconds}s"
      else
        echo "velbrook: ${names[$1]} found a fault: see build-fuzz/logs/${names[$1]}.log and build-fuzz/findings/${names[$1]}/" >&2
        failed+=("${names[$1]}")
      fi
    }
    parallel="${VELBROOK_FUZZ_PARALLEL:-1}"
    for t in "${targets[@]}"; do
      echo "velbrook: fuzzing $t for ${seconds}s"
      fuzz_one "$t" &
      pids+=($!)
      names+=("$t")
      if [ $(( ${#pids[@]} % parallel )) -eq 0 ]; then
        for ((i = ${#pids[@]} - parallel; i < ${#pids[@]}; ++i)); do finish "$i"; done
      fi
    done
    for ((i = ${#pids[@]} - ${#pids[@]} % parallel; i < ${#pids[@]}; ++i)); do finish "$i"; done
    if [ ${#failed[@]} -gt 0 ]; then
      echo "velbrook: findings in ${failed[*]}; keep each input in fuzz/regressions/<target>/ once fixed" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: ./velbrook.sh run|test|sanitize [thread]|bench|fuzz [seconds] [target...]" >&2
    exit 2
    ;;
esac
