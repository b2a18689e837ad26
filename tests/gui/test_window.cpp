// Realising layouts into windows, reading values and events, updating in place
// and scripted driving, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <stdexcept>

#include "gui/script.h"
#include "gui/theme.h"
#include "gui/window.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"

namespace hb::gui {
namespace {

// Cell 0 holds the row's own index, so a row read back or selected can be checked against its
// position.
std::vector<std::vector<std::string>> numbered_rows(int n) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < n; ++i) rows.push_back({std::to_string(i), "row " + std::to_string(i)});
  return rows;
}

// The form has one element of each kind that holds a value, plus a label, a disabled button and a
// hidden button that later tests use.
Layout form() {
  return {
      {Text("Account", {.key = "-LABEL-", .width = 8}),
       Combo("-ACCOUNT-", {"Current", "Savings"}, "Savings")},
      {Input("-AMOUNT-", "12.50", {.width = 16}), Check("Money in", "-INCOME-", true, {.events = true})},
      {EditableCombo("-PAYEE-", {"Tesco", "Boots"}, "New shop")},
      {Multiline("-BODY-", "line one\nline two", {.width = 30, .height = 4})},
      {Listbox("-LIST-", {"a", "b", "c"}, {1}, {.width = 10, .height = 3, .events = true})},
      {Table("-TABLE-", {.headings = {"ID", "Name"}, .rows = numbered_rows(5), .col_widths = {3, 12}},
             {.height = 4})},
      {Button("Save", "-SAVE-"), Button("Cancel", "-CANCEL-", {}, {.disabled = true}),
       Button("Hidden", "-HIDDEN-", {}, {.visible = false})},
  };
}

TEST(Window, RealisesALayoutAndReadsTheFormValuesBack) {
  Window w(form(), {.title = "Form"});
  // Values carry only the elements that hold one: texts as strings, ticks as bools, and list and
  // table selections as Rows. The list box starts with row 1 selected and the table with none.
  EXPECT_EQ(w.values(), (Values{{"-ACCOUNT-", std::string("Savings")},
                                {"-AMOUNT-", std::string("12.50")},
                                {"-INCOME-", true},
                                {"-PAYEE-", std::string("New shop")},
                                {"-BODY-", std::string("line one\nline two")},
                                {"-LIST-", Rows{1}},
                                {"-TABLE-", Rows{}}}))
      << "texts, ticks and selections; labels and buttons hold no value";
  // Each element's widget takes its key as its object name, which the focus-chain test uses to
  // pick out keyed widgets.
  EXPECT_EQ(w.element_widget("-AMOUNT-")->objectName().toStdString(), "-AMOUNT-");
  EXPECT_EQ(w.text("-LABEL-"), "Account");
  EXPECT_EQ(w.items("-ACCOUNT-"), (std::vector<std::string>{"Current", "Savings"}));
  EXPECT_EQ(w.row(("-TABLE-"), 3), (std::vector<std::string>{"3", "row 3"}));
  EXPECT_FALSE(w.is_enabled("-CANCEL-"));
  EXPECT_FALSE(w.is_visible("-HIDDEN-"));
  EXPECT_TRUE(w.is_visible("-SAVE-"));
}

TEST(Window, ReadOnlyDropDownStartsEmptyOnAValueOutsideItsItems) {
  // A read-only drop-down whose given value is not among its items, or which is given no value,
  // has nothing selected and reads as "".
  Window w({{Combo("-C-", {"a", "b"}, "zzz")}, {Combo("-EMPTY-", {"a", "b"})}});
  EXPECT_EQ(value_text(w.values(), "-C-"), "");
  EXPECT_EQ(value_text(w.values(), "-EMPTY-"), "");
}

// The window checks the layout while building it and throws invalid_argument before showing
// anything.
TEST(Window, RejectsLayoutsThatCannotWork) {
  EXPECT_THROW(Window({{Input("-A-")}, {Input("-A-")}}), std::invalid_argument) << "key used twice";
  EXPECT_THROW(Window({{Button("Go", "")}}), std::invalid_argument) << "a button without a key";
  EXPECT_THROW(Window({{FileBrowse("Browse", "-B-", "-NOWHERE-", {})}}), std::invalid_argument);
  EXPECT_THROW(Window({{Text("x", {.key = "-T-"}), FileBrowse("Browse", "-B-", "-T-", {})}}),
               std::invalid_argument)
      << "the target must be an input";
}

