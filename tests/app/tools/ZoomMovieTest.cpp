// Zoom movies made as a user makes them: "Make &Zoom Movie..." on a real view
// over a real pool, the file chosen in the save dialog, the meter running
// until the movie is done. The ".kvz" is read back by an independent Python
// reader, by the player's reader and by Kel Vane itself.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "PluginTestFolder.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/tools/DoneAction.h"
#include "app/tools/MovieWindows.h"
#include "app/tools/ProgramTools.h"
#include "app/tools/StatusDialog.h"
#include "app/tools/ToolCommands.h"
#include "app/view/CZephonView.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "engine/VariousSettings.h"
#include "framework/Bitmap.h"
#include "framework/ReadableNumbers.h"
#include "framework/ReplacingFile.h"
#include "framework/StreamIOFile.h"
#include "framework/ui/ElidedLabel.h"
#include "tests/player/MovieExpectation.h"

using namespace app::tools;
using namespace app::view;

namespace app {
namespace {

using framework::ui::ScriptedFileDialogs;

// Where a location looks: its centre's words and its zoom count's bits.
struct Place {
  std::vector<uint64_t> centre;
  double zoom;
  bool operator==(const Place&) const = default;
};
Place PlaceOf(const engine::FractalLocation& location) {
  engine::FixedNumber x, y;
  location.GetCentre(&x, &y);
  Place place{{}, location.zoomCount};
  for (const engine::FixedNumber* n : {&x, &y})
    place.centre.insert(place.centre.end(), n->Value(), n->Value() + n->count);
  return place;
}

// The movie puts the centre back exactly; the zoom count comes back through
// the frames' zooms by 2, each rounded.
void ExpectBackAt(const engine::FractalLocation& location, const Place& place) {
  const Place now = PlaceOf(location);
  EXPECT_TRUE(now.centre == place.centre);
  EXPECT_NEAR(now.zoom, place.zoom, 1e-9);
}

// A file that fails every write after the first `budget` bytes, as a full
// disk does.
class FillingFile : public framework::ReplacingFile {
 public:
  FillingFile(const std::string& path, uint64_t budget)
      : ReplacingFile(path.c_str()), budget_(budget) {}
  bool Write(const void* data, uint64_t length) override {
    if (error || length > budget_) {
      error = true;
      return false;
    }
    budget_ -= length;
    return ReplacingFile::Write(data, length);
  }

 private:
  uint64_t budget_;
};

class ZoomMovieTest : public ::testing::Test {
 protected:
  ZoomMovieTest() : pool_(3) {
    pool_.StartThreads();
    CZephonDoc::SetCalcPool(&pool_);
    framework::ui::SetDefaultFileDialogs(&dialogs_);
    // The views carry the tool windows' commands, as the program's do.
    SetViewCommandInstaller(&AddToolCommands);
    movies_.dialog.action.launchPlayer = [this](const std::string& path) {
      launched_.push_back(path);
      return true;
    };
  }
  ~ZoomMovieTest() override {
    view_.reset();
    doc_.reset();
    framework::ui::SetDefaultFileDialogs(nullptr);
    SetViewCommandInstaller(nullptr);
    CZephonDoc::SetCalcPool(nullptr);
    engine::ProgramSettings().advanced = false;
  }

  // A document of the default formula in a width x height view, zoomed to
  // zoom counts about (x, y), its picture still being calculated.
  void Open(int width, int height, double x, double y, double zoom, bool antialiased = false) {
    doc_ = std::make_unique<CZephonDoc>();
    view_ = std::make_unique<CZephonView>(doc_.get());
    ASSERT_TRUE(doc_->OnNewDocument());
    view_->resize(width, height);
    view_->show();
    QApplication::processEvents();
    view_->StopCalculation();
    if (antialiased) {
      doc_->Grid()->SetAntialias(3);
      view_->SetGridSize(width, height);
    }
    engine::FixedNumber cx, cy;
    cx.FromDouble(x);
    cy.FromDouble(y);
    doc_->SetCentre(cx, cy, true);
    view_->StopCalculation();
    doc_->ChangeZoomCount(zoom, true, true);
    doc_->Grid()->Clear();
    doc_->RestartCalculation(false, 1.0);
  }

