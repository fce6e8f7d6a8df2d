#include "app/CZephonDoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include "app/AppEvents.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/ImageComments.h"
#include "app/Palette.h"
#include "app/SaveBitmapOnly.h"
#include "app/ToolWindows.h"
#include "app/tools/ParameterFile.h"
#include "app/tools/SelectFromPar.h"
#include "app/view/ViewLogic.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataImp.h"
#include "framework/BmpFile.h"
#include "framework/ChunkList.h"
#include "framework/FileHelpers.h"
#include "framework/MemIOFile.h"
#include "framework/ReadableNumbers.h"
#include "framework/SettingsKeys.h"
#include "framework/StreamIOFile.h"
#include "framework/ui/CommandIds.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/View.h"
#include "platform/FileSystem.h"

namespace app {

using framework::Chunk;
using framework::ChunkList;
using framework::MakeTag;

namespace {

constexpr uint32_t kDocumentRootTag = MakeTag("MAND");
constexpr uint32_t kProjectTag = MakeTag("PROJ");
constexpr uint32_t kCommentTag = MakeTag("Comm");
constexpr uint32_t kZoomMovieTag = MakeTag("ZOOM");
constexpr int32_t kProjectVersion = 1;
constexpr double kMaxSeconds = 1e10;

engine::CalcThreadPool* calcPool = nullptr;
Palette* sharedPalette = nullptr;
std::function<CZephonDoc*()> activeDocument;
CZephonDoc::ParEntryChooser parEntryChooser;
constexpr int kMaxIterationLimit = 500000000;

std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

bool IsParameterFile(const std::string& path) {
  std::string extension = Extension(path);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".par";
}

// Skips count four-byte words; a negative count or one past the end makes the
// stream bad.
bool SkipWords(framework::AbstractFile& file, int32_t count) {
  if (count < 0) return false;
  const int64_t bytes = int64_t(count) * 4;
  if (bytes > file.GetRemaining()) return false;
  return file.Seek(bytes, framework::AbstractFile::kFromCurrent);
}

}  // namespace

void CZephonDoc::SetCalcPool(engine::CalcThreadPool* pool) {
  calcPool = pool;
}
void CZephonDoc::SetSharedPalette(Palette* palette) {
  sharedPalette = palette;
}
void CZephonDoc::SetActiveDocumentSource(std::function<CZephonDoc*()> source) {
  activeDocument = std::move(source);
}
void CZephonDoc::SetParEntryChooser(ParEntryChooser chooser) {
  parEntryChooser = std::move(chooser);
}

CZephonDoc::CZephonDoc()
    : calculator_(TakeHandedOverCalculator()), homework_(std::make_unique<engine::HomeWork>()) {
  // The chooser's formula, bound already; without one the default formula.
  if (!calculator_) {
    calculator_ = std::make_unique<engine::Calculator>();
    calculator_->SelectDefault();
  }
  const engine::PluginInfo& info = *calculator_->info;
  const int startIterations =
      info.IsBound() ? info.modeSettings[info.mode & 1].startIterations : kDefaultStartIterations;
  grids_.Create(startIterations);
  homework_->calculator = calculator_.get();
  homework_->location = &location_;
  homework_->gridHolder = &grids_;
  homework_->displayBitmap = displayBitmap_;
  homework_->view = &silentSink_;
  SetGridSize(1, 1);
  OnCommand(+Cmd::kEditUndo, [this] { OnEditUndo(); });
  OnCommand(+Cmd::kEditRedo, [this] { OnEditRedo(); });
  OnCommand(+Cmd::kEdges, [this] { OnToggleEdges(); });
  OnUpdate(+Cmd::kEdges, [this](framework::ui::CommandState& state) {
    state.Enable(CanToggleEdges());
    state.SetCheck(Grid()->IsEdges() ? 1 : 0);
  });
  OnCommand(+Cmd::kShowLocation, [this] {
    showLocation_ = !showLocation_;
    hooks_->RepaintFirstView();
  });
  OnUpdate(+Cmd::kShowLocation,
           [this](framework::ui::CommandState& state) { state.SetCheck(showLocation_ ? 1 : 0); });
  OnCommand(+Cmd::kCoordinateGrid, [this] {
    coordinateGrid_ = !coordinateGrid_;
    if (coordinateGrid_) hooks_->BuildCoordinateGrid();
    hooks_->UpdateAllViews();
  });
  OnUpdate(+Cmd::kCoordinateGrid,
           [this](framework::ui::CommandState& state) { state.SetCheck(coordinateGrid_ ? 1 : 0); });
  OnCommand(+Cmd::kEditCopy, [this] { OnEditCopy(); });
  OnCommand(+Cmd::kImageComments, [this] { EditComment(); });
  OnUpdate(+Cmd::kMakeZoomMovie,
           [this](framework::ui::CommandState& state) { state.Enable(CanMakeZoomMovie()); });
  OnUpdate(+Cmd::kEditUndo, [this](framework::ui::CommandState& state) {
    state.Enable(CanUndo());
    state.textSet = true;
    state.text = CanUndo() ? "&Undo " + UndoLabel() + "\tCtrl+Z" : "&Undo\tCtrl+Z";
  });
  OnUpdate(+Cmd::kEditRedo, [this](framework::ui::CommandState& state) {
    state.Enable(CanRedo());
    state.textSet = true;
    state.text = CanRedo() ? "&Redo " + RedoLabel() + "\tCtrl+Shift+Z" : "&Redo\tCtrl+Shift+Z";
  });
}

CZephonDoc::~CZephonDoc() {
  StopCalculation();
}

void CZephonDoc::SetViewHooks(DocumentViewHooks* hooks) {
  StopCalculation();
  hooks_ = hooks ? hooks : &defaultHooks_;
  engine::ViewSink* sink = hooks_->Sink();
  homework_->view = sink ? sink : &silentSink_;
}

void CZephonDoc::SetDisplayBitmap(framework::AbstractBitmap* bitmap) {
  StopCalculation();
  displayBitmap_ = bitmap ? bitmap : &ownBitmap_;
  homework_->displayBitmap = displayBitmap_;
}

void CZephonDoc::SetComment(const std::string& text) {
  comment_ = CutAtCharacterBoundary(text, kMaxCommentLength);
}

void CZephonDoc::EditComment() {
  QWidget* parent = GetViews().empty() ? nullptr : GetViews().front();
  ImageComments dialog(parent, comment_);
  dialog.DoModal();
  // After Cancel the dialog still holds the copy it was given.
  const std::string before = comment_;
  SetComment(dialog.GetText());
  if (comment_ != before) NoteUnsavedChange();
}

void CZephonDoc::NoteUnsavedChange() {
  unsavedChange_ = true;
  UpdateModifiedFlag();
}

void CZephonDoc::UpdateModifiedFlag() {
  SetModifiedFlag(unsavedChange_ || !location_.IsAtSaved());
}

void CZephonDoc::MarkSaved() {
  location_.MarkSaved();
  unsavedChange_ = false;
  SetModifiedFlag(false);
}

void CZephonDoc::OnEditCopy() {
  // The workers may go on painting meanwhile: the copy is the picture as it
  // stands.
  if (!CopyBitmapToClipboard(*displayBitmap_, &Grid()->PaintLock()))
    framework::ui::ShowMessage("Copying to the clipboard failed.");
}

bool CZephonDoc::CanMakeZoomMovie() const {
  if (location_.zoomCount < 0.999 || Tools().ZoomMovieWindowOpen()) return false;
  engine::FixedNumber x, y;
  location_.GetCentre(&x, &y);
  const double cx = x.ToDouble(), cy = y.ToDouble();
  return cx >= -3.0 && cx <= 3.0 && cy >= -3.0 && cy <= 3.0;
}

void CZephonDoc::PostRefreshToolWindows() {
  if (GetViews().empty()) return;
  QCoreApplication::postEvent(GetViews().front(), new QEvent(kUwmRefreshToolWindows));
}

void CZephonDoc::OpenJuliaSeedWindow() {
  CZephonView* view = hooks_->FirstView();
  if (!view) return;
  ToolWindows& tools = Tools();
  tools.JuliaSeedBind(view, this);
  if (tools.JuliaSeedWindowExists()) tools.JuliaSeedRefresh();
  tools.JuliaSeedOpen();
}

void CZephonDoc::RefreshJuliaSeedWindow() {
  ToolWindows& tools = Tools();
  if ((calculator_->info->mode & 1) && tools.JuliaSeedWindowExists() && tools.JuliaSeedBoundView())
    tools.JuliaSeedRefresh();
}

void CZephonDoc::MatchActiveWindowSize() {
  ResetLocation();
  CZephonDoc* active = activeDocument ? activeDocument() : nullptr;
  if (!active) return;
  showLocation_ = active->showLocation_;
  int width = 0, height = 0;
  if (!active->hooks_->GetFrameSize(&width, &height)) return;
  if (active->hooks_->IsFrameMaximisedOrMinimised() || hooks_->IsFrameMaximisedOrMinimised())
    return;
  hooks_->SetFrameSize(width, height);
}

void CZephonDoc::StopCalculation() {
  if (!calculating_) return;
  if (calcPool) calcPool->StopHomeWork(homework_.get());
  calculating_ = false;
}

void CZephonDoc::UpdatePrecision(bool adjustLimit) {
  const int bits = location_.precisionBits;
  Grid()->SetPrecision(bits, calculator_->info->extraBits, calculator_->UsesFixedPoint(bits),
                       adjustLimit);
}

bool CZephonDoc::SetGridSize(int width, int height) {
  const bool changed = Grid()->Resize(width, height);
  SyncGridSize();
  UpdatePrecision(true);
  return changed;
}

void CZephonDoc::SyncGridSize() {
  const engine::IterDataBase* grid = Grid();
  const int width = grid->Width();
  const int height = grid->Height();
  if (width == location_.gridWidth && height == location_.gridHeight) return;
  location_.FoldOffsets();
  location_.SetGridSize(width, height);
  location_.ComputeSteps();
  location_.FindSymmetryLines();
}

void CZephonDoc::ResetLocation() {
  Grid()->Reset();
  location_.SetDefault();
  UpdatePrecision(true);
}

void CZephonDoc::ChangeZoomCount(double power, bool adjustLimit, bool aboutCentre) {
  location_.ChangeZoomCount(power, !aboutCentre);
  Grid()->OnZoomCountChanged(power);
  UpdatePrecision(adjustLimit);
}

void CZephonDoc::RestartCalculation(bool resume, double scale) {
  if (ready_ && displayBitmap_->IsValid() && !calculating_ && Grid() && !Grid()->IsComplete()) {
    SyncGridSize();
    if (paused_) {
      if (!resume) homework_->SetElapsedPaused(0.0);
    } else {
      std::string text = calculator_->DescribePrecision(location_);
      if (text != precisionText_) {
        Grid()->ResetCells();
        precisionText_ = std::move(text);
      }
      const engine::PluginInfo& info = *calculator_->info;
      Grid()->SetSymmetry(info.reflectTypes[info.mode & 1], location_.symmetryRow,
                          location_.symmetryColumn, displayBitmap_);
      if (calcPool) {
        // With several workers the grid repaints on demand.
        engine::IterDataBase* const grids[] = {grids_.ShortGrid(), grids_.IntGrid()};
        for (engine::IterDataBase* grid : grids) {
          if (grid) grid->SetWorkerCount(calcPool->ThreadCount());
        }
        calcPool->AssignHomeWork(homework_.get(), resume, scale);
        calculating_ = true;
      }
    }
  }
  UpdateModifiedFlag();
  if (activeDocument && activeDocument() == this) hooks_->ShowZoomCount(location_.zoomCount);
}

void CZephonDoc::StartFrom(CZephonDoc& source, NewDocumentKind kind) {
  Grid()->CopySettingsFrom(*source.Grid());
  SyncGridSize();
  MatchActiveWindowSize();
  if (kind != NewDocumentKind::kNew) {
    const engine::PluginInfo& theirs = *source.calculator_->info;
    engine::PluginInfo& ours = *calculator_->info;
    if (!ours.LoadByLabel(theirs.pluginName.c_str(), theirs.label.c_str(), theirs.settingsBlock,
                          theirs.settingsLength)) {
      calculator_->SelectDefault();
    }
    ours.mode = theirs.mode;
    ours.extraBits = theirs.extraBits;
    ours.overflowPoint = theirs.overflowPoint;
  }
  if (kind == NewDocumentKind::kDuplicate || kind == NewDocumentKind::kDuplicateAsJulia) {
    paused_ = source.paused_;
    location_.CopyFrom(source.location_);
    UpdatePrecision(true);
    const engine::IterDataBase* theirGrid = source.Grid();
    const int limit = std::clamp(theirGrid->EffectiveLimit(), 0, kMaxIterationLimit);
    engine::SetMaxIterationsAndRecolour(limit, displayBitmap_, Grid(), false);
    engine::PluginInfo& ours = *calculator_->info;
    if (kind == NewDocumentKind::kDuplicateAsJulia && ours.HasJulia()) ours.mode ^= 1;
  }
  // Other kinds keep the flag MatchActiveWindowSize took from the source.
  if (kind == NewDocumentKind::kViewLocation) showLocation_ = true;
  if (calculator_->info->mode & 1) {
    engine::FixedNumber x, y;
    if (source.calculator_->info->mode & 1) {
      x = source.location_.juliaX;
      y = source.location_.juliaY;
    } else {
      source.location_.GetCentre(&x, &y);
    }
    location_.SetJuliaSeed(&x, &y, false);
  }
  UpdatePrecision(true);
  const engine::IterDataBase* theirGrid = source.Grid();
  const engine::IterDataBase* ourGrid = Grid();
  if (calculator_->info->mode == source.calculator_->info->mode &&
      calculator_->info->IsSame(*source.calculator_->info) && location_.SameAs(source.location_) &&
      ourGrid->EffectiveLimit() == theirGrid->EffectiveLimit() &&
      ourGrid->Width() == theirGrid->Width() && ourGrid->Height() == theirGrid->Height()) {
    // The duplicate shows the picture at once while its own grid is
    // calculated over it.
    Grid()->CopySettingsFrom(*source.Grid());
    if (source.displayBitmap_->IsValid()) {
      // The source may still be calculating: its workers paint under this.
      std::unique_lock hold(source.Grid()->PaintLock());
      source.displayBitmap_->CopyTo(displayBitmap_);
    }
    homework_->SetElapsedPaused(source.homework_->GetElapsed());
  }
}

bool CZephonDoc::OnNewDocument() {
  return NewDocument(NewDocumentKind::kNew);
}

bool CZephonDoc::NewDocument(NewDocumentKind kind) {
  if (!framework::ui::Document::OnNewDocument()) return false;
  homework_->SetElapsedPaused(0.0);
  CZephonDoc* source = activeDocument ? activeDocument() : nullptr;
  if (source && source != this) {
    StartFrom(*source, kind);
  } else {
    MatchActiveWindowSize();
  }
  const engine::PluginInfo& info = *calculator_->info;
  if ((info.mode & 1) && location_.juliaX.ToDouble() == 0.0 && location_.juliaY.ToDouble() == 0.0) {
    engine::FixedNumber x, y;
    x.FromDouble(-0.732);
    y.FromDouble(0.241);
    location_.SetJuliaSeed(&x, &y, false);
  }
  precisionText_ = calculator_->DescribePrecision(location_);
  ready_ = true;
  RestartCalculation(true, 1.0);
  if (info.mode & 1) OpenJuliaSeedWindow();
  return true;
}

// ---------------------------------------------------------------------------
// Changes of location

int CZephonDoc::CellX(int x) const {
  const engine::IterDataBase* grid = Grid();
  const int width = std::max(displayBitmap_->width, 1);
  return int(int64_t(x) * grid->Width() / width);
}

int CZephonDoc::CellY(int y) const {
  const engine::IterDataBase* grid = Grid();
  const int height = std::max(displayBitmap_->height, 1);
  return int(int64_t(y) * grid->Height() / height);
}

void CZephonDoc::ZoomRect(int x0, int y0, int x1, int y1, double factor, bool adjustLimit) {
  const int a = CellX(x0), b = CellY(y0), c = CellX(x1), d = CellY(y1);
  location_.ZoomRect(a, b, c, d, factor);
  Grid()->ZoomReuse(a, b, c, d, factor);
  UpdatePrecision(adjustLimit);
}

QPoint CZephonDoc::Scroll(int dx, int dy) {
  // A move smaller than a cell still moves the picture by one.
  int cx = CellX(dx);
  int cy = CellY(dy);
  if (cx == 0 && dx != 0) cx = dx > 0 ? 1 : -1;
  if (cy == 0 && dy != 0) cy = dy > 0 ? 1 : -1;
  ScrollCells(cx, cy);
  return QPoint(cx, cy);
}

void CZephonDoc::ScrollCells(int cx, int cy) {
  Grid()->Scroll(cx, cy, 0);
  location_.Scroll(cx, cy);
}

void CZephonDoc::ZoomAtPoint(int x, int y, double factor) {
  const int cx = CellX(x), cy = CellY(y);
  Grid()->OnZoomAbout(cx, cy, factor);
  location_.ZoomRect(cx, cy, cx, cy, factor);
  UpdatePrecision(true);
}

void CZephonDoc::SetCentre(const engine::FixedNumber& x, const engine::FixedNumber& y, bool clear,
                           bool recalculate) {
  StopCalculation();
  if (!location_.SetCentre(x, y)) {
    RestartCalculation(true, 1.0);
    return;
  }
  Grid()->ResetCells();
  UpdatePrecision(true);
  if (clear) {
    if (displayBitmap_->IsValid()) displayBitmap_->Clear();
    hooks_->UpdateAllViews();
  } else if (!recalculate) {
    Grid()->MarkComplete();
  }
  RestartCalculation(false, 1.0);
  PostRefreshToolWindows();
}

bool CZephonDoc::SetJuliaSeed(const engine::FixedNumber& x, const engine::FixedNumber& y) {
  StopCalculation();
  if (!ready_) return false;
  const bool changed = location_.SetJuliaSeed(&x, &y, true);
  if (changed) Grid()->ResetWork();
  RestartCalculation(false, 1.0);
  return changed;
}

bool CZephonDoc::CanToggleEdges() const {
  const engine::IterDataBase* grid = Grid();
  return !grid->VirtualScreen() && grid->GetAntialias() == 1;
}

void CZephonDoc::OnToggleEdges() {
  // A stale shortcut may ask while the grid cannot show edges.
  if (!CanToggleEdges()) return;
  StopCalculation();
  // A picture opened from a file saved without its cells is complete with no
  // cell to paint from. Painted from them it would turn black; the cells are
  // calculated again instead, over the picture shown and at the limit it was
  // made with (a reset would drop the limit back to the formula's start).
  const bool withoutCells = Grid()->IsFinished() && !Grid()->HasFirstCell();
  overlaysAllowed_ = false;
  Grid()->ToggleEdges(withoutCells ? nullptr : displayBitmap_, hooks_->Sink());
  overlaysAllowed_ = true;
  if (withoutCells) Grid()->Clear();
  // Saved with the document, and not on the undo path.
  NoteUnsavedChange();
  RestartCalculation(true, 1.0);
}

void CZephonDoc::OnColoursChanged(const engine::ColourMapParams& mapping) {
  StopCalculation();
  const bool changed = Grid()->SetColourMapping(mapping, displayBitmap_);
  if (changed) NoteUnsavedChange();
  if (!Grid()->IsFinished()) {
    RestartCalculation(true, 1.0);
  } else if (changed) {
    hooks_->RepaintFirstView();
  }
}

void CZephonDoc::TogglePause() {
  paused_ = !paused_;
  if (paused_) {
    StopCalculation();
  } else {
    RestartCalculation(true, 1.0);
  }
}

// ---------------------------------------------------------------------------
// Undo and redo

bool CZephonDoc::CanUndo() const {
  return location_.CanUndo();
}
bool CZephonDoc::CanRedo() const {
  return location_.CanRedo();
}

std::string CZephonDoc::UndoLabel() const {
  const char* label = location_.UndoLabel();
  return label ? label : "";
}

std::string CZephonDoc::RedoLabel() const {
  const char* label = location_.RedoLabel();
  return label ? label : "";
}

void CZephonDoc::ShowRestoredStep() {
  // The restored location shares no cells with the picture shown.
  UpdatePrecision(true);
  Grid()->Clear();
  if (displayBitmap_->IsValid()) displayBitmap_->Clear();
  hooks_->UpdateAllViews();
  RestartCalculation(false, 1.0);
  PostRefreshToolWindows();
  RefreshJuliaSeedWindow();
}

void CZephonDoc::OnEditUndo() {
  // A stale shortcut may still ask after the last step is gone.
  if (!CanUndo()) return;
  StopCalculation();
  location_.StepBack();
  ShowRestoredStep();
}

void CZephonDoc::OnEditRedo() {
  if (!CanRedo()) return;
  StopCalculation();
  location_.StepForward();
  ShowRestoredStep();
}

// ---------------------------------------------------------------------------
// Files

bool CZephonDoc::WriteChunks(framework::MemIOFile* file, bool withIterationData) {
  ChunkList list(file, kDocumentRootTag, false);
  Chunk* project = list.AddChunk(kProjectTag);
  if (!project) return false;
  const int32_t version = kProjectVersion;
  const double seconds = homework_->GetElapsed();
  project->Write(&version, sizeof version);
  project->Write(&seconds, sizeof seconds);
  if (!comment_.empty()) {
    Chunk* comment = list.AddChunk(kCommentTag);
    if (!comment) return false;
    comment->Write(comment_.c_str(), comment_.size() + 1);
  }
  calculator_->info->WriteCalcChunk(list);
  if (sharedPalette) sharedPalette->WritePaletteChunk(&list);
  location_.WriteChunk(list);
  Grid()->WriteChunk(&list, withIterationData);
  return list.Write(kDocumentRootTag);
}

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
    if (project->chunkError == Chunk::kNoError && version != kProjectVersion) {
      project->chunkError = Chunk::kBadValue;
    }
    if (!(value >= 0.0 && value <= kMaxSeconds)) project->chunkError = Chunk::kBadValue;
    if (project->chunkError == Chunk::kNoError) *seconds = value;
  }
  if (Chunk* comment = list.FindChunk(kCommentTag)) {
    const char* text = reinterpret_cast<const char*>(comment->buffer);
    const size_t length = comment->buffer ? strnlen(text, size_t(comment->size)) : 0;
    SetComment(std::string(text ? text : "", length));
  }
  calculator_->info->ReadCalcChunk(list);
  if (sharedPalette) sharedPalette->ReadPaletteChunk(&list, false);
  locationDamaged_ = !location_.ReadChunk(list);
  UpdatePrecision(true);
  engine::ReadIterationChunk(&list, Grid());
  // The stored cells and limit belong to a place the file no longer says:
  // the default frame starts afresh, as a new document's does.
  if (locationDamaged_) ResetLocation();
  if (Grid()->GetAntialias() > 1) hooks_->SetBitmapDepth();
  return true;
}

