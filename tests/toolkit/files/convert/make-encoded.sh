#!/bin/sh
# Writes the Spanish screen file as Windows editors save it, from the UTF-8
# one beside this script: Notepad's "ANSI" (windows-1252 on a Western
# Windows), its "Unicode" (UTF-16LE with its byte-order mark) and UTF-16BE. The files are
# committed; run this again only when the UTF-8 ones change.
set -eu
cd "$(dirname "$0")"
iconv -f UTF-8 -t WINDOWS-1252 spanish.utf8 > spanish.cp1252
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE spanish.utf8; } > spanish.utf16le
{ printf '\376\377'; iconv -f UTF-8 -t UTF-16BE spanish.utf8; } > spanish.utf16be
