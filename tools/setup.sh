#!/usr/bin/env bash
# Installs what the engine needs from Debian's packages and fetches the
# sources built in-tree (Lua 5.1, Box2D) into third_party/. Idempotent:
# a second run only checks. Needs root (or sudo) for apt-get.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
third="$here/third_party"
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev clang patch
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  lua-lpeg-dev lua-filesystem-dev lua-socket-dev lua-bitop-dev lua-sec-dev lua-dkjson
  lua5.1
  libsdl2-dev libv4l-dev libgtk-3-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri mesa-utils
  libopenal-dev libsndfile1-dev libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev
  sox libsox-fmt-all ffmpeg
  libcairo2-dev
  libgif-dev libtiff-dev libwebp-dev libheif-dev libheif-examples
  libpng-dev libjpeg-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-dejavu-core fonts-wqy-microhei fonts-symbola
  fonts-noto-ui-core fonts-sil-abyssinica fonts-noto-color-emoji fonts-urw-base35 fonts-liberation2
  libcurl4-openssl-dev libplist-dev libsqlite3-dev libssl-dev libicu-dev xdg-utils
  openssl locales
  xvfb xdotool imagemagick libx11-dev
  libwebkit2gtk-4.1-dev
  unicode-data lua5.3 python3 openssl ca-certificates
  iproute2 util-linux
  libnotify-dev libunwind-dev dbus-daemon dunst python3-dbus python3-gi sqlite3
  libpulse-dev pulseaudio pulseaudio-utils
  libglib2.0-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# apt-get source needs deb-src entries: derive them from the machine's own
# deb entries (same URIs, suites and keys, type changed).
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null; then
    return 1
  fi
  local out=/etc/apt/sources.list.d/zolvin-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$out.sources" >/dev/null
  fi
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' | $SUDO tee "$out.list" >/dev/null || true
  fi
  return 0
}

need_update=0
[ ${#missing[@]} -eq 0 ] || need_update=1
if [ ! -d "$third/lua-5.1.5" ] || [ ! -d "$third/box2d-2.4.1" ]; then
  ensure_deb_src && need_update=1 || true
fi
if [ $need_update = 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

fetch_source() { # package dir
  local pkg=$1 dir=$2
  [ -d "$third/$dir" ] && return 0
  mkdir -p "$third/.fetch"
  (cd "$third/.fetch" && rm -rf ./* && apt-get source -qq "$pkg" >/dev/null 2>&1 || apt-get source "$pkg")
  local src
  src=$(find "$third/.fetch" -maxdepth 1 -mindepth 1 -type d | head -1)
  [ -n "$src" ] || { echo "setup: apt-get source $pkg gave nothing" >&2; exit 1; }
  mv "$src" "$third/$dir"
  rm -rf "$third/.fetch"
}

fetch_source lua5.1 lua-5.1.5
fetch_source box2d box2d-2.4.1

# Unicode 7.0's categories, properties and case folding (npm's unicode-7.0.0,
# only its code-point lists): the utf8 library's tables are made from them
# by tools/utf8-tables.py, and its tests check the tables against them.
fetch_unicode7() {
  local dir="$third/unicode-7.0.0"
  [ -f "$dir/package.json" ] && return 0
  command -v npm >/dev/null || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm >/dev/null
  local tmp
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent unicode-7.0.0@0.7.5 >/dev/null)
  mkdir -p "$dir"
  tar -xzf "$tmp"/unicode-7.0.0-0.7.5.tgz -C "$dir" --strip-components=1 --wildcards \
    'package/package.json' 'package/General_Category/*/code-points.js' \
    'package/Binary_Property/*/code-points.js' 'package/Case_Folding/*/code-points.js'
  rm -rf "$tmp"
}
fetch_unicode7

# GNU FreeFont's serif face, which holds Latin letters together with
# Devanagari, Bengali and Tamil: the text layout's tests draw with it as a
# game's own font that mixes scripts. Unpacked into third_party/, not
# installed, so that it never joins the fonts the system font's text falls
# back to.
fetch_mixed_script_font() {
  local dir="$third/freefont"
  [ -f "$dir/FreeSerif.ttf" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  if ! (cd "$tmp" && apt-get download -qq fonts-freefont-ttf >/dev/null 2>&1); then
    $SUDO apt-get update -qq
    (cd "$tmp" && apt-get download -qq fonts-freefont-ttf >/dev/null)
  fi
  dpkg-deb -x "$tmp"/fonts-freefont-ttf_*.deb "$tmp/unpacked"
  mkdir -p "$dir"
  cp "$tmp/unpacked/usr/share/fonts/truetype/freefont/FreeSerif.ttf" "$dir/"
  rm -rf "$tmp"
}
fetch_mixed_script_font
echo "setup: done"
