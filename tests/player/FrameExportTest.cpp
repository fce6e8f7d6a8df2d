// The export run against a display that records what it is asked to do and
// draws frames whose pixels say which zoom they show: the frames written and
// read back by ffprobe and ffmpeg, the question before files are replaced,
// the messages of failures and stops with their counts, the custom path's
// log, and the custom zoom ended on every way out.
#include "player/FrameExport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "FileOracles.h"
#include "TempFolder.h"
#include "framework/Bitmap.h"

namespace player {
namespace {

// The colour a frame of that zoom gets everywhere but its first column,
// which tells rows apart; blue-green-red.
void Colour(double zoom, int y, uint8_t out[3]) {
  const int z = int(std::lround(zoom * 100));
  out[0] = uint8_t(z & 255);
  out[1] = uint8_t(z >> 8);
  out[2] = uint8_t(y);
}

class RecordingDisplay : public ExportDisplay {
 public:
  RecordingDisplay(int width, int height, int bytesPerPixel)
      : width_(width), height_(height), bytes_(bytesPerPixel) {}

  void SetCustomZoom(bool on) override { customZoom = on; }
  void DrawCurrentPosition(int width, int height) override {
    frame_.Create(width ? width : width_, height ? height : height_, bytes_);
    for (int i = 0; i < 256; ++i) table_[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    if (bytes_ == 1) frame_.SetColourTable(table_, 256);
  }
  bool BeginOffscreen() override {
    offscreen = true;
    return !openGLFails;
  }
  void EndOffscreen() override { offscreen = false; }
  framework::AbstractBitmap* FrameBitmap() override { return frame_.IsValid() ? &frame_ : nullptr; }
  bool DrawZoom(double zoom, int, int) override {
    zooms.push_back(zoom);
    customZoomWhileDrawing = customZoom;
    if (int(zooms.size()) == drawNothingAt) return false;
    for (int y = 0; y < frame_.height; ++y) {
      for (int x = 0; x < frame_.width; ++x) {
        uint8_t* p = frame_.GetPixelAddress(x, y);
        if (bytes_ == 1) {
          p[0] = uint8_t(zooms.size() * 7 + y);
        } else {
          Colour(zoom, y, p);
        }
      }
    }
    return true;
  }
  void OpenMeter(const std::string& caption, const std::string&, int total) override {
    meter = caption;
    meterTotal = total;
  }
  void UpdateMeter(int index) override { meterIndex = index; }
  void CloseMeter() override { meterClosed = true; }
  Events HandleEvents() override {
    ++handled;
    return handled == stopAfter ? stopWith : Events::kGoOn;
  }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  // What the run did.
  bool customZoom = true;  // the run must set it either way
  bool customZoomWhileDrawing = false;
  bool offscreen = false;
  std::vector<double> zooms;
  std::string meter;
  int meterTotal = 0, meterIndex = -1;
  bool meterClosed = false;
  int handled = 0;
  std::vector<std::string> questions, messages;
  // What it meets.
  bool openGLFails = false;
  int drawNothingAt = -1;  // the nth drawing (from 1) draws nothing
  int stopAfter = -1;      // the nth frame's events stop the export
  Events stopWith = Events::kStopped;
  bool answer = true;

 private:
  int width_, height_, bytes_;
  framework::Bitmap frame_;
  framework::ColourTableEntry table_[256];
};

ExportJob Job(const std::string& path, int loaded = 5, int framesPerZoom = 2,
              SaveType type = SaveType::kInOnly) {
  ExportJob job;
  job.path = path;
  job.loadedCount = loaded;
  job.framesPerZoom = framesPerZoom;
  job.framesPerSecond = 12;
  job.type = type;
  return job;
}

// "In and out" over five keyframes at two frames a zoom: 17 frames at the
// chosen rate, cut to multiples of 4, each the frame drawn at its zoom.
TEST(FrameExport, AnAviHoldsEveryFrameAtItsRateCutToMultiplesOfFour) {
  TempFolder folder;
  RecordingDisplay display(50, 37, 4);
  framework::video::AviWriter writer;
  writer.encoder = "rawvideo";
  const ExportJob job = Job(folder / "deep.avi", 5, 2, SaveType::kInAndOut);
  const ExportResult result = RunFrameExport(job, display, &writer);
  EXPECT_EQ(result.framesWritten, 17);
  EXPECT_TRUE(result.produced);
  EXPECT_EQ(result.playPath, folder / "deep.avi");
  EXPECT_TRUE(display.messages.empty());
  EXPECT_TRUE(display.questions.empty());
  EXPECT_EQ(display.meter, "Rendering to AVI File");
  EXPECT_EQ(display.meterTotal, 17);
  EXPECT_EQ(display.meterIndex, 16);
  EXPECT_TRUE(display.meterClosed);
  EXPECT_FALSE(display.offscreen);
  EXPECT_FALSE(display.customZoom);
  ASSERT_EQ(display.zooms.size(), 17u);
  for (int i = 0; i < 17; ++i) {
    EXPECT_DOUBLE_EQ(display.zooms[size_t(i)], ExportFrameZoom(i, 5, 2, SaveType::kInAndOut));
  }

  auto probe = ProbeVideo(job.path);
  EXPECT_EQ(probe["nb_read_frames"], "17");
  EXPECT_EQ(probe["r_frame_rate"], "12/1");
  EXPECT_EQ(probe["width"], "48");
  EXPECT_EQ(probe["height"], "36");
  // Each frame: the left 48 columns of the bottom 36 rows of what was drawn.
  const std::string raw =
      CommandOutput("ffmpeg -v error -i '" + job.path + "' -f rawvideo -pix_fmt bgr24 -");
  ASSERT_EQ(raw.size(), 17u * 48 * 36 * 3);
  for (int i = 0; i < 17; ++i) {
    for (int y : {0, 35}) {
      uint8_t expected[3];
      Colour(display.zooms[size_t(i)], y + 1, expected);
      const size_t at = ((size_t(i) * 36 + size_t(y)) * 48 + 47) * 3;
      EXPECT_EQ(uint8_t(raw[at]), expected[0]) << i;
      EXPECT_EQ(uint8_t(raw[at + 1]), expected[1]) << i;
      EXPECT_EQ(uint8_t(raw[at + 2]), expected[2]) << i;
    }
  }
}

// Frame files are numbered from 0 with six digits; one question names the
// files already there, and No ends the export before anything is written.
TEST(FrameExport, AFrameSeriesAsksOnceBeforeReplacingAndStopsOnNo) {
  TempFolder folder;
  WriteFileText(folder / "deep000003.PNG", "mine");
  WriteFileText(folder / "deep000009.PNG", "beyond this export");
  WriteFileText(folder / "deep00003.PNG", "not a frame name");
  RecordingDisplay refusing(32, 24, 3);
  refusing.answer = false;
  const ExportJob job = Job(folder / "deep.PNG");  // nine frames
  ExportResult result = RunFrameExport(job, refusing, nullptr);
  EXPECT_EQ(refusing.questions,
            std::vector<std::string>{"'" + (folder / "deep000003.PNG") +
                                     "' already exists.\nDo you want to replace it?"});
  EXPECT_EQ(result.framesWritten, 0);
  EXPECT_FALSE(result.produced);
  EXPECT_TRUE(refusing.zooms.empty());
  EXPECT_EQ(ReadFileText(folder / "deep000003.PNG"), "mine");
  EXPECT_FALSE(std::filesystem::exists(folder / "deep000000.PNG"));

  RecordingDisplay agreeing(32, 24, 3);
  result = RunFrameExport(job, agreeing, nullptr);
  EXPECT_EQ(agreeing.questions.size(), 1u);
  EXPECT_EQ(result.framesWritten, 9);
  EXPECT_EQ(agreeing.meter, "Rendering to PNG Files");
  EXPECT_EQ(result.playPath, folder / "deep000000.PNG");
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::filesystem::exists(FrameFileName(job.path, i)));
  EXPECT_NE(ReadFileText(folder / "deep000003.PNG"), "mine");
  EXPECT_EQ(ReadFileText(folder / "deep000009.PNG"), "beyond this export");
  EXPECT_EQ(ReadFileText(folder / "deep00003.PNG"), "not a frame name");

