/*
 * Writes a zoom movie frame by frame while the view calculates the pictures. Start takes the
 * present centre as target, writes the file's opening records and zooms the document out; then
 * FrameDone takes each finished picture and Step zooms in by two, until Step returns false. Frames
 * go out one behind: a picture waits in heldFrame_ until the next is done or Finish runs. Finish
 * writes the last one, puts the location back and keeps or discards the file. The coordinates in
 * outerX to innerY link the steps: the zoom uses them, and the next frame's anchor record stores
 * them.
 */
#include "app/tools/ZoomMovieAction.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "engine/IterDataBase.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/FileHelpers.h"
#include "framework/MemIOFile.h"
#include "framework/ui/UserMessages.h"
#include "platform/FileSystem.h"

namespace app::tools {

namespace {

std::unique_ptr<framework::ReplacingFile> OpenMovieFile(const std::string& path) {
  return std::make_unique<framework::ReplacingFile>(path.c_str());
}

// Anything at the path counts, a folder as well as a file.
bool SomethingAt(const std::string& path) {
  return platform::EntryAt(path) != platform::EntryKind::kNothing;
}

template <class T>
bool WriteValue(framework::AbstractFile& file, T value) {
  // Writes the bytes as they lie in memory, so T must be a plain type whose layout and byte order
  // are those of the file.
  return file.Write(&value, sizeof value);
}

// A fixed-point number text with the given digits after the point, in no
// locale: the log is read by programs.
void AppendFixed(std::string& text, double value, int digits) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  // to_chars adds no terminating zero, so the end of the text is taken from its result.
  text.append(buffer, result.ptr);
}

// |a - b| along each axis is below half the larger part of a cell's step.
bool WithinHalfACell(const engine::FractalLocation& location, const engine::FixedNumber& x,
                     const engine::FixedNumber& y) {
  engine::FixedNumber cx, cy;
  location.GetCentre(&cx, &cy);
  engine::FixedNumber cell, part;
  // The cell's size is the sum of the absolute x and y parts of one column step, which also serves
  // a rotated picture: parts of 3 and -4 give 7.
  cell.CopyFrom(location.columnStepX);
  if (cell.Sign() < 0) cell.Negate();
  part.CopyFrom(location.columnStepY);
  if (part.Sign() < 0) part.Negate();
  cell.Add(part);
  for (auto [target, centre] : {std::pair{&x, &cx}, std::pair{&y, &cy}}) {
    engine::FixedNumber d;
    d.CopyFrom(*target).Subtract(*centre);
    if (d.Sign() < 0) d.Negate();
    // Doubling the distance avoids halving the cell and losing its last bit. The comparison is
    // strict, so a distance of exactly half a cell fails.
    d.ShiftLeft(1);
    if (!d.IsLess(cell)) return false;
  }
  return true;
}

}  // namespace

std::string ZoomMovieLogLine(int frameNumber, double seconds, const FrameStatistics& frame) {
  char number[16];
  // Right-aligned to four places, so 7 becomes "   7"; longer numbers simply take more room.
  std::snprintf(number, sizeof number, "%4d", frameNumber);
  std::string line = number;
  line += ", ";
  AppendFixed(line, seconds, 4);
  line += ", ";
  AppendFixed(line, frame.iterations, 0);
  line += ", " + std::to_string(frame.calculated) + ", " + std::to_string(frame.guessed) + ", " +
          frame.precision + "\n";
  return line;
}

bool LaunchMoviePlayer(const std::string& moviePath) {
  return LaunchMoviePlayerIn(QCoreApplication::applicationDirPath().toStdString(), moviePath);
}

bool LaunchMoviePlayerIn(const std::string& folder, const std::string& moviePath) {
  const QString player = QString::fromStdString(folder) + QStringLiteral("/reelplay");
  const QFileInfo info(player);
  // Tested before the launch so that a missing player gives a message and not a silent failure.
  if (!info.isFile() || !info.isExecutable()) {
    framework::ui::ShowMessage(
        "The zoom-movie player Reelplay is not installed: it was not found "
        "at '" +
        player.toStdString() + "'.");
    return false;
  }
  // The path travels as one argument of its own, so spaces in it need no quoting. Without a path
  // the player starts with no arguments.
  QStringList arguments;
  if (!moviePath.empty()) arguments << QString::fromStdString(moviePath);
  return QProcess::startDetached(player, arguments);
}

ZoomMovieAction::ZoomMovieAction() : openFile(OpenMovieFile), launchPlayer(LaunchMoviePlayer) {
  heldFrame_.SetPaletteMode(true);
  targetX_.SetZero();
  targetY_.SetZero();
}

ZoomMovieAction::~ZoomMovieAction() = default;

