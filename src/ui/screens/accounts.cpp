/*
 * Builds the Accounts pane and holds the submit logic of the account dialog and the
 * opening-balances dialog. Each submit turns form values into ledger calls and returns a
 * SubmitResult message; a ledger::Error from parsing or writing becomes an error result rather
 * than escaping. Opening-balance boxes are keyed "-OB-<id>-": opening_key builds the key and
 * opening_id_text reads it back. account_ids lists ids from list_accounts under the same
 * include_archived flag the pane is given.
 */
#include "ui/screens/accounts.h"

#include <algorithm>
#include <utility>

#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"
#include "ui/blocks.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;
namespace k = account_keys;

constexpr const char* OB_PREFIX = "-OB-";

// Copies ACCT_FILTERS into the list of the Show combo box.
std::vector<std::string> filter_labels() { return {ACCT_FILTERS.begin(), ACCT_FILTERS.end()}; }

// The five cells follow the table headings in accounts_pane. A missing group shows empty, and
// "Owed?" is "Yes" or blank.
std::vector<std::string> cells(const ledger::HomeRow& row) {
  return {row.name, ledger::kind_label(row.kind), row.group_name.value_or(""), row.is_liability ? "Yes" : "",
          pence_to_str(row.balance_pence)};
}

// The account id inside an opening-balance key; nothing when the key is not
// one, and an empty text when it is one whose id is not a whole number.
std::optional<std::string> opening_id_text(const std::string& key) {
  // For "-OB-12-" the prefix is 4 and the size 7, so substr(4, 2) gives "12". "-OB--" passes and
  // yields "". A bare "-OB-" is refused by the size check, which also keeps the length key.size()
  // - prefix - 1 from going negative.
  const std::size_t prefix = std::string_view(OB_PREFIX).size();
  if (key.size() <= prefix || !key.starts_with(OB_PREFIX) || !key.ends_with("-")) return std::nullopt;
  return key.substr(prefix, key.size() - prefix - 1);
}