  // Several files in the way are named in the same one question.
  RecordingDisplay again(32, 24, 3);
  again.answer = false;
  RunFrameExport(job, again, nullptr);
  EXPECT_EQ(again.questions,
            std::vector<std::string>{"'" + (folder / "deep000000.PNG") +
                                     "' and 8 other files of this export already exist.\nDo you "
                                     "want to replace them?"});
}

// A PNG frame's partial file that an earlier export left is one of this
// export's files: asked about, and on Yes written anew, never through the
// link that stands there.
TEST(FrameExport, APartialPngLeftBeforeIsAskedAboutAndMadeNew) {
  TempFolder folder;
  const std::string mine = folder / "mine.txt";
  WriteFileText(mine, "the user's own");
  const std::string part = folder / "deep000002.png.part";
  ASSERT_EQ(symlink(mine.c_str(), part.c_str()), 0);
  RecordingDisplay display(32, 24, 3);
  const ExportResult result = RunFrameExport(Job(folder / "deep.png"), display, nullptr);
  EXPECT_EQ(display.questions,
            std::vector<std::string>{"'" + part + "' already exists.\nDo you want to replace it?"});
  EXPECT_EQ(result.framesWritten, 9);
  EXPECT_TRUE(display.messages.empty());
  EXPECT_EQ(ReadFileText(mine), "the user's own");
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_TRUE(std::filesystem::exists(folder / "deep000002.png"));
}

// An AVI the user did not choose in the save dialog is asked about; one
// chosen there is not, and goes in only when complete.
TEST(FrameExport, AnAviThatIsThereIsReplacedOnlyWhenTheUserSaidSo) {
  TempFolder folder;
  WriteFileText(folder / "deep.avi", "an older movie");
  RecordingDisplay refusing(32, 24, 3);
  refusing.answer = false;
  framework::video::AviWriter writer;
  ExportJob job = Job(folder / "deep.avi", 2, 3);
  EXPECT_EQ(RunFrameExport(job, refusing, &writer).framesWritten, 0);
  EXPECT_EQ(refusing.questions.size(), 1u);
  EXPECT_EQ(ReadFileText(folder / "deep.avi"), "an older movie");

  job.pathConfirmed = true;
  RecordingDisplay display(32, 24, 3);
  EXPECT_EQ(RunFrameExport(job, display, &writer).framesWritten, 4);
  EXPECT_TRUE(display.questions.empty());
  EXPECT_EQ(ProbeVideo(job.path)["nb_read_frames"], "4");
  EXPECT_FALSE(std::filesystem::exists(job.path + ".part"));
}

// An export that writes no frame replaces nothing: the earlier movie and
// log stay as they were, and nothing is left beside them.
TEST(FrameExport, AnExportWithoutAFrameReplacesNothing) {
  TempFolder folder;
  WriteFileText(folder / "deep.avi", "an earlier movie");
  WriteFileText(folder / "deep.avi.log", "an earlier log");
  CustomZoomScript script;
  script.segments = {{0, 2, 1, 1, 2}};
  RecordingDisplay display(32, 24, 3);
  display.drawNothingAt = 1;
  framework::video::AviWriter writer;
  ExportJob job = Job(folder / "deep.avi");
  job.custom = &script;
  job.customFrameCount = 21;
  job.pathConfirmed = true;
  const ExportResult result = RunFrameExport(job, display, &writer);
  EXPECT_EQ(display.questions.size(), 1u);  // the log
  EXPECT_EQ(result.framesWritten, 0);
  EXPECT_FALSE(result.produced);
  EXPECT_EQ(ReadFileText(folder / "deep.avi"), "an earlier movie");
  EXPECT_EQ(ReadFileText(folder / "deep.avi.log"), "an earlier log");
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"deep.avi", "deep.avi.log"}));
}

