#!/usr/bin/env bash
# Installs the build into a scratch folder, as a package build does (prefix
# /usr, DESTDIR) and as a user does (a prefix of their own), and checks the
# install as the desktop uses it: the desktop entry validates, the MIME type
# recognises a recording by name and by content, the desktop entry is the
# recording's handler, the thumbnailer entry works, and the installed
# programs run with neither the build nor the source tree in reach.
# usage: install_test.sh BUILD_DIR SOURCE_DIR RECORDING.ifv VERSION "PROGRAM..."
set -euo pipefail
build=$1 source=$2 recording=$3 version=$4 programs=$5

scratch=$(mktemp -d /tmp/halvera-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

# ---- A staged install, prefix /usr. ----
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$scratch/install.log"
share=$stage/usr/share
for program in $programs; do
  check "$program is installed and executable" test -x "$stage/usr/bin/$program"
done
for program in halvera halvera-thumbnailer; do
  [[ " $programs " == *" $program "* ]] || fail "$program is not among the installed programs"
done
check "the recording maker is not installed" test ! -e "$stage/usr/bin/halvera-recmaker"
check "desktop entry" test -f "$share/applications/halvera.desktop"
check "MIME package" test -f "$share/mime/packages/halvera.xml"
check "thumbnailer entry" test -f "$share/thumbnailers/halvera.thumbnailer"
check "AppStream listing" test -f "$share/metainfo/io.github.halvera.Halvera.metainfo.xml"
for program in $programs; do
  check "manual page of $program" test -f "$share/man/man1/$program.1.gz"
done
check "a staged install leaves the MIME cache to the package" test ! -e "$share/mime/mime.cache"
for size in 16 32 48 64 128; do
  icon=$share/icons/hicolor/${size}x${size}/apps/halvera.png
  if [ -f "$icon" ]; then
    [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] || fail "icon $size is no ${size}x${size} PNG"
    # The drawing covers part of the square and leaves the corners clear.
    [ "$(identify -format '%[fx:p{0,0}.a]' "$icon")" = 0 ] || fail "icon $size has no clear corner"
    [ "$(identify -format '%[fx:p{w/2,h/2}.a]' "$icon")" = 1 ] || fail "icon $size has no opaque middle"
  else
    fail "icon $size is missing"
  fi
done

# The desktop entry.
entry=$share/applications/halvera.desktop
check "desktop-file-validate" desktop-file-validate "$entry"
for line in 'Exec=halvera %f' 'GenericName=Video Player' 'Icon=halvera' 'Categories=AudioVideo;Video;Player;' \
            'MimeType=video/x-ifv;'; do
  grep -qxF "$line" "$entry" || fail "desktop entry lacks: $line"
done
grep -q '^Comment=' "$entry" || fail "desktop entry lacks an English comment"
grep -q '^Comment\[zh_CN\]=' "$entry" || fail "desktop entry lacks a Chinese comment"

# The MIME type, by name and by content, seen through shared-mime-info as
# the desktop sees it (GLib's lookup behind xdg-mime). A file that is no
# recording is not taken for one, even when its header is nearly right.
XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
mkdir -p "$scratch/files" "$scratch/home"
cp "$recording" "$scratch/files/recording.ifv"
cp "$recording" "$scratch/files/recording.bin"
cp "$recording" "$scratch/files/recording"
head -c 4096 /dev/urandom >"$scratch/files/noise.bin"
{ head -c 16 "$recording"; printf '\x45\x00\x00\x00'; head -c 4116 "$recording" | tail -c +21; } >"$scratch/files/wrong-size.bin"
query() {
  env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$share:/usr/share" GIO_USE_VFS=local \
    xdg-mime query "$@"
}
for name in recording.ifv recording.bin recording; do
  type=$(query filetype "$scratch/files/$name")
  [ "$type" = video/x-ifv ] || fail "$name is taken for '$type', not video/x-ifv"
done
for name in noise.bin wrong-size.bin; do
  type=$(query filetype "$scratch/files/$name")
  [ "$type" != video/x-ifv ] || fail "$name is taken for a recording"
done
update-desktop-database "$share/applications"
handler=$(env XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$share:/usr/share" XDG_CONFIG_HOME="$scratch/home" \
            XDG_CONFIG_DIRS="$scratch/home" xdg-mime query default video/x-ifv)
[ "$handler" = halvera.desktop ] || fail "recordings open with '$handler', not halvera.desktop"

# Nothing installed reaches back into the build or source tree.
for program in "$stage"/usr/bin/*; do
  if readelf -d "$program" | grep -E 'RPATH|RUNPATH' | grep -qF -e "$build" -e "$source"; then
    fail "$(basename "$program") has a run path into the build or source tree"
  fi
  libraries=$(ldd "$program")
  if grep -q 'not found' <<<"$libraries"; then fail "$(basename "$program") misses libraries"; fi
  if grep -qF -e "$build" -e "$source" <<<"$libraries"; then fail "$(basename "$program") loads from the build tree"; fi
done

# The installed programs at work, with the build and source trees hidden
# where mount namespaces allow it, and a bare environment in any case.
thumbnailer_exec=$(sed -n 's/^Exec=//p' "$share/thumbnailers/halvera.thumbnailer")
thumbnailer_exec=${thumbnailer_exec//%s/256}
thumbnailer_exec=${thumbnailer_exec//%i/$scratch/files/recording.bin}
thumbnailer_exec=${thumbnailer_exec//%o/$scratch/thumbnail.png}
cat >"$scratch/run-installed.sh" <<SCRIPT
set -eu
cd "$scratch"
PATH=$stage/usr/bin:/usr/bin:/bin
halvera --version >"$scratch/version.txt"
halvera --help >"$scratch/help.txt"
$thumbnailer_exec
SCRIPT
run_installed() { env -i HOME="$scratch/home" ASAN_OPTIONS="${ASAN_OPTIONS:-}" bash "$scratch/run-installed.sh"; }
if unshare --mount true 2>/dev/null; then
  unshare --mount bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && env -i "$@"' \
    _ "$build" "$source" HOME="$scratch/home" ASAN_OPTIONS="${ASAN_OPTIONS:-}" bash "$scratch/run-installed.sh" \
    || fail "the installed programs fail with the build and source trees hidden"
  echo "the installed programs ran with the build and source trees hidden"
else
  echo "note: no mount namespace here; the installed programs run with the trees in place" >&2
  run_installed || fail "the installed programs fail"
fi
[ "$(cat "$scratch/version.txt" 2>/dev/null)" = "halvera $version" ] || fail "installed halvera --version said '$(cat "$scratch/version.txt" 2>/dev/null)'"
grep -q '^usage: halvera' "$scratch/help.txt" 2>/dev/null || fail "installed halvera --help shows no usage"
if [ -f "$scratch/thumbnail.png" ]; then
  [ "$(identify -format '%m %wx%h' "$scratch/thumbnail.png")" = "PNG 256x209" ] || fail "the thumbnail is no 256x209 PNG"
else
  fail "the thumbnailer entry wrote no thumbnail"
fi

# ---- A user's own prefix: the install refreshes the caches there. ----
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install-prefix.log"
check "a direct install builds the MIME cache" test -f "$prefix/share/mime/mime.cache"
check "a direct install builds the desktop entry cache" test -f "$prefix/share/applications/mimeinfo.cache"
type=$(env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$prefix/share:/usr/share" \
         GIO_USE_VFS=local xdg-mime query filetype "$scratch/files/recording.bin")
[ "$type" = video/x-ifv ] || fail "after a direct install recording.bin is taken for '$type'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install checks passed"