  // Runs "Make &Zoom Movie..." with the save dialog answering path, keeping
  // each completed frame's picture, the zoom that made it and the location.
  void MakeMovie(const std::string& path) {
    dialogs_.Answer(path);
    frames_.clear();
    anchors_.clear();
    movies_.SetMovieFrameHook([this] {
      const ZoomMovieAction& action = movies_.dialog.action;
      frames_.push_back(std::make_unique<framework::Bitmap>());
      MandBitmap& shown = view_->DisplayBitmap();
      frames_.back()->Create(shown.width, shown.height, shown.bytesPerPixel == 1 ? 1 : 3);
      shown.CopyTo(frames_.back().get());
      const bool first = action.currentFrame == action.startFrame;
      anchors_.push_back(
          first ? player::FrameAnchor{}
                : player::FrameAnchor{action.outerX, action.outerY, action.innerX, action.innerY});
    });
    ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeZoomMovie));
    EXPECT_EQ(movies_.MovieAction(), nullptr);
  }

  // What the movie must hold, for the Python reader (a folder of raw
  // frames) and for the player's reader.
  player::MovieExpectation Expectation(int encoding) {
    player::MovieExpectation e;
    e.frames = int(frames_.size());
    e.width = frames_[0]->width;
    e.height = frames_[0]->height;
    e.bytesPerPixel = frames_[0]->bytesPerPixel;
    e.encoding = encoding;
    e.colourTable.assign(1024, 0);
    if (e.bytesPerPixel == 1) std::memcpy(e.colourTable.data(), frames_[0]->GetColourTable(), 1024);
    e.anchors = anchors_;
    for (const auto& frame : frames_) {
      std::vector<uint8_t> pixels;
      for (int y = 0; y < frame->height; ++y) {
        const uint8_t* row = frame->GetRow(y);
        pixels.insert(pixels.end(), row, row + size_t(frame->width) * size_t(e.bytesPerPixel));
      }
      e.pixels.push_back(std::move(pixels));
      e.masks.emplace_back(size_t(e.width) * size_t(e.height), 1);
    }
    return e;
  }

  // The player copies into each 8-bit keyframe the pixels its inner
  // neighbour shares with it; those the deeper frame calculated afresh at its
  // higher iteration limit (points that had not escaped yet) may differ, so
  // the shared pixels are left out of the comparison. The Python reader
  // checks that they agree wherever the outer pixel had escaped.
  static player::MovieExpectation PlayerExpectation(player::MovieExpectation e) {
    if (e.bytesPerPixel != 1) return e;
    for (int i = 0; i + 1 < e.frames; ++i) {
      const player::FrameAnchor& a = e.anchors[size_t(i) + 1];
      for (int y = a.innerY & 1; y < e.height; y += 2) {
        for (int x = a.innerX & 1; x < e.width; x += 2) {
          const int ox = a.outerX - a.innerX / 2 + (x - (a.innerX & 1)) / 2;
          const int oy = a.outerY - a.innerY / 2 + (y - (a.innerY & 1)) / 2;
          if (ox >= 0 && ox < e.width && oy >= 0 && oy < e.height)
            e.masks[size_t(i)][size_t(oy) * size_t(e.width) + size_t(ox)] = 0;
        }
      }
    }
    return e;
  }

