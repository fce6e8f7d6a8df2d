#include "player/FrameExport.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "framework/FileHelpers.h"
#include "framework/ReplacingFile.h"
#include "platform/FileSystem.h"
#include "player/FrameWriters.h"

namespace player {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The files of the export that are already there: the AVI file (unless the
// user chose it knowing), or the series' frame files (and PNG frames' partial
// files) with a number below the frame count, and a custom path's log.
std::vector<std::string> FilesInTheWay(const ExportJob& job, ExportKind kind, int frameCount) {
  std::vector<std::string> found;
  auto exists = [](const std::string& path) {
    return platform::RegularFileReadError(path) != ENOENT;
  };
  if (kind == ExportKind::kAvi) {
    if (!job.pathConfirmed && exists(job.path)) found.push_back(job.path);
  } else {
    // One look at the folder, however many frames the export has. The
    // extension is ".bmp" or ".png" in some case, four characters.
    const std::string folder = FolderOf(job.path);
    const std::string stem = job.path.substr(folder.size(), job.path.size() - folder.size() - 4);
    const std::string extension = job.path.substr(job.path.size() - 4);
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(folder.empty() ? "." : folder, &entries);
    for (const platform::FolderEntry& entry : entries) {
      std::string_view name = entry.name;
      // A PNG frame's partial file, left by an export that failed, is in the
      // way of that frame too.
      if (kind == ExportKind::kPng && name.ends_with(".part")) name.remove_suffix(5);
      if (name.size() < stem.size() + 6 + extension.size() ||
          name.compare(0, stem.size(), stem) != 0 || !name.ends_with(extension)) {
        continue;
      }
      const std::string digits(
          name.substr(stem.size(), name.size() - stem.size() - extension.size()));
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      // Six digits, or more without a leading zero: a name this export writes.
      if (digits.size() > 6 && digits.front() == '0') continue;
      if (digits.size() > 10 || std::stoll(digits) >= frameCount) continue;
      found.push_back(folder + entry.name);
    }
    std::sort(found.begin(), found.end());
  }
  if (job.custom && exists(job.path + ".log")) found.push_back(job.path + ".log");
  return found;
}

std::string ReplaceQuestion(const std::vector<std::string>& files) {
  if (files.size() == 1) return "'" + files[0] + "' already exists.\nDo you want to replace it?";
  return "'" + files[0] + "' and " + std::to_string(files.size() - 1) +
         " other files of this export already exist.\nDo you want to replace them?";
}

// The custom path's log, its lines stored with CR LF; the file replaces its
// earlier version only once complete.
class ExportLog {
 public:
  ExportLog(const std::string& path, bool replace) : file_(path.c_str()) {
    if (!replace) file_.KeepExisting();
  }
  ~ExportLog() { file_.Close(); }
  // The earlier log stays.
  void Drop() { file_.Discard(); }
  void Write(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.insert(text.size() - 1, "\r");
    file_.Write(text.data(), text.size());
  }

 private:
  framework::ReplacingFile file_;
};

// The folder the export made for its files goes again when the export
// leaves nothing in it, refused or failed before its first file.
class ExportFolder {
 public:
  explicit ExportFolder(const std::string& path) : path_(path) {
    platform::CreateFolder(path_, &made_);
  }
  ~ExportFolder() {
    if (made_) platform::RemoveEmptyFolder(path_);
  }

 private:
  std::string path_;
  bool made_ = false;
};

// Ends the custom zoom on every way out of the run, a failed one included.
struct CustomZoomOff {
  ExportDisplay& display;
  ~CustomZoomOff() { display.SetCustomZoom(false); }
};

}  // namespace

ExportResult RunFrameExport(const ExportJob& job, ExportDisplay& display,
                            framework::video::AviWriter* writer) {
  ExportResult result;
  const ExportFolder folder(FolderOf(job.path));
  CustomZoomOff customOff{display};
  display.SetCustomZoom(false);
  const int frameCount = job.custom
                             ? job.customFrameCount
                             : ExportFrameCount(job.loadedCount, job.framesPerZoom, job.type);
  if (job.custom) display.SetCustomZoom(true);
  const ExportKind kind = ExportKindOfPath(job.path);

  const std::vector<std::string> inTheWay = FilesInTheWay(job, kind, frameCount);
  const bool replace = !inTheWay.empty();
  if (replace && !display.AskYesNo(ReplaceQuestion(inTheWay))) return result;

  display.DrawCurrentPosition(job.width, job.height);
  if (!display.BeginOffscreen()) {
    display.ShowMessage("Error initializing for OpenGL bitmap rendering.");
    display.EndOffscreen();
    return result;
  }
  framework::AbstractBitmap* frame = display.FrameBitmap();
  const std::string cannotOpen = "Couldn't open movie file '" + job.path + "'";
  std::string failure;
  if (!frame) {
    failure = cannotOpen;
  } else if (kind == ExportKind::kPng && frame->bytesPerPixel == 1) {
    failure =
        "8-bit PNG saving is not supported. Turn on Bilinear Filtering in the Settings menu, or "
        "save as AVI or BMP.";
  } else if (kind == ExportKind::kAvi) {
    if (writer) {
      writer->writeAside = true;
      writer->mayReplacePart = [&display](const std::string& name) {
        return display.AskYesNo("'" + name + "' already exists.\nDo you want to replace it?");
      };
    }
    if (!writer || !writer->Start(job.path, *frame, job.framesPerSecond)) {
      failure = cannotOpen;
      if (writer && writer->SystemError() != 0)
        failure += "\n" + framework::DescribeSaveError(writer->SystemError(), job.path);
    }
  }
  if (!failure.empty()) {
    display.ShowMessage(failure);
    display.EndOffscreen();
    return result;
  }

  static const char* const kCaptions[] = {"Rendering to AVI File", "Rendering to BMP Files",
                                          "Rendering to PNG Files"};
  display.OpenMeter(kCaptions[int(kind)], job.path, std::max(frameCount, 1));

  // Why the last write failed: the system's error number, 0 when it gave
  // none; and the frame it was.
  int cause = 0;
  int failedIndex = 0;
  auto writeFrame = [&](int index) {
    switch (kind) {
      case ExportKind::kAvi:
        if (writer->WriteFrame(*frame)) return true;
        cause = writer->SystemError();
        return false;
      case ExportKind::kBmp:
        return SaveBmpFile(FrameFileName(job.path, index), *frame, replace, &cause);
      case ExportKind::kPng:
        return WritePngFile(FrameFileName(job.path, index), *frame, replace, &cause);
    }
    return false;
  };
  // One frame: drawn, written, then the events that wait. Whether to go on.
  bool failed = false, stopped = false;
  auto step = [&](int index, double zoom) {
    display.UpdateMeter(index);
    failedIndex = index;
    // A frame whose drawing did nothing would repeat the one before.
    if (!display.DrawZoom(zoom, job.width, job.height) || !writeFrame(index)) {
      // The user would not have an older part of the movie replaced.
      failed = !(kind == ExportKind::kAvi && writer->PartRefused());
      stopped = !failed;
      return false;
    }
    ++result.framesWritten;
    const ExportDisplay::Events events = display.HandleEvents();
    stopped = events == ExportDisplay::Events::kStopped;
    return events == ExportDisplay::Events::kGoOn;
  };

  int index = 0;
  if (job.custom) {
    ExportLog log(job.path + ".log", replace);
    CustomZoomPath path(job.custom->segments, job.framesPerSecond, frameCount);
    CustomZoomFrame custom;
    while (path.Next(&custom)) {
      index = custom.number - 1;
      if (index == 0) log.Write(kCustomZoomLogHeader);
      log.Write(CustomZoomLogLine(custom));
      if (!step(index, custom.zoom)) break;
      index = custom.number;
    }
    if (result.framesWritten == 0) log.Drop();
  } else {
    for (; index < frameCount; ++index) {
      if (!step(index, ExportFrameZoom(index, job.loadedCount, job.framesPerZoom, job.type))) break;
    }
  }
  display.CloseMeter();

  // The movie is whole only once closed; a close that fails loses frames.
  // One without a frame never takes the place of an earlier movie.
  bool closed = true;
  if (kind == ExportKind::kAvi) {
    if (result.framesWritten == 0) {
      writer->Discard();
    } else {
      closed = writer->Close();
      if (!closed && !stopped) {
        if (!failed) cause = writer->SystemError();
        failed = true;
      }
    }
    writer->mayReplacePart = nullptr;
  }
  display.EndOffscreen();

  const std::string counted =
      std::to_string(result.framesWritten) + " of " + std::to_string(frameCount) + " frames";
  if (failed) {
    const std::string file =
        kind == ExportKind::kAvi ? writer->CurrentFileName() : FrameFileName(job.path, failedIndex);
    std::string text = "Some frames were not saved correctly.";
    if (cause != 0) text += "\n" + framework::DescribeSaveError(cause, file);
    text += "\n\n" + counted + " were written.";
    // What the failure left, so that the user can take it or clear it away.
    if (kind == ExportKind::kAvi) {
      const std::string aside = file + framework::video::AviWriter::kAsideSuffix;
      if (platform::RegularFileReadError(aside) == 0) text += "\nThey are kept in '" + aside + "'.";
    } else if (kind == ExportKind::kPng && platform::RegularFileReadError(file + ".part") == 0) {
      text += "\nThe unfinished frame is kept in '" + file + ".part'.";
    }
    display.ShowMessage(text);
  } else if (stopped) {
    display.ShowMessage("The export was stopped: " + counted + " were written.");
  }
  // Only what this export completed is played: never an AVI that did not
  // take its name, where the earlier movie still lies.
  result.produced = index > 0 && closed;
  result.playPath = kind == ExportKind::kAvi ? job.path : FrameFileName(job.path, 0);
  return result;
}

}  // namespace player
