#pragma once
// Windows as plain data: an Element is one thing on screen, a Row is elements
// side by side, a Layout is rows top to bottom. Pane builders and dialogs return
// Layouts made with the builder functions below; gui::Window turns them into
// widgets. Nothing here needs the toolkit, so layouts can be tested as data.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/canvas.h"
#include "gui/style.h"

namespace hb::gui {

enum class Kind {
  Text,
  Button,
  Input,
  Combo,
  Check,
  Table,
  Listbox,
  Multiline,
  Column,
  Frame,
  Canvas,
  Separator,
  Push,
  FileBrowse,
};

enum class Justify { Left, Centre, Right };

// How many table or list rows the user may select at once.
enum class Selection { None, Single, Multiple };

// One file type offered by a file chooser: "CSV files" with "*.csv".
struct FileType {
  std::string label{};
  std::string pattern{};
  bool operator==(const FileType&) const = default;
};

// Row positions counted from 0 in display order.
using Rows = std::vector<int>;

struct Element;
using Row = std::vector<Element>;
using Layout = std::vector<Row>;

// Rows a table reads only as they scroll into view, for listings too long to
// build whole. Positions count from 0 in display order; the count is fixed for
// the life of the table.
class TableSource {
 public:
  virtual ~TableSource() = default;
  [[nodiscard]] virtual std::size_t row_count() const = 0;
  // The cells of up to `count` rows from `first`; fewer past the end.
  [[nodiscard]] virtual std::vector<std::vector<std::string>> rows(std::size_t first, std::size_t count) = 0;
};

// A table's content and look. Widths are in characters of the table's font.
struct TableSpec {
  std::vector<std::string> headings{};
  std::vector<std::vector<std::string>> rows{};
  std::shared_ptr<TableSource> source{};  // set: the rows come from it, and `rows` stays empty
  std::vector<int> col_widths{};
  std::vector<bool> visible_columns{};  // empty: every column shown
  Selection selection = Selection::Multiple;
  bool bind_return_key = false;  // double-click or Return on a row raises the table's key
  Colour alternate{};            // background of every other row; empty: no banding
  ColourPair selected{};         // selected rows
  ColourPair heading{};          // the heading row
};

// What a column or frame holds and how it scrolls. Pixel sizes of 0 mean the
// natural size of the content; spacings of -1 the toolkit's.
struct BoxSpec {
  bool scroll_x = false;
  bool scroll_y = false;
  int pixel_width = 0;
  int pixel_height = 0;
  int spacing_x = -1;  // between the elements of a row
  int spacing_y = -1;  // between rows
  int margin = 0;      // inside the box, around its rows
  int border = 0;      // frame border, pixels
  Colour border_colour{};
};

// Options every builder accepts, to be given with designated initialisers in
// this order: Text("Account", {.width = 9, .font = sans(10)}).
struct Opts {
  std::string key{};
  int width = 0;   // characters; 0: natural width
  int height = 0;  // lines (table and list rows); 0: natural height
  std::optional<Font> font{};
  Colour colour{};      // text colour
  Colour background{};  // background colour
  std::string tooltip{};
  std::optional<Pad> pad{};
  Justify justify = Justify::Left;
  bool expand_x = false;
  bool expand_y = false;
  bool events = false;           // a change of value raises the element's key
  bool bind_return_key = false;  // Return in this input raises its key
  bool visible = true;
  bool disabled = false;
  int border = -1;  // input border width in pixels; -1: the theme's
};

struct Element {
  Kind kind = Kind::Text;
  std::string key{};
  std::string text{};  // caption, label text, or the value of an input, drop-down or multi-line text
  int width = 0;
  int height = 0;
  std::optional<Font> font{};
  Colour colour{};
  Colour background{};
  std::string tooltip{};
  std::optional<Pad> pad{};
  Justify justify = Justify::Left;
  bool expand_x = false;
  bool expand_y = false;
  bool events = false;
  bool bind_return_key = false;
  bool visible = true;
  bool disabled = false;
  int border = -1;

