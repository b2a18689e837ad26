#pragma once
// The label of the category aliased `c` in a query, as lists and tables show
// it: "Eating out › Takeaways" for a sub-category, the name alone at the top
// level (see Category::label). NULL when the row has no category.
namespace hb::ledger {

inline constexpr const char* CATEGORY_LABEL_SQL =
    "(CASE WHEN c.parent_id IS NULL THEN c.name "
    "ELSE (SELECT pc.name FROM categories pc WHERE pc.id = c.parent_id) || ' \xE2\x80\xBA ' || c.name END)";

}  // namespace hb::ledger