TEST(Window, TableSelectionIsReportedAsSortedDisplayRows) {
  Window w({{Table("-T-", {.headings = {"ID", "Name"}, .rows = numbered_rows(6)})}, {Button("OK", "-OK-")}});
  // Rows selected as {4, 1} come back sorted as {1, 4}.
  Script script{act::select("-T-", {4, 1}), act::press("-OK-")};
  Event e = w.read();
  EXPECT_EQ(e.key, "-OK-");
  EXPECT_EQ(value_rows(e.values, "-T-"), (Rows{1, 4}));

  // Row 6 is one past the last of six rows, which are numbered 0 to 5.
  EXPECT_THROW(w.update("-T-", {.selected = Rows{6}}), std::invalid_argument) << "past the last row";

  Window single({{Table("-S-", {.rows = numbered_rows(3), .selection = Selection::Single})}});
  // A single-selection table refuses two rows but takes one.
  EXPECT_THROW(single.update("-S-", {.selected = Rows{0, 1}}), std::invalid_argument);
  single.update("-S-", {.selected = Rows{2}});
  EXPECT_EQ(value_rows(single.values(), "-S-"), (Rows{2}));
}

TEST(Window, TableHidesColumnsAndShowsItsHeightInRows) {
  Window w({{Table("-T-",
                   {.headings = {"ID", "Date", "Payee"},
                    .rows = numbered_rows(30),
                    .col_widths = {3, 11, 30},
                    .visible_columns = {false, true, true}},
                   {.height = 14})}});
  auto* view = qobject_cast<QTableView*>(w.element_widget("-T-"));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isColumnHidden(0));
  EXPECT_FALSE(view->isColumnHidden(1));
  // row reads cells by their position in the data, so column 0 is still there while it is hidden.
  EXPECT_EQ(w.row("-T-", 7).at(0), "7") << "a hidden column still holds its cells";

  // 14 rows fit the viewport; the rest scroll.
  const int bottom = view->viewport()->height() - 2;
  EXPECT_EQ(view->rowAt(bottom), 13);
  // Widths follow characters: 30 characters are wider than 11.
  EXPECT_GT(view->columnWidth(2), 2 * view->columnWidth(1));
}

TEST(Window, TwentyThousandRowTableBuildsAndSelects) {
  Layout layout;
  layout.push_back(
      row_of(Table("-REG-", {.headings = {"ID", "Date"}, .rows = numbered_rows(20000)}, {.height = 18})));
  Window w(std::move(layout));
  EXPECT_EQ(w.row_count("-REG-"), 20000u);
  w.update("-REG-", {.selected = Rows{19999}});
  EXPECT_EQ(value_rows(w.values(), "-REG-"), (Rows{19999}));
}

