// The transaction dialogs' save logic, driven through value maps without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/payees.h"
#include "ledger/reconcile.h"
#include "ledger/settings.h"
#include "ledger/tags.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"
#include "ui/dialogs/transaction_submit.h"

namespace hb::ui {
namespace {

using test::error_of;
using test::FixtureLedger;
namespace k = tx_keys;

// A filled-in add form: 50.00 out of the Current Account on 2026-03-31.
gui::Values form(gui::Values changes = {}) {
  // Starts from a full add form and then overwrites or adds each key in changes, so a test states
  // only what differs from the default.
  gui::Values v{{k::ACCOUNT, std::string("Current Account")},
                {k::INCOME, false},
                {k::DATE, std::string("2026-03-31")},
                {k::AMOUNT, std::string("50.00")},
                {k::PAYEE, std::string()},
                {k::CATEGORY, std::string("Groceries")},
                {k::MEMO, std::string()},
                {k::IS_TRANSFER, false},
                {k::TO, std::string()},
                {k::IS_GIFT, false},
                {k::GIFT_EXEMPTION, std::string()},
                {k::GIFT_PURPOSE, std::string()}};
  for (auto& [key, value] : changes) v[key] = value;
  return v;
}

// Takes the highest transaction id, which is the row written last. After a transfer, the mirror
// leg is last and the canonical leg is one below it.
std::int64_t last_id(FixtureLedger& l) {
  return l->execAndGet("SELECT MAX(id) FROM transactions").getInt64();
}

// Dereferences the optional without a check, so the id must exist.
ledger::Transaction row(FixtureLedger& l, std::int64_t id) { return *ledger::get_transaction(*l, id); }

// Each case adds through the form and then edits the same row twice, passing the account name and
// the liability flag. Saving unchanged keeps the stored amount, and flipping the tick negates it,
// for example 5000 to -5000.
TEST(TransactionSubmit, AddAndEditSignOrdinaryRowsInTheHeldFrame) {
  FixtureLedger l;
  const struct {
    const char* account;
    bool liability;
    bool money_in;
    Pence stored;
  } cases[] = {
      {"Current Account", false, true, 5000},
      {"Current Account", false, false, -5000},
      {"Credit Card", true, true, -5000},  // a refund lowers what is owed
      {"Credit Card", true, false, 5000},  // a purchase raises it
  };
  // _is_money_in gives the tick an edit opens with. On a liability, a positive stored amount reads
  // as money out; otherwise it reads as money in.
  for (const auto& c : cases) {
    const std::string what = std::string(c.account) + (c.money_in ? " in" : " out");
    (void)submit_transaction_form(form({{k::ACCOUNT, std::string(c.account)}, {k::INCOME, c.money_in}}), *l);
    // The add form takes its account from the Account key. The edit calls below take the account
    // as arguments instead, so their form keeps the default account name.
    const std::int64_t id = last_id(l);
    EXPECT_EQ(row(l, id).amount_pence, c.stored) << "add " << what;

    // The edit dialog opens with the tick the stored amount reads as, and
    // saving unchanged keeps the stored amount.
    EXPECT_EQ(tx_form::_is_money_in(c.stored, c.liability), c.money_in) << what;
    (void)submit_edit_form(form({{k::INCOME, c.money_in}}), *l, id, c.account, c.liability);
    EXPECT_EQ(row(l, id).amount_pence, c.stored) << "edit unchanged " << what;
    (void)submit_edit_form(form({{k::INCOME, !c.money_in}}), *l, id, c.account, c.liability);
    EXPECT_EQ(row(l, id).amount_pence, -c.stored) << "edit flipped " << what;
  }
}

// A 50 purchase raises the card's accrued balance by 5000. A 20 refund lowers it by 2000, so the
// balance ends at start + 3000.
TEST(TransactionSubmit, ACardPurchaseRaisesWhatIsOwedAndARefundLowersIt) {
  FixtureLedger l;
  const Pence start = ledger::accrued_balance(*l, l.card);
  (void)submit_transaction_form(
      form({{k::ACCOUNT, std::string("Credit Card")}, {k::AMOUNT, std::string("50")}}), *l);
  EXPECT_EQ(ledger::accrued_balance(*l, l.card), start + 5000);
  (void)submit_transaction_form(
      form({{k::ACCOUNT, std::string("Credit Card")}, {k::AMOUNT, std::string("20")}, {k::INCOME, true}}),
      *l);
  EXPECT_EQ(ledger::accrued_balance(*l, l.card), start + 3000);
}

TEST(TransactionSubmit, StatusTextOfAnOrdinaryRow) {
  FixtureLedger l;
  // 12.5 is shown as £12.50, and the status names the new row's id.
  const std::string out = submit_transaction_form(form({{k::AMOUNT, std::string("12.5")}}), *l);
  EXPECT_EQ(out, "£12.50 out from Current Account (transaction #" + std::to_string(last_id(l)) + ").");
  const std::string card = submit_transaction_form(
      form({{k::ACCOUNT, std::string("Credit Card")}, {k::INCOME, true}, {k::AMOUNT, std::string("3")}}), *l);
  EXPECT_EQ(card, "£3.00 in from Credit Card (transaction #" + std::to_string(last_id(l)) + ").")
      << "the direction follows the tick, not the stored sign";
}

// Every refused case raises an error whose text error_of captures. No row is written, which is
// checked once after the loop.
TEST(TransactionSubmit, AmountsAndDatesAreCheckedAndNothingIsWrittenOnARefusal) {
  FixtureLedger l;
  const struct {
    const char* amount;
    const char* date;
    const char* message;
  } refused[] = {
      {"0", "2026-03-31", "the amount must be more than zero"},
      {"-5", "2026-03-31", "the amount must be more than zero"},
      {"abc", "2026-03-31", "Amount: bad amount: 'abc'"},
      {"", "2026-03-31", "Amount: amount is empty"},
      {"10", "2026-02-30", "Date: could not read '2026-02-30' — try 17/12/2026."},
      {"10", "31/02/2026", "Date: could not read '31/02/2026' — try 17/12/2026."},
      {"10", "  ", "Date: enter a date."},
      {"abc", "bad", "Date: could not read 'bad' — try 17/12/2026."},  // the date is read first
  };
  for (const auto& c : refused) {
    const auto values = form({{k::AMOUNT, std::string(c.amount)}, {k::DATE, std::string(c.date)}});
    EXPECT_EQ(error_of([&] { (void)submit_transaction_form(values, *l); }), c.message)
        << c.amount << " on " << c.date;
  }
  EXPECT_EQ(l.count("transactions"), 0);

  // _positive_amount accepts a pound sign and a thousands comma, so £1,234.50 becomes 123450
  // pence. One decimal place is padded, so 12.5 becomes 1250.
  EXPECT_EQ(tx_form::_positive_amount("£1,234.50"), 123450);
  EXPECT_EQ(tx_form::_positive_amount("12.5"), 1250);
  (void)submit_transaction_form(form({{k::DATE, std::string(" 2026-03-31 ")}}), *l);
  EXPECT_EQ(row(l, last_id(l)).date, "2026-03-31") << "stored trimmed";
}

// Typed payee names are trimmed and matched against existing payees without regard to case. An
// unknown name creates one payee, with no role, under its first spelling.
TEST(TransactionSubmit, PayeesAreMatchedIgnoringCaseAndCreatedOnce) {
  FixtureLedger l;
  (void)submit_transaction_form(form({{k::PAYEE, std::string("  tesco ")}}), *l);
  EXPECT_EQ(row(l, last_id(l)).payee_id, l.tesco);

  const auto payees_before = l.count("payees");
  (void)submit_transaction_form(form({{k::PAYEE, std::string("Corner Shop")}}), *l);
  (void)submit_transaction_form(form({{k::PAYEE, std::string("CORNER SHOP")}}), *l);
  // CORNER SHOP matches the Corner Shop created just before, so only one payee is added.
  EXPECT_EQ(l.count("payees"), payees_before + 1);
  const auto shop = row(l, last_id(l)).payee_id;
  const auto created = ledger::get_payee(*l, *shop);
  EXPECT_EQ(created->name, "Corner Shop");
  EXPECT_FALSE(created->is_supplier || created->is_income_source);

  // A payee with no role is offered in both directions.
  const auto in = payee_choices(*l, true);
  const auto out = payee_choices(*l, false);
  EXPECT_NE(std::find(in.begin(), in.end(), "Corner Shop"), in.end());
  EXPECT_NE(std::find(out.begin(), out.end(), "Corner Shop"), out.end());
}

// Tesco is only a supplier, Acme Ltd only an income source, and Bank is both.
TEST(TransactionSubmit, PayeeChoicesFollowTheRoleForTheDirection) {
  FixtureLedger l;
  ledger::set_supplier(*l, l.tesco, true);
  ledger::set_income_source(*l, l.employer, true);
  const auto both = ledger::create_payee(*l, "Bank", {.is_supplier = true, .is_income_source = true});
  (void)both;
  // Bank was created last yet comes first, so each list is ordered by name rather than by
  // creation.
  EXPECT_EQ(payee_choices(*l, false), (std::vector<std::string>{"Bank", "Tesco"}));
  EXPECT_EQ(payee_choices(*l, true), (std::vector<std::string>{"Acme Ltd", "Bank"}));
}

// The payee is resolved before the category is checked, and the refusal does not undo the new
// payee row.
TEST(TransactionSubmit, AnUnknownCategoryIsRefusedAfterANewPayeeWasWritten) {
  FixtureLedger l;
  const auto payees_before = l.count("payees");
  const auto values = form({{k::PAYEE, std::string("New Place")}, {k::CATEGORY, std::string("Nope")}});
  EXPECT_EQ(error_of([&] { (void)submit_transaction_form(values, *l); }),
            "unknown category 'Nope' — pick one from the list");
  EXPECT_EQ(l.count("payees"), payees_before + 1) << "the payee is written at once";
  EXPECT_EQ(l.count("transactions"), 0);

  (void)submit_transaction_form(form({{k::CATEGORY, std::string("")}}), *l);
  EXPECT_FALSE(row(l, last_id(l)).category_id) << "a blank category is no category";
}

TEST(TransactionSubmit, TransfersCheckTheirAccountsAndSkipTheCategoryBetweenCurrentAccounts) {
  FixtureLedger l;
  const auto joint = ledger::create_account(*l, "Joint Account", {.kind = "current"});
  // Builds a transfer form from the two account names. Each key in more overrides a key after
  // that.
  const auto transfer = [](const char* from, const char* to, gui::Values more = {}) {
    gui::Values v = form({{k::IS_TRANSFER, true}, {k::ACCOUNT, std::string(from)}, {k::TO, std::string(to)}});
    for (auto& [key, value] : more) v[key] = value;
    return v;
  };
  EXPECT_EQ(error_of([&] { (void)submit_transaction_form(transfer("Current Account", ""), *l); }),
            "choose both the 'From' and 'To' account");
  EXPECT_EQ(
      error_of([&] { (void)submit_transaction_form(transfer("Savings Account", "Savings Account"), *l); }),
      "a transfer needs two different accounts");

  // Between two current accounts, the form's default Groceries category is dropped.
  const std::string status = submit_transaction_form(transfer("Current Account", "Joint Account"), *l);
  const auto canonical = row(l, last_id(l) - 1);
  const auto mirror = row(l, last_id(l));
  EXPECT_EQ(status, "Transferred £50.00 Current Account → Joint Account (legs #" +
                        std::to_string(canonical.id) + "/" + std::to_string(mirror.id) + ").");
  EXPECT_FALSE(canonical.category_id) << "two current accounts: no category whatever the box held";
  EXPECT_EQ(canonical.memo, "Transfer to Joint Account");
  EXPECT_EQ(mirror.memo, "Transfer from Current Account");
  EXPECT_EQ(mirror.account_id, joint);

  (void)submit_transaction_form(transfer("Current Account", "Savings Account",
                                         {{k::MEMO, std::string(" pot ")}, {k::PAYEE, std::string("Tesco")}}),
                                *l);
  // Current to Savings is not between two current accounts, so Groceries is kept. The memo is
  // trimmed and written to both legs, while the payee goes on the canonical leg only.
  const auto saved = row(l, last_id(l) - 1);
  EXPECT_EQ(saved.category_id, l.groceries);
  EXPECT_EQ(saved.payee_id, l.tesco);
  EXPECT_EQ(saved.memo, "pot");
  EXPECT_EQ(row(l, last_id(l)).memo, "pot");
  EXPECT_FALSE(row(l, last_id(l)).payee_id) << "payee and category on the canonical leg only";

  // _accounts_are_both_current matches names without regard to case. It is false when either
  // account is not a current account or a name is blank.
  EXPECT_TRUE(tx_form::_accounts_are_both_current(*l, "current account", "Joint Account"));
  EXPECT_FALSE(tx_form::_accounts_are_both_current(*l, "Current Account", "Savings Account"));
  EXPECT_FALSE(tx_form::_accounts_are_both_current(*l, "Current Account", " "));
}

// Editing the mirror leg with Money in ticked sets +7500 into Savings and -7500 out of Current,
// and moves the date on both legs. The typed payee is not looked up and the memo is not written.
TEST(TransactionSubmit, EditingEitherLegOfAPairReachesBothLegs) {
  FixtureLedger l;
  const auto pair = ledger::make_transfer(*l, l.current, l.savings, "2026-03-01", 1000,
                                          {.memo_from = "out", .memo_to = "in", .payee_id = l.tesco});
  const auto values = form({{k::AMOUNT, std::string("75")},
                            {k::DATE, std::string("2026-03-05")},
                            {k::PAYEE, std::string("Someone New")},
                            {k::MEMO, std::string("ignored")},
                            {k::INCOME, true}});
  const auto payees = l.count("payees");
  EXPECT_EQ(submit_edit_form(values, *l, pair.mirror_id, "Savings Account", false),
            "Updated 2 transaction(s).");
  EXPECT_EQ(l.count("payees"), payees) << "the mirror leg resolves no payee";
  const auto canonical = row(l, pair.canonical_id);
  const auto mirror = row(l, pair.mirror_id);
  EXPECT_EQ(canonical.amount_pence, -7500);
  EXPECT_EQ(mirror.amount_pence, 7500);
  EXPECT_EQ(mirror.date, "2026-03-05");
  // The canonical leg keeps its stored payee.
  EXPECT_EQ(canonical.payee_id, l.tesco);
  EXPECT_EQ(mirror.memo, "in") << "the memo box is not applied to a leg";

  (void)submit_edit_form(form({{k::PAYEE, std::string("Acme ltd")}}), *l, pair.canonical_id,
                         "Current Account", false);
  // Editing the canonical leg does resolve the payee, and 'Acme ltd' matches the existing payee
  // without regard to case.
  EXPECT_EQ(row(l, pair.canonical_id).payee_id, l.employer);
}

// When an ordinary row is converted to a transfer, the row's own date, amount and memo are kept,
// and the typed ones are ignored. The new mirror leg copies them.
TEST(TransactionSubmit, ConvertingARowKeepsItsDateAmountAndMemo) {
  FixtureLedger l;
  const auto id = ledger::add_transaction(*l, l.current, "2026-02-10", -2500, {.memo = "imported"});
  const auto convert = [](gui::Values more) {
    gui::Values v = form({{k::IS_TRANSFER, true},
                          {k::DATE, std::string("2026-03-30")},
                          {k::AMOUNT, std::string("999")},
                          {k::MEMO, std::string("typed")},
                          {k::CATEGORY, std::string("")}});
    for (auto& [key, value] : more) v[key] = value;
    return v;
  };
  // When converting, a missing To account has its own message, which differs from the add form's
  // 'From' and 'To' message.
  EXPECT_EQ(error_of([&] {
              (void)submit_edit_form(convert({{k::TO, std::string("")}}), *l, id, "Current Account", false);
            }),
            "choose the 'To' account");
  EXPECT_EQ(error_of([&] {
              (void)submit_edit_form(convert({{k::TO, std::string("Current Account")}}), *l, id,
                                     "Current Account", false);
            }),
            "a transfer needs two different accounts");

  const std::string status = submit_edit_form(
      convert({{k::TO, std::string("Credit Card")}, {k::CATEGORY, std::string("Utilities")}}), *l, id,
      "Current Account", false);
  const auto mirror_id = last_id(l);
  EXPECT_EQ(status, "Converted to transfer Current Account → Credit Card (legs #" + std::to_string(id) + "/" +
                        std::to_string(mirror_id) + ").");
  const auto canonical = row(l, id);
  EXPECT_EQ(canonical.date, "2026-02-10");
  EXPECT_EQ(canonical.amount_pence, -2500);
  EXPECT_EQ(canonical.memo, "imported");
  // The Category box is applied when converting, so Utilities replaces the blank category.
  EXPECT_EQ(canonical.category_id, l.utilities);
  // The canonical leg's transfer_id is its own id.
  EXPECT_EQ(canonical.transfer_id, id);
  const auto mirror = row(l, mirror_id);
  EXPECT_EQ(mirror.amount_pence, -2500) << "paying the card lowers what is owed";
  EXPECT_EQ(mirror.date, "2026-02-10");
  EXPECT_EQ(mirror.memo, "imported");
}

// The row is voided before the conversion is tried. The save is refused, and nothing it wrote
// stays.
TEST(TransactionSubmit, AFailedConversionLeavesTheRowAsItWas) {
  FixtureLedger l;
  const auto id = ledger::add_transaction(*l, l.current, "2026-02-10", -2500);
  (void)ledger::void_transaction(*l, id);
  const auto values = form({{k::IS_TRANSFER, true}, {k::TO, std::string("Savings Account")}});
  EXPECT_EQ(error_of([&] { (void)submit_edit_form(values, *l, id, "Current Account", false); }),
            "a void transaction cannot be made into a transfer");
  EXPECT_FALSE(row(l, id).category_id) << "the category written before the refusal is rolled back";
}

TEST(TransactionSubmit, EditingAnOrdinaryRow) {
  FixtureLedger l;
  const auto id = ledger::add_transaction(*l, l.current, "2026-03-01", -1000,
                                          {.payee_id = l.tesco, .category_id = l.groceries, .memo = "milk"});
  EXPECT_EQ(submit_edit_form(form({{k::AMOUNT, std::string("10")}, {k::CATEGORY, std::string("Household")}}),
                             *l, id, "Current Account", false),
            "Transaction updated.");
  const auto edited = row(l, id);
  EXPECT_EQ(edited.payee_id, l.tesco) << "a blank payee box leaves the stored payee";
  EXPECT_EQ(edited.category_id, l.household);
  EXPECT_EQ(edited.memo.value_or(""), "") << "a blank memo box clears the memo";
  // The form's default date, 2026-03-31, replaces 2026-03-01.
  EXPECT_EQ(edited.date, "2026-03-31");

  // An id that no longer exists is refused with its own message.
  EXPECT_EQ(error_of([&] { (void)submit_edit_form(form(), *l, 999999, "Current Account", false); }),
            "that transaction no longer exists");
}

TEST(TransactionSubmit, SplitLinesTravelAsOneTextValue) {
  using tx_form::SplitLine;
  const std::vector<SplitLine> lines = {
      {"Groceries", "30"}, {"", ""}, {"Odd\tname\\with\nbreaks", "1,234.56"}, {"", "2"}};
  const std::vector<SplitLine> kept = {lines[0], lines[2], lines[3]};
  EXPECT_EQ(tx_form::_decode_split_lines(tx_form::_encode_split_lines(lines)), kept);
  EXPECT_TRUE(tx_form::_decode_split_lines("").empty());

  // _split_remainder takes the amount minus the typed parts, and a blank part counts as zero.
  // Going over gives a negative result, so 45.99 - 50 gives -401. An unreadable amount or part,
  // such as 3o, gives nullopt.
  const struct {
    const char* amount;
    std::vector<SplitLine> lines;
    std::optional<Pence> left;
  } cases[] = {
      {"45.99", {{"Groceries", "30"}, {"Household", ""}}, 1599},
      {"45.99", {{"Groceries", "30"}, {"Household", "15.99"}}, 0},
      {"45.99", {{"Groceries", "50"}}, -401},
      {"", {{"Groceries", "30"}}, std::nullopt},
      {"45.99", {{"Groceries", "3o"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tx_form::_split_remainder(c.amount, c.lines), c.left) << c.amount;
}

TEST(TransactionSubmit, AddingASplitStoresItsPartsSignedLikeTheRow) {
  FixtureLedger l;
  // Builds a form change whose split text has one category, a tab and an amount per line, with
  // lines separated by newlines.
  const auto splits = [](const char* text) { return gui::Values{{k::SPLITS, std::string(text)}}; };
  // Money out of the current account: the row and its parts are negative;
  // the Category box is ignored beside a split.
  (void)submit_transaction_form(form(splits("Groceries\t30\nhousehold\t20")), *l);
  const auto id = last_id(l);
  // 30 + 20 out of a current account gives -5000, with parts -3000 and -2000. The lowercase
  // household still matches Household.
  EXPECT_EQ(row(l, id).amount_pence, -5000);
  EXPECT_FALSE(row(l, id).category_id);
  EXPECT_EQ(ledger::get_splits(*l, id),
            (std::vector<ledger::Split>{{l.groceries, -3000}, {l.household, -2000}}));
  // A refund within a purchase is typed with a minus.
  auto in = form(splits("Salary\t60\nGroceries\t-10"));
  in[k::INCOME] = true;
  (void)submit_transaction_form(in, *l);
  // For money in, the parts are stored positive, and the typed minus stores -1000. 60 - 10 matches
  // the form's 50.00.
  EXPECT_EQ(ledger::get_splits(*l, last_id(l)),
            (std::vector<ledger::Split>{{l.salary, 6000}, {l.groceries, -1000}}));

  const std::int64_t before = l.count("transactions");
  // 30 + 10 = 40 falls short of 50. A blank category, an unknown category, an unreadable amount
  // and a zero part are refused line by line, and a split transfer is refused outright.
  const struct {
    gui::Values values;
    std::string message;
  } refusals[] = {
      {form(splits("Groceries\t30\nHousehold\t10")), "splits must sum to the transaction amount"},
      {form(splits("\t50")), "split line 1: choose a category"},
      {form(splits("Groceries\t50\nNope\t0")), "unknown category 'Nope' — pick one from the list"},
      {form(splits("Groceries\t30\nHousehold\tabc")), "split line 2: bad amount: 'abc'"},
      {form(splits("Groceries\t50\nHousehold\t0")), "split line 2: the amount must not be zero"},
      {form({{k::SPLITS, std::string("Groceries\t50")},
             {k::IS_TRANSFER, true},
             {k::TO, std::string("Savings Account")}}),
       "a transfer cannot be split — clear the split first"},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(error_of([&] { (void)submit_transaction_form(c.values, *l); }), c.message);
  }
  // None of the refusals writes a row.
  EXPECT_EQ(l.count("transactions"), before);
}

TEST(TransactionSubmit, EditingASplitRowKeepsOrChangesItsParts) {
  FixtureLedger l;
  // On a card, money out is stored positive, and so are its parts.
  const auto id = ledger::add_transaction(*l, l.card, "2026-03-01", 4599,
                                          {.splits = {{l.groceries, 3000}, {l.household, 1599}}});
  // _split_lines_of reads the stored parts back as magnitude text with two decimals, in stored
  // order.
  const auto lines = tx_form::_split_lines_of(*l, id);
  ASSERT_EQ(lines, (std::vector<tx_form::SplitLine>{{"Groceries", "30.00"}, {"Household", "15.99"}}));
  // Each edit saves the card row with a blank Category, a given amount and split text, marking the
  // account as a liability.
  const auto edit = [&](const char* amount, const std::string& split_text) {
    return submit_edit_form(form({{k::ACCOUNT, std::string("Credit Card")},
                                  {k::AMOUNT, std::string(amount)},
                                  {k::CATEGORY, std::string()},
                                  {k::SPLITS, split_text}}),
                            *l, id, "Credit Card", true);
  };
  // Saved as opened: the parts stay (the edit used to fail on any split row).
  EXPECT_EQ(edit("45.99", tx_form::_encode_split_lines(lines)), "Transaction updated.");
  // Saving the lines exactly as read back keeps the parts positive on the card, and the row stays
  // without a category.
  EXPECT_EQ(ledger::get_splits(*l, id),
            (std::vector<ledger::Split>{{l.groceries, 3000}, {l.household, 1599}}));
  EXPECT_FALSE(row(l, id).category_id);
  // A new amount needs parts that share it.
  EXPECT_EQ(error_of([&] { (void)edit("50", tx_form::_encode_split_lines(lines)); }),
            "splits must sum to the transaction amount");
  // A new amount of 50 is accepted once the parts, 25 + 25, share it.
  EXPECT_EQ(edit("50", "Groceries\t25\nUtilities\t25"), "Transaction updated.");
  EXPECT_EQ(row(l, id).amount_pence, 5000);
  EXPECT_EQ(ledger::get_splits(*l, id),
            (std::vector<ledger::Split>{{l.groceries, 2500}, {l.utilities, 2500}}));
  // On a row that has a split, empty split text is refused rather than clearing the parts.
  EXPECT_EQ(error_of([&] { (void)edit("50", ""); }),
            "a split transaction keeps its split — give it one line for the whole amount instead");

  // A plain row with a category becomes split and loses its single category.
  const auto plain =
      ledger::add_transaction(*l, l.current, "2026-03-01", -5000, {.category_id = l.groceries});
  // A plain row given split text becomes split, and its parts take the row's money-out sign: -4000
  // and -1000.
  EXPECT_EQ(submit_edit_form(form({{k::SPLITS, std::string("Groceries\t40\nHousehold\t10")}}), *l, plain,
                             "Current Account", false),
            "Transaction updated.");
  EXPECT_FALSE(row(l, plain).category_id);
  EXPECT_EQ(ledger::get_splits(*l, plain),
            (std::vector<ledger::Split>{{l.groceries, -4000}, {l.household, -1000}}));
}

TEST(TransactionSubmit, GiftRecordsFollowTheSetting) {
  FixtureLedger l;
  // The purpose is typed with spaces around it, but with the setting off no record is written.
  const auto gift = form({{k::IS_GIFT, true}, {k::GIFT_PURPOSE, std::string(" birthday ")}});
  (void)submit_transaction_form(gift, *l);
  const auto off_id = last_id(l);
  EXPECT_FALSE(ledger::get_gift_data(*l, off_id).is_gift) << "the setting is off: nothing is written";

  ledger::set_setting(*l, ledger::IHT_INTEGRATION_ENABLED, "1");
  (void)submit_transaction_form(form({{k::IS_GIFT, true}}), *l);
  // A gift saved with a blank exemption and a blank purpose stores both as absent.
  const auto bare = ledger::get_gift_data(*l, last_id(l));
  EXPECT_TRUE(bare.is_gift);
  EXPECT_FALSE(bare.exemption);
  EXPECT_FALSE(bare.purpose);

  (void)submit_transaction_form(form({{k::IS_GIFT, true},
                                      {k::GIFT_EXEMPTION, std::string("Annual Exemption")},
                                      {k::GIFT_PURPOSE, std::string("birthday")}}),
                                *l);
  const auto id = last_id(l);
  EXPECT_EQ(ledger::get_gift_data(*l, id).exemption, "Annual Exemption");
  EXPECT_EQ(ledger::get_gift_data(*l, id).purpose, "birthday");
  (void)submit_edit_form(form(), *l, id, "Current Account", false);
  EXPECT_FALSE(ledger::get_gift_data(*l, id).is_gift) << "saving with the tick clear removes the record";

  // A gifted transfer keeps its record on the canonical leg, whichever leg is edited.
  (void)submit_transaction_form(
      form({{k::IS_TRANSFER, true}, {k::TO, std::string("Savings Account")}, {k::IS_GIFT, true}}), *l);
  // The transfer's canonical leg is the id just below the mirror.
  const auto mirror = last_id(l);
  const auto canonical = mirror - 1;
  EXPECT_TRUE(ledger::get_gift_data(*l, canonical).is_gift);
  (void)submit_edit_form(form({{k::IS_GIFT, true}}), *l, mirror, "Savings Account", false);
  // Editing the mirror leg with the tick keeps the record on the canonical leg and writes none on
  // the mirror.
  EXPECT_TRUE(ledger::get_gift_data(*l, canonical).is_gift);
  EXPECT_FALSE(ledger::get_gift_data(*l, mirror).is_gift);

  // With the setting off, an edit with the tick clear does not remove the existing record.
  ledger::set_setting(*l, ledger::IHT_INTEGRATION_ENABLED, "0");
  (void)submit_edit_form(form({{k::CATEGORY, std::string("")}}), *l, mirror, "Savings Account", false);
  EXPECT_TRUE(ledger::get_gift_data(*l, canonical).is_gift) << "with the setting off a record is left alone";
}

}  // namespace
}  // namespace hb::ui
