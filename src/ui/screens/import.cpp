/*
 * Builds the Import screen and answers its forms. import_pane reads the accounts and an ImportView
 * and lays out the account and file controls, then one of three middles (the preview, the last
 * result, or a prompt), then the recent-imports table. add_preview stacks the read counts, the
 * OFX/QIF choices, the balance check, the sample table, the duplicate tick boxes and the QIF
 * account mapping. submit_import_form checks the form, reads the file, then either previews or
 * writes. submit_import_history reads each QIF combo back by the same index, and
 * submit_import_rollback reads the selected row by index too. Widgets and submits are tied by keys
 * built from indexes (imp_dup_key, imp_qif_map_key), so both sides must count in the same order.
 */
#include "ui/screens/import.h"

#include <algorithm>
#include <exception>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/import_balance.h"
#include "ledger/quote.h"
#include "ledger/statement_accounts.h"
#include "ledger/trim.h"
#include "ui/blocks.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;

constexpr const char* TITLE = "Import a bank statement";
constexpr int PREVIEW_ROWS_SHOWN = 8;
constexpr int IMPORTS_ROWS_SHOWN = 8;
// Past this many duplicate lines the list scrolls in a box of its own, so a
// statement imported twice does not push the recent imports off the screen.
constexpr std::size_t DUPLICATES_BEFORE_SCROLL = 8;
// Height of one duplicate line in the scroll box, which is 8 × 26 = 208 pixels tall.
constexpr int DUPLICATE_LINE_PIXELS = 26;
// Each line is five widgets; a statement imported a second time would
// otherwise build tens of thousands and hold the window for many seconds.
constexpr std::size_t DUPLICATES_LISTED = 200;

gui::Element label(const char* text, int width) {
  return gui::Text(text, {.width = width, .font = gui::sans(10)});
}

gui::Element quiet_button(const char* text, const char* key, gui::Opts opts = {}) {
  return gui::Button(text, key, QUIET, std::move(opts));
}

gui::Element bold_heading(const char* text, gui::Colour colour) {
  return gui::Text(text, {.font = gui::sans(10, gui::FontStyle::Bold),
                          .colour = std::move(colour),
                          .pad = gui::Pad{0, 0, 6, 0}});
}

gui::Element warning_line(std::string text) {
  return gui::Text(std::move(text), {.font = gui::sans(10), .colour = P.warning});
}

gui::Element note_line(std::string text, gui::Font font, gui::Colour colour) {
  return gui::Text(std::move(text), {.key = IMP_NOTE, .font = std::move(font), .colour = std::move(colour)});
}

std::string count(std::int64_t n) { return std::to_string(n); }

// The duplicates the preview kept (the first DUPLICATES_LISTED) of `total`.
void add_duplicates(gui::Layout& layout, const std::vector<ledger::DuplicateEntry>& entries,
                    std::int64_t total) {
  layout.push_back({gui::Text("Duplicates — tick to allow:",
                              {.font = gui::sans(10, gui::FontStyle::Bold), .colour = P.warning})});
  // The min caps the widgets built whatever the preview holds: 350 entries still give only 200
  // lines.
  const std::size_t listed = std::min(entries.size(), DUPLICATES_LISTED);
  gui::Layout lines;
  lines.reserve(listed);
  const gui::Opts cell{.font = gui::sans(9), .colour = P.dark};
  // Tick box i belongs to entries[i], so whoever reads the ticks back must index duplicate_entries
  // the same way.
  for (std::size_t i = 0; i < listed; ++i) {
    const ledger::PreviewRow& r = entries[i].row;
    // Copies the shared cell options and sets only the width, so every column keeps the same font
    // and colour.
    auto with_width = [&](int width) {
      gui::Opts o = cell;
      o.width = width;
      return o;
    };
    lines.push_back(gui::row_of(gui::Check("", imp_dup_key(i)), gui::Text(r.date, with_width(12)),
                                gui::Text(r.amount, with_width(12)), gui::Text(r.payee, with_width(20)),
                                gui::Text(r.memo, with_width(20))));
  }
  // Up to 8 lines go straight into the layout; 9 or more go into one scrolling column of fixed
  // height.
  if (listed <= DUPLICATES_BEFORE_SCROLL) {
    for (auto& line : lines) layout.push_back(std::move(line));
  } else {
    layout.push_back(gui::row_of(
        gui::Column(std::move(lines),
                    {.scroll_y = true,
                     .pixel_height = static_cast<int>(DUPLICATES_BEFORE_SCROLL) * DUPLICATE_LINE_PIXELS},
                    {.expand_x = true})));
  }
  // total is the preview's full duplicate count: with 200 listed of 350, the note reads "The first
  // 200 of 350 duplicates are listed".
  if (static_cast<std::int64_t>(listed) < total) {
    layout.push_back({gui::Text("The first " + std::to_string(listed) + " of " + std::to_string(total) +
                                    " duplicates are listed; the others stay skipped.",
                                {.font = gui::sans(9), .colour = P.muted})});
  }
}