TEST(Window, UpdateChangesElementsInPlaceAndRaisesNothing) {
  Window w(form());
  // Each update names only the fields it changes, and the rest of the element stays as it was.
  w.update("-LABEL-", {.value = "Konto"});
  w.update("-AMOUNT-", {.value = "99", .disabled = true});
  w.update("-INCOME-", {.checked = false});
  w.update("-SAVE-", {.visible = false});
  w.update("-TABLE-", {.rows = numbered_rows(2)});
  w.update("-LIST-", {.selected = Rows{2}});
  w.update("-PAYEE-", {.items = std::vector<std::string>{"Aldi"}});
  w.update("-ACCOUNT-", {.items = std::vector<std::string>{"Savings", "Loan"}});

  EXPECT_EQ(w.text("-LABEL-"), "Konto");
  EXPECT_EQ(value_text(w.values(), "-AMOUNT-"), "99");
  EXPECT_FALSE(w.is_enabled("-AMOUNT-"));
  EXPECT_FALSE(value_flag(w.values(), "-INCOME-"));
  EXPECT_FALSE(w.is_visible("-SAVE-"));
  EXPECT_EQ(w.row_count("-TABLE-"), 2u);
  EXPECT_EQ(value_rows(w.values(), "-LIST-"), (Rows{2}));
  // An editable drop-down keeps its typed text when its items are replaced. A read-only one keeps
  // its choice only while the new items still hold it.
  EXPECT_EQ(value_text(w.values(), "-PAYEE-"), "New shop") << "typed text survives a new list";
  EXPECT_EQ(w.items("-PAYEE-"), (std::vector<std::string>{"Aldi"}));
  EXPECT_EQ(value_text(w.values(), "-ACCOUNT-"), "Savings") << "a choice still in the list is kept";
  w.update("-ACCOUNT-", {.items = std::vector<std::string>{"Loan"}});
  EXPECT_EQ(value_text(w.values(), "-ACCOUNT-"), "") << "a choice gone from the list is dropped";

  // An unknown key, or a field the element's kind lacks, such as a tick on a label, throws
  // invalid_argument.
  EXPECT_THROW(w.update("-NOPE-", {.visible = true}), std::invalid_argument);
  EXPECT_THROW(w.update("-LABEL-", {.checked = true}), std::invalid_argument);

  // The tick and list changes had events on, yet the program's own changes
  // must not show up as the user's.
  Script script{act::press("-CANCEL-")};
  EXPECT_THROW((void)w.read(), std::logic_error) << "-CANCEL- is disabled";
  Script next{act::press("-HIDDEN-")};
  EXPECT_THROW((void)w.read(), std::logic_error) << "-HIDDEN- is hidden";
}

// One scripted case: its actions run in order, and expected is the key of the first event they
// raise.
struct EventCase {
  const char* name;
  std::vector<Action> actions;
  std::string expected;
};

// Each case runs in a fresh window built the same way, so ticks and typed text from one case
// cannot change the next.
TEST(Window, ScriptedActionsRaiseTheEventsAUserWould) {
  const std::string closed(WINDOW_CLOSED);
  const std::vector<EventCase> cases = {
      {"button", {act::press("-SAVE-")}, "-SAVE-"},
      {"tick with events", {act::tick("-LIVE-", true)}, "-LIVE-"},
      {"tick without events is silent", {act::tick("-QUIET-", true), act::press("-SAVE-")}, "-SAVE-"},
      {"tick already in that state", {act::tick("-LIVE-", false), act::press("-SAVE-")}, "-SAVE-"},
      {"typing with events", {act::set("-STATEMENT-", "10")}, "-STATEMENT-"},
      {"typing without events", {act::set("-MEMO-", "x"), act::press("-SAVE-")}, "-SAVE-"},
      {"drop-down with events", {act::set("-PICK-", "b")}, "-PICK-"},
      {"Return in a bound input", {act::enter("-SEARCH-")}, "-SEARCH-"},
      {"Return elsewhere saves", {act::enter("-MEMO-")}, "-SAVE-"},
      {"Return on a focused button presses it", {act::enter("-CANCEL-")}, "-CANCEL-"},
      {"Return in an editable drop-down saves",
       {act::set("-PAYEE-", "Tes"), act::enter("-PAYEE-")},
       "-SAVE-"},
      {"Escape in a modal window", {act::escape()}, closed},
      {"close box", {act::close()}, closed},
  };
  for (const EventCase& c : cases) {
    // The window's return_key makes Return save from any input that does not bind Return itself,
    // and from an editable drop-down. A focused button takes Return as a press of its own.
    Window w({{Check("Live", "-LIVE-", false, {.events = true}), Check("Quiet", "-QUIET-")},
              {Input("-STATEMENT-", "", {.events = true}), Input("-MEMO-"),
               Input("-SEARCH-", "", {.bind_return_key = true})},
              {Combo("-PICK-", {"a", "b"}, "a", {.events = true}), EditableCombo("-PAYEE-", {"Tesco"})},
              {Button("Save", "-SAVE-"), Button("Cancel", "-CANCEL-")}},
             {.title = "Dialog", .modal = true, .return_key = "-SAVE-"});
    Script script;
    // Actions that raise nothing are followed by a press of -SAVE-. A remaining() of 0 shows that
    // read went through every action before it returned.
    for (const Action& a : c.actions) script.then(a);
    Event e = w.read();
    EXPECT_EQ(e.key, c.expected) << c.name;
    EXPECT_EQ(script.remaining(), 0u) << c.name;
    // Each event holds every value of the form, including the ones the action did not touch.
    EXPECT_EQ(e.values.count("-MEMO-"), 1u) << c.name << ": every event carries the form";
  }
}

