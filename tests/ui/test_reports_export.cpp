// The PDF export: a real A4 document, read back with the poppler tools
// (pdfinfo, pdftotext, pdftoppm), and the command-line tool's --pdf writing
// the same document as the screen's button.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "export/report_pdf.h"
#include "ledger/clock.h"
#include "support/reports_fixture.h"

namespace hb::exports {
namespace {

namespace fs = std::filesystem;
namespace reports = ledger::reports;

// What a command printed, and its exit status.
struct Ran {
  // Stays -1 when popen fails. Otherwise it holds pclose's raw wait status, which is 0 only when
  // the command exited cleanly with code 0, so the checks against 0 also catch a failed start.
  int status = -1;
  std::string out;
};

// Runs the command through the shell and collects everything it printed. Appending " 2>&1" merges
// stderr into out, so a poppler tool's error text is printed alongside any assertion that fails on
// its status.
Ran run(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return ran;
  std::array<char, 4096> buffer{};
  // fread returns 0 at end of stream, which ends the loop. Each chunk is appended with its exact
  // byte count because the buffer is not null-terminated.
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    ran.out.append(buffer.data(), n);
  ran.status = ::pclose(pipe);
  return ran;
}

// Single quotes make the shell read a path containing spaces as one word.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Binary mode writes the bytes unchanged. An empty string still creates an empty file.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads the count from pdfinfo's "Pages: N" line. It returns -1 when no such line is printed, for
// example for an empty or unreadable file, so a page-count expectation fails instead of stoi
// throwing.
int pages_of(const fs::path& pdf) {
  const Ran info = run("pdfinfo " + quoted(pdf));
  std::smatch m;
  if (!std::regex_search(info.out, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
  return std::stoi(m[1]);
}

// Setting -f and -l to the same number extracts that one page, and "-" sends the text to stdout.
// -layout keeps columns apart with spaces, which is what lets the \s+ regexes below match whole
// table rows.
std::string page_text(const fs::path& pdf, int page) {
  const std::string n = std::to_string(page);
  return run("pdftotext -layout -f " + n + " -l " + n + " " + quoted(pdf) + " -").out;
}

// One word of a page with its box, in points from the top-left corner.
struct Word {
  // Coordinates as pdftotext -bbox prints them, with y growing downward, so y_min is a word's top
  // edge and larger values lie lower on the page.
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string text;
};

// Parses the word boxes out of pdftotext's -bbox HTML with a regex, one match per word: four
// coordinates and the word's text. If the tool prints nothing the result is empty, which the
// callers assert against.
std::vector<Word> words_of(const fs::path& pdf, int page) {
  const std::string n = std::to_string(page);
  const Ran html = run("pdftotext -bbox -f " + n + " -l " + n + " " + quoted(pdf) + " -");
  std::vector<Word> words;
  // The text group [^<]* ends at the closing tag. Any HTML entities in a word are kept as written.
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.out.begin(), html.out.end(), word); it != std::sregex_iterator();
       ++it) {
    words.push_back(
        {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  return words;
}

// Runs before any test below creates the application.
TEST(PdfWithoutApplication, NothingIsProducedWithoutFontsToLayOutWith) {
  // Stops here rather than testing the wrong case if an application already exists in this
  // process, since PdfExport's suite setup creates one and never deletes it.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  reports::DrawPlan plan;
  // With no application there is nothing to lay text out with, so even an empty plan gives nullopt
  // rather than a document.
  EXPECT_EQ(report_export_pdf(plan, "Net worth"), std::nullopt);
}

class PdfExport : public test::ReportsLedger {
 protected:
  // gtest calls this once before the suite's first test. It creates a QGuiApplication only if none
  // exists, and that application then serves every later test in the process.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      // The offscreen platform lets the application start without a display.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      // Qt requires argc and argv to stay valid for the application's whole lifetime, so they are
      // static rather than locals of this function.
      static int argc = 1;
      static char name[] = "hearthbook-tests";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);
    }
  }
  // Pins the ledger's idea of today to 2026-03-31 for each test, so periods and default dates are
  // fixed.
  clock::Pinned day{"2026-03-31"};
  test::TempDir out;

  // Builds the named report's draw plan from the fixture's db, exports it and writes it to
  // out/file. A failed export is recorded as a failure but still leaves an empty file behind, so
  // the checks that follow fail on that file instead of crashing on value().
  fs::path pdf_of(std::string_view label, const std::string& file, std::string_view period = {}) {
    const auto bytes = report_export_pdf(reports::report_draw_plan(db, label, period), label);
    EXPECT_TRUE(bytes.has_value());
    const fs::path path = out / file;
    write(path, bytes.value_or(""));
    return path;
  }
};

TEST(PdfColumns, ScaleTogetherToThePrintableWidthOnlyWhenTooWide) {
  // Widths are 6 mm per character. 16 + 18 = 34 characters = 204 mm, which is over the 180 mm
  // printable width (210 mm minus two 15 mm margins). Both columns are therefore scaled by 180/204
  // and keep their 16:18 ratio.
  const auto worth = _column_widths_mm({16, 18});  // 96 + 108 = 204 mm
  ASSERT_EQ(worth.size(), 2u);
  EXPECT_NEAR(worth[0] + worth[1], 180, 1e-9);
  EXPECT_NEAR(worth[0] / worth[1], 16.0 / 18.0, 1e-12);
  // 11 + 18 + 16 + 16 + 13 + 30 = 104 characters, so every column shrinks by the factor 180/624.
  const auto transactions = _column_widths_mm({11, 18, 16, 16, 13, 30});  // 624 mm
  EXPECT_NEAR(std::accumulate(transactions.begin(), transactions.end(), 0.0), 180, 1e-9);
  EXPECT_EQ(_column_widths_mm({10, 15}), (std::vector<double>{60, 90}))
      << "a table that fits keeps 6 mm a character";
}

TEST_F(PdfExport, AnA4PageWithTheHeadingAndTheTableRightAligningAmounts) {
  add(current, "2026-01-05", 250000, "Salary");
  add(current, "2026-02-06", -4560, "Groceries");
  add(card, "2026-03-07", 123456, "Holidays");  // spent on the card
  const fs::path pdf = pdf_of("Income vs expense", "income.pdf");
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  // A PDF file starts with the five bytes "%PDF-".
  EXPECT_EQ(head, "%PDF-");

  const Ran info = run("pdfinfo " + quoted(pdf));
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(pages_of(pdf), 1);
  // 595 x 842 points is A4. The optional fraction accepts pdfinfo printing the width as 595.276.
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Page size:\s+595(\.\d+)? x 842 pts \(A4\))")))
      << info.out;

