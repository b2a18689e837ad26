#include "ledger/import_csv.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/csv.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_balance.h"
#include "ledger/quote.h"
#include "ledger/statement_accounts.h"
#include "ledger/transactions.h"

namespace hb::ledger {
namespace {

using import_detail::_fold_case;
using import_detail::_norm;
using import_detail::_trim;

struct FingerprintHash {
  std::size_t operator()(const Fingerprint& f) const noexcept {
    std::size_t h = std::hash<std::int64_t>{}(f.account_id);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(f.date));
    mix(std::hash<Pence>{}(f.pence));
    mix(std::hash<std::string>{}(f.memo));
    mix(std::hash<std::string>{}(f.payee));
    return h;
  }
};

// The payee text stands in for the payee: its name, or the memo when there is
// none. File rows and ledger rows fall back the same way, so a statement
// with no payee column matches the rows an earlier import made from it.
Fingerprint _fingerprint(std::int64_t account_id, std::string date, Pence pence, std::string_view memo,
                         std::string_view payee_name) {
  return {account_id, std::move(date), pence, _norm(memo), _norm(payee_name.empty() ? memo : payee_name)};
}

// Amounts in a plan are signed as a statement signs them: plus is money in.
// A liability account stores its rows in the debt frame (money spent on a
// card raises what is owed), so its stored amounts are the negation.
Pence to_stored(Pence pence, bool is_liability) { return is_liability ? -pence : pence; }

Pence to_statement_sign(Pence stored, bool is_liability) {
  // The one stored value with no negation cannot match any statement row.
  if (!is_liability || stored == std::numeric_limits<Pence>::min()) return stored;
  return -stored;
}

// A credit or store card, whose statements may sign charges plus.
bool account_is_card(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT kind FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) return false;
  const std::string kind = st.getColumn("kind").getString();
  return kind == "credit" || kind == "store";
}

bool account_is_liability(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT is_liability FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  return st.executeStep() && st.getColumn("is_liability").getInt() != 0;
}

// Every row of the account that counts (void rows do not), whatever wrote it,
// with its amount signed the way a statement signs it. Only a hash of each
// fingerprint is held (a ledger's memos can run to tens of megabytes); a hit
// is confirmed against the row itself, so a match is always exact.
class ExistingFingerprints {
 public:
  ExistingFingerprints(Db& db, std::int64_t account_id, bool is_liability)
      : account_id_(account_id),
        is_liability_(is_liability),
        row_(db,
             "SELECT t.date, t.amount_pence, t.memo, p.name AS payee_name FROM transactions t "
             "LEFT JOIN payees p ON p.id = t.payee_id WHERE t.id = ?") {
    SQLite::Statement st(db,
                         "SELECT t.id, t.date, t.amount_pence, t.memo, p.name AS payee_name, t.fitid "
                         "FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id "
                         "WHERE t.account_id = ? AND t.status <> 'void'");
    st.bind(1, account_id);
    while (st.executeStep()) {
      const bool has_fitid = !st.getColumn("fitid").isNull();
      if (has_fitid) fitids_.insert(st.getColumn("fitid").getString());
      ids_.emplace(FingerprintHash{}(from_columns(st)), Held{st.getColumn("id").getInt64(), has_fitid});
    }
  }

  [[nodiscard]] bool holds_fitid(const std::string& fitid) const { return fitids_.contains(fitid); }

  // Whether the account holds at least `n` rows with this fingerprint. With
  // `bank_id_rows` off, rows that carry their bank's own id are passed over:
  // they are other transactions than a row whose id differs.
  bool holds(const Fingerprint& f, std::int64_t n, bool bank_id_rows = true) {
    const auto [begin, end] = ids_.equal_range(FingerprintHash{}(f));
    std::int64_t found = 0;
    for (auto it = begin; it != end && found < n; ++it) {
      if (!bank_id_rows && it->second.has_fitid) continue;
      row_.reset();
      row_.bind(1, it->second.id);
      if (row_.executeStep() && from_columns(row_) == f) ++found;
    }
    return found >= n;
  }

