// The add and edit transaction dialogs driven offscreen with scripted events:
// start values, the ticks' effects, saving, refusing and cancelling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/payees.h"
#include "ledger/settings.h"
#include "ledger/tags.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/dialogs/transaction.h"
#include "ui/dialogs/transaction_split.h"

namespace hb::ui {
namespace {

namespace act = gui::act;
namespace k = tx_keys;
using Names = std::vector<std::string>;

// Reads a field's shown text by its key. It keeps the checks below short, and any key the window
// does not know fails in the window rather than here.
std::string text_of(gui::Window& w, const char* key) { return w.text(key); }
// Reads a tick box's state. std::get throws std::bad_variant_access when the key's value is not a
// bool, so a key that names a text field stops the test instead of reading as clear.
bool ticked(gui::Window& w, const char* key) { return std::get<bool>(w.value(key)); }

// Each test gets a fresh fixture ledger, a recorder of every popup shown, and a clock pinned to
// 2026-03-31, which is the date the add dialog starts on. Members are built in declaration order,
// so live can already read the ledger when it is initialised.
struct DialogTest : ::testing::Test {
  test::FixtureLedger l;
  test::PopupRecorder popups;
  clock::Pinned day{"2026-03-31"};
  // The ledger's account names in the order list_accounts gives them. They are the expected
  // Account items, and live.at(1) is the account the To box starts on when adding.
  Names live = [this] {
    Names names;
    for (const auto& a : ledger::list_accounts(*l)) names.push_back(a.name);
    return names;
  }();

  // Takes the highest id in the transactions table, which is the row the last save wrote. After a
  // transfer the canonical leg is last_id() - 1 and the mirror leg is last_id().
  std::int64_t last_id() { return l->execAndGet("SELECT MAX(id) FROM transactions").getInt64(); }
};

// The script's actions run in order against each window that opens. Escape closes the add dialog
// without saving, so it returns nullopt, no row exists, and remaining() at 0 shows every action
// was used.
TEST_F(DialogTest, AddOpensOnTheCallersAccountWithItsStartValues) {
  gui::Script script{act::expect_window("Add transaction"), act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "add_transaction");
                       EXPECT_EQ(w.focused_key(), k::ACCOUNT) << "the first field has the focus";
                       EXPECT_EQ(text_of(w, k::ACCOUNT), "Savings Account");
                       EXPECT_EQ(w.items(k::ACCOUNT), live);
                       EXPECT_FALSE(ticked(w, k::INCOME));
                       EXPECT_EQ(text_of(w, k::DATE), "2026-03-31");
                       EXPECT_EQ(text_of(w, k::AMOUNT), "");
                       EXPECT_EQ(text_of(w, k::CATEGORY), "") << "never silently the first category";
                       // The To box already holds the second listed account while it is hidden,
                       // even though the dialog was opened from the Savings Account.
                       EXPECT_EQ(text_of(w, k::TO), live.at(1));
                       EXPECT_FALSE(w.is_visible(k::TO));
                       EXPECT_FALSE(w.is_visible(k::IS_GIFT)) << "the gift link is off";
                       EXPECT_FALSE(w.is_visible(k::GIFT_EXEMPTION));
                     }),
                     act::escape()};
  EXPECT_EQ(add_transaction_dialog(*l, std::string("Savings Account")), std::nullopt);
  EXPECT_EQ(l.count("transactions"), 0);
  EXPECT_EQ(script.remaining(), 0u);
}

// Return pressed in the Amount input saves the same way the Save button does. The typed payee
// 'tesco' matches the stored Tesco without regard to case, and no popup appears.
TEST_F(DialogTest, ReturnInAnInputSavesAndTheStatusComesBack) {
  gui::Script script{act::set(k::AMOUNT, "12.50"), act::set(k::PAYEE, "tesco"), act::set(k::MEMO, "  milk "),
                     act::enter(k::AMOUNT)};
  const auto status = add_transaction_dialog(*l, std::string("Current Account"));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "£12.50 out from Current Account (transaction #" + std::to_string(last_id()) + ").");
  const auto row = *ledger::get_transaction(*l, last_id());
  EXPECT_EQ(row.account_id, l.current);
  // 12.50 typed with Money in clear is stored as -1250 on a current account.
  EXPECT_EQ(row.amount_pence, -1250);
  EXPECT_EQ(row.payee_id, l.tesco);
  // The memo is stored without the spaces typed around it.
  EXPECT_EQ(row.memo, "milk");
  EXPECT_TRUE(popups.shown.empty());
}

