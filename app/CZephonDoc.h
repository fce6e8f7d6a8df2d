// The document of one fractal window: where it looks, the formula, the
// iteration grids, the calculation job and the comment, and the ".kv" files
// that keep all of them beside the picture.
#pragma once

#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Calculator.h"
#include "engine/ColourMapParams.h"
#include "engine/FractalLocation.h"
#include "engine/HomeWork.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"
#include "framework/ui/Document.h"

namespace framework {
class AbstractFile;
class MemIOFile;
}  // namespace framework

namespace engine {
class CalcThreadPool;
}  // namespace engine

namespace app {

class ExploredView;
class Palette;
struct ParEntry;

inline constexpr int kMaxCommentLength = 20000;
// The largest picture a document has: what one view can show, as much as
// its grid may have. A file whose picture is larger is refused before
// anything is allocated for it.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = engine::kMaxGridCells;
inline constexpr int kDefaultStartIterations = 400;

// What the document asks of its first view. The defaults are those of a
// document without a window: the calculation area is whatever size the
// picture asks for.
class DocumentViewHooks {
 public:
  virtual ~DocumentViewHooks() = default;
  // Makes the client area this size.
  virtual void SetViewClientSize(int /*width*/, int /*height*/) {}
  // The area the grid is calculated for; false when there is no view.
  virtual bool GetCalcClientSize(int* /*width*/, int* /*height*/) { return false; }
  virtual void UpdateAllViews() {}
  // Sets the display bitmap up for an antialiased grid.
  virtual void SetBitmapDepth() {}
  // Repaints the first view, erasing it first.
  virtual void RepaintFirstView() {}
  // Lets the first view build its coordinate-grid lines.
  virtual void BuildCoordinateGrid() {}
  // Where the first view takes the grid's repaints; null without a view.
  virtual engine::ViewSink* Sink() { return nullptr; }
  virtual void RefreshToolWindows() {}
  // The first view's frame: its outer size; false without a frame.
  virtual bool GetFrameSize(int* /*width*/, int* /*height*/) { return false; }
  virtual bool IsFrameMaximisedOrMinimised() { return false; }
  // Gives the frame that outer size, keeping its place.
  virtual void SetFrameSize(int /*width*/, int /*height*/) {}
  // The first view, for the tool windows bound to it; null without one.
  virtual ExploredView* FirstView() { return nullptr; }
  // The document is the active one and has restarted at this zoom count,
  // for the main window's zoom pane.
  virtual void ShowZoomCount(double /*zoomCount*/) {}
};

// How a new document starts from the active one.
enum class NewDocumentKind { kNew, kDuplicate, kDuplicateAsJulia, kViewLocation };

// What the shell passes a document it makes, in place of the bare new and
// open: how a new one starts from the active one, and the zoom change a
// movie opened through the player's hand-over applies (0 for other opens).
class ShellDocument {
 public:
  virtual ~ShellDocument() = default;
  virtual bool NewDocument(NewDocumentKind kind) = 0;
  virtual bool OpenDocument(const std::string& path, double zoomChange) = 0;
  // The player's copy of a movie at path, read as OpenDocument reads it. The
  // copy never becomes the document's file (the next hand-over replaces it):
  // Save asks for a name, proposing movieName's (the movie's file name, may
  // be empty).
  virtual bool OpenHandedOver(const std::string& path, double zoomChange,
                              const std::string& /*movieName*/) {
    return OpenDocument(path, zoomChange);
  }
  // The title the last open asks for in place of the file's name; empty
  // keeps the name.
  virtual std::string OpenedTitle() const { return {}; }
};

// How the open file was read. Save writes only over one of our documents (a
// bitmap carrying a document block); any other file is the user's to keep.
enum class DocumentSource {
  kNone,
  kDocument,
  kPicture,  // a bitmap without a document block, a photo perhaps
  kParameterFile,
  kZoomMovie,
  kLocationFile
};

class CZephonDoc : public framework::ui::Document, public ShellDocument {
 public:
  CZephonDoc();
  ~CZephonDoc() override;

  // The program-wide services the document uses; null leaves the document
  // without calculation, without a palette chunk, or without a view. None is
  // owned; each must outlive the documents that use it.
  static void SetCalcPool(engine::CalcThreadPool* pool);
  static void SetSharedPalette(Palette* palette);
  void SetViewHooks(DocumentViewHooks* hooks);
  // The picture; owned by the view. Until a view gives one, the document
  // paints into a bitmap of its own.
  void SetDisplayBitmap(framework::AbstractBitmap* bitmap);
  framework::AbstractBitmap* DisplayBitmap() const { return displayBitmap_; }

