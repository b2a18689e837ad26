/*
 * Builds a synthetic household ledger at a path, seeded from options.seed. It deletes any earlier
 * file, lets the ledger code create the schema and default rows, adds a store card, opening
 * balances and payees, then walks every day from first_day to last_day. Each day it writes the
 * fixed monthly rows (bills, salary, mortgage, loan, savings and card repayments) and a random
 * number of day-to-day purchases through Writer, which numbers the rows itself and counts them in
 * a GenerateResult. Local running totals of card, store, loan, mortgage and savings balances keep
 * each repayment equal to what was actually owed. Budgets and import rules follow, all inside one
 * transaction, before ANALYZE.
 */
#include "generate.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "generate_util.h"
#include "ledger/dates.h"
#include "ledger/db.h"
#include "ledger/seed.h"

namespace hb::bench {
namespace fs = std::filesystem;
using detail::id_of;
using detail::Rng;
using detail::upper;

namespace {

// One payee to insert; its category is looked up by name with id_of, so that name must be a
// category in the seeded ledger.
struct PayeeSpec {
  const char* name;
  const char* category;  // default category
  bool supplier;
  bool income;
};

// Every payee named in SPENDING or in the fixed rows below must be listed here: payee_ids.at and
// payee_category.at throw std::out_of_range for any name that was never inserted.
const std::vector<PayeeSpec> PAYEES = {
    {"Tesco", "Groceries", true, false},
    {"Sainsbury's", "Groceries", true, false},
    {"Asda", "Groceries", true, false},
    {"Aldi", "Groceries", true, false},
    {"Lidl", "Groceries", true, false},
    {"Waitrose", "Groceries", true, false},
    {"Co-op", "Groceries", true, false},
    {"Shell", "Fuel", true, false},
    {"BP", "Fuel", true, false},
    {"Esso", "Fuel", true, false},
    {"Octopus Energy", "Utilities", true, false},
    {"Thames Water", "Utilities", true, false},
    {"BT", "Utilities", true, false},
    {"Borough Council", "Council tax", true, false},
    {"Aviva", "Insurance", true, false},
    {"Netflix", "Subscriptions", true, false},
    {"Spotify", "Subscriptions", true, false},
    {"Pret", "Eating out", true, false},
    {"Nando's", "Eating out", true, false},
    {"Wagamama", "Eating out", true, false},
    {"Costa", "Eating out", true, false},
    {"The Red Lion", "Eating out", true, false},
    {"TfL", "Transport", true, false},
    {"Trainline", "Transport", true, false},
    {"Boots", "Health", true, false},
    {"IKEA", "Household", true, false},
    {"B&Q", "Household", true, false},
    {"Argos", "Household", true, false},
    {"Amazon", "Household", true, false},
    {"Next", "Clothing", true, false},
    {"M&S", "Clothing", true, false},
    {"John Lewis", "Clothing", true, false},
    {"Pets at Home", "Pets", true, false},
    {"Oxfam", "Gifts & charity", true, false},
    {"easyJet", "Holidays", true, false},
    {"Smyths", "Children", true, false},
    {"Acme Ltd", "Salary", false, true},
    {"Nationwide", "Interest", false, true},
};

// What a day's variable spending can be.
struct SpendKind {
  // Chance of this kind is weight over the sum of all weights (105 for the table below), so plain
  // groceries on the current account are picked 25 times in 105.
  int weight;
  // Any value other than "current", "card" or "store" is booked to the cash account by the mapping
  // in the spending loop.
  const char* account;  // "current", "card", "store", "cash"
  // Empty means a payee-less cash row that takes `category` instead.
  std::vector<const char*> payees;
  const char* category;  // when no payee (cash)
  // Multiplier on the day's typical amount, so easyJet at 8.0 costs about 16 times a Pret lunch at
  // 0.5.
  double size;           // relative size of a typical amount
  // A refund is booked as money in, at half the drawn amount, and is never split.
  bool refund = false;
};

const std::vector<SpendKind> SPENDING = {
    {25, "current", {"Tesco", "Sainsbury's", "Asda", "Aldi", "Lidl"}, nullptr, 1.6},
    {12, "card", {"Waitrose", "Co-op", "Tesco"}, nullptr, 1.4},
    {8, "card", {"Shell", "BP", "Esso"}, nullptr, 1.8},
    {10, "card", {"Pret", "Nando's", "Wagamama", "Costa"}, nullptr, 0.5},
    {6, "current", {"The Red Lion", "Costa"}, nullptr, 0.6},
    {8, "current", {"TfL", "Trainline"}, nullptr, 0.6},
    {6, "card", {"IKEA", "B&Q", "Argos"}, nullptr, 1.5},
    {4, "store", {"Next", "M&S", "John Lewis"}, nullptr, 1.4},
    {3, "current", {"Boots"}, nullptr, 0.5},
    {8, "cash", {}, "Eating out", 0.3},
    {6, "card", {"Amazon"}, nullptr, 1.0},
    {2, "current", {"Pets at Home"}, nullptr, 0.9},
    {2, "current", {"Smyths"}, nullptr, 1.2},
    {2, "card", {"Amazon", "Argos"}, nullptr, 1.0, true},
    {2, "current", {"Oxfam"}, nullptr, 0.6},
    {1, "card", {"easyJet"}, nullptr, 8.0},
};

// Inserts transaction and split rows through two prepared statements that are reset and rebound
// for each row. Ids are counted here from 1 rather than left to SQLite, which lets transfer() know
// the first leg's id before that leg is written.
class Writer {
 public:
  explicit Writer(ledger::Db& db)
      : db_(db),
        insert_(db,
                "INSERT INTO transactions (id, account_id, date, amount_pence, payee_id, category_id, memo, "
                "transfer_id, status, cleared, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
        split_(db, "INSERT INTO tx_splits (transaction_id, category_id, amount_pence) VALUES (?,?,?)") {}

  // Stores `amount` exactly as given; the caller has already chosen the sign for the account's
  // frame. Returns the id it assigned.
  std::int64_t row(std::int64_t account, const std::string& date, std::int64_t amount,
                   std::optional<std::int64_t> payee, std::optional<std::int64_t> category,
                   const std::string& memo, std::optional<std::int64_t> transfer_id = std::nullopt,
                   bool is_void = false) {
    const std::int64_t id = ++last_id_;
    insert_.reset();
    insert_.bind(1, id);
    insert_.bind(2, account);
    insert_.bind(3, date);
    insert_.bind(4, static_cast<std::int64_t>(amount));
    ledger::bind_opt(insert_, 5, payee);
    ledger::bind_opt(insert_, 6, category);
    insert_.bind(7, memo);
    ledger::bind_opt(insert_, 8, transfer_id);
    insert_.bind(9, is_void ? "void" : "normal");
    // Rows older than the last two months have been reconciled.
    insert_.bind(10, (!is_void && date < cleared_before_) ? 1 : 0);
    // Both timestamps are noon on the row's own date, not the time of generation.
    const std::string stamp = date + " 12:00:00";
    insert_.bind(11, stamp);
    insert_.bind(12, stamp);
    insert_.exec();
    ++result.transactions;
    if (is_void) ++result.voids;
    return id;
  }

  // A pair as the transfer engine writes it: the canonical leg (money out of
  // `from`) carries the category; the mirror leg's transfer_id names it.
  void transfer(std::int64_t from, bool from_liability, std::int64_t to, bool to_liability,
                const std::string& date, std::int64_t amount, const std::string& memo_from,
                const std::string& memo_to, std::optional<std::int64_t> category = std::nullopt) {
    // This is the id the first row() call below will take, so the canonical leg's transfer_id
    // names itself and the mirror leg names it too.
    const std::int64_t canonical = last_id_ + 1;
    // An asset gives money as a negative amount; a liability records it as positive because its
    // debt rises, as in a loan drawdown.
    row(from, date, from_liability ? amount : -amount, std::nullopt, category, memo_from, canonical);
    // A £1,100 mortgage payment from the current account stores -110000 on both legs: money out of
    // the asset, debt down on the liability.
    row(to, date, to_liability ? -amount : amount, std::nullopt, std::nullopt, memo_to, canonical);
    ++result.transfers;
  }

  // Nothing here checks the total; callers must make the splits of a row sum to that row's amount.
  void split(std::int64_t transaction, std::int64_t category, std::int64_t amount) {
    split_.reset();
    split_.bind(1, transaction);
    split_.bind(2, category);
    split_.bind(3, static_cast<std::int64_t>(amount));
    split_.exec();
    ++result.splits;
  }

  void set_cleared_before(std::string date) { cleared_before_ = std::move(date); }

  GenerateResult result;

 private:
  ledger::Db& db_;
  SQLite::Statement insert_;
  SQLite::Statement split_;
  std::int64_t last_id_ = 0;
  std::string cleared_before_;
};

// Money in pence, rounded to a realistic precision.
std::int64_t pence(double pounds) { return std::max<std::int64_t>(50, std::llround(pounds * 100.0)); }

}  // namespace

GenerateResult generate_ledger(const fs::path& path, const GenerateOptions& options) {
  std::error_code ec;
  // The side files are removed too, so nothing of an earlier database is picked up by the fresh
  // connection; the error_code makes missing files harmless.
  fs::remove(path, ec);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path.string() + suffix, ec);
  fs::create_directories(path.parent_path());
  auto db_ptr = ledger::connect(path);
  auto& db = *db_ptr;
  ledger::migrate(db);
  ledger::seed_defaults(db);
  // Durability is traded for speed during bulk generation; the journal mode is set back to DELETE
  // after the commit.
  db.exec("PRAGMA synchronous = OFF");
  db.exec("PRAGMA journal_mode = MEMORY");