 private:
  Fingerprint from_columns(SQLite::Statement& st) const {
    std::string date = st.getColumn("date").getString();
    if (!dates::is_iso_date(date)) date = "0001-01-01";
    return _fingerprint(account_id_, std::move(date),
                        to_statement_sign(st.getColumn("amount_pence").getInt64(), is_liability_),
                        st.getColumn("memo").getString(), st.getColumn("payee_name").getString());
  }

  struct Held {
    std::int64_t id;
    bool has_fitid;
  };
  std::int64_t account_id_;
  bool is_liability_;
  SQLite::Statement row_;
  std::unordered_multimap<std::size_t, Held> ids_;
  std::unordered_set<std::string> fitids_;
};

struct PayeeRef {
  std::int64_t id = 0;
  std::optional<std::int64_t> category_id;
};

// Every payee by its folded name (the lowest id when names differ only in
// case). A name of up to 64 bytes, as nearly all are, is held as it is; a
// longer one only by its hash, confirmed against the payee on a hit: a
// statement without a payee column names a payee after each description,
// and a ledger's worth of those can run to tens of megabytes.
class PayeeNames {
 public:
  explicit PayeeNames(Db& db) : row_(db, "SELECT name, category_id FROM payees WHERE id = ?") {
    SQLite::Statement all(db, "SELECT id, name, category_id FROM payees ORDER BY id");
    while (all.executeStep()) {
      add(_fold_case(all.getColumn("name").getString()),
          PayeeRef{all.getColumn("id").getInt64(), opt_int(all.getColumn("category_id"))});
    }
  }

  // Keeps the first payee added under a name.
  void add(std::string folded, PayeeRef payee) {
    if (folded.size() <= HELD_BYTES) {
      short_.emplace(std::move(folded), payee);
    } else if (!find(folded)) {
      long_.emplace(std::hash<std::string>{}(folded), payee);
    }
  }

  [[nodiscard]] std::optional<PayeeRef> find(const std::string& folded) const {
    if (folded.size() <= HELD_BYTES) {
      const auto it = short_.find(folded);
      return it == short_.end() ? std::nullopt : std::optional<PayeeRef>(it->second);
    }
    std::optional<PayeeRef> found;
    const auto [begin, end] = long_.equal_range(std::hash<std::string>{}(folded));
    for (auto it = begin; it != end; ++it) {
      if (found && found->id < it->second.id) continue;
      row_.reset();
      row_.bind(1, it->second.id);
      if (row_.executeStep() && _fold_case(row_.getColumn("name").getString()) == folded) found = it->second;
    }
    return found;
  }

 private:
  static constexpr std::size_t HELD_BYTES = 64;
  mutable SQLite::Statement row_;
  std::unordered_map<std::string, PayeeRef> short_;
  std::unordered_multimap<std::size_t, PayeeRef> long_;
};

// Names from the ledger that planning matches rows against, read once per
// plan. Keys are folded the way SQLite's NOCASE compares; the lowest id wins
// when names differ only in case.
struct Lookups {
  std::unordered_map<std::string, std::int64_t> category_by_name;
  std::unordered_map<std::int64_t, std::string> category_names;
  std::optional<PayeeNames> payees;
  std::optional<import_detail::RuleBook> rules;
};

Lookups load_lookups(Db& db, bool use_rules) {
  Lookups lookups;
  // A statement's category cell names a category as the user does; shown by label.
  for (Category& category : list_categories(db)) {
    lookups.category_by_name.emplace(_fold_case(category.label), category.id);
    lookups.category_names.emplace(category.id, std::move(category.label));
  }
  SQLite::Statement categories(db,
                               "SELECT c.id, c.name, p.name AS parent FROM categories c "
                               "LEFT JOIN categories p ON p.id = c.parent_id ORDER BY c.id");
  while (categories.executeStep()) {
    const std::int64_t id = categories.getColumn("id").getInt64();
    const std::string name = categories.getColumn("name").getString();
    lookups.category_by_name.emplace(_fold_case(name), id);
    // A sub-category also answers to "Parent:Child", as QIF files name it.
    if (!categories.getColumn("parent").isNull()) {
      lookups.category_by_name.emplace(_fold_case(categories.getColumn("parent").getString() + ":" + name),
                                       id);
    }
  }
  lookups.payees.emplace(db);
  if (use_rules) lookups.rules.emplace(db);
  return lookups;
}