bool CZephonDoc::ReadZoomMovieFile(const std::string& path) {
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  if (file.error) return false;
  int32_t head[5] = {};
  if (!file.Read(head, sizeof head) || uint32_t(head[0]) != kZoomMovieTag) return false;
  const int32_t frames = head[1];
  const int32_t anchors = head[4];
  double doubles[4];
  int32_t blockLength = 0;
  if (!SkipWords(file, anchors) || !SkipWords(file, frames) ||
      !file.Read(doubles, sizeof doubles) || !file.Read(&blockLength, sizeof blockLength)) {
    return false;
  }
  double seconds = 0.0;
  return ReadChunks(&file, &seconds);
}

bool CZephonDoc::ReadBitmapFile(const std::string& path, bool* read, double* seconds,
                                bool* explained) {
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  if (file.error) return false;
  // A few bytes of run-length data may claim any picture: its size is
  // checked before anything is allocated for it.
  int64_t width = 0, height = 0;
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
  if (!file.Seek(0, framework::AbstractFile::kFromStart)) return false;
  framework::Bitmap picture;
  std::vector<uint8_t> block;
  if (!framework::ReadBmpStream(&file, &picture, &block)) return false;
  *read = true;
  trueColour_ = picture.bytesPerPixel > 1;
  hooks_->SetViewClientSize(picture.width, picture.height);
  int clientWidth = picture.width;
  int clientHeight = picture.height;
  const bool hasView = hooks_->GetCalcClientSize(&clientWidth, &clientHeight);
  // The grid takes the picture's size before the location and the iteration
  // limit are read for it: the limit follows the depth from here on, and
  // read on a grid of another size it would be rebased at another depth. A
  // view that later gets this size keeps the grid as it is.
  SetGridSize(picture.width, picture.height);
  const int bytesPerPixel = trueColour_ ? 4 : 1;
  bool ok = true;
  source_ = DocumentSource::kPicture;
  if (!block.empty()) {
    framework::MemIOFile memory(block.data(), block.size());
    if (ReadChunks(&memory, seconds)) source_ = DocumentSource::kDocument;
  } else {
    calculator_->SelectDefault();
  }
  if (hasView && (clientWidth != picture.width || clientHeight != picture.height)) {
    Grid()->SetVirtualScreen(true, picture.width, picture.height, clientWidth, clientHeight);
  } else {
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
  double zoomChange = 0.0;
  location_.SetRealFromText(reading.place.centreX, zoomChange);
  location_.SetImaginaryFromText(reading.place.centreY, zoomChange);
  const engine::PluginInfo& info = *calculator_->info;
  const double maxZoomCount = info.modeSettings[info.mode & 1].maxZoomCount;
  const double zoomCount = std::clamp(reading.place.zoomCount, kMinZoomCount, maxZoomCount);
  ChangeZoomCount(zoomCount - location_.zoomCount, true, true);
  UpdatePrecision(false);
  if (reading.place.maxIterations) {
    engine::SetMaxIterationsAndRecolour(
        std::clamp(*reading.place.maxIterations, 0, kMaxIterationLimit), displayBitmap_, Grid(),
        false);
  }
  openedTitle_ = path + " - " + entry->name;
  source_ = DocumentSource::kParameterFile;
  return true;
}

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
  locationDamaged_ = located && !location_.IsUsable();
  if (locationDamaged_) location_.SetDefault();
  UpdatePrecision(true);
  calculator_->SelectDefault();
  source_ = DocumentSource::kLocationFile;
  return located;
}

