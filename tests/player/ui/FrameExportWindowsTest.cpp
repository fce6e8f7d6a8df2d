// "Save As &AVI or PNGs..." as the user runs it on the offscreen platform:
// the export dialog filled in with keys and clicks, then the export of the
// frames the software renderer draws, read back by ffprobe; the question
// before files are replaced, the script's report, and the custom zoom ended
// whichever way the export goes.
#include <unistd.h>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <chrono>
#include <sstream>

#include "FileOracles.h"
#include "NamedPipe.h"
#include "PlayerWindows.h"
#include "ReferenceRenderer.h"

#include "ReturnOnMessageBoxes.h"
#include "player/ui/FrameExportCommand.h"
#include "player/ui/SaveFrames.h"

namespace player::ui {
namespace {

class FrameExportWindows : public PlayerWindows {
 protected:
  void SetUp() override {
    PlayerWindows::SetUp();
    exporter_ = std::make_unique<FrameExportCommand>(dialog_.get());
    dialog_->exportFrames = [this] { exporter_->Run(); };
  }
  void TearDown() override {
    exporter_.reset();
    PlayerWindows::TearDown();
  }

  // Runs the command; steps act on its dialog while it is open.
  void Export(std::function<void(SaveFrames& saveFrames)> steps) {
    QTimer::singleShot(0, [this, steps] {
      SaveFrames& saveFrames = *exporter_->Dialog();
      // Keys go to the active window.
      QApplication::setActiveWindow(saveFrames.GetWindow());
      steps(saveFrames);
    });
    ASSERT_TRUE(dialog_->Execute(kSaveAs));
  }
  // Types into an edit of the dialog, then moves on, as a user does.
  static void Type(SaveFrames& saveFrames, int id, const std::string& text) {
    auto* edit = static_cast<QLineEdit*>(saveFrames.GetItem(id));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  static void Press(SaveFrames& saveFrames, int id) {
    QTest::mouseClick(saveFrames.GetItem(id), Qt::LeftButton);
  }
  // A fixture movie in the test's folder, where its script may go.
  std::string CopiedFixture(const std::string& name) {
    const std::string copy = temp_.Path() + "/" + name + ".kvz";
    fs::copy_file(Fixture(name), copy);
    return copy;
  }

  std::unique_ptr<FrameExportCommand> exporter_;
};

// Typed numbers keep to their range, the slider in step; "&Custom zoom"
// turns off what a custom path does not use. Cancel writes nothing, and
// playback stays stopped.
TEST_F(FrameExportWindows, TheDialogKeepsItsRangesAndCancelWritesNothing) {
  Open(Fixture("enc7-rgb24"));
  Export([this](SaveFrames& saveFrames) {
    // Every control lies inside the window.
    for (QWidget* control : saveFrames.GetWindow()->findChildren<QWidget*>()) {
      if (control->parentWidget() != saveFrames.GetWindow() || !control->isVisible()) continue;
      EXPECT_TRUE(saveFrames.GetWindow()->rect().contains(control->geometry()))
          << control->objectName().toStdString() << " at " << control->geometry().bottom() << " in "
          << saveFrames.GetWindow()->height();
    }
    Type(saveFrames, SaveFrames::kFramesPerZoom, "500");
    EXPECT_EQ(framework::ui::GetWindowText(saveFrames.GetItem(SaveFrames::kFramesPerZoom)), "300");
    EXPECT_EQ(static_cast<QSlider*>(saveFrames.GetItem(SaveFrames::kFramesPerZoomSlider))->value(),
              300);
    Press(saveFrames, SaveFrames::kCustomZoom);
    for (int id :
         {SaveFrames::kMovieType, SaveFrames::kFramesPerZoom, SaveFrames::kFramesPerZoomSlider}) {
      EXPECT_FALSE(saveFrames.GetItem(id)->isEnabled()) << id;
    }
    Press(saveFrames, SaveFrames::kCustomZoom);
    EXPECT_TRUE(saveFrames.GetItem(SaveFrames::kMovieType)->isEnabled());
    // "&..." names the kind of file by its usual name.
    Press(saveFrames, SaveFrames::kBrowse);
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_EQ(dialogs_.requests[0].filter.substr(0, 24), "AVI Files (*.avi)|*.avi|");
    Press(saveFrames, framework::ui::IDCANCEL);
  });
  EXPECT_EQ(exporter_->Dialog()->framesPerZoom, 10);  // nothing committed
  EXPECT_EQ(Model().PlayDirection, Direction::kStopped);
  EXPECT_TRUE(Display()->isEnabled());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(urls_.opened.empty());
}

// Two frames a zoom of five keyframes at 12 a second, 62 x 45: nine frames
// cut to 60 x 44, then the movie is played.
TEST_F(FrameExportWindows, AnAviOfTheMovieIsWrittenAndPlayed) {
  Open(Fixture("enc7-rgb24"));
  const std::string path = temp_.Path() + "/deep";
  Export([&](SaveFrames& saveFrames) {
    Type(saveFrames, SaveFrames::kMovieName, path);
    Type(saveFrames, SaveFrames::kFramesPerZoom, "2");
    Type(saveFrames, SaveFrames::kFramesPerSecond, "12");
    Type(saveFrames, SaveFrames::kOutputWidth, "62");
    Type(saveFrames, SaveFrames::kOutputHeight, "45");
    Press(saveFrames, framework::ui::IDOK);
  });
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Texts().front();
  EXPECT_EQ(exporter_->LastResult().framesWritten, 9);
  auto probe = ProbeVideo(path + ".avi");
  EXPECT_EQ(probe["nb_read_frames"], "9");
  EXPECT_EQ(probe["r_frame_rate"], "12/1");
  EXPECT_EQ(probe["width"], "60");
  EXPECT_EQ(probe["height"], "44");
  ASSERT_EQ(urls_.opened.size(), 1u);
  EXPECT_EQ(urls_.opened[0].toLocalFile().toStdString(), path + ".avi");
  // The display draws at its own size again, the last level reached.
  EXPECT_EQ(dialog_->PlayerWindow().renderer.Output().width,
            dialog_->PlayerWindow().GetClientWidth());
  EXPECT_NEAR(Model().Zoom(), 4, 1e-9);
  // The settings go to the store when the program ends.
  exporter_.reset();
  EXPECT_NE(store_.Text().find("\"FramesPerZoom\"=dword:00000002"), std::string::npos);
  EXPECT_NE(store_.Text().find("\"FileName\"=\"" + path + ".avi\""), std::string::npos);
}

// On a desktop with nothing to open them, "&Play when finished" and "&Get
// Movies" say what could not be opened and why.
TEST_F(FrameExportWindows, WithoutAnOpenerThePlayerSaysWhatItCouldNotOpen) {
  QDesktopServices::unsetUrlHandler("file");
  QDesktopServices::unsetUrlHandler("https");
  Open(Fixture("enc7-rgb24"));
  const std::string path = temp_.Path() + "/deep.avi";
  Export([&](SaveFrames& saveFrames) {
    Type(saveFrames, SaveFrames::kMovieName, path);
    Type(saveFrames, SaveFrames::kFramesPerZoom, "1");
    Press(saveFrames, framework::ui::IDOK);
  });
  ASSERT_EQ(exporter_->LastResult().framesWritten, 5);
  Shown(kGetMovies)->trigger();
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].text,
            "Cannot open '" + path + "'.\nNo program on this desktop opens AVI files.");
  EXPECT_TRUE(messages_.shown[1].text.starts_with("Cannot open 'https://"));
  EXPECT_TRUE(messages_.shown[1].text.ends_with(
      "/zoommovies/'.\nNo program on this desktop opens web pages."));
}

// An export over an earlier movie that fails on a full disk names the cause
// and where its frames are kept; the earlier movie stays, and "&Play when
// finished" does not open it in the place of the one that failed.
TEST_F(FrameExportWindows, AFailedExportSaysWhyAndPlaysNothing) {
  Open(Fixture("enc7-rgb24"));
  const std::string path = temp_.Path() + "/deep.avi";
  WriteFileText(path, "an earlier movie");
  messages_.Answer(framework::ui::MessageAnswer::kYes);
  {
    const FileSizeLimit limit(30000);  // about three uncompressed frames
    ASSERT_TRUE(limit.Set());
    Export([&](SaveFrames& saveFrames) {
      saveFrames.Writer()->encoder = "rawvideo";
      Type(saveFrames, SaveFrames::kMovieName, path);
      Type(saveFrames, SaveFrames::kFramesPerZoom, "2");
      Type(saveFrames, SaveFrames::kOutputWidth, "62");
      Type(saveFrames, SaveFrames::kOutputHeight, "45");
      Press(saveFrames, framework::ui::IDOK);
    });
  }
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].text, "'" + path + "' already exists.\nDo you want to replace it?");
  const std::string& text = messages_.shown[1].text;
  EXPECT_TRUE(text.starts_with(
      "Some frames were not saved correctly.\nThe file is too large for the disk.\n\n"))
      << text;
  EXPECT_TRUE(text.ends_with(" of 9 frames were written.\nThey are kept in '" + path + ".part'."))
      << text;
  EXPECT_EQ(ReadFileText(path), "an earlier movie");
  EXPECT_TRUE(urls_.opened.empty());
}

