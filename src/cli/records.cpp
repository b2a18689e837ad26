/*
 * Writes ledger records as JSON through a json::Writer. Every writer except write_account_fields
 * opens and closes its own object. write_account_fields only adds fields to an object the caller
 * already has open, so write_home_row can put an account's fields and its balances in one object.
 * backup_when turns a snapshot's parsed time into text, and write_backup_entry uses that text for
 * its "when" field.
 */
#include "cli/records.h"

#include <cstdio>

namespace hb::cli {

void write_account_fields(json::Writer& w, const ledger::Account& a) {
  w.field("id", a.id)
      .field("name", a.name)
      .field("kind", a.kind)
      .field("kind_label", ledger::kind_label(a.kind))
      .field("group_name", a.group_name)
      .field("is_liability", a.is_liability)
      .field("opening_balance_pence", a.opening_balance_pence)
      .field("colour", a.colour)
      .field("archived", a.archived)
      .field("created_at", a.created_at)
      .field("updated_at", a.updated_at);
}

void write_home_row(json::Writer& w, const ledger::HomeRow& row) {
  w.begin_object();
  // The account's fields go into the object just opened, and the balance fields are added to that
  // same object before it is closed.
  write_account_fields(w, row);
  w.field("balance_pence", row.balance_pence).field("held_pence", row.held_pence);
  w.end_object();
}

void write_totals(json::Writer& w, const ledger::Totals& t) {
  w.begin_object()
      .field("assets", t.assets)
      .field("owed", t.owed)
      .field("liabilities", t.liabilities)
      .field("net", t.net)
      .end_object();
}

void write_transaction(json::Writer& w, const ledger::Transaction& t) {
  w.begin_object()
      .field("id", t.id)
      .field("account_id", t.account_id)
      .field("date", t.date)
      .field("amount_pence", t.amount_pence)
      .field("payee_id", t.payee_id)
      .field("category_id", t.category_id)
      .field("memo", t.memo)
      .field("transfer_id", t.transfer_id)
      .field("status", t.status)
      .field("cleared", t.cleared)
      .field("import_id", t.import_id)
      .field("created_at", t.created_at)
      .field("updated_at", t.updated_at)
      .end_object();
}

void write_register_row(json::Writer& w, const ledger::RegisterRow& r) {
  w.begin_object()
      .field("id", r.id)
      .field("date", r.date)
      .field("amount_pence", r.amount_pence)
      .field("status", r.status)
      .field("cleared", r.cleared)
      .field("transfer_id", r.transfer_id)
      .field("payee_id", r.payee_id)
      .field("category_id", r.category_id)
      .field("memo", r.memo)
      .field("payee_name", r.payee_name)
      .field("category_name", r.category_name)
      .field("running_balance_pence", r.running_balance_pence)
      .end_object();
}

void write_budget_row(json::Writer& w, const ledger::BudgetRow& b) {
  w.begin_object()
      .field("id", b.id)
      .field("category_id", b.category_id)
      .field("category", b.category)
      .field("kind", b.kind)
      .field("period", b.period)
      .field("limit_pence", b.limit_pence)
      .field("is_annual", b.is_annual)
      .end_object();
}

std::string backup_when(const ledger::BackupEntry& e) {
  // A snapshot with no parsed time gives empty text here. write_backup_entry checks e.when itself
  // and writes null in that case.
  if (!e.when) return "";
  // The format gives 19 characters when every field fits its width. Wider values make snprintf cut
  // the text short, and it never writes past the 32 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", e.when->date.year, e.when->date.month,
                e.when->date.day, e.when->hour, e.when->minute, e.when->second);
  return text;
}

void write_backup_entry(json::Writer& w, const ledger::BackupEntry& e) {
  w.begin_object()
      .field("path", e.path.string())
      .field("name", e.name)
      .field("stamp", e.stamp)
      .field("label", e.label)
      .field("seq", static_cast<std::int64_t>(e.seq));
  // An absent time is written as JSON null, not as the empty string backup_when would return.
  if (e.when) {
    w.field("when", backup_when(e));
  } else {
    w.null_field("when");
  }
  // The object stays open until here, so "when" comes between "seq" and "size" in the output.
  w.field("size", static_cast<std::int64_t>(e.size)).field("description", e.description).end_object();
}

}  // namespace hb::cli
