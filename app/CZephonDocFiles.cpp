// CZephonDoc: its files. Opening a document, a picture, a zoom movie, a
// location file or a parameter file's entry; saving, and the document block
// the files carry.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/CZephonDoc.h"
#include "app/Palette.h"
#include "app/ParameterFile.h"
#include "app/SelectFromPar.h"
#include "app/ZoomLimits.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataImp.h"
#include "framework/BmpFile.h"
#include "framework/ChunkList.h"
#include "framework/FileHelpers.h"
#include "framework/MemIOFile.h"
#include "framework/ReadableNumbers.h"
#include "framework/SettingsKeys.h"
#include "framework/StreamIOFile.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/View.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/StandardPaths.h"
#include "player/ZoomMovieFormat.h"

namespace app {

using framework::Chunk;
using framework::ChunkList;
using framework::MakeTag;

namespace {

// WriteChunks and ReadChunks share these tags, so a changed tag would leave the matching part of
// files already saved unfound, and a changed root tag would make their whole block invalid.
constexpr uint32_t kDocumentRootTag = MakeTag("MAND");
constexpr uint32_t kProjectTag = MakeTag("PROJ");
constexpr uint32_t kCommentTag = MakeTag("Comm");
// ReadChunks accepts exactly this number. Another one marks the project chunk bad and drops the
// elapsed time, while the rest of the document still loads.
constexpr int32_t kProjectVersion = 1;
constexpr double kMaxSeconds = 1e10;

// Null until SetSharedPalette is called; the palette chunk is then neither written nor read. This
// file never deletes it, so it must outlive the documents that use it.
Palette* sharedPalette = nullptr;
// While this is empty, ImportParameterEntry falls back to ChooseParEntry.
CZephonDoc::ParEntryChooser parEntryChooser;

// The result keeps its dot: "dir/film.par" gives ".par". In "a.b/film" the last dot comes before
// the slash and belongs to the folder, so the result is empty.
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

bool IsParameterFile(const std::string& path) {
  std::string extension = Extension(path);
  // tolower is undefined for negative values, which plain char can hold for bytes above 127; hence
  // the cast.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".par";
}

// Skips count four-byte words; a negative count or one past the end makes the
// stream bad.
bool SkipWords(framework::AbstractFile& file, int32_t count) {
  if (count < 0) return false;
  // Widened before multiplying: a count of 1,000,000,000 means 4,000,000,000 bytes, more than 32
  // signed bits hold.
  const int64_t bytes = int64_t(count) * 4;
  if (bytes > file.GetRemaining()) return false;
  return file.Seek(bytes, framework::AbstractFile::kFromCurrent);
}

// The file name a document handed over from the movie movieName is saved as:
// the movie's with ".kv" for its extension.
std::string KvNameFor(const std::string& movieName) {
  std::string stem = movieName.substr(0, movieName.size() - Extension(movieName).size());
  // A stem that is empty or all dots would give a hidden or odd name: ".zoom" has the extension
  // ".zoom" and an empty stem, so it becomes "Untitled.kv", while "deep.zoom" becomes "deep.kv".
  if (stem.find_first_not_of('.') == std::string::npos) stem = "Untitled";
  return stem + ".kv";
}

// name in the user's documents folder, or the home folder without one.
std::string InDocumentsFolder(const std::string& name) {
  std::error_code error;
  std::string folder = platform::DocumentsFolder();
  // The overload with an error code reports a missing or unreachable folder as false instead of
  // throwing.
  if (folder.empty() || !std::filesystem::is_directory(folder, error))
    folder = platform::HomeFolder();
  return folder.empty() ? name : folder + "/" + name;
}

// Whether path names a file in the program's private folder, however it is
// spelled.
bool InPrivateFolder(const std::string& path) {
  std::string folder = platform::PrivateFolder();
  if (folder.empty()) return false;
  folder.pop_back();  // its trailing '/'
  std::error_code error;
  // Resolves links and ".." in the part that exists and tolerates a tail that doesn't, so two
  // spellings of one folder compare equal.
  const std::filesystem::path own = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const std::filesystem::path chosen =
      std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path(), error);
  // The comparison is with the direct parent, so a file in a subfolder of the private folder gives
  // false, as does a path that can't be resolved.
  return !error && chosen == own;
}

}  // namespace