// The 18-digit cap keeps std::stoll from overflowing, since every 18-digit number is below the
// int64 maximum of about 9.2e18.
bool is_whole_number(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string opening_key(std::int64_t account_id) { return OB_PREFIX + std::to_string(account_id) + "-"; }

gui::Layout accounts_pane(ledger::Db& db, bool include_archived, const std::optional<std::string>& note) {
  // The table follows the filter, so the count below includes archived accounts when "All" is
  // chosen.
  const std::vector<ledger::HomeRow> accounts = ledger::home_rows(db, {.include_archived = include_archived});
  // Archived accounts never count, whatever the filter shows.
  const ledger::Totals totals = ledger::totals(db);

  gui::Layout layout =
      _title("Accounts", std::string("Every account in this ledger, with its live balance."));
  layout.push_back(
      {gui::Text("Show", {.width = 5}),
       gui::Combo(ACCT_FILTER, filter_labels(),
                  std::string(include_archived ? ACCT_FILTER_ALL : ACCT_FILTER_LIVE),
                  {.width = 20,
                   .tooltip = "Archived accounts keep their history — un-archive one by picking it here and "
                              "pressing Archive / restore.",
                   .events = true})});
  std::vector<std::vector<std::string>> rows;
  rows.reserve(accounts.size());
  for (const auto& account : accounts) rows.push_back(cells(account));
  layout.push_back(_table({"Account", "Type", "Group", "Owed?", "Balance"}, std::move(rows),
                          {26, 16, 16, 7, 14}, ACCOUNTS_TABLE, 14));
  layout.push_back(
      {gui::Text(std::to_string(accounts.size()) + " account(s)", {.font = gui::sans(9), .colour = P.muted}),
       gui::Push(), gui::Text("Net worth " + pence_to_str(totals.net), {.font = MONO, .colour = P.dark})});
  layout.push_back({gui::Text(note.value_or(""),
                              {.key = ACCT_NOTE, .font = gui::sans(9), .colour = P.dark, .expand_x = true})});
  layout.push_back({gui::Button("Add account", "ACT:ADD_ACCOUNT", PRIMARY),
                    gui::Button("Edit selected", "ACT:EDIT_ACCOUNT", QUIET),
                    gui::Button("Archive / restore selected", "ACT:ARCHIVE_ACCOUNT", QUIET, {.width = 24})});
  layout.push_back(
      _todo("Archiving hides an account without touching its history and is reversible — switch Show to “All "
            "(incl. "
            "archived)” to bring one back."));
  return layout;
}

std::vector<std::int64_t> account_ids(ledger::Db& db, bool include_archived) {
  std::vector<std::int64_t> ids;
  for (const auto& account : ledger::list_accounts(db, {.include_archived = include_archived})) {
    ids.push_back(account.id);
  }
  return ids;
}

// Blank names are dropped, the rest sorted by character code and duplicates removed. current goes
// in front without a duplicate check. GROUP_NONE is appended unless a group already has that exact
// name. For example, {"Joint", "", "Bills", "Joint"} with current "Joint" gives Joint, Bills,
// Joint, then GROUP_NONE.
std::vector<std::string> group_choices(ledger::Db& db, const std::optional<std::string>& current) {
  std::vector<std::string> groups;
  for (auto& name : ledger::group_names(db, {.include_archived = true})) {
    if (!trim(name).empty()) groups.push_back(std::move(name));
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  if (current && !trim(*current).empty()) groups.insert(groups.begin(), *current);
  if (std::find(groups.begin(), groups.end(), GROUP_NONE) == groups.end()) groups.emplace_back(GROUP_NONE);
  return groups;
}

SubmitResult submit_account_form(const gui::Values& values, ledger::Db& db,
                                 std::optional<std::int64_t> account_id) {
  const std::string name = trim(gui::value_text(values, k::NAME));
  if (name.empty()) return SubmitResult::error("Give the account a name.");

  const std::string label = trim(gui::value_text(values, k::KIND));
  // The shown type label must be a key of ACCOUNT_KIND_CODES, which maps it to the kind code the
  // ledger stores.
  const auto kind = ACCOUNT_KIND_CODES.find(label);
  if (kind == ACCOUNT_KIND_CODES.end()) {
    return SubmitResult::error("Pick the account type from the list — " + hb::quoted(label) +
                               " is not one of them.");
  }

  std::string group = trim(gui::value_text(values, k::GROUP));
  // A blank group and GROUP_NONE both mean no group.
  if (group.empty()) group = GROUP_NONE;
  const bool has_group = group != GROUP_NONE;
  const bool is_liability = gui::value_flag(values, k::LIABILITY);

  // A blank opening box leaves this empty. A new account then opens at 0, while an edit passes the
  // absent value on to edit_account.
  std::optional<Pence> opening;
  const std::string opening_text = trim(gui::value_text(values, k::OPENING));
  if (!opening_text.empty()) {
    try {
      opening = str_to_pence(opening_text);
    } catch (const ledger::Error&) {
      return SubmitResult::error(hb::quoted(opening_text) + " is not an amount I can read — try 1250.00");
    }
  }

  try {
    // With no account id a new account is created; otherwise the given one is edited.
    if (!account_id) {
      (void)ledger::create_account(db, name,
                                   {.kind = kind->second,
                                    .group = has_group ? std::optional<std::string>(group) : std::nullopt,
                                    .is_liability = is_liability,
                                    .opening_pence = opening.value_or(0)});
      return SubmitResult::ok("Added " + name + ".");
    }
    ledger::edit_account(db, *account_id,
                         {.name = name,
                          .kind = kind->second,
                          .group = has_group ? group : std::string(),  // empty clears the group
                          .is_liability = is_liability,
                          .opening_pence = opening});
    return SubmitResult::ok("Saved " + name + ".");
  } catch (const ledger::Error& refusal) {
    // The ledger's refusal text is shown to the user as it stands.
    return SubmitResult::error(refusal.what());
  }
}

std::vector<OpeningRow> opening_balance_rows(ledger::Db& db) {
  std::vector<OpeningRow> rows;
  // Uses list_accounts' default filter and keeps its order.
  for (auto& account : ledger::list_accounts(db)) {
    rows.push_back({account.id, std::move(account.name), account.opening_balance_pence});
  }
  return rows;
}

SubmitResult submit_opening_balances(const gui::Values& values, ledger::Db& db) {
  // Form order is the dialog's: the live accounts in table order; a box for
  // anything else (a form from before a change) comes after them.
  std::vector<std::string> keys;
  // Known accounts come first, in list order, and only where the form holds a box for them.
  for (const auto& row : opening_balance_rows(db)) {
    if (values.count(opening_key(row.account_id))) keys.push_back(opening_key(row.account_id));
  }
  // Any other key shaped like an opening key is added afterwards, in the order values iterates,
  // skipping keys already collected.
  for (const auto& [key, value] : values) {
    if (opening_id_text(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }

  std::vector<std::pair<std::int64_t, Pence>> changes;
  for (const auto& key : keys) {
    // Every collected key already passed opening_id_text, so the optional always holds a value
    // here.
    const std::string id_text = *opening_id_text(key);
    // A key such as "-OB-x-" or "-OB--" stops the whole save before anything is written.
    if (!is_whole_number(id_text)) {
      return SubmitResult::error("That form didn't come from this ledger — reload the screen.");
    }
    // std::stoll cannot throw here because is_whole_number has limited the text to at most 18
    // digits.
    const auto account = ledger::get_account(db, std::stoll(id_text));
    if (!account) return SubmitResult::error("One of these accounts is no longer here — reload the screen.");
    const std::string text = trim(gui::value_text(values, key));
    // The blank check comes after the account lookup, so a box for a deleted account stops the
    // save even when it is empty.
    if (text.empty()) continue;
    try {
      changes.emplace_back(account->id, str_to_pence(text));
    } catch (const ledger::Error&) {
      return SubmitResult::error(hb::quoted(text) + " is not an amount I can read for " + account->name +
                                 ".");
    }
  }
  // If every box is blank, the result is a success and nothing is written.
  if (changes.empty()) return SubmitResult::ok("Nothing changed — every box was left blank.");

  try {
    // All edits run inside one WriteScope. commit is only reached after every edit_account
    // returns.
    ledger::WriteScope write(db);
    for (const auto& [account_id, pence] : changes)
      ledger::edit_account(db, account_id, {.opening_pence = pence});
    write.commit();
  } catch (const ledger::Error& refusal) {
    return SubmitResult::error(refusal.what());
  }
  // The count is of accounts whose box held an amount, not of all boxes.
  return SubmitResult::ok("Recorded opening balances for " + std::to_string(changes.size()) + " account(s).");
}

}  // namespace hb::ui