  // Writes the expectation where the Python reader finds it and runs it.
  int RunOracle(const std::string& movie, const player::MovieExpectation& e, double zoom) {
    const std::string folder = temp_.Path() + "/expected";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/table.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(e.colourTable.data()), 1024);
    std::ofstream about(folder + "/movie.txt");
    about.precision(17);
    about << e.frames << " " << e.width << " " << e.height << " " << e.bytesPerPixel << " "
          << e.encoding << " " << zoom << "\n";
    for (int i = 0; i < e.frames; ++i) {
      const player::FrameAnchor& a = e.anchors[size_t(i)];
      about << a.outerX << " " << a.outerY << " " << a.innerX << " " << a.innerY << "\n";
      std::ofstream(folder + "/frame" + std::to_string(i) + ".raw", std::ios::binary)
          .write(reinterpret_cast<const char*>(e.pixels[size_t(i)].data()),
                 std::streamsize(e.pixels[size_t(i)].size()));
    }
    about.close();
    const std::string command =
        "/usr/bin/python3 " ZOOM_MOVIE_ORACLE " '" + movie + "' '" + folder + "'";
    return std::system(command.c_str());
  }

  engine::CalcThreadPool pool_;
  TestSettingsStore settings_;
  ScriptedUserMessages messages_;
  ScriptedFileDialogs dialogs_;
  TempFolder temp_;
  MovieWindows movies_;
  std::unique_ptr<CZephonDoc> doc_;
  std::unique_ptr<CZephonView> view_;
  std::vector<std::unique_ptr<framework::Bitmap>> frames_;
  std::vector<player::FrameAnchor> anchors_;
  std::vector<std::string> launched_;
};

// An 8-bit movie (run-length frames) and an antialiased one (deflated 24-bit
// frames), each started before its picture was complete: the Python reader
// checks the head, the document block, every frame's pixels and anchors and
// the log; the player's reader loads the same frames; Kel Vane opens the
// movie as a document at the place the movie was made of.
TEST_F(ZoomMovieTest, MoviesReadBackByEveryReader) {
  struct Case {
    const char* name;
    bool antialiased;
    int encoding;
  };
  for (const Case c : {Case{"eight-bit", false, 4}, Case{"antialiased", true, 7}}) {
    SCOPED_TRACE(c.name);
    Open(64, 48, -0.7453, 0.1127, 4.3, c.antialiased);
    const Place place = PlaceOf(doc_->Location());
    const std::string path = temp_.Path() + "/" + c.name + ".kvz";
    MakeMovie(path);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
    ASSERT_EQ(frames_.size(), 6u);  // zoom counts -0.7 to 4.3
    EXPECT_EQ(launched_, std::vector<std::string>{path});
    ExpectBackAt(doc_->Location(), place);

    const player::MovieExpectation expected = Expectation(c.encoding);
    EXPECT_EQ(RunOracle(path, expected, place.zoom), 0);
    player::ExpectMovieReadsAs(path, PlayerExpectation(expected));

    // Opened in a window of the movie's size, as the player's hand-over does.
    CZephonDoc opened;
    CZephonView openedView(&opened);
    openedView.resize(64, 48);
    openedView.show();
    QApplication::processEvents();
    ASSERT_TRUE(opened.OnOpenDocument(path));
    EXPECT_TRUE(PlaceOf(opened.Location()) == place);
    opened.StopCalculation();
    launched_.clear();
  }
}

// A write that fails half way ends the movie at once with a message; the
// player is not started on what was written, and the document goes back to
// where it was.
// The meter names the movie's file even when its folder is too long for the
// line: the folder gives way, the name shows whole.
TEST_F(ZoomMovieTest, TheMeterShowsTheMoviesFileName) {
  Open(64, 48, -0.7453, 0.1127, 2.3);
  const std::string folder =
      temp_.Path() + "/" + std::string(40, 'm') + "/movies of the autumn and the winter";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/seahorse valley.kvz";
  dialogs_.Answer(path);
  QString full, shown;
  int room = 0, used = 0;
  movies_.SetMovieFrameHook([&] {
    if (!shown.isEmpty()) return;
    auto* label =
        dynamic_cast<framework::ui::ElidedLabel*>(movies_.meter.GetItem(AnimMeter::kFileText));
    ASSERT_NE(label, nullptr);
    full = label->text();
    shown = label->ShownText();
    room = label->contentsRect().width();
    used = label->fontMetrics().horizontalAdvance(shown);
  });
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeZoomMovie));
  EXPECT_EQ(full.toStdString(), path);
  EXPECT_NE(shown, full) << "the test's path must be wider than the meter";
  EXPECT_TRUE(shown.endsWith("/seahorse valley.kvz")) << shown.toStdString();
  EXPECT_LE(used, room);
}

