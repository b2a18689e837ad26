/*
 * Reads and writes the people table, the account_holders links and the account_isa rows. Each
 * reader builds its values from one SELECT; each writer runs its checks and its change inside one
 * WriteScope, so a refusal thrown part-way leaves nothing written. Person fields pass through
 * checked() before any transaction opens, then through a test that the name is free, made under
 * the write lock. The holder and ISA setters first confirm that the account and every named person
 * exist. ISA types are stored only as the exact codes of ISA_TYPES; labels and other letter cases
 * are accepted for lookup alone.
 */
#include "ledger/household.h"

#include <algorithm>
#include <cctype>

#include "ledger/clock.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// Compares after ASCII lower-casing; the casts to unsigned char keep std::tolower's argument in
// range for bytes above 127. Strings of different length never match, so "cash " differs from
// "cash" and callers trim first.
bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads by column name, so the statement must select the columns of PERSON_COLUMNS; a NULL date of
// birth or income becomes an absent optional.
Person read_person(SQLite::Statement& st) {
  Person p;
  p.id = st.getColumn("id").getInt64();
  p.name = st.getColumn("name").getString();
  p.date_of_birth = opt_text(st.getColumn("date_of_birth"));
  p.tax_band = st.getColumn("tax_band").getString();
  p.other_income_pence = opt_int(st.getColumn("other_income_pence"));
  return p;
}

// Ends in a space so that callers can append their WHERE or ORDER BY clause directly.
constexpr const char* PERSON_COLUMNS =
    "SELECT id, name, date_of_birth, tax_band, other_income_pence FROM people ";

// The fields as stored: the name trimmed, everything checked.
PersonFields checked(const PersonFields& fields) {
  PersonFields out = fields;
  out.name = detail::trim(fields.name);
  if (out.name.empty()) throw Error("a person's name cannot be blank");
  if (out.date_of_birth) {
    *out.date_of_birth = detail::trim(*out.date_of_birth);
    // A date of birth made only of spaces is taken as no date, not refused.
    if (out.date_of_birth->empty()) {
      out.date_of_birth.reset();
    } else if (!dates::is_iso_date(*out.date_of_birth)) {
      throw Error("date of birth must be YYYY-MM-DD, got " + hb::quoted(*out.date_of_birth));
    } else if (*out.date_of_birth > clock::today()) {
      throw Error("date of birth " + *out.date_of_birth + " is in the future");
    }
  }
  // Only the exact code is accepted, not the label or another letter case: "Basic" is refused.
  const bool known_band = std::any_of(TAX_BANDS.begin(), TAX_BANDS.end(),
                                      [&](const TaxBand& band) { return band.code == out.tax_band; });
  if (!known_band) throw Error("unknown tax band: " + hb::quoted(out.tax_band));
  // An income of zero is allowed; absent means not given.
  if (out.other_income_pence && *out.other_income_pence < 0) throw Error("other income cannot be negative");
  return out;
}

void require_free_name(Db& db, const std::string& name, std::optional<std::int64_t> except) {
  const auto existing = find_person(db, name);
  // On an edit, except is the person's own id, so keeping the name or changing only its case
  // passes: editing id 5 from "Ann" to "ANN" finds id 5 and throws nothing. On an add, except is
  // absent and any match refuses.
  if (existing && existing->id != except.value_or(0)) {
    throw Error("a person named " + hb::quoted(existing->name) + " is already in the household");
  }
}

// Binds the four named parameters shared by the INSERT of add_person and the UPDATE of
// edit_person.
void bind_person(SQLite::Statement& st, const PersonFields& f) {
  st.bind(":name", f.name);
  bind_opt(st, ":dob", f.date_of_birth);
  st.bind(":band", f.tax_band);
  bind_opt(st, ":income", f.other_income_pence);
}

void require_account(Db& db, std::int64_t account_id) {
  if (int_for_id(db, "SELECT COUNT(*) FROM accounts WHERE id = ?", account_id) == 0) {
    throw Error("no account with id " + std::to_string(account_id));
  }
}