void CZephonDoc::SetSharedPalette(Palette* palette) {
  sharedPalette = palette;
}
void CZephonDoc::SetParEntryChooser(ParEntryChooser chooser) {
  parEntryChooser = std::move(chooser);
}

// Gathers the chunks in a list over the file and writes them out together at the end. A chunk that
// can't be added ends it early with false, before that final write. withIterationData is passed on
// to the grid, which has the bulky part.
bool CZephonDoc::WriteChunks(framework::MemIOFile* file, bool withIterationData) {
  ChunkList list(file, kDocumentRootTag, false);
  Chunk* project = list.AddChunk(kProjectTag);
  if (!project) return false;
  const int32_t version = kProjectVersion;
  const double seconds = homework_->GetElapsed();
  // Four bytes of version, then eight of seconds; ReadChunks takes them back in this order and
  // with these sizes.
  project->Write(&version, sizeof version);
  project->Write(&seconds, sizeof seconds);
  if (!comment_.empty()) {
    Chunk* comment = list.AddChunk(kCommentTag);
    if (!comment) return false;
    // The terminating zero is stored too.
    comment->Write(comment_.c_str(), comment_.size() + 1);
  }
  calculator_->info->WriteCalcChunk(list);
  if (sharedPalette) sharedPalette->WritePaletteChunk(&list);
  location_.WriteChunk(list);
  Grid()->WriteChunk(&list, withIterationData);
  return list.Write(kDocumentRootTag);
}

// Returns false only when the block as a whole is invalid, and selects the default formula then so
// that the document still has one. Missing or bad chunks don't fail it: the elapsed time falls
// back to zero, and a location that can't be read sets locationDamaged_ for the callers to act on.
bool CZephonDoc::ReadChunks(framework::AbstractFile* stream, double* seconds) {
  locationDamaged_ = false;
  ChunkList list(stream, kDocumentRootTag, true);
  if (!list.valid) {
    calculator_->SelectDefault();
    return false;
  }
  *seconds = 0.0;
  if (Chunk* project = list.FindChunk(kProjectTag)) {
    int32_t version = 0;
    double value = 0.0;
    project->Read(&version, sizeof version);
    project->Read(&value, sizeof value);
    // The version is judged only if both reads succeeded, so a chunk that is too short keeps its
    // own error.
    if (project->chunkError == Chunk::kNoError && version != kProjectVersion) {
      project->chunkError = Chunk::kBadValue;
    }
    // Written as a negated range because comparisons with NaN are false: NaN is rejected along
    // with negative and huge values.
    if (!(value >= 0.0 && value <= kMaxSeconds)) project->chunkError = Chunk::kBadValue;
    if (project->chunkError == Chunk::kNoError) *seconds = value;
  }
  if (Chunk* comment = list.FindChunk(kCommentTag)) {
    const char* text = reinterpret_cast<const char*>(comment->buffer);
    // The length is bounded by the chunk's size, since a damaged file may lack the terminating
    // zero. A chunk without a buffer gives an empty comment.
    const size_t length = comment->buffer ? strnlen(text, size_t(comment->size)) : 0;
    SetComment(std::string(text ? text : "", length));
  }
  calculator_->info->ReadCalcChunk(list);
  if (sharedPalette) sharedPalette->ReadPaletteChunk(&list, false);
  // Location and precision come before the iteration chunk, so the stored cells are read into a
  // grid whose place is already known.
  locationDamaged_ = !location_.ReadChunk(list);
  UpdatePrecision(true);
  engine::ReadIterationChunk(&list, Grid());
  // The stored cells and limit belong to a place the file no longer says:
  // the default frame starts afresh, as a new document's does.
  if (locationDamaged_) ResetLocation();
  if (Grid()->GetAntialias() > 1) hooks_->SetBitmapDepth();
  return true;
}