TEST_F(ZoomMovieTest, AWriteThatFailsEndsTheMovieAndStartsNothing) {
  Open(64, 48, -0.7453, 0.1127, 5.3);
  const Place place = PlaceOf(doc_->Location());
  const std::string path = temp_.Path() + "/full.kvz";
  movies_.dialog.action.openFile = [](const std::string& name) {
    return std::make_unique<FillingFile>(name, 6000);
  };
  MakeMovie(path);
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"Couldn't write the zoom movie '" + path + "'."});
  EXPECT_TRUE(launched_.empty());
  EXPECT_LT(frames_.size(), 7u);
  ExpectBackAt(doc_->Location(), place);
}

// A movie made where one is already replaces it only once it is complete:
// a write that fails, a stop on the meter and a writer killed half way all
// leave the earlier movie and its log as they were, and nothing of the new
// one under their names.
TEST_F(ZoomMovieTest, AMovieReplacesAnEarlierOneOnlyWhenComplete) {
  const std::string path = temp_.Path() + "/spiral.kvz";
  const auto earlier = [&] {
    std::ofstream(path) << "an earlier movie";
    std::ofstream(path + ".log") << "its log";
  };
  const auto keptEarlier = [&] {
    return ReadFileText(path) == "an earlier movie" && ReadFileText(path + ".log") == "its log" &&
           FolderEntries(temp_.Path()) == std::vector<std::string>{"spiral.kvz", "spiral.kvz.log"};
  };
  earlier();
  Open(64, 48, -0.7453, 0.1127, 5.3);
  movies_.dialog.action.openFile = [](const std::string& name) {
    return std::make_unique<FillingFile>(name, 6000);
  };
  MakeMovie(path);
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"Couldn't write the zoom movie '" + path + "'."});
  EXPECT_TRUE(keptEarlier());
  movies_.dialog.action.openFile = [](const std::string& name) {
    return std::make_unique<framework::ReplacingFile>(name.c_str());
  };

  // Stopped on the meter after two frames.
  messages_.shown.clear();
  Open(64, 48, -0.7453, 0.1127, 6.3);
  messages_.Answer(framework::ui::MessageAnswer::kYes);
  dialogs_.Answer(path);
  bool stopped = false;
  movies_.SetMovieFrameHook([&] {
    if (stopped || movies_.dialog.action.currentFrame != 1) return;
    stopped = true;
    auto* stop = static_cast<QPushButton*>(movies_.meter.GetItem(framework::ui::IDCANCEL));
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeZoomMovie));
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Do you really want to cancel?"});
  EXPECT_TRUE(keptEarlier());
  EXPECT_TRUE(launched_.empty());

  // Killed while it writes its frames, in a process of its own.
  view_.reset();
  doc_.reset();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The workers stayed with the parent: the child calculates on its own.
    engine::CalcThreadPool pool(2);
    pool.StartThreads();
    CZephonDoc::SetCalcPool(&pool);
    Open(64, 48, -0.7453, 0.1127, 6.3);
    dialogs_.Answer(path);
    movies_.SetMovieFrameHook([&] {
      if (movies_.dialog.action.currentFrame == 3) std::raise(SIGKILL);
    });
    view_->HandleCommand(+Cmd::kMakeZoomMovie);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_TRUE(keptEarlier());

  // Complete, it takes the earlier one's place, with its own log.
  Open(64, 48, -0.7453, 0.1127, 3.3);
  MakeMovie(path);
  EXPECT_EQ(launched_, std::vector<std::string>{path});
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  player::ZoomMovie movie;
  std::string message;
  EXPECT_EQ(movie.ReadHeader(&file, &message), player::ZoomMovie::kDone) << message;
  EXPECT_EQ(ReadFileText(path + ".log").rfind("Frame number, ", 0), 0u);
}

