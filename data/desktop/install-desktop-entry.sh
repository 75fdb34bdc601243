#!/usr/bin/env bash
# Adds Tessarine to the application menu of the current user: writes
# ~/.local/share/applications/tessarine.desktop pointing at the program folder this script lies in.
# Run it again after moving the folder; `--remove` takes the entry away again.
set -euo pipefail
folder=$(cd "$(dirname "$0")" && pwd)
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
entry=$apps/tessarine.desktop
if [ "${1:-}" = "--remove" ]; then
  rm -f "$entry"
  echo "已删除 $entry"
  exit 0
fi
if [ ! -x "$folder/tessarine" ]; then
  echo "找不到 $folder/tessarine：请在程序文件夹中运行本脚本" >&2
  exit 1
fi
mkdir -p "$apps"
# Exec needs the folder quoted; a double quote, backslash, backtick or dollar in the path would need
# escaping that launchers disagree on, so such folders are refused.
case "$folder" in
  *[\"\\\`\$]*) echo "程序文件夹的路径含有 \" \\ \` 或 \$，无法写入桌面项：$folder" >&2; exit 1 ;;
esac
tmp=$(mktemp "$apps/.tessarine.desktop.XXXXXX")
cat > "$tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Version=1.0
Name=Tessarine
Name[zh_CN]=Tessarine 小说下载器
GenericName=Novel Downloader
GenericName[zh_CN]=网络小说下载器
Comment=Download serialised novels chapter by chapter by per-site rules
Comment[zh_CN]=按每个网站的规则逐章下载网络连载小说，保存为文本、ZIP 或 EPUB
Exec="$folder/tessarine"
Path=$folder
Icon=$folder/tessarine.png
Terminal=false
Categories=Network;Utility;
Keywords=novel;epub;download;小说;下载;
StartupNotify=true
DESKTOP
chmod 644 "$tmp"
mv "$tmp" "$entry"
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$apps" >/dev/null 2>&1 || true
echo "已添加到应用程序菜单：$entry"
