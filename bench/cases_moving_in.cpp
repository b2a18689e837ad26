// Moving a household in: a 10,000-transaction QIF export of five accounts
// with transfers between them, previewed and imported account by account
// into the large ledger; and a 50 MB OFX download previewed and imported in
// bounded memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "cases.h"
#include "ledger/import_csv.h"
#include "ledger/import_qif.h"
#include "ledger/ofx.h"
#include "ledger/qif.h"

namespace hb::bench {
namespace {

namespace fs = std::filesystem;

// Sets the length of QIF_NAMES, and the account count the check expects the preview to map; row k
// belongs to account k % 5.
constexpr int QIF_ACCOUNTS = 5;
// Rows are counted per account block, so a transfer counts twice, once in each account. The check
// sums the preview's per-account counts against this figure.
constexpr int QIF_ROWS = 10'000;
const char* const QIF_NAMES[QIF_ACCOUNTS] = {"Current Account", "Savings Account", "Cash in Hand", "Cash ISA",
                                             "Credit Card"};

// Every fifth row of the current account is a transfer to savings, which the
// savings account's block holds too, as another program writes it.
fs::path history_qif(Env& e) {
  // Caches one path per size name, so the file is written once per size per process. The reference
  // into the map stays valid because std::map never moves its nodes.
  static std::map<std::string, fs::path> made;
  auto& path = made[e.size.name];
  if (!path.empty()) return path;
  path = e.scratch / "history.qif";
  std::map<int, std::string> blocks;
  int written = 0;
  char line[256];
  // k advances once per generated record, but a transfer writes two rows. The `written + 2` guard
  // stops a transfer from pushing the total past QIF_ROWS, so the loop ends on exactly QIF_ROWS
  // rows.
  for (int k = 0; written < QIF_ROWS; ++k) {
    const int account = k % QIF_ACCOUNTS;
    // Amounts run from 100 to 50,099 pence. For example, k = 1 gives 100 + 7919 = 8019, written as
    // 80.19.
    const int pence = 100 + (k * 7919) % 50'000;
    // Days stop at 28, so every month is valid. The month advances every 28 rows and the year
    // every 336, wrapping after ten years. For k = 400: day 400 % 28 + 1 = 9, month 14 % 12 + 1 =
    // 3, year 2015 + 1 = 2016.
    const int day = k % 28 + 1, month = (k / 28) % 12 + 1, year = 2015 + (k / 336) % 10;
    // A multiple of 25 is also a multiple of 5, so every such k falls on the current account. The
    // current account's leg is a debit naming [Savings Account]; the savings leg below has the
    // same date and amount as a credit naming [Current Account].
    if (account == 0 && k % 25 == 0 && written + 2 <= QIF_ROWS) {
      std::snprintf(line, sizeof line, "D%02d/%02d/%04d\nT-%d.%02d\nPTransfer\nL[%s]\n^\n", day, month, year,
                    pence / 100, pence % 100, QIF_NAMES[1]);
      blocks[0] += line;
      std::snprintf(line, sizeof line, "D%02d/%02d/%04d\nT%d.%02d\nPTransfer\nL[%s]\n^\n", day, month, year,
                    pence / 100, pence % 100, QIF_NAMES[0]);
      blocks[1] += line;
      written += 2;
      continue;
    }
    // An ordinary row is a debit to Groceries, with one of 700 payees and a memo carrying k.
    std::snprintf(line, sizeof line, "D%02d/%02d/%04d\nT-%d.%02d\nPShop %d\nMref %d\nLGroceries\n^\n", day,
                  month, year, pence / 100, pence % 100, k % 700, k);
    blocks[account] += line;
    ++written;
  }
  // Writes the AutoSwitch account list first. Then each account's rows follow under their own
  // !Account header and a !Type:Bank line.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "!Option:AutoSwitch\n!Account\n";
  for (const char* name : QIF_NAMES) out << "N" << name << "\nTBank\n^\n";
  out << "!Clear:AutoSwitch\n";
  for (int a = 0; a < QIF_ACCOUNTS; ++a) {
    out << "!Account\nN" << QIF_NAMES[a] << "\nTBank\n^\n!Type:Bank\n" << blocks[a];
  }
  return path;
}

// Each row carries 330 padding characters, and that padding makes up most of the file size the
// check tests against 45 MiB.
constexpr std::int64_t OFX_ROWS = 99'000;

fs::path big_ofx(Env& e) {
  static std::map<std::string, fs::path> made;
  auto& path = made[e.size.name];
  if (!path.empty()) return path;
  path = e.scratch / "big.ofx";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Writes an SGML OFX header with CRLF line ends, followed by a single bank account's transaction
  // list.
  out << "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n"
         "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>GBP<BANKACCTFROM><ACCTID>12345678</BANKACCTFROM>"
         "<BANKTRANLIST>\r\n";
  const std::string padding(330, 'X');
  // Sized to hold one full row, including the 330-character padding.
  char line[768];
  for (std::int64_t k = 0; k < OFX_ROWS; ++k) {
    // Amounts run from 100 to 99,099 pence.
    const long long pence = 100 + (k * 7919) % 99'000;
    // The year is 1990 + k / 336 and never wraps, so the last row (k = 98,999) is dated 2284.
    // FITID F<k> is different for every row.
    std::snprintf(line, sizeof line,
                  "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%04lld%02lld%02lld120000.000[0:GMT]<TRNAMT>-%lld.%02lld"
                  "<FITID>F%lld<NAME>SHOP %lld<MEMO>CARD PAYMENT REF %lld %s</STMTTRN>\r\n",
                  static_cast<long long>(1990 + k / 336), static_cast<long long>((k / 28) % 12 + 1),
                  static_cast<long long>(k % 28 + 1), pence / 100, pence % 100, static_cast<long long>(k),
                  static_cast<long long>(k % 5000), static_cast<long long>(k), padding.c_str());
    out << line;
  }
  out << "</BANKTRANLIST><LEDGERBAL><BALAMT>0.00<DTASOF>20260331</LEDGERBAL></STMTRS></STMTTRNRS>"
         "</BANKMSGSRSV1></OFX>\r\n";
  return path;
}

// Returns 0 when no account has that name.
std::int64_t account_named(Env& e, const char* name) {
  SQLite::Statement st(*e.db, "SELECT id FROM accounts WHERE name = ?");
  st.bind(1, name);
  return st.executeStep() ? st.getColumn(0).getInt64() : 0;
}

}  // namespace

// Each case's `before` builds its file and opens a transaction that `after` rolls back, so the
// writes made by `run` do not stay in the ledger.
std::vector<Case> moving_in_cases() {
  std::vector<Case> cases;
  {
    Case c;
    c.name = "qif_history_preview_import";
    c.target = "< 1 s at 100k (10,000 rows, 5 accounts)";
    c.max_seconds = 1.0;
    // The one-second limit is judged only at the "100k" size.
    c.judged_at = "100k";
    c.before = [](Env& e) {
      (void)history_qif(e);
      e.db->exec("BEGIN");
    };
    c.after = [](Env& e) { e.db->exec("ROLLBACK"); };
    // Previewed as the Import screen does (the first account's rows and
    // every account of the file), then moved in whole onto the ledger's
    // accounts of the same names, each transfer written once.
    c.run = [](Env& e) {
      const std::string bytes = ledger::read_statement_file(history_qif(e));
      // Previews against the current account's id, as the Import screen does for the file's first
      // account.
      const auto preview = ledger::preview_import(*e.db, account_named(e, QIF_NAMES[0]), bytes);
      std::vector<ledger::QifTarget> targets;
      // Each target takes the ledger account the preview matched for that QIF account, in the
      // preview's order.
      for (const auto& a : preview.qif_accounts) targets.push_back({.account_id = a.account_id});
      benchmark::DoNotOptimize(ledger::import_qif_history(*e.db, bytes, targets));
    };
    // Reading the file once, the least any import does.
    c.floor = [](Env& e) {
      const std::string bytes = ledger::read_statement_file(history_qif(e));
      std::size_t n = 0;
      (void)ledger::read_qif(bytes, {}, [&](std::size_t, ledger::QifTransaction&) { ++n; });
      benchmark::DoNotOptimize(n);
    };
    c.check = [](Env& e) {
      const std::string bytes = ledger::read_statement_file(history_qif(e));
      const auto preview = ledger::preview_import(*e.db, account_named(e, QIF_NAMES[0]), bytes);
      std::int64_t lines = 0;
      // `mapped` holds only if all five accounts are listed and each one matched a ledger account.
      bool mapped = preview.qif_accounts.size() == QIF_ACCOUNTS;
      for (const auto& a : preview.qif_accounts) {
        lines += a.transactions;
        mapped = mapped && a.account_id.has_value();
      }
      // An empty string means the check passed.
      return lines == QIF_ROWS && mapped
                 ? std::string()
                 : "qif_history_preview_import: the file does not read as " + std::to_string(QIF_ROWS) +
                       " rows of the ledger's five accounts";
    };
    cases.push_back(std::move(c));
  }
  {
    Case c;
    c.name = "big_ofx_preview_import";
    // This case sets no max_seconds; its target is peak memory.
    c.target = "peak < 200 MB (50 MB file)";
    c.before = [](Env& e) {
      (void)big_ofx(e);
      e.db->exec("BEGIN");
    };
    c.after = [](Env& e) { e.db->exec("ROLLBACK"); };
    c.run = [](Env& e) {
      const std::string bytes = ledger::read_statement_file(big_ofx(e));
      benchmark::DoNotOptimize(ledger::preview_import(*e.db, e.current_account, bytes));
      // Passes the OFX bytes to import_csv, with the .ofx file name given in the options.
      benchmark::DoNotOptimize(ledger::import_csv(*e.db, e.current_account, bytes, {.filename = "big.ofx"}));
    };
    c.floor = [](Env& e) {
      const std::string bytes = ledger::read_statement_file(big_ofx(e));
      std::size_t n = 0;
      (void)ledger::read_ofx(bytes, [&](std::size_t, ledger::OfxTransaction&) { ++n; });
      benchmark::DoNotOptimize(n);
    };
    c.check = [](Env& e) {
      const std::string bytes = ledger::read_statement_file(big_ofx(e));
      const auto preview = ledger::preview_import(*e.db, e.current_account, bytes);
      // Passes only when the preview counts every generated row and the file is over 45 MiB.
      return preview.lines == OFX_ROWS && fs::file_size(big_ofx(e)) > 45u * 1024 * 1024
                 ? std::string()
                 : "big_ofx_preview_import: the file is not 50 MB of " + std::to_string(OFX_ROWS) + " rows";
    };
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace hb::bench
