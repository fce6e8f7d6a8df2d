/*
 * Settles where a zoom movie is written and at which zoom count it starts, then hands both to the
 * ZoomMovieAction it owns. ChooseMovieFile is the entry: it builds a proposal from the remembered
 * folder and the document's name, and runs either this dialog or a plain save dialog. The controls
 * work on editPath and editedStartZoom, which are copied to the lasting values only after OK. The
 * constructor loads those lasting values from the settings and the destructor stores them.
 */
#include "app/tools/ZoomDialog.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "app/ViewNotices.h"
#include "engine/VariousSettings.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"
#include "framework/ui/UserMessages.h"

namespace app::tools {

namespace {

constexpr const char* kSection = "ZoomSettings";
constexpr const char* kFilter = "Zoom Movie Files (*.kvz)|*.kvz|All Files(*.*)|*.*||";
constexpr const char* kSaveTitle = "Save Zoom Movie As";

// The path up to and including its last "/"; empty without one.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot counts only inside the file name: "/a.b/sea" has its last dot in the folder part, so the
  // result is "/a.b/sea.kvz" and not "/a.kvz".
  const size_t end = dot != std::string::npos && dot >= nameStart ? dot : path.size();
  return path.substr(0, end) + extension;
}

std::string ZoomDialog::MoviesFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Without a documents folder the home folder takes its place.
  if (documents.isEmpty()) documents = QDir::homePath();
  // The closing slash matters: ChooseMovieFile recognises by it a path that still needs a file
  // name.
  const QString folder = documents + QStringLiteral("/Kel Vane/Movies/");
  QDir().mkpath(folder);
  return folder.toStdString();
}

ZoomDialog::ZoomDialog() : VarlowDialog(kTemplateId, nullptr) {
  const auto key = framework::OpenSettingsKey(kSection);
  rememberedPath = framework::ReadSettingText(key.get(), "FileName", kPathBufferSize, "");
  if (rememberedPath.empty()) rememberedPath = MoviesFolder();
  // Limited to a highest start zoom that is still 0: every run starts at 0.
  startZoom = std::min(framework::ReadSettingInt(key.get(), "StartZoom", 0, INT32_MAX, 0),
                       highestStartZoom);
  // The action asks for the value at each use instead of holding a copy, so startZoom must not
  // change while a movie is being made. The callback captures this object, which must therefore
  // stay where it is.
  action.startZoom = [this] { return startZoom; };
}

ZoomDialog::~ZoomDialog() {
  // Done here, while the object is still a whole ZoomDialog, so that virtual calls made during the
  // destruction reach this class's overrides.
  if (GetWindow()) DestroyWindow();
  const auto key = framework::CreateSettingsKey(kSection);
  framework::WriteSettingText(key.get(), "FileName", rememberedPath);
  framework::WriteSettingInt(key.get(), "StartZoom", startZoom);
}

void ZoomDialog::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Make Zoom Movie"));
  Place(new QLabel(QStringLiteral("Movie &file:"), window), 0, {7, 9, 40, 9});
  Place(new QLineEdit(window), kNameEdit, {50, 7, 150, 12});
  Place(new QPushButton(QStringLiteral("&Browse..."), window), kBrowse, {204, 6, 50, 14});
  Place(new QLabel(QStringLiteral("&Start zoom:"), window), 0, {7, 27, 40, 9});
  Place(new QLineEdit(window), kStartZoomEdit, {50, 25, 30, 12});
  Place(new framework::ui::UpDownArrows(window), kStartZoomSpin, {80, 25, 10, 12});
  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {96, 42, 50, 14});
  Place(new QPushButton(QStringLiteral("Cancel"), window), framework::ui::IDCANCEL,
        {150, 42, 50, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {204, 42, 50, 14});
  layout = {{kBrowse, 0, 2}, {framework::ui::kHelpCommand, 0, 2}, {kNameEdit, 1, 2}};
}

