# Sourced by the benchmark scripts: where the build is ($top, $build), a scratch folder
# ($work) removed when the script exits, and start_bench_session, which starts the
# headless test session (display, wine prefix, wineserver) with the build's libraries
# and ends it with the script.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$top/scripts/test_session.sh"

# The wrapper DLLs (libmpv-2.dll, phonon.dll) are found as in an install of the program;
# a child takes WINEDLLPATH from the Unix environment, not from the block it is given.
start_bench_session() {
  trap 'end_test_session; rm -rf "$work"' EXIT
  start_test_session
  export WINEDLLPATH=$build
}
