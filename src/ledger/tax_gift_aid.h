#pragma once
// Gift Aid donations and gifts, per tax year.
//
// A donation is marked Gift Aid by tags, as gifts are: "gift_aid" and
// "gift_aid_charity:" followed by the charity's name. Its gross value is the
// net payment grossed up at the basic rate (net ÷ 0.8), the charity reclaims
// the difference (25% of net), and a higher- or additional-rate taxpayer can
// claim (their rate − basic rate) × gross. Whose donation it is follows the
// paying account's holder; a donation from a joint account, or from an
// account nobody holds, is listed without relief.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

inline constexpr std::string_view GIFT_AID_TAG = "gift_aid";
inline constexpr std::string_view GIFT_AID_CHARITY_PREFIX = "gift_aid_charity:";

// Makes the transaction's Gift Aid tags match: with `on`, the charity's name
// (trimmed) is required; without, both tags go. Other tags stay.
void write_gift_aid_tags(Db& db, std::int64_t tx_id, bool on, std::string_view charity = {});

struct GiftAidRecord {
  bool is_gift_aid = false;
  std::optional<std::string> charity = std::nullopt;
  bool operator==(const GiftAidRecord&) const = default;
};
[[nodiscard]] GiftAidRecord get_gift_aid(Db& db, std::int64_t tx_id);

struct GiftAidDonation {
  std::int64_t transaction_id = 0;
  std::string date;
  std::string charity;
  Pence net = 0;  // paid, positive
};

struct GiftAidPerson {
  std::optional<std::int64_t> person_id = std::nullopt;  // absent: nobody's alone
  std::string person;                                    // "Not assigned" when absent
  std::string tax_band;
  Pence net = 0;            // the payments; the figure the tax return asks for
  Pence gross = 0;          // net ÷ 0.8, from the year's total
  Pence charity_claim = 0;  // gross − net
  Pence relief = 0;         // (rate − basic rate) × gross, higher and additional rate only
  std::vector<GiftAidDonation> donations;
  std::vector<std::string> notes;
};

// Per person, by name, the unassigned last.
[[nodiscard]] std::vector<GiftAidPerson> gift_aid_year(Db& db, int tax_year);

// Net grossed up at a basic rate in basis points, to the nearest penny.
[[nodiscard]] Pence gift_aid_gross(Pence net, std::int64_t basic_rate_bp);

struct GiftLine {
  std::int64_t transaction_id = 0;
  std::string date;
  std::string description;  // payee or memo
  std::string exemption;    // empty when none was claimed
  Pence amount = 0;         // given, positive
};
// Transactions tagged as gifts in the tax year, oldest first; void ones left out.
[[nodiscard]] std::vector<GiftLine> gifts_in_year(Db& db, int tax_year);

}  // namespace hb::ledger