void require_person(Db& db, std::int64_t person_id) {
  if (!get_person(db, person_id)) throw Error("no person with id " + std::to_string(person_id));
}

}  // namespace

std::vector<Person> list_people(Db& db) {
  // id breaks ties between names that differ only in case, so the order is stable.
  SQLite::Statement st(db, std::string(PERSON_COLUMNS) + "ORDER BY name COLLATE NOCASE, id");
  std::vector<Person> people;
  while (st.executeStep()) people.push_back(read_person(st));
  return people;
}

std::optional<Person> get_person(Db& db, std::int64_t id) {
  SQLite::Statement st(db, std::string(PERSON_COLUMNS) + "WHERE id = ?");
  st.bind(1, id);
  if (!st.executeStep()) return std::nullopt;
  return read_person(st);
}

std::optional<Person> find_person(Db& db, std::string_view name) {
  // The search text is trimmed as stored names are, and COLLATE NOCASE folds only ASCII letters.
  SQLite::Statement st(db, std::string(PERSON_COLUMNS) + "WHERE name = ? COLLATE NOCASE");
  st.bind(1, detail::trim(name));
  if (!st.executeStep()) return std::nullopt;
  return read_person(st);
}

std::int64_t add_person(Db& db, const PersonFields& fields) {
  // Validation runs before the transaction opens, so a bad field throws without taking the write
  // lock. The name test runs inside it, so no other writer can take the name between the check and
  // the insert.
  const PersonFields f = checked(fields);
  WriteScope scope(db);
  require_free_name(db, f.name, std::nullopt);
  SQLite::Statement st(db,
                       "INSERT INTO people (name, date_of_birth, tax_band, other_income_pence) "
                       "VALUES (:name, :dob, :band, :income)");
  bind_person(st, f);
  st.exec();
  const std::int64_t id = db.getLastInsertRowid();
  scope.commit();
  return id;
}

void edit_person(Db& db, std::int64_t id, const PersonFields& fields) {
  const PersonFields f = checked(fields);
  WriteScope scope(db);
  // Checked before the name, so an unknown id is reported as such rather than as a name clash.
  require_person(db, id);
  require_free_name(db, f.name, id);
  SQLite::Statement st(db,
                       "UPDATE people SET name = :name, date_of_birth = :dob, tax_band = :band, "
                       "other_income_pence = :income WHERE id = :id");
  bind_person(st, f);
  st.bind(":id", id);
  st.exec();
  scope.commit();
}

void delete_person(Db& db, std::int64_t id) {
  WriteScope scope(db);
  const auto person = get_person(db, id);
  if (!person) throw Error("no person with id " + std::to_string(id));
  // Both kinds of reference add up: a person holding two accounts, one of which is also her ISA,
  // gives 3.
  const std::int64_t uses = int_for_id(db, "SELECT COUNT(*) FROM account_holders WHERE person_id = ?", id) +
                            int_for_id(db, "SELECT COUNT(*) FROM account_isa WHERE person_id = ?", id);
  if (uses > 0) {
    throw Error(hb::quoted(person->name) + " holds " + std::to_string(uses) +
                " account(s); take them off those accounts first");
  }
  SQLite::Statement st(db, "DELETE FROM people WHERE id = ?");
  st.bind(1, id);
  st.exec();
  scope.commit();
}

void set_account_holders(Db& db, std::int64_t account_id, const std::vector<std::int64_t>& person_ids) {
  WriteScope scope(db);
  require_account(db, account_id);
  // Every person is checked before the old holders are removed, so a bad id throws with nothing
  // changed.
  for (const auto id : person_ids) require_person(db, id);
  SQLite::Statement clear(db, "DELETE FROM account_holders WHERE account_id = ?");
  clear.bind(1, account_id);
  clear.exec();
  SQLite::Statement add(db, "INSERT OR IGNORE INTO account_holders (account_id, person_id) VALUES (?, ?)");
  for (const auto id : person_ids) {
    // reset() before each rebind lets the one prepared INSERT serve every id; an empty list leaves
    // the account with no holders.
    add.reset();
    add.bind(1, account_id);
    add.bind(2, id);
    add.exec();
  }
  scope.commit();
}