// A frame whose drawing did nothing is not written as a copy of the one
// before: the export fails there and says how far it got. A stop says so
// too; a quitting program ends it silently.
TEST(FrameExport, FailuresAndStopsSayHowManyFramesWereWritten) {
  TempFolder folder;
  const ExportJob job = Job(folder / "deep.bmp");  // nine frames
  RecordingDisplay blank(32, 24, 1);
  blank.drawNothingAt = 4;
  ExportResult result = RunFrameExport(job, blank, nullptr);
  EXPECT_EQ(blank.messages,
            std::vector<std::string>{"Some frames were not saved correctly.\n\n3 of 9 frames were "
                                     "written."});
  EXPECT_EQ(result.framesWritten, 3);
  EXPECT_TRUE(result.produced);
  EXPECT_TRUE(std::filesystem::exists(folder / "deep000002.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder / "deep000003.bmp"));

  RecordingDisplay stopped(32, 24, 1);
  stopped.stopAfter = 5;
  stopped.answer = true;  // the frames of the run before
  result = RunFrameExport(job, stopped, nullptr);
  EXPECT_EQ(stopped.messages,
            std::vector<std::string>{"The export was stopped: 5 of 9 frames were written."});
  EXPECT_EQ(result.framesWritten, 5);

  // Stopped while the first frame is handled: nothing to play afterwards.
  RecordingDisplay early(32, 24, 1);
  early.stopAfter = 1;
  EXPECT_FALSE(RunFrameExport(job, early, nullptr).produced);

  RecordingDisplay quitting(32, 24, 1);
  quitting.stopAfter = 2;
  quitting.stopWith = ExportDisplay::Events::kQuitting;
  EXPECT_EQ(RunFrameExport(job, quitting, nullptr).framesWritten, 2);
  EXPECT_TRUE(quitting.messages.empty());
}

// A write that fails names its cause and what it left beside the files, and
// only what the export completed is offered for playing: an AVI that did
// not take its name leaves the earlier movie in place, and that is not it.
TEST(FrameExport, AFailedWriteNamesItsCauseAndWhatItLeft) {
  TempFolder folder;
  RecordingDisplay series(300, 200, 3);
  ExportResult result;
  {
    const FileSizeLimit limit(100);
    ASSERT_TRUE(limit.Set());
    result = RunFrameExport(Job(folder / "deep.png"), series, nullptr);
  }
  EXPECT_EQ(series.messages,
            std::vector<std::string>{"Some frames were not saved correctly.\nThe file is too "
                                     "large for the disk.\n\n0 of 9 frames were written.\nThe "
                                     "unfinished frame is kept in '" +
                                     (folder / "deep000000.png.part") + "'."});
  EXPECT_FALSE(result.produced);

  const std::string movie = folder / "deep.avi";
  WriteFileText(movie, "an earlier movie");
  RecordingDisplay display(64, 48, 3);
  framework::video::AviWriter writer;
  writer.encoder = "rawvideo";
  ExportJob job = Job(movie);
  job.pathConfirmed = true;
  {
    const FileSizeLimit limit(40000);
    ASSERT_TRUE(limit.Set());
    result = RunFrameExport(job, display, &writer);
  }
  ASSERT_EQ(display.messages.size(), 1u);
  const std::string& text = display.messages[0];
  EXPECT_TRUE(text.starts_with(
      "Some frames were not saved correctly.\nThe file is too large for the disk.\n\n"))
      << text;
  EXPECT_TRUE(text.ends_with("\nThey are kept in '" + movie + ".part'.")) << text;
  EXPECT_GT(result.framesWritten, 0);
  EXPECT_FALSE(result.produced);
  EXPECT_EQ(ReadFileText(movie), "an earlier movie");
}

// The checks before the first frame, each with its message; the custom zoom
// ends whichever way the run does, and no empty folder is left behind.
TEST(FrameExport, ExportsThatCannotStartSayWhyAndEndTheCustomZoom) {
  TempFolder folder;
  CustomZoomScript script;
  script.segments = {{0, 2, 1, 1, 2}};
  struct Case {
    const char* name;
    int bytesPerPixel;
    bool openGLFails;
    bool withWriter;
    std::string message;
  } cases[] = {
      {"made/deep.png", 1, false, true,
       "8-bit PNG saving is not supported. Turn on Bilinear Filtering in the Settings menu, or "
       "save as AVI or BMP."},
      {"made/deep.avi", 3, true, true, "Error initializing for OpenGL bitmap rendering."},
      {"made/deep.avi", 3, false, false,
       "Couldn't open movie file '" + (folder / "made/deep.avi") + "'"},
      {"none/deeper/deep.avi", 3, false, true,
       "Couldn't open movie file '" + (folder / "none/deeper/deep.avi") +
           "'\nThe folder does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RecordingDisplay display(32, 24, c.bytesPerPixel);
    display.openGLFails = c.openGLFails;
    framework::video::AviWriter writer;
    ExportJob job = Job(folder / c.name);
    job.custom = &script;
    job.customFrameCount = 21;
    const ExportResult result = RunFrameExport(job, display, c.withWriter ? &writer : nullptr);
    EXPECT_EQ(display.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(result.framesWritten, 0);
    EXPECT_FALSE(display.customZoom);
    EXPECT_FALSE(display.offscreen);
    EXPECT_TRUE(display.meter.empty());
    // The folder made for the export goes with it.
    EXPECT_FALSE(std::filesystem::exists(folder / "made"));
  }
}

// A custom path: twenty frames while the count says 21, the zoom drawn as it
// is, and the log's lines with CR LF, beside the output.
TEST(FrameExport, ACustomPathWritesItsFramesAndItsLog) {
  TempFolder folder;
  CustomZoomScript script;
  script.segments = {{0, 2, 1, 1, 2}};
  RecordingDisplay display(32, 24, 4);
  ExportJob job = Job(folder / "deep.bmp");
  job.framesPerSecond = 10;
  job.custom = &script;
  job.customFrameCount = 21;
  const ExportResult result = RunFrameExport(job, display, nullptr);
  EXPECT_EQ(result.framesWritten, 20);
  EXPECT_TRUE(display.customZoomWhileDrawing);
  EXPECT_FALSE(display.customZoom);
  EXPECT_EQ(display.meterTotal, 21);
  ASSERT_EQ(display.zooms.size(), 20u);
  EXPECT_NEAR(display.zooms[19], 1.9, 1e-12);
  EXPECT_TRUE(std::filesystem::exists(folder / "deep000019.bmp"));
  const std::string log = ReadFileText(folder / "deep.bmp.log");
  const std::string start =
      "Frame number,zooms,speed,acceleration\r\n"
      "1, 0.000000, 0.000000, 0.000000\r\n"
      "2, 0.100000, 1.000000, 1.000000\r\n"
      "3, 0.200000, 1.000000, 0.000000\r\n";
  EXPECT_EQ(log.substr(0, start.size()), start);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 21);

  // The log of an earlier run is one of the files the question names.
  RecordingDisplay refusing(32, 24, 4);
  refusing.answer = false;
  RunFrameExport(job, refusing, nullptr);
  ASSERT_EQ(refusing.questions.size(), 1u);
  EXPECT_NE(refusing.questions[0].find("and 20 other files"), std::string::npos);
  EXPECT_EQ(ReadFileText(folder / "deep.bmp.log"), log);
}

}  // namespace
}  // namespace player
