// The tip of the day: one tip at a time from the tips file beside the
// program, continuing each time where the last one stopped, and the dialog
// that shows them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/ui/VarlowDialog.h"

class QLabel;

namespace app::tools {

inline constexpr const char* kTipsFileName = "Kelvanetips.txt";
inline constexpr const char* kNoTipsFileText =
    "Tips file does not exist in the prescribed directory";
inline constexpr const char* kTipsTroubleText = "Trouble reading the tips file";

// The tips file, read line by line from a byte position. A line starting
// with a tab, a blank, ";" or a line end is not a tip; "\n" inside a tip is
// a line break.
class TipsFile {
 public:
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  void Close() { file_.reset(); }
  // The file's last-write time as ctime writes it, without the line end.
  std::string TimeStamp() const { return timeStamp_; }
  bool Seek(int64_t position);
  int64_t Position() const;
  // The next tip after the position, going round to the top at the end. A
  // file without a tip gives the empty text after one whole pass, as does a
  // line that starts with a NUL byte. False when the file cannot be read on
  // (the text is then empty).
  bool NextTip(std::string* tip);

 private:
  std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, &std::fclose};
  std::string timeStamp_;
};

// The tips file beside the program.
std::string TipsFilePath();
// Whether tips show at start-up: the profile's "Tip"/"StartUp" is 0.
bool TipsShowAtStartup();

class CTipDlg : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 104;
  static constexpr int kPictureArea = 1000;
  static constexpr int kShowAtStartup = 1001;
  static constexpr int kNextTip = 1002;
  static constexpr int kTipText = 1004;

  explicit CTipDlg(QWidget* parent = nullptr);
  ~CTipDlg() override;

  const char* GetPositionName() const override { return "TipOfTheDay"; }
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnOK() override;
  void OnCommand(int id) override;

  // The tips file read; the program's by default.
  std::string tipsPath = TipsFilePath();
  std::string tip;
  bool showAtStartup;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {238, 143}; }

 private:
  void OpenTipsFile();
  void ShowNextTip();

  TipsFile file_;
  QLabel* text_ = nullptr;
};

}  // namespace app::tools