std::string ZoomMovieAction::ProgressText() const {
  const int start = startZoom();
  // Counted from 1: with start 2, last 6 and current 4 the text is "Frame 3 of 5".
  return "Frame " + std::to_string(currentFrame - start + 1) + " of " +
         std::to_string(lastFrame - start + 1);
}

double ZoomMovieAction::FractionDone() const {
  // Also keeps the division below from having a zero divisor. With frames 2 to 6, frame 4 gives
  // 0.5.
  if (currentFrame == kZoomMovieNotRunning || lastFrame == startFrame) return 0.0;
  return double(currentFrame - startFrame) / double(lastFrame - startFrame);
}

void ZoomMovieAction::PauseRenderClock(bool paused) {
  if (paused) {
    renderClock_.Pause();
  } else {
    renderClock_.Resume();
  }
}

// Ends a start that did not succeed: the files are discarded, and with running_ false a later
// Finish leaves the document alone.
void ZoomMovieAction::Fail() {
  lastFrame = 0;
  currentFrame = 0;
  startFrame = 0;
  running_ = false;
  Keep(false);
}

// Returns true only if the movie was to be kept and closed without error. The log follows the
// movie: it is discarded with it, but its own failure does not change the result. Both files are
// released either way, so a second call finds nothing and returns false.
bool ZoomMovieAction::Keep(bool keep) {
  bool kept = false;
  if (file_) {
    kept = keep && file_->Close();
    if (!kept) file_->Discard();
  }
  if (log_) {
    if (!kept || !log_->Close()) log_->Discard();
  }
  file_.reset();
  log_.reset();
  return kept;
}

bool ZoomMovieAction::Start(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* /*view*/) {
  framePending_ = false;
  writeFailed_ = false;
  engine::FractalLocation& location = doc.Location();
  const double zoom = location.zoomCount;
  // Rounds a fractional zoom count up but ignores a tiny excess: 5.2 gives 6, while 5.005 gives 5.
  lastFrame = int(zoom + 0.99);
  // Read before the document is zoomed out below, since that can move the centre; Finish restores
  // this point.
  location.GetCentre(&targetX_, &targetY_);
  startFrame = startZoom();
  renderClock_.SetElapsed(0);
  renderClock_.Resume();
  // The player refuses a movie of fewer than two frames.
  if (lastFrame - startFrame + 1 < 2) {
    framework::ui::ShowMessage(
        "A zoom movie needs at least two frames: zoom in at least once before making one.");
    Fail();
    return false;
  }
  if (!heldFrame_.Create(bitmap.width, bitmap.height, bitmap.bytesPerPixel)) {
    framework::ui::ShowMessage("Couldn't allocate temporary image.");
    Fail();
    return false;
  }
  // Must come before the opening, so that it tells what stood there earlier and not what this run
  // creates.
  replacing_ = SomethingAt(moviePath);
  file_ = openFile(moviePath);
  log_ = std::make_unique<framework::ReplacingFile>((moviePath + ".log").c_str());
  if (!file_ || file_->error) {
    std::string text = "Couldn't open file '" + moviePath + "'\nto save animation to.";
    if (file_ && file_->systemError != 0)
      text += "\n" + framework::DescribeSaveError(file_->systemError, moviePath);
    framework::ui::ShowMessage(text);
    Fail();
    return false;
  }
  const int32_t frames = lastFrame - startFrame + 1;
  const bool indexed = bitmap.bytesPerPixel == 1;
  framework::AbstractFile& file = *file_;
  player::ZoomMovieHead head{};
  std::copy(std::begin(player::kZoomMovieTag), std::end(player::kZoomMovieTag), head.tag);
  head.frameCount = frames;
  // One-byte pictures are stored run-length coded. Others are stored deflated with three bytes per
  // pixel, even if they have four in memory; WriteFrame has to keep to this choice.
  head.encoding = indexed ? player::kEncodingRunLength : player::kEncodingDeflated;
  head.bytesPerPixel = indexed ? 1 : 3;
  head.extraWords = 0;
  bool ok = WriteValue(file, head);
  for (int i = 0; ok && i < frames; ++i) ok = WriteValue<int32_t>(file, 0);
  // The first frame's zoom lies a whole number of steps below the final one: zoom 5.2 with frames
  // 0 to 6 starts at 5.2 - 6 = -0.8 and still ends exactly at 5.2.
  const player::ZoomMovieZooms zooms{zoom - (lastFrame - startFrame), player::kZoomMovieConstant,
                                     zoom, 0.0};
  // Noted before the record is written, so that Finish can return and fill in the duration, which
  // is not known yet.
  secondsOffset_ = file.Tell() + int64_t(offsetof(player::ZoomMovieZooms, seconds));
  ok = ok && WriteValue(file, zooms);
  // The document is first written to memory because its size has to precede it in the file.
  framework::MemIOFile block;
  ok = ok && doc.WriteChunks(&block, false) && !block.error &&
       WriteValue<uint32_t>(file, uint32_t(block.GetSize())) &&
       file.Write(block.GetBuffer(), uint64_t(block.GetSize()));
  if (!ok) {
    framework::ui::ShowMessage("Couldn't write the zoom movie '" + moviePath + "'.");
    Fail();
    return false;
  }

  bitmap.Clear();
  // From the home position the zoom point drifts toward the target.
  doc.ChangeZoomCount(startFrame - lastFrame, true, startFrame != 0);
  currentFrame = startFrame;
  // Set once nothing can fail any more; from here on the document is changed and Finish has to
  // restore it.
  running_ = true;
  return true;
}

