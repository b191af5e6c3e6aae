#!/usr/bin/env bash
# Builds every fuzz target and runs each for SECONDS, seeded with the folders
# its <target>.seeds file names: a shared corpus folder, or with a leading
# "./" a folder beside the target (hand-made seeds of a format the corpus
# lacks). Exits non-zero when any target finds a crash, hang or leak; the
# input is kept in BUILD_DIR/fuzz-artifacts.
#   fuzz/run_fuzzers.sh SECONDS [BUILD_DIR]
# VZ_SHARED_CORPUS_DIR overrides the corpus root (default: ../shared/corpus
# beside the source tree).
set -euo pipefail
seconds=${1:?usage: fuzz/run_fuzzers.sh SECONDS [BUILD_DIR]}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$src/build-fuzz}
corpus=${VZ_SHARED_CORPUS_DIR:-$src/../shared/corpus}
jobs=${VZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
(( jobs > 8 )) && jobs=8  # at most eight compile jobs

CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVZ_BUILD_FUZZ=ON -DVZ_BUILD_TESTS=OFF -DVZ_BUILD_BENCH=OFF >/dev/null

mapfile -t sources < <(find "$src/fuzz" -mindepth 2 -name '*.cpp' | sort)
targets=()
for s in "${sources[@]}"; do targets+=("fuzz_$(basename "$s" .cpp)"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The targets' scratch files live in the build folder, out of reach of
# anything that cleans the system's temporary folder meanwhile.
export TMPDIR="$build/fuzz-tmp"
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs" "$TMPDIR"
# Targets run side by side, one per core (at most four), each on one core;
# VZ_FUZZ_JOBS overrides the count. Nothing else runs meanwhile, so two
# cores fuzz two targets at a time.
parallel=${VZ_FUZZ_JOBS:-$jobs}
(( parallel < 1 )) && parallel=1
(( parallel > 4 )) && [[ -z "${VZ_FUZZ_JOBS:-}" ]] && parallel=4

run_target() {  # run_target SOURCE: one target; its exit status lands in <stem>.status
  local s=$1 stem dir work log
  stem=$(basename "$s" .cpp)
  work="$build/fuzz-corpus/$stem"  # inputs the fuzzer finds go here
  mkdir -p "$work"
  local seeds=()
  if [[ -f "${s%.cpp}.seeds" ]]; then
    while read -r dir; do
      [[ -z "$dir" ]] && continue
      [[ "$dir" == ./* ]] && dir="$(dirname "$s")/${dir#./}" || dir="$corpus/$dir"
      [[ -d "$dir" ]] && seeds+=("$dir")
    done < "${s%.cpp}.seeds"
  fi
  # A sibling <file>.dict gives the fuzzer the tokens of a text format.
  local dict=()
  [[ -f "${s%.cpp}.dict" ]] && dict=(-dict="${s%.cpp}.dict")
  log="$build/fuzz-logs/$stem.log"
  echo "== fuzz_$stem for ${seconds}s (seeds: ${seeds[*]:-none}; log: $log)"
  local status=0
  "$build/fuzz/fuzz_$stem" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$stem-" \
      "${dict[@]}" "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz-logs/$stem.status"
}

for s in "${sources[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  run_target "$s" &
done
wait

failed=()
for s in "${sources[@]}"; do
  stem=$(basename "$s" .cpp)
  log="$build/fuzz-logs/$stem.log"
  if [[ "$(cat "$build/fuzz-logs/$stem.status" 2>/dev/null)" == 0 ]]; then
    echo "fuzz_$stem: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr -s ' ' | tr '\n' ' ')"
  else
    echo "== fuzz_$stem failed:"
    tail -n 60 "$log"
    failed+=("fuzz_$stem")
  fi
done
if [[ ${#failed[@]} -ne 0 ]]; then
  echo "fuzz targets that found a crash: ${failed[*]}" >&2
  exit 1
fi
echo "every fuzz target ran ${seconds}s without a crash"
