#!/usr/bin/env bash
# The tour's output folder is given on the command line: the tour replaces only what a previous tour
# listed as written there, and refuses, deleting nothing, a folder holding anything else (the
# user's files, also those that look like the tour's pictures).
# Usage: outputfolder_test.sh <repository> <bin folder>
set -u
repo=$1 bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-tourout.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Each case: a name, then the folder's contents as entries "file:NAME", "dir:NAME" or "list:NAMES"
# (the tour's list of what it wrote, names separated by commas). Every case is refused.
refused_cases=(
    "the user's files|file:keep.txt dir:photos"
    "photos named like the tour's pictures|file:01-beach.png file:02-dune.png file:index.html"
    "a previous tour's folder with a picture added|list:01-about.png,index.html file:01-about.png file:index.html file:02-beach.png"
    "a listed name that is a folder|list:01-about.png,03-album file:01-about.png dir:03-album"
)

# make_folder DIR ENTRIES...
make_folder() {
    local dir=$1 entry
    shift
    mkdir -p "$dir"
    for entry in "$@"; do
        case $entry in
            file:*) echo "the user's" >"$dir/${entry#file:}" ;;
            dir:*) mkdir "$dir/${entry#dir:}" ;;
            list:*) tr , '\n' <<<"${entry#list:}" >"$dir/tour-files.txt" ;;
        esac
    done
}

# What a folder holds, one name a line, with its kind.
contents() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | sort); }

n=0
for c in "${refused_cases[@]}"; do
    name=${c%%|*}
    read -r -a entries <<<"${c#*|}"
    dir=$work/refused$((n += 1))
    make_folder "$dir" "${entries[@]}"
    before=$(contents "$dir")
    TESSALY_TOUR_SECONDS=30 bash "$repo/scripts/tour" "$bin" "$dir" no-window-has-this-name >"$work/said" 2>&1
    status=$?
    [ "$(contents "$dir")" = "$before" ] || fail "$name: the tour changed the folder: $(contents "$dir" | tr '\n' ' ')"
    [ "$status" -ne 0 ] || fail "$name: the tour ran"
    grep -q "holds" "$work/said" || fail "$name: the refusal does not name what is in the way: $(head -c 300 "$work/said")"
done

# A previous tour's folder: exactly the listed files go, and the next list names what was written
# after them (and nothing of the previous tour's).
. "$repo/scripts/tourfolder.sh"
dir=$work/previous
make_folder "$dir" "list:01-about.png,index.html,report.txt" file:01-about.png file:index.html file:report.txt
if tour_folder_claim "$dir" 2>"$work/said"; then
    [ -z "$(contents "$dir")" ] || fail "a previous tour's folder was not emptied: $(contents "$dir" | tr '\n' ' ')"
    echo new >"$dir/05-settings.png"
    echo new >"$dir/index.html"
    tour_folder_record "$dir"
    [ "$(sort "$dir/tour-files.txt" | tr '\n' ' ')" = "05-settings.png index.html " ] ||
        fail "the list after a tour: $(tr '\n' ' ' <"$dir/tour-files.txt")"
    [ "$(contents "$dir" | tr '\n' ' ')" = "f 05-settings.png f index.html f tour-files.txt " ] ||
        fail "the folder after a tour: $(contents "$dir" | tr '\n' ' ')"
    tour_folder_claim "$dir" 2>"$work/said" || fail "the tour's own folder was refused: $(cat "$work/said")"
    [ -z "$(contents "$dir")" ] || fail "the tour's own folder was not emptied"
else
    fail "a previous tour's folder was refused: $(cat "$work/said")"
fi
[ "$failed" -eq 0 ] && echo "ok: refused and kept every other folder, replaced a previous tour's"
exit "$failed"