std::vector<std::int64_t> account_holders(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT person_id FROM account_holders WHERE account_id = ? ORDER BY person_id");
  st.bind(1, account_id);
  std::vector<std::int64_t> ids;
  while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
  return ids;
}

std::vector<std::int64_t> effective_holders(Db& db, std::int64_t account_id) {
  auto ids = account_holders(db, account_id);
  if (!ids.empty()) return ids;
  // Two rows are enough to tell one person from several: exactly one gives that person, while none
  // or two give nobody.
  SQLite::Statement st(db, "SELECT id FROM people ORDER BY id LIMIT 2");
  while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
  if (ids.size() != 1) ids.clear();
  return ids;
}

std::string_view isa_type_label(std::string_view code) {
  for (const auto& type : ISA_TYPES) {
    if (type.code == code) return type.label;
  }
  // An unknown code is shown as itself.
  return code;
}

std::optional<std::string_view> isa_type_code(std::string_view text) {
  const std::string_view t = detail::trim_view(text);
  for (const auto& type : ISA_TYPES) {
    // Returns the table's own code, which lives as long as the program, never a view into the
    // caller's text.
    if (iequal(t, type.code) || iequal(t, type.label)) return type.code;
  }
  return std::nullopt;
}

void set_isa_details(Db& db, std::int64_t account_id, const std::optional<IsaDetails>& details) {
  WriteScope scope(db);
  require_account(db, account_id);
  if (details) {
    // Only a canonical code passes. "Cash ISA" maps to "cash", which differs from the text given,
    // so it is refused here even though isa_type_code accepts it.
    if (!isa_type_code(details->isa_type) || *isa_type_code(details->isa_type) != details->isa_type) {
      throw Error("unknown ISA type: " + hb::quoted(details->isa_type));
    }
    require_person(db, details->person_id);
    if (int_for_id(db, "SELECT is_liability FROM accounts WHERE id = ?", account_id) != 0) {
      throw Error("an ISA holds money; a liability account cannot be one");
    }
    // One ISA row per account: a second call replaces the type, flexibility and person. The row
    // takes its account from the account_id argument, not from details->account_id.
    SQLite::Statement st(
        db,
        "INSERT INTO account_isa (account_id, isa_type, is_flexible, person_id) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (account_id) DO UPDATE SET isa_type = excluded.isa_type, "
        "is_flexible = excluded.is_flexible, person_id = excluded.person_id");
    st.bind(1, account_id);
    st.bind(2, details->isa_type);
    st.bind(3, details->is_flexible ? 1 : 0);
    st.bind(4, details->person_id);
    st.exec();
  } else {
    // Clearing an account that has no ISA details deletes nothing and still succeeds.
    SQLite::Statement st(db, "DELETE FROM account_isa WHERE account_id = ?");
    st.bind(1, account_id);
    st.exec();
  }
  scope.commit();
}

namespace {
// The braces follow the field order of IsaDetails: account_id, isa_type, is_flexible, person_id.
IsaDetails read_isa(SQLite::Statement& st) {
  return {st.getColumn("account_id").getInt64(), st.getColumn("isa_type").getString(),
          st.getColumn("is_flexible").getInt() != 0, st.getColumn("person_id").getInt64()};
}
}  // namespace

std::optional<IsaDetails> isa_details(Db& db, std::int64_t account_id) {
  SQLite::Statement st(
      db, "SELECT account_id, isa_type, is_flexible, person_id FROM account_isa WHERE account_id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) return std::nullopt;
  return read_isa(st);
}

std::vector<IsaDetails> list_isa_accounts(Db& db) {
  SQLite::Statement st(
      db, "SELECT account_id, isa_type, is_flexible, person_id FROM account_isa ORDER BY account_id");
  std::vector<IsaDetails> list;
  while (st.executeStep()) list.push_back(read_isa(st));
  return list;
}

}  // namespace hb::ledger
