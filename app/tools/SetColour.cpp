/*
 * Edits one palette entry live through three vertical sliders. A move reaches SetChannel, which
 * stores the byte under the palette lock, runs the caller's rebuild function and repaints the
 * swatch. The colour held when the dialog opened is put back on cancel and rebuilt once more, so
 * accepting needs no code here. Slider positions run opposite to colour values, as 255 minus the
 * value.
 */
#include "app/tools/SetColour.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <array>

#include "app/Palette.h"
#include "framework/ui/MessageHandlers.h"

namespace app::tools {

namespace {

// Both tables are indexed by channel number, in the order Channel uses: 0 red, 1 green, 2 blue.
constexpr std::array<int, 3> kSliders = {SetColour::kRedSlider, SetColour::kGreenSlider,
                                         SetColour::kBlueSlider};
constexpr std::array<int, 3> kTexts = {SetColour::kRedText, SetColour::kGreenText,
                                       SetColour::kBlueText};

// Returns a reference, so the same function serves reading and writing. Any number other than 0 or
// 1 gives blue.
uint8_t& Channel(framework::PaletteEntry& entry, int channel) {
  return channel == 0 ? entry.red : channel == 1 ? entry.green : entry.blue;
}

// "ColourDisplay": the edited entry's colour over the whole window.
class ColourDisplay : public QWidget {
 public:
  ColourDisplay(QWidget* parent, int entry) : QWidget(parent), entry_(entry) {
    // Spares Qt from clearing the background first, which would flicker; in return paintEvent must
    // cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Looked up at each paint, so a repaint is enough to show a changed entry.
    const framework::PaletteEntry& e = PaletteEntries[entry_];
    QPainter(this).fillRect(rect(), QColor(e.red, e.green, e.blue));
  }

 private:
  int entry_;
};

}  // namespace

SetColour::SetColour(QWidget* owner, int entry, const char* caption, std::function<void()> rebuild)
    : VarlowDialog(kTemplateId, owner),
      entry_(entry),
      captionText_(caption),
      rebuild_(std::move(rebuild)),
      saved_(PaletteEntries[entry]) {}

SetColour::~SetColour() {
  // Takes the window down while the members its handlers use still exist.
  DestroyWindow();
}

void SetColour::CreateContent(QDialog* window) {
  const char* names[3] = {"&R", "&G", "&B"};
  for (int c = 0; c < 3; ++c) {
    const int x = 7 + 20 * c;
    auto* label = new QLabel(QString::fromUtf8(names[c]), window);
    label->setAlignment(Qt::AlignHCenter);
    Place(label, 0, {x, 5, 16, 8});
    auto* slider = new QSlider(Qt::Vertical, window);
    // Position 0 at the top, as the value 255 is.
    slider->setInvertedAppearance(true);
    // Keys and wheel are turned round too, so that up still means a higher colour value.
    slider->setInvertedControls(true);
    Place(slider, kSliders[size_t(c)], {x, 15, 16, 74});
    label->setBuddy(slider);
    auto* value = new QLabel(window);
    value->setAlignment(Qt::AlignHCenter);
    // Wider than the slider by 2 units on each side, so the number stays centred under it.
    Place(value, kTexts[size_t(c)], {x - 2, 92, 20, 8});
  }
  swatch_ = new ColourDisplay(window, entry_);
  Place(swatch_, kSwatch, {74, 7, 50, 38});
  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {74, 52, 50, 14});
  Place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL,
        {74, 70, 50, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {74, 88, 50, 14});
  // The sliders keep their width; the swatch and the buttons take the rest.
  for (int id :
       {kSwatch, framework::ui::IDOK, framework::ui::IDCANCEL, framework::ui::kHelpCommand})
    layout.push_back({id, 1, 2});
}

bool SetColour::OnInitDialog() {
  for (int c = 0; c < 3; ++c) {
    AddHandler(new framework::ui::ControlCallback(
                   framework::ui::ControlNotification::kSlid,
                   [this, c](int position) { SetChannel(c, 255 - position); }),
               kSliders[size_t(c)]);
  }
  VarlowDialog::OnInitDialog();
  if (QDialog* window = GetWindow()) window->setWindowTitle(QString::fromUtf8(captionText_));
  caption = captionText_;
  // The narrow window would cut its title short.
  WidenToShowTitle();
  framework::PaletteEntry& entry = PaletteEntries[entry_];
  for (int c = 0; c < 3; ++c) {
    SetSliderRange(kSliders[size_t(c)], 0, 255);
    // Should this raise a notification, SetChannel finds the value already stored and returns
    // without a rebuild. A channel of 200 puts the slider at 55.
    SetSliderPosition(kSliders[size_t(c)], 255 - Channel(entry, c));
    SetItemInt(kTexts[size_t(c)], Channel(entry, c));
  }
  // Taken again at each opening, so that cancel goes back to this moment and not to the time of
  // construction.
  saved_ = entry;
  return true;
}

void SetColour::SetChannel(int channel, int value) {
  uint8_t& byte = Channel(PaletteEntries[entry_], channel);
  // An unchanged value ends here too, which saves a rebuild.
  if (value < 0 || value > 255 || byte == value) return;
  {
    // The lock covers just the store and is released before rebuild_ runs.
    std::lock_guard entries(framework::IdentityPaletteLock());
    byte = uint8_t(value);
  }
  SetItemInt(kTexts[size_t(channel)], value);
  if (rebuild_) rebuild_();
  // Paints at once instead of queuing an update, so the swatch keeps up with a drag.
  if (swatch_) swatch_->repaint();
}

void SetColour::OnCancel() {
  {
    std::lock_guard entries(framework::IdentityPaletteLock());
    // Restores the whole entry in one go, however many channels were moved.
    PaletteEntries[entry_] = saved_;
  }
  if (rebuild_) rebuild_();
  VarlowDialog::OnCancel();
}

void SetColour::OnHelp() {
  if (framework::ui::DialogHelpCallback)
    framework::ui::DialogHelpCallback(entry_ == kInteriorEntry
                                          ? "html/InteriorColourdialogbox.htm"
                                          : "html/EdgeFillColourdialogbox.htm");
}

}  // namespace app::tools
