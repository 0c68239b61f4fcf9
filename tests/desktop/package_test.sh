#!/usr/bin/env bash
# Makes the Debian package from the build (the same CPack run as the
# `package` target) and checks it as apt and dpkg would take it: the control
# fields, every file the package must hold and nothing beside /usr, the
# programs run from a scratch root with --version, dpkg installs it into a
# root of its own and removes it leaving nothing, the manual pages render
# without warnings and name every option of --help, the AppStream listing
# and the desktop entry validate, and lintian finds no error.
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
programs=(halvera halvera-export halvera-probe halvera-recinfo halvera-thumbnailer)

scratch=$(mktemp -d /tmp/halvera-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

arch=$(dpkg --print-architecture)
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack could not make the package" >&2; exit 1; }
deb=$scratch/out/halvera_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$scratch/out" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

# ---- Control fields. ----
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = halvera ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
[ -n "$depends" ] || fail "Depends is empty"
# Worked out from the programs' libraries, plus the font for the menus.
for library in libc6 libqt6widgets6 libavcodec59 libswscale6 libsdl2-2.0-0 fonts-wqy-microhei; do
  grep -qE "(^|[ ,|])$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"
# No maintainer scripts: Debian's triggers refresh the caches.
dpkg-deb -e "$deb" "$scratch/control"
for script in preinst postinst prerm postrm; do
  check "the package has no $script" test ! -e "$scratch/control/$script"
done

# ---- Contents. ----
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' >"$scratch/contents"
expected=(/usr/share/applications/halvera.desktop /usr/share/mime/packages/halvera.xml
          /usr/share/thumbnailers/halvera.thumbnailer /usr/share/metainfo/io.github.halvera.Halvera.metainfo.xml
          /usr/share/doc/halvera/copyright /usr/share/doc/halvera/changelog.gz)
for program in "${programs[@]}"; do
  expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
done
for size in 16 32 48 64 128; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/halvera.png")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" "$scratch/contents" || fail "the package lacks $file"
done
grep -v -e '^/usr/' -e '^/usr$' -e '^/$' -e '^$' "$scratch/contents" | sed 's/^/outside \/usr: /' >&2 \
  && fail "the package holds files outside /usr"
check "the recording maker stays out of the package" bash -c "! grep -q 'bin/halvera-recmaker' '$scratch/contents'"
check "no cache of the MIME database in the package" bash -c "! grep -q 'mime/mime.cache\|mimeinfo.cache\|icon-theme.cache' '$scratch/contents'"

# ---- Unpacked into a scratch root, the programs run from there. ----
root=$scratch/root
dpkg -x "$deb" "$root"
for program in "${programs[@]}"; do
  if ldd "$root/usr/bin/$program" | grep -q 'not found'; then fail "$program misses libraries"; fi
  said=$(env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$scratch" "$program" --version 2>&1) \
    || fail "$program --version failed"
  [ "$said" = "$program $version" ] || fail "$program --version said '$said'"
  readelf -S "$root/usr/bin/$program" | grep -q '\.debug_info' && fail "$program is not stripped"
done

# ---- Installed by dpkg into a root of its own and removed again: the
# package installs cleanly and leaves nothing behind. ----
dpkg_root=$scratch/dpkg-root
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates" "$dpkg_root/var/lib/dpkg/triggers"
touch "$dpkg_root/var/lib/dpkg/status"
dpkg_in_root() { dpkg --root="$dpkg_root" --force-script-chrootless --log=/dev/null "$@"; }
# The libraries it depends on live on the machine, not in the scratch root.
dpkg_in_root --force-depends -i "$deb" >"$scratch/dpkg-install.log" 2>&1 \
  || { cat "$scratch/dpkg-install.log" >&2; fail "dpkg cannot install the package"; }
[ "$(dpkg-query --root="$dpkg_root" -W -f='${Status}' halvera 2>/dev/null)" = "install ok installed" ] \
  || fail "dpkg does not list the package as installed"
for file in "${expected[@]}"; do
  [ -e "$dpkg_root$file" ] || fail "dpkg did not install $file"
done
dpkg_in_root -r halvera >"$scratch/dpkg-remove.log" 2>&1 \
  || { cat "$scratch/dpkg-remove.log" >&2; fail "dpkg cannot remove the package"; }
left=$(find "$dpkg_root" -mindepth 1 -not -path "$dpkg_root/var" -not -path "$dpkg_root/var/*")
[ -z "$left" ] || fail "removing the package leaves: $left"
[ -z "$(dpkg-query --root="$dpkg_root" -W -f='${Status}' halvera 2>/dev/null | grep -v not-installed)" ] \
  || fail "dpkg still knows the removed package: $(dpkg-query --root="$dpkg_root" -W -f='${Status}' halvera)"

# ---- The manual pages. ----
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || continue
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  text=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
  grep -qE "^Halvera $version[[:space:]]" <<<"$text" || fail "$program.1 is not the page of version $version"
  grep -q '^SYNOPSIS' <<<"$text" || fail "$program.1 has no synopsis"
  grep -q '^EXIT STATUS' <<<"$text" || fail "$program.1 has no exit status"
  grep -q '^EXAMPLES' <<<"$text" || fail "$program.1 has no examples"
  # Every option the program's --help lists is in its page.
  options=$("$root/usr/bin/$program" --help | grep -oE '(^|[^[:alnum:]_-])--?[a-z][a-z0-9-]*' \
              | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u)
  [ -n "$options" ] || fail "$program --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[^[:alnum:]_-])$option([^[:alnum:]_-]|$)" <<<"$text" || fail "$program.1 does not name $option"
  done
done
# The player's page lists the window's keys.
player_page=$(LC_ALL=C MANWIDTH=80 man -l "$root/usr/share/man/man1/halvera.1.gz" 2>/dev/null | col -b)
for key in Ctrl+O Ctrl+P Space Ctrl+S Ctrl+L Ctrl+Enter Ctrl+T Ctrl+A; do
  grep -qF "$key" <<<"$player_page" || fail "halvera.1 does not name the key $key"
done

# ---- The listing and the desktop entry. ----
check "appstreamcli validate" appstreamcli validate --no-net \
  "$root/usr/share/metainfo/io.github.halvera.Halvera.metainfo.xml"
check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/halvera.desktop"
grep -qF '<launchable type="desktop-id">halvera.desktop</launchable>' \
  "$root/usr/share/metainfo/io.github.halvera.Halvera.metainfo.xml" || fail "the listing does not launch halvera.desktop"
grep -qF "<release version=\"$version\"" "$root/usr/share/metainfo/io.github.halvera.Halvera.metainfo.xml" \
  || fail "the listing has no release $version"
zcat "$root/usr/share/doc/halvera/changelog.gz" | head -n1 | grep -qF "halvera ($version)" \
  || fail "the changelog does not start with version $version"

# ---- lintian: no error (each warning left is one considered). ----
if lintian --allow-root --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then :; fi
cat "$scratch/lintian.log"
if grep -q '^E:' "$scratch/lintian.log"; then fail "lintian reports errors"; fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed: $(basename "$deb")"