// One-based: index 1 with label "card" gives "2: card"; submit_import_form parses the number
// before the colon and subtracts one.
std::string statement_item(std::size_t index, const std::string& label) {
  return std::to_string(index + 1) + ": " + label;
}

// The choices only an OFX or QIF file needs: which of its statements, and
// the date order when its dates cannot tell.
void add_source_choices(gui::Layout& layout, ledger::Db& db, const ledger::Preview& preview) {
  gui::Row row;
  if (!preview.statement_labels.empty()) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < preview.statement_labels.size(); ++i) {
      items.push_back(statement_item(i, preview.statement_labels[i]));
    }
    // An out-of-range preview.statement falls back to the first item, so the combo's value is
    // always one of its items.
    const std::string chosen = preview.statement < items.size() ? items[preview.statement] : items.front();
    row.push_back(label("Statement", 8));
    row.push_back(gui::Combo(IMP_STATEMENT, std::move(items), chosen, {.width = 34, .events = true}));
  }
  // Offered only when the reader settled on a day order that it did not take from the file; the
  // tick shows the order currently in use.
  if (preview.facts.day_order && !preview.facts.day_order_from_file) {
    row.push_back(gui::Check("Dates are month first (US order)", IMP_MONTH_FIRST,
                             *preview.facts.day_order == ledger::DayOrder::month_first, {.events = true}));
  }
  if (!row.empty()) layout.push_back(std::move(row));
  // Looks the remembered id up among the listed accounts; if it is no longer listed, no line is
  // shown.
  if (preview.remembered_account_id) {
    for (const auto& a : ledger::list_accounts(db)) {
      if (a.id != *preview.remembered_account_id) continue;
      layout.push_back({gui::Text("Last time this statement went into " + hb::quoted(a.name) + ".",
                                  {.font = gui::sans(9), .colour = P.muted})});
    }
  }
}

// Every account of a QIF export with where it would go, and one button that
// moves them all in, transfers written once.
void add_history(gui::Layout& layout, ledger::Db& db, const ledger::Preview& preview) {
  layout.push_back({bold_heading("Or move every account of the file in at once", P.dark)});
  // The names are read once; each combo gets the create-new choice first, then every account name.
  std::vector<std::string> names = _account_names(db);
  for (std::size_t i = 0; i < preview.qif_accounts.size(); ++i) {
    const ledger::QifAccountPlan& a = preview.qif_accounts[i];
    std::vector<std::string> items{create_new_choice(a.kind)};
    items.insert(items.end(), names.begin(), names.end());
    // Starts on create-new and switches to the planned account's name only when the plan names an
    // account that is still listed.
    std::string chosen = items.front();
    for (const auto& account : ledger::list_accounts(db)) {
      if (a.account_id && account.id == *a.account_id) chosen = account.name;
    }
    layout.push_back(
        gui::row_of(gui::Text(a.name + " (" + a.type + ")", {.width = 22, .font = gui::sans(10)}),
                    gui::Text(count(a.transactions) + (a.transactions == 1 ? " row" : " rows") +
                                  ", closing sum " + pence_to_str(a.closing_sum),
                              {.width = 32, .font = gui::sans(9), .colour = P.dark}),
                    gui::Text("into", {.font = gui::sans(9)}),
                    gui::Combo(imp_qif_map_key(i), std::move(items), chosen, {.width = 24})));
  }
  // The button's ACT key is handled by the shell, which calls submit_import_history with this
  // form's values.
  layout.push_back(
      {quiet_button("Import all accounts", "ACT:IMP_HISTORY",
                    {.tooltip = "Categories are made as needed; a transfer between two accounts of "
                                "the file is written once; Roll back takes the whole import back"})});
}