void ZoomMovieAction::ComputeAnchor(framework::AbstractBitmap& bitmap, CZephonDoc& doc) {
  // Without a valid display the outer point keeps its previous value.
  if (framework::AbstractBitmap* display = doc.DisplayBitmap(); display && display->IsValid()) {
    const engine::FractalLocation& location = doc.Location();
    int column = 0, row = 0;
    location.ComplexToPixel(targetX_, targetY_, column, row);
    const engine::IterDataBase* grid = doc.Grid();
    const int64_t gridWidth = std::max(grid->Width(), 1);
    const int64_t gridHeight = std::max(grid->Height(), 1);
    // Scales from grid cells to display pixels: column 400 of a 1600-wide grid is pixel 200 on an
    // 800-wide display. The 64-bit product cannot overflow, and the lower bound of 1 above
    // prevents a division by zero.
    outerX = int(int64_t(display->width) * column / gridWidth);
    outerY = int(int64_t(display->height) * row / gridHeight);
  }
  // The target moves a quarter of its way to the middle with each zoom: at 600 in an 800-wide
  // picture it goes to 600 + (400 - 600) / 4 = 550. Integer division makes the move zero once
  // fewer than four pixels remain.
  innerX = outerX + (bitmap.width / 2 - outerX) / 4;
  innerY = outerY + (bitmap.height / 2 - outerY) / 4;
}

bool ZoomMovieAction::Step(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* view) {
  if (currentFrame >= lastFrame) {
    // Finish recognises a completed movie by this value.
    currentFrame = kZoomMovieNotRunning;
    return false;
  }
  ComputeAnchor(bitmap, doc);
  if (view) {
    view->AnimateMovieZoom(outerX, outerY, innerX, innerY);
  } else {
    AnimateZoom(bitmap, nullptr, {}, outerX, outerY, innerX, innerY, 2.0, true, false);
  }
  // The document gets the same points and factor as the animation, so the animated picture and the
  // new location agree.
  doc.ZoomRect(outerX, outerY, innerX, innerY, 2.0, true);
  ++currentFrame;
  return true;
}

void ZoomMovieAction::WriteLogLine(const FrameStatistics& frame) {
  if (!log_) return;
  const int n = currentFrame - startZoom();
  std::string text;
  if (n == 0) {
    text = "Frame number, frame time (s), total iterations, pixels, guessed pixels, precision\n";
    // The first line of a run resets the reference time. frame.seconds counts on from frame to
    // frame, so the log shows differences: 1.5 followed by 2.1 is logged as 0.6.
    lastLogTime_ = 0;
  }
  text += ZoomMovieLogLine(n + 1, frame.seconds - lastLogTime_, frame);
  lastLogTime_ = frame.seconds;
  // A log that cannot be written is left out; the movie goes on.
  log_->Write(text.data(), text.size());
}

bool ZoomMovieAction::FrameDone(MandBitmap& bitmap, CZephonDoc& doc, const FrameStatistics& frame) {
  WriteLogLine(frame);
  // The frame before this one goes out before the anchor record is taken
  // over by the zoom that made this one.
  if (currentFrame > startFrame && !WriteFrame(heldFrame_, currentFrame - 1)) return false;
  // Has to happen before ComputeAnchor overwrites the coordinates of the zoom that made this
  // frame. The first frame was made by no zoom, so nothing is taken over for it.
  if (currentFrame != startFrame) anchor = {{}, outerX, outerY, innerX, innerY};
  // Written again because the assignment above leaves the tag empty.
  std::copy(std::begin(player::kFrameAnchorTag), std::end(player::kFrameAnchorTag), anchor.tag);
  ComputeAnchor(bitmap, doc);
  // A copy is needed, since the next Step zooms within the bitmap itself.
  bitmap.CopyTo(&heldFrame_);
  framePending_ = true;
  return true;
}