// On add, a refused save shows one error popup and keeps the window open with its inputs. The
// second Save, with 5 typed, writes the only row.
TEST_F(DialogTest, ARefusedSaveKeepsTheAddDialogOpenWithWhatWasTyped) {
  gui::Script script{act::set(k::AMOUNT, "0"),
                     act::set(k::MEMO, "kept"),
                     act::press(k::SAVE),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_FALSE(w.is_closed());
                       EXPECT_EQ(text_of(w, k::AMOUNT), "0");
                       EXPECT_EQ(text_of(w, k::MEMO), "kept");
                     }),
                     act::set(k::AMOUNT, "5"),
                     act::press(k::SAVE)};
  EXPECT_TRUE(add_transaction_dialog(*l));
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown[0].title, "Can't save");
  EXPECT_EQ(popups.shown[0].message, "the amount must be more than zero");
  EXPECT_EQ(l.count("transactions"), 1);
}

// The payee's default category fills the Category box only while that box holds a guess. Once the
// user picks a category, changing the payee no longer touches it. A payee with no default clears
// the guess.
TEST_F(DialogTest, APayeesDefaultCategoryFillsTheBoxUntilTheUserPicksOne) {
  ledger::set_default_category(*l, l.tesco, l.groceries);
  gui::Script script{act::set(k::AMOUNT, "4.20"),
                     act::set(k::PAYEE, "TESCO"),
                     act::inspect([&](gui::Window& w) { EXPECT_EQ(text_of(w, k::CATEGORY), "Groceries"); }),
                     act::set(k::PAYEE, "Acme Ltd"),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(text_of(w, k::CATEGORY), "") << "no default: the guess goes";
                     }),
                     act::set(k::CATEGORY, "Bank charges"),
                     act::set(k::PAYEE, "Tesco"),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(text_of(w, k::CATEGORY), "Bank charges") << "the user's choice stays";
                     }),
                     act::press(k::SAVE)};
  ASSERT_TRUE(add_transaction_dialog(*l, std::string("Current Account")));
  // The user's pick, Bank charges, is what gets saved, not Tesco's default.
  EXPECT_EQ(ledger::get_transaction(*l, last_id())->category_id, l.id_of("categories", "Bank charges"));

  // A second add that never touches Category saves Tesco's default, Groceries.
  gui::Script plain{act::set(k::AMOUNT, "1"), act::set(k::PAYEE, "Tesco"), act::press(k::SAVE)};
  ASSERT_TRUE(add_transaction_dialog(*l, std::string("Current Account")));
  EXPECT_EQ(ledger::get_transaction(*l, last_id())->category_id, l.groceries);
  // Tesco and Acme Ltd already exist, so typing their names only looks them up.
  EXPECT_EQ(l.count("payees"), 2) << "looking a payee up creates none";
}

// Once roles are set, the payee list offers suppliers for money out and income sources for money
// in. Ticking Money in swaps the list but keeps the name already typed.
TEST_F(DialogTest, MoneyInSwapsThePayeeListAndKeepsTheTypedName) {
  ledger::set_supplier(*l, l.tesco, true);
  ledger::set_income_source(*l, l.employer, true);
  gui::Script script{act::inspect([&](gui::Window& w) { EXPECT_EQ(w.items(k::PAYEE), Names{"Tesco"}); }),
                     act::set(k::PAYEE, "Someone"), act::tick(k::INCOME), act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.items(k::PAYEE), Names{"Acme Ltd"});
                       EXPECT_EQ(text_of(w, k::PAYEE), "Someone");
                     }),
                     act::press(k::CANCEL)};
  EXPECT_EQ(add_transaction_dialog(*l), std::nullopt);
}

