#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix with `cmake --install` and runs the
# installed program's self-test and commands of the installed CLI; checks that
# the desktop, manual-page, completion and licence files are where a system
# looks for them, and that the menu entry and the metadata pass their checkers.
set -euo pipefail
build_dir=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install.log"
for f in bin/hearthbook bin/hearthbook-cli \
         share/applications/org.hearthbook.Hearthbook.desktop \
         share/icons/hicolor/128x128/apps/hearthbook.png \
         share/metainfo/org.hearthbook.Hearthbook.metainfo.xml \
         share/man/man1/hearthbook.1.gz share/man/man1/hearthbook-cli.1.gz \
         share/bash-completion/completions/hearthbook-cli \
         share/doc/hearthbook/copyright share/doc/hearthbook/changelog.gz; do
  [ -e "$work/prefix/$f" ] || { echo "missing from the install: $f"; exit 1; }
done
desktop-file-validate "$work/prefix/share/applications/org.hearthbook.Hearthbook.desktop"
appstreamcli validate --no-net --explain "$work/prefix/share/metainfo/org.hearthbook.Hearthbook.metainfo.xml"
# The manual pages are the programs' own help texts.
zgrep -qF 'merge\-categories' "$work/prefix/share/man/man1/hearthbook-cli.1.gz"
zgrep -q "selftest" "$work/prefix/share/man/man1/hearthbook.1.gz"

export HOME="$work/home" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
"$work/prefix/bin/hearthbook" --selftest | tee "$work/selftest.log"
grep -q "self-test OK" "$work/selftest.log"
"$work/prefix/bin/hearthbook-cli" accounts | tee "$work/cli.log"
grep -q "Current Account" "$work/cli.log"
# A PDF is written by the helper the CLI hands the command to, found under the prefix.
"$work/prefix/bin/hearthbook-cli" report income --pdf "$work/report.pdf"
head -c 5 "$work/report.pdf" | grep -q "%PDF-"
echo "installed program and CLI ran from the prefix alone"