// A user's close leaves the values readable. close() then drops the widget, yet read keeps
// answering closed with the last values, while update throws logic_error.
TEST(Window, ClosedWindowKeepsItsValuesAndRaisesCloseForever) {
  Window w({{Input("-NAME-", "Ann")}, {Button("OK", "-OK-")}}, {.title = "Name"});
  {
    Script script{act::set("-NAME-", "Bob"), act::close()};
    Event e = w.read();
    EXPECT_TRUE(e.closed());
    EXPECT_EQ(value_text(e.values, "-NAME-"), "Bob") << "a user's close leaves the form readable";
  }
  w.close();
  EXPECT_EQ(w.widget(), nullptr);
  Event again = w.read();
  EXPECT_TRUE(again.closed());
  EXPECT_EQ(value_text(again.values, "-NAME-"), "Bob");
  EXPECT_THROW(w.update("-NAME-", {.value = "x"}), std::logic_error);
}

// Each bad action makes read throw logic_error: "zzz" is not an item of -C-, -IN- is hidden, the
// window's title is "T" and not "Other", and an empty script has nothing to do.
TEST(Window, ScriptRefusesWhatAUserCouldNotDoAndNeverHangs) {
  Window w({{Combo("-C-", {"a"}), Input("-IN-", "", {.visible = false}), Button("OK", "-OK-")}},
           {.title = "T"});
  {
    Script script{act::set("-C-", "zzz")};
    EXPECT_THROW((void)w.read(), std::logic_error) << "not a choice of the drop-down";
  }
  {
    Script script{act::set("-IN-", "x")};
    EXPECT_THROW((void)w.read(), std::logic_error) << "hidden input";
  }
  {
    Script script{act::expect_window("Other")};
    EXPECT_THROW((void)w.read(), std::logic_error);
  }
  {
    Script script;
    EXPECT_THROW((void)w.read(), std::logic_error) << "a used-up script fails instead of waiting";
  }
}

// Fonts, widths and editability asked for in the builders must reach the widgets.
TEST(Window, WhatTheBuildersAskForIsWhatTheWindowShows) {
  Window w({{Text("Title", {.key = "-TITLE-", .font = sans(15, FontStyle::Bold)})},
            {Button("Save", "-SAVE-", {"#FFFFFF", "#1B7F5A"}, {.width = 8}),
             Combo("-FIXED-", {"a", "b"}, "a"), EditableCombo("-FREE-", {"a"}, "new")},
            {Table("-SPEC-", {.rows = numbered_rows(3), .bind_return_key = true}),
             Table("-OPTION-", {.rows = numbered_rows(3)}, {.bind_return_key = true})}},
           {.show = false});
  const QFont title = w.element_widget("-TITLE-")->font();
  EXPECT_EQ(title.pointSize(), 15);
  EXPECT_TRUE(title.bold());
  const QWidget* save = w.element_widget("-SAVE-");
  // The button's size hint must leave room for 8 average characters in its own font.
  EXPECT_GE(save->sizeHint().width(), 8 * QFontMetrics(save->font()).averageCharWidth())
      << "a button keeps the width in characters it was given";
  EXPECT_FALSE(qobject_cast<QComboBox*>(w.element_widget("-FIXED-"))->isEditable()) << "pick from the list";
  EXPECT_TRUE(qobject_cast<QComboBox*>(w.element_widget("-FREE-"))->isEditable()) << "or type a new one";
  // Return binding asked for on the table's spec or in its options works the same.
  Script script{act::select("-SPEC-", {1}), act::enter("-SPEC-"), act::select("-OPTION-", {2}),
                act::enter("-OPTION-")};
  // Selecting a row and pressing Return raises the table's key in both tables, so bind_return_key
  // works the same from the table spec and from the element options.
  EXPECT_EQ(w.read().key, "-SPEC-");
  EXPECT_EQ(w.read().key, "-OPTION-");
}

