#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly on a copy of its seeds:
#   scripts/fuzz.sh [SECONDS]   (default 60, shared between the targets)
# Does nothing, successfully, when clang or libFuzzer is missing: fuzzing is optional.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
total="${1:-60}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  > "$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz: libFuzzer not found (Debian package libclang-rt-14-dev), skipped"
  exit 0
fi

dir="$here/build-fuzz"
mkdir -p "$dir"
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DGAVO_FUZZ=ON -DGAVO_SANITIZE=ON \
  -DGAVO_TESTS=OFF -DGAVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$dir/configure.log" 2>&1 || {
  cat "$dir/configure.log" >&2
  exit 1
}
# The targets, their seeds and dictionaries, as the build lists them.
list="$dir/fuzz_targets.txt"
names=()
while read -r name _; do names+=("$name"); done < "$list"
cmake --build "$dir" --target "${names[@]}" >/dev/null
seconds=$(( total / ${#names[@]} ))
while read -r name seeds dict; do
  corpus="$probe/$name"
  mkdir -p "$corpus"
  cp -r "$seeds"/. "$corpus/"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/$name-")
  [ "$dict" != "-" ] && options+=(-dict="$dict")
  echo "fuzz: $name for ${seconds}s"
  (cd "$probe" && "$dir/bin/$name" "${options[@]}" "$corpus" < /dev/null > "$probe/$name.log" 2>&1) || {
    tail -n 40 "$probe/$name.log" >&2
    echo "fuzz: $name failed; the input that failed is in $dir/$name-*" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$probe/$name.log" || true
done < "$list"
