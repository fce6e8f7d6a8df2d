/*
 * Collects the settings of an AVI export and keeps them between runs. The constructor reads the
 * stored settings into the public fields, OnInitDialog copies those into working_ and binds the
 * controls to the copies, and OnOK copies them back, so a cancelled dialog leaves the committed
 * values alone. The output width and height are the exception, as their controls write straight
 * into the public fields. SetMovie has to come before a run, because both the proposed output name
 * and the path of the zoom script derive from the movie's path. The destructor stores what was
 * last committed.
 */
#include "player/ui/SaveFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <algorithm>
#include <climits>

#include "framework/SettingsKeys.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WidgetDialogProcessor.h"
#include "player/PlayerSettings.h"

namespace player::ui {

namespace {

// OnOK casts the combo box's number straight to SaveType, so the order here has to match that
// enum. A fourth entry would also need the constructor's upper limit of 2 raised and another bit
// in the mask given to ComboBoxHandler.
const char* const kMovieTypes[] = {"In only", "Out only", "In and out", nullptr};

}  // namespace

SaveFrames::SaveFrames(QWidget* parent)
    : VarlowDialog(kTemplateId, parent),
      outputName_(kPlayerProgramKey, kFrameExportSection, "avi", "MovieFrames"),
      writer_(std::make_unique<framework::video::AviWriter>()) {
  const auto key = OpenPlayerSettingsKey(kAviSettingsSection);
  framesPerZoom = framework::ReadSettingInt(key.get(), "FramesPerZoom", 1, kMaxFramesPerZoom, 10);
  framesPerSecond =
      framework::ReadSettingInt(key.get(), "FramesPerSecond", 1, kMaxFramesPerSecond, 15);
  // A negative type gives the default, one above the last gives the last.
  const int type = framework::ReadSettingInt(key.get(), "SaveType", INT_MIN, INT_MAX, 0);
  // A stored 7 becomes 2 and a stored -1 becomes 0, so the cast sees only numbers the combo box
  // can show.
  saveType = SaveType(type < 0 ? 0 : std::min(type, 2));
  customZoom = framework::ReadSettingBool(key.get(), "CustomZoom", false);
  playWhenFinished = framework::ReadSettingBool(key.get(), "PlayWhenFinished", true);
}

SaveFrames::~SaveFrames() {
  // The handlers point into working_ and the size fields, which die before the base class's
  // destructor runs, so the window goes while they still exist.
  DestroyWindow();
  if (const auto key = CreatePlayerSettingsKey(kAviSettingsSection)) {
    framework::WriteSettingInt(key.get(), "FramesPerZoom", framesPerZoom);
    framework::WriteSettingInt(key.get(), "FramesPerSecond", framesPerSecond);
    framework::WriteSettingInt(key.get(), "SaveType", int(saveType));
    framework::WriteSettingBool(key.get(), "CustomZoom", customZoom);
    framework::WriteSettingBool(key.get(), "PlayWhenFinished", playWhenFinished);
  }
}

// The path is kept whole because OnOK appends ".config" to it: "a.zm" reads its script from
// "a.zm.config".
void SaveFrames::SetMovie(const std::string& moviePath) {
  moviePath_ = moviePath;
  outputName_.SetBaseName(moviePath.c_str());
}

// The completed name is stored back, so the remembered path and the returned one are the same.
std::string SaveFrames::GetOutputPath() {
  outputName_.path = WithAviExtension(outputName_.path);
  return outputName_.path;
}

// The dialog object keeps ownership; the pointer is good only as long as writer_ holds this
// writer.
framework::video::AviWriter* SaveFrames::Writer() {
  if (!writer_) writer_ = std::make_unique<framework::video::AviWriter>();
  return writer_.get();
}

void SaveFrames::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Save As AVI"));
  const QFontMetrics metrics(window->font());
  // Takes template units and scales them by the window's font. Id 0 marks a control that is never
  // looked up, such as a caption; the others become reachable through GetItem.
  const auto place = [&](QWidget* control, int id, int x, int y, int w, int h) {
    control->setGeometry(framework::ui::DialogUnitsToPixels(metrics, x, y, w, h));
    if (id == 0) return;
    control->setObjectName(QString::number(id));
    RegisterItem(id, control);
  };
  // A caption is 8 units high beside an edit of 12, so 2 units down centres it. The buddy lets the
  // caption's mnemonic move the focus to its edit, which is why the edit must be created first.
  const auto label = [&](const char* text, QWidget* buddy, int x, int y, int w) {
    auto* caption = new QLabel(QString::fromUtf8(text), window);
    place(caption, 0, x, y + 2, w, 8);
    caption->setBuddy(buddy);
  };
  // The width is whatever reaches unit 239, the right edge of the browse button (221 + 18): a
  // slider at 114 is 125 wide.
  const auto slider = [&](int id, int x, int y) {
    auto* bar = new QSlider(Qt::Horizontal, window);
    bar->setTickPosition(QSlider::NoTicks);
    place(bar, id, x, y, 239 - x, 12);
  };

