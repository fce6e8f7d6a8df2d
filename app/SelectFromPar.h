// "Select Parameter Set": the entries of a parameter file, one of which the
// user picks to open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ParameterFile.h"
#include "framework/ui/VarlowDialog.h"

class QListWidget;

namespace app {

class SelectFromPar : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 176;
  static constexpr int kPathText = 1139;
  static constexpr int kEntryList = 1038;
  static constexpr int kFoundLabel = 1215;
  static constexpr int kFoundCount = 1214;

  SelectFromPar(std::string path, std::vector<ParEntry> entries, QWidget* parent = nullptr);

  // Shares its remembered place with the automatic explorer's window.
  const char* GetPositionName() const override { return "AutoExploreWindow"; }
  bool OnInitDialog() override;
  // Takes the selected entry, when there is one, and closes.
  void OnOK() override;
  // The entry "&Open" took; nothing before that or after Cancel.
  std::optional<ParEntry> GetSelectedEntry() const { return chosen_; }

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {242, 158}; }

 private:
  std::string path_;
  std::vector<ParEntry> entries_;
  std::optional<ParEntry> chosen_;
  QListWidget* list_ = nullptr;
};

// Runs the dialog modally over the file's entries; the entry chosen, or
// nothing when the user cancelled.
std::optional<ParEntry> ChooseParEntry(const std::string& path,
                                       const std::vector<ParEntry>& entries);

}  // namespace app
