#pragma once
// The whole ledger as a plain-text double-entry journal, the format that
// plain-text accounting tools read, so a household can move its books between
// those tools and Hearthbook.
//
// Accounts are named by side, kind and group ("Assets:Current account:Joint:
// Main Current"), categories become income and expense accounts under their
// parents, a transfer pair is one entry, a split row one posting per part, and
// opening balances one entry against "Equity:Opening Balances" on the day of
// the ledger's first transaction. Amounts are in the held frame (a liability's
// balance comes out negative, as double-entry books keep it), in GBP with two
// decimals. Void rows are left out.
#include <ostream>
#include <string>
#include <string_view>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

struct JournalCounts {
  std::int64_t entries = 0;
  std::int64_t postings = 0;
};

JournalCounts export_journal(Db& db, std::ostream& out);

// One journal account name component: no account separator, no run of
// blanks (two blanks end an account name), no control characters.
[[nodiscard]] std::string _journal_name_part(std::string_view text);
// Pence as "-1234.56 GBP".
[[nodiscard]] std::string _journal_amount(Pence pence);

}  // namespace hb::ledger