void add_preview(gui::Layout& layout, ledger::Db& db, const ledger::Preview& preview) {
  // Uses the IMP_NOTE key, as do add_result and the prompt in import_pane; import_pane shows only
  // one of them per build.
  layout.push_back({note_line(count(preview.inserted) + " new row(s), " + count(preview.duplicate) +
                                  " already here, " + count(preview.categorised) + " categorised.",
                              gui::sans(10), P.dark)});
  // What the reader did beyond the plain case: lines skipped, encoding, inferred columns, rows left out.
  if (!preview.note.empty()) {
    layout.push_back(
        {gui::Text(preview.note, {.key = IMP_READ_NOTE, .font = gui::sans(9), .colour = P.dark})});
  }
  add_source_choices(layout, db, preview);
  // Shown only when balance_check returns a check; apart() of zero prints in dark, anything else
  // in the warning colour and also offers the IMP_AGREE tick.
  if (const auto check = ledger::balance_check(preview)) {
    layout.push_back(
        {gui::Text(ledger::balance_sentence(*check), {.key = IMP_BALANCE_NOTE,
                                                      .font = gui::sans(10),
                                                      .colour = check->apart() == 0 ? P.dark : P.warning})});
    if (check->apart() != 0) {
      layout.push_back({gui::Check("Set the opening balance so the ledger agrees with the bank", IMP_AGREE)});
    }
  }
  layout.push_back({gui::Text(
      "Preview mode — nothing written yet. Tick the duplicates you want to keep, then press Import now.",
      {.key = IMP_PREVIEW_MODE, .font = gui::sans(9, gui::FontStyle::Italic), .colour = P.muted})});
  if (!preview.errors.empty()) {
    // Only the count and the first error's text are shown.
    layout.push_back({warning_line(std::to_string(preview.errors.size()) + " row(s) could not be read — " +
                                   preview.errors.front())});
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(preview.samples.size());
  // Cells go in the same order as the headers passed to _table.
  for (const auto& s : preview.samples) rows.push_back({s.date, s.amount, s.payee, s.memo, s.category});
  layout.push_back(_table({"Date", "Amount", "Payee", "Memo", "Category"}, std::move(rows),
                          {11, 12, 22, 22, 14}, IMP_PREVIEW_TABLE, PREVIEW_ROWS_SHOWN));
  if (!preview.duplicate_entries.empty())
    add_duplicates(layout, preview.duplicate_entries, preview.duplicate);
  if (!preview.qif_accounts.empty()) add_history(layout, db, preview);
}

void add_result(gui::Layout& layout, const ledger::ImportResult& result) {
  layout.push_back(
      {note_line("Imported " + count(result.inserted) + " row(s) — " + count(result.matched) +
                     " came out categorised, " + count(result.duplicate) + " skipped as duplicates.",
                 gui::sans(10, gui::FontStyle::Bold), P.mid_green)});
  if (!result.errors.empty()) {
    layout.push_back(
        {warning_line(std::to_string(result.errors.size()) + " row(s) skipped — " + result.errors.front())});
  }
}

// Rolled back means a timestamp is present and non-empty; an empty string counts as not rolled
// back.
bool is_rolled_back(const ledger::ImportRecord& record) {
  return record.rolled_back_at && !record.rolled_back_at->empty();
}

gui::Row recent_imports(ledger::Db& db) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& i : ledger::list_imports(db)) {
    rows.push_back({
        std::to_string(i.id),
        i.filename.empty() ? "(unnamed)" : i.filename,
        i.source,
        count(i.lines),
        count(i.inserted),
        count(i.duplicate),
        i.account_name.value_or("(unknown)"),
        is_rolled_back(i) ? i.rolled_back_at->substr(0, 16) : "",
    });
  }
  return _table({"ID", "File", "Source", "Lines", "In", "Dup", "Account", "Rolled back"}, std::move(rows),
                {4, 26, 8, 7, 6, 6, 18, 14}, IMP_TABLE, IMPORTS_ROWS_SHOWN);
}