bool CZephonDoc::OnOpenDocument(const std::string& path) {
  return OpenDocument(path, 0.0);
}

bool CZephonDoc::OpenDocument(const std::string& path, double zoomChange) {
  openedTitle_.clear();
  // A file we cannot read is not corrupt, and a folder is not missing: the
  // message names what stands in the way.
  if (const int problem = platform::RegularFileReadError(path)) {
    framework::ui::ShowMessage("Couldn't load file '" + path + "'\n" +
                               framework::DescribeFileError(problem, false));
    return false;
  }
  StopCalculation();
  MatchActiveWindowSize();
  if (auto key = framework::CreateSettingsKey("VariousSettings")) {
    framework::WriteSettingDouble(key.get(), "ZoomMagic", 0.0);
    framework::WriteSettingText(key.get(), "ZoomName", "");
  }
  bool bitmapLoaded = false;
  double seconds = 0.0;
  bool explained = false;
  const bool success = ReadAnyFile(path, &bitmapLoaded, &seconds, &explained);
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
  homework_->SetElapsedPaused(seconds);
  SyncGridSize();
  if (!bitmapLoaded) Grid()->Clear();
  if (source_ == DocumentSource::kZoomMovie && zoomChange != 0.0 && std::isfinite(zoomChange)) {
    ChangeZoomCount(zoomChange, true, true);
    RestartCalculation(false, 1.0);
  } else {
    precisionText_ = calculator_->DescribePrecision(location_);
    RestartCalculation(true, 1.0);
  }
  return true;
}

