#!/usr/bin/env bash
# Configures and builds a clang tree of the C++ libraries and their tests only
# (no page build, no program), under sanitizers, and runs its tests.
#   sanitized_tree.sh address <source> <build>  ASan + UBSan, fuzz targets too; builds only
#   sanitized_tree.sh run <build>               runs that tree's tests
#   sanitized_tree.sh thread <source> <build>   TSan: builds and runs the open path's tests
set -euo pipefail
mode=$1
jobs=${ZELVANTO_SANITIZED_JOBS:-2}

configure() {  # <source> <build> <flags> <cmake args...>
  local source=$1 build=$2 flags=$3
  shift 3
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
    -DCMAKE_C_FLAGS="-O1 -g $flags" -DCMAKE_CXX_FLAGS="-O1 -g $flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DZELVANTO_CPP_ONLY=ON "$@" >/dev/null
}

case $mode in
  address)
    configure "$2" "$3" "-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
      -DZELVANTO_FUZZ=ON
    cmake --build "$3" -j "$jobs"
    ;;
  run)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir "$2" --output-on-failure -j "$jobs"
    ;;
  thread)
    configure "$2" "$3" "-fsanitize=thread"
    cmake --build "$3" -j "$jobs" --target zelvanto-core-open_archive_test zelvanto-core-parallel_test desktop-commands_test
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    ctest --test-dir "$3" --output-on-failure -j "$jobs" -R '^(OpenArchive|Parallel|TaskQueue|BackendCommands)\.'
    ;;
esac
