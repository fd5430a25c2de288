# The assertions the test scripts share; sourced, never run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check NAME ACTUAL EXPECTED
check() {
    if [ "$2" != "$3" ]; then fail "$1: got '$2', expected '$3'"; fi
    echo "ok: $1 = $3"
}
