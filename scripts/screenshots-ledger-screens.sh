#!/usr/bin/env bash
# Renders the Register, Transactions and Transfers screens and the transaction
# and reconcile dialogs offscreen to PNG files, for looking at them.
#   scripts/screenshots-ledger-screens.sh [build folder] [output folder]
set -euo pipefail

build=${1:-build}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

# A fresh ledger with the starter chart, then a few rows on its first account.
"$build/hearthbook" --selftest > /dev/null
db="$XDG_DATA_HOME/hearthbook/hearthbook.db"
sqlite3 "$db" <<'SQL'
INSERT INTO payees (name) VALUES ('Tesco'), ('Acme Ltd'), ('British Gas');
UPDATE accounts SET opening_balance_pence = 125000 WHERE id = 2;
INSERT INTO transactions (account_id, date, amount_pence, payee_id, category_id, memo, status, cleared) VALUES
  (2, '2026-11-28', 250000, (SELECT id FROM payees WHERE name = 'Acme Ltd'),
   (SELECT id FROM categories WHERE name = 'Salary'), 'November pay', 'normal', 1),
  (2, '2026-12-01', -4599, (SELECT id FROM payees WHERE name = 'Tesco'),
   (SELECT id FROM categories WHERE name = 'Groceries'), 'weekly shop', 'normal', 1),
  (2, '2026-12-03', -8950, (SELECT id FROM payees WHERE name = 'British Gas'),
   (SELECT id FROM categories WHERE name = 'Utilities'), NULL, 'normal', 0),
  (2, '2026-12-05', -1200, NULL, NULL, 'coffee beans', 'void', 0);
SQL

for screen in REGISTER TRANSACTIONS TRANSFERS; do
  "$build/hearthbook" --screen="$screen" --screenshot="$out/$screen.png" > /dev/null
done

# The dialogs, as their tests leave them.
HB_SCREENSHOT_DIR="$out" "$build/ui_test_transaction_dialog" > /dev/null
HB_SCREENSHOT_DIR="$out" "$build/ui_test_reconcile_dialog" > /dev/null
echo "screenshots in $out"
