// Shows Quadrix's about box through its export on a real X server and reads
// back what the server shows. Writes the screenshot to the path given and
// exits 0 when the box is on the screen with its title, build date and
// description, its text drawn (the description's area is not one colour).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s screenshot.png\n", argv[0]);
    return 2;
  }
  // The plug-in's window places go to a folder of this run's own.
  char folder[] = "/tmp/plugin-about-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", folder, 1);
  QApplication app(argc, argv);
  // Unloaded before the application object goes, as the explorer may.
  platform::SharedLibrary plugin(QUADRIX_PLUGIN);
  const auto onAbout = plugin.Bind<engine::OnAboutFn>("OnAbout");
  if (!onAbout) return 1;

  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "not seen: %s\n", what);
      ++failures;
    }
  };
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    check(dialog != nullptr, "the about box");
    if (!dialog) return;
    check(QTest::qWaitForWindowExposed(dialog), "the window exposed");
    QTest::qWait(300);
    const QRect where = dialog->frameGeometry();
    const QImage screen = dialog->screen()->grabWindow(0).toImage();
    screen.copy(where.adjusted(-10, -10, 10, 10)).save(argv[1]);
    const auto* text = dialog->findChild<QPlainTextEdit*>();
    check(text && text->toPlainText().startsWith("The idea"), "the description");
    bool titled = false, dated = false;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      titled |= label->text() == "Kel Vane Auto Quadratic Plug-In Version 2.25";
      dated |= label->text().endsWith(")") && label->text().contains(" GMT (");
    }
    check(titled, "the title with its version");
    check(dated, "the build date");
    if (text) {
      const QRect area(text->mapToGlobal(QPoint(0, 0)), text->size());
      const QImage shown = screen.copy(area);
      bool inked = false;
      for (int y = 0; y < shown.height() && !inked; ++y)
        for (int x = 1; x < shown.width() && !inked; ++x)
          inked = shown.pixel(x, y) != shown.pixel(0, y);
      check(inked, "text drawn in the description");
    }
    dialog->accept();
  });
  const int result = onAbout(0, 0, 0, nullptr, 0);
  std::printf("OnAbout returned %d; screenshot in %s\n", result, argv[1]);
  return failures == 0 && result == 1 ? 0 : 1;
}
