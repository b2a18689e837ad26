/*
 * Builds the Home pane as one list of GUI rows, appended top to bottom in screen order, so moving
 * a push_back moves that item on screen. layout runs one balance query: its totals feed three
 * cards, and its grouped sections feed one line per account plus a subtotal per section. ISA
 * allowance lines, the caller's note, the announcements box and the button rows follow. The
 * underscore helpers each build a single element or row. Buttons carry event keys such as
 * "ACT:ADD_TX" or "NAV:REPORTS" and act on nothing themselves.
 */
#include "ui/home.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "ledger/clock.h"
#include "ledger/period.h"
#include "ledger/reports.h"
#include "ledger/tax_isa.h"
#include "ui/blocks.h"
#include "ui/theme.h"

namespace hb::ui::home {
namespace {

// Casts each byte to unsigned char before std::toupper, because passing a negative char (such as a
// byte of a UTF-8 character) is undefined behaviour. Non-letters come back unchanged.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The announcements text without the trailing line break it is served with.
std::string announcement_shown(const std::optional<std::string>& text) {
  // No text at all falls back to the placeholder.
  if (!text) return std::string(NO_ANNOUNCEMENTS);
  // Works on a copy and trims whitespace at both ends, so "  Office shut Friday\n" is shown as
  // "Office shut Friday".
  std::string shown = *text;
  while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back()))) shown.pop_back();
  std::size_t start = 0;
  while (start < shown.size() && std::isspace(static_cast<unsigned char>(shown[start]))) ++start;
  shown.erase(0, start);
  // Text that was only whitespace trims to empty and also shows the placeholder, so the box is
  // never blank.
  return shown.empty() ? std::string(NO_ANNOUNCEMENTS) : shown;
}

gui::Element separator() { return gui::HSeparator({.colour = P.selection, .expand_x = true}); }

// Laid out cell for cell like a balance line (a blank name cell, then the
// label where the kind sits), so the amounts line up with the balance column.
gui::Row subtotal_row(std::string_view label, Pence amount, const gui::Colour& colour) {
  // The cell widths 26, 18, 14 and 5 are the same as _balance_row's four cells. Change one and the
  // subtotal figures no longer sit under the balances.
  return {
      gui::Text("", {.width = 26, .font = gui::sans(11)}),
      gui::Text(std::string(label), {.width = 18,
                                     .font = gui::sans(9, gui::FontStyle::Italic),
                                     .colour = P.muted,
                                     .justify = gui::Justify::Right}),
      gui::Text(pence_to_str(amount),
                {.width = 14, .font = MONO_B, .colour = colour, .justify = gui::Justify::Right}),
      gui::Text("", {.width = 5, .font = gui::sans(9)}),
  };
}

// One line per person holding an ISA: this tax year's allowance left, and
// each narrower limit that applies to them. Nothing when nobody holds one.
void isa_rows(ledger::Db& db, gui::Layout& rows) {
  // The heading names the end date as 5 April of the following year. For example, year 2025 gives
  // "(TO 5 APRIL 2026)".
  const int year = ledger::reports::tax_year_of(clock::today());
  const ledger::IsaYear isa = ledger::isa_year(db, year);
  // Returning before the heading means nothing at all is added, not even the title, when no
  // allowances exist.
  if (isa.allowances.empty()) return;
  rows.push_back({gui::Text(
      "ISA ALLOWANCE " + ledger::tax_year_label(year) + " (TO 5 APRIL " + std::to_string(year + 1) + ")",
      {.font = gui::sans(9, gui::FontStyle::Bold), .colour = P.mid_green})});
  for (const auto& a : isa.allowances) {
    std::string detail;
    // The overall figure shows only when adult money was paid in or the person has no Junior ISA.
    // A Junior-only holder therefore sees just the Junior part.
    if (a.adult_used > 0 || !a.has_junior) detail = pence_to_str(a.overall_left()) + " left";
    if (a.lifetime_used > 0) detail += "; Lifetime ISA " + pence_to_str(a.lifetime_left()) + " left";
    if (a.cash_limit) detail += "; cash " + pence_to_str(*a.cash_left()) + " left";
    if (a.has_junior) {
      // The "; " joiner is only added when something is already in the detail. For a Junior-only
      // holder the line reads "Junior ISA … left".
      detail +=
          (detail.empty() ? "" : "; ") + std::string("Junior ISA ") + pence_to_str(a.junior_left()) + " left";
    }
    // If any limit is overdrawn, the whole detail line turns money_out. The cash limit is only
    // checked when cash_limit is set, because cash_left() is dereferenced.
    const bool over = a.overall_left() < 0 || a.lifetime_left() < 0 || a.junior_left() < 0 ||
                      (a.cash_limit && *a.cash_left() < 0);
    rows.push_back({
        gui::Text(a.person, {.width = 26, .font = gui::sans(11), .colour = P.dark}),
        gui::Text(detail, {.font = gui::sans(10), .colour = over ? P.money_out : P.muted}),
    });
  }
}

}  // namespace

