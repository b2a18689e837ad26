// Pop-ups through the replaceable responder: what each function shows and how
// it reads the answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "gui/popups.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"

namespace hb::gui {
namespace {

// The recorder answers questions from a queue in the order the answers were given, so the three
// Yes/No pop-ups receive Yes, No and a close in turn.
TEST(Popups, QuestionsReadTheirAnswers) {
  test::PopupRecorder popups;
  popups.answer_yes();
  popups.answer_no();
  popups.answer_close();
  EXPECT_EQ(popup_yes_no("Void 2 transaction(s)?", {.title = "Void transaction"}), Answer::Yes);
  EXPECT_EQ(popup_yes_no("again?"), Answer::No);
  EXPECT_EQ(popup_yes_no("and again?"), Answer::Closed);

  popups.answer_ok();
  popups.answer_cancel();
  EXPECT_EQ(
      popup_ok_cancel("A newer version is available.", {.title = "Update",
                                                        .button_colours = ColourPair{"#FFFFFF", "#2b6cb0"},
                                                        .ok_text = "Update Now",
                                                        .cancel_text = "Later"}),
      Answer::Ok);
  EXPECT_EQ(popup_ok_cancel("Install?"), Answer::Cancel);

  // Every pop-up is recorded in the order shown, answered or not. Index 3 is the first OK/Cancel
  // pop-up with its custom texts and colours, and index 4 is the second, which falls back to the
  // OK text "OK".
  ASSERT_EQ(popups.shown.size(), 5u);
  EXPECT_EQ(popups.shown[0].kind, PopupKind::YesNo);
  EXPECT_EQ(popups.shown[0].title, "Void transaction");
  EXPECT_EQ(popups.shown[0].message, "Void 2 transaction(s)?");
  EXPECT_EQ(popups.shown[3].ok_text, "Update Now");
  EXPECT_EQ(popups.shown[3].cancel_text, "Later");
  EXPECT_EQ(popups.shown[3].button_colours, (ColourPair{"#FFFFFF", "#2b6cb0"}));
  EXPECT_EQ(popups.shown[4].ok_text, "OK");
}

// The typed text answers the first prompt and the queued cancel answers the second, which gives
// nullopt. A save chooser that picks an empty name also gives nullopt.
TEST(Popups, PromptAndChoosersAnswerNothingWhenCancelledOrEmpty) {
  test::PopupRecorder popups;
  popups.type("Holidays");
  popups.answer_cancel();
  EXPECT_EQ(popup_get_text("New group name", "Group"), "Holidays");
  EXPECT_EQ(popup_get_text("New group name"), std::nullopt);
  EXPECT_EQ(popups.shown[0].default_text, "Group");

  popups.pick_file("/tmp/report.csv");
  popups.pick_file("");
  popups.answer_cancel();
  const std::vector<FileType> csv{{"CSV files", "*.csv"}};
  EXPECT_EQ(popup_save_as("Save report", csv, "report.csv"), "/tmp/report.csv");
  EXPECT_EQ(popup_save_as("Save report", csv, "report.csv"), std::nullopt) << "an empty name is no choice";
  EXPECT_EQ(popup_open_file("Open", csv), std::nullopt);
  // The shown indices count every pop-up above: 0 and 1 are the prompts, 2 and 3 the save
  // choosers, and 4 the open chooser.
  EXPECT_EQ(popups.shown[2].kind, PopupKind::SaveAs);
  EXPECT_EQ(popups.shown[2].default_text, "report.csv");
  EXPECT_EQ(popups.shown[2].file_types, csv);
  EXPECT_EQ(popups.shown[4].kind, PopupKind::OpenFile);
}

// Options left out take defaults: the error pop-up has an empty title, and the scrolling pop-up
// given no sizes is 80 wide and 25 high.
TEST(Popups, MessagesAreRecordedWithTheirOptions) {
  test::PopupRecorder popups;
  popup("Transfer done\n\nTransferred £250.00", {.title = "Transfer", .font = sans(10), .keep_on_top = true});
  popup_error("Choose a CSV file to import.");
  popup_scrolled("Month,In\r\n",
                 {.title = "Income vs expense report", .font = mono(10), .width = 80, .height = 30});
  popup_scrolled("x");
  popup_auto_close("Update downloaded.", 3, {.title = "Update complete"});

  ASSERT_EQ(popups.shown.size(), 5u);
  EXPECT_EQ(popups.shown[0].kind, PopupKind::Message);
  EXPECT_TRUE(popups.shown[0].keep_on_top);
  EXPECT_EQ(popups.shown[0].font, sans(10));
  EXPECT_EQ(popups.shown[1].kind, PopupKind::Error);
  EXPECT_EQ(popups.shown[1].title, "");
  EXPECT_EQ(popups.shown[2].width, 80);
  EXPECT_EQ(popups.shown[2].height, 30);
  EXPECT_EQ(popups.shown[3].width, 80) << "defaults for a scrolling pop-up";
  EXPECT_EQ(popups.shown[3].height, 25);
  EXPECT_EQ(popups.shown[4].kind, PopupKind::AutoClose);
  EXPECT_EQ(popups.shown[4].seconds, 3);
  // messages() lists the message texts of the recorded pop-ups in the order they were shown.
  EXPECT_EQ(popups.messages().at(1), "Choose a CSV file to import.");
}

// Asking a question with no queued answer, or with a queued answer of another kind, throws
// logic_error, so a test cannot block on a real pop-up.
TEST(Popups, RecorderRefusesQuestionsItWasNotToldToAnswer) {
  test::PopupRecorder popups;
  EXPECT_THROW((void)popup_yes_no("Delete?"), std::logic_error);
  popups.type("name");
  EXPECT_THROW((void)popup_yes_no("Delete?"), std::logic_error) << "a typed text is no Yes/No answer";
}

// A new recorder takes over pop-ups while it lives and hands them back to the recorder before it
// when it is destroyed.
TEST(Popups, ScopedRespondersNestAndRestore) {
  test::PopupRecorder outer;
  {
    test::PopupRecorder inner;
    popup("inner");
    EXPECT_EQ(inner.shown.size(), 1u);
  }
  popup("outer");
  ASSERT_EQ(outer.shown.size(), 1u);
  EXPECT_EQ(outer.shown[0].message, "outer");
}

TEST(Popups, RealSelfClosingPopupReturnsOnItsOwn) {
  // The Qt responder, offscreen: a 0-second pop-up is shown and closes itself.
  // What is seen while it is up is recorded; a pop-up still up long after its
  // time is closed here, so a broken one fails instead of hanging.
  std::string seen;
  bool rescued = false;
  // popup_auto_close blocks in its own event loop, so this zero-delay timer fires while the pop-up
  // is up and reads the title of the active modal window.
  QTimer::singleShot(0, [&seen] {
    if (QWidget* modal = QApplication::activeModalWidget()) seen = modal->windowTitle().toStdString();
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&rescued] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      rescued = true;
      modal->close();
    }
  });
  // Ten seconds is far past the pop-up's zero seconds, so the watchdog acts only when the pop-up
  // fails to close itself.
  watchdog.start(10000);
  popup_auto_close("closing", 0, {.title = "Auto"});
  EXPECT_EQ(seen, "Auto") << "the pop-up was up while the window system ran";
  EXPECT_FALSE(rescued) << "it did not close itself";
}

// The pattern is added in parentheses unless the label already contains it, so it is never named
// twice.
TEST(Popups, FileFilterNamesThePatternOnce) {
  EXPECT_EQ(file_filter({"CSV files", "*.csv"}), "CSV files (*.csv)");
  EXPECT_EQ(file_filter({"PDF files (*.pdf)", "*.pdf"}), "PDF files (*.pdf)");
}

}  // namespace
}  // namespace hb::gui