bool ZoomDialog::OnInitDialog() {
  using namespace framework::ui;
  // The name field and the browse button share editPath, so either way of choosing ends in the
  // same text.
  auto* name = AddHandler(new EditTextHandler(&editPath, kPathBufferSize), kNameEdit);
  auto* browse = AddHandler(new BrowseButtonHandler(&editPath, kPathBufferSize, false, "kvz",
                                                    kOverwritePrompt, kFilter, kSaveTitle),
                            kBrowse);
  browse->linked = name;
  // Keeps the range from being empty: a highest zoom of 5 allows -20 to 5, and one below -20
  // leaves just -20.
  const int highest = std::max(highestStartZoom, kLowestStartZoom);
  auto* zoom = AddHandler(new EditBoxHandler<int>(&editedStartZoom, kLowestStartZoom, highest),
                          kStartZoomEdit);
  auto* spin = AddHandler(new VarlowSpinControl<int>(&editedStartZoom, kLowestStartZoom, highest),
                          kStartZoomSpin);
  // Linked both ways, because the field and its arrows edit the same number and each must follow
  // the other.
  zoom->linked = spin;
  spin->linked = zoom;
  // OnDestroy takes this back, so the two calls have to stay paired.
  Notices().SetZoomMovieWindowOpen(true);
  return VarlowDialog::OnInitDialog();
}

void ZoomDialog::OnDestroy() {
  Notices().SetZoomMovieWindowOpen(false);
  VarlowDialog::OnDestroy();
}

void ZoomDialog::OnOK() {
  // Text still being typed has to reach editPath before the path is built from it.
  CommitFocusedEdit();
  // A movie of the same document proposes the same name: the user says
  // whether the movie there goes.
  const std::string path = ReplaceExtension(editPath, ".kvz");
  // The test uses the name that will really be written: for "trip.avi" it looks for "trip.kvz".
  // ChooseMovieFile applies the same replacement after OK.
  if (QFileInfo::exists(QString::fromStdString(path)) &&
      framework::ui::AskYesNo(path + " already exists.\nDo you want to replace it?", GetWindow(),
                              framework::ui::MessageAnswer::kNo) !=
          framework::ui::MessageAnswer::kYes) {
    // Leaving without calling the base class keeps the dialog open, so another name can be
    // entered.
    return;
  }
  VarlowDialog::OnOK();
}

// Any result other than IDOK leaves the action's path as it was.
int ZoomDialog::ChooseMovieFile(const std::string& documentPath) {
  if (!documentPath.empty()) {
    const size_t slash = documentPath.rfind('/');
    const std::string name =
        slash == std::string::npos ? documentPath : documentPath.substr(slash + 1);
    // The folder comes from the last movie and the name from the document: "/movies/" and
    // "/docs/sea.dat" give "/movies/sea.kvz".
    rememberedPath = ReplaceExtension(FolderOf(rememberedPath) + name, ".kvz");
  }
  // An unsaved document brings no name, so a bare folder or an empty path is completed here.
  if (rememberedPath.empty() || rememberedPath.back() == '/') rememberedPath += "Untitled.kvz";

  if (engine::ProgramSettings().advanced) {
    editPath = rememberedPath;
    editedStartZoom = startZoom;
    const int result = DoModal();
    if (result != framework::ui::IDOK) return result;
    // Copied back only after OK; a cancelled dialog leaves the proposal and the start zoom
    // untouched.
    rememberedPath = ReplaceExtension(editPath, ".kvz");
    startZoom = editedStartZoom;
  } else {
    framework::ui::FileDialogRequest request;
    request.open = false;
    request.owner = GetParentWindow();
    request.title = kSaveTitle;
    request.fileName = rememberedPath;
    request.filter = kFilter;
    request.defaultExtension = "kvz";
    // The save dialog asks about replacing a file itself, since OnOK does not run on this path.
    request.flags = framework::ui::kOverwritePrompt;
    const auto chosen = framework::ui::RunFileDialog(GetFileDialogs(), request);
    if (!chosen) return framework::ui::IDCANCEL;
    rememberedPath = *chosen;
    // This path offers no choice of start zoom, so one remembered from advanced mode must not
    // carry over.
    startZoom = 0;
  }
  action.moviePath = rememberedPath;
  // Cut only after the action has received the full path. With the document's name gone, the next
  // document proposes its own; for an unsaved document the full path stays and is proposed again.
  if (!documentPath.empty()) rememberedPath = FolderOf(rememberedPath);
  return framework::ui::IDOK;
}

}  // namespace app::tools
