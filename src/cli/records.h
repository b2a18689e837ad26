#pragma once
// The ledger's records as JSON objects, with the field names the records
// themselves carry: amounts as integer pence, dates as YYYY-MM-DD text,
// flags as true/false, absent values as null.
#include "cli/json.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/budgets.h"
#include "ledger/transactions.h"

namespace hb::cli {

void write_account_fields(json::Writer& w, const ledger::Account& a);
void write_home_row(json::Writer& w, const ledger::HomeRow& row);
void write_totals(json::Writer& w, const ledger::Totals& t);
void write_transaction(json::Writer& w, const ledger::Transaction& t);
void write_register_row(json::Writer& w, const ledger::RegisterRow& r);
void write_budget_row(json::Writer& w, const ledger::BudgetRow& b);
void write_backup_entry(json::Writer& w, const ledger::BackupEntry& e);

// "YYYY-MM-DD HH:MM:SS" of a snapshot's local time, or empty when its name
// holds no real time.
[[nodiscard]] std::string backup_when(const ledger::BackupEntry& e);

}  // namespace hb::cli
