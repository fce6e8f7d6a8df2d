// "Render Poster": asks for a poster's file, size, antialiasing and
// compression before the poster is written. What it shows is kept in the
// "PosterSettings" section whether the dialog ends with OK or Cancel.
#pragma once

#include <string>

#include "framework/OutputFileName.h"
#include "framework/ui/VarlowDialog.h"

namespace app::tools {

// The height that keeps the view's shape for a poster width: at least 10 and
// at most the largest poster side.
int PosterHeightForWidth(int width, int viewWidth, int viewHeight);

class PosterDialog : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 174;
  static constexpr int kBrowse = 1068;
  static constexpr int kFileName = 1196;
  static constexpr int kWidth = 1200;
  static constexpr int kHeight = 1122;
  static constexpr int kAntialiasing = 1202;
  static constexpr int kCompressed = 1026;
  static constexpr int kMinSide = 10;
  static constexpr int kMaxSide = 1000000;

  // Reads "PosterSettings"; the view's size gives the shape a new width keeps.
  PosterDialog(QWidget* parent, int viewWidth, int viewHeight);
  // Writes "PosterSettings" and the file name.
  ~PosterDialog() override;

  const char* GetPositionName() const override { return "PosterDialog"; }
  bool AppendOwnerTitle() const override { return true; }
  // Only wider.
  int GetMaxExtraHeight() const override { return 0; }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnBoundValueChanged(int controlId) override;

  // Gives the file name the document's name, keeping the folder.
  void SetBaseName(const std::string& documentPath);
  const std::string& Path() const { return name_; }
  // Whether the user chose path in the save dialog, which asked before
  // replacing the file.
  bool ConfirmedReplacing(const std::string& path) const { return path == confirmed_; }

  int width = 1000;
  int height = 750;
  bool antiAliasing = true;
  bool compressed = true;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {236, 86}; }

 private:
  // Antialiased posters are 24-bit and never run-length coded: the box is
  // disabled and unchecked meanwhile, the setting kept.
  void ShowCompression();

  framework::OutputFileName outputFileName_;
  std::string name_;
  std::string confirmed_;  // the name the save dialog gave last
  int viewWidth_;
  int viewHeight_;
  struct Values {
    std::string name;
    int width, height;
    bool antiAliasing, compressed;
  } kept_{};  // restored by Cancel
};

}  // namespace app::tools
