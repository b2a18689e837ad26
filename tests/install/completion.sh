#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of hearthbook-cli, run as bash runs it: commands,
# options, and account and category names (blanks and quotes escaped) read
# from the ledger named on the command line being completed.
set -euo pipefail
build_dir=$1
source_dir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$build_dir/hearthbook-cli" "$work/bin/hearthbook-cli"
export PATH="$work/bin:$PATH" HOME="$work/home" XDG_DATA_HOME="$work/data"
ledger="$work/my ledger.db"
hearthbook-cli --ledger "$ledger" --create add-account "Joint Saver" --kind savings > /dev/null
hearthbook-cli --ledger "$ledger" add-account "Bob's \"Rainy\" Fund" --kind savings > /dev/null

# shellcheck source=/dev/null
source "$source_dir/packaging/hearthbook-cli.bash-completion"

failures=0
# complete WORDS... : the words of the line, the last one being completed.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hearthbook_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
  local what=$1 expected=$2 got=$3
  if [[ "$got" != "$expected" ]]; then
    echo "FAIL: $what"
    echo "  expected: $(printf '%q' "$expected")"
    echo "  got:      $(printf '%q' "$got")"
    failures=$((failures + 1))
  fi
}

expect "command words" "$(printf '%s\n' merge-categories)" "$(complete_line hearthbook-cli mer)"
expect "global options" "$(printf '%s\n' --create --csv)" "$(complete_line hearthbook-cli --c)"
expect "a command's options" "$(printf '%s\n' --unreconciled)" \
  "$(complete_line hearthbook-cli register Cur --unr)"
expect "account names from the ledger given" "$(printf '%s\n' 'Joint\ Saver')" \
  "$(complete_line hearthbook-cli --ledger "$ledger" register Joi)"
expect "an account name with quotes" "$(printf '%q\n' "Bob's \"Rainy\" Fund")" \
  "$(complete_line hearthbook-cli --ledger "$ledger" add Bo)"
expect "the account of an option" "$(printf '%s\n' 'Joint\ Saver')" \
  "$(complete_line hearthbook-cli --ledger "$ledger" add-schedule monthly Current -5 --to Jo)"
expect "both legs of a transfer" "$(printf '%s\n' 'Joint\ Saver')" \
  "$(complete_line hearthbook-cli --ledger "$ledger" transfer 'Current Account' Jo)"
expect "category names" "$(printf '%s\n' Groceries)" \
  "$(complete_line hearthbook-cli --ledger "$ledger" merge-categories Gro)"
expect "the category of an option" "$(printf '%s\n' Groceries)" \
  "$(complete_line hearthbook-cli --ledger "$ledger" add Current 2026-01-01 -5 --category Gro)"
expect "a date is not a name" "" "$(complete_line hearthbook-cli --ledger "$ledger" add Current 2026)"

if ((failures)); then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "completion: every case passed"
