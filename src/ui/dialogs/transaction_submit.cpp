/*
 * Turns the transaction form's value map into ledger writes and a one-line status, throwing
 * ledger::Error with a message the dialog shows. submit_transaction_form and submit_edit_form
 * choose a path from the transfer flag and, when editing, from whether the row is a transfer leg.
 * Each path reads and resolves the date, amount, payee, category and split lines first. It then
 * opens a WriteScope, writes the row or pair, calls write_gift in the same scope, and commits
 * last. Split lines reach these paths as one escaped text that _encode_split_lines writes and
 * _decode_split_lines reads back. Payees can be created during resolution, before the write opens.
 */
#include "ui/dialogs/transaction_submit.h"

#include <cctype>
#include <cstdlib>

#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/import_rules.h"
#include "ledger/payees.h"
#include "ledger/quote.h"
#include "ledger/settings.h"
#include "ledger/tags.h"
#include "ledger/tax_gift_aid.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"

namespace hb::ui {
namespace {

using ledger::Error;
using ledger::detail::trim;
namespace k = tx_keys;

// The ledger compares names with SQLite's NOCASE, which folds ASCII letters only.
bool same_name(std::string_view a, std::string_view b) {
  // Different lengths fail at once. Bytes are cast to unsigned char because std::tolower on a
  // negative char is undefined. Non-ASCII letters that differ only in case count as different.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string text(const gui::Values& values, const char* key) { return gui::value_text(values, key); }

ledger::Account account_named(ledger::Db& db, std::string_view name) {
  const std::int64_t id = ledger::get_account_id_by_name(db, name);
  return *ledger::get_account(db, id);
}

// Writes the form's gift record onto `tx_id` when the gift link is on. Runs
// inside the caller's write, so it commits with the save.
void write_gift(ledger::Db& db, const gui::Values& values, std::int64_t tx_id) {
  // Gift Aid is the donor's own claim, kept whatever the gift link says.
  if (values.count(k::GIFT_AID) != 0) {
    // Gift Aid is written only when the value map carries its key at all, so a form without that
    // box leaves the stored tags as they are.
    ledger::write_gift_aid_tags(db, tx_id, gui::value_flag(values, k::GIFT_AID),
                                text(values, k::GIFT_AID_CHARITY));
  }
  // With the setting anything but "1", gift tags are neither written nor cleared.
  if (!tx_form::_iht_enabled(db)) return;
  ledger::GiftOptions options;
  // A blank exemption or purpose stays unset in the options rather than being passed as empty
  // text.
  if (const std::string exemption = text(values, k::GIFT_EXEMPTION); !exemption.empty()) {
    options.exemption = exemption;
  }
  if (const std::string purpose = text(values, k::GIFT_PURPOSE); !purpose.empty()) options.purpose = purpose;
  ledger::write_gift_tags(db, tx_id, gui::value_flag(values, k::IS_GIFT), options);
}

// A transfer's legs carry no parts: the transfer engine moves one amount.
void refuse_split_transfer(const gui::Values& values) {
  // Checking the decoded lines means whitespace-only lines, which decoding drops, do not count as
  // a split.
  if (!tx_form::_decode_split_lines(text(values, k::SPLITS)).empty()) {
    throw Error("a transfer cannot be split — clear the split first");
  }
}

// Backslash is escaped first so the decoder can tell an escaped tab from a literal backslash
// followed by t. A raw tab or newline would otherwise be read as the field or line separator.
void escape_into(std::string& out, std::string_view field) {
  for (const char c : field) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
}

// Example: a pair with legs 12 and 13 gives "(legs #12/13).".
std::string legs(const ledger::TransferPair& pair) {
  return "(legs #" + std::to_string(pair.canonical_id) + "/" + std::to_string(pair.mirror_id) + ").";
}

// Editing either leg of a pair changes the pair's amount and date through apply_edit; the form's
// transfer flag and To box are not read. Gift tags go on the pair's transfer id.
std::string submit_transfer_leg(const gui::Values& values, ledger::Db& db, const ledger::Transaction& row) {
  const Pence a = tx_form::_positive_amount(text(values, k::AMOUNT));
  const std::string date = tx_form::_clean_date(text(values, k::DATE));
  // The typed amount stays unsigned here; the transfer engine signs each leg.
  ledger::PairEdit edit{.amount_pence = a, .date = date};
  // The mirror leg carries no payee or category of its own.
  if (row.is_canonical_leg()) {
    edit.payee_id = tx_form::_payee_id_for(db, text(values, k::PAYEE));
    edit.category_id = tx_form::_category_id_for(db, text(values, k::CATEGORY));
  }
  // All parsing happens before the write, so a refused date or amount writes nothing. A payee
  // created by _payee_id_for above already exists by then.
  ledger::WriteScope write(db);
  const auto changed = ledger::apply_edit(db, row.id, edit);
  write_gift(db, values, *row.transfer_id);
  write.commit();
  return "Updated " + std::to_string(changed.size()) + " transaction(s).";
}

// Turns an ordinary row into a transfer pair. Checks run in order: no split, a To account is
// named, the two names differ. The payee and category edit, the pairing and the gift tags then go
// in one write.
std::string submit_conversion(const gui::Values& values, ledger::Db& db, const ledger::Transaction& row,
                              std::string_view account_name) {
  refuse_split_transfer(values);
  const std::string to_name = text(values, k::TO);
  if (trim(to_name).empty()) throw Error("choose the 'To' account");
  // Compared as the ledger compares names, so "Savings" against "savings" is refused.
  if (same_name(to_name, account_name)) throw Error("a transfer needs two different accounts");
  const std::int64_t to_id = ledger::get_account_id_by_name(db, to_name);
  const auto payee_id = tx_form::_payee_id_for(db, text(values, k::PAYEE));
  std::optional<std::int64_t> category_id;
  if (!tx_form::_accounts_are_both_current(db, account_name, to_name)) {
    category_id = tx_form::_category_id_for(db, text(values, k::CATEGORY));
  }
  // Payee, category, pairing and gift stand or fall together.
  ledger::WriteScope write(db);
  // The edit is skipped when neither a payee nor a category was given.
  if (payee_id || category_id) {
    (void)ledger::edit_transaction(db, row.id, {.payee_id = payee_id, .category_id = category_id});
  }
  const ledger::TransferPair pair = ledger::promote_to_transfer(db, row.id, to_id);
  write_gift(db, values, pair.canonical_id);
  write.commit();
  return "Converted to transfer " + std::string(account_name) + " → " + to_name + " " + legs(pair);
}

// `is_liab` comes from the caller and decides the stored sign; it is not re-read from the row's
// account.
std::string submit_ordinary_edit(const gui::Values& values, ledger::Db& db, const ledger::Transaction& row,
                                 bool is_liab) {
  const std::string date = tx_form::_clean_date(text(values, k::DATE));
  const Pence a = tx_form::_positive_amount(text(values, k::AMOUNT));
  const Pence signed_amount = tx_form::_signed_amount(a, gui::value_flag(values, k::INCOME), is_liab);
  const auto lines = tx_form::_decode_split_lines(text(values, k::SPLITS));
  const std::vector<ledger::Split> stored_parts = ledger::get_splits(db, row.id);
  // Clearing the split of a stored split row is refused; the user has to give one line for the
  // whole amount instead.
  if (lines.empty() && !stored_parts.empty()) {
    throw Error("a split transaction keeps its split — give it one line for the whole amount instead");
  }
  std::optional<std::vector<ledger::Split>> parts;
  // Parts take the sign of the stored whole. Example: £30 out on an asset account stores -3000, so
  // lines of 20.00 and 10.00 become -2000 and -1000.
  if (!lines.empty()) parts = tx_form::_split_parts(db, lines, signed_amount > 0 ? 1 : -1);
  const auto payee_id = tx_form::_payee_id_for(db, text(values, k::PAYEE));
  // A split row has no single category: its parts carry them.
  const auto category_id = parts ? std::nullopt : tx_form::_category_id_for(db, text(values, k::CATEGORY));
  // Parts saved unchanged are left as they are (their sum is still checked
  // against a new amount).
  if (parts && *parts == stored_parts) parts.reset();
  ledger::WriteScope write(db);
  (void)ledger::edit_transaction(db, row.id,
                                 {.date = date,
                                  .amount_pence = signed_amount,
                                  .payee_id = payee_id,
                                  .category_id = category_id,
                                  .memo = trim(text(values, k::MEMO)),
                                  .splits = parts});
  write_gift(db, values, row.id);
  write.commit();
  return "Transaction updated.";
}

}  // namespace

// Only the transfer flag decides between a single row and a pair.
std::string submit_transaction_form(const gui::Values& values, ledger::Db& db) {
  return gui::value_flag(values, k::IS_TRANSFER) ? tx_form::_submit_transfer(values, db)
                                                 : tx_form::_submit_single(values, db);
}

std::string submit_edit_form(const gui::Values& values, ledger::Db& db, std::int64_t transaction_id,
                             std::string_view account_name, bool is_liab) {
  // The row is read fresh, so one deleted while the dialog was open is refused.
  const auto row = ledger::get_transaction(db, transaction_id);
  if (!row) throw Error("that transaction no longer exists");
  // The transfer-leg check comes first, so a leg is always edited as a pair whatever the transfer
  // flag says. A transfer cannot be turned back into an ordinary row from here.
  if (row->is_transfer_leg()) return submit_transfer_leg(values, db, *row);
  if (gui::value_flag(values, k::IS_TRANSFER)) return submit_conversion(values, db, *row, account_name);
  return submit_ordinary_edit(values, db, *row, is_liab);
}

// A payee with both roles appears in both directions. The order is whatever list_payees returns.
std::vector<std::string> payee_choices(ledger::Db& db, bool money_in) {
  std::vector<std::string> names;
  for (const auto& payee : ledger::list_payees(db)) {
    const bool unclassified = !payee.is_supplier && !payee.is_income_source;
    if (unclassified || (money_in ? payee.is_income_source : payee.is_supplier)) names.push_back(payee.name);
  }
  return names;
}

std::string acct_row_to_name(ledger::Db& db, std::int64_t account_id) {
  const auto account = ledger::get_account(db, account_id);
  return account ? account->name : std::string();
}

namespace tx_form {

// Everything is resolved before the write. Parts are worked out before the category, so a split
// row stores no single category.
std::string _submit_single(const gui::Values& values, ledger::Db& db) {
  const std::string account_name = text(values, k::ACCOUNT);
  // A blank or whitespace-only account name is refused before any look-up.
  if (trim(account_name).empty()) throw Error("choose an account");
  const ledger::Account account = account_named(db, account_name);
  const std::string date = _clean_date(text(values, k::DATE));
  const Pence a = _positive_amount(text(values, k::AMOUNT));
  const bool money_in = gui::value_flag(values, k::INCOME);
  const Pence signed_amount = _signed_amount(a, money_in, account.is_liability);
  // Empty split text decodes to no lines, which gives no parts and an ordinary row.
  const auto parts =
      _split_parts(db, _decode_split_lines(text(values, k::SPLITS)), signed_amount > 0 ? 1 : -1);
  // A new payee is written here and stays even when a later check refuses.
  const auto payee_id = _payee_id_for(db, text(values, k::PAYEE));
  // A split row has no single category: its parts carry them.
  const auto category_id = parts.empty() ? _category_id_for(db, text(values, k::CATEGORY)) : std::nullopt;

  // The commit is only reached once both the row and its gift tags are written.
  ledger::WriteScope write(db);
  const std::int64_t id = ledger::add_transaction(db, account.id, date, signed_amount,
                                                  {.payee_id = payee_id,
                                                   .category_id = category_id,
                                                   .memo = trim(text(values, k::MEMO)),
                                                   .splits = parts});
  write_gift(db, values, id);
  write.commit();
  // Example: "£12.50 out from Current (transaction #42)." The magnitude is shown, not the stored
  // signed amount.
  return pence_to_str(a) + (money_in ? " in" : " out") + " from " + account_name + " (transaction #" +
         std::to_string(id) + ").";
}

// Checks run in order: both names given, the names differ, no split. The account look-ups, amount
// and date follow, all before the write.
std::string _submit_transfer(const gui::Values& values, ledger::Db& db) {
  const std::string from_name = text(values, k::ACCOUNT);
  const std::string to_name = text(values, k::TO);
  if (trim(from_name).empty() || trim(to_name).empty()) {
    throw Error("choose both the 'From' and 'To' account");
  }
  if (same_name(from_name, to_name)) throw Error("a transfer needs two different accounts");
  refuse_split_transfer(values);
  const std::int64_t from_id = ledger::get_account_id_by_name(db, from_name);
  const std::int64_t to_id = ledger::get_account_id_by_name(db, to_name);
  const Pence a = _positive_amount(text(values, k::AMOUNT));
  const std::string date = _clean_date(text(values, k::DATE));
  const std::string memo = trim(text(values, k::MEMO));
  // The payee goes on the canonical leg, where budget reports see it.
  const auto payee_id = _payee_id_for(db, text(values, k::PAYEE));
  // A move between two current accounts has no budget meaning.
  std::optional<std::int64_t> category_id;
  if (!_accounts_are_both_current(db, from_name, to_name)) {
    category_id = _category_id_for(db, text(values, k::CATEGORY));
  }

  ledger::WriteScope write(db);
  // A blank memo gives each leg its own default, e.g. "Transfer to Savings" on the From leg and
  // "Transfer from Current" on the To leg; a typed memo goes on both.
  const ledger::TransferPair pair =
      ledger::make_transfer(db, from_id, to_id, date, a,
                            {.memo_from = memo.empty() ? "Transfer to " + to_name : memo,
                             .memo_to = memo.empty() ? "Transfer from " + from_name : memo,
                             .category_id = category_id,
                             .payee_id = payee_id});
  write_gift(db, values, pair.canonical_id);
  write.commit();
  return "Transferred " + pence_to_str(a) + " " + from_name + " → " + to_name + " " + legs(pair);
}

// Lines are joined by newline, each as escaped category, tab, escaped amount. Blank lines are
// skipped so no stray separators appear. Example: {"Food","12.50"},{"Fuel","3"} give
// "Food\t12.50\nFuel\t3".
std::string _encode_split_lines(const std::vector<SplitLine>& lines) {
  std::string out;
  for (const auto& line : lines) {
    if (trim(line.category).empty() && trim(line.amount).empty()) continue;
    if (!out.empty()) out.push_back('\n');
    escape_into(out, line.category);
    out.push_back('\t');
    escape_into(out, line.amount);
  }
  return out;
}

// Characters go into the category until the first unescaped tab, then into the amount; later tabs
// are ignored. "\t" and "\n" unescape to tab and newline, and any other escaped character stands
// for itself. A lone trailing backslash is kept as it is.
std::vector<SplitLine> _decode_split_lines(std::string_view text) {
  std::vector<SplitLine> lines;
  SplitLine line;
  std::string* field = &line.category;
  // `finish` resets `field` to the fresh line's category, so each line starts filling the category
  // again.
  const auto finish = [&] {
    if (!trim(line.category).empty() || !trim(line.amount).empty()) lines.push_back(line);
    line = {};
    field = &line.category;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      field->push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
    } else if (c == '\t') {
      field = &line.amount;
    } else if (c == '\n') {
      finish();
    } else {
      field->push_back(c);
    }
  }
  // Flushes the last line, which has no trailing newline; empty text yields no lines.
  finish();
  return lines;
}

// Blank line amounts are skipped, so a line with only a category does not make the remainder
// unknown. A subtraction overflow gives nothing. Example: "10.00" less "6.00" and "4.50" leaves
// -50, shown as over by 0.50.
std::optional<Pence> _split_remainder(std::string_view amount_text, const std::vector<SplitLine>& lines) {
  try {
    Pence left = str_to_pence(amount_text);
    for (const auto& line : lines) {
      if (trim(line.amount).empty()) continue;
      const Pence part = str_to_pence(line.amount);
      if (__builtin_sub_overflow(left, part, &left)) return std::nullopt;
    }
    return left;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Lines are numbered from 1 in messages. Each needs a known category and a non-zero amount. A
// negative typed amount is accepted and stored against the whole's direction. require_negatable
// runs before multiplying by `sign`, which may be -1.
std::vector<ledger::Split> _split_parts(ledger::Db& db, const std::vector<SplitLine>& lines, int sign) {
  std::vector<ledger::Split> parts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "split line " + std::to_string(i + 1);
    const auto category_id = _category_id_for(db, lines[i].category);
    if (!category_id) throw Error(where + ": choose a category");
    Pence pence = 0;
    try {
      pence = str_to_pence(lines[i].amount);
    } catch (const Error& e) {
      throw Error(where + ": " + e.what());
    }
    if (pence == 0) throw Error(where + ": the amount must not be zero");
    ledger::require_negatable(pence);
    parts.push_back({*category_id, pence * sign});
  }
  return parts;
}

// A missing row gives no lines. A zero-amount row counts as positive. Each part is multiplied by
// the row's sign, so the lines read as positive in the direction of the whole, the reverse of
// _split_parts.
std::vector<SplitLine> _split_lines_of(ledger::Db& db, std::int64_t transaction_id) {
  const auto row = ledger::get_transaction(db, transaction_id);
  std::vector<SplitLine> lines;
  if (!row) return lines;
  const int sign = row->amount_pence < 0 ? -1 : 1;
  for (const auto& part : ledger::get_splits(db, transaction_id)) {
    ledger::require_negatable(part.amount_pence);
    lines.push_back(
        {_name_for_category(db, part.category_id), pence_to_str(part.amount_pence * sign, false)});
  }
  return lines;
}

// Parse errors are prefixed with "Amount: "; zero and negative amounts are refused.
Pence _positive_amount(std::string_view text) {
  Pence pence = 0;
  try {
    pence = str_to_pence(text);
  } catch (const Error& e) {
    throw Error(std::string("Amount: ") + e.what());
  }
  if (pence <= 0) throw Error("the amount must be more than zero");
  return pence;
}

std::string _clean_date(std::string_view text) { return ledger::require_typed_date(text, "Date"); }

std::optional<std::int64_t> _payee_id_for(ledger::Db& db, std::string_view text) {
  // Payee names are unique ignoring case, so the core's one-row look-up finds
  // the same payee a scan in name order would, without counting every payee's rows.
  return ledger::get_or_create_payee(db, text);
}

// Blank text means no category rather than an error. The trimmed text is looked up as a label.
std::optional<std::int64_t> _category_id_for(ledger::Db& db, std::string_view text) {
  const std::string name = trim(text);
  if (name.empty()) return std::nullopt;
  // The box holds a label: a sub-category is told from a top-level one of its name.
  if (const auto id = ledger::get_category_id_by_label(db, name)) return id;
  throw Error("unknown category " + hb::quoted(name) + " — pick one from the list");
}

// Looks the payee up with find_payee rather than _payee_id_for, so typing a new name creates
// nothing. A category that no longer resolves to a name gives nothing.
std::optional<std::string> _default_category_for(ledger::Db& db, std::string_view payee_text) {
  const auto id = ledger::find_payee(db, payee_text);
  const auto payee = id ? ledger::get_payee(db, *id) : std::nullopt;
  if (!payee || !payee->category_id) return std::nullopt;
  const std::string category = _name_for_category(db, payee->category_id);
  if (category.empty()) return std::nullopt;
  return category;
}

// Blank names return false without any look-up; the kind must be exactly "current".
bool _accounts_are_both_current(ledger::Db& db, std::string_view first, std::string_view second) {
  if (trim(first).empty() || trim(second).empty()) return false;
  const auto a = ledger::get_raw(db, first);
  const auto b = ledger::get_raw(db, second);
  return a && b && a->kind == "current" && b->kind == "current";
}

// The typed magnitude times the sign ledger::mirror_sign gives for the account kind and direction.
// _is_money_in reads that direction back from a stored amount.
Pence _signed_amount(Pence a, bool money_in, bool is_liability) {
  return a * ledger::mirror_sign(is_liability, money_in ? ledger::Direction::in : ledger::Direction::out);
}

bool _is_money_in(Pence stored, bool is_liability) {
  return ledger::_uniform_value(stored, is_liability) > 0;
}

// Any stored value other than exactly "1" leaves gift tagging off.
bool _iht_enabled(ledger::Db& db) { return ledger::get_setting(db, ledger::IHT_INTEGRATION_ENABLED) == "1"; }

std::string _name_for_payee(ledger::Db& db, std::optional<std::int64_t> payee_id) {
  if (!payee_id) return {};
  const auto payee = ledger::get_payee(db, *payee_id);
  return payee ? payee->name : std::string();
}

// Returns the label, the same form _category_id_for looks up, so a name shown in a box resolves
// back to the same category.
std::string _name_for_category(ledger::Db& db, std::optional<std::int64_t> category_id) {
  if (!category_id) return {};
  const auto category = ledger::get_category(db, *category_id);
  return category ? category->label : std::string();
}

// Labels too, so the drop-down's entries resolve through _category_id_for.
std::vector<std::string> _categories(ledger::Db& db) {
  std::vector<std::string> names;
  for (auto& category : ledger::list_categories(db)) names.push_back(std::move(category.label));
  return names;
}

std::vector<std::string> _live_account_names(ledger::Db& db) {
  std::vector<std::string> names;
  for (const auto& account : ledger::list_accounts(db)) names.push_back(account.name);
  return names;
}

}  // namespace tx_form

}  // namespace hb::ui