  Rng rng(options.seed);
  // Every row goes into one transaction, committed at the end.
  db.exec("BEGIN");
  // Only the store card is added here; every other account is looked up by name below, so it must
  // already come from seed_defaults.
  db.exec(
      "INSERT INTO accounts (name, kind, group_name, is_liability) VALUES ('Store Card', 'store', 'Credit & "
      "loans', 1)");
  // Pence: 150000 is £1,500. The mortgage and loan are the amounts owed, held positive on their
  // liability accounts.
  const std::map<std::string, std::int64_t> opening = {
      {"Current Account", 150000}, {"Savings Account", 500000}, {"Cash in Hand", 5000},
      {"Mortgage", 18000000},      {"Personal Loan", 900000},
  };
  for (const auto& [name, amount] : opening) {
    SQLite::Statement q(db, "UPDATE accounts SET opening_balance_pence = ? WHERE name = ?");
    q.bind(1, static_cast<std::int64_t>(amount));
    q.bind(2, name);
    q.exec();
  }
  const std::int64_t current = id_of(db, "accounts", "Current Account");
  const std::int64_t cash = id_of(db, "accounts", "Cash in Hand");
  const std::int64_t savings = id_of(db, "accounts", "Savings Account");
  const std::int64_t isa = id_of(db, "accounts", "Cash ISA");
  const std::int64_t card = id_of(db, "accounts", "Credit Card");
  const std::int64_t store = id_of(db, "accounts", "Store Card");
  const std::int64_t mortgage = id_of(db, "accounts", "Mortgage");
  const std::int64_t loan = id_of(db, "accounts", "Personal Loan");

