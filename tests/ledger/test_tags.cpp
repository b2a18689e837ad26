/*
 * Tests tag storage on ledger transactions through the public tag functions. Each test opens its
 * own temporary ledger and makes transactions with test::insert_tx. Plain tags are checked for
 * trimming, case-sensitive matching, sorted reads and error messages. Gift tags are checked as
 * layers: a bare "gift" tag marks the transaction, and "gift_exemption:" and "gift_purpose:" tags
 * carry the details, which write_gift_tags writes and get_gift_data reads back. The last test uses
 * a second connection to see what has actually been committed to the file.
 */
#include <gtest/gtest.h>

#include "ledger/tags.h"
#include "support/raw_rows.h"
#include "support/temp_ledger.h"

namespace hb::ledger {
namespace {

using test::error_of;
using test::scalar;
using Tags = std::vector<std::string>;

// A second, read-only connection: what another process (the companion
// program) sees of the file.
std::unique_ptr<Db> reader(const test::TempLedger& ledger) {
  // Being a separate connection, it sees only what has been committed to the file, so counts read
  // through it show whether a write was committed.
  return std::make_unique<Db>(ledger.path, SQLite::OPEN_READONLY);
}

// Counts links to the tag named exactly 'gift' across every transaction, not just one.
std::int64_t reader_gift_links(Db& db) {
  return db.execAndGet("SELECT COUNT(*) FROM tx_tags x JOIN tags t ON t.id = x.tag_id WHERE t.name = 'gift'")
      .getInt64();
}

TEST(Tags, AddRemoveAndReadByExactTrimmedName) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto tx = test::insert_tx(db);

  // The trimmed "  holiday " and "holiday" are expected to be one tag, but "Holiday" is a second
  // tag because names compare case-sensitively.
  add_tag(db, tx, "  holiday ");
  add_tag(db, tx, "holiday");
  add_tag(db, tx, "Holiday");
  add_tag(db, tx, "b");
  // Names come back in byte order: 'H' (0x48) sorts before 'b' (0x62) and 'h' (0x68).
  EXPECT_EQ(get_tags(db, tx), (Tags{"Holiday", "b", "holiday"}));
  EXPECT_TRUE(has_tag(db, tx, " holiday"));
  EXPECT_FALSE(has_tag(db, tx, "HOLIDAY"));

  // A name that is blank after trimming is rejected, and an unknown transaction is reported with
  // its id.
  EXPECT_EQ(error_of([&] { add_tag(db, tx, " \t "); }), "tag name must not be blank");
  EXPECT_EQ(error_of([&] { add_tag(db, 4040, "x"); }), "no transaction with id 4040");

  // Removing an empty name or a tag the transaction does not carry is expected to do nothing and
  // raise no error.
  remove_tag(db, tx, "");
  remove_tag(db, tx, "not carried");
  remove_tag(db, tx, " Holiday ");
  EXPECT_EQ(get_tags(db, tx), (Tags{"b", "holiday"}));
  // The tag row stays for other transactions.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tags WHERE name = 'Holiday'"), 1);
  // None of the calls above may leave a transaction open on the connection.
  EXPECT_FALSE(in_transaction(db));
}

TEST(Tags, TransactionsByTagListsEachOnceAscending) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto a = test::insert_tx(db);
  // A void status does not hide a transaction from tag lookup, so b is still listed.
  const auto b = test::insert_tx(db, {.status = "void"});
  const auto c = test::insert_tx(db);
  add_tag(db, c, "gift");
  add_tag(db, a, "gift");
  // Adding the same tag twice must not list a twice.
  add_tag(db, a, "gift");
  add_tag(db, b, "gift");
  add_tag(db, c, "Gift");
  // The result is ascending by id (a, b, c, in the order they were inserted) even though c was
  // tagged first.
  EXPECT_EQ(transactions_by_tag(db, " gift "), (std::vector<std::int64_t>{a, b, c}));
  EXPECT_EQ(transactions_by_tag(db, "Gift"), (std::vector<std::int64_t>{c}));
  EXPECT_TRUE(transactions_by_tag(db, "nobody").empty());
}