  // Qt's default tab order follows the creation of the widgets, so reordering these blocks changes
  // how the Tab key walks through the dialog.
  auto* name = new QLineEdit(window);
  label("Movie &name:", name, 7, 7, 64);
  place(name, kMovieName, 74, 7, 144, 12);
  place(new QPushButton(QStringLiteral("&..."), window), kBrowse, 221, 7, 18, 12);

  auto* type = new QComboBox(window);
  label("Movie &type:", type, 7, 25, 64);
  place(type, kMovieType, 74, 25, 80, 13);

  auto* perZoom = new QLineEdit(window);
  label("&Frames/zoom:", perZoom, 7, 44, 64);
  place(perZoom, kFramesPerZoom, 74, 44, 36, 12);
  slider(kFramesPerZoomSlider, 114, 44);
  auto* perSecond = new QLineEdit(window);
  label("Frames/secon&d:", perSecond, 7, 62, 64);
  place(perSecond, kFramesPerSecond, 74, 62, 36, 12);
  slider(kFramesPerSecondSlider, 114, 62);

  auto* width = new QLineEdit(window);
  label("Output &width:", width, 7, 80, 64);
  place(width, kOutputWidth, 74, 80, 36, 12);
  auto* height = new QLineEdit(window);
  label("Output &height:", height, 120, 80, 58);
  place(height, kOutputHeight, 181, 80, 36, 12);

  place(new QCheckBox(QStringLiteral("&Custom zoom"), window), kCustomZoom, 7, 100, 100, 10);
  place(new QCheckBox(QStringLiteral("&Play when finished"), window), kPlayWhenFinished, 120, 100,
        110, 10);

  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  place(ok, framework::ui::IDOK, 7, 120, 50, 14);
  place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL, 61, 120, 50,
        14);
  place(new QPushButton(QStringLiteral("&Setup"), window), kSetup, 115, 120, 50, 14);
  place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand, 171, 120, 50,
        14);
  // 0 moves with the width, 1 stretches with it, anything else stays.
  layout = {{kBrowse, 0, 2},
            {kMovieName, 1, 2},
            {kFramesPerZoomSlider, 1, 2},
            {kFramesPerSecondSlider, 1, 2}};
}

bool SaveFrames::OnInitDialog() {
  // Filled by position: the values must stand in the order in which Working declares its members.
  working_ = {outputName_.path, int(saveType), framesPerZoom,
              framesPerSecond,  customZoom,    playWhenFinished};
  using namespace framework::ui;
  // The name has no length limit: a cut one would name another file.
  MessageHandlers* edit =
      AddHandler(new EditTextHandler(&working_.name, std::string::npos), kMovieName);
  MessageHandlers* browse = AddHandler(
      new BrowseButtonHandler(&working_.name, std::string::npos, false, "avi", kOverwritePrompt,
                              "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||", "Save Frames As"),
      kBrowse);
  // The button and the edit share working_.name; the link leads from the button to the edit that
  // shows the name it changes.
  browse->linked = edit;
  AddHandler(new ComboBoxHandler(&working_.saveType, kMovieTypes, 0b111), kMovieType);
  // Binds an edit and a slider to one number with the same limits. They are linked in both
  // directions because the user can change the value through either.
  const auto pair = [&](int* value, int max, int editId, int sliderId) {
    MessageHandlers* number = AddHandler(new EditBoxHandler<int>(value, 1, max), editId);
    MessageHandlers* bar = AddHandler(new IntSliderHandler(value, 1, max), sliderId);
    number->linked = bar;
    bar->linked = number;
  };
  pair(&working_.framesPerZoom, kMaxFramesPerZoom, kFramesPerZoom, kFramesPerZoomSlider);
  pair(&working_.framesPerSecond, kMaxFramesPerSecond, kFramesPerSecond, kFramesPerSecondSlider);
  // The lower limit is 0 here, not 1 as in the pairs above, since 0 is a valid choice with its own
  // meaning.
  AddHandler(new EditBoxHandler<int>(&outputWidth, 0, kMaxOutputSide), kOutputWidth);
  AddHandler(new EditBoxHandler<int>(&outputHeight, 0, kMaxOutputSide), kOutputHeight);
  AddHandler(new CheckBoxHandler(&working_.customZoom), kCustomZoom);
  AddHandler(new CheckBoxHandler(&working_.playWhenFinished), kPlayWhenFinished);
  const bool result = VarlowDialog::OnInitDialog();
  // A stored custom zoom can be on from the start, so the dependent controls get their state now
  // and not only when the box is clicked.
  ShowCustomZoom();
  return result;
}

