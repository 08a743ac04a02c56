#!/bin/bash
# Runs the moving-objects benchmark scenes in this engine and in the peer
# engine (LÖVE 11.4, Debian package `love`) at 640x960 and prints, for each
# scene and object count, every engine's median milliseconds per frame and
# the ratio engine / peer. Runs alternate (peer, engine headless, engine in
# a window, peer, ...) so that load from other work on the machine falls on
# all of them alike. The peer runs in a window under Xvfb on the same GL
# (Mesa llvmpipe); this engine runs both headless (EGL surfaceless) and in
# its SDL window under the same Xvfb server.
#
#   bench/vs-peer.sh [BUILD_DIR] [RUNS] [FRAMES] [COUNTS] [SCENES]
#
# Defaults: build/, 5 runs, 60 timed frames after 10 warm-up frames,
# counts "1000 10000 50000", scenes "rects images". Each scene times its own
# frames and prints "ms/frame: X" (bench/games/SCENE and bench/peer/SCENE).
# Installs nothing: it says what to install when something is missing.
#
# With BEFORE set to another build's zolvin (say, of the main branch), that
# player runs too, headless and windowed, in the same alternation, and the
# table gains its two columns: a before/after comparison under the same load.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
runs=${2:-5}
frames=${3:-60}
counts=${4:-"1000 10000 50000"}
scenes=${5:-"rects images"}
player="$build/bin/zolvin"
before=${BEFORE:-}

missing=()
command -v love > /dev/null || missing+=(love)
command -v Xvfb > /dev/null || missing+=(xvfb)
if [ ${#missing[@]} -gt 0 ]; then
	echo "vs-peer.sh needs the peer engine and a virtual X server: apt-get install -y ${missing[*]}" >&2
	exit 1
fi
if [ ! -x "$player" ]; then
	echo "no player at $player: build first (make build)" >&2
	exit 1
fi
if [ -n "$before" ] && [ ! -x "$before" ]; then
	echo "BEFORE=$before is not a player" >&2
	exit 1
fi

# One X server for every windowed run.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x960x24 -nolisten tcp 3> "$displayfile" > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 50); do
	[ -s "$displayfile" ] && break
	sleep 0.1
done
if [ ! -s "$displayfile" ]; then
	echo "Xvfb did not start" >&2
	exit 1
fi
xdisplay=":$(head -n1 "$displayfile")"

export BENCH_FRAMES=$frames BENCH_WARMUP=10

# Prints the ms/frame one run reports, or "failed".
measure() {
	local kind=$1 scene=$2 count=$3 out
	case $kind in
	peer) out=$(BENCH_COUNT=$count DISPLAY=$xdisplay timeout 600 love "$here/peer/$scene" 2>&1) ;;
	headless) out=$(BENCH_COUNT=$count timeout 600 "$player" --headless --frames $(( frames + 11 )) --size 640x960 "$here/games/$scene" 2>&1) ;;
	window) out=$(BENCH_COUNT=$count DISPLAY=$xdisplay timeout 600 "$player" --frames $(( frames + 11 )) --size 640x960 "$here/games/$scene" 2>&1) ;;
	before-headless) out=$(BENCH_COUNT=$count timeout 600 "$before" --headless --frames $(( frames + 11 )) --size 640x960 "$here/games/$scene" 2>&1) ;;
	before-window) out=$(BENCH_COUNT=$count DISPLAY=$xdisplay timeout 600 "$before" --frames $(( frames + 11 )) --size 640x960 "$here/games/$scene" 2>&1) ;;
	esac
	if grep -q "ERROR:" <<< "$out"; then
		grep -m 3 "ERROR:" <<< "$out" >&2
		echo failed
		return
	fi
	sed -n 's/^.*ms\/frame: \([0-9.]*\).*$/\1/p' <<< "$out" | tail -n1 | grep . || echo failed
}

median() {
	tr ' ' '\n' | grep -v '^$' | grep -v failed | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "failed"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
	awk -v a="$1" -v b="$2" 'BEGIN { if (a == "failed" || b == "failed" || b == 0) print "-"; else printf "%.2f", a / b }'
}

if [ -n "$before" ]; then
	printf '%-7s %7s %10s %10s %10s %9s %9s %10s %10s\n' scene objects "peer ms" "headless" "window" "hl/peer" "win/peer" "before hl" "before win"
else
	printf '%-7s %7s %10s %10s %10s %9s %9s\n' scene objects "peer ms" "headless" "window" "hl/peer" "win/peer"
fi
for scene in $scenes; do
	for count in $counts; do
		peer="" headless="" window="" beforeh="" beforew=""
		for _ in $(seq "$runs"); do
			peer+=" $(measure peer "$scene" "$count")"
			headless+=" $(measure headless "$scene" "$count")"
			window+=" $(measure window "$scene" "$count")"
			if [ -n "$before" ]; then
				beforeh+=" $(measure before-headless "$scene" "$count")"
				beforew+=" $(measure before-window "$scene" "$count")"
			fi
		done
		p=$(median <<< "$peer") h=$(median <<< "$headless") w=$(median <<< "$window")
		if [ -n "$before" ]; then
			printf '%-7s %7s %10s %10s %10s %9s %9s %10s %10s\n' "$scene" "$count" "$p" "$h" "$w" "$(ratio "$h" "$p")" "$(ratio "$w" "$p")" \
				"$(median <<< "$beforeh")" "$(median <<< "$beforew")"
		else
			printf '%-7s %7s %10s %10s %10s %9s %9s\n' "$scene" "$count" "$p" "$h" "$w" "$(ratio "$h" "$p")" "$(ratio "$w" "$p")"
		fi
	done
done