// Builds the string alternative (index 0), so is_error() is true and kind() says "error".
ImportAnswer refuse(std::string message) { return {std::move(message)}; }

}  // namespace

std::string imp_qif_map_key(std::size_t index) {
  // Index 3 gives "-IMP-QIF-MAP-3-"; the closing dash keeps key 1 from being a prefix of key 10.
  return std::string(IMP_QIF_MAP_PREFIX) + std::to_string(index) + "-";
}

std::string create_new_choice(std::string_view kind) {
  return "Create new (" + ledger::kind_label(kind) + ")";
}

HistoryAnswer submit_import_history(const gui::Values& values, ledger::Db& db) {
  const std::string path = trim(gui::value_text(values, IMP_FILE));
  // A blank path is refused before any file is read.
  if (path.empty()) return {false, "Choose a statement file to import."};
  try {
    const std::string text = _read_statement(path);
    ledger::QifOptions options;
    // Month-first order applies only when the value is present and is a bool set to true;
    // otherwise the options keep their default order.
    if (const auto it = values.find(IMP_MONTH_FIRST); it != values.end()) {
      if (const bool* on = std::get_if<bool>(&it->second); on && *on)
        options.order = ledger::DayOrder::month_first;
    }
    // The plan is rebuilt from the file text, so combo i must still mean plan.accounts[i]; the
    // file must not change between preview and import.
    const auto plan = ledger::plan_qif_history(db, text, options);
    std::vector<ledger::QifTarget> targets;
    for (std::size_t i = 0; i < plan.accounts.size(); ++i) {
      const std::string chosen = gui::value_text(values, imp_qif_map_key(i));
      ledger::QifTarget target;
      // An empty choice keeps the plan's own account; the create-new choice leaves the target as
      // default-constructed; any other text must name a live account, or the whole import is
      // refused.
      if (chosen.empty()) {
        target.account_id = plan.accounts[i].account_id;
      } else if (chosen != create_new_choice(plan.accounts[i].kind)) {
        const auto account = _live_account(db, chosen);
        if (!account) return {false, "No account called " + hb::quoted(chosen) + " — reload the screen."};
        target.account_id = account->id;
      }
      targets.push_back(std::move(target));
    }
    const auto result = ledger::import_qif_history(db, text, targets, options,
                                                   std::filesystem::path(path).filename().string());
    return {true, "Imported " + std::to_string(result.rows) + " row(s) into " +
                      std::to_string(result.account_ids.size()) + " account(s) (" +
                      std::to_string(result.accounts_created) + " new), with " +
                      std::to_string(result.transfers) + " transfer(s). Roll back import #" +
                      std::to_string(result.import_id) + " below to take it all back."};
  } catch (const std::exception& e) {
    return {false, std::string("Import failed: ") + e.what()};
  }
}

std::string imp_dup_key(std::size_t index) {
  return std::string(IMP_DUP_PREFIX) + std::to_string(index) + "-";
}

std::string_view ImportAnswer::kind() const {
  // The index follows the variant's order: 0 string, 1 Preview, 2 ImportResult.
  switch (payload.index()) {
    case 1:
      return "preview";
    case 2:
      return "imported";
    default:
      return "error";
  }
}

std::optional<ledger::Account> _live_account(ledger::Db& db, std::string_view name) {
  for (auto& a : ledger::list_accounts(db)) {
    // Exact comparison, case included; the first match in listing order wins.
    if (a.name == name) return std::move(a);
  }
  return std::nullopt;
}

std::vector<std::string> _account_names(ledger::Db& db) {
  std::vector<std::string> names;
  for (auto& a : ledger::list_accounts(db)) names.push_back(std::move(a.name));
  return names;
}

std::optional<std::int64_t> _resolve_category_name(ledger::Db& db, std::string_view name) {
  const std::string wanted = trim(name);
  // A blank name after trimming returns nothing without touching the database.
  if (wanted.empty()) return std::nullopt;
  return ledger::get_category_id_by_label(db, wanted);
}

std::string _read_statement(const std::filesystem::path& path) { return ledger::read_statement_file(path); }

