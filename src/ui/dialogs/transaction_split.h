#pragma once
// The "Split…" window of the transaction dialogs: lines of category and
// amount that share the transaction's amount out, with what is left to share
// shown as the user types.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "ui/dialogs/transaction_submit.h"

namespace hb::ui {

inline constexpr const char* SPLIT_TITLE = "Split transaction";
// At most this many lines; "Add line" shows the next hidden one.
inline constexpr int SPLIT_LINES = 8;

namespace split_keys {
inline constexpr const char* TOTAL = "-SPLIT-TOTAL-";
inline constexpr const char* ADD = "-SPLIT-ADD-";
inline constexpr const char* LEFT = "-SPLIT-LEFT-";
inline constexpr const char* OK = "-SPLIT-OK-";
inline constexpr const char* CLEAR = "-SPLIT-CLEAR-";
inline constexpr const char* CANCEL = "-SPLIT-CANCEL-";
[[nodiscard]] std::string category(int line);  // "-SPLIT-CAT-0-"
[[nodiscard]] std::string amount(int line);    // "-SPLIT-AMT-0-"
}  // namespace split_keys

// The lines the user settled on (empty: "Clear split"), or nothing when the
// window was cancelled. `amount_text` is the dialog's Amount as typed.
[[nodiscard]] std::optional<std::vector<tx_form::SplitLine>> split_dialog(
    const std::vector<std::string>& categories, std::string_view amount_text,
    const std::vector<tx_form::SplitLine>& lines);

namespace tx_form {
// The window's rows: `shown` lines visible, filled from `lines`.
[[nodiscard]] gui::Layout _split_layout(const std::vector<std::string>& categories,
                                        std::string_view amount_text, const std::vector<SplitLine>& lines,
                                        int shown);
// "Left to share: £1.50", "Over by £1.50", "All shared" or, while something
// does not read as money, "Left to share: ?".
[[nodiscard]] std::string _remainder_text(const std::optional<Pence>& left);
// "in 3 parts" beside the Split… button; empty for no split.
[[nodiscard]] std::string _split_note(const std::vector<SplitLine>& lines);
}  // namespace tx_form

}  // namespace hb::ui
