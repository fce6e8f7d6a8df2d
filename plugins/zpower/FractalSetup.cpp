/*
 * Runs the modal exponent dialog over a settings block that the caller owns. The bound controls
 * write into edited_, and each reported change leads through OnBoundValueChanged to Apply, which
 * copies edited_ into the block. start_ keeps the opening values for Cancel, and live_ keeps
 * changes reported outside the dialog's active time away from the block.
 */
#include "plugins/zpower/FractalSetup.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstring>

namespace zpower {
namespace {

constexpr double kPower = 2.0;

constexpr char kComplexDescription[] =
    "The 'Complex Power' fractal is a generalization of the popular Mandelbrot set.  Instead of "
    "Z always being squared, you can enter any exponent you want, including complex numbers.";
constexpr char kArbitraryDescription[] =
    "The 'Arbitrary Power' fractal is a generalization of the popular Mandelbrot set.  Instead "
    "of Z always being squared, you can enter any real number exponent you want.";

}  // namespace

FractalSetup::FractalSetup(engine::CustomRecord* record, int index)
    : VarlowDialogBase(kTemplateId, nullptr),
      record_(record),
      index_(index),
      block_(static_cast<ZpowerSettings*>(record->settings)) {
  // Reads through the record's settings pointer, so it must not be null; ShowFractalSetup checks
  // this before constructing the dialog.
  std::memcpy(&start_, block_, sizeof start_);
  edited_ = start_;
  // The trackbars take up what the window gains in width.
  layout = {{kRealSlider, 1, 2}, {kImaginarySlider, 1, 2}};
}

bool FractalSetup::Apply() {
  // Both parts are compared, so a report that leaves the exponent as it was costs no
  // recalculation.
  if (edited_.exponentRe == block_->exponentRe && edited_.exponentIm == block_->exponentIm)
    return false;
  // The block may change only between these two calls, and either callback may be null.
  if (record_->beforeChange) record_->beforeChange(record_->user);
  std::memcpy(block_, &edited_, sizeof edited_);
  if (record_->afterChange) record_->afterChange(record_->user);
  return true;
}

void FractalSetup::CreateContent(QDialog* window) {
  window->setWindowTitle("Zpower Setup");
  auto* exponent = new QLabel("&Exponent:");
  auto* real = new QLabel("&Real:");
  auto* realEdit = new QLineEdit;
  auto* realSlider = new QSlider(Qt::Horizontal);
  auto* imaginary = new QLabel("&Imaginary:");
  auto* imaginaryEdit = new QLineEdit;
  auto* imaginarySlider = new QSlider(Qt::Horizontal);
  // Both labels lead to the real edit, so Alt+E and Alt+R put the focus in the same place.
  exponent->setBuddy(realEdit);
  real->setBuddy(realEdit);
  imaginary->setBuddy(imaginaryEdit);
  Place(window, exponent, 1011, 7, 19, 33, 8);
  Place(window, real, 1010, 32, 10, 18, 8);
  Place(window, realEdit, kRealEdit, 51, 7, 31, 14);
  Place(window, realSlider, kRealSlider, 87, 7, 106, 15);
  Place(window, imaginary, kImaginaryLabel, 17, 29, 33, 8);
  Place(window, imaginaryEdit, kImaginaryEdit, 51, 26, 31, 14);
  Place(window, imaginarySlider, kImaginarySlider, 87, 26, 106, 15);
  auto* description = new QLabel;
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Place(window, description, kDescription, 7, 46, 132, 41);
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  Place(window, ok, framework::ui::IDOK, 143, 55, 50, 14);
  Place(window, new QPushButton("Cancel"), framework::ui::IDCANCEL, 143, 73, 50, 14);
  SizeWindow(window, 200, 94, true);
}

bool FractalSetup::OnInitDialog() {
  // The bindings keep working on the members of edited_, not on the block, so a new value reaches
  // the document only through Apply.
  pluginshell::BindEditAndSlider(*this, kRealEdit, kRealSlider, &edited_.exponentRe, kMinExponent,
                                 kMaxExponent, kPower);
  pluginshell::BindEditAndSlider(*this, kImaginaryEdit, kImaginarySlider, &edited_.exponentIm,
                                 kMinExponent, kMaxExponent, kPower);
  // The hidden imaginary part still sits in edited_ and is written back with the real one, so the
  // block keeps whatever it held.
  if (index_ == kArbitraryPowerIndex) {
    for (const int id : {kImaginaryLabel, kImaginaryEdit, kImaginarySlider}) {
      if (QWidget* control = GetItem(id)) control->hide();
    }
  }
  SetItemTextIfChanged(kDescription,
                       index_ == kComplexPowerIndex ? kComplexDescription : kArbitraryDescription);
  // Set after the binding, so that filling the controls cannot write to the block or fire
  // callbacks.
  live_ = true;
  return VarlowDialogBase::OnInitDialog();
}

void FractalSetup::OnOK() {
  // Ending the dialog commits what the user typed into the edit that has the
  // focus, while changes still apply. Edits the user did not touch are not
  // read back: their text shows the value to three places, and reading it
  // would round an exponent a document brought with more.
  VarlowDialogBase::OnOK();
  live_ = false;
}

void FractalSetup::OnCancel() {
  // Goes through Apply so that the document recalculates too: opened at 2 and dragged to 3, the
  // block returns to 2 between the callbacks. If nothing changed, no callback runs.
  edited_ = start_;
  Apply();
  // Cleared before the base class closes the dialog, so a value committed during closing cannot
  // overwrite the restored exponent.
  live_ = false;
  VarlowDialogBase::OnCancel();
}

void FractalSetup::OnBoundValueChanged(int /*controlId*/) {
  if (live_) Apply();
}

int ShowFractalSetup(int index, int query, void* parent, engine::CustomRecord* record) {
  if (!HasSettings(index)) return 0;
  // A query is answered before the record is looked at, so it may come with a null one.
  if (query != 0) return 1;
  if (record == nullptr || record->settings == nullptr) return 1;
  // No exception from building or running the dialog may leave through the exported OnCustom.
  try {
    FractalSetup setup(record, index);
    setup.RunModal(parent);
  } catch (...) {
    // Not shown; the answer stays the same.
  }
  return 1;
}

}  // namespace zpower
