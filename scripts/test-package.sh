#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it: its file list, its dependencies,
# lintian (no error), the desktop entry, the AppStream metainfo and the manual pages inside it.
#   bash scripts/test-package.sh [BUILD_DIR]     (default: build, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
fail() { echo "package test: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done
[ -x "$build/bin/tessarine-cli" ] || fail "no built tessarine-cli in $build (build first)"
# The manual pages and the completion are made by the build; bring them up to date.
cmake --build "$build" --target tessarine_helppages tessarine_package_files >/dev/null

version=$(sed -n 's/^project(Tessarine VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=$build/tessarine_${version}_${arch}.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
[ -f "$deb" ] || fail "cpack made no $deb"
echo "built $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort > "$work/files"

app_id=$(sed -n 's/^TESSARINE_APP_ID:STRING=//p' "$build/CMakeCache.txt")
expected=(
  /usr/bin/tessarine
  /usr/bin/tessarine-cli
  /usr/share/tessarine/help/help.txt
  /usr/share/tessarine/help/readme.txt
  /usr/share/tessarine/template/chapter.html
  /usr/share/tessarine/template/stylesheet.css
  /usr/share/tessarine/images/new.ico
  /usr/share/tessarine/images/start.png
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/icons/hicolor/256x256/apps/$app_id.png"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  /usr/share/man/man1/tessarine.1.gz
  /usr/share/man/man1/tessarine-cli.1.gz
  /usr/share/bash-completion/completions/tessarine-cli
  /usr/share/doc/tessarine/copyright
  /usr/share/doc/tessarine/changelog.gz
)
for f in "${expected[@]}"; do
  grep -qxF "$f" "$work/files" || fail "$f is not in the package"
done
# Nothing outside /usr, and nothing that a user's start would write.
if grep -vE '^/usr(/|$)|^/?$' "$work/files" | grep -q .; then
  fail "files outside /usr: $(grep -vE '^/usr(/|$)|^/?$' "$work/files" | tr '\n' ' ')"
fi
if grep -qE '\.db$|/download(/|$)' "$work/files"; then fail "the package holds databases or downloads"; fi
[ "$(ls "$work/root/usr/share/tessarine/images" | wc -l)" -ge 60 ] || fail "the images folder is incomplete"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libcurl4 libsqlite3-0 libgumbo1 fonts-noto-cjk; do
  case ", $depends," in *", $lib "*|*", $lib,"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
echo "depends: $depends"

# lintian: errors fail; warnings are shown.
lintian_out=$(lintian --no-tag-display-limit "$deb" 2>/dev/null || true)
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi

desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml"; fail "appstreamcli validate"; }
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$work/root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo does not launch the desktop entry"

# The manual page shows every command.
page=$(MANWIDTH=100 man -l "$work/root/usr/share/man/man1/tessarine-cli.1.gz" 2>/dev/null)
for command in $("$build/bin/tessarine-cli" --list-commands); do
  grep -qE "^ {3}$command\$" <<<"$page" || fail "man tessarine-cli does not show the command $command"
done
bash -n "$work/root/usr/share/bash-completion/completions/tessarine-cli" || fail "the completion is no bash script"

echo "package test: $(wc -l < "$work/files") entries, lintian without error, desktop entry and metainfo valid"
