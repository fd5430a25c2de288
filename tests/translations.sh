#!/usr/bin/env bash
# Every text of ours that lupdate finds in the sources is translated in every catalogue, no
# catalogue keeps a text the sources no longer hold, and none holds a text of the form, which
# stays as it is in every language. lupdate writes into copies: the catalogues stay untouched.
# Usage: translations.sh SOURCE_DIR LUPDATE CATALOGUE... -- LUPDATE_OPTION...
set -euo pipefail
source=$1 lupdate=$2
shift 2
catalogues=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do catalogues+=("$1"); shift; done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The texts that the XPath expression $2 selects in file $1, one a line.
texts() {
    local count i
    count=$(xmllint --xpath "count($2)" "$1")
    for ((i = 1; i <= count; i++)); do
        xmllint --xpath "string(($2)[$i])" "$1"
        echo
    done
}

form=$(texts "$source/src/app/tform1.ui" '//string')
failed=0
for catalogue in "${catalogues[@]}"; do
    copy=$work/$(basename "$catalogue")
    cp "$catalogue" "$copy"
    "$lupdate" "$@" -silent "$source/src" -ts "$copy"
    name=$(basename "$catalogue")
    while IFS= read -r text; do
        [ -n "$text" ] && { echo "$name: not translated: $text"; failed=1; }
    done < <(texts "$copy" '//message[translation/@type="unfinished"]/source')
    while IFS= read -r text; do
        [ -n "$text" ] && { echo "$name: no longer in the sources: $text"; failed=1; }
    done < <(texts "$copy" '//message[translation/@type="vanished" or translation/@type="obsolete"]/source')
    while IFS= read -r text; do
        if [ -n "$text" ] && grep -qxF -- "$text" <<<"$form"; then
            echo "$name: a text of the form, the same in every language: $text"
            failed=1
        fi
    done < <(texts "$copy" '//message/source')
done
if [ "$failed" -ne 0 ]; then
    echo "Update the catalogues with: cmake --build BUILD --target update_translations, then translate what is unfinished."
fi
exit "$failed"
