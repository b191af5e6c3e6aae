#!/usr/bin/env bash
# One command for each job on a fresh Debian machine:
#   ./run.sh demo    set up, build, run `vzhost demo`
#   ./run.sh test    set up, build, run the whole test suite: plain build,
#                    AddressSanitizer + UndefinedBehaviorSanitizer build,
#                    ThreadSanitizer build of the threaded suites, and the
#                    32-bit layout check of the public headers, then every
#                    fuzz target for 60 seconds
#   ./run.sh quick   the plain build's tests only
#   ./run.sh fuzz [SECONDS]   every fuzz target for SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

install_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < .ci/packages
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -eq 0 ]]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing Debian packages (run as root to install them): ${missing[*]}" >&2
  fi
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_ctest() {  # run_ctest DIR [ctest options...]
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

case "${1:-}" in
  demo)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ./build/tools/vzhost/vzhost demo
    ;;
  quick)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_ctest build
    ;;
  test)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_ctest build
    tests/package/check_package.sh build
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=address,undefined -DVZ_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan
    build build-tsan -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=thread -DVZ_BUILD_BENCH=OFF
    TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan -L threaded
    tests/abi/check_32bit_layout.sh
    fuzz/run_fuzzers.sh 60
    ;;
  fuzz)
    install_packages
    fuzz/run_fuzzers.sh "${2:-60}"
    ;;
  *)
    echo "usage: ./run.sh demo|test|quick|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