// Walks the movie's layout in order: head, extra words, one word for each frame, the zooms, the
// block's length, and then the document block that ReadChunks takes from the current position.
bool CZephonDoc::ReadZoomMovieFile(const std::string& path) {
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  if (file.error) return false;
  player::ZoomMovieHead head{};
  // The tag is compared before the counts in the head are used, so another kind of file is turned
  // away without being skipped through.
  if (!file.Read(&head, sizeof head) ||
      std::memcmp(head.tag, player::kZoomMovieTag, sizeof head.tag) != 0) {
    return false;
  }
  player::ZoomMovieZooms zooms{};
  // Read to move the stream past it; the value itself isn't used.
  uint32_t blockLength = 0;
  if (!SkipWords(file, head.extraWords) || !SkipWords(file, head.frameCount) ||
      !file.Read(&zooms, sizeof zooms) || !file.Read(&blockLength, sizeof blockLength)) {
    return false;
  }
  // Discarded: a document opened from a movie starts with no elapsed time.
  double seconds = 0.0;
  return ReadChunks(&file, &seconds);
}

// *read tells the caller that the file is a picture, so no other format should be tried; the
// return value tells whether it could be shown. A picture that is too large sets *read and returns
// false. *explained means the user has already seen the reason.
bool CZephonDoc::ReadBitmapFile(const std::string& path, bool* read, double* seconds,
                                bool* explained) {
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  if (file.error) return false;
  // A few bytes of run-length data may claim any picture: its size is
  // checked before anything is allocated for it.
  int64_t width = 0, height = 0;
  // The sides are tested before the area, so the product is formed only from sides within the
  // limit.
  if (framework::ReadBmpSize(&file, &width, &height) && width > 0 && height > 0 &&
      (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)) {
    const auto grouped = [](int64_t n) {
      char text[32];
      framework::FormatThousands(text, sizeof text, 0, double(n));
      return std::string(text);
    };
    framework::ui::ShowMessage("Couldn't load file '" + path + "'\nIts picture of " +
                               grouped(width) + " x " + grouped(height) +
                               " pixels is larger than a document can show: at most " +
                               grouped(kMaxPictureSide) + " pixels a side and " +
                               grouped(kMaxPicturePixels) + " pixels in all.");
    *read = true;
    *explained = true;
    return false;
  }
  // Reading the size has moved the stream, and the picture must be read from its start.
  if (!file.Seek(0, framework::AbstractFile::kFromStart)) return false;
  framework::Bitmap picture;
  std::vector<uint8_t> block;
  // *read is still false here, so ReadAnyFile goes on to try the file as a movie and then as a
  // location.
  if (!framework::ReadBmpStream(&file, &picture, &block)) return false;
  *read = true;
  trueColour_ = picture.bytesPerPixel > 1;
  hooks_->SetViewClientSize(picture.width, picture.height);
  int clientWidth = picture.width;
  int clientHeight = picture.height;
  // The view may not get the size just asked for; the client size is read back to find out.
  // Without a view both values stay at the picture's size.
  const bool hasView = hooks_->GetCalcClientSize(&clientWidth, &clientHeight);
  // The grid takes the picture's size before the location and the iteration
  // limit are read for it: the limit follows the depth from here on, and
  // read on a grid of another size it would be rebased at another depth. A
  // view that later gets this size keeps the grid as it is.
  SetGridSize(picture.width, picture.height);
  const int bytesPerPixel = trueColour_ ? 4 : 1;
  bool ok = true;
  // A plain picture until its block proves readable; only then does it count as a document that
  // Save may write over.
  source_ = DocumentSource::kPicture;
  if (!block.empty()) {
    framework::MemIOFile memory(block.data(), block.size());
    if (ReadChunks(&memory, seconds)) source_ = DocumentSource::kDocument;
  } else {
    calculator_->SelectDefault();
  }
  // A window of another size leaves the grid at the picture's size and shows it through a virtual
  // screen: a 1920 x 1080 picture in a 1280 x 720 client area, for example.
  if (hasView && (clientWidth != picture.width || clientHeight != picture.height)) {
    Grid()->SetVirtualScreen(true, picture.width, picture.height, clientWidth, clientHeight);
  } else {
    // The bitmap is created again only if its size or depth differs. A picture of three bytes a
    // pixel gets four here, as trueColour_ allows just one or four.
    if (displayBitmap_->width != picture.width || displayBitmap_->height != picture.height ||
        displayBitmap_->bytesPerPixel != bytesPerPixel) {
      ok = displayBitmap_->Create(picture.width, picture.height, bytesPerPixel);
    }
    // The stored picture shows another place than a damaged location's
    // default: it is calculated afresh instead.
    if (ok && locationDamaged_) displayBitmap_->Clear();
    if (ok && !locationDamaged_) picture.CopyTo(displayBitmap_);
  }
  UpdatePrecision(false);
  return ok;
}

