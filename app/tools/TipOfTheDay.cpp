/*
 * Shows one tip per opening of the dialog and more on request, carrying the reading position
 * between runs in the profile. On opening, the stored byte offset is used only if the file's time
 * stamp matches the stored one; then a tip is read and put in the label. Closing the window stores
 * the offset reached, so the next run goes on with the following line. The start-up choice is kept
 * apart from this and is written only on OK.
 */
#include "app/tools/TipOfTheDay.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <ctime>
#include <filesystem>

#include "framework/SettingsKeys.h"
#include "framework/ui/UserMessages.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace app::tools {

namespace {

constexpr const char* kProfile = "Kel Vane";
constexpr const char* kTipSection = "Tip";
constexpr const char* kHeading = "Did you know...";

// White, the picture in its top left and the heading beside it.
class TipPictureArea : public QWidget {
 public:
  explicit TipPictureArea(QWidget* parent)
      : QWidget(parent), picture_(QStringLiteral(":/pictures/tip.png")) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawPixmap(0, 0, picture_);
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    painter.setFont(heading);
    painter.setPen(Qt::black);
    const int left = picture_.width() + 6;
    painter.drawText(QRect(left, 0, width() - left, picture_.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromLatin1(kHeading));
  }

 private:
  QPixmap picture_;
};

void WriteTipSetting(const char* name, int value) {
  if (auto key = framework::CreateProgramSettingsKey(kProfile, kTipSection))
    framework::WriteSettingInt(key.get(), name, value);
}

}  // namespace

bool TipsFile::Open(const std::string& path) {
  // The old file and stamp go first, so after a failed open IsOpen() is false and no earlier stamp
  // lingers.
  file_.reset();
  timeStamp_.clear();
  // A folder or a pipe is no tips file; opening a pipe would wait.
  if (platform::RegularFileReadError(path) != 0) return false;
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return false;
  struct stat status {};
  // The file is still readable without its time; it stays open with an empty stamp.
  if (fstat(fileno(file_.get()), &status) != 0) return true;
  char text[64] = {};
  const time_t written = status.st_mtime;
  if (ctime_r(&written, text)) timeStamp_ = text;
  // ctime_r ends its text with a newline, which would otherwise become part of the stamp that is
  // stored and compared.
  while (!timeStamp_.empty() && std::isspace(static_cast<unsigned char>(timeStamp_.back())))
    timeStamp_.pop_back();
  return true;
}

bool TipsFile::Seek(int64_t position) {
  return file_ && position >= 0 && fseeko(file_.get(), off_t(position), SEEK_SET) == 0;
}

int64_t TipsFile::Position() const {
  return file_ ? int64_t(ftello(file_.get())) : 0;
}

bool TipsFile::NextTip(std::string* tip) {
  tip->clear();
  if (!file_) return false;
  // Reading may begin mid-file, so the first end proves nothing. From byte 500, say, the first end
  // rewinds to 0 and the lines before 500 get their turn; only the second end shows that no line
  // is a tip.
  int ends = 0;
  char line[1000];
  for (;;) {
    if (!std::fgets(line, sizeof line, file_.get())) {
      if (std::ferror(file_.get())) return false;
      // The second end means a whole pass without a tip.
      if (++ends == 2) return true;
      // Seeking also clears the stream's end-of-file state, so fgets can read again.
      if (std::fseek(file_.get(), 0, SEEK_SET) != 0) return false;
      continue;
    }
    const char first = line[0];
    if (first == '\0') return true;
    if (first == '\t' || first == '\n' || first == '\r' || first == ' ' || first == ';') continue;
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The file holds a backslash and an "n" as two characters, which become one line break. In
    // a\nb the pair is found at 1 and replaced, and the search resumes at 2, just past the break.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
      text.replace(at, 2, "\n");
    *tip = std::move(text);
    return true;
  }
}

std::string TipsFilePath() {
  const std::string program = platform::ExecutablePath();
  if (program.empty()) return kTipsFileName;
  return (std::filesystem::path(program).parent_path() / kTipsFileName).string();
}

bool TipsShowAtStartup() {
  const auto key = framework::OpenProgramSettingsKey(kProfile, kTipSection);
  // The stored value is inverted: 0 means show. A missing key or value also counts as show, so
  // tips appear on a first run.
  return !key || framework::ReadSettingInt(key.get(), "StartUp", INT_MIN, INT_MAX, 0) == 0;
}

