#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package made in the build folder given: lintian finds no
# error or warning, and the menu entry and the AppStream metadata inside the
# package pass their own checkers.
set -euo pipefail
build_dir=$1
deb=$(ls "$build_dir"/hearthbook_*.deb)
echo "Package: $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/"*.desktop
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/"*.metainfo.xml

# Errors and warnings fail the check; notes for information are shown only.
lintian --fail-on error,warning --display-level '>=info' "$deb"
echo "lintian, desktop-file-validate and appstreamcli validate: clean"
