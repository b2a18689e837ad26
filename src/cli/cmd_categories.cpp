// categories, merge-categories.
#include "cli/app.h"
#include "cli/json.h"
#include "cli/table.h"
#include "ledger/categories.h"
#include "ledger/error.h"

namespace hb::cli {

namespace {

// The category a name on the command line stands for; both arguments are required.
ledger::Category named_category(ledger::Db& db, std::string_view name, std::string_view what) {
  // A blank name gives absent and is a usage error (exit 2); a name matching no category is
  // refused inside category_id_for.
  const auto id = category_id_for(db, name);
  if (!id) throw UsageError(std::string(what) + " must name a category");
  // The whole record is read so its id, name, kind and label can still be printed after the merge.
  return ledger::_require_category(db, *id);
}

void write_category(json::Writer& w, const ledger::Category& c) {
  w.begin_object().field("id", c.id).field("name", c.name).field("kind", c.kind).end_object();
}

// Every category, as the Categories screen orders them; sub-categories name
// their parent.
int categories_command(Context& ctx) {
  auto& db = ctx.db();
  const auto all = ledger::list_categories(db);
  // A linear search for each row, so listing is quadratic in the number of categories; a parent
  // not in the list gives an empty name.
  const auto parent_name = [&](const ledger::Category& c) {
    for (const auto& p : all) {
      if (c.parent_id && p.id == *c.parent_id) return p.name;
    }
    return std::string();
  };
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().key("categories").begin_array();
    for (const auto& c : all) {
      w.begin_object().field("id", c.id).field("name", c.name).field("kind", c.kind);
      // A top-level category gets an explicit null parent in JSON, so the key is present on every
      // object.
      if (c.parent_id) {
        w.field("parent", parent_name(c));
      } else {
        w.key("parent").null();
      }
      w.end_object();
    }
    w.end_array().end_object();
    return 0;
  }
  std::vector<TableRow> rows;
  for (const auto& c : all) rows.push_back({c.name, c.kind, parent_name(c)});
  print_table(ctx.out, {{"Name"}, {"Kind"}, {"Parent"}}, rows);
  return 0;
}

int merge_categories_command(Context& ctx) {
  auto& db = ctx.db();
  // Both categories are read before the merge, so both records are in hand to print once the merge
  // has run.
  const auto source = named_category(db, ctx.inv.positionals.at(0), "SOURCE");
  const auto target = named_category(db, ctx.inv.positionals.at(1), "TARGET");
  const ledger::MergeCounts moved = ledger::merge_categories(db, source.id, target.id);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().key("source");
    write_category(w, source);
    w.key("target");
    write_category(w, target);
    w.key("moved")
        .begin_object()
        .field("transactions", moved.transactions)
        .field("splits", moved.splits)
        .field("payees", moved.payees)
        .field("budgets", moved.budgets)
        .field("schedules", moved.schedules)
        .field("import_rules", moved.import_rules)
        .end_object()
        .end_object();
    return 0;
  }
  ctx.out << terminal_text("Merged " + source.label + " into " + target.label + " — " +
                           ledger::merge_moved_text(moved, true) + " moved.")
          << "\n";
  return 0;
}

}  // namespace

// categories only reads; merge-categories is marked mutating, so a snapshot is taken before the
// merge.
void add_category_commands(std::vector<Command>& commands) {
  commands.push_back(
      {{"categories", {}, {}, "List the categories, expense then income."}, false, true, categories_command});
  commands.push_back(
      {{"merge-categories",
        {"SOURCE", "TARGET"},
        {},
        "Merge one category into another of the same kind: its transactions, splits, payee\n"
        "defaults, budgets, schedules and import rules move onto TARGET (a budget for a month\n"
        "TARGET already has keeps TARGET's), then SOURCE is deleted. A category with\n"
        "sub-categories is refused; merge those first. Name a sub-category as\n"
        "Parent:Child; a name that several categories carry is refused."},
       true,
       true,
       merge_categories_command});
}

}  // namespace hb::cli
