// parse-csv, preview, import, imports, rollback and the rule commands end to end.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_run.h"
#include "support/temp_ledger.h"

using hb::test::run_cli;
using hb::test::run_on;

namespace {

struct Ledger : hb::test::CliLedger {
  std::string file(const std::string& name, const std::string& bytes) const {
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

// A statement with a repeated row (a duplicate within the file) and one row
// that cannot be read.
const std::string STATEMENT =
    "\xEF\xBB\xBF"
    "Date,Description,Amount\r\n"
    "31/03/2026,TESCO STORES 22,-12.30\r\n"
    "01/04/2026,SALARY,2000\r\n"
    "01/04/2026,SALARY,2000\r\n"
    "\r\n"
    "xx,bad,1\r\n";

}  // namespace

// parse-csv runs through run_cli with no ledger path. It maps the header's columns by position:
// Date is 0, Description is 1 and serves as the memo, and Amount is 2.
TEST(CliImport, ParseCsvShowsTheStatementAsTheImporterReadsIt) {
  const Ledger l;
  const std::string csv = l.file("s.csv", STATEMENT);
  // No ledger is needed (and none is created) to read a statement.
  const auto r = run_cli({"parse-csv", csv});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto doc = r.json();
  EXPECT_EQ(doc["mapping"]["date"].as_int(), 0);
  EXPECT_EQ(doc["mapping"]["memo"].as_int(), 1);
  EXPECT_EQ(doc["mapping"]["amount"].as_int(), 2);
  const auto& rows = doc["rows"];
  // Four of the five records after the header become rows: Tesco, both salaries (parse-csv does
  // not drop the in-file repeat) and the unreadable record. The blank record gives no row.
  ASSERT_EQ(rows.size(), 4u);
  // n is the record number with the header as 1, so the first data record is 2.
  EXPECT_EQ(rows[0]["n"].as_int(), 2);
  // The date is read day first, 31/03/2026, and written out in ISO form.
  EXPECT_EQ(rows[0]["date"].as_string(), "2026-03-31");
  // The amount "-12.30" becomes -1230 pence.
  EXPECT_EQ(rows[0]["pence"].as_int(), -1230);
  // The description fills both payee_name and memo.
  EXPECT_EQ(rows[0]["payee_name"].as_string(), "TESCO STORES 22");
  EXPECT_EQ(rows[0]["memo"].as_string(), "TESCO STORES 22");
  EXPECT_EQ(rows[3]["n"].as_int(), 6);  // the blank record still counts
  // The unreadable "xx" record stays as a row with a null date rather than being dropped.
  EXPECT_TRUE(rows[3]["date"].is_null());

  // --flip negates every amount, so the Tesco row's -1230 becomes 1230.
  const auto flipped = run_cli({"parse-csv", "--flip", csv}).json();
  EXPECT_EQ(flipped["rows"][0]["pence"].as_int(), 1230);

  // The file that starts with a BOM is read as UTF-8, and nothing about it calls for a note.
  EXPECT_EQ(doc["encoding"].as_string(), "UTF-8");
  EXPECT_EQ(doc["note"].as_string(), "");

  // A file that is not UTF-8 is read as Windows-1252, and says so; one that
  // is not there at all is refused with the Import screen's message.
  const std::string latin1 =
      l.file("latin1.csv", "Report\nDate;Description;Amount\nPending;x;-2\n31/03/2026;Caf\xE9 \xA3;-1\n");
  // The file has one title line above the header, semicolons, one "Pending" row and bytes that are
  // not valid UTF-8. Each of these shows up in its own JSON field and in one sentence of the note.
  const auto decoded = run_cli({"parse-csv", latin1});
  ASSERT_EQ(decoded.code, 0) << decoded.err;
  const auto facts = decoded.json();
  EXPECT_EQ(facts["encoding"].as_string(), "Windows-1252");
  EXPECT_EQ(facts["delimiter"].as_string(), "semicolon");
  // The lines are Report, header, Pending and data. Report is skipped, and Pending is counted as
  // left out.
  EXPECT_EQ(facts["lines_skipped"].as_int(), 1);
  EXPECT_EQ(facts["header"].as_string(), "header row");
  EXPECT_EQ(facts["pending_rows"].as_int(), 1);
  EXPECT_EQ(facts["orientation"].as_string(), "as written");
  EXPECT_EQ(
      facts["note"].as_string(),
      "Not UTF-8: read as Windows-1252 text. Semicolon-separated. Skipped 1 line(s) above the header row. "
      "1 pending row(s) left out.");
  // The memo's single high bytes come back re-encoded as UTF-8.
  EXPECT_EQ(facts["rows"][0]["memo"].as_string(), "Caf\xC3\xA9 \xC2\xA3");
  // Record 4 is the data line: Report is 1, the header 2, Pending 3.
  EXPECT_EQ(facts["rows"][0]["n"].as_int(), 4);
  const auto missing = run_cli({"parse-csv", (l.dir / "none.csv").string()});
  EXPECT_EQ(missing.code, 1);
  // rfind with position 0 is a prefix test. The message starts with the path and ": ", and the
  // rest is not checked.
  EXPECT_EQ(missing.err.rfind("Could not read " + (l.dir / "none.csv").string() + ": ", 0), 0u);
  // The ledger file still does not exist, so parse-csv never created it.
  EXPECT_FALSE(std::filesystem::exists(l.path));
}

// The hand-entered salary matches the statement's first salary. The second salary is then new,
// even though it repeats the first within the file.
TEST(CliImport, PreviewImportDuplicatesAllowedAndRollback) {
  const Ledger l;
  const std::string csv = l.file("march.csv", STATEMENT);
  // One salary already entered by hand: of the statement's two, the first is it.
  ASSERT_EQ(l.run({"add", "Current Account", "2026-04-01", "2000", "--memo", "SALARY"}).code, 0);

  const auto preview = l.json({"preview", "Current Account", csv});
  // lines is 4, the rows parse-csv lists. Of those, 2 are new (Tesco and the second salary), 1 is
  // a duplicate and 1 is an error.
  EXPECT_EQ(preview["lines"].as_int(), 4);
  EXPECT_EQ(preview["inserted"].as_int(), 2);
  EXPECT_EQ(preview["duplicate"].as_int(), 1);
  ASSERT_EQ(preview["errors"].size(), 1u);
  EXPECT_EQ(preview["errors"][0].as_string(), "row 6: could not read date/amount ('xx' / '1')");
  // Amounts in samples are formatted for display, and the first sample is the Tesco row.
  EXPECT_EQ(preview["samples"][0]["amount"].as_string(), "-£12.30");
  ASSERT_EQ(preview["duplicate_entries"].size(), 1u);
  const auto& fingerprint = preview["duplicate_entries"][0]["fingerprint"];
  // The fingerprint holds the date, the amount in pence (2000 pounds gives 200000) and the memo
  // lower-cased. Element 0 is not checked here.
  EXPECT_EQ(fingerprint[1].as_string(), "2026-04-01");
  EXPECT_EQ(fingerprint[2].as_int(), 200000);
  EXPECT_EQ(fingerprint[3].as_string(), "salary");
  ASSERT_EQ(preview["entries"].size(), 4u);
  // entries follow the rows in order: the first salary is the duplicate, the second is new, and
  // record 6 is the error.
  EXPECT_EQ(preview["entries"][1]["status"].as_string(), "duplicate");
  EXPECT_EQ(preview["entries"][2]["status"].as_string(), "new");
  EXPECT_EQ(preview["entries"][3]["status"].as_string(), "error");
  // The preview wrote nothing.
  EXPECT_EQ(l.json({"imports"}).size(), 0u);

  // The fingerprint, exactly as the table prints it, lets the duplicate through.
  const auto table = l.run({"preview", "Current Account", csv});
  // The fingerprint is cut from the text table, from its opening bracket through the next ']'
  // inclusive. The length is the ']' position minus the start, plus 1.
  const auto at = table.out.find("[1, \"2026-04-01\"");
  ASSERT_NE(at, std::string::npos) << table.out;
  const std::string allow = table.out.substr(at, table.out.find(']', at) - at + 1);
  // Passing the fingerprint to --allow lets that one duplicate in. That makes 3 inserted (Tesco
  // and both salaries), no duplicates, and the unreadable row still an error.
  const auto result = l.json({"import", "Current Account", csv, "--allow", allow});
  EXPECT_EQ(result["inserted"].as_int(), 3);
  EXPECT_EQ(result["duplicate"].as_int(), 0);
  EXPECT_EQ(result["errors"].size(), 1u);
  // The id is kept for the rollback below.
  const auto import_id = result["import_id"].as_int();

  // Importing the same file again adds nothing.
  const auto again = l.json({"import", "Current Account", csv});
  // All 3 rows just imported now match existing entries, so all count as duplicates.
  EXPECT_EQ(again["inserted"].as_int(), 0);
  EXPECT_EQ(again["duplicate"].as_int(), 3);

  // An import that inserts nothing is still recorded, giving two entries. Index 1 is the first
  // import.
  const auto imports = l.json({"imports"});
  ASSERT_EQ(imports.size(), 2u);
  EXPECT_EQ(imports[1]["id"].as_int(), import_id);  // newest first
  EXPECT_EQ(imports[1]["filename"].as_string(), "march.csv");
  EXPECT_EQ(imports[1]["account_name"].as_string(), "Current Account");
  EXPECT_TRUE(imports[1]["rolled_back_at"].is_null());

  const auto rolled = l.run({"rollback", std::to_string(import_id)});
  ASSERT_EQ(rolled.code, 0) << rolled.err;
  // A rollback voids the import's 3 rows rather than deleting them.
  EXPECT_EQ(rolled.out, "Rolled back 3 transaction(s) from march.csv — they are voided, not deleted.\n");
  const auto twice = l.run({"rollback", std::to_string(import_id)});
  EXPECT_EQ(twice.code, 1);
  // A second rollback of the same import exits with code 1 and a message.
  EXPECT_EQ(twice.err, "That import has already been rolled back.\n");
  EXPECT_EQ(l.run({"rollback", "77"}).err, "no import with id 77\n");
  // A non-numeric id is refused with exit code 2, the code these tests get for malformed
  // arguments.
  EXPECT_EQ(l.run({"rollback", "x"}).code, 2);
  // The first import now carries a rollback time. Re-importing afterwards inserts 2, not 3: the
  // voided rows no longer match, but the hand-entered salary still does.
  EXPECT_FALSE(l.json({"imports"})[1]["rolled_back_at"].is_null());

  // After the rollback the file imports in full again.
  EXPECT_EQ(l.json({"import", "Current Account", csv})["inserted"].as_int(), 2);

  // Each case gives arguments and the expected exit code. Code 2 is for an --allow value that is
  // not a usable fingerprint. Code 1 is for an unknown account or a file with no date and amount
  // columns.
  const struct {
    std::vector<std::string> args;
    int code;
  } refusals[] = {
      {{"import", "Current Account", csv, "--allow", "[1,2]"}, 2},
      {{"import", "Current Account", csv, "--allow", "not json"}, 2},
      {{"import", "Nowhere", csv}, 1},
      {{"preview", "Current Account", l.file("junk.csv", "Foo,Bar\n1,2\n")}, 1},
      {{"import", "Current Account", l.file("junk2.csv", "Foo,Bar\n1,2\n")}, 1},
  };
  // On failure, the case's last argument is printed to show which one failed.
  for (const auto& c : refusals) EXPECT_EQ(l.run(c.args).code, c.code) << c.args[c.args.size() - 1];
  // The same headerless file gets the screen's full sentence from preview and a shorter message
  // from import.
  EXPECT_EQ(l.run({"preview", "Current Account", (l.dir / "junk.csv").string()}).err,
            "No recognisable columns in that file — it needs at least a date and an amount column.\n");
  EXPECT_EQ(l.run({"import", "Current Account", (l.dir / "junk.csv").string()}).err,
            "no recognisable columns in the CSV header\n");
}

TEST(CliImport, PreviewListsTheFirst200DuplicatesAndTheJsonEveryOne) {
  const Ledger l;
  std::string text = "Date,Description,Amount\n";
  // All 205 rows share a date and amount, and only the number in the memo tells them apart. None
  // is therefore a duplicate within the file, and the first import inserts all of them.
  for (int i = 0; i < 205; ++i) text += "01/03/2026,SHOP " + std::to_string(i) + ",-1.00\n";
  const std::string csv = l.file("again.csv", text);
  ASSERT_EQ(l.run({"import", "Current Account", csv}).code, 0);

  const auto table = l.run({"preview", "Current Account", csv});
  ASSERT_EQ(table.code, 0) << table.err;
  // Memos are lower-cased in fingerprints. "shop 199" is the 200th row (counting from 0) and is
  // printed, while "shop 200" is the first one left out.
  EXPECT_NE(table.out.find("\"shop 199\"]"), std::string::npos);
  EXPECT_EQ(table.out.find("\"shop 200\"]"), std::string::npos);
  // The table ends by saying how many duplicates it left unlisted. The failure message shows the
  // output's last 200 characters.
  EXPECT_TRUE(table.out.ends_with("(first 200 of 205 duplicates; preview --json lists them all)\n"))
      << table.out.substr(table.out.size() - 200);

  const auto doc = l.json({"preview", "Current Account", csv});
  EXPECT_EQ(doc["duplicate"].as_int(), 205);
  ASSERT_EQ(doc["duplicate_entries"].size(), 205u);
  // The JSON keeps every duplicate in file order, with the memo as written.
  EXPECT_EQ(doc["duplicate_entries"][204]["memo"].as_string(), "SHOP 204");
  EXPECT_EQ(doc["entries"].size(), 205u);
  // With every row a duplicate, no samples are given.
  EXPECT_EQ(doc["samples"].size(), 0u);
}

TEST(CliImport, RulesCategoriseImportsAndCanBeListedAndDeleted) {
  const Ledger l;
  // Without --field, a rule matches on memo.
  const auto rule = l.json({"add-rule", "tesco", "--category", "Groceries", "--priority", "5"});
  EXPECT_EQ(rule["match_field"].as_string(), "memo");
  EXPECT_EQ(rule["category_name"].as_string(), "Groceries");
  EXPECT_EQ(rule["priority"].as_int(), 5);
  const auto payee_rule = l.json({"add-rule", "salary", "--field", "payee"});
  // A rule added without --category has a null category_id.
  EXPECT_TRUE(payee_rule["category_id"].is_null());

  const auto rules = l.json({"rules"});
  ASSERT_EQ(rules.size(), 2u);
  // The priority-5 rule is listed ahead of the payee rule.
  EXPECT_EQ(rules[0]["id"].as_int(), rule["id"].as_int());  // higher priority first

  const std::string csv = l.file("s.csv", STATEMENT);
  const auto preview = l.json({"preview", "Current Account", csv});
  // The memo rule "tesco" matches the upper-case "TESCO STORES 22". The salary payee rule sets no
  // category, so only one row is categorised.
  EXPECT_EQ(preview["categorised"].as_int(), 1);
  EXPECT_EQ(preview["samples"][0]["category"].as_string(), "Groceries");
  // --no-rules leaves every row uncategorised.
  EXPECT_EQ(l.json({"preview", "Current Account", csv, "--no-rules"})["categorised"].as_int(), 0);

  EXPECT_EQ(l.run({"add-rule", "x", "--field", "amount"}).err, "match_field must be 'memo' or 'payee'\n");
  EXPECT_EQ(l.run({"add-rule", "x", "--category", "Nope"}).err, "no category named 'Nope'\n");
  // A priority that is not a number is refused with exit code 2.
  EXPECT_EQ(l.run({"add-rule", "x", "--priority", "high"}).code, 2);

  EXPECT_TRUE(l.json({"delete-rule", std::to_string(rule["id"].as_int())})["deleted"].as_bool());
  // Deleting an id that does not exist reports deleted as false rather than failing.
  EXPECT_FALSE(l.json({"delete-rule", "999"})["deleted"].as_bool());
  EXPECT_EQ(l.json({"rules"}).size(), 1u);
}

// A card statement written the issuer's way: the preview turns it, says so in
// its note and in the JSON fields, and the import writes what it showed.
TEST(CliImport, PreviewSaysWhatTheReaderDid) {
  const Ledger l;
  // The statement is read from the test data directory.
  const std::string csv =
      (std::filesystem::path(HB_TEST_DATA_DIR) / "statements" / "card_positive.csv").string();
  const auto preview = l.json({"preview", "Credit Card", csv});
  // The reader turns the signs of a card statement that writes charges as plus amounts. It says so
  // in orientation, in the note and in the text table, and the sample shows the turned amount.
  EXPECT_EQ(preview["orientation"].as_string(), "card charges turned to money out");
  EXPECT_EQ(
      preview["note"].as_string(),
      "Card statement with charges as plus amounts: signs turned, as its payment and refund rows show.");
  EXPECT_EQ(preview["samples"][0]["amount"].as_string(), "-£45.00");
  const auto table = l.run({"preview", "Credit Card", csv});
  EXPECT_NE(table.out.find("Card statement with charges as plus amounts"), std::string::npos) << table.out;

  const std::string blocks = (std::filesystem::path(HB_TEST_DATA_DIR) / "statements" / "blocks.txt").string();
  // The blocks file imports 3 rows. The JSON reports its header form as "blocks" and leaves one
  // pending row out.
  const auto imported = l.json({"import", "Current Account", blocks});
  EXPECT_EQ(imported["inserted"].as_int(), 3);
  EXPECT_EQ(imported["header"].as_string(), "blocks");
  EXPECT_EQ(imported["pending_rows"].as_int(), 1);
}