// The row's own category column, then the payee's default, then the rules.
std::optional<std::int64_t> _resolve_category(const Lookups& lookups, const ParsedRow& row,
                                              const std::optional<PayeeRef>& payee) {
  if (const auto& cell = row.cell(Field::category)) {
    const auto it = lookups.category_by_name.find(_fold_case(*cell));  // untrimmed, as written
    if (it != lookups.category_by_name.end()) return it->second;
  }
  if (payee && payee->category_id) return payee->category_id;
  if (lookups.rules) {
    if (const ImportRule* rule = lookups.rules->match(row)) return rule->category_id;
  }
  return std::nullopt;
}

// A cell inside an error message: quoted, or None when the file has no such column.
std::string cell_literal(const std::optional<std::string>& cell) { return cell ? hb::quoted(*cell) : "None"; }

std::string unreadable_message(const ParsedRow& row) {
  // The first non-empty of the amount, debit and credit cells; when all are
  // empty, the credit cell.
  const std::optional<std::string>* amount = &row.cell(Field::credit);
  for (const Field field : {Field::amount, Field::debit, Field::credit}) {
    if (const auto& cell = row.cell(field); cell && !cell->empty()) {
      amount = &cell;
      break;
    }
  }
  if (row.amount_too_large && row.date) {
    return "row " + std::to_string(row.n) + ": amount too large: " + cell_literal(*amount) +
           " (the limit is " + pence_to_str(MAX_AMOUNT_PENCE) + ")";
  }
  return "row " + std::to_string(row.n) + ": could not read date/amount (" +
         cell_literal(row.cell(Field::date)) + " / " + cell_literal(*amount) + ")";
}

bool account_exists(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT 1 FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  return st.executeStep();
}