// activate double-clicks one row and so selects it. Only a table bound to Return raises its key
// for it.
TEST(Window, TableRaisesItsKeyOnDoubleClickOrReturnOnlyWhenBound) {
  Window w({{Table("-BOUND-", {.rows = numbered_rows(4), .bind_return_key = true}),
             Table("-PLAIN-", {.rows = numbered_rows(4)})},
            {Button("OK", "-OK-")}});
  Script script{act::activate("-BOUND-", 2), act::select("-BOUND-", {1}), act::enter("-BOUND-"),
                act::activate("-PLAIN-", 3), act::press("-OK-")};
  Event first = w.read();
  EXPECT_EQ(first.key, "-BOUND-");
  EXPECT_EQ(value_rows(first.values, "-BOUND-"), (Rows{2}));
  Event second = w.read();
  EXPECT_EQ(second.key, "-BOUND-");
  EXPECT_EQ(value_rows(second.values, "-BOUND-"), (Rows{1}));
  // The unbound table's double click on row 3 raised nothing, yet it left row 3 selected, as the
  // -OK- event shows.
  Event third = w.read();
  EXPECT_EQ(third.key, "-OK-") << "double-clicking an unbound table raises nothing";
  EXPECT_EQ(value_rows(third.values, "-PLAIN-"), (Rows{3}));
}

// Browsing opens a file chooser that starts from the input's text and uses the button's file
// types. The chosen path goes into the input, whose events are on, so the event raised is -FILE-
// and not the button's own key.
TEST(Window, FileBrowseWritesTheChosenPathIntoItsInput) {
  test::PopupRecorder popups;
  Window w({{Input("-FILE-", "/start/here.csv", {.events = true}),
             FileBrowse("Browse…", "ACT:BROWSE", "-FILE-", {{"CSV files", "*.csv"}})},
            {Button("OK", "-OK-")}});
  popups.pick_file("/tmp/statement.csv");
  popups.answer_cancel();
  Script script{act::press("ACT:BROWSE"), act::press("ACT:BROWSE"), act::press("-OK-")};
  EXPECT_EQ(w.read().key, "-FILE-") << "the input's own change event";
  // The second browse is cancelled, so the input keeps "/tmp/statement.csv" and no event is raised
  // until -OK-.
  EXPECT_EQ(w.read().key, "-OK-") << "a cancelled chooser changes nothing";
  EXPECT_EQ(value_text(w.values(), "-FILE-"), "/tmp/statement.csv");
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[0].kind, PopupKind::OpenFile);
  EXPECT_EQ(popups.shown[0].default_text, "/start/here.csv");
  EXPECT_EQ(popups.shown[0].file_types, (std::vector<FileType>{{"CSV files", "*.csv"}}));
}

// One script drives every window that reads while it lives. expect_window checks that the next
// read belongs to the window titled "Add", and reads() lists the titles of the windows that read,
// in order.
TEST(Window, DialogOpenedFromAHandlerReadsTheSameScript) {
  Window main({{Button("Add", "ACT:ADD")}, {Button("Quit", "QUIT")}}, {.title = "Main"});
  Script script{act::press("ACT:ADD"), act::expect_window("Add"), act::set("-NAME-", "Tesco"),
                act::press("-SAVE-"), act::press("QUIT")};
  std::string saved;
  // The loop handles ACT:ADD by opening a modal dialog and reading it. The dialog's read takes its
  // next actions from the same script.
  for (Event e = main.read(); e.key != "QUIT"; e = main.read()) {
    ASSERT_EQ(e.key, "ACT:ADD");
    Window dialog({{Input("-NAME-")}, {Button("Save", "-SAVE-")}}, {.title = "Add", .modal = true});
    Event d = dialog.read();
    if (d.key == "-SAVE-") saved = value_text(d.values, "-NAME-");
  }
  EXPECT_EQ(saved, "Tesco");
  EXPECT_EQ(script.reads(), (std::vector<std::string>{"Main", "Add", "Main"}));
}

