// The iteration-movie window on a real view: the preview recolours the
// picture for each frame's limit, a render writes every play position into
// an AVI that ffprobe counts, and a picture without its cells offers no
// movie.
#include "app/tools/IterMovie.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileOracles.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/tools/MovieWindows.h"
#include "app/tools/ToolCommands.h"
#include "app/view/CZephonView.h"
#include "engine/CalcThreadPool.h"
#include "engine/IterDataBase.h"
#include "framework/Bitmap.h"

using namespace app::tools;
using namespace app::view;

namespace app {
namespace {

std::string FramesIn(const std::string& path) {
  std::string output;
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames,r_frame_rate,width,height -of csv=p=0 '" +
      path + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

class IterMovieTest : public ::testing::Test {
 protected:
  IterMovieTest() : pool_(3) {
    pool_.StartThreads();
    CZephonDoc::SetCalcPool(&pool_);
    framework::ui::SetDefaultFileDialogs(&dialogs_);
    // The views carry the tool windows' commands, as the program's do.
    SetViewCommandInstaller(&AddToolCommands);
    movies_.iterMovie.playMovie = [this](const std::string& path) { played_.push_back(path); };
  }
  ~IterMovieTest() override {
    view_.reset();
    doc_.reset();
    framework::ui::SetDefaultFileDialogs(nullptr);
    SetViewCommandInstaller(nullptr);
    CZephonDoc::SetCalcPool(nullptr);
  }

  // A complete picture of the default formula in a 66 x 50 view.
  void OpenComplete() {
    doc_ = std::make_unique<CZephonDoc>();
    view_ = std::make_unique<CZephonView>(doc_.get());
    ASSERT_TRUE(doc_->OnNewDocument());
    view_->resize(66, 50);
    view_->show();
    QElapsedTimer clock;
    clock.start();
    while (!doc_->Grid()->IsComplete() && clock.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    doc_->StopCalculation();
    QApplication::processEvents();
    ASSERT_TRUE(doc_->Grid()->IsComplete());
  }

  void Click(int id) {
    QTest::mouseClick(static_cast<QPushButton*>(movies_.iterMovie.GetItem(id)), Qt::LeftButton);
  }

  // Renders the whole movie to path from the window's "&Render" and closes
  // the window.
  void RenderMovie(const std::string& path) {
    dialogs_.Answer(path);
    QTimer::singleShot(0, [&] {
      Click(IterMovie::kRender);
      Click(framework::ui::IDOK);
    });
    ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeIterationMovie));
  }

  engine::CalcThreadPool pool_;
  TestSettingsStore settings_;
  ScriptedUserMessages messages_;
  framework::ui::ScriptedFileDialogs dialogs_;
  TempFolder temp_;
  MovieWindows movies_;
  std::unique_ptr<CZephonDoc> doc_;
  std::unique_ptr<CZephonView> view_;
  std::vector<std::string> played_;
};

// The preview shows the deepest limit first and recolours the view; Render
// writes every play position, the picture's size rounded down to multiples
// of 4, at 15 frames a second, and the movie is played; closing the window
// gives the view its own colouring back.
TEST_F(IterMovieTest, PreviewRenderAndClose) {
  OpenComplete();
  framework::Bitmap before;
  MandBitmap& shown = view_->DisplayBitmap();
  ASSERT_TRUE(before.Create(shown.width, shown.height, 1));
  shown.CopyTo(&before);
  const std::string path = temp_.Path() + "/iterations.avi";
  dialogs_.Answer(path);
  IterMovie& movie = movies_.iterMovie;
  int positions = 0;
  bool recoloured = false;
  QTimer::singleShot(0, [&] {
    ASSERT_GE(movie.Frames().size(), 2u);
    positions = PlayPositions(int(movie.Frames().size()), true);
    // Let the preview run a few frames: the picture changes.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int y = 0; y < shown.height && !recoloured; ++y)
      recoloured = std::memcmp(shown.GetRow(y), before.GetRow(y), size_t(shown.width)) != 0;
    Click(IterMovie::kRender);
    EXPECT_TRUE(movie.IsPaused());
    Click(framework::ui::IDOK);
  });
  ASSERT_TRUE(movies_.CanMakeIterationMovie(*view_));
  ASSERT_TRUE(view_->HandleCommand(+Cmd::kMakeIterationMovie));
  EXPECT_TRUE(recoloured);
  EXPECT_EQ(played_, std::vector<std::string>{path});
  EXPECT_EQ(IterMovie::LastMoviePath(), path);
  EXPECT_EQ(FramesIn(path), "64,48,15/1," + std::to_string(positions) + "\n");
  // Back to the view's own colouring.
  for (int y = 0; y < shown.height; ++y)
    EXPECT_EQ(std::memcmp(shown.GetRow(y), before.GetRow(y), size_t(shown.width)), 0) << y;
}

// A render that cannot be written whole (the disk fills up: the frames go
// out, then the index and the trailer do not fit) says so, plays nothing,
// and leaves the movie that was there before as it was, with nothing beside.
TEST_F(IterMovieTest, AMovieThatCannotBeWrittenKeepsTheEarlierOneAndIsNotPlayed) {
  OpenComplete();
  TempFolder scratch("whole");
  RenderMovie(scratch / "whole.avi");
  const auto whole = std::filesystem::file_size(scratch / "whole.avi");
  ASSERT_GT(whole, 1000u);
  const std::string path = temp_.Path() + "/iterations.avi";
  std::ofstream(path) << "an earlier movie";
  for (const uintmax_t limit : {whole - 8, whole / 2}) {
    SCOPED_TRACE(limit);
    played_.clear();
    EXPECT_TRUE(FailsOnAFullDisk(
        [&] {
          RenderMovie(path);
          return !played_.empty() ||
                 messages_.Texts() != std::vector<std::string>{"Error writing iteration animation"};
        },
        rlim_t(limit)));
    EXPECT_EQ(ReadFileText(path), "an earlier movie");
    EXPECT_EQ(FolderEntries(temp_.Path()), std::vector<std::string>{"iterations.avi"});
  }
}

// A movie longer than a part goes on in numbered part files; files that
// stand where they go are replaced only when the user says so, asked once
// for all of them. No ends the movie, complete, before the first of them.
TEST_F(IterMovieTest, PartFilesReplaceOnlyWhatTheUserAllows) {
  OpenComplete();
  const std::string path = temp_.Path() + "/iterations.avi";
  movies_.iterMovie.writer.partSize = 1;  // every frame fills a part
  for (const auto answer :
       {framework::ui::MessageAnswer::kNo, framework::ui::MessageAnswer::kYes}) {
    const bool yes = answer == framework::ui::MessageAnswer::kYes;
    SCOPED_TRACE(yes);
    for (const char* part : {"/iterations01.avi", "/iterations02.avi"})
      std::ofstream(temp_.Path() + part) << "someone's file";
    messages_.shown.clear();
    played_.clear();
    messages_.Answer(answer);
    RenderMovie(path);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, "'" + temp_.Path() +
                                           "/iterations01.avi' is there already.\nDo you "
                                           "want to replace it, and the files where the "
                                           "movie's later parts go?");
    EXPECT_EQ(messages_.shown[0].defaultButton, framework::ui::MessageAnswer::kNo);
    EXPECT_EQ(dialogs_.requests.back().filter.substr(0, 24), "AVI Files (*.avi)|*.avi|");
    EXPECT_EQ(played_, std::vector<std::string>{path});
    EXPECT_EQ(FramesIn(path), "64,48,15/1,1\n");
    for (const char* part : {"/iterations01.avi", "/iterations02.avi"}) {
      if (yes) {
        EXPECT_EQ(FramesIn(temp_.Path() + part), "64,48,15/1,1\n") << part;
      } else {
        EXPECT_EQ(ReadFileText(temp_.Path() + part), "someone's file") << part;
      }
    }
  }
}

// A picture read from a file saved without its cells has nothing to recolour
// from: no movie is offered, and the recolouring message leaves it alone.
TEST_F(IterMovieTest, APictureWithoutCellsOffersNoMovie) {
  OpenComplete();
  const std::string path = temp_.Path() + "/picture.kv";
  ASSERT_TRUE(doc_->OnSaveDocument(path));
  view_.reset();
  doc_.reset();
  doc_ = std::make_unique<CZephonDoc>();
  view_ = std::make_unique<CZephonView>(doc_.get());
  view_->resize(66, 50);
  view_->show();
  QApplication::processEvents();
  ASSERT_TRUE(doc_->OnOpenDocument(path));
  doc_->StopCalculation();
  framework::Bitmap before;
  MandBitmap& shown = view_->DisplayBitmap();
  ASSERT_TRUE(before.Create(shown.width, shown.height, 1));
  shown.CopyTo(&before);
  EXPECT_FALSE(movies_.CanMakeIterationMovie(*view_));
  view_->ShowIterationLimit(10, 0);
  for (int y = 0; y < shown.height; ++y)
    EXPECT_EQ(std::memcmp(shown.GetRow(y), before.GetRow(y), size_t(shown.width)), 0) << y;
}

}  // namespace
}  // namespace app