  const std::string text = page_text(pdf, 1);
  EXPECT_NE(text.find("Income vs expense"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Month\s+In\s+Out\s+Net)"))) << text;
  // The card's 123456 appears as £1,234.56 out in 2026-03 with a matching negative net, and
  // nothing comes in that month.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(2026-03\s+£0\.00\s+£1,234\.56\s+-£1,234\.56)"))) << text;

  // Inside the 15 mm margins (42.52 points), and each money column's figures
  // end on one right edge, the heading above them too.
  const auto words = words_of(pdf, 1);
  ASSERT_FALSE(words.empty());
  // 15 mm in points is 15 / 25.4 * 72 ≈ 42.52. Each bound below allows one point of slack for
  // glyph boxes.
  const double margin = 15 / 25.4 * 72;
  for (const Word& w : words) {
    EXPECT_GE(w.x_min, margin - 1) << w.text;
    EXPECT_LE(w.x_max, 595.276 - margin + 1) << w.text;
    EXPECT_GE(w.y_min, margin - 1) << w.text;
  }
  // Each line of the table: its words left to right.
  std::map<long, std::vector<Word>> lines;
  // Words are grouped into lines by their rounded top edge. std::map keeps the lines ordered from
  // the top of the page down.
  for (const Word& w : words) lines[std::lround(w.y_min)].push_back(w);
  std::vector<std::vector<Word>> table;
  for (auto& [y, line] : lines) {
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x_min < b.x_min; });
    // A line counts as a table row only if its leftmost word is the "Month" heading or a 2026
    // month. This drops the title, the period line and the footer.
    if (line.front().text == "Month" || line.front().text.starts_with("2026-")) table.push_back(line);
  }
  // The heading row plus January, February and March.
  ASSERT_EQ(table.size(), 4u);
  // Columns 1 to 3 are In, Out and Net. Every row's right edge there must lie within 0.6 point of
  // the heading's right edge.
  for (std::size_t column = 1; column < 4; ++column) {
    for (const auto& line : table) {
      ASSERT_EQ(line.size(), 4u);
      EXPECT_NEAR(line[column].x_max, table[0][column].x_max, 0.6)
          << line[column].text << " in column " << column;
    }
  }
  EXPECT_NEAR(table[1][0].x_min, table[0][0].x_min, 0.6) << "the month column stays left-aligned";
  // The heading sits above the table with the space between.
  double heading_bottom = 0, table_top = 1e9;
  for (const Word& w : words) {
    if (w.text == "Income") heading_bottom = w.y_max;
    if (w.text == "Month") table_top = w.y_min;
  }
  // The title's lowest word is "Income", and the table must start more than 6 points below it.
  EXPECT_GT(table_top, heading_bottom + 6);

