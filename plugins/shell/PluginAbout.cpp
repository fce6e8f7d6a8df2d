#include "plugins/shell/PluginAbout.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "framework/ui/WidgetDialogProcessor.h"
#include "platform/ModuleStamp.h"

namespace pluginshell {
namespace {

constexpr char kOldVersion[] = "- Version 2.00";
constexpr char kNewVersion[] = "Version 2.25";
// The title line's text is read up to this many characters.
constexpr std::size_t kMaxTitleLength = 999;

// Lines of the descriptions end with CR LF; the edit wants plain line feeds.
std::string PlainLines(const char* text) {
  std::string lines;
  for (const char* c = text ? text : ""; *c; ++c) {
    if (!(c[0] == '\r' && c[1] == '\n')) lines += *c;
  }
  return lines;
}

}  // namespace

std::string BuildDateString(std::int64_t stamp) {
  if (stamp == 0) return {};
  const std::time_t time = std::time_t(stamp);
  std::tm utc{};
  char asc[64];
  if (gmtime_r(&time, &utc) == nullptr || asctime_r(&utc, asc) == nullptr) return {};
  char text[80];
  std::snprintf(text, sizeof text, "%.24s GMT (%08lx)", asc,
                static_cast<unsigned long>(std::uint32_t(stamp)));
  return text;
}

std::string GetBuildDate() {
  std::int64_t stamp = 0;
  // This function lies in the plug-in's own image, whose stamp is wanted.
  if (!platform::FindModuleStamp(reinterpret_cast<const void*>(&GetBuildDate), &stamp)) return {};
  return BuildDateString(stamp);
}

std::string AboutTitle(const std::string& title) {
  const std::string text = title.substr(0, kMaxTitleLength);
  const std::size_t ending = std::strlen(kOldVersion);
  if (text.size() <= ending || text.compare(text.size() - ending, ending, kOldVersion) != 0)
    return title;
  return text.substr(0, text.size() - ending) + kNewVersion;
}

PluginAbout::PluginAbout(const AboutText& text, int index, int mode)
    : VarlowDialogBase(kTemplateId, nullptr), text_(text), index_(index), mode_(mode) {
  (void)mode_;
  // The description grows and shrinks with the window; nothing else moves.
  layout = {{kDescriptionId, 1, 1}};
}

void PluginAbout::CreateContent(QDialog* window) {
  window->setWindowTitle(text_.caption);
  auto* icon = new QLabel;
  icon->setPixmap(window->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  icon->setScaledContents(true);
  Place(window, icon, -1, 7, 7, 18, 20);
  Place(window, new QLabel(text_.title), -1, 37, 7, 171, 8);
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  Place(window, ok, framework::ui::IDOK, 158, 30, 50, 14);
  Place(window, new QLabel("x, y, z"), kBuildDateId, 83, 57, 118, 8);
  Place(window, new QGroupBox("Additional Information:"), -1, 37, 44, 171, 25);
  Place(window, new QLabel("Build date:"), -1, 43, 57, 36, 8);
  auto* description = new QPlainTextEdit;
  description->setReadOnly(true);
  Place(window, description, kDescriptionId, 7, 75, 201, 57);
  SizeWindow(window, 215, 139, true);
}

bool PluginAbout::OnInitDialog() {
  QDialog* window = GetWindow();
  if (!window) return false;
  const std::string buildDate = GetBuildDate();
  // The title line is the window's second control in creation order.
  const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (controls.size() > 1) {
    QWidget* titleLine = controls[1];
    const std::string title = framework::ui::GetWindowText(titleLine);
    const std::string shown = AboutTitle(title);
    if (shown != title) framework::ui::SetWindowTextIfChanged(titleLine, shown);
  }
  SetItemTextIfChanged(kBuildDateId, buildDate);
  SetItemTextIfChanged(kDescriptionId, PlainLines(text_.description));
  return VarlowDialogBase::OnInitDialog();
}

int ShowPluginAbout(const AboutText& text, int index, int mode, int query, void* parent) {
  if (query != 0) return 1;
  try {
    PluginAbout about(text, index, mode);
    about.RunModal(parent);
  } catch (...) {
    // The dialog could not be shown; the answer stays the same.
  }
  return 1;
}

}  // namespace pluginshell