TEST_F(DialogTest, TheTransferTickShowsToAndGreysTheCategoryBetweenCurrentAccounts) {
  (void)ledger::create_account(*l, "Joint Account", {.kind = "current"});
  // Money in is ticked first so the test can show that ticking the transfer clears and greys it.
  gui::Script script{act::tick(k::INCOME),
                     act::tick(k::IS_TRANSFER),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_TRUE(w.is_visible(k::TO));
                       EXPECT_TRUE(w.is_visible(k::TO_LABEL));
                       EXPECT_FALSE(ticked(w, k::INCOME));
                       EXPECT_FALSE(w.is_enabled(k::INCOME));
                       EXPECT_TRUE(w.is_enabled(k::CATEGORY))
                           << "the To box starts on another kind of account";
                     }),
                     act::set(k::TO, "Joint Account"),
                     act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "add_transaction_transfer");
                       // With the transfer now going between two current accounts, Category is
                       // greyed and emptied.
                       EXPECT_FALSE(w.is_enabled(k::CATEGORY));
                       EXPECT_EQ(text_of(w, k::CATEGORY), "");
                     }),
                     act::tick(k::IS_TRANSFER, false),
                     act::inspect([&](gui::Window& w) {
                       // Clearing the transfer tick enables Category and Money in again, but the
                       // earlier Money in tick stays cleared.
                       EXPECT_TRUE(w.is_enabled(k::CATEGORY));
                       EXPECT_TRUE(w.is_enabled(k::INCOME));
                       EXPECT_FALSE(ticked(w, k::INCOME));
                       EXPECT_FALSE(w.is_visible(k::TO));
                     }),
                     act::tick(k::IS_TRANSFER),
                     act::set(k::AMOUNT, "40"),
                     act::press(k::SAVE)};
  // The status names Joint Account, so the To box kept its choice through the untick and re-tick.
  const auto status = add_transaction_dialog(*l, std::string("Current Account"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->starts_with("Transferred £40.00 Current Account → Joint Account (legs #"));
  // The canonical leg is written before the mirror leg, so it has the lower id. Between two
  // current accounts it carries no category and gets an automatic memo.
  const auto canonical = *ledger::get_transaction(*l, last_id() - 1);
  EXPECT_FALSE(canonical.category_id);
  EXPECT_EQ(canonical.memo, "Transfer to Joint Account");
}

TEST_F(DialogTest, TransferToTheSameOrNoAccountIsRefused) {
  // Started on the second account, the To box starts there too.
  gui::Script script{act::tick(k::IS_TRANSFER), act::set(k::AMOUNT, "1"), act::press(k::SAVE), act::escape()};
  // Both boxes are on live.at(1), so the save is refused with a popup. Escape then closes the
  // dialog, which is still open.
  EXPECT_EQ(add_transaction_dialog(*l, live.at(1)), std::nullopt);
  ASSERT_EQ(popups.messages(), Names{"a transfer needs two different accounts"});

  // As the empty-ledger test shows, a fixture built with false starts with no accounts. With only
  // one account created, nothing is left to offer in the To box.
  test::FixtureLedger one(false);
  (void)ledger::create_account(*one, "Only One");
  gui::Script again{act::inspect([&](gui::Window& w) { EXPECT_EQ(text_of(w, k::TO), ""); }),
                    act::tick(k::IS_TRANSFER), act::set(k::AMOUNT, "1"), act::press(k::SAVE), act::escape()};
  EXPECT_EQ(add_transaction_dialog(*one), std::nullopt);
  // messages() keeps collecting across both dialogs, so back() is the second refusal.
  EXPECT_EQ(popups.messages().back(), "choose both the 'From' and 'To' account");
}

// Once the IHT setting is on, the Is gift tick is shown. Ticking it shows the exemption and
// purpose fields, and the save writes a gift record for the new row.
TEST_F(DialogTest, TheGiftSectionFollowsTheSettingAndItsTick) {
  ledger::set_setting(*l, ledger::IHT_INTEGRATION_ENABLED, "1");
  gui::Script script{act::inspect([&](gui::Window& w) {
                       EXPECT_TRUE(w.is_visible(k::IS_GIFT));
                       EXPECT_FALSE(w.is_visible(k::GIFT_PURPOSE));
                     }),
                     act::tick(k::IS_GIFT),
                     act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "add_transaction_gift");
                       EXPECT_TRUE(w.is_visible(k::GIFT_EXEMPTION));
                       EXPECT_TRUE(w.is_visible(k::GIFT_PURPOSE_LABEL));
                       EXPECT_EQ(w.items(k::GIFT_EXEMPTION).size(), 6u);
                     }),
                     act::set(k::GIFT_EXEMPTION, "Small Gift Allowance"),
                     act::set(k::AMOUNT, "20"),
                     act::press(k::SAVE)};
  ASSERT_TRUE(add_transaction_dialog(*l));
  // get_gift_data reads the record of the row just saved.
  const auto gift = ledger::get_gift_data(*l, last_id());
  EXPECT_TRUE(gift.is_gift);
  EXPECT_EQ(gift.exemption, "Small Gift Allowance");
}

