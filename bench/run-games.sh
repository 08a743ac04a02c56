#!/bin/bash
# Runs the benchmark games headless and prints one table of milliseconds per
# frame. Each game runs twice, for WARMUP frames and for WARMUP + FRAMES
# frames; the difference of the wall-clock times over FRAMES is the cost of
# one frame (start-up, loading and the first frames drop out).
#
#   bench/run-games.sh [BUILD_DIR] [FRAMES]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
frames=${2:-200}
warmup=10
player="$build/bin/zolvin"

if [ ! -x "$player" ]; then
	echo "no player at $player: build first (make build)" >&2
	exit 1
fi

now() { date +%s%N; }

# A game that logs an error does not measure what it claims: it fails.
run() {
	local game=$1 count=$2 start end log
	log=$(mktemp)
	start=$(now)
	if ! "$player" --headless --frames "$count" --size 320x480 "$game" > "$log" 2>&1 || grep -q "ERROR:" "$log"; then
		grep -m 3 "ERROR:" "$log" >&2 || true
		rm -f "$log"
		return 1
	fi
	end=$(now)
	rm -f "$log"
	echo $(( end - start ))
}

printf '%-10s %8s %12s %12s\n' game frames "ms/frame" "startup ms"
for game in "$here"/games/*/; do
	name=$(basename "$game")
	if ! short=$(run "$game" "$warmup") || ! long=$(run "$game" $(( warmup + frames ))); then
		printf '%-10s %8s %12s %12s\n' "$name" "$frames" failed -
		continue
	fi
	per=$(awk -v a="$short" -v b="$long" -v n="$frames" 'BEGIN { printf "%.2f", (b - a) / n / 1e6 }')
	startup=$(awk -v a="$short" 'BEGIN { printf "%.0f", a / 1e6 }')
	printf '%-10s %8s %12s %12s\n' "$name" "$frames" "$per" "$startup"
done
