// The player's windows on the offscreen platform: movies opened as the user
// opens them, keys typed into the windows and dispatched by their shortcuts,
// buttons clicked, and what the controls, the display window and the files
// show afterwards.
#include "FileOracles.h"
#include "NamedPipe.h"
#include "PlayerWindows.h"
#include "framework/EventTrace.h"
#include "framework/FileHelpers.h"
#include "framework/ui/ElidedLabel.h"
#include "framework/ui/HelpWindow.h"
#include "player/ui/PlayerCommands.h"

#include <unistd.h>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>

namespace player::ui {
namespace {

TEST_F(PlayerWindows, OpeningAMovieEnablesTheControlsAndTitlesTheWindows) {
  EXPECT_EQ(Main()->windowTitle(), "KV Movie Player");
  for (int id : {kStopButton, kLevelSlider, kSpeedSlider, kFirstFrameButton, kPlayForwardButton,
                 kExploreButton})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Shown(kInfo)->isEnabled());
  EXPECT_TRUE(Shown(kOpen)->isEnabled());

  Open(Fixture("enc7-rgb24"));
  EXPECT_EQ(Main()->windowTitle(), "enc7-rgb24.kvz - KV Movie Player");
  ASSERT_NE(Display(), nullptr);
  EXPECT_EQ(Display()->windowTitle(), "enc7-rgb24.kvz");
  EXPECT_EQ(Text(kMaxZoomText), "4");
  EXPECT_EQ(Text(kAnimationSizeText), "40x30");
  EXPECT_EQ(Text(kSpeedText), " 1.200");
  // Twice the movie's size by default.
  EXPECT_EQ(dialog_->PlayerWindow().GetClientWidth(), 80);
  EXPECT_EQ(Text(kWindowSizeText), "80x60");
  EXPECT_EQ(static_cast<QSlider*>(Item(kLevelSlider))->maximum(), 200);
  // Play started and ran its one pass; at position 0 the way back is shut.
  EXPECT_EQ(Model().PlayDirection, Direction::kStopped);
  dialog_->Execute(kFirstFrameButton);
  EXPECT_EQ(Model().Position, 0);
  for (int id : {kStopButton, kLevelSlider, kSpeedSlider, kPlayForwardButton, kLastFrameButton})
    EXPECT_TRUE(Enabled(id)) << id;
  for (int id : {kFirstFrameButton, kPlayBackwardButton, kExploreButton})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(Text(kZoomText), "0.00");
  EXPECT_TRUE(Shown(kInfo)->isEnabled());
}

TEST_F(PlayerWindows, WideningMovesOnlyTheZoomControls) {
  std::map<int, QRect> before;
  for (int id : {kZoomGroup, kLevelSlider, kZoomText, kSpeedGroup, kExploreButton, kFrameRateText,
                 kVSyncCheck, kMaxZoomText})
    before[id] = Item(id)->geometry();
  const int height = Main()->height();
  Main()->resize(Main()->width() + 60, height + 40);
  QCoreApplication::processEvents();
  EXPECT_EQ(Main()->height(), height);  // the height is fixed
  EXPECT_EQ(Item(kZoomGroup)->geometry(), before[kZoomGroup].adjusted(0, 0, 60, 0));
  EXPECT_EQ(Item(kLevelSlider)->geometry(), before[kLevelSlider].adjusted(0, 0, 60, 0));
  EXPECT_EQ(Item(kZoomText)->geometry(), before[kZoomText].translated(60, 0));
  for (int id : {kSpeedGroup, kExploreButton, kFrameRateText, kVSyncCheck, kMaxZoomText})
    EXPECT_EQ(Item(id)->geometry(), before[id]) << id;
}

// Every key of the main window, with the update rule that lets it act.
// Every text has the room it needs: the labels, the numbers the window
// shows at their widest, and the information box's labels and values.
TEST_F(PlayerWindows, TextsFitTheirControls) {
  const auto fits = [](QLabel* label) {
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
  };
  for (QLabel* label : Main()->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    fits(label);
  }
  for (const auto& [id, widest] : {std::pair{kWindowSizeText, "3840x2160"},
                                   {kAnimationSizeText, "3840x2160"},
                                   {kFrameRateText, "1000.0"},
                                   {kZoomText, "7220.00"},
                                   {kMaxZoomText, "7220"},
                                   {kSpeedText, "25.000"}}) {
    static_cast<QLabel*>(Item(id))->setText(QString::fromLatin1(widest));
    fits(static_cast<QLabel*>(Item(id)));
  }

  Open(Fixture("enc7-rgb24"));
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* info = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), "Zoom Movie Information");
    for (QLabel* label : info->findChildren<QLabel*>()) {
      EXPECT_TRUE(info->rect().contains(label->geometry())) << label->text().toStdString();
      // A long path shows its file name whole, the whole path as a tip.
      if (auto* path = dynamic_cast<framework::ui::ElidedLabel*>(label)) {
        EXPECT_TRUE(path->ShownText().endsWith("/enc7-rgb24.kvz"))
            << path->ShownText().toStdString();
        continue;
      }
      fits(label);
    }
    shown = true;
    info->accept();
  });
  Key(Main(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(shown);
}

// The cycle speed shows its value before any movie, and a number typed past
// its range is read as the nearest end of it.
TEST_F(PlayerWindows, TheCycleSpeedBoxShowsTheSpeedAndLimitsWhatIsTyped) {
  auto* box = static_cast<QSpinBox*>(Item(kCycleSpeedBox));
  EXPECT_EQ(box->text(), "30");
  EXPECT_EQ(Model().ColorCyclingSpeed, 30);
  for (const auto& [typed, read] : {std::pair{"500", 150}, {"0", 1}, {"75", 75}, {"151", 150}}) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(typed));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(Model().ColorCyclingSpeed, read) << typed;
    EXPECT_EQ(box->text().toStdString(), std::to_string(read)) << typed;
  }
}