  // Filled from getLastInsertRowid straight after each insert, before the next one changes it.
  std::map<std::string, std::int64_t> payee_ids;
  std::map<std::string, std::int64_t> payee_category;
  {
    SQLite::Statement q(
        db, "INSERT INTO payees (name, category_id, is_supplier, is_income_source) VALUES (?, ?, ?, ?)");
    for (const auto& p : PAYEES) {
      const std::int64_t category = id_of(db, "categories", p.category);
      q.reset();
      q.bind(1, p.name);
      q.bind(2, category);
      q.bind(3, p.supplier ? 1 : 0);
      q.bind(4, p.income ? 1 : 0);
      q.exec();
      payee_ids[p.name] = db.getLastInsertRowid();
      payee_category[p.name] = category;
    }
  }
  const auto category = [&](const char* name) { return id_of(db, "categories", name); };
  const std::int64_t groceries = category("Groceries"), household = category("Household");
  const std::int64_t housing = category("Rent / mortgage");

  Writer w(db);
  const auto first = *dates::parse_iso(options.first_day);
  const auto last = *dates::parse_iso(options.last_day);
  const long long first_n = dates::to_days(first), last_n = dates::to_days(last);
  // Rows dated earlier than two months before the last day are written as cleared.
  w.set_cleared_before(dates::format_iso(dates::add_months(last, -2)));
  const double days = static_cast<double>(last_n - first_n + 1);
  // About 22 fixed rows a month (salary, bills, transfers); the rest is day-to-day spending.
  const double fixed = days / 30.44 * 22.0;
  // The 0.2 floor keeps some daily spending when the fixed rows alone would exceed the requested
  // total, so the total written is only close to options.transactions.
  const double per_day = std::max(0.2, (static_cast<double>(options.transactions) - fixed) / days);