// Neither call opens a window. Each reports by popup, in call order, and returns nullopt.
TEST_F(DialogTest, NoLiveAccountAndAMissingRowAreReportedWithoutADialog) {
  test::FixtureLedger empty(false);
  gui::Script script;  // any window read would throw: none may open
  EXPECT_EQ(add_transaction_dialog(*empty), std::nullopt);
  // Id 4242 is not in the ledger.
  EXPECT_EQ(edit_transaction_dialog(*l, 4242, "Current Account"), std::nullopt);
  EXPECT_EQ(popups.messages(),
            (Names{"Add an account first — the ledger is empty.", "That transaction could not be found."}));
}

// For each sign on each kind of account, the Money in tick shows how the stored amount reads in
// that account's frame. On a card, a positive amount is a purchase, so Money in is clear. Saving
// without changes keeps the stored sign.
TEST_F(DialogTest, EditOpensAnOrdinaryRowInTheHeldFrameAndSavesItUnchanged) {
  const struct {
    std::int64_t account;
    const char* name;
    Pence stored;
    bool money_in;
  } cases[] = {
      {l.current, "Current Account", 5000, true},
      {l.current, "Current Account", -5000, false},
      {l.card, "Credit Card", 5000, false},  // a purchase: owed goes up
      {l.card, "Credit Card", -5000, true},  // a refund
  };
  for (const auto& c : cases) {
    const auto id = ledger::add_transaction(*l, c.account, "2026-03-02", c.stored,
                                            {.payee_id = l.tesco, .category_id = l.groceries, .memo = "m"});
    gui::Script script{act::expect_window("Edit transaction"), act::inspect([&](gui::Window& w) {
                         EXPECT_EQ(ticked(w, k::INCOME), c.money_in) << c.name << c.stored;
                         // The box shows the magnitude with two decimals, so 5000 or -5000 pence
                         // both read 50.00.
                         EXPECT_EQ(text_of(w, k::AMOUNT), "50.00");
                         EXPECT_EQ(text_of(w, k::PAYEE), "Tesco");
                         EXPECT_EQ(text_of(w, k::CATEGORY), "Groceries");
                         EXPECT_EQ(text_of(w, k::MEMO), "m");
                         // When editing, the account cannot be changed and focus starts on Date
                         // rather than Account.
                         EXPECT_FALSE(w.is_enabled(k::ACCOUNT));
                         EXPECT_TRUE(w.is_enabled(k::IS_TRANSFER));
                         EXPECT_EQ(w.focused_key(), k::DATE);
                       }),
                       act::press(k::SAVE)};
    // An ordinary row's edit reports a fixed status with no id.
    EXPECT_EQ(edit_transaction_dialog(*l, id, c.name), "Transaction updated.");
    EXPECT_EQ(ledger::get_transaction(*l, id)->amount_pence, c.stored) << c.name << c.stored;
  }
}

// Both rows below have no category: a plain row and a transfer's canonical leg.
TEST_F(DialogTest, ARowWithoutACategoryOpensOnTheEmptyChoiceAndKeepsNone) {
  // A transfer's canonical leg given a category would count as spending.
  const auto pair = ledger::make_transfer(*l, l.current, l.card, "2026-03-01", 2500);
  const auto plain = ledger::add_transaction(*l, l.current, "2026-03-02", -1000);
  // Each row opens on the blank choice, and a save with a new amount still stores no category.
  for (const auto id : {plain, pair.canonical_id}) {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         EXPECT_EQ(text_of(w, k::CATEGORY), "");
                         // The blank entry comes before every category, so "no category" can be
                         // chosen on purpose.
                         EXPECT_EQ(w.items(k::CATEGORY).at(0), "");
                         EXPECT_EQ(w.items(k::CATEGORY).at(1), "Bank charges");
                       }),
                       act::set(k::AMOUNT, "30"), act::press(k::SAVE)};
    EXPECT_TRUE(edit_transaction_dialog(*l, id, "Current Account"));
    // 30 typed with Money in clear is stored as -3000 for either row.
    EXPECT_EQ(ledger::get_transaction(*l, id)->amount_pence, -3000) << id;
    EXPECT_FALSE(ledger::get_transaction(*l, id)->category_id) << id;
  }
}