// Stop on the meter, confirmed, while the third frame calculates: the two
// frames made are in the file (the head still announces them all), the
// document goes back to where it was, and two frames are too few to play.
TEST_F(ZoomMovieTest, StoppedEarlyKeepsTheFramesMadeAndStartsNoPlayer) {
  Open(64, 48, -0.7453, 0.1127, 6.3);
  const Place place = PlaceOf(doc_->Location());
  const std::string path = temp_.Path() + "/stopped.kvz";
  messages_.Answer(framework::ui::MessageAnswer::kYes);
  bool asked = false;
  dialogs_.Answer(path);
  movies_.SetMovieFrameHook([&] {
    if (asked || movies_.dialog.action.currentFrame != 1) return;
    asked = true;
    // The click arrives as the second frame completes; completions the
    // workers post meanwhile must make no further frame.
    auto* stop = static_cast<QPushButton*>(movies_.meter.GetItem(framework::ui::IDCANCEL));
    const QPointF at = QRectF(stop->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, stop->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(stop, &event);
    }
  });
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeZoomMovie));
  EXPECT_EQ(movies_.MovieAction(), nullptr);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Do you really want to cancel?"});
  // Return answers No: the movie goes on unless Yes is chosen.
  EXPECT_EQ(messages_.shown[0].defaultButton, framework::ui::MessageAnswer::kNo);
  EXPECT_TRUE(launched_.empty());
  ExpectBackAt(doc_->Location(), place);

  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  player::ZoomMovie movie;
  std::string message;
  ASSERT_EQ(movie.ReadHeader(&file, &message), player::ZoomMovie::kDone) << message;
  EXPECT_EQ(movie.frameCount, 8);
  while (movie.ReadNextFrame(&file, &message) == player::ZoomMovie::kDone) {
  }
  EXPECT_EQ(movie.loadedCount, 2);
}

// The home view and a view zoomed out have no movie the player could play:
// the command is disabled, and a movie begun there anyway says why.
TEST_F(ZoomMovieTest, PlacesWithoutTwoFramesGetNoMovie) {
  for (double zoom : {0.0003 - 0.000001, -2.0}) {
    SCOPED_TRACE(zoom);
    Open(64, 48, 0.0, 0.0, zoom);
    EXPECT_FALSE(doc_->CanMakeZoomMovie());
    view_->StopCalculation();
    ZoomMovieAction& action = movies_.dialog.action;
    action.moviePath = temp_.Path() + "/none.kvz";
    const Place place = PlaceOf(doc_->Location());
    EXPECT_FALSE(action.Start(view_->DisplayBitmap(), *doc_, view_.get()));
    action.Finish(view_->DisplayBitmap(), *doc_, view_.get(), 0.0);
    EXPECT_TRUE(PlaceOf(doc_->Location()) == place);
    EXPECT_FALSE(std::filesystem::exists(action.moviePath));
    messages_.shown.clear();
  }
  EXPECT_TRUE(launched_.empty());
}

