#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, hides the
# source tree's migrations, and runs the installed program's self-test and a
# command of the installed CLI, so both must find everything under the prefix.
set -euo pipefail
build_dir=$1
source_dir=$2

work=$(mktemp -d)
hidden="$source_dir/migrations.hidden-by-install-test"
restore() {
  if [ -d "$hidden" ]; then mv "$hidden" "$source_dir/migrations"; fi
  rm -rf "$work"
}
trap restore EXIT

cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install.log"
for f in bin/hearthbook bin/hearthbook-cli share/hearthbook/migrations/0001_init.sql \
         share/hearthbook/hearthbook.png share/hearthbook/example.csv \
         share/applications/hearthbook.desktop share/icons/hicolor/128x128/apps/hearthbook.png \
         share/metainfo/hearthbook.metainfo.xml; do
  [ -e "$work/prefix/$f" ] || { echo "missing from the install: $f"; exit 1; }
done

mv "$source_dir/migrations" "$hidden"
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