// The split dialog recomputes its Left line after each typed amount. Here 30 leaves 15.99; adding
// 16 makes 46.00 against 45.99, which is over by 0.01. The first OK is refused, and 15.99 then
// shares it exactly.
TEST_F(DialogTest, SplittingInTheAddDialogShowsWhatIsLeftAsYouType) {
  namespace sk = split_keys;
  gui::Script script{
      act::set(k::AMOUNT, "45.99"), act::press(k::SPLIT), act::expect_window(SPLIT_TITLE),
      act::inspect([&](gui::Window& w) {
        EXPECT_EQ(w.text(sk::LEFT), "Left to share: £45.99");
        // Three split lines (0 to 2) are shown at first, and the fourth is hidden.
        EXPECT_TRUE(w.is_visible(sk::category(2)));
        EXPECT_FALSE(w.is_visible(sk::category(3)));
      }),
      act::set(sk::category(0), "Groceries"), act::set(sk::amount(0), "30"),
      act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(sk::LEFT), "Left to share: £15.99"); }),
      act::set(sk::category(1), "Household"), act::set(sk::amount(1), "16"),
      act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(sk::LEFT), "Over by £0.01"); }),
      // OK is refused until the lines share the whole amount.
      act::press(sk::OK), act::set(sk::amount(1), "15.99"), act::inspect([&](gui::Window& w) {
        test::screenshot(w, "split_transaction");
        EXPECT_EQ(w.text(sk::LEFT), "All shared");
      }),
      act::press(sk::OK), act::expect_window(ADD_TRANSACTION_TITLE), act::inspect([&](gui::Window& w) {
        // Once a split is accepted, Category is greyed and blank, and a note gives the number of
        // parts.
        EXPECT_FALSE(w.is_enabled(k::CATEGORY));
        EXPECT_EQ(text_of(w, k::CATEGORY), "");
        EXPECT_TRUE(w.is_visible(k::SPLIT_NOTE));
        EXPECT_EQ(w.text(k::SPLIT_NOTE), "in 2 parts");
      }),
      act::press(k::SAVE)};
  ASSERT_TRUE(add_transaction_dialog(*l, std::string("Current Account")));
  // The only popup is the refused OK, and its text ends with the Left line as it read then.
  EXPECT_EQ(popups.messages(), Names{"the split lines must add up to the amount — Over by £0.01"});
  EXPECT_FALSE(ledger::get_transaction(*l, last_id())->category_id);
  // The parts are stored signed like the row, negative for money out: -3000 and -1599 add up to
  // the row's -4599.
  EXPECT_EQ(ledger::get_splits(*l, last_id()),
            (std::vector<ledger::Split>{{l.groceries, -3000}, {l.household, -1599}}));
  EXPECT_EQ(script.remaining(), 0u);
}

// A stored split row opens with Category greyed. Cancelling the split dialog keeps the parts, so
// saving only a memo change leaves both parts as they were.
TEST_F(DialogTest, ASplitRowOpensWithItsPartsAndKeepsThem) {
  namespace sk = split_keys;
  const auto id = ledger::add_transaction(*l, l.current, "2026-03-02", -5000,
                                          {.splits = {{l.groceries, -3000}, {l.household, -2000}}});
  gui::Script script{act::inspect([&](gui::Window& w) {
                       EXPECT_FALSE(w.is_enabled(k::CATEGORY));
                       EXPECT_EQ(w.text(k::SPLIT_NOTE), "in 2 parts");
                     }),
                     act::press(k::SPLIT),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(sk::category(1)), "Household");
                       // A part's amount is shown as its magnitude with two decimals, so -2000
                       // reads 20.00.
                       EXPECT_EQ(w.text(sk::amount(1)), "20.00");
                       EXPECT_EQ(w.text(sk::LEFT), "All shared");
                     }),
                     act::press(sk::CANCEL),
                     act::set(k::MEMO, "weekly shop"),
                     act::press(k::SAVE)};
  EXPECT_EQ(edit_transaction_dialog(*l, id, "Current Account"), "Transaction updated.");
  EXPECT_TRUE(popups.shown.empty());
  EXPECT_EQ(ledger::get_transaction(*l, id)->memo, "weekly shop");
  EXPECT_EQ(ledger::get_splits(*l, id),
            (std::vector<ledger::Split>{{l.groceries, -3000}, {l.household, -2000}}));
}

