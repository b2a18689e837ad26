/*
 * Keeps free-text tags on transactions in a table of unique tag names and a table linking tags to
 * transactions, and stores gift records as tags of a fixed shape. Each public writer trims the
 * name and checks its input, then does its SQL inside a WriteScope that it commits at the end;
 * link_tag and unlink_tag assume the caller has already opened that scope. Readers go through
 * get_tags, and get_gift_data relies on the name order it returns when several tags share a shape.
 * write_gift_tags removes every gift-shaped tag before writing the new ones, so the stored set
 * reflects only the latest arguments.
 */
#include "ledger/tags.h"

#include "ledger/error.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// Called before any write scope opens, so a bad id fails with a readable Error and nothing has
// been written.
void require_transaction(Db& db, std::int64_t tx_id) {
  SQLite::Statement st(db, "SELECT 1 FROM transactions WHERE id = ?");
  st.bind(1, tx_id);
  if (!st.executeStep()) throw Error("no transaction with id " + std::to_string(tx_id));
}

// Links an already trimmed, non-blank tag; inside the caller's write scope.
void link_tag(Db& db, std::int64_t tx_id, const std::string& name) {
  // The upsert makes sure the name exists without failing on a duplicate; the INSERT…SELECT then
  // looks up its id by name, so no id has to be read back. Linking the same tag twice does nothing
  // because of the second ON CONFLICT.
  SQLite::Statement make(db, "INSERT INTO tags (name) VALUES (?) ON CONFLICT (name) DO NOTHING");
  make.bind(1, name);
  make.exec();
  SQLite::Statement link(db,
                         "INSERT INTO tx_tags (transaction_id, tag_id) SELECT ?, id FROM tags WHERE name = ? "
                         "ON CONFLICT (transaction_id, tag_id) DO NOTHING");
  link.bind(1, tx_id);
  link.bind(2, name);
  link.exec();
}

// Only the link row goes; the tag row stays even when no transaction uses it any more. An unknown
// name deletes nothing.
void unlink_tag(Db& db, std::int64_t tx_id, const std::string& name) {
  SQLite::Statement st(db,
                       "DELETE FROM tx_tags WHERE transaction_id = ? AND tag_id IN "
                       "(SELECT id FROM tags WHERE name = ?)");
  st.bind(1, tx_id);
  st.bind(2, name);
  st.exec();
}

// "gift_aid" and "gift_aid_charity:…" do not match: neither equals "gift" nor starts with either
// prefix, so write_gift_tags leaves Gift Aid tags alone.
bool is_gift_tag(std::string_view tag) {
  return tag == IHT_GIFT_TAG || tag.starts_with(GIFT_EXEMPTION_PREFIX) ||
         tag.starts_with(GIFT_PURPOSE_PREFIX);
}

// Unknown slugs give nullopt, so a tag such as "gift_exemption:foo" reads back as no exemption at
// all.
std::optional<std::string> exemption_for_slug(std::string_view slug) {
  for (const auto& exemption : IHT_EXEMPTIONS) {
    if (exemption.slug == slug) return std::string(exemption.name);
  }
  return std::nullopt;
}

}  // namespace

// Order matters: a blank name or a missing transaction throws before the write scope opens.
void add_tag(Db& db, std::int64_t tx_id, std::string_view name) {
  const std::string trimmed = detail::trim(name);
  if (trimmed.empty()) throw Error("tag name must not be blank");
  require_transaction(db, tx_id);
  WriteScope scope(db);
  link_tag(db, tx_id, trimmed);
  scope.commit();
}

// Unlike add_tag, a blank name is a silent no-op and the transaction is not checked; an unknown id
// simply removes nothing.
void remove_tag(Db& db, std::int64_t tx_id, std::string_view name) {
  const std::string trimmed = detail::trim(name);
  if (trimmed.empty()) return;
  WriteScope scope(db);
  unlink_tag(db, tx_id, trimmed);
  scope.commit();
}

