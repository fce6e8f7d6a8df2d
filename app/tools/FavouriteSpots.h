// "Favourite Spots": a modal browser of saved documents as thumbnails with
// their names; a double click opens the document and closes the browser. In
// advanced mode it also shows subfolders, the mounted volumes and "&Parent".
#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/ui/VarlowDialog.h"

namespace app::tools {

// The thumbnail list: one cell per folder or document, in rows as wide as
// the list allows.
class BitmapList : public QAbstractScrollArea {
 public:
  struct Entry {
    std::string path;
    bool folder = false;
    std::unique_ptr<framework::Bitmap> thumbnail;  // documents only
  };

  explicit BitmapList(QWidget* parent);

  void Clear();
  // Adds the entry and paints it at once, so that a large folder shows its
  // entries one by one while it is read.
  void Add(Entry entry);
  const std::vector<Entry>& Entries() const { return entries_; }
  int Columns() const;
  // The entry whose thumbnail holds the point of the viewport; -1 for none.
  int EntryAt(QPoint point) const;

  // A double click on a folder, or on a document.
  std::function<void(const std::string& path)> onFolder;
  std::function<void(const std::string& path)> onDocument;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRange();

  std::vector<Entry> entries_;
};

class FavouriteSpots : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 163;
  static constexpr int kFolderText = 1176;
  static constexpr int kThumbnailList = 1172;
  static constexpr int kDrivesLabel = 1177;
  static constexpr int kDrives = 1174;
  static constexpr int kParent = 1175;

  // openDocument opens a document the user double-clicked.
  FavouriteSpots(QWidget* parent, std::function<void(const std::string&)> openDocument);

  const char* GetPositionName() const override { return "FavouriteSpots"; }
  double GetInitialWidthScale() const override { return 1.6; }
  double GetInitialHeightScale() const override { return 1.2; }
  bool OnInitDialog() override;
  void OnCommand(int id) override;

  // Lists the folder into the thumbnail list.
  void FillList(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  BitmapList* List() const { return list_; }

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {280, 190}; }

 private:
  void ShowFolder(const std::string& folder);
  void OnVolumeChosen(int index);

  std::function<void(const std::string&)> openDocument_;
  std::string folder_;
  // The folder last shown on each volume, by its mount point.
  std::map<std::string, std::string> volumeFolders_;
  std::vector<std::string> volumes_;
  BitmapList* list_ = nullptr;
};

}  // namespace app::tools
