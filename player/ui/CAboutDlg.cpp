/*
 * Builds the about box in two steps: CreateContent lays out the controls at fixed dialog-unit
 * positions and registers those whose text changes, then OnInitDialog fills them by id. The long
 * text joins fixed wording, the link time and the OpenGL details, so it is put together each time
 * the dialog is initialised.
 */
#include "player/ui/CAboutDlg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/ModuleLinkTime.h"
#include "framework/TextHelpers.h"
#include "player/PlayerSettings.h"
#include "player/ui/GlPicture.h"

namespace player::ui {

using framework::ui::DialogUnitsToPixels;

std::string AboutText() {
  return std::string(
             "The Kel Vane Movie Player plays zoom movies created with Kel Vane, by Varlow "
             "Software. Kel Vane is a fast, fun, and powerful fractal explorer. To try out Kel "
             "Vane for yourself go to:\r\n\t") +
         kMakerWebAddress + "\r\nor send e-mail to:\r\n\t" + kMakerSalesAddress +
         "\r\nBuild date: " + framework::GetProgramLinkTime() + "\r\n";
}

const char* CAboutDlg::GetPositionName() const {
  return kAboutPosition;
}

void CAboutDlg::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("About KV Movie Player"));
  const QFontMetrics metrics(window->font());
  // Positions are dialog units, scaled by the window's font. Id 0 marks a control that nothing
  // looks up later, so it is not registered.
  const auto place = [&](QWidget* control, int id, int x, int y, int width, int height) {
    control->setGeometry(DialogUnitsToPixels(metrics, x, y, width, height));
    if (id != 0) RegisterItem(id, control);
  };
  auto* icon = new QLabel(window);
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  place(icon, 0, 7, 7, 21, 20);
  place(new QLabel(QStringLiteral("Kel Vane Movie Player - Version 2.25"), window), 0, 40, 7, 180,
        9);
  place(new QLabel(QStringLiteral("Copyright Varlow Software"), window), 0, 40, 18, 180, 9);
  place(new QLabel(QString::fromUtf8(kMakerWebAddress), window), 0, 40, 29, 180, 9);
  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  place(ok, framework::ui::IDOK, 222, 7, 50, 14);
  auto* text = new QPlainTextEdit(window);
  text->setReadOnly(true);
  place(text, kAboutText, 7, 44, 265, 130);
  place(new QLabel(window), kBuildText, 7, 180, 100, 9);
}

// The ids used here must have been registered by CreateContent. The OpenGL details are read now,
// so a box initialised before a display window had OpenGL shows none of them.
bool CAboutDlg::OnInitDialog() {
  std::string text = AboutText();
  // Empty until OpenGL has been set up on a display window.
  text += GlPicture::Information();
  SetItemText(kAboutText, text);
  SetItemText(kBuildText, framework::FormatString("%d-bit build", 64));
  return VarlowDialog::OnInitDialog();
}

}  // namespace player::ui