  // Rendered as a picture too.
  const Ran png = run("pdftoppm -png -r 72 -f 1 -l 1 " + quoted(pdf) + " " + quoted(out / "income"));
  ASSERT_EQ(png.status, 0) << png.out;
  const fs::path picture = out / "income-1.png";
  ASSERT_TRUE(fs::exists(picture));
  // A lower bound on the PNG's size, taken as a sign that the page drew something.
  EXPECT_GT(fs::file_size(picture), 2000u);
  if (const char* dir = std::getenv("HB_SCREENSHOT_DIR"))
    fs::copy_file(picture, fs::path(dir) / "pdf-income.png", fs::copy_options::overwrite_existing);
}

TEST_F(PdfExport, ALongReportFlowsOntoPagesEachStartingWithTheHeadingRow) {
  constexpr int rows = 250;
  db.exec("BEGIN");
  for (int i = 0; i < rows; ++i) {
    char date[16];
    // Day is 1 + i % 28 and month is 1 + (i / 28) % 12. Row 0 is 2025-01-01, and row 249 gives 249
    // / 28 = 8, so month 9, and 249 % 28 = 25, so day 26: 2025-09-26, the period's end checked
    // below.
    std::snprintf(date, sizeof date, "2025-%02d-%02d", 1 + i / 28 % 12, 1 + i % 28);
    // Amounts run from -100 to -349 pence. The memo "row i" identifies each transaction on
    // whatever page it lands.
    add(current, date, -(100 + i), "Groceries", "row " + std::to_string(i));
  }
  db.exec("COMMIT");
  const fs::path pdf = pdf_of("Transactions", "long.pdf");
  const int pages = pages_of(pdf);
  // More than two pages guarantees at least one full middle page for the per-page counts below.
  ASSERT_GT(pages, 2);

  std::vector<int> per_page;
  std::vector<bool> seen(rows, false);
  // The trailing \b makes each match take the whole number, so "row 12" is read as 12 and not as
  // 1.
  const std::regex row(R"(\brow (\d+)\b)");
  for (int p = 1; p <= pages; ++p) {
    const std::string text = page_text(pdf, p);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Date\s+Account\s+Category\s+Payee\s+Amount\s+Memo)")))
        << "page " << p << " repeats the heading row";
    // The title may appear only on page 1; on any other page the expectation fails.
    EXPECT_EQ(text.find("Transactions") != std::string::npos, p == 1) << "the title only once, on page " << p;
    int count = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
      const int n = std::stoi((*it)[1]);
      // seen.at throws for a number outside 0 to 249 instead of writing past the vector. A row
      // printed on two pages fails here.
      EXPECT_FALSE(seen.at(n)) << "row " << n << " twice";
      seen.at(n) = true;
      ++count;
    }
    per_page.push_back(count);
  }
  for (int n = 0; n < rows; ++n) EXPECT_TRUE(seen[n]) << "row " << n << " missing";
  // Numbered pages, the period on the first, the totals under the last row.
  for (int p = 1; p <= pages; ++p) {
    EXPECT_NE(page_text(pdf, p).find("Page " + std::to_string(p) + " of " + std::to_string(pages)),
              std::string::npos)
        << "page " << p;
  }
  EXPECT_NE(page_text(pdf, 1).find("Period: 2025-01-01 to 2025-09-26"), std::string::npos)
      << page_text(pdf, 1);
  // The total is the sum of 100 to 349 pence: 250 * 449 / 2 = 56125, shown as -£561.25.
  EXPECT_TRUE(std::regex_search(page_text(pdf, pages), std::regex(R"(Total\s+-£561\.25)")))
      << page_text(pdf, pages);
  // Every page but the last is full (row heights round, so within one row of
  // each other), and the last holds what is left: no more pages than needed.
  const int full = *std::max_element(per_page.begin() + 1, per_page.end());
  // per_page[p] is page p + 1, so this covers the middle pages 2 to pages - 1. The last page is
  // left out because it holds the remainder.
  for (int p = 1; p + 1 < pages; ++p) EXPECT_GE(per_page[p], full - 1) << "page " << p + 1;
  EXPECT_GT(per_page.back(), 0);
  EXPECT_LT(per_page[0], full) << "the title takes room on the first page";
  // Page 1 must still hold more than half a full page, which bounds how much room the title takes.
  EXPECT_GT(per_page[0], full / 2);

  const Ran png = run("pdftoppm -png -r 72 -f 2 -l 2 " + quoted(pdf) + " " + quoted(out / "long"));
  ASSERT_EQ(png.status, 0) << png.out;
  if (const char* dir = std::getenv("HB_SCREENSHOT_DIR")) {
    // Copies every PNG this test rendered, prefixed "pdf-", into the screenshot directory when one
    // is set.
    for (const auto& entry : fs::directory_iterator(out.path())) {
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), fs::path(dir) / ("pdf-" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
    }
  }
}