// Focus starts on the first enabled input in row order. The disabled -FIRST- is skipped in favour
// of -SECOND-, and the label and button before it do not take the focus.
TEST(Window, KeyboardFocusStartsOnTheFirstUsableInputAndTabFollowsTheRows) {
  Window w({{Text("Name"), Button("Help", "-HELP-")},
            {Input("-FIRST-", "", {.disabled = true}), Input("-SECOND-"),
             Column({{Input("-IN-COLUMN-")}, {Check("Tick", "-TICK-")}})},
            {Input("-THIRD-", "", {.pad = pad(4)}), Button("Save", "-SAVE-")}});
  EXPECT_EQ(w.focused_key(), "-SECOND-");

  std::vector<std::string> order;
  QWidget* start = w.element_widget("-HELP-");
  // Walking the focus chain once round from -HELP- and keeping the widgets that take Tab and have
  // an object name gives the Tab order of the keyed widgets. It runs row by row, with a column's
  // contents in their place.
  for (QWidget* next = start->nextInFocusChain(); next != start; next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) && !next->objectName().isEmpty()) {
      order.push_back(next->objectName().toStdString());
    }
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"-FIRST-", "-SECOND-", "-IN-COLUMN-", "-TICK-", "-THIRD-", "-SAVE-"}));
}

TEST(Window, SizesInCharactersFollowTheFont) {
  Window w({{Input("-SMALL-", "", {.width = 20, .font = sans(8)})},
            {Input("-LARGE-", "", {.width = 20, .font = sans(16)})},
            {Input("-WIDE-", "", {.width = 40, .font = sans(8)})}});
  // A width is a number of characters times the font's advance. So 20 characters at 16 points and
  // 40 characters at 8 points both come out more than one and a half times 20 characters at 8
  // points.
  const int small = w.element_widget("-SMALL-")->width();
  EXPECT_GT(w.element_widget("-LARGE-")->width(), small * 3 / 2);
  EXPECT_GT(w.element_widget("-WIDE-")->width(), small * 3 / 2);
  const int per_char = QFontMetrics(w.element_widget("-SMALL-")->font()).horizontalAdvance('0');
  EXPECT_GE(small, 20 * per_char);
}

// A label's width in characters is a minimum: "To account", given 3 characters, widens to fit its
// text, while "Date" keeps its 8.
TEST(Window, LabelLongerThanItsWidthWidensInsteadOfBeingCut) {
  Window w(
      {{Text("To account", {.key = "-LONG-", .width = 3}), Text("Date", {.key = "-SHORT-", .width = 8})}});
  QWidget* label = w.element_widget("-LONG-");
  EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance("To account"));
  QWidget* date = w.element_widget("-SHORT-");
  EXPECT_GE(date->width(), 8 * QFontMetrics(date->font()).horizontalAdvance('0'))
      << "short labels keep the column";
}

TEST(Window, AColumnKeepsOneWidthForAllItsRows) {
  // A long amount in a balance column, a long label in a dialog's label
  // column: the whole column widens, so every row stays in line.
  Window w(
      {{Text("Current", {.width = 10}), Text("£1.00", {.key = "-SHORT-", .width = 6, .font = mono(10)}),
        Text("x", {.key = "-AFTER-SHORT-"})},
       {Text("Loan", {.width = 10}),
        Text("−£1,234,067.89", {.key = "-LONG-", .width = 6, .font = mono(10), .justify = Justify::Right}),
        Text("x", {.key = "-AFTER-LONG-"})},
       {Text("Statement balance", {.key = "-LABEL-LONG-", .width = 8}), Input("-FIELD-LONG-")},
       {Text("Date", {.key = "-LABEL-SHORT-", .width = 8}), Input("-FIELD-SHORT-")}});
  QWidget* long_amount = w.element_widget("-LONG-");
  EXPECT_GE(long_amount->width(), QFontMetrics(long_amount->font()).horizontalAdvance("−£1,234,067.89"));
  // Both amounts sit in the same grid column, so the short one takes the long one's width and the
  // texts after them line up.
  EXPECT_EQ(w.element_widget("-SHORT-")->width(), long_amount->width());
  EXPECT_EQ(w.element_widget("-AFTER-SHORT-")->x(), w.element_widget("-AFTER-LONG-")->x());
  // The same holds for the label column: the long label widens it for the short label's row as
  // well.
  EXPECT_EQ(w.element_widget("-FIELD-SHORT-")->x(), w.element_widget("-FIELD-LONG-")->x());
  EXPECT_EQ(w.element_widget("-LABEL-SHORT-")->width(), w.element_widget("-LABEL-LONG-")->width());
}

