/*
 * Lists the statements found in a statement file and stores which ledger account each one was
 * imported into, keyed by the file's format and a short key. list_statements detects the format
 * and reads only the file's head, passing per-transaction callbacks that ignore every transaction.
 * The key it builds for each entry is what remembered_account looks up and remember_account stores
 * in the statement_accounts table. An empty key means the statement cannot be remembered, so both
 * database functions do nothing for it.
 */
#include "ledger/statement_accounts.h"

#include <SQLiteCpp/Statement.h>

#include "ledger/ofx.h"
#include "ledger/qif.h"
#include "ledger/quote.h"

namespace hb::ledger {

std::vector<StatementInfo> list_statements(std::string_view bytes) {
  std::vector<StatementInfo> list;
  switch (detect_statement_format(bytes)) {
    case StatementFormat::ofx: {
      // The callback is empty: only the head's statement list, transaction counts and balances are
      // used here.
      const OfxHead head = read_ofx(bytes, [](std::size_t, OfxTransaction&) {});
      for (std::size_t i = 0; i < head.statements.size(); ++i) {
        const OfxStatement& s = head.statements[i];
        const std::string ending = account_last_four(s.account_id);
        const std::string kind = s.credit_card ? "credit card" : "account";
        // The "card:" or "bank:" prefix keeps a card and a bank account with the same ending
        // apart; for example, a credit card with ending "9876" gets the label "credit card ending
        // 9876" and the key "card:9876".
        list.push_back({.index = i,
                        .label = ending.empty() ? kind : kind + " ending " + ending,
                        .key = ending.empty() ? std::string() : (s.credit_card ? "card:" : "bank:") + ending,
                        .transactions = s.transactions,
                        .bank_balance = s.ledger_balance});
      }
      break;
    }
    case StatementFormat::qif: {
      const QifHead head = read_qif(bytes, {}, [](std::size_t, QifTransaction&) {});
      for (std::size_t i = 0; i < head.accounts.size(); ++i) {
        const QifAccount& a = head.accounts[i];
        list.push_back({.index = i,
                        .label = a.name.empty() ? a.type : hb::quoted(a.name) + " (" + a.type + ")",
                        .key = a.name.empty() ? std::string() : "name:" + a.name,
                        .transactions = a.transactions});
      }
      break;
    }
    case StatementFormat::csv:
      // A CSV file gives a single entry with index 0 and no counts; its key is empty when the file
      // has no header row, so it is never remembered.
      list.push_back({.label = "CSV statement", .key = csv_header_key(bytes)});
      break;
  }
  return list;
}

std::optional<std::int64_t> remembered_account(Db& db, StatementFormat format, std::string_view key) {
  if (key.empty()) return std::nullopt;
  // The join drops any mapping whose account is archived, so such a statement comes back as
  // unremembered.
  SQLite::Statement st(db,
                       "SELECT s.account_id FROM statement_accounts s JOIN accounts a ON a.id = s.account_id "
                       "WHERE s.source = ? AND s.id_ending = ? AND a.archived = 0");
  st.bind(1, std::string(format_name(format)));
  st.bind(2, std::string(key));
  if (!st.executeStep()) return std::nullopt;
  return st.getColumn(0).getInt64();
}

void remember_account(Db& db, StatementFormat format, std::string_view key, std::int64_t account_id) {
  if (key.empty()) return;
  WriteScope scope(db);
  // An upsert: importing the same statement into another account replaces the old mapping rather
  // than adding a second row.
  SQLite::Statement st(db,
                       "INSERT INTO statement_accounts (source, id_ending, account_id) VALUES (?, ?, ?) "
                       "ON CONFLICT (source, id_ending) DO UPDATE SET account_id = excluded.account_id");
  st.bind(1, std::string(format_name(format)));
  st.bind(2, std::string(key));
  st.bind(3, account_id);
  st.exec();
  scope.commit();
}

}  // namespace hb::ledger