// A frame file of the series already there: one question, and No writes
// nothing and plays nothing.
TEST_F(FrameExportWindows, AFrameSeriesMeetingAFileAsksFirst) {
  Open(Fixture("enc7-rgb24"));
  WriteFileText(temp_.Path() + "/deep000001.png", "mine");
  messages_.Answer(framework::ui::MessageAnswer::kNo);
  Export([&](SaveFrames& saveFrames) {
    Type(saveFrames, SaveFrames::kMovieName, temp_.Path() + "/deep.png");
    Press(saveFrames, framework::ui::IDOK);
  });
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"'" + temp_.Path() +
                                     "/deep000001.png' already exists.\nDo you want to replace "
                                     "it?"});
  EXPECT_EQ(ReadFileText(temp_.Path() + "/deep000001.png"), "mine");
  EXPECT_FALSE(fs::exists(temp_.Path() + "/deep000000.png"));
  EXPECT_TRUE(urls_.opened.empty());
}

// A custom zoom reads the script beside the movie when the dialog is
// confirmed and shows what it read; a missing one keeps the dialog open. An
// export that cannot start ends the custom zoom all the same, names the
// setting that would let it, and leaves no folder of its own behind.
TEST_F(FrameExportWindows, ACustomZoomReportsItsScriptAndEndsWithTheExport) {
  const std::string movie = CopiedFixture("enc4-rle-edge");  // 8-bit
  Open(movie);
  dialog_->PlayerWindow().renderer.settings.softwareBilinear2 = false;  // 8-bit frames
  Export([&](SaveFrames& saveFrames) {
    Type(saveFrames, SaveFrames::kMovieName, temp_.Path() + "/frames/deep.png");
    Type(saveFrames, SaveFrames::kFramesPerSecond, "10");
    Press(saveFrames, SaveFrames::kCustomZoom);
    Press(saveFrames, framework::ui::IDOK);  // no script yet: the dialog stays
    EXPECT_TRUE(saveFrames.GetWindow());
    WriteFileText(movie + ".config", "zoomspeed = 1, fromzoom = 0, tozoom = 2\n");
    Press(saveFrames, framework::ui::IDOK);
  });
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{
                "Couldn't open file \"" + movie +
                    ".config\".\nCreate a config file or turn off the custom zoom setting.",
                "Read 1 records from file \"" + movie +
                    ".config\".\nReady to render 2.10 second zoom movie.",
                "8-bit PNG saving is not supported. Turn on Bilinear Filtering in the Settings "
                "menu, or save as AVI or BMP."}));
  EXPECT_FALSE(Model().CustomZoomActive);
  EXPECT_EQ(exporter_->Dialog()->scriptFrameCount, 21);
  EXPECT_FALSE(fs::exists(temp_.Path() + "/frames"));  // not even an empty folder
  EXPECT_TRUE(urls_.opened.empty());
}

