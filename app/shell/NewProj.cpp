#include "app/shell/NewProj.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "app/CalculatorHandOver.h"
#include "app/shell/FormulaList.h"
#include "engine/Calculator.h"
#include "engine/PluginInfo.h"
#include "framework/Bitmap.h"
#include "framework/ui/ImageDisplay.h"
#include "framework/ui/WidgetDialogProcessor.h"

namespace app::shell {

NewProj::NewProj(QWidget* parent, const engine::Calculator* active)
    : VarlowDialog(kTemplateId, parent), active_(active) {}

NewProj::~NewProj() {
  // The image control must let go of a stamp before the Calculators owning
  // the stamps are deleted with the list.
  DestroyWindow();
}

void NewProj::CreateContent(QDialog* window) {
  window->setWindowTitle("New Fractal");

  list_ = new QListWidget(window);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  Place(list_, kFormulaListId, {7, 7, 90, 82});
  QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this] { OnSelectionChange(); });
  QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this] { OnOK(); });

  auto* ok = new QPushButton("OK", window);
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {177, 7, 50, 14});
  Place(new QPushButton("Cancel", window), framework::ui::IDCANCEL, {177, 25, 50, 14});
  julia_ = new QCheckBox("&Julia", window);
  Place(julia_, kJuliaId, {102, 7, 28, 10});
  // The caption's width depends on the font: the box may take the free room
  // before the buttons rather than cut it off.
  julia_->resize(std::max(julia_->width(), julia_->sizeHint().width()), julia_->height());
  description_ = new QPlainTextEdit(window);
  description_->setReadOnly(true);
  Place(description_, kDescriptionId, {7, 92, 220, 74});
  image_ = new framework::ui::ImageDisplay(window);
  Place(image_, kImageId, {102, 22, 68, 66});
  Place(new QLabel("Select a fractal to explore, or just press ENTER.", window), kPromptId,
        {7, 170, 220, 10});
  Place(new QPushButton("&Help", window), framework::ui::kHelpCommand, {177, 44, 50, 14});

  // 0 moves with the size change, 1 stretches with it, 2 stays.
  layout = {{kDescriptionId, 1, 0},
            {kFormulaListId, 1, 1},
            {kPromptId, 2, 0},
            {kJuliaId, 0, 2},
            {kImageId, 0, 2},
            {framework::ui::IDOK, 0, 2},
            {framework::ui::IDCANCEL, 0, 2},
            {framework::ui::kHelpCommand, 0, 2}};
}

bool NewProj::OnInitDialog() {
  DiscardHandedOverCalculator();
  calculators.DeleteAll();
  shownEntry = -1;

  const int selection = ListFormulas(calculators, active_);
  {
    // Filling the list must not show each entry as it becomes current.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (auto* node = calculators.First(); node != nullptr; node = node->Next()) {
      list_->addItem(
          QString::fromStdString(static_cast<engine::Calculator*>(node)->info->displayName));
    }
    list_->setCurrentRow(selection >= 0 ? selection : 0);
  }
  julia_->setChecked(active_ != nullptr && active_->info->mode == 1);
  // The document's Calculator is not needed past this point, and may go.
  active_ = nullptr;
  const bool built = VarlowDialog::OnInitDialog();
  WidenForNames();
  OnSelectionChange();
  return built;
}

void NewProj::WidenForNames() {
  QDialog* window = GetWindow();
  if (!window || !list_) return;
  // The list stretches with the window; until the window is shown it has
  // its template width and the window the size it will show at.
  const int listWidth = list_->width() + window->width() - clientWidth;
  const int wanted = list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                     list_->verticalScrollBar()->sizeHint().width();
  if (wanted <= listWidth) return;
  int width = window->width() + wanted - listWidth;
  // A name wider than the screen is scrolled to rather than shown whole.
  if (const QScreen* screen = window->screen()) {
    const int frame = window->frameGeometry().width() - window->width();
    width = std::min(width, std::max(window->width(), screen->availableSize().width() - frame));
  }
  window->resize(width, window->height());
}

void NewProj::OnDestroy() {
  if (image_) image_->SetBitmap(nullptr);
  VarlowDialog::OnDestroy();
}

engine::Calculator* NewProj::CalculatorAt(int index) const {
  auto* node = calculators.First();
  for (int i = 0; node != nullptr && i < index; ++i) node = node->Next();
  return static_cast<engine::Calculator*>(node);
}

int NewProj::SelectedEntry() const {
  const int row = list_ ? list_->currentRow() : -1;
  return row < 0 ? 0 : row;
}

void NewProj::OnSelectionChange() {
  if (!list_) return;
  const int entry = SelectedEntry();
  if (entry == shownEntry) return;
  engine::Calculator* calculator = CalculatorAt(entry);
  if (calculator == nullptr) return;
  // Plug-ins end their lines with "\r\n"; the edit keeps "\n" alone.
  QString description = QString::fromStdString(calculator->info->description);
  description.replace("\r\n", "\n");
  framework::ui::SetWindowTextIfChanged(description_, description.toStdString());
  const bool hasJulia = calculator->info->HasJulia();
  // The check mark stays while disabled, so that the next formula with a
  // Julia form shows that form again.
  framework::ui::EnableControl(julia_, hasJulia);
  image_->SetBitmap(calculator->GetStamp(hasJulia && julia_->isChecked() ? 1 : 0));
  image_->repaint();
  shownEntry = entry;
}

void NewProj::OnPaletteChanged() {
  if (image_) image_->repaint();
}

void NewProj::OnCommand(int id) {
  if (id == kJuliaId) {
    shownEntry = -1;
    OnSelectionChange();
    return;
  }
  VarlowDialog::OnCommand(id);
}

void NewProj::OnOK() {
  if (!list_) return;
  engine::Calculator* calculator = CalculatorAt(SelectedEntry());
  if (calculator != nullptr) {
    if (calculator->info->HasJulia()) calculator->info->mode = julia_->isChecked() ? 1 : 0;
    // The stamp on show belongs to the Calculator about to leave the list.
    image_->SetBitmap(nullptr);
    shownEntry = -1;
    calculator->Unlink();
    HandOverCalculator(std::unique_ptr<engine::Calculator>(calculator));
  }
  VarlowDialog::OnOK();
}

}  // namespace app::shell