TEST(Window, DisabledControlsLookDisabled) {
  // The disabled look comes from the palette the theme applies, so a theme is set first.
  apply_theme({.background = "#F4F8F5",
               .text = "#10231C",
               .input_background = "#FFFFFF",
               .input_text = "#10231C",
               .button = {"#10231C", "#E7F2EC"},
               .progress = {}});
  Window w({{Combo("-LOCKED-", {"Current"}, "Current", {.disabled = true}),
             Check("Money in", "-IN-", false, {.disabled = true}),
             Check("Coloured", "-COLOURED-", false, {.colour = "#10231C", .disabled = true}),
             Input("-INPUT-", "x", {.disabled = true})}});
  const struct {
    const char* key;
    QPalette::ColorRole role;
  } cases[] = {{"-LOCKED-", QPalette::ButtonText},
               {"-IN-", QPalette::WindowText},
               {"-COLOURED-", QPalette::WindowText},
               {"-LOCKED-", QPalette::Text}};
  for (const auto& c : cases) {
    const QPalette pal = w.element_widget(c.key)->palette();
    // For each role, a disabled widget's colour must differ from its active colour, even for a
    // tick box with a text colour of its own.
    EXPECT_NE(pal.color(QPalette::Disabled, c.role), pal.color(QPalette::Active, c.role)) << c.key;
  }
  // The theme is global to the application, so it is reset for the tests that follow.
  apply_theme({});
}

TEST(Window, WithNothingToTypeInNoButtonTakesTheFocus) {
  Window w({{Button("Home", "-HOME-")}, {Button("Register", "-REGISTER-")}});
  // The window is activated so that any widget that would take the focus actually gets it.
  w.widget()->activateWindow();
  QApplication::setActiveWindow(w.widget());
  QApplication::processEvents();
  EXPECT_EQ(w.focused_key(), "") << "a focus ring on a sidebar entry reads as a second current screen";
  // The window itself may hold the focus, but no button may.
  EXPECT_TRUE(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == w.widget());
}

// A modal window becomes a dialog child of the window it blocks and is centred on it, with no
// minimise or maximise hints.
TEST(Window, AModalWindowIsACentredChildOfTheWindowItBlocks) {
  Window main({{Column({{Text("main")}}, {.pixel_width = 600, .pixel_height = 400})}}, {.title = "Main"});
  main.widget()->move(100, 80);
  Window dialog({{Input("-FIELD-")}}, {.title = "Dialog", .modal = true, .close_box = false});
  QWidget* d = dialog.widget();
  EXPECT_EQ(d->parentWidget(), main.widget());
  EXPECT_TRUE(d->isWindow());
  EXPECT_EQ(d->windowType(), Qt::Dialog);
  EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  const QPoint centre = main.widget()->frameGeometry().center();
  // The two centres must lie within 4 pixels of each other, counted as the sum of the horizontal
  // and vertical offsets.
  EXPECT_LE((d->frameGeometry().center() - centre).manhattanLength(), 4);
  EXPECT_EQ(dialog.focused_key(), "-FIELD-");
  {
    // A window inside the dialog belongs to the dialog.
    Window inner({{Text("inner")}}, {.title = "Inner", .modal = true});
    // The inner modal window's parent is the dialog and not the main window, because the dialog is
    // the window it blocks.
    EXPECT_EQ(inner.widget()->parentWidget(), d);
  }
  // Closing the main window first leaves the dialog's own close safe.
  main.close();
  dialog.close();
  EXPECT_TRUE(dialog.is_closed());
}

