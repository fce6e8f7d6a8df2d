/*
 * Lets the user pick one entry from a parameter file's list. ChooseParEntry runs the dialog
 * modally on its own copies of the path and entries; CreateContent builds the controls,
 * OnInitDialog fills them, and OnOK copies the chosen entry out. The list rows keep the order of
 * entries_, so a row number serves directly as an index; sorting the list would break that.
 */
#include "app/SelectFromPar.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace app {

namespace {

// Files written on other systems are often not UTF-8; their bytes then show
// as Latin-1 rather than as replacement marks.
QString EntryText(const std::string& bytes) {
  const QString text = QString::fromUtf8(bytes);
  // Invalid UTF-8 does not survive the round trip: a lone byte E9 becomes a replacement mark,
  // which encodes as three other bytes, so the name is read as Latin-1 instead.
  if (text.toUtf8() == QByteArray::fromStdString(bytes)) return text;
  return QString::fromLatin1(bytes);
}

}  // namespace

SelectFromPar::SelectFromPar(std::string path, std::vector<ParEntry> entries, QWidget* parent)
    : framework::ui::VarlowDialog(kTemplateId, parent),
      path_(std::move(path)),
      entries_(std::move(entries)) {}

void SelectFromPar::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Select Parameter Set"));
  Place(new QLabel(QStringLiteral("Filename:"), window), -1, {7, 7, 37, 8});
  auto* path = new QLabel(window);
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Place(path, kPathText, {47, 7, 188, 8});
  list_ = new QListWidget(window);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Spares Qt measuring every row, which counts with thousands of entries.
  list_->setUniformItemSizes(true);
  Place(list_, kEntryList, {7, 21, 228, 110});
  // A double click takes the same path as the Open button.
  QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this] { OnOK(); });
  auto* open = new QPushButton(QStringLiteral("&Open"), window);
  open->setDefault(true);
  Place(open, framework::ui::IDOK, {7, 137, 50, 14});
  auto* found = new QLabel(QStringLiteral("Parameters found:"), window);
  Place(found, kFoundLabel, {65, 139, 69, 8});
  auto* count = new QLabel(window);
  Place(count, kFoundCount, {136, 139, 47, 8});
  // The caption's width depends on the font: the count follows it rather
  // than overlap it.
  found->resize(std::max(found->width(), found->sizeHint().width()), found->height());
  // Needs the label's final width, so the resize comes first. A label at 100 that is 90 wide has
  // its right edge at 189, and the count starts at 193 or further right.
  count->move(std::max(count->x(), found->geometry().right() + 4), count->y());
  Place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL,
        {185, 137, 50, 14});

  // 0 moves with the size change, 1 stretches with it, 2 stays.
  layout = {{kPathText, 1, 2},   {kEntryList, 1, 1},  {framework::ui::IDOK, 2, 0},
            {kFoundLabel, 2, 0}, {kFoundCount, 2, 0}, {framework::ui::IDCANCEL, 0, 0}};
}

bool SelectFromPar::OnInitDialog() {
  // Clears an earlier choice, so that a cancelled run cannot leave one behind.
  chosen_.reset();
  SetItemText(kPathText, path_);
  GetItem(kPathText)->setToolTip(QString::fromStdString(path_));
  list_->clear();
  for (const ParEntry& entry : entries_) list_->addItem(EntryText(entry.name));
  if (entries_.empty()) {
    SetItemText(kFoundCount, "None");
    framework::ui::EnableControl(GetItem(framework::ui::IDOK), false);
  } else {
    SetItemText(kFoundCount, std::to_string(entries_.size()));
    // Preselects the first entry, so Open has something to take at once.
    list_->setCurrentRow(0);
  }
  const bool result = VarlowDialog::OnInitDialog();
  list_->setFocus();
  return result;
}

void SelectFromPar::OnOK() {
  const int row = list_ ? list_->currentRow() : -1;
  // With no current row, Qt gives -1 and chosen_ stays empty; the base OnOK runs all the same.
  if (row >= 0 && size_t(row) < entries_.size()) chosen_ = entries_[size_t(row)];
  VarlowDialog::OnOK();
}

std::optional<ParEntry> ChooseParEntry(const std::string& path,
                                       const std::vector<ParEntry>& entries) {
  SelectFromPar dialog(path, entries, QApplication::activeWindow());
  if (dialog.DoModal() != framework::ui::IDOK) return std::nullopt;
  return dialog.GetSelectedEntry();
}

}  // namespace app