TEST(Tags, ExemptionTagsAreAFixedFormat) {
  const Tags expected = {"gift_exemption:annual",         "gift_exemption:small_gift",
                         "gift_exemption:surplus_income", "gift_exemption:marriage",
                         "gift_exemption:charitable",     "gift_exemption:other"};
  const Tags names = {"Annual Exemption",    "Small Gift Allowance",
                      "Surplus Income",      "Marriage or Civil Partnership",
                      "Charitable Donation", "Other"};
  // The table order is fixed: display names and tag suffixes are checked position by position.
  ASSERT_EQ(IHT_EXEMPTIONS.size(), 6u);
  for (std::size_t i = 0; i < IHT_EXEMPTIONS.size(); ++i) {
    EXPECT_EQ(IHT_EXEMPTIONS[i].name, names[i]);
    EXPECT_EQ(exemption_to_tag(names[i]), expected[i]);
  }
  EXPECT_EQ(exemption_to_tag("  Other "), "gift_exemption:other");
  // Only exact display names, after trimming, map to a tag; lower case, partial, blank and
  // unrelated names give none.
  for (const char* unknown : {"annual exemption", "", "  ", "annual", "Gift"}) {
    EXPECT_FALSE(exemption_to_tag(unknown)) << unknown;
  }
  EXPECT_EQ(IHT_GIFT_TAG, "gift");
}

// Cases 2 and 3 show an unknown exemption and a whitespace-only purpose being dropped while the
// "gift" tag stays. Case 4 shows a purpose being trimmed but keeping its inner colon.
TEST(Tags, GiftRecordsRoundTrip) {
  const struct {
    std::optional<std::string> exemption, purpose;
    Tags tags;
    std::optional<std::string> read_exemption, read_purpose;
  } cases[] = {
      {"Small Gift Allowance",
       "Birthday",
       {"gift", "gift_exemption:small_gift", "gift_purpose:Birthday"},
       "Small Gift Allowance",
       "Birthday"},
      {"annual exemption", std::nullopt, {"gift"}, std::nullopt, std::nullopt},
      {" Other ", "   ", {"gift", "gift_exemption:other"}, "Other", std::nullopt},
      {std::nullopt,
       " School fees: term 1 ",
       {"gift", "gift_purpose:School fees: term 1"},
       std::nullopt,
       "School fees: term 1"},
      {"Charitable Donation",
       "Red Cross",
       {"gift", "gift_exemption:charitable", "gift_purpose:Red Cross"},
       "Charitable Donation",
       "Red Cross"},
  };
  test::TempLedger ledger;
  Db& db = *ledger;
  // All cases share one ledger, and each case gets its own transaction.
  for (const auto& c : cases) {
    const auto tx = test::insert_tx(db);
    write_gift_tags(db, tx, true, {.exemption = c.exemption, .purpose = c.purpose});
    EXPECT_EQ(get_tags(db, tx), c.tags);
    const GiftRecord record = get_gift_data(db, tx);
    EXPECT_TRUE(record.is_gift);
    EXPECT_EQ(record.exemption, c.read_exemption);
    EXPECT_EQ(record.purpose, c.read_purpose);
  }
}

