/*
 * Builds Element values of each kind and reads layouts back. Every builder starts from make, which
 * copies the shared options, and then fills the fields of its own kind. walk visits a layout depth
 * first, each element before its nested layout, and find, flatten and keys are all built on it.
 * The value_* readers return a default rather than throwing when a key is missing or holds another
 * alternative.
 */
#include "gui/element.h"

#include <stdexcept>
#include <utility>

namespace hb::gui {
namespace {

Element make(Kind kind, std::string key, Opts opts) {
  Element e;
  e.kind = kind;
  // A key passed as an argument wins. Only when it is empty does opts.key apply, so Text, Column
  // and the other keyless builders can still be given a key through Opts.
  e.key = key.empty() ? std::move(opts.key) : std::move(key);
  e.width = opts.width;
  e.height = opts.height;
  e.font = std::move(opts.font);
  e.colour = std::move(opts.colour);
  e.background = std::move(opts.background);
  e.tooltip = std::move(opts.tooltip);
  e.pad = opts.pad;
  e.justify = opts.justify;
  e.expand_x = opts.expand_x;
  e.expand_y = opts.expand_y;
  e.events = opts.events;
  e.bind_return_key = opts.bind_return_key;
  e.visible = opts.visible;
  e.disabled = opts.disabled;
  e.border = opts.border;
  return e;
}

template <typename L, typename Fn>
void walk(L& layout, Fn&& fn) {
  for (auto& row : layout) {
    for (auto& element : row) {
      fn(element);
      walk(element.layout, fn);
    }
  }
}

template <typename L>
auto* find_in(L& layout, std::string_view key) {
  // The pointer type follows the layout's constness, so one template serves both find overloads.
  decltype(&layout.front().front()) found = nullptr;
  // An empty key never matches, even though many elements have empty keys.
  if (key.empty()) return found;
  walk(layout, [&](auto& element) {
    // Only the first match in reading order is kept; later elements with the same key are still
    // visited but ignored.
    if (!found && element.key == key) found = &element;
  });
  return found;
}

}  // namespace

Element Text(std::string text, Opts opts) {
  Element e = make(Kind::Text, "", std::move(opts));
  e.text = std::move(text);
  return e;
}

Element Button(std::string text, std::string key, ColourPair colours, Opts opts) {
  Element e = make(Kind::Button, std::move(key), std::move(opts));
  e.text = std::move(text);
  e.button = std::move(colours);
  return e;
}

Element Input(std::string key, std::string value, Opts opts) {
  Element e = make(Kind::Input, std::move(key), std::move(opts));
  e.text = std::move(value);
  return e;
}

Element Combo(std::string key, std::vector<std::string> items, std::string value, Opts opts) {
  Element e = make(Kind::Combo, std::move(key), std::move(opts));
  e.items = std::move(items);
  e.text = std::move(value);
  e.read_only = true;
  return e;
}

Element EditableCombo(std::string key, std::vector<std::string> items, std::string value, Opts opts) {
  // EditableCombo reuses Combo, which sets read_only, and then clears the flag.
  Element e = Combo(std::move(key), std::move(items), std::move(value), std::move(opts));
  e.read_only = false;
  return e;
}

Element Check(std::string text, std::string key, bool checked, Opts opts) {
  Element e = make(Kind::Check, std::move(key), std::move(opts));
  e.text = std::move(text);
  e.checked = checked;
  return e;
}

Element Table(std::string key, TableSpec spec, Opts opts) {
  Element e = make(Kind::Table, std::move(key), std::move(opts));
  e.table = std::move(spec);
  // Return binding from either Opts or the TableSpec turns it on, and both copies are set to the
  // same value so whichever one is read agrees.
  e.bind_return_key = e.bind_return_key || e.table.bind_return_key;
  e.table.bind_return_key = e.bind_return_key;
  return e;
}

Element Listbox(std::string key, std::vector<std::string> items, Rows selected, Opts opts) {
  Element e = make(Kind::Listbox, std::move(key), std::move(opts));
  e.items = std::move(items);
  e.selected = std::move(selected);
  return e;
}

Element Multiline(std::string key, std::string text, Opts opts) {
  Element e = make(Kind::Multiline, std::move(key), std::move(opts));
  e.text = std::move(text);
  e.read_only = true;
  return e;
}

Element Column(Layout rows, BoxSpec box, Opts opts) {
  Element e = make(Kind::Column, "", std::move(opts));
  e.layout = std::move(rows);
  e.box = box;
  return e;
}

Element Frame(std::string title, Layout rows, BoxSpec box, Opts opts) {
  Element e = make(Kind::Frame, "", std::move(opts));
  e.text = std::move(title);
  e.layout = std::move(rows);
  e.box = box;
  return e;
}

Element Canvas(std::string key, int pixel_width, int pixel_height, Opts opts) {
  Element e = make(Kind::Canvas, std::move(key), std::move(opts));
  e.pixel_width = pixel_width;
  e.pixel_height = pixel_height;
  return e;
}

Element HSeparator(Opts opts) { return make(Kind::Separator, "", std::move(opts)); }

Element VSeparator(Opts opts) {
  Element e = make(Kind::Separator, "", std::move(opts));
  e.vertical = true;
  return e;
}

Element Push(Opts opts) { return make(Kind::Push, "", std::move(opts)); }

Element VPush(Opts opts) {
  Element e = make(Kind::Push, "", std::move(opts));
  e.vertical = true;
  return e;
}

Element FileBrowse(std::string text, std::string key, std::string target_key, std::vector<FileType> types,
                   ColourPair colours, Opts opts) {
  Element e = make(Kind::FileBrowse, std::move(key), std::move(opts));
  e.text = std::move(text);
  e.target = std::move(target_key);
  e.file_types = std::move(types);
  e.button = std::move(colours);
  return e;
}

const Element* find(const Layout& layout, std::string_view key) { return find_in(layout, key); }
Element* find(Layout& layout, std::string_view key) { return find_in(layout, key); }

const Element& get(const Layout& layout, std::string_view key) {
  const Element* e = find(layout, key);
  if (!e) throw std::out_of_range("no element with key " + std::string(key) + " in the layout");
  return *e;
}

const Element* find_text(const Layout& layout, std::string_view text) {
  // Searches nested elements in flatten's order, so a Text inside a Frame is found. Frame titles
  // and input or drop-down values are also held in text, so they can match too.
  for (const Element* e : flatten(layout)) {
    if (e->text == text) return e;
  }
  return nullptr;
}

std::vector<std::vector<std::string>> table_rows(const Element& table) {
  // Without a source the stored rows are copied out; with one, every row is read in a single call
  // from 0 to row_count.
  if (!table.table.source) return table.table.rows;
  return table.table.source->rows(0, table.table.source->row_count());
}

std::size_t table_row_count(const Element& table) {
  return table.table.source ? table.table.source->row_count() : table.table.rows.size();
}

std::vector<const Element*> flatten(const Layout& layout) {
  std::vector<const Element*> out;
  walk(layout, [&](const Element& e) { out.push_back(&e); });
  return out;
}

std::vector<std::string> keys(const Layout& layout) {
  std::vector<std::string> out;
  walk(layout, [&](const Element& e) {
    // Keyless elements are skipped, and a key held by several elements appears once for each of
    // them.
    if (!e.key.empty()) out.push_back(e.key);
  });
  return out;
}

std::string value_text(const Values& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return {};
  // A key holding a bool or Rows yields empty text rather than throwing; value_flag and value_rows
  // behave the same way for their own kinds.
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return {};
}

bool value_flag(const Values& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return false;
  if (const auto* flag = std::get_if<bool>(&it->second)) return *flag;
  return false;
}

Rows value_rows(const Values& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return {};
  if (const auto* rows = std::get_if<Rows>(&it->second)) return *rows;
  return {};
}

}  // namespace hb::gui
