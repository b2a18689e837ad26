// Table selections back to ids, and account lookup by name.
#include <gtest/gtest.h>

#include "ledger/accounts.h"
#include "shell/selection.h"
#include "support/temp_ledger.h"

namespace hb::shell {
namespace {

TEST(RowId, FirstSelectedRowNamesItsIdOrNothing) {
  const std::vector<std::int64_t> ids = {40, 41, 42};
  const struct {
    gui::Values values;
    std::optional<std::int64_t> id;
  } cases[] = {
      {{{"-T-", gui::Rows{1}}}, 41},
      {{{"-T-", gui::Rows{2, 0}}}, 42},  // the first selected, as reported
      {{{"-T-", gui::Rows{}}}, std::nullopt},
      {{{"-T-", gui::Rows{3}}}, std::nullopt},  // stale: outside the list
      {{{"-T-", gui::Rows{-1}}}, std::nullopt},
      {{{"-T-", std::string("1")}}, std::nullopt},  // not a selection at all
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_row_id(c.values, "-T-", ids), c.id);
  // Snapshots are named by path, not by number.
  const std::vector<std::string> paths = {"/b/new.db", "/b/old.db"};
  EXPECT_EQ(_row_id(gui::Values{{"-BACKUP-TABLE-", gui::Rows{1}}}, "-BACKUP-TABLE-", paths), "/b/old.db");
}

TEST(FindAccount, ExactNameOfALiveAccountOnly) {
  test::TempLedger ledger(false);
  const auto visa = ledger::create_account(*ledger, "Visa", {.kind = "credit", .is_liability = true});
  const auto old = ledger::create_account(*ledger, "Old Current");
  ledger::archive_account(*ledger, old);
  ASSERT_TRUE(_find_account(*ledger, "Visa"));
  EXPECT_EQ(_find_account(*ledger, "Visa")->id, visa);
  EXPECT_FALSE(_find_account(*ledger, "visa")) << "exact, case included";
  EXPECT_FALSE(_find_account(*ledger, "Old Current")) << "archived accounts are not offered";
  EXPECT_FALSE(_find_account(*ledger, ""));
}

}  // namespace
}  // namespace hb::shell
