#!/usr/bin/env bash
# Checks what `cmake --install` and `cpack -G DEB` make of a configured and built tree:
#   - building the program's target alone makes all that an install takes;
#   - installs into a staging directory (DESTDIR) and compares the files with the expected
#     list; the icons have the sizes their directories name; the desktop entry passes
#     desktop-file-validate and the AppStream data `appstreamcli validate --no-net`, and they
#     name the program, icon and desktop entry that are installed; the AppStream release is the
#     program's version and its licence the one of LICENSE; the X screensaver's configuration
#     is well-formed;
#   - builds the Debian package and checks its control fields (dependencies found by
#     dpkg-shlibdeps), its file list, its copyright file, lintian (no error or warning), and
#     that the program unpacked from it plays a whole headless run, makes a video and opens a
#     window.
#   scripts/check-packaging.sh [BUILD_DIR]     BUILD_DIR: the build tree (default build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream lintian:lintian \
  dpkg-shlibdeps:dpkg-dev file:file xmllint:libxml2-utils cpack:cmake; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "${tool%%:*} is missing (apt-get install ${tool#*:})" >&2; exit 1; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

id=org.vortexdemo.vortex
version="$("$build/vortex" --version)"
version="${version#vortex }"
icon_sizes=(16 22 24 32 48 64 128 256 512)
expected_files() {  # the files every install has, then those of $1 (plain or deb)
  echo usr/bin/vortex
  echo "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vortex/vortex-video.so"
  echo "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vortex/vortex-window.so"
  echo usr/share/man/man6/vortex.6.gz
  echo "usr/share/applications/$id.desktop"
  echo "usr/share/metainfo/$id.metainfo.xml"
  echo usr/share/xscreensaver/config/vortex.xml
  for size in "${icon_sizes[@]}"; do echo "usr/share/icons/hicolor/${size}x$size/apps/$id.png"; done
  if [[ "$1" == plain ]]; then
    echo usr/share/doc/vortex/LICENSE
  else
    echo usr/share/doc/vortex/copyright
    echo usr/share/doc/vortex/changelog.gz
  fi
}
check_file_list() {  # $1: plain or deb, $2: the files found, one a line
  if ! diff <(expected_files "$1" | sort) <(sort <<<"$2") >"$scratch/diff"; then
    fail "the $1 install differs from the expected files (< expected, > found):"
    cat "$scratch/diff" >&2
  fi
}

echo "-- building the program alone (as play.sh does) builds all that an install takes"
mv "$build/vortex.6.gz" "$scratch/vortex.6.gz"
cmake --build "$build" --target vortex >/dev/null
if [[ ! -f "$build/vortex.6.gz" ]]; then
  fail "building the program's target did not build the manual page"
  mv "$scratch/vortex.6.gz" "$build/vortex.6.gz"
fi

echo "-- cmake --install into a staging directory"
stage="$scratch/stage dir"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
check_file_list plain "$(cd "$stage" && find . -type f | sed 's|^\./||')"
for size in "${icon_sizes[@]}"; do
  icon="$stage/usr/share/icons/hicolor/${size}x$size/apps/$id.png"
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "icon ${size}x$size: $(file -b "$icon")"
done
desktop="$stage/usr/share/applications/$id.desktop"
metainfo="$stage/usr/share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate $id.desktop"
appstreamcli validate --no-net --strict "$metainfo" >"$scratch/appstream" 2>&1 ||
  { cat "$scratch/appstream" >&2; fail "appstreamcli validate $id.metainfo.xml"; }
# vortex, its screenshots in the user's pictures folder (else the home directory).
grep -q '^Exec=sh -c .*xdg-user-dir PICTURES.*exec vortex --screenshot-dir ' "$desktop" ||
  fail "the desktop entry does not start vortex with its screenshots in the pictures folder"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream data does not launch $id.desktop"
newest_release="$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)"
[[ "$newest_release" == "$version" ]] ||
  fail "the AppStream data's newest release is $newest_release, the program is $version"
# LICENSE names its licence in its first line; AppStream and Debian use the SPDX name.
[[ "$(head -1 "$root/LICENSE")" == "MIT License" ]] || fail "LICENSE is not the MIT licence"
grep -q "<project_license>MIT</project_license>" "$metainfo" ||
  fail "the AppStream data does not give the MIT licence"
screensaver="$stage/usr/share/xscreensaver/config/vortex.xml"
xmllint --noout "$screensaver" || fail "the X screensaver's configuration is no well-formed XML"
grep -q '<screensaver name="vortex" ' "$screensaver" ||
  fail "the X screensaver's configuration does not name vortex"
"$stage/usr/bin/vortex" --version | grep -qx "vortex $version" || fail "the installed vortex"
zcat "$stage/usr/share/man/man6/vortex.6.gz" | grep -q '^\.TH VORTEX 6 ' ||
  fail "the installed manual page"

echo "-- cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack" 2>&1 ||
  { cat "$scratch/cpack" >&2; fail "cpack"; }
deb="$scratch/package/vortex_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]]; then
  fail "no package $(basename "$deb")"
else
  field() { dpkg-deb -f "$deb" "$1"; }
  [[ "$(field Package)" == vortex ]] || fail "Package: $(field Package)"
  [[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
  # The libraries the binary links, as dpkg-shlibdeps finds them (the GIF is coded without
  # giflib, which only the tests use).
  for library in libc6 libstdc++6 libsdl2-2.0-0 libx11-6 libpng16-16 libdeflate0 libavcodec59 \
    libavformat59 libavutil57; do
    field Depends | tr ',' '
' | sed 's/ *(.*)//; s/^ *//' | grep -qxF "$library" ||
      fail "Depends has no $library: $(field Depends)"
  done
  [[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "Maintainer, Description"
  check_file_list deb "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||')"
  unpacked="$scratch/unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  grep -q "^License: MIT$" "$unpacked/usr/share/doc/vortex/copyright" ||
    fail "the package's copyright file does not give the MIT licence"
  file "$unpacked/usr/bin/vortex" | grep -q ", stripped" || fail "the packaged program is not stripped"
  summary="$("$unpacked/usr/bin/vortex" --headless)" || fail "the packaged vortex --headless"
  # The video module, found where the package puts it: a lossless video of one frame a second.
  "$unpacked/usr/bin/vortex" --video "$scratch/run.mkv" --export-size 320x200 \
    --video-fps 1 2>"$scratch/video" >/dev/null || { cat "$scratch/video" >&2; fail "the packaged vortex --video"; }
  # The window module, found there too: the run's last ticks on SDL's dummy display.
  SDL_VIDEODRIVER=dummy "$unpacked/usr/bin/vortex" --start-at tick:1880 2>"$scratch/window" ||
    { cat "$scratch/window" >&2; fail "the packaged vortex in a window"; }
  [[ "$summary" == "headless run: 2079 waits, 1887 ticks, 103.64 s" ]] ||
    fail "the packaged vortex --headless printed '$summary'"
  if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1; then
    cat "$scratch/lintian" >&2
    fail "lintian"
  fi
fi

if ((failures)); then
  echo "packaging checks: $failures FAILED" >&2
  exit 1
fi
echo "packaging checks passed: $(basename "$deb")"
