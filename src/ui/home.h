#pragma once
// The Home screen: three total cards, every live account with its balance in
// a held section and an owed section with subtotals, the last Home action's
// note, the announcements and the buttons into the main tasks. It only
// presents; every button raises an event the shell routes.
#include <optional>
#include <string>
#include <string_view>

#include "gui/element.h"
#include "ledger/accounts.h"
#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ui::home {

// Figures.
inline const gui::Font MONO = gui::mono(11);
inline const gui::Font MONO_B = gui::mono(11, gui::FontStyle::Bold);

inline constexpr std::string_view NO_ANNOUNCEMENTS = "No announcements.";
inline constexpr std::string_view EMPTY_LEDGER = "No accounts yet — this ledger is empty.";
inline constexpr std::string_view EMPTY_LEDGER_HINT =
    "Use  Accounts → Add account  to create your first one.";

// The pane builder. `note` is the UI state's home_note, `announcements` the
// announcements text; either may be absent.
[[nodiscard]] gui::Layout layout(ledger::Db& db, const std::optional<std::string>& note = std::nullopt,
                                 const std::optional<std::string>& announcements = std::nullopt);

// One total card; the colour defaults to the amount's sign colour.
[[nodiscard]] gui::Element _card(std::string_view label, Pence amount,
                                 const std::optional<gui::Colour>& colour = std::nullopt);
// One account line: name, kind, stored balance coloured by its held value, "owed" mark.
[[nodiscard]] gui::Row _balance_row(const ledger::HomeRow& row);
[[nodiscard]] gui::Row _quick_actions();
[[nodiscard]] gui::Row _section_buttons();

}  // namespace hb::ui::home
