#!/bin/sh
# Builds the libFuzzer harnesses with clang (installing it on Debian when it
# is missing) into $1 (default build-fuzz/).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "installing clang and its libFuzzer runtime" >&2
  if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get install -y clang libclang-rt-dev >/dev/null 2>&1 || $sudo apt-get install -y clang >/dev/null
fi
mkdir -p "$out"
sources="money quote dates csv import_parse import_parse_forms import_formats ofx qif statement_text"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src"
for s in $sources; do
  if [ ! -f "$out/$s.o" ] || [ "$root/src/ledger/$s.cpp" -nt "$out/$s.o" ]; then
    clang++ $flags -fsanitize=fuzzer-no-link -c "$root/src/ledger/$s.cpp" -o "$out/$s.o"
  fi
done
objects=""
for s in $sources; do objects="$objects $out/$s.o"; done
for h in money dates csv statement ofx qif; do
  clang++ $flags -I"$here" "$here/fuzz_$h.cpp" $objects -o "$out/fuzz_$h"
done
