# Sourced by the scripts: build parallelism and ccache settings shared by every build.
export KELVO_JOBS=${KELVO_JOBS:-$(nproc)}
# One ccache for every clone of the tree: paths are made relative to the clone (the one this
# file is in when it is sourced by hand, without the scripts' $top).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-${top:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
# Sanitizer reports must fail the run, not scroll by. An oversized allocation fails
# with a null pointer, as it does without the sanitizer, so out-of-memory paths run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
