// The tax-year summary against its floor: the raw statements that read the
// same rows of the tax year (income by category, interest and dividends, money
// into ISAs, tagged gifts), each stepped through once.
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include "cases.h"
#include "ledger/accounts.h"
#include "ledger/household.h"
#include "ledger/reports.h"
#include "ledger/tax_summary.h"

namespace hb::bench {
namespace {

using ledger::Db;
namespace reports = ledger::reports;

// Appends "-01" to the budget period to make a whole date, then asks which tax year that day falls
// in; a period of "2024-05" is looked up as "2024-05-01".
int tax_year(const Env& e) { return reports::tax_year_of(e.budget_period + "-01"); }

// A household of one whose Cash ISA and savings make the ISA and interest
// sections real. Written once; later calls find it there.
void ensure_household(Env& e) {
  Db& db = *e.db;
  // Returns at once if the holder already exists, so only the first check writes the person, the
  // ISA details and the savings holder.
  if (ledger::find_person(db, "Bench holder")) return;
  const std::int64_t person = ledger::add_person(db, {.name = "Bench holder", .tax_band = "higher"});
  const std::int64_t isa = ledger::get_account_id_by_name(db, "Cash ISA");
  // Links the Cash ISA to the new person, which gives the summary an ISA section to fill.
  ledger::set_isa_details(db, isa, ledger::IsaDetails{isa, "cash", true, person});
  ledger::set_account_holders(db, ledger::get_account_id_by_name(db, "Savings Account"), {person});
}

// Two running totals. The check compares only income with the summary; other takes the interest,
// ISA and gift rows together so those reads still do their work.
struct Floor {
  Pence income = 0;
  Pence other = 0;
};

Floor tax_floor(Db& db, int year) {
  const std::string start = reports::tax_year_start(year), end = reports::tax_year_end(year);
  Floor f;
  // Rows without splits count under their own category, and split rows count through their splits
  // instead, so no amount is counted twice. For a transfer, only the row whose transfer_id equals
  // its own id counts. Only income categories are kept, summed per category name.
  SQLite::Statement income(db, R"sql(
    WITH x AS (
      SELECT t.category_id AS cat, t.amount_pence AS v FROM transactions t
      WHERE t.date >= :start AND t.date <= :end AND t.status = 'normal' AND t.category_id IS NOT NULL
        AND (t.transfer_id IS NULL OR t.transfer_id = t.id)
        AND NOT EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id)
      UNION ALL
      SELECT s.category_id, s.amount_pence FROM tx_splits s JOIN transactions t ON t.id = s.transaction_id
      WHERE t.date >= :start AND t.date <= :end AND t.status = 'normal'
        AND (t.transfer_id IS NULL OR t.transfer_id = t.id))
    SELECT c.name, SUM(x.v) FROM x JOIN categories c ON c.id = x.cat WHERE c.kind = 'income' GROUP BY c.name)sql");
  income.bind(":start", start);
  income.bind(":end", end);
  while (income.executeStep()) f.income += income.getColumn(1).getInt64();
  // Category names match case-insensitively, so "interest" counts as well as "Interest".
  SQLite::Statement interest(db, R"sql(
    SELECT t.account_id, SUM(t.amount_pence) FROM transactions t JOIN categories c ON c.id = t.category_id
    WHERE t.date >= :start AND t.date <= :end AND t.status = 'normal'
      AND c.name COLLATE NOCASE IN ('Interest', 'Dividends', 'Dividend') GROUP BY t.account_id)sql");
  interest.bind(":start", start);
  interest.bind(":end", end);
  while (interest.executeStep()) f.other += interest.getColumn(1).getInt64();
  // Every normal row in any account that has an account_isa row counts, whatever its category.
  SQLite::Statement isa(db, R"sql(
    SELECT t.account_id, SUM(t.amount_pence) FROM account_isa i JOIN transactions t ON t.account_id = i.account_id
    WHERE t.date >= :start AND t.date <= :end AND t.status = 'normal' GROUP BY t.account_id)sql");
  isa.bind(":start", start);
  isa.bind(":end", end);
  while (isa.executeStep()) f.other += isa.getColumn(1).getInt64();
  // A row tagged both gift and gift_aid is read twice.
  SQLite::Statement gifts(db, R"sql(
    SELECT t.id, t.amount_pence FROM tags g JOIN tx_tags x ON x.tag_id = g.id JOIN transactions t ON t.id = x.transaction_id
    WHERE g.name IN ('gift', 'gift_aid') AND t.date >= :start AND t.date <= :end AND t.status = 'normal')sql");
  gifts.bind(":start", start);
  gifts.bind(":end", end);
  while (gifts.executeStep()) f.other += gifts.getColumn(1).getInt64();
  return f;
}

}  // namespace

std::vector<Case> tax_cases() {
  Case c;
  c.name = "tax_summary";
  c.target = "≤ 3× its own queries";
  // The summary may take at most three times as long as the raw queries.
  c.max_ratio = 3.0;
  c.run = [](Env& e) { benchmark::DoNotOptimize(ledger::tax_summary(*e.db, tax_year(e))); };
  c.floor = [](Env& e) { benchmark::DoNotOptimize(tax_floor(*e.db, tax_year(e))); };
  c.check = [](Env& e) -> std::string {
    // Runs before the summary, so the household sections are present when it is compared.
    ensure_household(e);
    const auto summary = ledger::tax_summary(*e.db, tax_year(e));
    const Floor floor = tax_floor(*e.db, tax_year(e));
    for (const auto& line : summary.lines) {
      if (line.item == "Total income") {
        // Stops at the first "Total income" line; no other line is compared with the floor.
        return line.amount == floor.income ? "" : "tax_summary: total income differs from the floor's";
      }
    }
    return "tax_summary: no total income line";
  };
  return {c};
}

}  // namespace hb::bench
