/*
 * Finds, copies and lists the favourites, makes their thumbnails and computes where the list draws
 * them. A thumbnail comes from its stamp when that is current and readable, otherwise from the
 * document itself, and a large document then gets a new stamp for next time. The maker carries one
 * picture buffer and its saving state from document to document, so one maker serves one folder.
 * The layout functions keep no state: equal index, columns and scroll give equal rectangles.
 */
#include "app/tools/Favourites.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/BmpFile.h"
#include "framework/FileHelpers.h"
#include "framework/StreamIOFile.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace app::tools {

namespace fs = std::filesystem;

namespace {

// A cell holds a 100 x 75 picture at (15, 10) and below it a label at (5, 85), 120 wide and 14
// high, whose right and lower edges are exactly the cell's. Changing the thumbnail size means
// changing these and the offsets below.
constexpr int kCellWidth = 125;
constexpr int kCellHeight = 99;

bool EndsWithIgnoringCase(const std::string& text, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // tolower is undefined for negative values, which a plain char can hold in UTF-8 names, hence
    // the casts.
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) !=
        std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  }
  return true;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StampMayBeWritten(const std::string& stamp) {
  const platform::EntryKind kind = platform::EntryAt(stamp);
  return kind == platform::EntryKind::kNothing || kind == platform::EntryKind::kRegularFile;
}

// Reads the picture of a regular file, and only of one.
bool LoadRegularBitmap(const std::string& path, bool followLinks,
                       framework::AbstractBitmap* picture) {
  const auto file = framework::StreamIOFile::OpenRegular(path, followLinks);
  const bool read = !file->error && framework::ReadBmpStream(file.get(), picture, nullptr);
  // The caller reuses the picture, so a failed read must not leave a partial one behind.
  if (!read) picture->Free();
  return read;
}

}  // namespace

std::string FavouritesFolder() {
  std::string documents = platform::DocumentsFolder();
  // Without a documents folder the favourites go under the home folder.
  if (documents.empty()) documents = QDir::homePath().toStdString();
  const std::string folder = documents + "/Kel Vane/Favorites";
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

std::string DefaultFavouritesFolder() {
  const std::string program = platform::ExecutablePath();
  return (fs::path(program).parent_path() / "Default Favorites").string();
}

void CopyDefaultFavourites(const std::string& from, const std::string& to) {
  std::error_code error;
  std::vector<fs::path> files;
  // With an error_code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  // copy_file without options fails on a file that exists: the user's stay.
  for (const fs::path& file : files) fs::copy_file(file, fs::path(to) / file.filename(), error);
}

FavouriteListing ListFavourites(const std::string& folder, bool advanced) {
  FavouriteListing listing;
  framework::VarlowList files, folders;
  // Without advanced mode the null pointer means no subfolders are collected, and the first loop
  // finds an empty list.
  ListDirectory((folder + "/*").c_str(), &files, advanced ? &folders : nullptr);
  for (auto* node = folders.First(); node; node = node->Next()) {
    const std::string& path = *node->text;
    // Keeps the thumbnail cache from showing up as a folder to browse.
    if (!EndsWithIgnoringCase(path, "stamps")) listing.folders.push_back(path);
  }
  for (auto* node = files.First(); node; node = node->Next()) {
    const std::string& path = *node->text;
    const std::string name = FileName(path);
    const size_t dot = name.find_last_of('.');
    // Only files that can be read to their end: a named pipe would hold the
    // window up.
    std::error_code error;
    // is_regular_file follows links, so a link to a regular document is listed; Make also follows
    // links when it reads the document.
    if (dot != std::string::npos && EndsWithIgnoringCase(name, ".kv") && dot == name.size() - 3 &&
        fs::is_regular_file(path, error))
      listing.documents.push_back(path);
  }
  // The paths were copied into the listing above, so the nodes can go.
  files.DeleteAll();
  folders.DeleteAll();
  return listing;
}

ThumbnailMaker::ThumbnailMaker(std::string folder)
    : stamps_(std::move(folder) + "/" + kStampsFolder) {}

bool ThumbnailMaker::Make(const std::string& document, framework::Bitmap* thumbnail) {
  const std::string stamp = stamps_ + "/" + FileName(document);
  // The stamps are our cache inside our own folder: a link there, or a link
  // in place of the folder, is never followed.
  const bool stampsFolder = platform::EntryAt(stamps_) == platform::EntryKind::kFolder;
  // The tests run in this order and stop at the first failure. A stamp that is current but
  // unreadable leaves fromStamp false, so the document is read instead and the stamp may be
  // written anew.
  bool fromStamp = stampsFolder && framework::IsFileNotNewer(document.c_str(), stamp.c_str()) &&
                   LoadRegularBitmap(stamp, false, &picture_);
  if (fromStamp) {
    ++stampsRead;
  } else if (!LoadRegularBitmap(document, true, &picture_)) {
    return false;
  }
  if (!thumbnail->Create(kThumbnailWidth, kThumbnailHeight, picture_.bytesPerPixel)) return false;
  // One byte per pixel is an index into the colour table, so the thumbnail needs the same table to
  // show the same colours.
  if (picture_.bytesPerPixel == 1) thumbnail->SetColourTable(picture_.GetColourTable(), 256);
  picture_.ScaleInto(thumbnail, 0, 0, kThumbnailWidth, kThumbnailHeight, picture_.width,
                     picture_.height, nullptr);
  // One long side is enough: 160 x 90 gets a stamp, 149 x 111 does not.
  const bool large = picture_.width >= kStampMinWidth || picture_.height >= kStampMinHeight;
  if (!fromStamp && savesStamps_ && large) {
    // Made when the first stamp is due, so a folder of small pictures gets no stamps folder.
    if (!madeFolder_) {
      QDir().mkpath(QString::fromStdString(stamps_));
      madeFolder_ = true;
    }
    // 8-bit stamps are run-length coded; true-colour ones are written as
    // they are. Only a plain file or nothing is replaced.
    if (platform::EntryAt(stamps_) == platform::EntryKind::kFolder && StampMayBeWritten(stamp) &&
        framework::SaveBmpFile(stamp.c_str(), thumbnail, nullptr, 0, true)) {
      ++stampsWritten;
    } else {
      // Ends saving for the rest of this maker's life; the thumbnail itself is still good and is
      // returned.
      savesStamps_ = false;
    }
  }
  return true;
}

int FavouriteColumns(int clientWidth) {
  // A width of 376 gives 3 columns, 375 gives 2. The minimum of 1 also keeps the divisions by the
  // column count from dividing by zero.
  return std::max(1, (clientWidth - 1) / kCellWidth);
}

QRect ThumbnailRect(int index, int columns, int scroll) {
  // With 3 columns, cell 4 is column 1 of row 1: its picture starts at x 125 + 15 = 140 and y 99 +
  // 10 = 109, less the scroll.
  const int column = index % columns, row = index / columns;
  return QRect(kCellWidth * column + 15, kCellHeight * row - scroll + 10, kThumbnailWidth,
               kThumbnailHeight);
}

QRect LabelRect(int index, int columns, int scroll) {
  const int column = index % columns, row = index / columns;
  return QRect(kCellWidth * column + 5, kCellHeight * row - scroll + 85, kCellWidth - 5, 14);
}

std::string FavouriteLabel(const std::string& path, bool folder) {
  std::string name = FileName(path);
  if (!folder) {
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes: "a.b.kv" is shown as "a.b".
    if (dot != std::string::npos) name.erase(dot);
  }
  return name;
}

}  // namespace app::tools
