/*
 * Marks donations as Gift Aid with tags and builds the year's Gift Aid and gift reports.
 * write_gift_aid_tags and get_gift_aid store and read the "gift_aid" tag and the charity tag
 * through add_tag, remove_tag and get_tags. gift_aid_year selects the normal Gift Aid transactions
 * in the tax year and groups them by the paying account's sole effective holder. It then finishes
 * each group with gift_aid_gross, the year's rules and that person's tax band. gifts_in_year lists
 * the "gift"-tagged transactions and reads each one's exemption back through get_gift_data.
 */
#include "ledger/tax_gift_aid.h"

#include <algorithm>
#include <map>

#include "ledger/error.h"
#include "ledger/household.h"
#include "ledger/reports.h"
#include "ledger/tags.h"
#include "ledger/tax_rules.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// Any band other than "additional" or "higher" falls to the basic rate, so an empty or unknown
// band gets no extra relief.
std::int64_t band_rate(const TaxYearRules& rules, const std::string& band) {
  if (band == "additional") return rules.additional_rate.value;
  if (band == "higher") return rules.higher_rate.value;
  return rules.basic_rate.value;
}

}  // namespace

// Every Gift Aid tag is removed before re-adding, so changing the charity replaces the old charity
// tag instead of adding a second one. add_tag checks that the transaction exists, so a missing id
// throws only when `on` is true.
void write_gift_aid_tags(Db& db, std::int64_t tx_id, bool on, std::string_view charity) {
  const std::string name = detail::trim(charity);
  if (on && name.empty()) throw Error("a Gift Aid donation needs the charity's name");
  WriteScope scope(db);
  for (const auto& tag : get_tags(db, tx_id)) {
    if (tag == GIFT_AID_TAG || tag.starts_with(GIFT_AID_CHARITY_PREFIX)) remove_tag(db, tx_id, tag);
  }
  if (on) {
    add_tag(db, tx_id, GIFT_AID_TAG);
    add_tag(db, tx_id, std::string(GIFT_AID_CHARITY_PREFIX) + name);
  }
  scope.commit();
}

GiftAidRecord get_gift_aid(Db& db, std::int64_t tx_id) {
  GiftAidRecord record;
  const auto tags = get_tags(db, tx_id);
  // Without "gift_aid", any charity tags are ignored and the default record is returned.
  if (std::find(tags.begin(), tags.end(), GIFT_AID_TAG) == tags.end()) return record;
  record.is_gift_aid = true;
  for (const auto& tag : tags) {
    // Tags come in byte order, so the last charity tag wins. This is the same one gift_aid_year's
    // subquery picks with ORDER BY g.name DESC LIMIT 1.
    if (tag.starts_with(GIFT_AID_CHARITY_PREFIX)) record.charity = tag.substr(GIFT_AID_CHARITY_PREFIX.size());
  }
  return record;
}

// Rounds half up for a non-negative net. With net 2 and rate 2000: keep 8000, scaled 20000,
// quotient 2 remainder 4000. Since 4000×2 ≥ 8000, the gross becomes 3 (exactly 2.5).
Pence gift_aid_gross(Pence net, std::int64_t basic_rate_bp) {
  const std::int64_t keep = 10000 - basic_rate_bp;
  const std::int64_t scaled = net * 10000;
  std::int64_t gross = scaled / keep;
  if ((scaled % keep) * 2 >= keep) ++gross;
  return gross;
}