TEST_F(PdfExport, EveryReportFitsThePageWidth) {
  (void)ledger::create_category(db, "A category with a rather long name indeed", "expense");
  add(current, "2026-03-01", -987654321, "A category with a rather long name indeed",
      "a memo long enough to wrap in its column");
  // A budget for the same category in 2026-03, so budget reports have a row to draw.
  budget("A category with a rather long name indeed", "2026-03", 100);
  const double margin = 15 / 25.4 * 72;
  for (const auto& choice : reports::REPORT_CHOICES) {
    // Each report in REPORT_CHOICES is exported for period "2025". Each must fit on one page and
    // stay inside the right margin.
    const fs::path pdf = pdf_of(choice.label, std::string(choice.code) + ".pdf", "2025");
    ASSERT_EQ(pages_of(pdf), 1) << choice.label;
    for (const Word& w : words_of(pdf, 1))
      EXPECT_LE(w.x_max, 595.276 - margin + 1) << choice.label << ": " << w.text;
  }
}

TEST(PdfColumns, AnAmountColumnKeepsItsWidthWhileTextColumnsGiveWay) {
  // 13 characters would scale to 13 * 6 * 180 / 624 = 22.5 mm; the amount needs 30.
  const auto widths = _fitted_widths_mm({11, 18, 16, 16, 13, 30}, {0, 0, 0, 0, 30, 0});
  EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), 180, 1e-9);
  EXPECT_NEAR(widths[4], 30, 1e-9) << "wide enough for its amount; the text columns give way";
  EXPECT_LT(widths[5], 30 * MM_PER_CHARACTER * 180 / 624);
  // 40 + 10 characters = 300 mm. Column 1 is held at its 50 mm minimum, so column 0 gets the rest:
  // 180 - 50 = 130 mm.
  const auto squeezed = _fitted_widths_mm({40, 10}, {0, 50});
  EXPECT_NEAR(squeezed[1], 50, 1e-9);
  EXPECT_NEAR(squeezed[0], 130, 1e-9);
  // 10 + 15 characters = 150 mm fits the page, and column 1's 90 mm already exceeds its 20 mm
  // minimum, so nothing changes.
  EXPECT_EQ(_fitted_widths_mm({10, 15}, {0, 20}), (std::vector<double>{60, 90}))
      << "a table that fits keeps its widths";
  EXPECT_EQ(_page_footer(2, 5), "Page 2 of 5");
}