  int total_weight = 0;
  for (const auto& s : SPENDING) total_weight += s.weight;

  // Running balances from which repayments are sized; the mortgage and loan start at their opening
  // debt.
  std::int64_t card_owed = 0, store_owed = 0, mortgage_owed = opening.at("Mortgage"),
               loan_owed = opening.at("Personal Loan");
  std::int64_t savings_balance = opening.at("Savings Account");

  for (long long n = first_n; n <= last_n; ++n) {
    const dates::Ymd d = dates::from_days(n);
    const std::string date = dates::format_iso(d);
    const double years = static_cast<double>(n - first_n) / 365.25;
    // 2.5% a year, compounded by the day: after four years 1.025⁴ ≈ 1.104, so the £145 council tax
    // becomes about £160.07.
    const double inflation = std::pow(1.025, years);
    const bool month_end = d.day == dates::days_in_month(d.year, d.month);
    const auto payee = [&](const char* name) { return payee_ids.at(name); };
    const auto payee_cat = [&](const char* name) { return payee_category.at(name); };

    if (d.day == 1) {
      // Council tax is skipped in February and March, ten payments a year.
      if (d.month != 2 && d.month != 3) {
        w.row(current, date, -pence(145 * inflation), payee("Borough Council"), payee_cat("Borough Council"),
              "BOROUGH COUNCIL DD");
      }
      if (mortgage_owed > 0) {
        // 0.35% of the debt a month, truncated: 18000000 owed gives 63000 (£630), which is added
        // to the debt before the payment is taken.
        const std::int64_t interest = mortgage_owed * 35 / 10000;
        w.row(mortgage, date, interest, std::nullopt, housing, "Interest charged");
        mortgage_owed += interest;
        // The payment is capped at what is owed, so the last one clears the mortgage and the
        // branch stops.
        const std::int64_t payment = std::min<std::int64_t>(mortgage_owed, 110000);
        w.transfer(current, false, mortgage, true, date, payment, "Mortgage payment", "Payment received",
                   housing);
        mortgage_owed -= payment;
      }
    }
    if (d.day == 5) {
      // A fixed £70 grown with inflation plus a random part of up to £40 scaled by rng.uniform().
      w.row(current, date, -pence(70 * inflation + rng.uniform() * 40), payee("Octopus Energy"),
            payee_cat("Octopus Energy"), "OCTOPUS ENERGY DD");
    }
    if (d.day == 10) {
      w.row(current, date, -pence(32 * inflation), payee("Thames Water"), payee_cat("Thames Water"),
            "THAMES WATER DD");
    }
    if (d.day == 12) {
      const std::int64_t fee = pence(7.99 * inflation);
      // Positive on the card, a liability, means debt up; card_owed carries it to the repayment on
      // the 28th.
      w.row(card, date, fee, payee("Netflix"), payee_cat("Netflix"), "NETFLIX.COM");
      card_owed += fee;
    }
    if (d.day == 15)
      w.row(current, date, -pence(45 * inflation), payee("BT"), payee_cat("BT"), "BT GROUP PLC DD");
    if (d.day == 20)
      w.row(current, date, -pence(38 * inflation), payee("Aviva"), payee_cat("Aviva"), "AVIVA DD");
    if (d.day == 25) {
      // Pay grows at 3% a year rather than the 2.5% used for prices.
      w.row(current, date, pence(2400 * std::pow(1.03, years)), payee("Acme Ltd"), payee_cat("Acme Ltd"),
            "ACME LTD SALARY");
    }
    if (d.day == 26) {
      w.transfer(current, false, savings, false, date, 30000, "Transfer to Savings Account",
                 "Transfer from Current Account");
      // Tracked only so the month-end interest below is figured on the growing balance.
      savings_balance += 30000;
    }
    if (d.day == 28) {
      // Card and store card are cleared in full on the 28th. Purchases made later on the 28th are
      // written after this point in the day, so they fall into next month's repayment.
      if (card_owed > 0) {
        w.transfer(current, false, card, true, date, card_owed, "Credit card payment", "Payment received");
        card_owed = 0;
      }
      if (store_owed > 0) {
        w.transfer(current, false, store, true, date, store_owed, "Store card payment", "Payment received");
        store_owed = 0;
      }
      if (loan_owed > 0) {
        // £250 a month, so a new £9,000 loan takes 900000 / 25000 = 36 repayments.
        const std::int64_t payment = std::min<std::int64_t>(loan_owed, 25000);
        w.transfer(current, false, loan, true, date, payment, "Loan repayment", "Repayment received");
        loan_owed -= payment;
      } else if (d.month == 9 && d.year % 7 == 0) {
        // A new loan drawn every few years, for a car.
        loan_owed = 900000;
        // The drawdown runs the other way round: out of the loan (debt up, stored positive) into
        // the current account.
        w.transfer(loan, true, current, false, date, loan_owed, "Loan drawdown", "Loan drawdown");
      }
    }
    if (month_end) {
      // 0.2% a year paid monthly, truncated, at least 1p: 500000 × 2 / 1000 / 12 = 83.
      const std::int64_t interest = std::max<std::int64_t>(1, savings_balance * 2 / 1000 / 12);
      w.row(savings, date, interest, payee("Nationwide"), payee_cat("Nationwide"), "INTEREST");
      savings_balance += interest;
    }
    if (d.month == 4 && d.day == 6) {
      w.transfer(current, false, isa, false, date, 200000, "ISA subscription", "ISA subscription");
    }
    // £60 cash every 14 days, starting on the fourth day of the span.
    if ((n - first_n) % 14 == 3) {
      w.transfer(current, false, cash, false, date, 6000, "Cash withdrawal", "Cash withdrawal");
    }

    // Day-to-day spending: a monthly budget shared out over the expected rows.
    const double budget = 1600.0 * inflation;
    // With per_day 26.65 and no inflation: 1600 / (26.65 × 30.44) / 1.5 ≈ £1.31 per purchase
    // before the kind's size and random factor.
    const double typical = budget / (per_day * 30.44) / 1.5;
    int count = static_cast<int>(per_day);
    // The fraction is spent by chance: 26.65 gives 26 purchases, plus a 27th when rng.uniform()
    // falls below 0.65.
    if (rng.uniform() < per_day - count) ++count;
    for (int k = 0; k < count; ++k) {
      // Weighted choice by subtracting weights in order: pick 30 passes the first kind (25),
      // leaving 5, which is under 12, so the second kind is chosen.
      int pick = rng.below(total_weight);
      std::size_t s = 0;
      while (pick >= SPENDING[s].weight) pick -= SPENDING[s++].weight;
      const SpendKind& kind = SPENDING[s];
      const std::int64_t amount = pence(typical * kind.size * (0.3 + 1.4 * rng.uniform()));
      // A purchase is void when rng.below(100) returns 0; voids are written but never added to
      // what a card owes.
      const bool is_void = rng.below(100) == 0;
      const std::string account = kind.account;
      const std::int64_t account_id = account == "current" ? current
                                      : account == "card"  ? card
                                      : account == "store" ? store
                                                           : cash;
      // Card and store card are liabilities, so their stored amounts are negated below.
      const bool liability = account == "card" || account == "store";
      // Cash purchases have no payee and keep the kind's own category; nothing is tracked for them
      // since cash is not a liability.
      if (kind.payees.empty()) {
        w.row(account_id, date, -amount, std::nullopt, category(kind.category), "Cash", std::nullopt,
              is_void);
        continue;
      }
      const char* name =
          kind.payees[static_cast<std::size_t>(rng.below(static_cast<int>(kind.payees.size())))];
      // Held frame: spending is negative; a liability stores it negated (debt up).
      std::int64_t held = kind.refund ? amount / 2 : -amount;
      const std::int64_t stored = liability ? -held : held;
      // For example "TESCO 4821": the uppercased payee and a number from 1000 + rng.below(9000).
      // Refunds are prefixed "REFUND ".
      const std::string memo =
          (kind.refund ? "REFUND " : "") + upper(name) + " " + std::to_string(1000 + rng.below(9000));
      // Only the kind whose first payee is Tesco can split, in about one row in ten; a split row
      // is written with no category of its own.
      const bool split = !kind.refund && kind.payees.front() == std::string("Tesco") && rng.below(10) == 0;
      const std::int64_t id = w.row(account_id, date, stored, payee(name),
                                    split ? std::nullopt : std::optional<std::int64_t>(payee_cat(name)), memo,
                                    std::nullopt, is_void);
      if (split) {
        // Multiplication comes before the division, and the household part is the remainder, so
        // the two always sum to the row: -1999 gives -1399 and -600.
        const std::int64_t part = stored * 7 / 10;
        w.split(id, groceries, part);
        w.split(id, household, stored - part);
      }
      if (!is_void) {
        if (account_id == card) card_owed += stored;
        if (account_id == store) store_owed += stored;
      }
    }
  }

