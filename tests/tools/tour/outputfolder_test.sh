#!/usr/bin/env bash
# The tour's output folder is given on the command line: a folder that holds files the tour did not
# write (the user's) keeps them, and the tour does not run; a previous tour's pictures are replaced.
# Usage: outputfolder_test.sh <repository> <bin folder>
set -u
repo=$1 bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-tourout.XXXXXX")
trap 'rm -rf "$work"' EXIT
dir=$work/out
mkdir "$dir"
echo "the user's" > "$dir/keep.txt"
mkdir "$dir/photos"
bash "$repo/scripts/tour" "$bin" "$dir" no-window-has-this-name >"$work/said" 2>&1
status=$?
if [ ! -f "$dir/keep.txt" ] || [ ! -d "$dir/photos" ]; then
    echo "FAILED: the tour deleted files it had not written"
    exit 1
fi
if [ "$status" -eq 0 ]; then
    echo "FAILED: the tour ran into a folder of other files"
    exit 1
fi
grep -q "keep.txt\|photos" "$work/said" || { echo "FAILED: the refusal does not name what is in the way"; cat "$work/said"; exit 1; }
echo "ok: refused and kept"