// A custom path goes on past the last keyframe, magnifying it: each frame
// of the series is the reference renderer's frame at the level the log
// gives it, ten levels past the last keyframe included.
TEST_F(FrameExportWindows, ACustomZoomMagnifiesTheLastKeyframePastTheEnd) {
  const std::string movie = CopiedFixture("enc3-own-tables");  // 5 keyframes of 40 x 30
  Open(movie);
  WriteFileText(movie + ".config",
                "setzoomlevel = 3.5\nholdtime = 0.1\nsetzoomlevel = 4.75\nholdtime = 0.1\n"
                "setzoomlevel = 6\nholdtime = 0.1\nsetzoomlevel = 14\nholdtime = 0.2\n");
  const std::string output = temp_.Path() + "/deep.png";
  Export([&](SaveFrames& saveFrames) {
    Type(saveFrames, SaveFrames::kMovieName, output);
    Type(saveFrames, SaveFrames::kFramesPerSecond, "10");
    Type(saveFrames, SaveFrames::kOutputWidth, "40");
    Type(saveFrames, SaveFrames::kOutputHeight, "30");
    Press(saveFrames, SaveFrames::kCustomZoom);
    Press(saveFrames, framework::ui::IDOK);
  });
  ASSERT_EQ(messages_.shown.size(), 1u) << messages_.Texts().back();  // the script's report
  const ZoomMovie& zoomMovie = dialog_->Movie();
  std::vector<NoGdiBitmap*> keyframes;
  for (const auto& k : zoomMovie.Keyframes()) keyframes.push_back(k.get());
  const std::vector<FrameAnchor> anchors(zoomMovie.Anchors().begin(), zoomMovie.Anchors().end());
  std::istringstream log(ReadFileText(output + ".log"));
  std::string line;
  std::getline(log, line);  // the header
  std::vector<double> levels;
  while (std::getline(log, line)) levels.push_back(std::stod(line.substr(line.find(", ") + 2)));
  ASSERT_EQ(levels.size(), 5u) << log.str();
  EXPECT_EQ(levels.back(), 14);
  for (size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i << " at " << levels[i]);
    char name[32];
    std::snprintf(name, sizeof name, "/deep%06zu.png", i);
    const QImage frame(QString::fromStdString(temp_.Path() + name));
    ASSERT_EQ(frame.size(), QSize(40, 30));
    std::vector<uint8_t> want(40 * 30 * 4, 0);
    reference::DrawBilinear(keyframes, anchors, levels[i], 40, 30, 0, false, &want);
    int worst = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const QRgb got = frame.pixel(x, y);
        const uint8_t* w = &want[size_t(y * 40 + x) * 4];
        worst = std::max({worst, std::abs(qBlue(got) - w[0]), std::abs(qGreen(got) - w[1]),
                          std::abs(qRed(got) - w[2])});
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// A script whose times add up to less than nothing is refused with the
// reason when the dialog is confirmed: the earlier movie and its log stay.
TEST_F(FrameExportWindows, AScriptOfNoFrameIsRefusedBeforeAnythingIsWritten) {
  const std::string movie = CopiedFixture("enc7-rgb24");
  Open(movie);
  const std::string output = temp_.Path() + "/deep.avi";
  WriteFileText(output, "an earlier movie");
  WriteFileText(output + ".log", "an earlier log");
  WriteFileText(movie + ".config", "holdtime = -5\n");
  Export([&](SaveFrames& saveFrames) {
    Type(saveFrames, SaveFrames::kMovieName, output);
    Type(saveFrames, SaveFrames::kFramesPerSecond, "10");
    Press(saveFrames, SaveFrames::kCustomZoom);
    Press(saveFrames, framework::ui::IDOK);
    EXPECT_TRUE(saveFrames.GetWindow()->isVisible());
    Press(saveFrames, framework::ui::IDCANCEL);
  });
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{
                "Read 1 records from file \"" + movie +
                ".config\".\n\nError in configuration file. Fix the error or turn off the "
                "custom zoom setting.\n\nThe script's times add up to -5.00 seconds, which "
                "leaves no frame to render."});
  EXPECT_EQ(ReadFileText(output), "an earlier movie");
  EXPECT_EQ(ReadFileText(output + ".log"), "an earlier log");
  EXPECT_FALSE(fs::exists(output + ".part"));
  EXPECT_TRUE(urls_.opened.empty());
}

