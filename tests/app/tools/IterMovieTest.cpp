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
#include <cstdio>
#include <filesystem>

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