// Loads the file, lets the user pick an entry, reads that entry's place, and then builds a fresh
// document on the default formula. Nothing of the document's place or grid changes until the entry
// has been read successfully.
bool CZephonDoc::ImportParameterEntry(const std::string& path, bool* explained) {
  // A cancel or an entry without a place fails silently; everything else
  // says why here.
  *explained = true;
  const ParameterFile file = LoadParameterFile(path);
  const std::string cannot = "Couldn't load file '" + path + "'\n";
  switch (file.problem) {
    case ParameterFile::Problem::kNone:
      break;
    case ParameterFile::Problem::kUnreadable:
      framework::ui::ShowMessage(cannot + framework::DescribeFileError(file.systemError, false));
      return false;
    case ParameterFile::Problem::kTooLarge:
      framework::ui::ShowMessage(cannot + "It is too large to be a parameter file.");
      return false;
    case ParameterFile::Problem::kNotText:
      framework::ui::ShowMessage(cannot + "It is not a parameter file: it holds binary data.");
      return false;
  }
  // Not a failure: the user is told and can still choose among the entries that were loaded.
  if (file.cutShort) {
    char count[32];
    framework::FormatThousands(count, sizeof count, 0, double(kMaxParameterEntries));
    framework::ui::ShowMessage("The parameter file '" + path + "' holds more than " + count +
                               " entries. Only the first " + count + " are listed.");
  }
  const std::optional<ParEntry> entry =
      parEntryChooser ? parEntryChooser(path, file.entries) : ChooseParEntry(path, file.entries);
  if (!entry) return false;
  const ParReading reading = ReadParEntry(*entry);
  if (reading.result != ParReading::Result::kOk) {
    if (!reading.message.empty()) framework::ui::ShowMessage(reading.message);
    return false;
  }

  // The classic formula first: its zoom limit bounds the place.
  calculator_->SelectDefault();
  hooks_->SetViewClientSize(320, 240);
  int width = 320, height = 240;
  hooks_->GetCalcClientSize(&width, &height);
  SetGridSize(width, height);
  // The setters need somewhere to report a zoom change. It isn't used, because the entry brings a
  // zoom count of its own.
  double zoomChange = 0.0;
  location_.SetRealFromText(reading.place.centreX, zoomChange);
  location_.SetImaginaryFromText(reading.place.centreY, zoomChange);
  const engine::PluginInfo& info = *calculator_->info;
  // The mask keeps the index at 0 or 1 whatever other bits the mode has.
  const double maxZoomCount = info.modeSettings[info.mode & 1].maxZoomCount;
  const double zoomCount = std::clamp(reading.place.zoomCount, kMinZoomCount, maxZoomCount);
  // ChangeZoomCount takes a difference, not a target: going from 2 to 10 passes 8.
  ChangeZoomCount(zoomCount - location_.zoomCount, true, true);
  UpdatePrecision(false);
  // An entry without a limit keeps the one in force. The entry's own is set after the zoom,
  // because the limit follows the depth and the zoom could otherwise move it.
  if (reading.place.maxIterations) {
    engine::SetMaxIterationsAndRecolour(
        std::clamp(*reading.place.maxIterations, 0, engine::kMaxIterationLimit), displayBitmap_,
        Grid(), false);
  }
  openedTitle_ = path + " - " + entry->name;
  source_ = DocumentSource::kParameterFile;
  return true;
}