// A hexadecimal number is no number of a script: "0x10" is not read as 16.
TEST_F(FrameExportWindows, AHexadecimalNumberInTheScriptIsAnError) {
  const std::string movie = CopiedFixture("enc7-rgb24");
  Open(movie);
  WriteFileText(movie + ".config", "HoldTime = 0x10\r\n");
  Export([&](SaveFrames& saveFrames) {
    Press(saveFrames, SaveFrames::kCustomZoom);
    Press(saveFrames, framework::ui::IDOK);
    EXPECT_TRUE(saveFrames.GetWindow()->isVisible());
    Press(saveFrames, framework::ui::IDCANCEL);
  });
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"Read 0 records from file \"" + movie +
                                     ".config\".\n\nError in configuration file. Fix the error "
                                     "or turn off the custom zoom setting.\n\nCommand error in "
                                     "line 1: \"holdtime = 0x10\"."});
}

// What lies at the script's name is outside input: a named pipe or a link to
// an endless device is never read, a file of more than 1 MB is refused, and
// a huge line in error is quoted by its start. Each is answered at once, and
// the dialog stays open.
TEST_F(FrameExportWindows, AHostileScriptIsRefusedAtOnceWithTheReason) {
  const std::string movie = CopiedFixture("enc7-rgb24");
  const std::string script = movie + ".config";
  Open(movie);
  const std::string open = "Couldn't open file \"" + script + "\".\n";
  const std::string turnOff = "Create a config file or turn off the custom zoom setting.";
  // A pipe lets a reader go at once and notes it, so a fault fails here
  // rather than hanging the test.
  std::unique_ptr<NamedPipe> pipe;
  const struct {
    const char* name;
    std::function<void()> make;
    std::string report;
  } cases[] = {
      {"pipe", [&] { pipe = std::make_unique<NamedPipe>(script); },
       open + "It is not an ordinary file.\n" + turnOff},
      {"link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", script.c_str()), 0); },
       open + "It is not an ordinary file.\n" + turnOff},
      {"two megabytes",
       [&] { WriteFileText(script, "holdtime = 1\n" + std::string(2 << 20, '#')); },
       "Couldn't read file \"" + script +
           "\".\nIt is larger than 1 MB, more than any zoom script needs.\nShorten it or "
           "turn off the custom zoom setting."},
      {"long bad line", [&] { WriteFileText(script, "holdtime = 1\n" + std::string(900000, 'z')); },
       "Read 1 records from file \"" + script +
           "\".\n\nError in configuration file. Fix the error or turn off the custom zoom "
           "setting.\n\nCommand error in line 2: \"" +
           std::string(200, 'z') + "...\"."},
  };
  Export([&](SaveFrames& saveFrames) {
    Press(saveFrames, SaveFrames::kCustomZoom);
    for (const auto& c : cases) {
      fs::remove(script);
      c.make();
      const auto start = std::chrono::steady_clock::now();
      Press(saveFrames, framework::ui::IDOK);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
      ASSERT_FALSE(messages_.shown.empty()) << c.name;
      EXPECT_EQ(messages_.shown.back().text, c.report) << c.name;
      EXPECT_TRUE(saveFrames.GetWindow()->isVisible()) << c.name;
      if (pipe) {
        EXPECT_TRUE(pipe->Made());
        EXPECT_FALSE(pipe->WasOpened());
      }
      pipe.reset();
    }
    Press(saveFrames, framework::ui::IDCANCEL);
  });
  EXPECT_EQ(messages_.shown.size(), std::size(cases));
}