CTipDlg::CTipDlg(QWidget* parent)
    : framework::ui::VarlowDialog(kTemplateId, parent), showAtStartup(TipsShowAtStartup()) {}

CTipDlg::~CTipDlg() {
  // Our OnDestroy keeps the place in the file.
  DestroyWindow();
}

void CTipDlg::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Tip of the Day"));
  Place(new TipPictureArea(window), kPictureArea, {7, 7, 224, 108});
  text_ = new QLabel(window);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextFormat(Qt::PlainText);
  text_->setAutoFillBackground(true);
  QPalette white = text_->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  text_->setPalette(white);
  Place(text_, kTipText, {36, 40, 188, 70});
  Place(new QCheckBox(QStringLiteral("&Show Tips on StartUp"), window), kShowAtStartup,
        {7, 124, 110, 10});
  Place(new QPushButton(QStringLiteral("&Next Tip"), window), kNextTip, {127, 122, 50, 14});
  auto* close = new QPushButton(QStringLiteral("&Close"), window);
  close->setDefault(true);
  Place(close, framework::ui::IDOK, {181, 122, 50, 14});
}

bool CTipDlg::OnInitDialog() {
  const bool result = VarlowDialog::OnInitDialog();
  // This must come before the label is filled and the button enabled, since it sets both the tip
  // and whether the file is open.
  OpenTipsFile();
  SetItemText(kTipText, tip);
  SetItemChecked(kShowAtStartup, showAtStartup);
  framework::ui::EnableControl(GetItem(kNextTip), file_.IsOpen());
  return result;
}

void CTipDlg::OpenTipsFile() {
  int64_t position = 0;
  std::string stamp;
  if (const auto key = framework::OpenProgramSettingsKey(kProfile, kTipSection)) {
    position = framework::ReadSettingInt(key.get(), "FilePos", 0, INT_MAX, 0);
    stamp = framework::ReadSettingText(key.get(), "TimeStamp", 100, "");
  }
  if (!file_.Open(tipsPath)) {
    tip = kNoTipsFileText;
    // The file stays closed, so the message stands in the tip's place, Next Tip is disabled and
    // OnDestroy stores no position.
    return;
  }
  // Another file (or the same one rewritten) starts at its first tip.
  if (file_.TimeStamp() != stamp) {
    if (auto key = framework::CreateProgramSettingsKey(kProfile, kTipSection))
      framework::WriteSettingText(key.get(), "TimeStamp", file_.TimeStamp());
    // An offset from the former contents could fall in the middle of a line.
    position = 0;
  }
  // An offset beyond the end does no harm: seeking there succeeds, and the first read meets the
  // end and goes round to the top.
  if (!file_.Seek(position)) {
    framework::ui::ShowMessage(kTipsTroubleText, framework::ui::MessageIcon::kWarning, GetWindow());
    return;
  }
  ShowNextTip();
}

void CTipDlg::ShowNextTip() {
  // NextTip clears the text before reading, so after a failure the label goes blank instead of
  // repeating the previous tip.
  if (!file_.NextTip(&tip))
    framework::ui::ShowMessage(kTipsTroubleText, framework::ui::MessageIcon::kWarning, GetWindow());
}

void CTipDlg::OnCommand(int id) {
  if (id == kNextTip) {
    ShowNextTip();
    SetItemText(kTipText, tip);
    return;
  }
  VarlowDialog::OnCommand(id);
}

void CTipDlg::OnOK() {
  showAtStartup = IsItemChecked(kShowAtStartup);
  // Stored inverted, to match TipsShowAtStartup: a ticked box writes 0.
  WriteTipSetting("StartUp", showAtStartup ? 0 : 1);
  VarlowDialog::OnOK();
}

void CTipDlg::OnDestroy() {
  VarlowDialog::OnDestroy();
  if (file_.IsOpen()) {
    // The setting is an int, so a larger offset is capped at INT_MAX. Closing the file afterwards
    // keeps a repeated call from writing again.
    WriteTipSetting("FilePos", int(std::min<int64_t>(file_.Position(), INT_MAX)));
    file_.Close();
  }
}

}  // namespace app::tools