// The chart is on the first page, and an amount of eight digits stays on one
// line in its column.
TEST_F(PdfExport, TheChartIsOnPageOneAndALargeAmountNeverWraps) {
  add(current, "2026-03-01", -1234567890, "Groceries",
      "a memo far too long to fit in its column on the page at all");
  const fs::path pdf = pdf_of("Transactions", "wide.pdf");
  // -1234567890 pence must appear as one unbroken -£12,345,678.90 on page 1.
  EXPECT_TRUE(std::regex_search(page_text(pdf, 1), std::regex(R"(-£12,345,678\.90)"))) << page_text(pdf, 1);

  const fs::path spending = pdf_of("Spending by category", "spend.pdf");
  const Ran images = run("pdfimages -list -f 1 -l 1 " + quoted(spending));
  ASSERT_EQ(images.status, 0) << images.out;
  // Looks for a row of pdfimages' list that begins with page number 1 and has type "image".
  EXPECT_TRUE(std::regex_search(images.out, std::regex(R"(\n\s*1\s+\d+\s+image)"))) << images.out;
  EXPECT_EQ(run("pdfimages -list " + quoted(pdf)).out.find(" image "), std::string::npos)
      << "a report without a chart has no picture";
  const std::string text = page_text(spending, 1);
  EXPECT_NE(text.find("Money out by category"), std::string::npos)
      << "the chart's caption under it: " << text;
}

TEST_F(PdfExport, TheCommandLineToolWritesTheSameDocument) {
  db.exec("BEGIN");
  for (int i = 0; i < 120; ++i)
    add(current, "2026-02-01", -(1000 + i), "Groceries", "shop " + std::to_string(i));
  db.exec("COMMIT");
  const fs::path screen = pdf_of("Transactions", "screen.pdf");
  const fs::path cli = out / "cli.pdf";
  // Runs the built CLI with HOME set to the test's directory, on the same ledger file the fixture
  // writes (temp.path), asking for the transactions report as a PDF.
  const Ran ran = run(std::string("HOME=") + quoted(out.path()) + " " +
                      quoted(fs::path(HB_BUILD_DIR) / "hearthbook-cli") + " --ledger " + quoted(temp.path) +
                      " report transactions --pdf " + quoted(cli));
  ASSERT_EQ(ran.status, 0) << ran.out;
  // The tool's whole output is one line giving the byte size and path of the file it wrote.
  EXPECT_EQ(ran.out, "Saved " + std::to_string(fs::file_size(cli)) + " bytes to " + cli.string() + "\n");
  ASSERT_EQ(pages_of(cli), pages_of(screen));
  // The comparison is page by page on extracted text, not on the files' bytes.
  for (int p = 1; p <= pages_of(cli); ++p) EXPECT_EQ(page_text(cli, p), page_text(screen, p)) << "page " << p;
}

}  // namespace
}  // namespace hb::exports