// Every question of the player whose Yes replaces a file the user has, on
// the message box on the screen and answered by Return: Return is No, and
// the file stays as it was.
TEST_F(FrameExportWindows, ReplaceQuestionsAnswerNoOnReturn) {
  const std::string movie = temp_.Path() + "/notes.kvz";
  fs::copy_file(Fixture("enc7-rgb24"), movie);
  Open(movie);
  const std::string folder = temp_.Path();
  const auto exportTo = [&](const std::string& path, int partSize) {
    Export([&](SaveFrames& saveFrames) {
      Type(saveFrames, SaveFrames::kMovieName, path);
      Type(saveFrames, SaveFrames::kOutputWidth, "62");
      Type(saveFrames, SaveFrames::kOutputHeight, "45");
      saveFrames.Writer()->partSize = partSize;
      Press(saveFrames, framework::ui::IDOK);
    });
  };
  const struct {
    const char* question;
    std::string file;
    std::function<void()> ask;
  } cases[] = {
      {"the movie's settings over a file of the user's", folder + "/notes.txt",
       [&] { Key(Main(), Qt::Key_G, Qt::ControlModifier); }},
      {"a frame series over a frame file", folder + "/deep000001.png",
       [&] { exportTo(folder + "/deep.png", 0); }},
      {"an AVI file over a file", folder + "/deep.avi", [&] { exportTo(folder + "/deep.avi", 0); }},
      // Every frame fills a part, so the first frame moves on to the next.
      {"an AVI file's parts over a file", folder + "/later01.avi",
       [&] { exportTo(folder + "/later.avi", 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    WriteFileText(c.file, "someone's file");
    ReturnOnMessageBoxes boxes;
    c.ask();
    // The question first; what follows only says what became of the job.
    ASSERT_GE(boxes.shown.size(), 1u);
    for (size_t i = 1; i < boxes.shown.size(); ++i)
      EXPECT_EQ(boxes.shown[i].answer, framework::ui::MessageAnswer::kOk) << boxes.shown[i].text;
    EXPECT_EQ(boxes.shown[0].answer, framework::ui::MessageAnswer::kNo) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find(c.file), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(ReadFileText(c.file) == "someone's file");
  }
}

}  // namespace
}  // namespace player::ui
