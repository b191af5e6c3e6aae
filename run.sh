#!/usr/bin/env bash
# One command for each job on a fresh Debian machine:
#   ./run.sh demo    set up, build, run `vzhost demo`
#   ./run.sh test    set up, build, run the whole test suite: plain build,
#                    AddressSanitizer + UndefinedBehaviorSanitizer build,
#                    ThreadSanitizer build of the threaded suites, the
#                    32-bit layout check of the public headers, the whole
#                    suite cross-built for 32-bit ARM under qemu-arm, then
#                    every fuzz target for 60 seconds
#   ./run.sh quick   the plain build's tests only
#   ./run.sh arm     the ARM step of `test` alone: cross-build for 32-bit ARM
#                    (armhf) and run the whole suite under qemu-arm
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

# ---- 32-bit ARM: Debian's cross compiler, the armhf multiarch libraries and
# user-mode qemu. Missing packages are installed when run as root; a machine
# where that cannot be done fails this step, it is never skipped.
arm_packages=(g++-arm-linux-gnueabihf qemu-user pkgconf:armhf libc6:armhf libstdc++6:armhf
  libcurl4-openssl-dev:armhf libfreetype-dev:armhf libpng-dev:armhf libjpeg62-turbo-dev:armhf
  libmpg123-dev:armhf libpulse-dev:armhf libgtest-dev:armhf libgmock-dev:armhf)

install_arm_packages() {
  local missing=()
  for pkg in "${arm_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "ARM step: missing packages (run as root to install them): ${missing[*]}" >&2
    return 1
  fi
  echo "installing for the ARM step: ${missing[*]}"
  if ! { dpkg --add-architecture armhf && apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
           "${missing[@]}" >/dev/null; }; then
    echo "ARM step: cannot install the armhf packages: ${missing[*]}" >&2
    return 1
  fi
}

arm_step() {
  install_arm_packages || { echo "ARM step failed: no cross toolchain or emulator" >&2; exit 1; }
  build build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_BUILD_BENCH=OFF
  # The tests mostly wait on the emulator's and the loopback servers' threads:
  # twice as many at a time as there are cores keeps the cores busy.
  run_ctest build-arm -j $((2 * jobs))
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
    arm_step
    fuzz/run_fuzzers.sh 60
    ;;
  arm)
    install_packages
    arm_step
    ;;
  fuzz)
    install_packages
    fuzz/run_fuzzers.sh "${2:-60}"
    ;;
  *)
    echo "usage: ./run.sh demo|test|quick|arm|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