  // The document a new one starts from: the active view's.
  static void SetActiveDocumentSource(std::function<CZephonDoc*()> source);
  // Picks the entry of a parameter file to open (path, its entries); nothing
  // cancels the open. Null restores the "Select Parameter Set" dialog.
  using ParEntryChooser = std::function<std::optional<ParEntry>(
      const std::string& path, const std::vector<ParEntry>& entries)>;
  static void SetParEntryChooser(ParEntryChooser chooser);

  // A plain new document, and an open without a hand-over.
  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string& path) override;
  bool NewDocument(NewDocumentKind kind) override;
  bool OpenDocument(const std::string& path, double zoomChange) override;
  bool OpenHandedOver(const std::string& path, double zoomChange,
                      const std::string& movieName) override;
  // A parameter file's entry: "path - entry".
  std::string OpenedTitle() const override { return openedTitle_; }
  bool OnSaveDocument(const std::string& path) override;
  // Writes the document to path as a file of its own, a find say: the
  // document keeps its file, its source and its unsaved changes. The copy
  // goes in only where nothing is, so a file that appeared at path since the
  // caller looked stays. False after telling the user why it failed.
  bool SaveCopy(const std::string& path);
  // Only over one of our documents; a document read from any other file asks
  // for a name, proposing the source's name with ".kv".
  bool MaySaveOverItsFile() const override;
  std::string ChooseSavePath() override;

  // The document block: "PROJ", "Comm" when there is a comment, "CALC",
  // "PLTT", "KVPL", "ITRS".
  bool WriteChunks(framework::MemIOFile* file, bool withIterationData);
  // Reads a document block from the stream's position; *seconds gets the
  // calculation time it holds. False when it is not a document block (the
  // formula is then the default one).
  bool ReadChunks(framework::AbstractFile* stream, double* seconds);
  bool ReadZoomMovieFile(const std::string& path);

  // The default location; a new window takes the show-location flag of the
  // active one and, when neither frame is maximised or minimised, its size.
  void MatchActiveWindowSize();

  void RestartCalculation(bool resume, double scale);
  void StopCalculation();
  void UpdatePrecision(bool adjustLimit);
  bool SetGridSize(int width, int height);
  void SyncGridSize();
  void ResetLocation();
  void ChangeZoomCount(double power, bool adjustLimit, bool aboutCentre);
  // The picture changes below take display-bitmap pixels; the grid may be
  // finer or coarser than the bitmap.
  void ZoomRect(int x0, int y0, int x1, int y1, double factor, bool adjustLimit);
  // A move by pixels; the cells the grid and the location moved by.
  QPoint Scroll(int dx, int dy);
  void ScrollCells(int cx, int cy);
  void ZoomAtPoint(int x, int y, double factor);
  // clear: the picture goes black and is calculated afresh. Otherwise it
  // stays, counting as the picture of the new centre unless recalculate
  // asks for it to be calculated over.
  void SetCentre(const engine::FixedNumber& x, const engine::FixedNumber& y, bool clear,
                 bool recalculate = false);
  bool SetJuliaSeed(const engine::FixedNumber& x, const engine::FixedNumber& y);
  void TogglePause();
  // A new colour mapping from the mapping dialog.
  void OnColoursChanged(const engine::ColourMapParams& mapping);
  bool IsPaused() const { return paused_; }

  bool CanUndo() const;
  bool CanRedo() const;
  std::string UndoLabel() const;
  std::string RedoLabel() const;
  void OnEditUndo();
  void OnEditRedo();

  const std::string& Comment() const { return comment_; }
  // Keeps at most kMaxCommentLength bytes, cut between characters.
  void SetComment(const std::string& text);
  // "&Image Comments": edits the comment in its dialog; Cancel keeps it.
  void EditComment();
  // After a change that Save would write and Undo cannot take back (the
  // comment, the formula's settings, the iteration limit, the colour
  // mapping, antialiasing): the document stays modified until it is saved,
  // whatever the undo position. Edges counts as a change only while it
  // differs from the saved state.
  void NoteUnsavedChange();
  // Modified while the undo position is not the saved one or a change that
  // Undo cannot take back is not saved.
  void UpdateModifiedFlag();
  // What a save or an open leaves: the present state is the saved one.
  void MarkSaved();
  // "&Copy": the picture onto the clipboard, or a message saying it failed.
  void OnEditCopy();
  // Whether "Make &Zoom Movie..." may start here: zoomed in at least about
  // once, the centre within -3..3 both ways, and no movie window open.
  bool CanMakeZoomMovie() const;