  // Budgets: monthly limits on everyday spending for the last three years,
  // annual limits on holidays and gifts for every year.
  {
    // Monthly rows use a "YYYY-MM" period and annual rows a bare "YYYY"; `add` counts each row
    // into the result.
    SQLite::Statement q(
        db, "INSERT INTO budgets (category_id, period, limit_pence, is_annual) VALUES (?, ?, ?, ?)");
    const auto add = [&](std::int64_t cat, const std::string& period, std::int64_t limit, bool annual) {
      q.reset();
      q.bind(1, cat);
      q.bind(2, period);
      q.bind(3, static_cast<std::int64_t>(limit));
      q.bind(4, annual ? 1 : 0);
      q.exec();
      ++w.result.budgets;
    };
    const std::array<std::pair<const char*, std::int64_t>, 5> monthly = {{{"Groceries", 45000},
                                                                          {"Eating out", 15000},
                                                                          {"Fuel", 12000},
                                                                          {"Clothing", 8000},
                                                                          {"Household", 10000}}};
    // The last three calendar years, 12 months each, for five categories: 180 monthly budgets.
    for (int y = last.year - 2; y <= last.year; ++y) {
      for (int m = 1; m <= 12; ++m) {
        char period[8];
        std::snprintf(period, sizeof period, "%04d-%02d", y, m);
        for (const auto& [name, limit] : monthly) add(category(name), period, limit, false);
      }
    }
    // Two annual budgets for every calendar year the span touches, partial first and last years
    // included.
    for (int y = first.year; y <= last.year; ++y) {
      add(category("Holidays"), std::to_string(y), 250000, true);
      add(category("Gifts & charity"), std::to_string(y), 60000, true);
    }
  }
  {
    SQLite::Statement q(
        db, "INSERT INTO import_rules (match_field, match_text, category_id, priority) VALUES (?, ?, ?, ?)");
    // Three rules, each matching a lowercase text against the memo or the payee, with a priority.
    const std::array<std::tuple<const char*, const char*, const char*, int>, 3> rules = {
        {{"memo", "netflix", "Subscriptions", 10},
         {"memo", "tfl", "Transport", 5},
         {"payee", "shell", "Fuel", 0}}};
    for (const auto& [field, text, cat, priority] : rules) {
      q.reset();
      q.bind(1, field);
      q.bind(2, text);
      q.bind(3, category(cat));
      q.bind(4, priority);
      q.exec();
    }
  }
  db.exec("COMMIT");
  // Set back only after the commit, so the file is left in the default rollback-journal mode.
  db.exec("PRAGMA journal_mode = DELETE");
  // Statistics for the query planner are gathered now, so every benchmark runs against an analysed
  // ledger.
  db.exec("ANALYZE");
  // Budget counts were added through w.result, so this one struct holds every count.
  return w.result;
}

}  // namespace hb::bench
