// Every question of the explorer whose Yes replaces a file the user has,
// asked by the program's own windows on the message box on the screen and
// answered by Return: Return is No, and the file stays as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ReturnOnMessageBoxes.h"
#include "ScriptedFileDialogs.h"
#include "ShellTestFixture.h"
#include "app/tools/IterMovie.h"
#include "app/tools/MovieWindows.h"
#include "app/tools/PosterDialog.h"
#include "app/tools/ZoomDialog.h"
#include "engine/VariousSettings.h"
#include "framework/ui/VarlowDialog.h"

namespace app {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Types into an edit of a dialog and moves on, as a user does.
void Type(QWidget* dialog, int id, const std::string& text) {
  auto* edit = dialog->findChild<QLineEdit*>(QString::number(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
  QTest::keyClick(edit, Qt::Key_Tab);
}

// Runs steps on the modal window that opens next, once it shows.
void OnNextModal(std::function<void(QWidget*)> steps) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, steps] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QApplication::setActiveWindow(modal);
    steps(modal);
  });
  poll->start(10);
}

TEST_F(ExplorerTest, ReplaceQuestionsAnswerNoOnReturn) {
  realViews_ = true;
  StartExplorer();
  tools::MovieWindows movies;
  movies.iterMovie.playMovie = [](const std::string&) {};
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  frame_->resize(800, 600);
  frame_->show();
  QApplication::setActiveWindow(frame_);
  CZephonDoc* doc = Active();
  ASSERT_NE(doc, nullptr);
  const auto complete = [&] { return doc->Grid()->IsComplete(); };
  ASSERT_TRUE(SpinUntil(complete));
  const auto run = [&](Cmd id) {
    App().Actions()->UpdateAll();
    ASSERT_TRUE(App().Actions()->Action(+id)->isEnabled()) << +id;
    App().Actions()->Action(+id)->trigger();
  };
  const std::string folder = folder_.Path();

  const struct {
    const char* question;
    std::string file;
    std::function<void()> ask;
    // Puts the file there; a file of someone's when not given.
    std::function<void()> prepare = {};
  } cases[] = {
      {"a poster over a file", folder + "/poster.bmp",
       [&] {
         OnNextModal([&](QWidget* dialog) {
           Type(dialog, tools::PosterDialog::kFileName, folder + "/poster.bmp");
           Type(dialog, tools::PosterDialog::kWidth, "100");
           QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
         });
         run(Cmd::kMakePoster);
       }},
      {"a zoom movie over a movie", folder + "/spiral.kvz",
       [&] {
         // A movie needs a zoom in to start from.
         QApplication::setActiveWindow(frame_);
         frame_->GetActiveView()->setFocus();
         QTest::keyClick(frame_->windowHandle(), Qt::Key_Equal);
         ASSERT_TRUE(SpinUntil(complete));
         engine::ProgramSettings().advanced = true;
         movies.dialog.rememberedPath = folder + "/spiral.kvz";
         // Return in the dialog is OK, which asks; the dialog then stays for
         // another name, and Escape ends it.
         OnNextModal([&](QWidget* dialog) {
           QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
           if (QApplication::activeModalWidget() == dialog)
             QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
         });
         run(Cmd::kMakeZoomMovie);
         engine::ProgramSettings().advanced = false;
       }},
      {"the parts of an iteration movie", folder + "/iterations01.avi",
       [&] {
         movies.iterMovie.writer.partSize = 1;  // every frame fills a part
         dialogs.Answer(folder + "/iterations.avi");
         OnNextModal([&](QWidget*) {
           QTest::mouseClick(movies.iterMovie.GetItem(tools::IterMovie::kRender), Qt::LeftButton);
           QTest::mouseClick(movies.iterMovie.GetItem(framework::ui::IDOK), Qt::LeftButton);
         });
         run(Cmd::kMakeIterationMovie);
       }},
      {"a smaller picture over the document's own", folder + "/saved.kv",
       [&] {
         QApplication::setActiveWindow(frame_);
         QTest::keyClick(frame_, Qt::Key_S, Qt::ControlModifier);
       },
       [&] {
         // Saved at the window's size, then the window made smaller.
         QApplication::setActiveWindow(frame_);
         dialogs.Answer(folder + "/saved.kv");
         QTest::keyClick(frame_, Qt::Key_S, Qt::ControlModifier);
         ASSERT_TRUE(std::filesystem::exists(folder + "/saved.kv"));
         QMdiSubWindow* window = frame_->GetMdiArea()->activeSubWindow();
         const int width = doc->Location().gridWidth;
         window->resize(window->width() / 2, window->height() / 2);
         ASSERT_TRUE(SpinUntil([&] { return doc->Location().gridWidth < width && complete(); }));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    if (c.prepare) {
      ASSERT_NO_FATAL_FAILURE(c.prepare());
    } else {
      std::ofstream(c.file) << "someone's file";
    }
    const std::string before = Bytes(c.file);
    ReturnOnMessageBoxes messages;
    c.ask();
    // The question first; what follows only says what became of the job.
    ASSERT_GE(messages.shown.size(), 1u);
    for (size_t i = 1; i < messages.shown.size(); ++i)
      EXPECT_EQ(messages.shown[i].answer, framework::ui::MessageAnswer::kOk)
          << messages.shown[i].text;
    EXPECT_EQ(messages.shown[0].answer, MessageAnswer::kNo) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find(c.file), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(Bytes(c.file) == before);
  }
  framework::ui::SetDefaultFileDialogs(nullptr);
}

}  // namespace
}  // namespace app
