# The assertions the test scripts share; sourced, never run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# shared_folder: a new folder that every user may enter and read, for a step run as another
# user. Under /tmp, not $TMPDIR or the checkout: either may sit in a folder only its owner can
# enter. The caller removes it.
shared_folder() {
    local folder
    folder=$(mktemp -d /tmp/quillstone.XXXXXXXX)
    chmod 755 "$folder"
    echo "$folder"
}

# check NAME ACTUAL EXPECTED
check() {
    if [ "$2" != "$3" ]; then fail "$1: got '$2', expected '$3'"; fi
    echo "ok: $1 = $3"
}