TEST_F(PlayerWindows, KeysRunTheirCommandsWhenTheirRulesAllow) {
  Open(Fixture("enc4-rle-edge"));  // 8-bit, 5 keyframes: colour cycling allowed
  const double length = Model().TimelineLength();
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    double from;
    std::function<bool(const PlaybackModel&)> after;
  } keys[] = {
      {"End", Qt::Key_End, {}, 1.0, [&](auto& m) { return m.Position == length; }},
      {"Home", Qt::Key_Home, {}, 1.0, [](auto& m) { return m.Position == 0; }},
      {"I steps in", Qt::Key_I, {}, 2.0, [](auto& m) { return std::abs(m.Zoom() - 2.1) < 1e-9; }},
      {"Right steps in",
       Qt::Key_Right,
       {},
       2.0,
       [](auto& m) { return std::abs(m.Zoom() - 2.1) < 1e-9; }},
      {"I at the end does nothing",
       Qt::Key_I,
       {},
       -1,
       [&](auto& m) { return m.Position == length; }},
      {"O steps out", Qt::Key_O, {}, 2.0, [](auto& m) { return std::abs(m.Zoom() - 1.9) < 1e-9; }},
      {"Left at the start does nothing",
       Qt::Key_Left,
       {},
       0.0,
       [](auto& m) { return m.Position == 0; }},
      {"Page Down",
       Qt::Key_PageDown,
       {},
       1.5,
       [](auto& m) { return std::abs(m.Zoom() - 2.5) < 1e-9; }},
      {"Page Up", Qt::Key_PageUp, {}, 1.5, [](auto& m) { return std::abs(m.Zoom() - 0.5) < 1e-9; }},
      {"F8 marks the in point", Qt::Key_F8, {}, 1.5, [](auto& m) { return m.InPoint == 1.5; }},
      {"F8 clears it", Qt::Key_F8, {}, 1.5, [](auto& m) { return m.InPoint == 0; }},
      {"F9 marks the out point", Qt::Key_F9, {}, 3.0, [](auto& m) { return m.OutPoint == 3; }},
      {"F9 clears it", Qt::Key_F9, {}, 3.0, [](auto& m) { return m.OutPoint == 4; }},
      {"R while stopped stays stopped",
       Qt::Key_R,
       {},
       1.0,
       [](auto& m) { return m.PlayDirection == Direction::kStopped; }},
      {"Ctrl+S spins only with OpenGL", Qt::Key_S, Qt::ControlModifier, 1.0,
       [](auto& m) { return !m.SpinOn; }},
  };
  for (const auto& k : keys) {
    if (k.from == -1) {
      Model().Position = length;
    } else {
      Model().ZoomToPosition(k.from);
    }
    Key(Main(), k.key, k.modifiers);
    EXPECT_TRUE(k.after(Model())) << k.name << ": zoom " << Model().Zoom();
  }

  // The speed keys move the slider a step, and stop at its ends.
  auto* speed = static_cast<QSlider*>(Item(kSpeedSlider));
  const int start = speed->value();
  Key(Main(), Qt::Key_Equal);
  EXPECT_EQ(speed->value(), start + 1);
  Key(Main(), Qt::Key_Down);
  Key(Main(), Qt::Key_Minus);
  EXPECT_EQ(speed->value(), start - 1);
  EXPECT_EQ(Model().ZoomSpeed, ZoomSpeedFromSlider(start - 1));
  speed->setValue(kSpeedSliderMax);
  EXPECT_EQ(Model().ZoomSpeed, 25);
  Key(Main(), Qt::Key_Up);
  EXPECT_EQ(speed->value(), kSpeedSliderMax);
  EXPECT_FALSE(Shown(kIncreaseZoomSpeed)->isEnabled());

  // Toggles.
  const bool bilinear = dialog_->PlayerWindow().renderer.settings.softwareBilinear2;
  Key(Main(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_NE(dialog_->PlayerWindow().renderer.settings.softwareBilinear2, bilinear);
  EXPECT_TRUE(framework::ui::GetWindowText(Item(kVSyncCheck)).size() > 0);
  const bool vSync = dialog_->Settings().vSync;
  Key(Main(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_NE(dialog_->Settings().vSync, vSync);
  EXPECT_EQ(dialog_->IsItemChecked(kVSyncCheck), !vSync);
  EXPECT_FALSE(Shown(kVerticalSync)->isChecked());  // never checked
  Key(Main(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(Model().ColorCyclingBackwards);
  EXPECT_TRUE(dialog_->IsItemChecked(kCycleBackwardsCheck));
  Key(Main(), Qt::Key_F6);
  EXPECT_FALSE(dialog_->Settings().clampFrameRate);

  // The OpenGL items are there, and disabled without an OpenGL back end.
  for (int id : {kUseOpenGL, kSubtextureUploading, kSmoothTextureTransitions, kUse16BitTextures,
                 kDither16BitTextures, kOverlayMeter, kShowFrameRate, kClearToPink, kSpin,
                 kReverseSpin, kZeroSpin, kIncreaseSpinSpeed, kDecreaseSpinSpeed}) {
    ASSERT_NE(Action(id), nullptr) << id;
    EXPECT_FALSE(Shown(id)->isEnabled()) << id;
  }
  EXPECT_TRUE(Shown(kShowPolys)->isEnabled() ==
              dialog_->PlayerWindow().renderer.settings.softwareBilinear2);

  // F1 in either window shows the player's own help in the help window,
  // asking the desktop for nothing.
  for (QWidget* window : {static_cast<QWidget*>(Main()), static_cast<QWidget*>(Display())}) {
    framework::ui::CloseHelpWindow();
    Key(window, Qt::Key_F1);
    const framework::ui::HelpWindow* help = framework::ui::HelpWindow::Instance();
    ASSERT_NE(help, nullptr) << testing::PrintToString(messages_.Texts());
    EXPECT_TRUE(help->Source().toLocalFile().endsWith("reelplay-help/index.htm"));
    EXPECT_EQ(help->windowTitle(), "KV Movie Player Help");
  }
  EXPECT_TRUE(urls_.opened.empty());
  framework::ui::CloseHelpWindow();
}

TEST_F(PlayerWindows, PlayRunsUntilStoppedAndTurnsAtTheEnds) {
  Open(Fixture("enc7-rgb24"));
  // Forward from near the end: the loop turns round at the end and keeps
  // playing backward until the clock has given its passes.
  Model().Position = Model().TimelineLength() - 0.05;
  Allow(20, 0.01);
  Click(kPlayForwardButton);
  EXPECT_FALSE(dialog_->InPlayLoop());
  EXPECT_LT(Model().Position, Model().TimelineLength() - 0.1);
  EXPECT_EQ(Model().PlayDirection, Direction::kStopped);  // when the loop ends
  EXPECT_TRUE(static_cast<TransportButton*>(Item(kStopButton))->HeldDown());
  EXPECT_EQ(Text(kFrameRateText), "100.0");  // passes of 0.01 s

  // P starts playing again, forward; while playing, P stops it and keeps
  // the direction for the next start.
  Model().Position = 1;
  Allow(1000, 0.01);
  QTimer::singleShot(0, [this] {
    EXPECT_TRUE(dialog_->InPlayLoop());
    Key(Main(), Qt::Key_R);  // backward now
    Key(Main(), Qt::Key_P);  // stop
  });
  Key(Main(), Qt::Key_P);
  EXPECT_FALSE(dialog_->InPlayLoop());
  EXPECT_LT(clockCalls_, 1000);
  Allow(3, 0.01);
  const double at = Model().Position;
  Key(Main(), Qt::Key_P);
  EXPECT_NEAR(Model().Position, at - 3 * 0.01 * Model().ZoomSpeed, 1e-9);  // backward

  // Colour cycling keeps the loop going while stopped.
  Allow(4, 0.1);
  Key(Main(), Qt::Key_Y, Qt::ControlModifier);  // a 24-bit movie: not allowed
  EXPECT_FALSE(Model().ColorCycling);
}

// Each pass of play is traced with the zoom it shows and its duration, while
// a tracer wants the main provider's events.
std::vector<framework::EtwEvent>& Traced() {
  static std::vector<framework::EtwEvent> events;
  return events;
}

TEST_F(PlayerWindows, EachPassOfPlayIsTraced) {
  Open(Fixture("enc7-rgb24"));
  Model().ZoomToPosition(1);
  Allow(2, 0.125);
  Click(kPlayForwardButton);  // untraced
  framework::EtwEnableCallback(framework::kEtwControlEnable, 0, framework::kEtwNormalFrequency, 0,
                               &framework::EtwMainProvider);
  framework::SetEtwEventSink([](const framework::EtwEvent& event) { Traced().push_back(event); });
  Traced().clear();
  Model().ZoomToPosition(1);
  Allow(3, 0.125);
  Click(kPlayForwardButton);
  framework::SetEtwEventSink(nullptr);
  framework::EtwEnableCallback(framework::kEtwControlDisable, 0, 0, 0, &framework::EtwMainProvider);
  std::vector<const framework::EtwEvent*> zooms;
  for (const auto& event : Traced())
    if (event.id == framework::kEtwMagnificationChange) zooms.push_back(&event);
  ASSERT_EQ(zooms.size(), 4u);  // three passes that move and the one that stops
  double zoom = 1;
  for (size_t i = 0; i < zooms.size(); ++i) {
    EXPECT_STREQ(zooms[i]->text, "Zoom level/duration (ms) are");
    ASSERT_EQ(zooms[i]->floatCount, 2);
    if (i < 3) zoom += 0.125 * Model().ZoomSpeed;
    EXPECT_NEAR(zooms[i]->floats[0], zoom, 1e-5) << i;
    EXPECT_EQ(zooms[i]->floats[1], 125.0f) << i;
  }
}

TEST_F(PlayerWindows, ColourCyclingRunsWhileStoppedAndShowsTheRotatedColours) {
  Open(Fixture("enc4-rle-edge"));
  dialog_->PlayerWindow().renderer.settings.softwareBilinear2 = false;  // colours at display time
  Model().ColorCyclingSpeed = 8;
  Allow(3, 0.125);
  Key(Main(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(dialog_->IsItemChecked(kCycleCheck));
  EXPECT_NEAR(Model().CycleOffset, 3.0, 1e-9);  // three passes while stopped
  const auto* picture = static_cast<SoftwarePicture*>(dialog_->PlayerWindow().Picture());
  ASSERT_EQ(picture->Shown().format(), QImage::Format_Indexed8);
  const framework::ColourTableEntry* table = dialog_->Movie().Keyframe(0)->GetColourTable();
  const QRgb moved = picture->Shown().color(10 + 3);
  EXPECT_EQ(moved, qRgb(table[10].red, table[10].green, table[10].blue));
  EXPECT_EQ(picture->Shown().color(5), qRgb(table[5].red, table[5].green, table[5].blue));
}

TEST_F(PlayerWindows, EscapeClosesTheDisplayWindowThenThePlayer) {
  Open(Fixture("enc7-rgb24"));
  ASSERT_NE(Display(), nullptr);
  QPointer<QDialog> display = Display();
  Key(display, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(Display(), nullptr);
  EXPECT_EQ(closed_, 0);
  // The next frame makes it again.
  Key(Main(), Qt::Key_End);
  ASSERT_NE(Display(), nullptr);
  // Keys typed into the display window run the main window's commands.
  Key(Display(), Qt::Key_Home);
  EXPECT_EQ(Model().Position, 0);
  Key(Main(), Qt::Key_Escape);
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(Main(), nullptr);
  EXPECT_EQ(Display(), nullptr);
}

TEST_F(PlayerWindows, FullScreenAndBack) {
  Open(Fixture("enc7-rgb24"));
  const QRect windowed = Display()->geometry();
  Key(Main(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(dialog_->PlayerWindow().FullScreen());
  EXPECT_TRUE(Shown(kFullScreen)->isChecked());
  EXPECT_TRUE(Display()->isFullScreen());
  // Commands that open windows do nothing meanwhile.
  Key(Display(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(dialogs_.requests.empty());
  Key(Display(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(Display()->isFullScreen());
  EXPECT_EQ(Display()->size(), windowed.size());

  // With the hack, frameless and a pixel short of the screen.
  dialog_->Execute(kFullScreenHack);
  EXPECT_TRUE(Shown(kFullScreenHack)->isChecked());
  Key(Main(), Qt::Key_F, Qt::ControlModifier);
  const QRect screen = Display()->screen()->geometry();
  EXPECT_EQ(Display()->geometry().height(), screen.height() - 1);
  EXPECT_TRUE(Display()->windowFlags() & Qt::FramelessWindowHint);
  Key(Main(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(Display()->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(PlayerWindows, BadFilesSayWhyAndLeaveNoDisplayWindow) {
  const std::string text = temp_.Path() + "/notes.kvz";
  std::ofstream(text) << "Dear diary, today I did not make a movie.";
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {text, "Error: This file is not an KV Movie file."},
      {temp_.Path() + "/missing.kvz", "Can't open movie file '" + temp_.Path() + "/missing.kvz'."},
  };
  for (const auto& c : cases) {
    messages_.shown.clear();
    Open(c.path);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Display(), nullptr);
    EXPECT_EQ(dialog_->Movie().loadedCount, 0);
    EXPECT_EQ(Main()->windowTitle(), "KV Movie Player");
    EXPECT_FALSE(Enabled(kLevelSlider));
  }
}

// A keyframe past the player's limits ends loading with a message that says
// why; the keyframes before it play.
TEST_F(PlayerWindows, MoviesPastTheLimitsSayWhyAndPlayTheKeyframesBefore) {
  const MovieExpectation e =
      LoadExpectation(std::string(MOVIE_FIXTURES) + "/enc3-own-tables.expect");
  std::vector<uint8_t> bytes = ReadWholeFile(Fixture("enc3-own-tables"));
  const size_t width = size_t(e.recordOffsets[2]) + 18;  // of keyframe 2's header
  for (int i = 0; i < 4; ++i) bytes[width + size_t(i)] = uint8_t(16385 >> (8 * i));
  const std::string movie = temp_.Path() + "/wide.kvz";
  WriteFileText(movie, std::string(bytes.begin(), bytes.end()));
  Open(movie, 3);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text.find("Keyframe 2 of this movie is larger than the player "
                                         "shows: at most 16,384 pixels a side"),
            0u)
      << messages_.shown[0].text;
  EXPECT_EQ(dialog_->Movie().loadedCount, 2);
  EXPECT_EQ(Text(kMaxZoomText), "1");
  ASSERT_NE(Display(), nullptr);
  EXPECT_GT(Model().Position, 0);  // it played
}

// A movie cut short (a download or copy that stopped) plays what it holds
// and says once that it is incomplete; a frame that is merely corrupt ends
// loading quietly, as before.
TEST_F(PlayerWindows, MoviesThatEndEarlySayOnceThatTheyAreIncomplete) {
  const struct {
    const char* name;
    const char* fixture;
    int cutBeforeRecord;  // -1: inside the header
    int bytesIn;
    int loaded;
    std::string message;
  } cases[] = {
      {"header", "enc3-own-tables", -1, 0, 0,
       "Not enough data: the file ends inside the movie's header, so it is incomplete or no KV "
       "Movie file."},
      {"first keyframe", "enc3-own-tables", 0, 100, 0,
       "The movie file ends before its first keyframe and is incomplete."},
      {"bitmap", "enc3-own-tables", 4, 100, 4,
       "The movie file ends after keyframe 3 and is incomplete: 4 of its 5 keyframes play."},
      // The record's compressed bytes run past the end.
      {"deflated", "enc7-rgb24", 2, 20, 2,
       "The movie file ends after keyframe 1 and is incomplete: 2 of its 5 keyframes play."},
      {"JPEG trailer", "enc8-jpeg", 2, -6, 1,
       "The movie file ends after keyframe 0 and is incomplete: 1 of its 5 keyframes play."},
      // Whole, but frame 1 has no anchor: no word, as any corrupt frame.
      {"corrupt frame", "enc3-no-block", 5, 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MovieExpectation e =
        LoadExpectation(std::string(MOVIE_FIXTURES) + "/" + c.fixture + ".expect");
    std::vector<uint8_t> bytes = ReadWholeFile(Fixture(c.fixture));
    if (c.cutBeforeRecord < 0) {
      bytes.resize(30);
    } else if (size_t(c.cutBeforeRecord) < e.recordOffsets.size()) {
      bytes.resize(size_t(int64_t(e.recordOffsets[size_t(c.cutBeforeRecord)]) + c.bytesIn));
    }
    const std::string movie = temp_.Path() + "/cut.kvz";
    WriteFileText(movie, std::string(bytes.begin(), bytes.end()));
    messages_.shown.clear();
    Open(movie, 3);
    // Played through: the loop says nothing more.
    EXPECT_EQ(messages_.Texts(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(dialog_->Movie().loadedCount, c.loaded);
    EXPECT_EQ(Display() != nullptr, c.loaded > 0);
    if (c.loaded > 0) {
      EXPECT_EQ(Text(kMaxZoomText), std::to_string(c.loaded - 1));
    }
  }
}

// The per-movie file: read on opening within its ranges, and written only
// over a file that is one, unless the user says so; Return answers No.
TEST_F(PlayerWindows, PerMovieSettingsNeverReplaceAnUnrelatedFile) {
  const std::string movie = temp_.Path() + "/notes.kvz";
  fs::copy_file(Fixture("enc4-rle-edge"), movie);
  const std::string settings = temp_.Path() + "/notes.txt";
  std::ofstream(settings) << "ZoomSpeed=100\r\nColorCyclingSpeed=500\r\nZoomSpeed=nan\r\n";
  Open(movie);
  EXPECT_EQ(Model().ZoomSpeed, 25);
  EXPECT_EQ(Model().ColorCyclingSpeed, 150);

  std::ofstream(settings, std::ios::trunc) << "Shopping list\nmilk\n";
  messages_.Answer(framework::ui::MessageAnswer::kNo);
  Key(Main(), Qt::Key_G, Qt::ControlModifier);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            "'" + settings + "' is not a movie settings file. Replace it?");
  EXPECT_EQ(messages_.shown[0].defaultButton, framework::ui::MessageAnswer::kNo);
  EXPECT_EQ(ReadFileText(settings), "Shopping list\nmilk\n");

  messages_.Answer(framework::ui::MessageAnswer::kYes);
  Key(Main(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(ReadFileText(settings).substr(0, 14), "FullScreen=0\r\n");
  // A settings file of ours is replaced without a question.
  Model().ColorCyclingSpeed = 42;
  Key(Main(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(messages_.shown.size(), 2u);
  EXPECT_NE(ReadFileText(settings).find("ColorCyclingSpeed=42"), std::string::npos);
}

// A named pipe in place of the per-movie file is never opened: the movie
// opens and plays with the settings it had.
TEST_F(PlayerWindows, APipeInPlaceOfTheSettingsFileIsNeverRead) {
  const std::string movie = temp_.Path() + "/deep.kvz";
  fs::copy_file(Fixture("enc7-rgb24"), movie);
  NamedPipe pipe(temp_.Path() + "/deep.txt");
  ASSERT_TRUE(pipe.Made());
  Open(movie, 3);
  EXPECT_FALSE(pipe.WasOpened());
  EXPECT_EQ(dialog_->Movie().loadedCount, 5);
  EXPECT_GT(Model().Position, 0);  // it played
  EXPECT_TRUE(messages_.shown.empty());
}

// "Save Per File Settings" says why a save failed and keeps what was there:
// a link beside the movie is never written through, a pipe never opened, a
// full disk and a folder gone leave the old file and say so.
TEST_F(PlayerWindows, APerMovieSaveThatFailsSaysWhyAndNeverFollowsALink) {
  const std::string folder = temp_.Path() + "/movies";
  fs::create_directory(folder);
  const std::string movie = folder + "/deep.kvz";
  fs::copy_file(Fixture("enc7-rgb24"), movie);
  Open(movie);
  const std::string settings = folder + "/deep.txt";
  const std::string cannot = "Couldn't save the settings file '" + settings + "'.\n";
  const auto save = [&] {
    messages_.shown.clear();
    Key(Main(), Qt::Key_G, Qt::ControlModifier);
    return messages_.Texts();
  };

  const std::string mine = temp_.Path() + "/mine.txt";
  WriteFileText(mine, "my notes");
  ASSERT_EQ(symlink(mine.c_str(), settings.c_str()), 0);
  EXPECT_EQ(save(), std::vector<std::string>{cannot + "It is a link to another file, which is not "
                                                      "replaced."});
  EXPECT_EQ(ReadFileText(mine), "my notes");
  EXPECT_TRUE(fs::is_symlink(settings));
  fs::remove(settings);

  {
    NamedPipe pipe(settings);
    ASSERT_TRUE(pipe.Made());
    EXPECT_EQ(save(), std::vector<std::string>{cannot + "It is not an ordinary file."});
    EXPECT_FALSE(pipe.WasOpened());
  }
  fs::remove(settings);

  // As on a full disk: no file may grow past 10 bytes.
  const std::string previous = "ZoomSpeed=2.000000";
  WriteFileText(settings, previous);
  std::vector<std::string> full;
  {
    const FileSizeLimit limit(10);
    ASSERT_TRUE(limit.Set());
    full = save();
  }
  EXPECT_EQ(full, std::vector<std::string>{cannot + "The file is too large for the disk."});
  EXPECT_EQ(ReadFileText(settings), previous);
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"deep.kvz", "deep.txt"}));

  fs::rename(folder, temp_.Path() + "/moved");
  EXPECT_EQ(save(), std::vector<std::string>{cannot + "The folder does not exist."});
}

// "Explore From Here" writes what the explorer reads and starts it with the
// private copy; the copy is the movie.
TEST_F(PlayerWindows, ExploreFromHereHandsTheCopyToTheExplorer) {
  const std::string arguments = temp_.Path() + "/arguments.txt";
  const std::string explorer = temp_.Path() + "/kelvane";
  std::ofstream(explorer) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << arguments << "'\n";
  fs::permissions(explorer, fs::perms::owner_all);
  dialog_->explorerPath = explorer;
  Open(Fixture("enc7-rgb24"));
  Model().ZoomToPosition(3.25);
  dialog_->RenderPosition(0, 0);
  Click(kExploreButton);
  const std::string copy = temp_.Path() + "/run/kelvane/tempkvdoc.kv";
  for (int i = 0; i < 500 && !fs::exists(arguments); ++i) QTest::qWait(10);
  QTest::qWait(50);
  EXPECT_EQ(ReadFileText(arguments), "1\n" + copy + "\n");
  EXPECT_TRUE(ReadFileText(copy) == ReadFileText(Fixture("enc7-rgb24")));
  const auto key = framework::OpenSettingsKey("VariousSettings");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMagic", 100, ""), "-0.750000");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomName", 4096, ""), copy);
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMovie", 4096, ""), Fixture("enc7-rgb24"));
  EXPECT_TRUE(messages_.shown.empty());

  // Explores at the zoom where the explorer cannot be reached: a warning
  // says so, and the values are written all the same.
  const auto exploreInVain = [&](double zoom, const char* magic) {
    Model().ZoomToPosition(zoom);
    dialog_->RenderPosition(0, 0);
    messages_.shown.clear();
    Click(kExploreButton);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text.find("Warning: Unable to load the current location into Kel"),
              0u);
    EXPECT_EQ(framework::ReadSettingText(framework::OpenSettingsKey("VariousSettings").get(),
                                         "ZoomMagic", 100, ""),
              magic);
  };
  dialog_->explorerPath = temp_.Path() + "/nowhere";
  exploreInVain(1, "-3.000000");

  // A movie gone since it was opened cannot be copied: the older copy stays
  // and the explorer is not started.
  const std::string movie = temp_.Path() + "/gone.kvz";
  fs::copy_file(Fixture("enc4-rle-edge"), movie);
  dialog_->explorerPath = explorer;
  fs::remove(arguments);
  Open(movie);
  fs::remove(movie);
  exploreInVain(2, "-2.000000");
  EXPECT_TRUE(ReadFileText(copy) == ReadFileText(Fixture("enc7-rgb24")));
  QTest::qWait(50);
  EXPECT_FALSE(fs::exists(arguments));
}

// Without XDG_RUNTIME_DIR and with no private folder to be had (the cache
// folder is one anyone may write in), "Explore From Here" says so, naming the
// folder, rather than blaming the install; no explorer is started.
TEST_F(PlayerWindows, ExploreFromHereWithoutAPrivateFolderSaysWhy) {
  const std::string arguments = temp_.Path() + "/arguments.txt";
  const std::string explorer = temp_.Path() + "/kelvane";
  std::ofstream(explorer) << "#!/bin/sh\necho started > '" << arguments << "'\n";
  fs::permissions(explorer, fs::perms::owner_all);
  dialog_->explorerPath = explorer;
  const std::string cache = temp_.Path() + "/cache";
  ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
  ASSERT_EQ(chmod(cache.c_str(), 0777), 0);
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> kept =
      savedCache ? std::optional<std::string>(savedCache) : std::nullopt;
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  Open(Fixture("enc7-rgb24"));
  Model().ZoomToPosition(3.25);
  dialog_->RenderPosition(0, 0);
  Click(kExploreButton);
  if (kept) {
    setenv("XDG_CACHE_HOME", kept->c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
  ASSERT_EQ(messages_.shown.size(), 1u);
  const std::string& text = messages_.shown[0].text;
  EXPECT_NE(text.find("'" + cache + "/kelvane-"), std::string::npos) << text;
  EXPECT_NE(text.find("is not yours alone"), std::string::npos) << text;
  EXPECT_EQ(text.find("install"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_empty(cache));
  QTest::qWait(50);
  EXPECT_FALSE(fs::exists(arguments));
}

// A movie's path has no length limit: one deeper than a thousand characters
// opens whole, and its settings file is written beside it.
TEST_F(PlayerWindows, MoviesAtLongPathsOpenWhole) {
  std::string folder = temp_.Path();
  while (folder.size() < 1100) folder += "/" + std::string(120, 'd');
  fs::create_directories(folder);
  const std::string movie = folder + "/deep zoom.kvz";
  fs::copy_file(Fixture("enc7-rgb24"), movie);
  Open(movie);
  EXPECT_EQ(dialog_->Movie().loadedCount, 5);
  EXPECT_EQ(dialog_->MoviePath(), movie);
  EXPECT_EQ(Main()->windowTitle(), "deep zoom.kvz - KV Movie Player");
  Key(Main(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(ReadFileText(folder + "/deep zoom.txt").substr(0, 14), "FullScreen=0\r\n");
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PlayerWindows, OneKeyframeMoviesKeepTheirPointsAndSizeCommandsFollow) {
  // A movie cut after its first keyframe.
  const MovieExpectation e =
      LoadExpectation(std::string(MOVIE_FIXTURES) + "/enc3-own-tables.expect");
  const std::vector<uint8_t> bytes = ReadWholeFile(Fixture("enc3-own-tables"));
  const std::string one = temp_.Path() + "/one.kvz";
  WriteFileText(one, std::string(bytes.begin(), bytes.begin() + long(e.recordOffsets[1])));
  Open(one);
  ASSERT_EQ(dialog_->Movie().loadedCount, 1);
  EXPECT_EQ(static_cast<QSlider*>(Item(kLevelSlider))->maximum(), 0);
  Key(Main(), Qt::Key_F8);
  Key(Main(), Qt::Key_F9);
  EXPECT_EQ(Model().InPoint, 0);
  EXPECT_EQ(Model().OutPoint, 0);
  EXPECT_FALSE(Shown(kColourCycling)->isEnabled());  // needs two keyframes

  for (const auto& [id, width] : {std::pair{kNormalSize, 40}, {kQuadrupleSize, 160}}) {
    dialog_->Execute(id);
    EXPECT_EQ(dialog_->PlayerWindow().GetClientWidth(), width);
    EXPECT_TRUE(Shown(id)->isChecked());
  }
}

// A frame that drew nothing is no frame: the export must not take the
// picture before for it.
TEST_F(PlayerWindows, RendersThatDrawNothingAreReportedSo) {
  Open(Fixture("enc7-rgb24"));
  EXPECT_TRUE(dialog_->RenderPosition(0, 0));
  EXPECT_TRUE(dialog_->RenderPosition(64, 48));
  Model().CustomZoomActive = true;  // positions far past the movie
  Model().Position = 1e300;
  Model().OutPoint = 1e300;
  EXPECT_FALSE(dialog_->RenderPosition(64, 48));
  Model().CustomZoomActive = false;
  Model().OutPoint = 4;
  Display()->showMinimized();
  QCoreApplication::processEvents();
  if (Display()->isMinimized()) {
    EXPECT_FALSE(dialog_->RenderPosition(0, 0));
  }
}

// Another back end's picture takes the place of the software one in the
// open window and draws from then on.
TEST_F(PlayerWindows, AnotherPictureCanTakeThePlaceOfTheSoftwareOne) {
  Open(Fixture("enc7-rgb24"));
  struct CountingPicture : SoftwarePicture {
    using SoftwarePicture::SoftwarePicture;
    bool RenderFrame(const FrameArguments& frame, TweenRenderer& renderer) override {
      ++frames;
      return SoftwarePicture::RenderFrame(frame, renderer);
    }
    int frames = 0;
  };
  Player& display = dialog_->PlayerWindow();
  QPointer<QWidget> old = display.Picture()->Widget();
  display.pictureFactory = [](QWidget* parent) {
    return std::make_unique<CountingPicture>(parent);
  };
  display.ReplacePicture();
  QCoreApplication::processEvents();
  EXPECT_TRUE(old.isNull());
  auto* counting = dynamic_cast<CountingPicture*>(display.Picture());
  ASSERT_NE(counting, nullptr);
  EXPECT_EQ(counting->Widget()->size(), Display()->size());
  Key(Main(), Qt::Key_End);
  EXPECT_EQ(counting->frames, 1);
  EXPECT_EQ(counting->Shown().size(), Display()->size());
}

// What the picture shows is its own: the bitmap it was given may go.
TEST_F(PlayerWindows, ThePictureKeepsItsOwnCopy) {
  Open(Fixture("enc7-rgb24"));
  auto* picture = static_cast<SoftwarePicture*>(dialog_->PlayerWindow().Picture());
  QImage before;
  {
    NoGdiBitmap frame;
    ASSERT_TRUE(frame.Create(8, 4, 3));
    std::memset(frame.GetRow(0), 200, size_t(frame.stride) * 4);
    dialog_->PlayerWindow().ShowBitmap(&frame, true);
    before = picture->Shown().copy();
  }
  picture->repaint();
  EXPECT_EQ(picture->Shown(), before);
  EXPECT_EQ(before.pixel(3, 2), qRgb(200, 200, 200));
  EXPECT_TRUE(picture->Loading());
}

// The display window's place beside the main window on a 1920 x 1080
// screen (and one to the right of it); window sizes include the frame.
TEST(PlaceBeside, AboveBelowOrOnTheRoomierSideCentredWithinTheScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const struct {
    const char* what;
    QSize window;
    QRect reference;
    QRect screen;
    QPoint place;
  } cases[] = {
      // 640 x 480 at double size: 100 above, 680 below, neither enough.
      {"below, the roomier side", {1286, 990}, {800, 100, 400, 300}, screen, {357, 400}},
      {"above when it fits", {400, 600}, {800, 700, 400, 300}, screen, {800, 100}},
      {"below when only that fits", {400, 600}, {800, 100, 400, 300}, screen, {800, 400}},
      {"above, never past the top", {400, 900}, {800, 700, 400, 300}, screen, {800, 0}},
      {"not past the left", {400, 100}, {0, 700, 100, 100}, screen, {0, 600}},
      {"not past the right", {400, 100}, {1800, 700, 120, 100}, screen, {1520, 600}},
      {"as wide as the screen", {1920, 100}, {800, 700, 400, 100}, screen, {0, 600}},
      {"on the second screen",
       {400, 100},
       {1920, 700, 100, 100},
       {1920, 0, 1920, 1080},
       {1920, 600}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlaceBeside(c.window, c.reference, c.screen), c.place) << c.what;
}

// "Use &OpenGL" swaps the display's picture in the open window and turns
// the keyframes to the order the new drawing path reads; the frame drawn at
// once after each swap has the window's size, not a new widget's default.
TEST_F(PlayerWindows, TheDrawingPathSwapsThePictureAndTheKeyframesOrder) {
  Open(Fixture("enc7-rgb24"));
  struct GlStandIn : SoftwarePicture {
    using SoftwarePicture::SoftwarePicture;
    bool RenderFrame(const FrameArguments&, TweenRenderer& renderer) override {
      sizes.emplace_back(renderer.outputWidth, renderer.outputHeight);
      return true;
    }
    std::vector<QSize> sizes;
  };
  Player& display = dialog_->PlayerWindow();
  dialog_->openGLAvailable = true;
  display.pictureFactory = [&display](QWidget* parent) -> std::unique_ptr<PictureChild> {
    if (display.renderer.settings.useOpenGL) return std::make_unique<GlStandIn>(parent);
    return std::make_unique<SoftwarePicture>(parent);
  };
  const QSize size = Display()->size();

  ASSERT_TRUE(dialog_->Execute(kUseOpenGL));
  auto* gl = dynamic_cast<GlStandIn*>(display.Picture());
  ASSERT_NE(gl, nullptr);
  EXPECT_EQ(gl->sizes, std::vector<QSize>{size});
  EXPECT_EQ(dialog_->Movie().GetByteOrder(), ZoomMovie::ByteOrder::kRedGreenBlue);

  ASSERT_TRUE(dialog_->Execute(kUseOpenGL));
  auto* software = dynamic_cast<SoftwarePicture*>(display.Picture());
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->Shown().size(), size);
  EXPECT_EQ(dialog_->Movie().GetByteOrder(), ZoomMovie::ByteOrder::kBlueGreenRed);
}

// Every key of the two windows can be looked up on the help's page of keys,
// written as Qt writes the key.
TEST(PlayerHelp, TheKeysPageGivesEveryKey) {
  QFile page(QString::fromStdString(framework::GetProgramFolder() + "reelplay-help/keys.htm"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  QSet<QString> keys;
  for (const QRegularExpressionMatch& kbd :
       QRegularExpression(QStringLiteral("<kbd>([^<]*)</kbd>")).globalMatch(html))
    keys.insert(kbd.captured(1));
  std::vector<std::string> missing;
  for (const CommandKey& entry : CommandKeys()) {
    const QString key = entry.key.toString(QKeySequence::PortableText);
    if (!keys.contains(key)) missing.push_back(key.toStdString());
  }
  EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
}

}  // namespace
}  // namespace player::ui