// Goes by the working copy, so the controls follow the check box before anything is committed.
void SaveFrames::ShowCustomZoom() {
  for (int id : {kMovieType, kFramesPerZoom, kFramesPerZoomSlider}) {
    framework::ui::EnableControl(GetItem(id), !working_.customZoom);
  }
}

void SaveFrames::OnBoundValueChanged(int controlId) {
  if (controlId == kCustomZoom) ShowCustomZoom();
  // Remembers the exact name picked in the save dialog. If the user picks "a.avi" and then types
  // "b.avi", PathConfirmed no longer matches and the new name counts as unconfirmed.
  if (controlId == kBrowse) confirmed_ = working_.name;
}

// The setup button is handled here and leaves the dialog open; every other command, OK and Cancel
// included, goes to the base class.
void SaveFrames::OnCommand(int id) {
  if (id == kSetup) {
    ChooseCompression();
    return;
  }
  VarlowDialog::OnCommand(id);
}

void SaveFrames::ChooseCompression() {
  framework::video::AviWriter* writer = Writer();
  QStringList names;
  int chosen = 0;
  for (const framework::video::AviEncoder& encoder : framework::video::AviEncoders()) {
    // The size before the append is the index this encoder is about to get. If none matches the
    // writer's encoder, the first entry is preselected.
    if (encoder.name == writer->encoder) chosen = int(names.size());
    names << QString::fromStdString(encoder.name + " - " + encoder.description);
  }
  bool ok = false;
  const QString pick =
      QInputDialog::getItem(GetWindow(), QStringLiteral("Video Compression"),
                            QStringLiteral("&Compressor:"), names, chosen, false, &ok);
  // Cuts the entry at the first " - ", so "abc - Some text" gives "abc". An encoder name
  // containing that separator would be cut short. Cancelling keeps the previous encoder.
  if (ok) writer->encoder = pick.section(QStringLiteral(" - "), 0, 0).toStdString();
}

void SaveFrames::OnOK() {
  // What is typed in the edit that has the focus counts, also for the
  // script's length.
  CommitFocusedEdit();
  // The script is loaded before anything is committed, at the frame rate now in the dialog,
  // because that rate goes into its frame count. The report is shown on success too, only with
  // another icon.
  if (working_.customZoom) {
    scriptFrameCount = 0;
    std::string report;
    const bool ok = script.LoadFile(moviePath_ + ".config", &scriptFrameCount,
                                    working_.framesPerSecond, &report);
    framework::ui::ShowMessage(
        report,
        ok ? framework::ui::MessageIcon::kInformation : framework::ui::MessageIcon::kWarning,
        GetWindow());
    // The dialog stays open for another try and the committed settings keep their old values;
    // script and scriptFrameCount have already been handed to the load.
    if (!ok) return;
  }
  outputName_.path = working_.name;
  saveType = SaveType(working_.saveType);
  framesPerZoom = working_.framesPerZoom;
  framesPerSecond = working_.framesPerSecond;
  customZoom = working_.customZoom;
  playWhenFinished = working_.playWhenFinished;
  // The sizes have no working copy to commit, so they are only kept from being negative: -5
  // becomes 0.
  outputWidth = std::max(outputWidth, 0);
  outputHeight = std::max(outputHeight, 0);
  VarlowDialog::OnOK();
}

}  // namespace player::ui
