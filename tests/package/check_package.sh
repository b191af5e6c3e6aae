#!/usr/bin/env bash
# What an integrator gets from an installed tree, checked end to end:
#   - `cmake --install` of the build into a temporary prefix; the plug-in
#     folder's layout; no installed binary refers to the build or source tree
#     through an RPATH;
#   - every installed public header compiles alone, as C99 and as C++17;
#   - the examples build as a separate CMake project with find_package(), and
#     with one compiler line each from pkg-config, and the example engine runs
#     against the installed library with the example decoder;
#   - the examples build inside a project that adds the source tree with
#     add_subdirectory();
#   - `cpack -G DEB` packs the same tree for /usr, with the dependencies of
#     its binaries.
# Usage: tests/package/check_package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$(realpath "${1:-build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorazaduz-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "package check: $*" >&2; exit 1; }
# quiet COMMAND...: runs it, showing its output only when it fails.
quiet() { "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log"; fail "failed: $*"; }; }

quiet cmake --install "$build" --prefix "$prefix"
pc_file=$(find "$prefix" -name vorazaduz.pc)
export PKG_CONFIG_PATH=$(dirname "$pc_file")
plugins=$(pkg-config --variable=plugindir vorazaduz)
for file in vorazaduz.so libmorvasnddec.so videodec/standard/libon2.so videodec/standard/libsorenson.so; do
  [[ -f $plugins/$file ]] || fail "$file missing in the plug-in folder $plugins"
done
[[ -x $prefix/bin/vzhost && -x $prefix/bin/sf2dls ]] || fail "vzhost or sf2dls not installed"
while read -r binary; do
  if readelf -d "$binary" | grep -E 'R(UN)?PATH' | grep -qF -e "$build" -e "$source_dir"; then
    fail "$binary keeps a build-tree RPATH: $(readelf -d "$binary" | grep -E 'R(UN)?PATH')"
  fi
done < <(find "$prefix" -type f \( -name '*.so' -o -path '*/bin/*' \))
echo "install tree ok: $prefix"

for header in "$prefix"/include/vorazaduz/*.h; do
  name=vorazaduz/$(basename "$header")
  unit=$(printf '#include "%s"\ntypedef int header_compiles_alone;\n' "$name")
  ${CC:-cc} -x c -std=c99 -pedantic-errors -Wall -Wextra -Werror $(pkg-config --cflags vorazaduz) \
    -fsyntax-only - <<<"$unit" || fail "$name does not compile alone as C99"
  ${CXX:-c++} -x c++ -std=c++17 -pedantic-errors -Wall -Wextra -Werror $(pkg-config --cflags vorazaduz) \
    -fsyntax-only - <<<"$unit" || fail "$name does not compile alone as C++17"
  echo "alone as C99 and C++17: $name"
done

# run_engine ENGINE DECODER_DIR: the example engine streams its own file and
# creates a VP6 decompressor through the decoder found in DECODER_DIR.
run_engine() {
  local engine=$1 decoders=$2 output
  mkdir -p "$work/data"
  output=$(VZ_DATA_DIR=$work/data VZ_PLAYER_DATA_DIR=$work/data VZ_AUDIO_OUT=null \
           LD_LIBRARY_PATH=$decoders "$engine") || { echo "$output"; fail "$engine failed"; }
  echo "$output"
  local size
  size=$(stat -c %s "$engine")
  for line in "stream 1 closed: success 1, status 200, $size bytes" \
              "[video_decoder] RegisterComponents: 0" \
              "VP6 decompressor for codec 4" \
              "[video_decoder] release" \
              "done"; do
    grep -qxF "$line" <<<"$output" || fail "$engine did not print: $line"
  done
}

quiet cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$work/examples"
run_engine "$work/examples/minimal_engine" "$work/examples/decoders"

mkdir -p "$work/pc/decoders"
library=$(pkg-config --variable=library vorazaduz)
${CXX:-c++} -std=c++17 $(pkg-config --cflags vorazaduz) -DVORAZADUZ_LIBRARY="\"$library\"" -o "$work/pc/minimal_engine" examples/minimal_engine.cpp -ldl
${CC:-cc} -std=c99 -shared -fPIC $(pkg-config --cflags vorazaduz) -o "$work/pc/decoders/libon2.so" examples/video_decoder.c
run_engine "$work/pc/minimal_engine" "$work/pc/decoders"

mkdir -p "$work/embedding"
cat >"$work/embedding/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.24)
project(engine_embedding_vorazaduz C CXX)
add_subdirectory("$source_dir" vorazaduz)
add_subdirectory("$source_dir/examples" examples)
CMAKE
quiet cmake -S "$work/embedding" -B "$work/embedding/build" -G Ninja
quiet cmake --build "$work/embedding/build" --target minimal_engine video_decoder
run_engine "$work/embedding/build/examples/minimal_engine" "$work/embedding/build/examples/decoders"
quiet cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb"
deb=$(echo "$work"/deb/vorazaduz_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/lib/vorazaduz/vorazaduz.so ./usr/lib/vorazaduz/videodec/standard/libon2.so \
            ./usr/include/vorazaduz/Version.h ./usr/bin/vzhost; do
  grep -qE " $file\$" <<<"$contents" || fail "$(basename "$deb") lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libcurl <<<"$depends" || fail "$(basename "$deb") depends on: $depends"
echo "$(basename "$deb") depends on: $depends"
echo "package check ok"