gui::Element _card(std::string_view label, Pence amount, const std::optional<gui::Colour>& colour) {
  // An explicit colour wins. Otherwise balance_colour picks the colour from the amount's sign.
  const gui::Colour shown = colour ? *colour : balance_colour(amount);
  gui::Layout rows = {
      {gui::Text(upper(label), {.font = gui::sans(9), .colour = P.muted, .background = P.panel})},
      {gui::Text(pence_to_str(amount),
                 {.font = gui::sans(16, gui::FontStyle::Bold), .colour = shown, .background = P.panel})},
  };
  return gui::Column(std::move(rows), {.spacing_y = 2, .margin = 8},
                     {.background = P.panel, .pad = gui::Pad{0, 8, 8, 8}, .expand_x = true});
}

// The figure shown is balance_pence, but its colour comes from held_pence. The fourth cell marks
// liabilities with "owed".
gui::Row _balance_row(const ledger::HomeRow& row) {
  return {
      gui::Text(row.name, {.width = 26, .font = gui::sans(11), .colour = P.dark}),
      gui::Text(ledger::kind_label(row.kind), {.width = 18, .font = gui::sans(9), .colour = P.muted}),
      // Coloured by the held value: a card that is owed money shows a positive figure in red.
      gui::Text(pence_to_str(row.balance_pence), {.width = 14,
                                                  .font = MONO_B,
                                                  .colour = balance_colour(row.held_pence),
                                                  .justify = gui::Justify::Right}),
      gui::Text(row.is_liability ? "owed" : "", {.width = 5, .font = gui::sans(9), .colour = P.money_out}),
  };
}

// layout places these four buttons two to a row.
gui::Row _quick_actions() {
  return {
      gui::Button("＋ Add transaction", "ACT:ADD_TX", NAV_BUTTON, {.width = 18}),
      gui::Button("⇄ Make a transfer", "ACT:TRANSFER", {P.white, P.money_in}, {.width = 18}),
      gui::Button("Import bank CSV", "ACT:IMPORT", QUIET_BUTTON, {.width = 16}),
      gui::Button("Record opening balances", "ACT:OPENING", QUIET_BUTTON, {.width = 22}),
  };
}

// Each button raises "NAV:" plus its screen code, for example "NAV:REPORTS". The seven buttons end
// up in rows of four and three.
gui::Row _section_buttons() {
  static constexpr std::pair<const char*, const char*> targets[] = {
      {"Accounts", "ACCOUNTS"}, {"Transactions", "TRANSACTIONS"}, {"Transfers", "TRANSFERS"},
      {"Reports", "REPORTS"},   {"Budgets", "BUDGETS"},           {"Categories", "CATEGORIES"},
      {"Settings", "SETTINGS"},
  };
  gui::Row row;
  for (const auto& [label, screen] : targets) {
    row.push_back(gui::Button(label, std::string("NAV:") + screen, QUIET_BUTTON, {.width = 12}));
  }
  return row;
}

