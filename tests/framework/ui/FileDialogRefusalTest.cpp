// The desktop's save dialog with a choice its caller refuses, worked with the
// keys as a person works it: the refusal comes before any question whether
// to replace the file, and the dialog stays open for another name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "framework/ui/FileDialogs.h"

namespace framework::ui {
namespace {

TEST(FileDialogRefusal, ARefusedChoiceIsToldBeforeAnyQuestionAndTheDialogStaysOpen) {
  TempFolder folder("refusal");
  const std::string taken = folder / "document.kv";
  std::ofstream(taken) << "a document";
  ScriptedUserMessages messages;
  std::vector<std::string> asked;  // the dialog's own questions
  std::vector<std::string> refusedAt;
  FileDialogRequest request;
  request.open = false;
  request.initialFolder = folder.Path();
  request.fileName = "palette.kvp";
  request.defaultExtension = "kvp";
  request.flags = kOverwritePrompt;
  request.refuse = [&](const std::string& path) {
    return path.size() > 3 && path.substr(path.size() - 3) == ".kv" ? "'" + path + "' is taken."
                                                                    : std::string();
  };
  // Types each name into the dialog and presses Return, once it is up; a
  // question of the dialog's own is noted and answered Yes.
  int step = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked.push_back(box->text().toStdString());
      box->button(QMessageBox::Yes)->click();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return;
    if (step == 1) refusedAt.push_back(std::to_string(messages.shown.size()));
    if (step >= 2) return;
    name->setText(QString::fromStdString(step == 0 ? "document.kv" : "palette.kvp"));
    ++step;
    QTest::keyClick(name, Qt::Key_Return);
  });
  driver.start(20);
  QtFileDialogs dialogs;
  const std::optional<std::string> chosen = dialogs.Run(request);
  driver.stop();
  EXPECT_EQ(chosen, folder / "palette.kvp");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"'" + taken + "' is taken."});
  EXPECT_TRUE(asked.empty()) << asked.front();
  // The refusal was shown while the dialog stayed up for the second name.
  EXPECT_EQ(refusedAt, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace framework::ui
