// Favourites: the folders of saved documents the "Favourite Spots" browser
// shows, the shipped favourites copied in once, and the 100 x 75 thumbnails
// cached as "Stamps/<name>" beside the documents.
#pragma once

#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "framework/Bitmap.h"

namespace app::tools {

inline constexpr int kThumbnailWidth = 100;
inline constexpr int kThumbnailHeight = 75;
// Documents smaller than this on both sides are their own thumbnail's
// source every time; larger ones get a stamp.
inline constexpr int kStampMinWidth = 150;
inline constexpr int kStampMinHeight = 112;
inline constexpr const char* kStampsFolder = "Stamps";

// "<documents>/Kel Vane/Favorites", made when missing; no trailing "/".
std::string FavouritesFolder();
// "<program folder>/Default Favorites".
std::string DefaultFavouritesFolder();
// Copies every file of from into to, sorted by name, never over a file that
// exists. A missing from copies nothing.
void CopyDefaultFavourites(const std::string& from, const std::string& to);

// What a favourites folder lists: subfolders (only in advanced mode, and
// none whose name ends in "stamps" in any case) and ".kv" documents (in any
// case), each sorted by name, as full paths.
struct FavouriteListing {
  std::vector<std::string> folders;
  std::vector<std::string> documents;
};
FavouriteListing ListFavourites(const std::string& folder, bool advanced);

// Makes thumbnails for one listing: from the stamp while it is not older
// than its document, else from the document's picture, saving a stamp for a
// picture of at least kStampMinWidth or kStampMinHeight pixels; once a stamp
// cannot be saved no further one is tried. A true-colour picture keeps its
// depth, so its thumbnail is never blank.
class ThumbnailMaker {
 public:
  explicit ThumbnailMaker(std::string folder);
  // The thumbnail of the document; false when neither the stamp nor the
  // document reads as a bitmap.
  bool Make(const std::string& document, framework::Bitmap* thumbnail);
  bool SavesStamps() const { return savesStamps_; }
  int stampsRead = 0;
  int stampsWritten = 0;

 private:
  std::string stamps_;
  bool savesStamps_ = true;
  bool madeFolder_ = false;
  // Reused for every document of the listing.
  framework::Bitmap picture_;
};

// The list's cells: columns of 125 pixels (at least one), rows of 99; the
// thumbnail and the label of cell i with the list scrolled down by scroll.
int FavouriteColumns(int clientWidth);
QRect ThumbnailRect(int index, int columns, int scroll);
QRect LabelRect(int index, int columns, int scroll);
// What a cell shows under its thumbnail: the file name without its
// extension, a folder's name as it is.
std::string FavouriteLabel(const std::string& path, bool folder);

}  // namespace app::tools