gui::Layout layout(ledger::Db& db, const std::optional<std::string>& note,
                   const std::optional<std::string>& announcements) {
  // One balance query serves both the cards and the sections.
  std::vector<ledger::HomeRow> accounts = ledger::home_rows(db);
  // Totals must be taken before the next line moves the account list into grouped_of, after which
  // accounts is empty.
  const ledger::Totals totals = ledger::totals_of(accounts);
  const std::vector<ledger::Section> sections = ledger::grouped_of(std::move(accounts));

  gui::Layout rows;
  rows.push_back({
      gui::Text("Your accounts", {.font = gui::sans(15, gui::FontStyle::Bold), .colour = P.dark}),
      gui::Push(),
      gui::Text("Balances as at today", {.font = gui::sans(9), .colour = P.muted}),
  });
  rows.push_back({
      _card("Net worth", totals.net),
      _card("Cash & assets", totals.assets, gui::Colour(P.money_in)),
      _card("Money owed", totals.owed, gui::Colour(P.money_out)),
  });
  rows.push_back({separator()});

  // With no sections, two hint lines stand in for the list, and the loop below adds nothing.
  if (sections.empty()) {
    rows.push_back({gui::Text(std::string(EMPTY_LEDGER), {.font = gui::sans(11), .colour = P.muted})});
    rows.push_back({gui::Text(std::string(EMPTY_LEDGER_HINT), {.font = gui::sans(10), .colour = P.muted})});
  }
  for (const auto& section : sections) {
    rows.push_back({gui::Text(upper(section.label),
                              {.font = gui::sans(9, gui::FontStyle::Bold), .colour = P.mid_green})});
    // The subtotal sums held_pence rather than the displayed balance_pence, so it agrees with the
    // line colours. add_pence does each addition.
    Pence held_sum = 0;
    for (const auto& member : section.rows) {
      rows.push_back(_balance_row(member));
      held_sum = add_pence(held_sum, member.held_pence);
    }
    // The owed section's sum is negated for display. A section holding -150.00 shows "Subtotal
    // owed" 150.00 in money_out.
    if (section.label == ledger::LIABILITY_LABEL) {
      rows.push_back(subtotal_row("Subtotal owed", neg_pence(held_sum), P.money_out));
    } else {
      rows.push_back(subtotal_row("Subtotal", held_sum, balance_colour(held_sum)));
    }
  }

  // The ISA lines come after every account section and before the note.
  isa_rows(db, rows);

  rows.push_back({separator()});
  // An absent note still adds the row, as an empty text keyed "-HOME-NOTE-".
  rows.push_back(
      {gui::Text(note.value_or(""), {.key = "-HOME-NOTE-", .font = gui::sans(9), .colour = P.dark})});
  rows.push_back({gui::Frame(
      "",
      {{gui::Text(announcement_shown(announcements),
                  {.font = gui::sans(10), .colour = P.dark, .background = P.panel, .expand_x = true})}},
      {.border = 1, .border_colour = P.selection}, {.background = P.panel, .expand_x = true})});
  rows.push_back({separator()});
  // Buttons in short rows, so Home is no wider than a balance line and a
  // small screen never has to scroll it sideways.
  const auto in_rows_of = [&rows](gui::Row buttons, std::size_t per_row) {
    for (std::size_t i = 0; i < buttons.size(); i += per_row) {
      // std::min keeps the slice end from running past buttons.end() on the last, shorter row.
      rows.emplace_back(std::make_move_iterator(buttons.begin() + static_cast<std::ptrdiff_t>(i)),
                        std::make_move_iterator(buttons.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                      i + per_row, buttons.size()))));
    }
  };
  rows.push_back({gui::Text("Quick actions", {.font = gui::sans(10, gui::FontStyle::Bold)})});
  in_rows_of(_quick_actions(), 2);
  rows.push_back({gui::Text("Go to", {.font = gui::sans(10, gui::FontStyle::Bold)})});
  in_rows_of(_section_buttons(), 4);
  return rows;
}

}  // namespace hb::ui::home
