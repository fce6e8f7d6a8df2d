// "Make Zoom Movie": chooses the movie's file and, in advanced mode, the
// zoom count its first frame shows. It owns the movie's writer for the whole
// run and keeps the choices under "ZoomSettings" ("FileName", "StartZoom").
#pragma once

#include <string>

#include "app/tools/ZoomMovieAction.h"
#include "framework/ui/VarlowDialog.h"

namespace app::tools {

class ZoomDialog : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 173;
  static constexpr int kNameEdit = 1196;
  static constexpr int kBrowse = 1068;
  static constexpr int kStartZoomEdit = 1198;
  static constexpr int kStartZoomSpin = 1197;
  static constexpr int kLowestStartZoom = -20;
  static constexpr size_t kPathBufferSize = 1000;

  // Reads "ZoomSettings"; the remembered path defaults to the movies folder.
  ZoomDialog();
  // Writes "ZoomSettings".
  ~ZoomDialog() override;

  const char* GetPositionName() const override { return "ZoomMovieWindow"; }
  bool AppendOwnerTitle() const override { return true; }
  int GetMaxExtraHeight() const override { return 0; }
  // The document's "Make &Zoom Movie..." stays off while this is open.
  bool OnInitDialog() override;
  void OnDestroy() override;
  // Asks before a movie that exists is replaced.
  void OnOK() override;

  // Proposes a name from the document's path and lets the user choose (a
  // save dialog, or this dialog in advanced mode); IDOK when a movie is to
  // be made, with the action's path and start zoom set.
  int ChooseMovieFile(const std::string& documentPath);

  // Documents folder, "Kel Vane/Movies/", made when missing.
  static std::string MoviesFolder();

  // After a movie of a saved document, only its folder.
  std::string rememberedPath;
  std::string editPath;
  int startZoom = 0;
  // int(zoom count) - 1, at least 0: set by the view for each movie.
  int highestStartZoom = 0;
  int editedStartZoom = 0;
  ZoomMovieAction action;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {260, 62}; }
};

// The path with the extension of its file name (from its last "." after the
// last "/", or the end) replaced by the given one.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

}  // namespace app::tools