// Return on the meter's "Do you really want to cancel?" answers No, its
// default: the key goes to the message box's window as the user's does, to
// whatever has the focus there, and the movie goes on to its end.
TEST_F(ZoomMovieTest, ReturnOnTheStopQuestionKeepsTheMovieGoing) {
  Open(64, 48, -0.7453, 0.1127, 3.3);
  framework::ui::UserMessages::SetInstance(nullptr);  // the real message boxes
  QString asked;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    answerer.stop();
    asked = box->text();
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
  });
  bool clicked = false;
  dialogs_.Answer(temp_.Path() + "/kept.kvz");
  movies_.SetMovieFrameHook([&] {
    if (clicked || movies_.dialog.action.currentFrame != 1) return;
    clicked = true;
    answerer.start(10);
    auto* stop = static_cast<QPushButton*>(movies_.meter.GetItem(framework::ui::IDCANCEL));
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeZoomMovie));
  framework::ui::UserMessages::SetInstance(&messages_);
  EXPECT_EQ(asked.toStdString(), "Do you really want to cancel?");
  // Not stopped: every frame was made and the player started.
  EXPECT_EQ(launched_.size(), 1u);
}

// "&View Status" on the meter, clicked: it opens the status window on the
// movie's view and closes it again, and a status window closed by its own
// title bar leaves the box unchecked at the meter's next refresh.
TEST_F(ZoomMovieTest, ViewStatusOpensAndClosesTheStatusWindowAndFollowsIt) {
  ProgramTools tools;
  SetToolWindows(&tools);
  Open(64, 48, -0.7453, 0.1127, 3.3);
  AnimMeter& meter = movies_.meter;
  meter.Bind(view_.get(), &doc_->Grids(), nullptr);
  meter.modeless = true;
  ASSERT_TRUE(meter.Create());
  auto* box = static_cast<QCheckBox*>(meter.GetItem(AnimMeter::kViewStatus));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "&View Status");
  EXPECT_FALSE(box->isChecked());
  const auto click = [box] {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  };

  click();
  QDialog* status = tools.Status().GetWindow();
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(tools.Status().attachedView, view_.get());
  EXPECT_TRUE(box->isChecked());
  // The meter keeps the front, with "&Stop" and the box in reach.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), meter.GetWindow());
  click();
  EXPECT_EQ(tools.Status().GetWindow(), nullptr);
  EXPECT_FALSE(box->isChecked());

  click();
  ASSERT_NE(tools.Status().GetWindow(), nullptr);
  tools.Status().GetWindow()->close();
  EXPECT_EQ(tools.Status().GetWindow(), nullptr);
  QDeadlineTimer deadline(2000);
  while (box->isChecked() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(box->isChecked());

  meter.DestroyWindow();
  view_->StopCalculation();
  SetToolWindows(nullptr);
}

// While a movie is made, the status window shows the movie's progress and
// time, as the meter does, not those of the frame that has just completed.
TEST_F(ZoomMovieTest, StatusWindowShowsTheMoviesProgressAndTime) {
  ProgramTools tools;
  SetToolWindows(&tools);
  Open(64, 48, -0.7453, 0.1127, 6.3);
  std::string percent, elapsed, moviePercent, movieElapsed;
  dialogs_.Answer(temp_.Path() + "/status.kvz");
  movies_.SetMovieFrameHook([&] {
    DoneAction* action = movies_.MovieAction();
    if (!action || movies_.dialog.action.currentFrame != 2 || !percent.empty()) return;
    ASSERT_TRUE(view_->HandleCommand(+Cmd::kStatusWindow));
    StatusDialog& status = tools.Status();
    // The movie's clock stands still while both are read.
    action->PauseRenderClock(true);
    status.OnTimer();
    percent = status.GetItemText(StatusDialog::kPercentId);
    elapsed = status.GetItemText(StatusDialog::kElapsedId);
    moviePercent = StatusPercentText(action->FractionDone(), doc_->Location().zoomCount);
    char text[64];
    framework::FormatDuration(action->RenderSeconds(), text, sizeof text);
    movieElapsed = text;
    action->PauseRenderClock(false);
  });
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeZoomMovie));
  EXPECT_EQ(percent, moviePercent);
  EXPECT_NE(percent, "100%");
  EXPECT_EQ(elapsed, movieElapsed);
  tools.Status().DestroyWindow();
  view_->StopCalculation();
  SetToolWindows(nullptr);
}