gui::Layout import_pane(ledger::Db& db, const ImportView& view) {
  const std::vector<std::string> names = _account_names(db);
  // With no accounts there is nothing to import into, so only the title and a pointer to the
  // Accounts screen are shown.
  if (names.empty()) {
    gui::Layout layout = _title(TITLE, std::string("Bring in a statement without retyping it."));
    layout.push_back(_todo("No accounts yet — add one from the Accounts screen first."));
    return layout;
  }
  gui::Layout layout = _title(TITLE, std::string("A CSV, OFX, QFX or QIF file: columns are matched by name, "
                                                 "dates and amounts are read, and rows already in the ledger "
                                                 "are skipped."));

  // The default account is used only while it is still a live account's name; otherwise the first
  // name is used.
  const bool remembered = std::find(names.begin(), names.end(), view.default_account) != names.end();
  const std::string account = remembered ? view.default_account : names.front();
  layout.push_back(gui::row_of(
      label("Account", 8), gui::Combo(IMP_ACCOUNT, names, account, {.width = 22}), label("File", 8),
      gui::Input(IMP_FILE, view.file_path, {.width = 40, .border = INPUT_BORDER}),
      gui::FileBrowse("Browse…", "ACT:IMP_BROWSE", IMP_FILE,
                      {{"Statements", "*.csv *.ofx *.qfx *.qif *.CSV *.OFX *.QFX *.QIF"},
                       {"CSV files", "*.csv *.CSV"},
                       {"OFX and QFX files", "*.ofx *.qfx *.OFX *.QFX"},
                       {"QIF files", "*.qif *.QIF"}},
                      QUIET),
      quiet_button("Download example…", "ACT:IMP_EXAMPLE",
                   {.tooltip = "Open example.csv to see the expected columns"})));
  // The flip button's label follows view.flip_signs, so pressing it again undoes the flip.
  layout.push_back({quiet_button("Preview", "ACT:IMP_PREVIEW"),
                    quiet_button(view.flip_signs ? "Unflip signs" : "Flip signs", "ACT:IMP_FLIP"),
                    gui::Button("Import now", "ACT:DO_IMPORT", PRIMARY)});

  // The shell never keeps a preview and a result together; a preview wins.
  if (view.preview) {
    add_preview(layout, db, *view.preview);
  } else if (view.result) {
    add_result(layout, *view.result);
  } else {
    layout.push_back(
        {note_line("Preview first — nothing is written until you press Import.", gui::sans(9), P.muted)});
  }

  // The recent-imports table is shown below the form even when there is no preview or result.
  layout.push_back({bold_heading("Recent imports", P.dark)});
  layout.push_back(recent_imports(db));
  layout.push_back({quiet_button("Roll back selected", "ACT:IMP_ROLLBACK"),
                    gui::Text("Rolling back voids the rows from that file (it never deletes them).",
                              {.font = gui::sans(9), .colour = P.muted})});
  return layout;
}