// Editing the mirror leg greys every field that belongs to the pair as a whole. The gift record is
// read from the canonical leg, and saving 80 rewrites both legs.
TEST_F(DialogTest, EditingTheMirrorLegGreysItsOwnFieldsAndMovesBothLegs) {
  ledger::set_setting(*l, ledger::IHT_INTEGRATION_ENABLED, "1");
  const auto pair = ledger::make_transfer(*l, l.current, l.savings, "2026-03-01", 1000);
  ledger::write_gift_tags(*l, pair.canonical_id, true, {.purpose = "help"});
  gui::Script script{
      act::inspect([&](gui::Window& w) {
        test::screenshot(w, "edit_transaction_mirror_leg");
        EXPECT_TRUE(w.is_visible(k::TO));
        // The To box shows the canonical leg's account, not a target.
        EXPECT_EQ(text_of(w, k::TO), "Current Account") << "the partner leg's account";
        for (const char* key : {k::ACCOUNT, k::INCOME, k::IS_TRANSFER, k::TO, k::PAYEE, k::CATEGORY}) {
          EXPECT_FALSE(w.is_enabled(key)) << key;
        }
        EXPECT_TRUE(ticked(w, k::IS_GIFT)) << "the pair's record lives on the canonical leg";
        EXPECT_EQ(text_of(w, k::GIFT_PURPOSE), "help");
      }),
      act::set(k::AMOUNT, "80"), act::press(k::SAVE)};
  // The status counts the two rows rewritten.
  EXPECT_EQ(edit_transaction_dialog(*l, pair.mirror_id, "Savings Account"), "Updated 2 transaction(s).");
  // The canonical leg leaves the Current Account at -8000, and the mirror enters Savings at +8000.
  EXPECT_EQ(ledger::get_transaction(*l, pair.canonical_id)->amount_pence, -8000);
  EXPECT_EQ(ledger::get_transaction(*l, pair.mirror_id)->amount_pence, 8000);
  EXPECT_TRUE(ledger::get_gift_data(*l, pair.canonical_id).is_gift);
}

// Unlike add, a refused edit closes the dialog after its error popup, and the row keeps its
// amount.
TEST_F(DialogTest, ARefusedEditClosesTheDialogAndWritesNothing) {
  const auto id = ledger::add_transaction(*l, l.current, "2026-03-02", -700);
  gui::Script script{act::set(k::AMOUNT, "abc"), act::press(k::SAVE)};
  EXPECT_EQ(edit_transaction_dialog(*l, id, "Current Account"), std::nullopt);
  EXPECT_EQ(popups.messages(), Names{"Amount: bad amount: 'abc'"});
  EXPECT_EQ(popups.shown.at(0).title, "Can't save");
  EXPECT_EQ(script.remaining(), 0u) << "no further read: the window was closed";
  EXPECT_EQ(ledger::get_transaction(*l, id)->amount_pence, -700);
}

// Ticking the transfer clears Money in, and clearing the transfer tick does not restore it. So an
// income row saved this way turns into money out.
TEST_F(DialogTest, TickingAndClearingConvertLeavesMoneyInClear) {
  const auto id = ledger::add_transaction(*l, l.current, "2026-03-02", 700);
  gui::Script script{act::inspect([&](gui::Window& w) {
                       EXPECT_TRUE(ticked(w, k::INCOME));
                       EXPECT_EQ(w.items(k::TO).size(), live.size() - 1) << "every live account but this one";
                     }),
                     act::tick(k::IS_TRANSFER), act::tick(k::IS_TRANSFER, false),
                     act::inspect([&](gui::Window& w) { EXPECT_FALSE(ticked(w, k::INCOME)); }),
                     act::press(k::SAVE)};
  EXPECT_EQ(edit_transaction_dialog(*l, id, "Current Account"), "Transaction updated.");
  EXPECT_EQ(ledger::get_transaction(*l, id)->amount_pence, -700) << "stored as money out";
}

// Converting an existing row into a transfer ignores the amount and date typed in the dialog. The
// row keeps -700 and 2026-03-02.
TEST_F(DialogTest, ConvertingFromTheDialogKeepsTheRowsOwnDateAndAmount) {
  const auto id = ledger::add_transaction(*l, l.current, "2026-03-02", -700, {.memo = "imported"});
  gui::Script script{act::set(k::AMOUNT, "1"), act::set(k::DATE, "2026-03-20"), act::tick(k::IS_TRANSFER),
                     act::set(k::TO, "Savings Account"), act::press(k::SAVE)};
  const auto status = edit_transaction_dialog(*l, id, "Current Account");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->starts_with("Converted to transfer Current Account → Savings Account (legs #"));
  const auto row = *ledger::get_transaction(*l, id);
  EXPECT_EQ(row.amount_pence, -700);
  EXPECT_EQ(row.date, "2026-03-02");
  // The new partner leg has the opposite sign: +700 into Savings.
  EXPECT_EQ(ledger::get_transfer_partner(*l, id)->amount_pence, 700);
}

}  // namespace
}  // namespace hb::ui