// BINARY collation sorts by bytes, so "Zed" comes before "apple". get_gift_data and get_gift_aid
// depend on this order to choose the last tag of a shape.
std::vector<std::string> get_tags(Db& db, std::int64_t tx_id) {
  SQLite::Statement st(
      db,
      "SELECT t.name FROM tx_tags x JOIN tags t ON t.id = x.tag_id WHERE x.transaction_id = ? "
      "ORDER BY t.name COLLATE BINARY");
  st.bind(1, tx_id);
  std::vector<std::string> names;
  while (st.executeStep()) names.push_back(st.getColumn("name").getString());
  return names;
}

bool has_tag(Db& db, std::int64_t tx_id, std::string_view name) {
  SQLite::Statement st(db,
                       "SELECT 1 FROM tx_tags x JOIN tags t ON t.id = x.tag_id "
                       "WHERE x.transaction_id = ? AND t.name = ?");
  st.bind(1, tx_id);
  st.bind(2, detail::trim(name));
  return st.executeStep();
}

// There is no status filter, so void transactions are returned too.
std::vector<std::int64_t> transactions_by_tag(Db& db, std::string_view name) {
  SQLite::Statement st(db,
                       "SELECT DISTINCT x.transaction_id AS id FROM tx_tags x JOIN tags t ON t.id = x.tag_id "
                       "WHERE t.name = ? ORDER BY x.transaction_id");
  st.bind(1, detail::trim(name));
  std::vector<std::int64_t> ids;
  while (st.executeStep()) ids.push_back(st.getColumn("id").getInt64());
  return ids;
}

// The match is exact and case-sensitive after trimming: " Annual Exemption " gives
// "gift_exemption:annual", but "annual exemption" gives nullopt.
std::optional<std::string> exemption_to_tag(std::string_view exemption) {
  const std::string trimmed = detail::trim(exemption);
  for (const auto& known : IHT_EXEMPTIONS) {
    if (known.name == trimmed) return std::string(GIFT_EXEMPTION_PREFIX) + std::string(known.slug);
  }
  return std::nullopt;
}

// The old gift tags are removed and the new ones added in one write scope. An exemption name that
// exemption_to_tag does not know is dropped silently, and a blank purpose is skipped. With is_gift
// false the call only removes tags.
void write_gift_tags(Db& db, std::int64_t tx_id, bool is_gift, const GiftOptions& options) {
  require_transaction(db, tx_id);
  WriteScope scope(db);
  for (const auto& tag : get_tags(db, tx_id)) {
    if (is_gift_tag(tag)) unlink_tag(db, tx_id, tag);
  }
  if (is_gift) {
    link_tag(db, tx_id, std::string(IHT_GIFT_TAG));
    if (options.exemption) {
      if (auto tag = exemption_to_tag(*options.exemption)) link_tag(db, tx_id, *tag);
    }
    if (options.purpose) {
      const std::string purpose = detail::trim(*options.purpose);
      if (!purpose.empty()) link_tag(db, tx_id, std::string(GIFT_PURPOSE_PREFIX) + purpose);
    }
  }
  scope.commit();
}

// Exemption and purpose tags are ignored unless the plain "gift" tag is present.
GiftRecord get_gift_data(Db& db, std::int64_t tx_id) {
  const std::vector<std::string> tags = get_tags(db, tx_id);
  GiftRecord record;
  for (const auto& tag : tags) {
    if (tag == IHT_GIFT_TAG) record.is_gift = true;
  }
  if (!record.is_gift) return record;
  // Tags come in name order, so a later tag of the same shape wins.
  for (const std::string& tag : tags) {
    const std::string_view text = tag;
    if (text.starts_with(GIFT_EXEMPTION_PREFIX)) {
      // A later tag overwrites an earlier one even when its slug is unknown. With
      // "gift_exemption:annual" and "gift_exemption:zzz", the exemption ends up absent.
      record.exemption = exemption_for_slug(text.substr(GIFT_EXEMPTION_PREFIX.size()));
    } else if (text.starts_with(GIFT_PURPOSE_PREFIX)) {
      record.purpose = std::string(text.substr(GIFT_PURPOSE_PREFIX.size()));
    }
  }
  return record;
}

}  // namespace hb::ledger