ImportAnswer submit_import_form(const gui::Values& values, ledger::Db& db, const ImportFormOptions& options) {
  const std::string account_name = gui::value_text(values, IMP_ACCOUNT);
  // The blank check uses the trimmed name, but the lookup uses the name as sent, so a padded name
  // does not match.
  if (trim(account_name).empty()) return refuse("Choose the account this statement belongs to.");
  const auto account = _live_account(db, account_name);
  if (!account) return refuse("No account called " + hb::quoted(account_name) + " — reload the screen.");
  const std::string path = trim(gui::value_text(values, IMP_FILE));
  if (path.empty()) return refuse("Choose a statement file to import.");

  std::string text;
  try {
    text = _read_statement(path);
  } catch (const std::exception& e) {
    // Read failures name the path, unlike the later import failures.
    return refuse("Could not read " + path + ": " + e.what());
  }

  // "2: credit card ending 9876" is the file's second statement.
  std::size_t statement = 0;
  // "2: credit card ending 9876" gives stoul("2") − 1 = 1; with no colon it stays 0, and a
  // non-numeric prefix makes stoul throw, which also gives 0.
  if (const std::string chosen = gui::value_text(values, IMP_STATEMENT); !chosen.empty()) {
    const std::size_t colon = chosen.find(':');
    try {
      if (colon != std::string::npos) statement = std::stoul(chosen.substr(0, colon)) - 1;
    } catch (const std::exception&) {
      statement = 0;
    }
  }
  // True only for a bool value set to true; a missing key or a non-bool value counts as unticked.
  const auto ticked = [&](const char* key) {
    const auto it = values.find(key);
    const bool* on = it == values.end() ? nullptr : std::get_if<bool>(&it->second);
    return on && *on;
  };
  const std::optional<ledger::DayOrder> day_order =
      ticked(IMP_MONTH_FIRST) ? std::optional(ledger::DayOrder::month_first) : std::nullopt;

  try {
    if (options.write) {
      std::optional<ledger::BalanceCheck> check;
      // The balance check comes from a preview taken before import_csv writes anything; it asks
      // for no samples and no duplicates.
      if (ticked(IMP_AGREE)) {
        check = ledger::balance_check(ledger::preview_import(db, account->id, text,
                                                             {.sample = 0,
                                                              .flip_signs = options.flip_signs,
                                                              .statement = statement,
                                                              .day_order = day_order,
                                                              .duplicates = 0}));
      }
      ledger::ImportResult result =
          ledger::import_csv(db, account->id, text,
                             {.filename = std::filesystem::path(path).filename().string(),
                              .source = "csv",
                              .flip_signs = options.flip_signs,
                              .statement = statement,
                              .day_order = day_order,
                              .allow_duplicates = options.allow_duplicates});
      // The opening balance is changed only after the rows are in, and only when the bank and
      // ledger were apart.
      if (check && check->apart() != 0) ledger::agree_opening_balance(db, account->id, *check);
      // Records which account this statement's key went into, under the file's format; skipped
      // when the chosen index is past the file's statement list.
      const auto statements = ledger::list_statements(text);
      if (statement < statements.size()) {
        ledger::remember_account(db, result.facts.format, statements[statement].key, account->id);
      }
      return {std::move(result)};
    }
    ledger::Preview preview =
        // Only the duplicates listed are kept: a statement of nothing but
        // duplicates would otherwise hold every one of them.
        ledger::preview_import(db, account->id, text,
                               {.flip_signs = options.flip_signs,
                                .statement = statement,
                                .day_order = day_order,
                                .duplicates = DUPLICATES_LISTED});
    // No column mapping means no date and amount were found, so a refusal is returned instead of
    // an empty preview.
    if (preview.mapping.empty()) {
      return refuse("No recognisable columns in that file — it needs at least a date and an amount column.");
    }
    return {std::move(preview)};
  } catch (const std::exception& e) {
    // Any failure while previewing or writing comes back as a refusal, so the form never throws
    // for a bad file.
    return refuse(std::string("Import failed: ") + e.what());
  }
}

RollbackAnswer submit_import_rollback(const gui::Values& values, ledger::Db& db) {
  const gui::Rows selected = gui::value_rows(values, IMP_TABLE);
  // Only the first selected row is used.
  if (selected.empty()) return {false, "Select an import to roll back first."};
  // Matched against the list as it is now, in the table's order.
  const std::vector<ledger::ImportRecord> imports = ledger::list_imports(db);
  const int row = selected.front();
  // A row outside the list, negative or too large, is refused instead of indexing past the vector.
  if (row < 0 || static_cast<std::size_t>(row) >= imports.size()) {
    return {false, "That import could not be found — reload the screen."};
  }
  const ledger::ImportRecord& chosen = imports[static_cast<std::size_t>(row)];
  // A second rollback of the same import is refused before the ledger is asked.
  if (is_rolled_back(chosen)) return {false, "That import has already been rolled back."};
  std::int64_t voided = 0;
  try {
    voided = ledger::rollback_import(db, chosen.id);
  } catch (const ledger::Error& e) {
    return {false, std::string("Rollback failed: ") + e.what()};
  }
  // Imports without a filename are called "that import" in the message.
  const std::string file = chosen.filename.empty() ? "that import" : chosen.filename;
  return {true, "Rolled back " + std::to_string(voided) + " transaction(s) from " + file +
                    " — they are voided, not deleted."};
}

}  // namespace hb::ui