// A short movie begun at zoom 0 ends before the drift of its zoom point has
// brought the target to within half a cell of the centre: the location goes
// back to the target, so the picture must be calculated again there. Once
// complete, the document saved then shows the same picture as a fresh
// window opened from that file and calculated from nothing.
TEST_F(ZoomMovieTest, AfterAShortMovieThePictureIsThatOfTheLocation) {
  Open(64, 48, -0.7453, 0.1127, 3.3);
  const Place place = PlaceOf(doc_->Location());
  MakeMovie(temp_.Path() + "/short.kvz");
  ASSERT_EQ(frames_.size(), 5u);
  ExpectBackAt(doc_->Location(), place);
  const auto complete = [](CZephonDoc& doc) {
    QDeadlineTimer deadline(20000);
    while (!doc.Grid()->IsComplete() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return doc.Grid()->IsComplete();
  };
  ASSERT_TRUE(complete(*doc_));
  // The last frame was made at the drifted centre: the picture moved.
  MandBitmap& shown = view_->DisplayBitmap();
  framework::Bitmap& last = *frames_.back();
  int moved = 0;
  for (int y = 0; y < shown.height; ++y)
    moved += std::memcmp(shown.GetRow(y), last.GetRow(y), size_t(shown.width)) != 0;
  EXPECT_GT(moved, 0) << "the picture the last frame made at the drifted centre was kept";

  const std::string saved = temp_.Path() + "/after.kv";
  ASSERT_TRUE(doc_->OnSaveDocument(saved));
  CZephonDoc fresh;
  CZephonView freshView(&fresh);
  freshView.resize(64, 48);
  freshView.show();
  QApplication::processEvents();
  ASSERT_TRUE(fresh.OnOpenDocument(saved));
  ASSERT_TRUE(PlaceOf(fresh.Location()) == place);
  fresh.Grid()->Clear();
  fresh.RestartCalculation(false, 1.0);
  ASSERT_TRUE(complete(fresh));
  MandBitmap& calculated = freshView.DisplayBitmap();
  ASSERT_EQ(calculated.width, shown.width);
  ASSERT_EQ(calculated.height, shown.height);
  int differing = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x)
      differing += *shown.GetPixelAddress(x, y) != *calculated.GetPixelAddress(x, y);
  }
  EXPECT_EQ(differing, 0);
  fresh.StopCalculation();
}

// The address space this process takes now, in bytes; 0 when unknown.
uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// With no memory left for the frame the movie holds back, the movie is not
// begun and the user is told why; no file is made. The shortage is real: a
// child process may take only a little more address space than it holds.
TEST_F(ZoomMovieTest, NoMemoryForTheHeldFrameSaysSoAndMakesNoMovie) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process instead of failing an allocation";
#endif
  Open(64, 48, -0.7453, 0.1127, 3.3);
  view_->StopCalculation();
  // A true-colour picture of the largest size a view may show.
  MandBitmap picture;
  ASSERT_TRUE(picture.Create(7680, 4320, 3));
  ZoomMovieAction& action = movies_.dialog.action;
  action.moviePath = temp_.Path() + "/none.kvz";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Memory the heap keeps free for reuse would serve the frame without
    // asking the system: give it back first.
    malloc_trim(0);
    const uint64_t inUse = AddressSpaceInUse();
    const rlimit limit{inUse + (8u << 20), inUse + (8u << 20)};
    if (inUse == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const bool refused = !action.Start(picture, *doc_, view_.get());
    const bool told =
        messages_.Texts() == std::vector<std::string>{"Couldn't allocate temporary image."};
    _exit(refused && told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(action.moviePath));
}