  engine::FractalLocation& Location() { return location_; }
  engine::IterDataHolder& Grids() { return grids_; }
  engine::IterDataBase* Grid() const { return grids_.Current(); }
  engine::Calculator& GetCalculator() { return *calculator_; }
  engine::HomeWork& GetHomeWork() { return *homework_; }
  bool IsReady() const { return ready_; }
  bool ShowsLocation() const { return showLocation_; }
  // Sets whether the windows draw the other documents' locations; the
  // caller repaints.
  void SetShowLocation(bool show) { showLocation_ = show; }
  bool ShowsCoordinateGrid() const { return coordinateGrid_; }
  // Cleared while Edges repaints: the view then draws no overlays.
  bool OverlaysAllowed() const { return overlaysAllowed_; }
  bool CanToggleEdges() const;
  void OnToggleEdges();
  bool IsCalculating() const { return calculating_; }
  bool IsTrueColour() const { return trueColour_; }
  void SetTrueColour(bool on) { trueColour_ = on; }
  DocumentSource Source() const { return source_; }

 private:
  // The document to path; when it becomes the document's file, the document
  // counts as saved and as one of ours, otherwise it goes in only where
  // nothing is.
  bool WriteDocumentFile(const std::string& path, bool becomesItsFile);
  // Whether Save may put the present picture over the one path holds: yes
  // unless it is the document's own file and the picture got smaller, when
  // the user is asked.
  bool MayShrinkItsPicture(const std::string& path) const;
  // Reads the legacy location file, the zoom movie or the bitmap at path;
  // false when none of them accepts it.
  void StartFrom(CZephonDoc& source, NewDocumentKind kind);
  // Grid cell of a display-bitmap pixel.
  int CellX(int x) const;
  int CellY(int y) const;
  // *explained: the reader has said why the file could not be opened.
  bool ReadAnyFile(const std::string& path, bool* bitmapLoaded, double* seconds, bool* explained);
  bool ReadBitmapFile(const std::string& path, bool* read, double* seconds, bool* explained);
  // The entry of a parameter file the user picks, on the classic formula.
  bool ImportParameterEntry(const std::string& path, bool* explained);
  // Asks the first view to refresh its tool windows once the present
  // change is through (a posted kUwmRefreshToolWindows).
  void PostRefreshToolWindows();
  // Binds the Julia-seed window to the first view and this document and
  // shows it.
  void OpenJuliaSeedWindow();
  // A Julia set's seed came back with an undo or redo: a kJuliaSeed notice.
  void NoticeRestoredSeed();
  // After Undo or Redo swapped a step in: calculates and shows it from scratch.
  void ShowRestoredStep();

  bool calculating_ = false;
  bool paused_ = false;
  bool trueColour_ = false;
  bool ready_ = false;
  bool showLocation_ = false;
  bool coordinateGrid_ = false;
  bool overlaysAllowed_ = true;
  bool unsavedChange_ = false;  // see NoteUnsavedChange
  bool savedEdges_ = false;     // the Edges mode of the saved state
  // The size of the picture in the document's own file, as read or last
  // written; empty while it has none.
  QSize filePicture_;
  std::string comment_;
  std::string precisionText_;
  engine::FractalLocation location_;
  engine::IterDataHolder grids_;
  std::unique_ptr<engine::Calculator> calculator_;
  std::unique_ptr<engine::HomeWork> homework_;
  framework::Bitmap ownBitmap_;
  framework::AbstractBitmap* displayBitmap_ = &ownBitmap_;
  // Takes the workers' reports while no view does.
  class SilentSink : public engine::ViewSink {
   public:
    void invalidate(const framework::PixelRect&, bool) override {}
    void postCalculationDone() override {}
    void updateNow() override {}
  };
  SilentSink silentSink_;
  DocumentViewHooks defaultHooks_;
  DocumentViewHooks* hooks_ = &defaultHooks_;
  DocumentSource source_ = DocumentSource::kNone;
  // The file read last held a location that says nothing sound (damaged,
  // missing, or outside what the numbers hold); the default frame stands in.
  bool locationDamaged_ = false;
  std::string openedTitle_;
  // The file name of the movie the player handed this document over from;
  // empty for every other document.
  std::string handedOverMovie_;
};

}  // namespace app