TEST(Window, OpensAtItsNaturalSizeEvenWhenLargerThanMostOfTheScreen) {
  // The offscreen screen is 800 x 600; the toolkit's own sizing would cap the
  // window at two thirds of it.
  Window w({{Column({{Text("wide")}}, {.pixel_width = 700, .pixel_height = 500})}});
  // The screen size is known, and the window still opens at its full natural size of at least 700
  // wide.
  ASSERT_TRUE(w.screen_size().has_value());
  EXPECT_GE(w.natural_size().width, 700);
  EXPECT_EQ(w.size(), w.natural_size());
}

// A million rows made up on demand, counting what the table asks for.
class MillionRows : public TableSource {
 public:
  // The count is fixed at a million, and no row is stored.
  [[nodiscard]] std::size_t row_count() const override { return 1'000'000; }
  // Rows are made from first up to first + count, stopping at the last row. asked adds the count
  // requested, not the number of rows returned.
  [[nodiscard]] std::vector<std::vector<std::string>> rows(std::size_t first, std::size_t count) override {
    // A failing source throws before it counts, so asked measures only the requests that
    // succeeded.
    if (fail) throw std::runtime_error("the ledger went away");
    asked += count;
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = first; i < std::min(first + count, row_count()); ++i)
      out.push_back({std::to_string(i), "row " + std::to_string(i)});
    return out;
  }
  std::size_t asked = 0;
  bool fail = false;
};

TEST(Window, ATableOverARowSourceReadsOnlyTheRowsShown) {
  auto source = std::make_shared<MillionRows>();
  // The table is given a source instead of rows, so the view has to ask for pages as it paints.
  Window w({{Table("-T-", {.headings = {"ID", "Name"}, .source = source}, {.height = 18})}}, {.show = false});
  QPixmap painted = w.widget()->grab();
  EXPECT_FALSE(painted.isNull());
  EXPECT_EQ(w.row_count("-T-"), 1'000'000u);
  EXPECT_GT(source->asked, 0u) << "the rows in view were read to paint them";
  // Painting the 18 visible rows must not read the whole source.
  EXPECT_LT(source->asked, 1000u) << "no more than a page or so";

  // The far end, a selection there, and a row read again from its page.
  EXPECT_EQ(w.row("-T-", 999'999), (std::vector<std::string>{"999999", "row 999999"}));
  // Reading the far end and selecting row 700000 fetch only the pages around those rows, so the
  // total stays below 2000.
  w.update("-T-", {.selected = Rows{700'000}});
  EXPECT_EQ(value_rows(w.values(), "-T-"), (Rows{700'000}));
  // Index 1000000 is one past the last row; the rows are numbered 0 to 999999.
  EXPECT_THROW((void)w.row("-T-", 1'000'000), std::out_of_range);
  EXPECT_LT(source->asked, 2000u);

  // A source that fails while the view paints shows blank rows, never throws.
  source->fail = true;
  auto* view = qobject_cast<QTableView*>(w.element_widget("-T-"));
  ASSERT_NE(view, nullptr);
  // No page near row 400000 has been read yet. With the source failing, the model answers an empty
  // string for that cell instead of letting the exception escape into painting.
  view->scrollTo(view->model()->index(400'000, 0));
  EXPECT_EQ(view->model()->data(view->model()->index(400'000, 1)).toString(), QString());
}

TEST(Window, SavePngRendersTheWindowAtItsNaturalSize) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/form.png").toStdString();
  Window w(form(), {.title = "Form", .show = false});
  // save_png renders the window at its natural size, not its size on screen, and reports failure
  // by returning false.
  ASSERT_TRUE(w.save_png(path));
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), w.natural_size().width);
  EXPECT_EQ(image.height(), w.natural_size().height);
  EXPECT_GT(image.width(), 150);
  EXPECT_GT(image.height(), 200);
  // A path inside a folder that does not exist makes save_png return false instead of throwing.
  EXPECT_FALSE(w.save_png(dir.path().toStdString() + "/missing-folder/x.png"));
}

}  // namespace
}  // namespace hb::gui
