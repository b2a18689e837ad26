#pragma once
// Tags on transactions, and the gift records stored as tags. The companion
// inheritance-tax program reads the ledger file and finds every gift through
// these tags, so their exact text is a file format: never change it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"

namespace hb::ledger {

inline constexpr std::string_view IHT_GIFT_TAG = "gift";
inline constexpr std::string_view GIFT_EXEMPTION_PREFIX = "gift_exemption:";
inline constexpr std::string_view GIFT_PURPOSE_PREFIX = "gift_purpose:";

struct Exemption {
  std::string_view name;  // as offered to the user
  std::string_view slug;  // as written in the tag
};

// In the order offered to the user.
inline constexpr std::array<Exemption, 6> IHT_EXEMPTIONS = {{
    {"Annual Exemption", "annual"},
    {"Small Gift Allowance", "small_gift"},
    {"Surplus Income", "surplus_income"},
    {"Marriage or Civil Partnership", "marriage"},
    {"Charitable Donation", "charitable"},
    {"Other", "other"},
}};

struct GiftRecord {
  bool is_gift = false;
  std::optional<std::string> exemption = std::nullopt;  // one of the six exemption names
  std::optional<std::string> purpose = std::nullopt;
};

struct GiftOptions {
  std::optional<std::string> exemption = std::nullopt;
  std::optional<std::string> purpose = std::nullopt;
};

// Links the trimmed tag to the transaction, creating the tag on first use.
void add_tag(Db& db, std::int64_t tx_id, std::string_view name);
// Unlinks the tag of exactly the trimmed name; the tag itself stays.
void remove_tag(Db& db, std::int64_t tx_id, std::string_view name);
// The transaction's tags in exact character order.
[[nodiscard]] std::vector<std::string> get_tags(Db& db, std::int64_t tx_id);
[[nodiscard]] bool has_tag(Db& db, std::int64_t tx_id, std::string_view name);
// Ascending ids of every transaction carrying the tag, void rows included.
[[nodiscard]] std::vector<std::int64_t> transactions_by_tag(Db& db, std::string_view name);

// "gift_exemption:" + slug for one of the six exemption names (trimmed,
// matched exactly), absent for anything else.
[[nodiscard]] std::optional<std::string> exemption_to_tag(std::string_view exemption);

// Makes the transaction's gift tags match the arguments, in one transaction.
void write_gift_tags(Db& db, std::int64_t tx_id, bool is_gift, const GiftOptions& options = {});
[[nodiscard]] GiftRecord get_gift_data(Db& db, std::int64_t tx_id);

}  // namespace hb::ledger
