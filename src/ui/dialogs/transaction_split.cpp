/*
 * Runs the modal window that shares a transaction's amount out over category lines. _split_layout
 * builds every one of the SPLIT_LINES rows up front, with only the first `shown` visible.
 * split_dialog then loops on events: "Add line" reveals the next hidden row, and any other event
 * re-reads all rows through read_lines. It recomputes what is left via _split_remainder and
 * _remainder_text. OK returns the lines only when they add up to the amount or the remainder
 * cannot be worked out. Clear split returns an empty list and Cancel or closing returns nothing.
 */
#include "ui/dialogs/transaction_split.h"

#include <algorithm>

#include "gui/popups.h"
#include "gui/window.h"
#include "ledger/money.h"
#include "ui/blocks.h"

namespace hb::ui {
namespace {

namespace sk = split_keys;
using tx_form::SplitLine;

// Reads every slot, hidden ones too, and keeps a line when either half is non-empty (not trimmed,
// so spaces count). Blank gaps are dropped, so lines close up: slots 0 and 2 filled give two
// lines.
std::vector<SplitLine> read_lines(const gui::Values& values) {
  std::vector<SplitLine> lines;
  for (int i = 0; i < SPLIT_LINES; ++i) {
    SplitLine line{gui::value_text(values, sk::category(i)), gui::value_text(values, sk::amount(i))};
    if (!line.category.empty() || !line.amount.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

namespace split_keys {
// Row keys are indexed from 0, e.g. category(2) is "-SPLIT-CAT-2-", matching the slot index that
// read_lines and "Add line" use.
std::string category(int line) { return "-SPLIT-CAT-" + std::to_string(line) + "-"; }
std::string amount(int line) { return "-SPLIT-AMT-" + std::to_string(line) + "-"; }
}  // namespace split_keys

namespace tx_form {

// The smallest Pence value is handled apart because negating it would overflow. Example: -150
// shows as "Over by " plus pence_to_str(150).
std::string _remainder_text(const std::optional<Pence>& left) {
  if (!left) return "Left to share: ?";
  if (*left == 0) return "All shared";
  if (*left > 0) return "Left to share: " + pence_to_str(*left);
  if (*left == std::numeric_limits<Pence>::min()) return "Over by more than can be shown";
  return "Over by " + pence_to_str(-*left);
}

// Example: three lines give "in 3 parts"; no lines give empty text so nothing shows beside the
// button.
std::string _split_note(const std::vector<SplitLine>& lines) {
  if (lines.empty()) return {};
  return lines.size() == 1 ? "in 1 part" : "in " + std::to_string(lines.size()) + " parts";
}

gui::Layout _split_layout(const std::vector<std::string>& categories, std::string_view amount_text,
                          const std::vector<SplitLine>& lines, int shown) {
  // The leading empty choice lets a line be left without a category.
  std::vector<std::string> choices{""};
  choices.insert(choices.end(), categories.begin(), categories.end());
  // Only a wholly empty amount shows "?"; anything else is shown as typed, even if it does not
  // read as money.
  const std::string total = std::string(amount_text).empty() ? "?" : std::string(amount_text);
  gui::Layout layout = {
      {gui::Text("Share the amount (" + total + ") between categories:", {.key = sk::TOTAL})},
  };
  // Every row exists from the start so that "Add line" only flips visibility and the keys stay 0
  // to SPLIT_LINES-1. Rows past the given lines start empty.
  for (int i = 0; i < SPLIT_LINES; ++i) {
    const SplitLine line =
        i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : SplitLine{};
    const bool visible = i < shown;
    // A category gone from the list since the part was stored still shows.
    std::vector<std::string> items = choices;
    if (std::find(items.begin(), items.end(), line.category) == items.end()) items.push_back(line.category);
    // The amount box raises events as the user types, which is what drives the live remainder in
    // split_dialog.
    layout.push_back({gui::Combo(sk::category(i), items, line.category, {.width = 24, .visible = visible}),
                      gui::Input(sk::amount(i), line.amount,
                                 {.width = 12, .events = true, .visible = visible, .border = INPUT_BORDER})});
  }
  layout.push_back(
      {gui::Button("Add line", sk::ADD, QUIET, {.width = 10}),
       gui::Text(_remainder_text(_split_remainder(amount_text, lines)), {.key = sk::LEFT, .width = 28})});
  layout.push_back({gui::Button("OK", sk::OK, PRIMARY, {.width = 10}),
                    gui::Button("Clear split", sk::CLEAR, QUIET, {.width = 12}),
                    gui::Button("Cancel", sk::CANCEL, QUIET, {.width = 10})});
  return layout;
}

}  // namespace tx_form

std::optional<std::vector<SplitLine>> split_dialog(const std::vector<std::string>& categories,
                                                   std::string_view amount_text,
                                                   const std::vector<SplitLine>& lines) {
  // One spare row beyond the given lines, at least 3 and at most SPLIT_LINES. Examples: 0 lines
  // show 3, 4 lines show 5, 8 lines show 8.
  int shown = std::clamp(static_cast<int>(lines.size()) + 1, 3, SPLIT_LINES);
  gui::Window window(tx_form::_split_layout(categories, amount_text, lines, shown), {.title = SPLIT_TITLE,
                                                                                     .modal = true,
                                                                                     .font = gui::sans(10),
                                                                                     .background = P.bg,
                                                                                     .resizable = false,
                                                                                     .close_box = false,
                                                                                     .return_key = sk::OK});
  while (true) {
    const gui::Event event = window.read();
    if (event.closed() || event.key == sk::CANCEL) return std::nullopt;
    // An empty list, unlike nothing, tells the caller to remove the split.
    if (event.key == sk::CLEAR) {
      window.close();
      return std::vector<SplitLine>{};
    }
    if (event.key == sk::ADD) {
      // Reveals the row at index `shown`, then counts it. Example: at 7 shown, row 7 appears,
      // shown becomes 8 and the button is disabled.
      if (shown < SPLIT_LINES) {
        window.update(sk::category(shown), {.visible = true});
        window.update(sk::amount(shown), {.visible = true});
        ++shown;
      }
      if (shown == SPLIT_LINES) window.update(sk::ADD, {.disabled = true});
      continue;
    }
    // Any other event, including typing, re-reads the rows from the event's values so the
    // remainder stays current.
    const auto current = read_lines(event.values);
    const auto left = tx_form::_split_remainder(amount_text, current);
    window.update(sk::LEFT, {.value = tx_form::_remainder_text(left)});
    if (event.key != sk::OK) continue;
    // With an amount to check against, the lines must share all of it.
    if (left && *left != 0) {
      gui::popup_error("the split lines must add up to the amount — " + tx_form::_remainder_text(left),
                       {.title = "Can't split"});
      continue;
    }
    window.close();
    // Lines come back as typed, untrimmed.
    return current;
  }
}

}  // namespace hb::ui