bool ZoomMovieAction::WriteFrame(framework::AbstractBitmap& frame, int index) {
  // Cleared even if the write fails, so Finish does not try the same frame again. After one
  // failure writeFailed_ blocks later frames too.
  framePending_ = false;
  if (!file_ || writeFailed_) return false;
  const bool first = index == startFrame;
  bool ok = false;
  if (frame.bytesPerPixel == 1) {
    // The first indexed frame carries the colour table and no anchor; the following ones carry an
    // anchor and leave the table out.
    ok = framework::WriteBmpStream(
        file_.get(), &frame, first ? nullptr : &anchor, first ? 0 : sizeof anchor,
        first ? framework::kBmpRunLength : framework::kBmpRunLengthNoTable);
  } else if (frame.bytesPerPixel == 4) {
    // Four-byte pixels are packed to the three bytes that the file's head announces.
    framework::Bitmap packed;
    ok = packed.Create(frame.width, frame.height, 3);
    if (ok) {
      frame.CopyTo(&packed);
      ok = WriteDeflatedFrame(packed, first ? nullptr : &anchor);
    }
  } else {
    ok = WriteDeflatedFrame(frame, first ? nullptr : &anchor);
  }
  if (!ok || file_->error) writeFailed_ = true;
  return !writeFailed_;
}

// Builds a complete BMP in memory, anchor record included, deflates it, and writes the packed and
// raw lengths ahead of the data.
bool ZoomMovieAction::WriteDeflatedFrame(framework::AbstractBitmap& frame,
                                         const player::FrameAnchorRecord* record) {
  framework::MemIOFile bmp;
  if (!framework::WriteBmpStream(&bmp, &frame, record, record ? sizeof *record : 0,
                                 framework::kBmpUncompressed) ||
      bmp.error) {
    return false;
  }
  const uLong rawLength = uLong(bmp.GetSize());
  // compressBound gives the worst-case size, so a single deflate call with Z_FINISH can complete.
  std::vector<Bytef> packed(compressBound(rawLength));
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(bmp.GetBuffer());
  stream.avail_in = uInt(rawLength);
  stream.next_out = packed.data();
  stream.avail_out = uInt(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  const uLong packedLength = stream.total_out;
  deflateEnd(&stream);
  // Anything but Z_STREAM_END means the data is incomplete.
  if (result != Z_STREAM_END) return false;
  const player::DeflatedFrameHead head{uint32_t(packedLength), uint32_t(rawLength)};
  return WriteValue(*file_, head) && file_->Write(packed.data(), packedLength) && !file_->error;
}

void ZoomMovieAction::Finish(MandBitmap& bitmap, CZephonDoc& doc, ExploredView* /*view*/,
                             double seconds) {
  // A movie that never started left the document and its picture alone.
  if (!running_) return;
  running_ = false;
  const bool completed = currentFrame == kZoomMovieNotRunning;
  // Because frames go out one behind, the last finished picture is usually still held here.
  if (framePending_) WriteFrame(heldFrame_, completed ? lastFrame : currentFrame - 1);
  // A stopped run has zooms left to make up: stopped at frame 2 of 6, the zoom count goes up by 4
  // to where it was before Start.
  if (!completed) {
    bitmap.Clear();
    doc.ChangeZoomCount(lastFrame - currentFrame, true, true);
  }
  // The picture stays only where it shows the place the location returns
  // to: the drift toward the target may not have reached it.
  const bool keepPicture = completed && WithinHalfACell(doc.Location(), targetX_, targetY_);
  // The drift only approaches the target, so the exact centre is put back after a completed run as
  // well.
  doc.SetCentre(targetX_, targetY_, !completed, !keepPicture);
  bool written = file_ && !writeFailed_ && !file_->error;
  if (written) {
    // The last write to the file, as it leaves the position in the middle.
    file_->Seek(secondsOffset_, framework::AbstractFile::kFromStart);
    written = WriteValue<double>(*file_, seconds);
  }
  renderClock_.Pause();
  // A stopped movie is kept as far as it got where no file stood before;
  // one that was there stays as it was.
  if (written && !completed && replacing_) {
    Keep(false);
    return;
  }
  if (!Keep(written)) {
    framework::ui::ShowMessage("Couldn't write the zoom movie '" + moviePath + "'.");
    return;
  }
  // A completed movie needs its own test because currentFrame no longer holds a frame number then.
  // A stopped one is played only if it got far enough: starting from 0, frame 3 is the first that
  // qualifies.
  if (currentFrame > startFrame + 2 || completed) launchPlayer(moviePath);
}

}  // namespace app::tools