  ColourPair button{};                      // Button, FileBrowse
  bool read_only = false;                   // Combo, Multiline
  bool checked = false;                     // Check
  std::vector<std::string> items{};         // Combo, Listbox
  Rows selected{};                          // Listbox, Table: the rows selected at start
  Selection selection = Selection::Single;  // Listbox (a Table's is in `table`)
  TableSpec table{};                        // Table
  Layout layout{};                          // Column, Frame
  BoxSpec box{};                            // Column, Frame
  bool vertical = false;                    // Separator, Push
  std::string target{};                     // FileBrowse: key of the input that receives the path
  std::vector<FileType> file_types{};       // FileBrowse
  int pixel_width = 0;                      // Canvas
  int pixel_height = 0;                     // Canvas
  DisplayList drawing{};                    // Canvas: shapes painted once the window exists
};

// ---- builders -----------------------------------------------------------------

[[nodiscard]] Element Text(std::string text, Opts opts = {});
// A button always raises its key when pressed.
[[nodiscard]] Element Button(std::string text, std::string key, ColourPair colours = {}, Opts opts = {});
// A one-line text input.
[[nodiscard]] Element Input(std::string key, std::string value = "", Opts opts = {});
// A read-only drop-down: the value is always one of the items (or empty).
[[nodiscard]] Element Combo(std::string key, std::vector<std::string> items, std::string value = "",
                            Opts opts = {});
// A drop-down the user may also type a new value into.
[[nodiscard]] Element EditableCombo(std::string key, std::vector<std::string> items, std::string value = "",
                                    Opts opts = {});
// A tick box; with events on, clicking it raises its key.
[[nodiscard]] Element Check(std::string text, std::string key, bool checked = false, Opts opts = {});
// A table; opts.height is the number of rows visible, the rest scroll.
[[nodiscard]] Element Table(std::string key, TableSpec spec, Opts opts = {});
// A list of lines, one selectable (opts.width characters by opts.height lines).
[[nodiscard]] Element Listbox(std::string key, std::vector<std::string> items, Rows selected = {},
                              Opts opts = {});
// Read-only multi-line text with a vertical scroll bar.
[[nodiscard]] Element Multiline(std::string key, std::string text, Opts opts = {});
// Rows stacked inside one cell of the enclosing row.
[[nodiscard]] Element Column(Layout rows, BoxSpec box = {}, Opts opts = {});
// Rows inside a border, with a title when one is given.
[[nodiscard]] Element Frame(std::string title, Layout rows, BoxSpec box = {}, Opts opts = {});
// A drawing area of the given size in pixels; coordinates run from (0, 0) at
// the bottom-left to (width, height) at the top-right.
[[nodiscard]] Element Canvas(std::string key, int pixel_width, int pixel_height, Opts opts = {});
// A thin line in opts.colour.
[[nodiscard]] Element HSeparator(Opts opts = {});
[[nodiscard]] Element VSeparator(Opts opts = {});
// Flexible empty space: in a row it pushes what follows to the right; VPush in a
// row of its own pushes the rows below it to the bottom of the column.
[[nodiscard]] Element Push(Opts opts = {});
[[nodiscard]] Element VPush(Opts opts = {});
// A button that asks for an existing file and writes the chosen path into the
// input `target_key`. It raises its own key only with opts.events on.
[[nodiscard]] Element FileBrowse(std::string text, std::string key, std::string target_key,
                                 std::vector<FileType> types, ColourPair colours = {}, Opts opts = {});

// A row made by moving its elements in. Braced lists ({...}) copy every
// element they hold, a large table's rows included; building a long table's
// row with row_of and pushing it into the layout copies nothing.
template <typename... E>
[[nodiscard]] Row row_of(E&&... elements) {
  Row row;
  row.reserve(sizeof...(elements));
  (row.push_back(std::forward<E>(elements)), ...);
  return row;
}

// ---- reading layouts --------------------------------------------------------------

// The element with that key, searching columns and frames too; null when none.
[[nodiscard]] const Element* find(const Layout& layout, std::string_view key);
[[nodiscard]] Element* find(Layout& layout, std::string_view key);
// As find, but throws std::out_of_range naming the key when it is missing.
[[nodiscard]] const Element& get(const Layout& layout, std::string_view key);
// The first element whose text is exactly `text`; null when none.
[[nodiscard]] const Element* find_text(const Layout& layout, std::string_view text);
// Every row of a table, read from its source when it has one (tests and small
// tables: a long source is read whole).
[[nodiscard]] std::vector<std::vector<std::string>> table_rows(const Element& table);
// How many rows a table holds, without reading them.
[[nodiscard]] std::size_t table_row_count(const Element& table);
// Every element depth first in reading order, a container before its contents.
[[nodiscard]] std::vector<const Element*> flatten(const Layout& layout);
// Every key in reading order.
[[nodiscard]] std::vector<std::string> keys(const Layout& layout);

// ---- events and the form value map -------------------------------------------------

// Text for inputs, drop-downs and multi-line text; true/false for tick boxes;
// selected rows for tables and list boxes.
using Value = std::variant<std::string, bool, Rows>;
using Values = std::map<std::string, Value>;

// The key of the event raised when the user closes a window (or presses Escape
// in a modal one). No element key looks like it.
inline constexpr std::string_view WINDOW_CLOSED = "__WINDOW_CLOSED__";

struct Event {
  std::string key{};
  Values values{};
  [[nodiscard]] bool closed() const { return key == WINDOW_CLOSED; }
};

// Reading one value: empty text, false or no rows when the key is absent or
// holds another kind of value.
[[nodiscard]] std::string value_text(const Values& values, const std::string& key);
[[nodiscard]] bool value_flag(const Values& values, const std::string& key);
[[nodiscard]] Rows value_rows(const Values& values, const std::string& key);

}  // namespace hb::gui