// Parameter files are known by their extension, the rest by trying each reader in turn: picture,
// zoom movie, location file. The location reader comes last, and its answer decides for whatever
// the others didn't recognise.
bool CZephonDoc::ReadAnyFile(const std::string& path, bool* bitmapLoaded, double* seconds,
                             bool* explained) {
  locationDamaged_ = false;
  if (IsParameterFile(path)) return ImportParameterEntry(path, explained);
  bool read = false;
  const bool bitmapOk = ReadBitmapFile(path, &read, seconds, explained);
  if (read) {
    *bitmapLoaded = bitmapOk;
    return bitmapOk;
  }
  if (ReadZoomMovieFile(path)) {
    source_ = DocumentSource::kZoomMovie;
    UpdatePrecision(false);
    return true;
  }
  const bool located = location_.LoadLocationFile(path.c_str());
  // A file that loads but holds an unusable place still counts as opened; OpenDocument tells the
  // user that the default place is shown.
  locationDamaged_ = located && !location_.IsUsable();
  if (locationDamaged_) location_.SetDefault();
  UpdatePrecision(true);
  calculator_->SelectDefault();
  // Set even when loading failed; OpenDocument puts it back to kNone then.
  source_ = DocumentSource::kLocationFile;
  return located;
}

bool CZephonDoc::OnOpenDocument(const std::string& path) {
  return OpenDocument(path, 0.0);
}

// Checks that the file can be read before touching the document, so a missing file leaves the
// running calculation alone. After that the old contents are given up: a failed read ends with
// source_ at kNone and no restart.
bool CZephonDoc::OpenDocument(const std::string& path, double zoomChange) {
  openedTitle_.clear();
  // A file we cannot read is not corrupt, and a folder is not missing: the
  // message names what stands in the way.
  if (const int problem = platform::RegularFileReadError(path)) {
    framework::ui::ShowMessage("Couldn't load file '" + path + "'\n" +
                               framework::DescribeFileError(problem, false));
    return false;
  }
  // The readers below replace the grid, bitmap and formula, which a running calculation would
  // still be using.
  StopCalculation();
  MatchActiveWindowSize();
  if (auto key = framework::CreateSettingsKey("VariousSettings")) {
    framework::WriteSettingDouble(key.get(), "ZoomMagic", 0.0);
    framework::WriteSettingText(key.get(), "ZoomName", "");
    framework::WriteSettingText(key.get(), "ZoomMovie", "");
  }
  bool bitmapLoaded = false;
  double seconds = 0.0;
  bool explained = false;
  const bool success = ReadAnyFile(path, &bitmapLoaded, &seconds, &explained);
  // Reading may have marked the document as changed; the flag is cleared whether or not it
  // succeeded.
  SetModifiedFlag(false);
  if (!success) {
    source_ = DocumentSource::kNone;
    if (!explained) {
      framework::ui::ShowMessage("Couldn't load file '" + path +
                                 "'\nFile is corrupt or the wrong type.");
    }
    return false;
  }
  if (locationDamaged_) {
    framework::ui::ShowMessage("The location in '" + path +
                               "' is damaged. The default location is shown instead.");
  }
  MarkSaved();
  ready_ = true;
  // Remembered only for a picture that carried a readable document block. Otherwise it is empty,
  // and MayShrinkItsPicture has nothing to ask about.
  filePicture_ = bitmapLoaded && source_ == DocumentSource::kDocument
                     ? QSize(displayBitmap_->width, displayBitmap_->height)
                     : QSize();
  homework_->SetElapsedPaused(seconds);
  SyncGridSize();
  // Without a loaded picture, cells in the grid have no pixels to match, so the calculation starts
  // from an empty grid.
  if (!bitmapLoaded) Grid()->Clear();
  // NaN differs from zero as well, hence the separate test for a finite value.
  if (source_ == DocumentSource::kZoomMovie && zoomChange != 0.0 && std::isfinite(zoomChange)) {
    ChangeZoomCount(zoomChange, true, true);
    RestartCalculation(false, 1.0);
  } else {
    precisionText_ = calculator_->DescribePrecision(location_);
    RestartCalculation(true, 1.0);
  }
  return true;
}

// The movie's name is kept only after a successful opening; ChooseSavePath builds its suggestion
// from it.
bool CZephonDoc::OpenHandedOver(const std::string& path, double zoomChange,
                                const std::string& movieName) {
  if (!OpenDocument(path, zoomChange)) return false;
  handedOverMovie_ = movieName;
  return true;
}

// Answering No returns false without an error message, and the file stays untouched.
bool CZephonDoc::OnSaveDocument(const std::string& path) {
  if (!MayShrinkItsPicture(path)) return false;
  return WriteDocumentFile(path, true);
}