// In advanced mode the dialog asks before it replaces a movie that exists.
TEST_F(ZoomMovieTest, AdvancedModeAsksBeforeReplacingAMovie) {
  engine::ProgramSettings().advanced = true;
  const std::string path = temp_.Path() + "/spiral.kvz";
  std::ofstream(path) << "an earlier movie";
  ZoomDialog& dialog = movies_.dialog;
  dialog.rememberedPath = temp_.Path() + "/";
  const auto click = [&dialog](int id) {
    QTimer::singleShot(0, [&dialog, id] {
      QTest::mouseClick(static_cast<QPushButton*>(dialog.GetItem(id)), Qt::LeftButton);
    });
  };
  // No keeps the dialog open; Cancel then ends it.
  messages_.Answer(framework::ui::MessageAnswer::kNo);
  click(framework::ui::IDOK);
  QTimer::singleShot(50, [&dialog] {
    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetItem(framework::ui::IDCANCEL)),
                      Qt::LeftButton);
  });
  EXPECT_EQ(dialog.ChooseMovieFile("/home/user/spiral.kv"), framework::ui::IDCANCEL);
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{path + " already exists.\nDo you want to replace it?"});
  // Yes goes ahead, with the name the document proposed.
  messages_.shown.clear();
  messages_.Answer(framework::ui::MessageAnswer::kYes);
  click(framework::ui::IDOK);
  EXPECT_EQ(dialog.ChooseMovieFile("/home/user/spiral.kv"), framework::ui::IDOK);
  EXPECT_EQ(dialog.action.moviePath, path);
  EXPECT_EQ(dialog.rememberedPath, temp_.Path() + "/");
}

// The player beside the program is started by its path with the movie as
// its one argument, blanks and all; without it nothing is started, and the
// user is told why.
TEST_F(ZoomMovieTest, ThePlayerBesideTheProgramGetsTheMovie) {
  const std::string folder = temp_.Path() + "/program folder";
  std::filesystem::create_directory(folder);
  const std::string movie = temp_.Path() + "/my movie.kvz";
  EXPECT_FALSE(LaunchMoviePlayerIn(folder, movie));
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"The zoom-movie player Reelplay is not installed: it was "
                                     "not found at '" +
                                     folder + "/reelplay'."});

  const std::string arguments = temp_.Path() + "/arguments.txt";
  WriteFileText(folder + "/reelplay",
                "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + arguments + "'\n");
  std::filesystem::permissions(folder + "/reelplay", std::filesystem::perms::owner_all);
  ASSERT_TRUE(LaunchMoviePlayerIn(folder, movie));
  for (int i = 0; i < 500 && ReadFileText(arguments).empty(); ++i) QTest::qWait(10);
  EXPECT_EQ(ReadFileText(arguments), "1\n" + movie + "\n");
  ASSERT_TRUE(LaunchMoviePlayerIn(folder, ""));
  for (int i = 0; i < 500 && ReadFileText(arguments) != "0\n"; ++i) QTest::qWait(10);
  EXPECT_EQ(ReadFileText(arguments), "0\n");
}

// The log is read by programs: a point before the decimals whatever the
// user's locale says.
TEST(ZoomMovieLog, LinesKeepTheirFormUnderAGermanLocale) {
  TempFolder locales;
  const std::string make = "localedef -i de_DE -f UTF-8 '" + locales.Path() + "/de_DE.UTF-8'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "cannot make a de_DE locale";
  setenv("LOCPATH", locales.Path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char text[16];
  std::snprintf(text, sizeof text, "%1.1f", 2.5);
  ASSERT_EQ(std::string(text), "2,5");

  const std::regex line(R"(^ *\d+, \d+\.\d{4}, \d+, -?\d+, -?\d+, .*\n$)");
  FrameStatistics frame{12.0, 123456789.0, 3072, -1, "Double precision"};
  for (auto [number, seconds] : {std::pair{1, 0.25}, std::pair{12, 1234.56789}}) {
    const std::string got = ZoomMovieLogLine(number, seconds, frame);
    EXPECT_TRUE(std::regex_match(got, line)) << got;
  }
  EXPECT_EQ(ZoomMovieLogLine(7, 0.25, frame),
            "   7, 0.2500, 123456789, 3072, -1, Double precision\n");
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace app
