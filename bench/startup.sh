#!/bin/bash
# How soon the first frame is on screen: runs a game headless for two
# frames with --startup-time, RUNS times, and prints the median and the
# least of the player's two figures (milliseconds after main began, and
# after the process started, whose start the kernel keeps in 10 ms ticks).
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [GAME]
#
# Defaults: build/, 15 runs, examples/hello. With BEFORE set to another
# build's zolvin, that player runs too, alternating with this one, so that
# load from other work on the machine falls on both alike. With
# INSTRUCTIONS=1 each player also runs once under callgrind and the
# instructions executed up to the end of the first presentation (every
# thread, the loader's included) are printed: a figure that does not move
# with the machine's load.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
runs=${2:-15}
game=${3:-"$here/../examples/hello"}
player="$build/bin/zolvin"
before=${BEFORE:-}

if [ ! -x "$player" ]; then
	echo "no player at $player: build first (make build)" >&2
	exit 1
fi
if [ -n "$before" ] && [ ! -x "$before" ]; then
	echo "BEFORE=$before is not a player" >&2
	exit 1
fi

# "MAIN PROCESS" for one run, or "failed".
measure() {
	"$1" --headless --frames 2 --startup-time "$game" 2>&1 |
		sed -n 's/^zolvin: first frame shown \([0-9.]*\) ms after main began, \([0-9]*\) ms after the process started$/\1 \2/p' |
		grep . || echo failed
}

# "median least" of a column of numbers.
summary() {
	grep -v failed | sort -g | awk '{ v[NR] = $1 } END {
		if (NR == 0) { print "failed"; exit }
		m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
		printf "%8.1f %8.1f\n", m, v[1] }'
}

instructions() {
	command -v valgrind > /dev/null || { echo "-"; return; }
	local dir
	dir=$(mktemp -d)
	valgrind --tool=callgrind --dump-after='Kel::KitGLView::Present()' \
		--callgrind-out-file="$dir/out" "$1" --headless --frames 2 "$game" > /dev/null 2>&1
	sed -n 's/^totals: \([0-9]*\)$/\1/p' "$dir/out.1" 2> /dev/null | grep . || echo "-"
	rm -rf "$dir"
}

players=("$player")
[ -n "$before" ] && players=("$before" "$player")
declare -A results
for _ in $(seq "$runs"); do
	for p in "${players[@]}"; do
		results[$p]+="$(measure "$p")"$'\n'
	done
done

echo "first frame of $game, $runs runs (ms: median, least)"
printf '%-40s %17s %17s %16s\n' player "after main" "after start" instructions
for p in "${players[@]}"; do
	main=$(awk '{ print $1 }' <<< "${results[$p]}" | grep . | summary)
	start=$(awk '{ print $2 }' <<< "${results[$p]}" | grep . | summary)
	count="-"
	[ "${INSTRUCTIONS:-}" = 1 ] && count=$(instructions "$p")
	printf '%-40s %17s %17s %16s\n' "$p" "$main" "$start" "$count"
done