// A picture of hours of calculation may have been cut down by a window made
// smaller, or one the user never saw change: Save puts a smaller picture in
// place of the one its file holds only when told to.
bool CZephonDoc::MayShrinkItsPicture(const std::string& path) const {
  const framework::AbstractBitmap& now = *displayBitmap_;
  // Asks only when the document's own file would be replaced and either side has shrunk: 1600 x
  // 1200 to 1600 x 900 asks, 1600 x 1200 to 1920 x 1200 doesn't.
  if (path != GetPathName() || filePicture_.isEmpty() ||
      (now.width >= filePicture_.width() && now.height >= filePicture_.height()))
    return true;
  const std::string text =
      "'" + path + "' holds a picture of " + std::to_string(filePicture_.width()) + " x " +
      std::to_string(filePicture_.height()) + " pixels; the window now shows it at " +
      std::to_string(now.width) + " x " + std::to_string(now.height) +
      ".\nDo you want to replace it with the smaller picture?";
  QWidget* owner = GetViews().empty() ? nullptr : GetViews().front();
  return framework::ui::AskYesNo(text, owner, framework::ui::MessageAnswer::kNo) ==
         framework::ui::MessageAnswer::kYes;
}

// The document stays tied to its present file: its saved state, source_ and filePicture_ aren't
// updated.
bool CZephonDoc::SaveCopy(const std::string& path) {
  return WriteDocumentFile(path, false);
}

bool CZephonDoc::WriteDocumentFile(const std::string& path, bool becomesItsFile) {
  framework::MemIOFile block;
  // The calculation must stand still while the cells and the bitmap are written, so that both show
  // the same state.
  StopCalculation();
  bool saved = WriteChunks(&block, true) && !block.error;
  int systemError = 0;
  if (saved) {
    saved = framework::SaveBmpFile(path.c_str(), displayBitmap_, block.GetBuffer(),
                                   size_t(block.GetSize()), true, &systemError, !becomesItsFile);
  }
  if (saved && becomesItsFile) {
    MarkSaved();
    source_ = DocumentSource::kDocument;
    filePicture_ = QSize(displayBitmap_->width, displayBitmap_->height);
  }
  // Resumes after success and failure alike, before any message waits for the user.
  RestartCalculation(true, 1.0);
  if (!saved) {
    std::string text = "Error saving fractal to file '" + path + "'";
    // systemError stays zero when building the block failed, so the message then has no second
    // line.
    if (systemError != 0) text += "\n" + framework::DescribeSaveError(systemError, path);
    framework::ui::ShowMessage(text);
    return false;
  }
  return true;
}

// Saving writes a bitmap with a document block. Over a movie, parameter or location file that
// would destroy contents of another kind, so those sources, and plain pictures, need a new name.
bool CZephonDoc::MaySaveOverItsFile() const {
  return source_ == DocumentSource::kNone || source_ == DocumentSource::kDocument;
}

std::string CZephonDoc::ChooseSavePath() {
  framework::ui::FileDialogRequest request;
  request.open = false;
  std::string name = GetPathName();
  if (name.empty()) {
    // A document without a path is suggested as "Untitled", or, if a movie handed it over, under
    // the movie's name in the documents folder.
    name = handedOverMovie_.empty() ? "Untitled" : InDocumentsFolder(KvNameFor(handedOverMovie_));
  } else if (!MaySaveOverItsFile()) {
    const std::string extension = Extension(name);
    // "/p/deep.par" is suggested as "/p/deep.kv", next to the file it came from.
    name = name.substr(0, name.size() - extension.size()) + ".kv";
  }
  request.fileName = name;
  request.defaultExtension = "kv";
  request.flags = framework::ui::kOverwritePrompt;
  request.filter = "Kel Vane Files (*.kv;*.kvz)|*.kv;*.kvz|All Files (*.*)|*.*||";
  // The player's next hand-over replaces what is saved there.
  request.refuse = [](const std::string& path) {
    return InPrivateFolder(path)
               ? "'" + path +
                     "' is in the folder where Kel Vane keeps its temporary files, which it "
                     "replaces without asking. Please choose another folder."
               : std::string();
  };
  // A cancelled dialog gives an empty string.
  return framework::ui::RunFileDialog(framework::ui::DefaultFileDialogs(), request)
      .value_or(std::string());
}

}  // namespace app
