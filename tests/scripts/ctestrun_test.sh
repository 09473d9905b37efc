#!/usr/bin/env bash
# The suite's runner (scripts/ctestrun) on small test folders of its own: a test whose program
# Wine did not start (it ended at once and wrote nothing) is run once more and listed at the end;
# any other failure fails the run, also one that would pass when run again.
# Usage: ctestrun_test.sh <runner>
set -u
runner=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-ctestrun.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The kinds of test. Each counts its runs in <folder>/<kind>.runs and behaves by the count.
#  notstarted: the first run ends at once with no output and exit code 1 (as Wine's failed start
#              does), the second passes
#  winesaid:   the first run ends at once with only Wine's loader's complaint, the second passes
#  silent:     never started, every time
#  flaky:      fails once with a message, then passes
#  crash:      ends at once saying it crashed (the crash guard's line), then passes
#  slow:       fails once without output after longer than a start failure takes, then passes
#  passes:     passes
#  mustfail:   a test of the tests that is meant to fail: says a crash every time, and ctest counts
#              that as its pass (WILL_FAIL with a failure pattern)
cat >"$work/kind.sh" <<'EOF'
kind=$1 runs=$2/$1.runs
n=$(( $(cat "$runs" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$runs"
case $kind in
    notstarted) [ "$n" -ge 2 ] || exit 1 ;;
    winesaid) [ "$n" -ge 2 ] || { echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 53; } ;;
    silent) exit 1 ;;
    flaky) [ "$n" -ge 2 ] || { echo "Expected: 1, actual: 2"; exit 1; } ;;
    crash) [ "$n" -ge 2 ] || { echo "unhandled exception 0xc0000005 at 0000000000000000 on thread 42: the test program ends" >&2; exit 5; } ;;
    slow) [ "$n" -ge 2 ] || { sleep 1.5; exit 1; } ;;
    mustfail) echo "unhandled exception 0xc0000005 at 0000000000000000 on thread 42: the test program ends"; exit 1 ;;
esac
echo "[  PASSED  ] 1 test."
EOF

# name | kinds of its tests | expected exit code (0 or 1) | tests listed as run again | kinds run twice
cases=(
    "a program Wine did not start|notstarted passes|0|Kind.notstarted|notstarted"
    "one whose start Wine's loader refused|winesaid passes|0|Kind.winesaid|winesaid"
    "a fault seen once beside it|notstarted flaky passes|1|Kind.notstarted|notstarted"
    "a quick crash that said so|crash passes|1||"
    "a silent failure that took its time|slow|1||"
    "a program Wine never starts|silent passes|1|Kind.silent|silent"
    "a test meant to fail, beside one Wine did not start|mustfail notstarted|0|Kind.notstarted|notstarted"
)
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r name kinds want listed twice <<<"$c"
    dir=$work/case$((n += 1))
    mkdir -p "$dir"
    for kind in $kinds; do
        echo "add_test(Kind.$kind bash $work/kind.sh $kind $dir)"
        [ "$kind" = mustfail ] &&
            echo "set_tests_properties(Kind.$kind PROPERTIES WILL_FAIL TRUE FAIL_REGULAR_EXPRESSION \"unhandled exception\")"
    done >"$dir/CTestTestfile.cmake"
    bash "$runner" "$dir" >"$dir/said" 2>&1
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit code $status, wanted $want: $(tail -5 "$dir/said")"
    got=$(sed -n '/^Tests run again/,/tests passed/p' "$dir/said" | sed -n 's/^  \([^:]*\):.*/\1/p' | paste -sd ' ')
    [ "$got" = "$listed" ] || fail "$name: listed as run again '$got', wanted '$listed'"
    for kind in $kinds; do
        runs=$(cat "$dir/$kind.runs")
        case " $twice " in
            *" $kind "*) [ "$runs" -eq 2 ] || fail "$name: $kind ran $runs times, wanted 2" ;;
            *) [ "$runs" -eq 1 ] || fail "$name: $kind ran $runs times, wanted 1" ;;
        esac
    done
    # The closing line is the verdict: failures counted after the second runs.
    total=$(wc -w <<<"$kinds")
    tail -1 "$dir/said" | grep -qx "$((total - want)) tests passed, $want tests failed out of $total" ||
        fail "$name: closing line '$(tail -1 "$dir/said")'"
done
[ "$failed" -eq 0 ] && echo "ok: only the tests Wine did not start were run again, and listed"
exit "$failed"