bool CZephonDoc::OnSaveDocument(const std::string& path) {
  framework::MemIOFile block;
  StopCalculation();
  bool saved = WriteChunks(&block, true) && !block.error;
  int systemError = 0;
  if (saved) {
    saved = framework::SaveBmpFile(path.c_str(), displayBitmap_, block.GetBuffer(),
                                   size_t(block.GetSize()), true, &systemError);
  }
  if (saved) {
    MarkSaved();
    source_ = DocumentSource::kDocument;
  }
  RestartCalculation(true, 1.0);
  if (!saved) {
    std::string text = "Error saving fractal to file '" + path + "'";
    if (systemError != 0) text += "\n" + framework::DescribeFileError(systemError, true);
    framework::ui::ShowMessage(text);
    return false;
  }
  return true;
}

bool CZephonDoc::MaySaveOverItsFile() const {
  return source_ == DocumentSource::kNone || source_ == DocumentSource::kDocument;
}

std::string CZephonDoc::ChooseSavePath() {
  framework::ui::FileDialogRequest request;
  request.open = false;
  std::string name = GetPathName();
  if (name.empty()) {
    name = "Untitled";
  } else if (!MaySaveOverItsFile()) {
    const std::string extension = Extension(name);
    name = name.substr(0, name.size() - extension.size()) + ".kv";
  }
  request.fileName = name;
  request.defaultExtension = "kv";
  request.flags = framework::ui::kOverwritePrompt;
  request.filter = "Kel Vane Files (*.kv;*.kvz)|*.kv;*.kvz|All Files (*.*)|*.*||";
  return framework::ui::RunFileDialog(framework::ui::DefaultFileDialogs(), request)
      .value_or(std::string());
}

}  // namespace app
