// Shows Quadrix's about box, Zpower's setup and Quadrix's setup through their
// exports on a real X server and reads back what the server shows. Writes
// the screenshots into the folder given and exits 0 when each dialog is on
// the screen with its texts, drawn (its area is not one colour), and the
// about box shows its title, build date and description.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "not seen: %s\n", what.c_str());
    ++failures;
  }
}

bool Inked(const QImage& image, const QRect& area) {
  const QImage shown = image.copy(area);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 1; x < shown.width(); ++x)
      if (shown.pixel(x, y) != shown.pixel(0, y)) return true;
  return false;
}

// Runs `show`, which opens a modal dialog, grabs the screen once the dialog
// is up, saves it and runs `inspect` on the dialog before closing it.
void Grab(const std::string& path, const std::function<int()>& show,
          const std::function<void(QDialog*, const QImage&)>& inspect) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = true;
    Check(QTest::qWaitForWindowExposed(dialog), path + ": the window exposed");
    QTest::qWait(300);
    const QImage screen = dialog->screen()->grabWindow(0).toImage();
    screen.copy(dialog->frameGeometry().adjusted(-10, -10, 10, 10)).save(path.c_str());
    Check(Inked(screen, dialog->frameGeometry()), path + ": anything drawn");
    inspect(dialog, screen);
    dialog->reject();
  });
  Check(show() == 1, path + ": the export's answer");
  Check(seen, path + ": the dialog");
  std::printf("screenshot in %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // The plug-ins' window places go to a folder of this run's own.
  char settings[] = "/tmp/plugin-dialogs-XXXXXX";
  if (mkdtemp(settings) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", settings, 1);
  QApplication app(argc, argv);
  // Unloaded before the application object goes, as the explorer may.
  platform::SharedLibrary quadrix(QUADRIX_PLUGIN), zpower(ZPOWER_PLUGIN);
  const auto about = quadrix.Bind<engine::OnAboutFn>("OnAbout");
  const auto quadrixSetup = quadrix.Bind<engine::OnCustomFn>("OnCustom");
  const auto zpowerSetup = zpower.Bind<engine::OnCustomFn>("OnCustom");
  const auto construct = quadrix.Bind<engine::ConstructorFn>("Constructor");
  const auto destruct = quadrix.Bind<engine::DestructorFn>("Destructor");
  if (!about || !quadrixSetup || !zpowerSetup || !construct || !destruct) return 1;

  Grab(
      folder + "/plugin_about.png", [&] { return about(0, 0, 0, nullptr, 0); },
      [](QDialog* dialog, const QImage& screen) {
        const auto* text = dialog->findChild<QPlainTextEdit*>();
        Check(text && text->toPlainText().startsWith("The idea"), "the description");
        if (text)
          Check(Inked(screen, QRect(text->mapToGlobal(QPoint(0, 0)), text->size())),
                "text drawn in the description");
        bool titled = false, dated = false;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
          titled |= label->text() == "Kel Vane Auto Quadratic Plug-In Version 2.25";
          dated |= label->text().endsWith(")") && label->text().contains(" GMT (");
          // No line may run past the window's edge.
          Check(label->geometry().right() < dialog->width(),
                "room for " + label->text().toStdString());
        }
        Check(titled, "the title with its version");
        Check(dated, "the build date");
      });

  struct {
    std::int32_t version;
    std::int32_t padding;
    double re, im;
  } exponent = {1, 0, 2.5, 0.5};
  engine::CustomRecord zpowerRecord;
  zpowerRecord.settings = &exponent;
  Grab(
      folder + "/zpower_setup.png", [&] { return zpowerSetup(9, 0, 0, nullptr, 0, &zpowerRecord); },
      [](QDialog* dialog, const QImage&) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        Check(edits.size() == 2 && edits[0]->text() == "2.500" && edits[1]->text() == "0.500",
              "the exponent in the edits");
      });

  void* block = nullptr;
  int size = 0;
  if (construct(0, &block, &size) != 1) return 1;
  engine::CustomRecord quadrixRecord;
  quadrixRecord.settings = block;
  Grab(
      folder + "/quadrix_setup.png",
      [&] { return quadrixSetup(0, 0, 0, nullptr, 0, &quadrixRecord); },
      [](QDialog* dialog, const QImage&) {
        const auto* code = dialog->findChild<QLineEdit*>();
        Check(code && code->text() == "EHPLWTDJRCAP", "the code in its edit");
      });
  destruct(0, block);
  std::filesystem::remove_all(settings);
  return failures == 0 ? 0 : 1;
}