std::vector<GiftAidPerson> gift_aid_year(Db& db, int tax_year) {
  const TaxYearRules& rules = *rules_for(tax_year).rules;
  // The CASE turns a payment into the positive net that GiftAidDonation expects. LIKE escapes the
  // underscores so they are not wildcards, and substr drops the prefix. Only normal rows count,
  // with both year ends inclusive.
  SQLite::Statement st(db, R"sql(
    SELECT t.id AS id, t.date AS date, t.account_id AS account_id,
           CASE WHEN a.is_liability = 1 THEN t.amount_pence ELSE -t.amount_pence END AS net,
           (SELECT substr(g.name, length('gift_aid_charity:') + 1) FROM tx_tags x2 JOIN tags g ON g.id = x2.tag_id
             WHERE x2.transaction_id = t.id AND g.name LIKE 'gift\_aid\_charity:%' ESCAPE '\'
             ORDER BY g.name DESC LIMIT 1) AS charity
    FROM tags tg
    JOIN tx_tags x ON x.tag_id = tg.id
    JOIN transactions t ON t.id = x.transaction_id
    JOIN accounts a ON a.id = t.account_id
    WHERE tg.name = 'gift_aid' AND t.status = 'normal' AND t.date >= :start AND t.date <= :end
    ORDER BY t.date, t.id)sql");
  st.bind(":start", reports::tax_year_start(tax_year));
  st.bind(":end", reports::tax_year_end(tax_year));
  // Keyed by person id; the groups are re-sorted by name once they are finished.
  std::map<std::int64_t, GiftAidPerson> by_person;
  GiftAidPerson unassigned;
  unassigned.person = "Not assigned";
  while (st.executeStep()) {
    GiftAidDonation d{st.getColumn("id").getInt64(), st.getColumn("date").getString(),
                      opt_text(st.getColumn("charity")).value_or(""), st.getColumn("net").getInt64()};
    const auto holders = effective_holders(db, st.getColumn("account_id").getInt64());
    // Exactly one effective holder picks that person's group; none or several puts the donation in
    // the unassigned group.
    GiftAidPerson& p = holders.size() == 1 ? by_person[holders.front()] : unassigned;
    if (holders.size() == 1) p.person_id = holders.front();
    p.net = add_pence(p.net, d.net);
    p.donations.push_back(std::move(d));
  }
  std::vector<GiftAidPerson> result;
  // Grossing up the year's total rounds once. Two 1p donations grossed separately give 1p each,
  // but their 2p total grosses to 3p.
  const auto finish = [&](GiftAidPerson& p) {
    p.gross = gift_aid_gross(p.net, rules.gift_aid_rate.value);
    p.charity_claim = p.gross - p.net;
    p.notes.push_back("Gross " + pence_to_str(p.gross) + " is the year's " + pence_to_str(p.net) +
                      " of donations grossed up at the basic rate");
    if (p.person_id) {
      const auto person = get_person(db, *p.person_id);
      // A person who cannot be found gets an empty name and is treated as a basic-rate taxpayer.
      p.person = person ? person->name : std::string();
      p.tax_band = person ? person->tax_band : "basic";
      // extra is in basis points, and extra / 100 shows whole percent: 4000 against 2000 gives
      // "20%".
      const std::int64_t extra = band_rate(rules, p.tax_band) - rules.basic_rate.value;
      if (extra > 0) {
        p.relief = apply_rate(p.gross, extra);
        p.notes.push_back("Relief " + pence_to_str(p.relief) + " for a " + p.tax_band + "-rate taxpayer: " +
                          std::to_string(extra / 100) + "% of the gross, claimed through Self Assessment");
      }
      p.notes.push_back("For the tax return, Gift Aid payments made in the year: " + pence_to_str(p.net));
    } else {
      p.notes.push_back("Paid from a joint account or one with no holder: relief is not worked out");
    }
  };
  for (auto& [id, p] : by_person) {
    finish(p);
    result.push_back(std::move(p));
  }
  // People with equal names keep id order. The unassigned group is appended after the sort, so it
  // stays last whatever its name sorts as.
  std::stable_sort(result.begin(), result.end(),
                   [](const GiftAidPerson& a, const GiftAidPerson& b) { return a.person < b.person; });
  // The unassigned group appears only when some donation fell into it.
  if (!unassigned.donations.empty()) {
    finish(unassigned);
    result.push_back(std::move(unassigned));
  }
  return result;
}

std::vector<GiftLine> gifts_in_year(Db& db, int tax_year) {
  SQLite::Statement st(db, R"sql(
    SELECT t.id AS id, t.date AS date, COALESCE(p.name, t.memo, '') AS description,
           CASE WHEN a.is_liability = 1 THEN t.amount_pence ELSE -t.amount_pence END AS amount
    FROM tags tg
    JOIN tx_tags x ON x.tag_id = tg.id
    JOIN transactions t ON t.id = x.transaction_id
    JOIN accounts a ON a.id = t.account_id
    LEFT JOIN payees p ON p.id = t.payee_id
    WHERE tg.name = 'gift' AND t.status = 'normal' AND t.date >= :start AND t.date <= :end
    ORDER BY t.date, t.id)sql");
  st.bind(":start", reports::tax_year_start(tax_year));
  st.bind(":end", reports::tax_year_end(tax_year));
  std::vector<GiftLine> gifts;
  while (st.executeStep()) {
    // The description falls back from payee name to memo to empty. The exemption is empty when
    // none was tagged or its slug is unknown.
    GiftLine g{st.getColumn("id").getInt64(), st.getColumn("date").getString(),
               st.getColumn("description").getString(), "", st.getColumn("amount").getInt64()};
    g.exemption = get_gift_data(db, g.transaction_id).exemption.value_or("");
    gifts.push_back(std::move(g));
  }
  return gifts;
}

}  // namespace hb::ledger
