/*
 * Shows the program's version and build date in a dialog whose labels stay blank until
 * OnInitDialog fills them.
 */
#include "app/shell/CAboutDlg.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/ModuleLinkTime.h"

namespace app::shell {

CAboutDlg::CAboutDlg(QWidget* parent) : framework::ui::VarlowDialog(100, parent) {}

void CAboutDlg::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("About Kel Vane"));
  auto* layout = new QVBoxLayout(window);
  auto* version = new QLabel;
  auto* buildDate = new QLabel;
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  // Adding the widgets to the layout makes the window their parent, which then deletes them.
  layout->addWidget(version);
  layout->addWidget(buildDate);
  layout->addWidget(ok, 0, Qt::AlignRight);
  RegisterItem(kVersionText, version);
  RegisterItem(kBuildDateText, buildDate);
  RegisterItem(framework::ui::IDOK, ok);
}

bool CAboutDlg::OnInitDialog() {
  // Reads "Kel Vane 64-bit - Version 2.25"; both values are literals here and do not follow the
  // build.
  SetItemTextF(kVersionText, "Kel Vane %d-bit - Version %s", 64, "2.25");
  SetItemTextF(kBuildDateText, "Build date: %s", framework::GetProgramLinkTime().c_str());
  return VarlowDialog::OnInitDialog();
}

}  // namespace app::shell