TEST(Tags, RewritingGiftTagsReplacesOnlyThem) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto tx = test::insert_tx(db);
  add_tag(db, tx, "holiday");
  // "gifts" starts like "gift" but must survive every rewrite, so gift tags are matched by exact
  // name.
  add_tag(db, tx, "gifts");  // a gift-like name that is not a gift tag
  write_gift_tags(db, tx, true, {.exemption = "Small Gift Allowance", .purpose = "Birthday"});
  // Writing the same data twice must not duplicate any tag.
  write_gift_tags(db, tx, true, {.exemption = "Small Gift Allowance", .purpose = "Birthday"});
  EXPECT_EQ(get_tags(db, tx),
            (Tags{"gift", "gift_exemption:small_gift", "gift_purpose:Birthday", "gifts", "holiday"}));

  // Leaving out the purpose drops the old purpose tag, and the exemption tag is replaced rather
  // than added.
  write_gift_tags(db, tx, true, {.exemption = "Annual Exemption"});
  EXPECT_EQ(get_tags(db, tx), (Tags{"gift", "gift_exemption:annual", "gifts", "holiday"}));

  // Taken before unmarking to show that only the links go; the tag rows stay.
  const auto tags_before = scalar(db, "SELECT COUNT(*) FROM tags");
  // With is_gift false, every gift tag is removed and the exemption and purpose passed in are
  // ignored.
  write_gift_tags(db, tx, false, {.exemption = "Other", .purpose = "ignored"});
  EXPECT_EQ(get_tags(db, tx), (Tags{"gifts", "holiday"}));
  EXPECT_FALSE(get_gift_data(db, tx).is_gift);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tags"), tags_before);

  // Even with the default gift details, the transaction must exist.
  EXPECT_EQ(error_of([&] { write_gift_tags(db, 5050, true); }), "no transaction with id 5050");
}

TEST(Tags, GiftDataReadsOnlyGiftsAndLaterTagsWin) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto not_gift = test::insert_tx(db);
  // Without a "gift" tag these detail tags are ignored entirely.
  add_tag(db, not_gift, "gift_purpose:Stray");
  add_tag(db, not_gift, "gift_exemption:annual");
  const GiftRecord none = get_gift_data(db, not_gift);
  EXPECT_FALSE(none.is_gift);
  EXPECT_FALSE(none.exemption);
  EXPECT_FALSE(none.purpose);

  const auto tx = test::insert_tx(db);
  // The last of each kind wins: "other" and "B" come after "annual" and "A" both in the order
  // added and in name order.
  for (const char* tag :
       {"gift", "gift_exemption:annual", "gift_exemption:other", "gift_purpose:A", "gift_purpose:B"}) {
    add_tag(db, tx, tag);
  }
  const GiftRecord record = get_gift_data(db, tx);
  EXPECT_EQ(record.exemption, "Other");
  EXPECT_EQ(record.purpose, "B");

  const auto odd = test::insert_tx(db);
  add_tag(db, odd, "gift");
  // An unknown exemption suffix reads back as no exemption, but the gift flag still holds.
  add_tag(db, odd, "gift_exemption:bogus");
  EXPECT_TRUE(get_gift_data(db, odd).is_gift);
  EXPECT_FALSE(get_gift_data(db, odd).exemption);
}

TEST(Tags, GiftWritesAreCommittedOnTheirOwnAndJoinACallersTransaction) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto first = test::insert_tx(db);
  const auto second = test::insert_tx(db);
  auto other = reader(ledger);

  // With no transaction open, the write commits at once, so the reader sees it.
  write_gift_tags(db, first, true);
  EXPECT_EQ(reader_gift_links(*other), 1);

  db.exec("BEGIN");
  // Inside the caller's BEGIN the write neither commits nor ends the transaction; the reader sees
  // the new link only after the caller's COMMIT.
  write_gift_tags(db, second, true);
  EXPECT_TRUE(in_transaction(db));
  EXPECT_EQ(reader_gift_links(*other), 1);
  db.exec("COMMIT");
  EXPECT_EQ(reader_gift_links(*other), 2);

  db.exec("BEGIN");
  // The rollback undoes the unmarking, so the write took part in the caller's transaction.
  write_gift_tags(db, first, false);
  db.exec("ROLLBACK");
  EXPECT_TRUE(get_gift_data(db, first).is_gift);
}

}  // namespace
}  // namespace hb::ledger
