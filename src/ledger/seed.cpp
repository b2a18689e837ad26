/*
 * Gives a ledger that has no account rows a starter set of categories and then accounts, all in
 * one WriteScope. A category insert that fails on a unique or primary-key constraint is skipped
 * and any other failure is rethrown. An account insert has no such handling, so any account
 * failure ends the seed before commit.
 */
#include "ledger/seed.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace hb::ledger {

// Fields in StarterAccount order: name, kind, is_liability, group_name. The three "Credit & loans"
// rows are the liabilities.
const std::vector<StarterAccount> DEFAULT_ACCOUNTS = {
    {"Current Account", "current", false, "Everyday"}, {"Cash in Hand", "cash", false, "Everyday"},
    {"Savings Account", "savings", false, "Savings"},  {"Cash ISA", "invest", false, "Savings"},
    {"Credit Card", "credit", true, "Credit & loans"}, {"Mortgage", "mortgage", true, "Credit & loans"},
    {"Personal Loan", "loan", true, "Credit & loans"},
};

const std::vector<StarterCategory> DEFAULT_CATEGORIES = {
    {"Salary", "income"},         {"Pension income", "income"},   {"Interest", "income"},
    {"Other income", "income"},   {"Groceries", "expense"},       {"Utilities", "expense"},
    {"Council tax", "expense"},   {"Rent / mortgage", "expense"}, {"Transport", "expense"},
    {"Fuel", "expense"},          {"Insurance", "expense"},       {"Health", "expense"},
    {"Household", "expense"},     {"Clothing", "expense"},        {"Eating out", "expense"},
    {"Subscriptions", "expense"}, {"Holidays", "expense"},        {"Gifts & charity", "expense"},
    {"Pets", "expense"},          {"Children", "expense"},        {"Bank charges", "expense"},
};

bool is_empty(Db& db) { return db.execAndGet("SELECT COUNT(*) FROM accounts").getInt64() == 0; }

SeedCounts seed_defaults(Db& db, const std::vector<StarterAccount>& accounts,
                         const std::vector<StarterCategory>& categories) {
  // On a non-empty ledger this returns zero counts and writes nothing.
  if (!is_empty(db)) return {};
  // An empty list means the starter table, so a seed with no categories at all cannot be asked
  // for.
  const auto& account_list = accounts.empty() ? DEFAULT_ACCOUNTS : accounts;
  const auto& category_list = categories.empty() ? DEFAULT_CATEGORIES : categories;

  WriteScope write(db);
  SQLite::Statement add_category(db, "INSERT INTO categories (parent_id, name, kind) VALUES (NULL, ?, ?)");
  for (const auto& c : category_list) {
    // reset() would rethrow a skipped duplicate's error; that one is handled below.
    (void)add_category.tryReset();
    add_category.bind(1, c.name);
    add_category.bind(2, c.kind);
    try {
      add_category.exec();
    } catch (const SQLite::Exception& e) {
      // A duplicate is skipped; anything else (a CHECK on the kind, say) is a
      // real failure. The primary code alone cannot tell the two apart.
      const int code = e.getExtendedErrorCode();
      if (code != SQLITE_CONSTRAINT_UNIQUE && code != SQLITE_CONSTRAINT_PRIMARYKEY) throw;
    }
  }
  SQLite::Statement add_account(
      db, "INSERT INTO accounts (name, kind, group_name, is_liability) VALUES (?, ?, ?, ?)");
  int inserted = 0;
  for (const auto& a : account_list) {
    // Plain reset() is enough here, because any earlier account failure has already ended the
    // seed.
    add_account.reset();
    add_account.bind(1, a.name);
    add_account.bind(2, a.kind);
    add_account.bind(3, a.group_name);
    add_account.bind(4, a.is_liability ? 1 : 0);
    add_account.exec();
    ++inserted;
  }
  write.commit();
  // The categories count is the list size, skipped duplicates included, while every account
  // counted was actually inserted.
  return {inserted, static_cast<int>(category_list.size())};
}

}  // namespace hb::ledger