std::string utc_now_text() {
  const std::time_t t = std::chrono::system_clock::to_time_t(hb::clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

std::string_view status_name(PlanStatus status) {
  switch (status) {
    case PlanStatus::new_row:
      return "new";
    case PlanStatus::duplicate:
      return "duplicate";
    case PlanStatus::error:
      return "error";
  }
  return "error";
}

namespace {

// The plan, one entry at a time: rows are read first (their signs are known
// only at the end of the file), then each is decided and handed to `sink`
// in file order. With `keep_new_fingerprints` off, a new row's fingerprint
// is not kept once checked (a duplicate's always is): a large statement's
// preview and import then hold each memo once, not twice.
HeaderMapping plan_each(Db& db, std::int64_t account_id, std::string_view text, const PlanOptions& options,
                        bool keep_new_fingerprints, ReadFacts& facts,
                        const std::function<void(PlanEntry&)>& sink,
                        const std::function<void(std::size_t rows, const HeaderMapping&)>& on_read = {}) {
  // What is kept of each row until its sign is known: every text of it once
  // (the payee name is the payee cell trimmed, or the memo, so it is made
  // again when the row is decided), the rest dropped as soon as it is read.
  struct Read {
    std::int64_t n = 0;
    std::optional<std::string> date = std::nullopt;
    std::optional<Pence> pence = std::nullopt;
    std::string memo = {};                               // the memo cell, trimmed
    std::optional<std::string> payee = std::nullopt;     // the payee cell as written (the rules read it)
    std::optional<std::string> category = std::nullopt;  // the category cell as written
    std::optional<std::string> error = std::nullopt;
    std::string fitid = {};
  };
  std::deque<Read> entries;  // no doubling copies while a large statement is read
  StreamedStatement head =
      read_rows_each(text,
                     {.flip_signs = options.flip_signs,
                      .is_card = account_is_card(db, account_id),
                      .statement = options.statement,
                      .day_order = options.day_order},
                     [&](ParsedRow& row) {
                       Read read{.n = row.n, .date = std::move(row.date), .pence = row.pence};
                       read.fitid = std::move(row.fitid);
                       if (!read.date || !read.pence || *read.pence == 0)
                         read.error = unreadable_message(row);
                       const auto& memo = row.cell(Field::memo);
                       read.memo = memo ? std::string(_trim(*memo)) : std::string();
                       read.payee = std::move(row.cells[static_cast<std::size_t>(Field::payee)]);
                       read.category = std::move(row.cells[static_cast<std::size_t>(Field::category)]);
                       entries.push_back(std::move(read));
                     });
  facts = head.facts;

  ExistingFingerprints existing(db, account_id, account_is_liability(db, account_id));
  const Lookups lookups = load_lookups(db, options.use_rules);
  // This file's rows so far, by the hash of their fingerprints, each with its
  // date, amount and a second, independent hash of its memo and payee to
  // confirm a hit (the texts themselves are not held twice), and how often it
  // came. Real statements repeat lines (two coffees at one shop on one day):
  // the n-th identical line is a duplicate only when the ledger already holds
  // n such rows, so importing the same file again still skips every line.
  struct Seen {
    std::string date;
    Pence pence;
    std::size_t text_hash;
    std::int64_t count = 0;
    std::int64_t new_count = 0;
  };
  std::unordered_multimap<std::size_t, Seen> seen;
  std::unordered_set<std::string> seen_fitids;
  const auto text_hash = [](const Fingerprint& f) {
    std::size_t h = std::hash<std::string>{}(f.memo);
    return h ^ (std::hash<std::string>{}("\x1F" + f.payee) * 0x100000001b3ULL + 0x51ed27ULL + (h << 7));
  };

  if (on_read) on_read(entries.size(), head.mapping);
  while (!entries.empty()) {
    // Each row leaves the queue as it is decided, so the statement is never
    // held both as read and as planned.
    Read read = std::move(entries.front());
    entries.pop_front();
    PlanEntry entry{.n = read.n, .date = std::move(read.date), .pence = read.pence};
    entry.payee_name = read.payee && !read.payee->empty() ? std::string(_trim(*read.payee)) : read.memo;
    entry.memo = std::move(read.memo);
    entry.fitid = std::move(read.fitid);
    if (read.error) {
      entry.status = PlanStatus::error;
      entry.error = std::move(read.error);
      sink(entry);
      continue;
    }
    if (head.sign == -1) entry.pence = -*entry.pence;
    Fingerprint fingerprint =
        _fingerprint(account_id, *entry.date, *entry.pence, entry.memo, entry.payee_name);
    const std::size_t hash = FingerprintHash{}(fingerprint);
    const std::size_t texts = text_hash(fingerprint);
    auto [at, end] = seen.equal_range(hash);
    at = std::find_if(at, end, [&](const auto& s) {
      return s.second.date == fingerprint.date && s.second.pence == fingerprint.pence &&
             s.second.text_hash == texts;
    });
    if (at == end) at = seen.emplace(hash, Seen{*entry.date, *entry.pence, texts});
    Seen& occurrences = at->second;
    // The bank's own id, where the row has one, says whether it is already
    // here: two like rows with different ids are two transactions. It is
    // still looked for among rows that came without an id (typed, or from a
    // CSV statement of the same account). Rows without an id count: the n-th
    // identical line is new unless the ledger holds n of them.
    const bool seen_before = !entry.fitid.empty() &&
                             (!seen_fitids.insert(entry.fitid).second || existing.holds_fitid(entry.fitid));
    if (seen_before || existing.holds(fingerprint, ++occurrences.count, entry.fitid.empty())) {
      entry.status = PlanStatus::duplicate;
      entry.fingerprint = std::move(fingerprint);
      sink(entry);
      continue;
    }
    ++occurrences.new_count;
    if (keep_new_fingerprints) entry.fingerprint = std::move(fingerprint);

    std::optional<PayeeRef> payee;
    if (!entry.payee_name.empty()) {
      payee = lookups.payees->find(_fold_case(entry.payee_name));
    }
    if (payee) entry.payee_id = payee->id;
    ParsedRow row;  // what the category rules read
    row.cells[static_cast<std::size_t>(Field::memo)] = entry.memo;
    row.cells[static_cast<std::size_t>(Field::payee)] = std::move(read.payee);
    row.cells[static_cast<std::size_t>(Field::category)] = std::move(read.category);
    entry.category_id = _resolve_category(lookups, row, payee);
    if (entry.category_id) {
      const auto it = lookups.category_names.find(*entry.category_id);
      if (it != lookups.category_names.end()) entry.category_name = it->second;
    }
    sink(entry);
  }
  for (const auto& [hash, occurrences] : seen) {
    if (occurrences.count < 2) continue;
    ++facts.identical_sets;
    facts.identical_lines += occurrences.count;
    facts.identical_new += occurrences.new_count;
  }
  return std::move(head.mapping);
}

}  // namespace

PlanHead for_each_planned(Db& db, std::int64_t account_id, std::string_view text, const PlanOptions& options,
                          const std::function<void(PlanEntry&)>& each) {
  PlanHead head;
  head.mapping = plan_each(db, account_id, text, options, true, head.facts, each);
  return head;
}

Plan plan_rows(Db& db, std::int64_t account_id, std::string_view text, const PlanOptions& options) {
  Plan plan;
  plan.mapping = plan_each(
      db, account_id, text, options, true, plan.facts,
      [&](PlanEntry& entry) { plan.entries.push_back(std::move(entry)); },
      [&](std::size_t rows, const HeaderMapping&) { plan.entries.reserve(rows); });
  return plan;
}

namespace {

PreviewRow take_preview_row(PlanEntry& entry) {
  return {entry.date.value_or(""), pence_to_str(entry.pence.value_or(0)), std::move(entry.payee_name),
          std::move(entry.memo), std::move(entry.category_name)};
}

}  // namespace

Preview preview_import(Db& db, std::int64_t account_id, std::string_view text,
                       const PreviewOptions& options) {
  Preview preview;
  // For the bank's balance: the new rows up to its date, and the last date.
  Pence new_to_balance_date = 0;
  std::string last_date;
  // Each entry's texts move into the preview as it is decided.
  preview.mapping = plan_each(
      db, account_id, text,
      {.use_rules = options.use_rules,
       .flip_signs = options.flip_signs,
       .statement = options.statement,
       .day_order = options.day_order},
      false, preview.facts,
      [&](PlanEntry& entry) {
        ++preview.lines;
        if (entry.date && *entry.date > last_date) last_date = *entry.date;
        switch (entry.status) {
          case PlanStatus::error:
            preview.errors.push_back(std::move(*entry.error));
            break;
          case PlanStatus::duplicate:
            ++preview.duplicate;
            if (preview.duplicate_entries.size() < options.duplicates) {
              preview.duplicate_entries.push_back({take_preview_row(entry), std::move(*entry.fingerprint)});
            }
            break;
          case PlanStatus::new_row:
            ++preview.inserted;
            if (entry.category_id) ++preview.categorised;
            if (preview.facts.bank_balance &&
                (preview.facts.bank_balance_date.empty() || *entry.date <= preview.facts.bank_balance_date)) {
              new_to_balance_date = add_pence(new_to_balance_date, *entry.pence);
            }
            if (preview.samples.size() < options.sample) preview.samples.push_back(take_preview_row(entry));
            break;
        }
        entry = PlanEntry{};  // frees what did not move
      },
      [&](std::size_t rows, const HeaderMapping&) {
        preview.duplicate_entries.reserve(std::min(rows, options.duplicates));
      });
  preview.duplicate_entries.shrink_to_fit();
  preview.note = read_note(preview.facts);
  if (preview.facts.bank_balance) {
    const std::string& date =
        preview.facts.bank_balance_date.empty() ? last_date : preview.facts.bank_balance_date;
    preview.ledger_balance_after = add_pence(ledger_balance_on(db, account_id, date), new_to_balance_date);
  }
  preview.statement = options.statement;
  if (preview.facts.format == StatementFormat::csv) {
    preview.remembered_account_id = remembered_account(db, preview.facts.format, csv_header_key(text));
  } else {
    const std::vector<StatementInfo> statements = list_statements(text);
    if (statements.size() > 1) {
      for (const StatementInfo& s : statements) preview.statement_labels.push_back(s.label);
      if (preview.facts.format == StatementFormat::qif) {
        preview.qif_accounts = plan_qif_history(db, text, {.order = options.day_order}).accounts;
      }
    }
    if (options.statement < statements.size()) {
      preview.remembered_account_id =
          remembered_account(db, preview.facts.format, statements[options.statement].key);
    }
  }
  return preview;
}

ImportResult import_csv(Db& db, std::int64_t account_id, std::string_view text,
                        const ImportOptions& options) {
  ImportResult result;
  bool is_liability = false;
  // The write lock is held from before the first duplicate is looked for:
  // a second program importing the same statement waits, then sees these
  // rows as duplicates.
  WriteScope whole(db);
  // The record, the payees created and the rows commit together or not at all:
  // every write below joins this one transaction. It opens once the whole
  // statement is read and planned up to its rows' decisions, and each row is
  // written as it is decided, so a large statement is never held as a plan.
  std::optional<WriteScope> scope;
  std::optional<StatementCache> statements;  // add_transaction's statements, prepared once
  std::optional<SQLite::Statement> insert_payee;
  std::optional<SQLite::Statement> set_fitid;
  // Every payee by folded name, read once inside the transaction; the names
  // this import creates join the map. Because the map holds every payee, a
  // miss proves no payee has the name in any letter case, which is all that
  // create_payee would check before the same plain insert (a trimmed,
  // non-blank name, no default category, no role). Asking it instead would
  // scan the whole payees table once per new name: a statement of ten
  // thousand distinct descriptions would take seconds.
  std::optional<PayeeNames> payees;

  const auto begin = [&](std::size_t rows, const HeaderMapping& mapping) {
    if (mapping.empty()) throw Error("no recognisable columns in the CSV header");
    if (!account_exists(db, account_id)) throw Error("no account with id " + std::to_string(account_id));
    is_liability = account_is_liability(db, account_id);
    result.lines = static_cast<std::int64_t>(rows);
    scope.emplace(db);
    statements.emplace(db);
    SQLite::Statement st(
        db,
        "INSERT INTO imports (filename, source, lines, inserted, matched, duplicate, account_id) "
        "VALUES (?, ?, ?, 0, 0, 0, ?)");
    st.bind(1, options.filename);
    // An OFX or QIF file says so in the record, whatever the caller assumed.
    st.bind(2, result.facts.format == StatementFormat::csv ? options.source
                                                           : _fold_case(format_name(result.facts.format)));
    st.bind(3, result.lines);
    st.bind(4, account_id);
    st.exec();
    result.import_id = db.getLastInsertRowid();
    payees.emplace(db);
    insert_payee.emplace(db, "INSERT INTO payees (name) VALUES (?)");
    set_fitid.emplace(db, "UPDATE transactions SET fitid = ? WHERE id = ?");
  };
  auto payee_for = [&](const std::string& name) -> std::optional<std::int64_t> {
    if (name.empty()) return std::nullopt;  // the row is written without a payee
    std::string key = _fold_case(name);
    if (const auto found = payees->find(key)) return found->id;
    insert_payee->reset();
    insert_payee->bind(1, name);
    insert_payee->exec();
    const std::int64_t id = db.getLastInsertRowid();
    payees->add(std::move(key), {id, std::nullopt});
    return id;
  };
  const auto write = [&](PlanEntry& entry) {
    if (entry.status == PlanStatus::error) {
      result.errors.push_back(std::move(*entry.error));
      return;
    }
    const bool allowed =
        entry.status == PlanStatus::duplicate && options.allow_duplicates.contains(*entry.fingerprint);
    if (entry.status == PlanStatus::duplicate && !allowed) {
      ++result.duplicate;
      if (options.on_duplicate == OnDuplicate::error) {
        result.errors.push_back("row " + std::to_string(entry.n) + ": already in the ledger");
      }
      return;
    }
    // Categories are resolved for new rows only; a duplicate let through has none.
    const std::optional<std::int64_t> category = allowed ? std::nullopt : entry.category_id;
    const std::int64_t id =
        add_transaction(db, account_id, *entry.date, to_stored(*entry.pence, is_liability),
                        {.payee_id = payee_for(entry.payee_name),
                         .category_id = category,
                         .memo = entry.memo.empty() ? std::nullopt : std::optional<std::string>(entry.memo),
                         .import_id = result.import_id});
    if (!entry.fitid.empty()) {
      set_fitid->reset();
      set_fitid->bind(1, entry.fitid);
      set_fitid->bind(2, id);
      set_fitid->exec();
    }
    ++result.inserted;
    if (category) ++result.matched;
  };

  result.mapping = plan_each(db, account_id, text,
                             {.use_rules = options.use_rules,
                              .flip_signs = options.flip_signs,
                              .statement = options.statement,
                              .day_order = options.day_order},
                             false, result.facts, write, begin);
  if (!scope) begin(0, result.mapping);  // an empty statement: refused, or an empty import
  {
    SQLite::Statement st(
        db, "UPDATE imports SET lines = ?, inserted = ?, matched = ?, duplicate = ? WHERE id = ?");
    st.bind(1, result.lines);
    st.bind(2, result.inserted);
    st.bind(3, result.matched);
    st.bind(4, result.duplicate);
    st.bind(5, result.import_id);
    st.exec();
  }
  scope->commit();
  whole.commit();
  return result;
}

std::vector<ImportRecord> list_imports(Db& db) {
  SQLite::Statement st(db,
                       "SELECT i.id, i.filename, i.source, i.lines, i.inserted, i.matched, i.duplicate, "
                       "i.created_at, i.rolled_back_at, i.account_id, a.name AS account_name "
                       "FROM imports i LEFT JOIN accounts a ON a.id = i.account_id ORDER BY i.id DESC");
  std::vector<ImportRecord> records;
  while (st.executeStep()) {
    records.push_back({
        .id = st.getColumn("id").getInt64(),
        .filename = st.getColumn("filename").getString(),
        .source = st.getColumn("source").getString(),
        .lines = st.getColumn("lines").getInt64(),
        .inserted = st.getColumn("inserted").getInt64(),
        .matched = st.getColumn("matched").getInt64(),
        .duplicate = st.getColumn("duplicate").getInt64(),
        .created_at = st.getColumn("created_at").getString(),
        .rolled_back_at = opt_text(st.getColumn("rolled_back_at")),
        .account_id = opt_int(st.getColumn("account_id")),
        .account_name = opt_text(st.getColumn("account_name")),
    });
  }
  return records;
}

std::int64_t rollback_import(Db& db, std::int64_t import_id) {
  WriteScope scope(db);  // the rows to void are read under the write lock
  std::vector<std::int64_t> ids;
  {
    SQLite::Statement st(db,
                         "SELECT id FROM transactions WHERE import_id = ? AND status <> 'void' ORDER BY id");
    st.bind(1, import_id);
    while (st.executeStep()) ids.push_back(st.getColumn("id").getInt64());
  }
  // A row since made into a transfer leg takes its partner with it.
  for (const std::int64_t id : ids) (void)void_transaction(db, id);
  SQLite::Statement st(db, "UPDATE imports SET rolled_back_at = ? WHERE id = ?");
  st.bind(1, utc_now_text());
  st.bind(2, import_id);
  st.exec();
  scope.commit();
  return static_cast<std::int64_t>(ids.size());
}

std::string read_statement_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Error("it is a folder, not a file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Error(ec.message());
  if (size > csv::MAX_INPUT_BYTES) {
    throw Error("the file is larger than " + std::to_string(csv::MAX_INPUT_BYTES / (1024 * 1024)) + " MB");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("the file cannot be opened");
  // Never more than the size checked above, even if the file grows meanwhile.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw Error("the file cannot be read");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return bytes;
}

}  // namespace hb::ledger
