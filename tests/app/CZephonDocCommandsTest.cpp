// The document's commands that reach past it: the clipboard copy, the comment
// editor, the window size a new document takes from the active one, the zoom
// pane, the tool windows' refresh after Undo and Redo, the Julia-seed window
// of a new Julia set, and the palette editor's place on the command route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "DocumentTestSupport.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/AppEvents.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/ImageComments.h"
#include "app/PaletteEditorRoute.h"
#include "app/SaveBitmapOnly.h"
#include "app/ToolWindows.h"
#include "app/ViewNotices.h"
#include "engine/CalcThreadPool.h"
#include "framework/MemIOFile.h"
#include "framework/ui/CommandTarget.h"
#include "framework/ui/View.h"

namespace app {
namespace {

using framework::ui::CommandState;

// Gives every index its own colour, so that a copy that mixes indexes up or
// drops the table shows.
void PaintColourTable(framework::AbstractBitmap* bitmap) {
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 0xff), 0};
  bitmap->SetColourTable(table, 256);
}

// The tags of the document block's chunks, in order.
std::vector<std::string> ChunkTags(CZephonDoc& doc) {
  framework::MemIOFile block;
  EXPECT_TRUE(doc.WriteChunks(&block, false));
  const auto* bytes = reinterpret_cast<const char*>(block.GetBuffer());
  const size_t size = size_t(block.GetSize());
  std::vector<std::string> tags;
  for (size_t position = 8; position + 8 <= size;) {
    uint32_t length = 0;
    std::memcpy(&length, bytes + position + 4, 4);
    tags.emplace_back(bytes + position, 4);
    position += 8 + size_t(length);
  }
  return tags;
}

// Runs action once the modal dialog it waits for is up.
void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
  });
}

void RunCommentDialog(CZephonDoc& doc, const QString& typed, bool ok) {
  WhenModal([typed, ok](QWidget* window) {
    auto* edit = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(typed);
    if (ok) {
      static_cast<QDialog*>(window)->accept();
    } else {
      static_cast<QDialog*>(window)->reject();
    }
  });
  ASSERT_TRUE(doc.HandleCommand(+Cmd::kImageComments));
}

class DocumentCommands : public ::testing::Test {
 protected:
  ~DocumentCommands() override {
    CZephonDoc::SetActiveDocumentSource(nullptr);
    SetToolWindows(nullptr);
    SetPaletteEditorCommands(nullptr);
    Notices().SetZoomMovieWindowOpen(false);
  }
  TestSettingsStore settings;
  ScriptedUserMessages messages;
};

TEST_F(DocumentCommands, CopyPutsThePictureOnTheClipboard) {
  CZephonDoc doc;
  doctest::Calculate(doc, 37, 21);
  framework::AbstractBitmap* bitmap = doc.DisplayBitmap();
  PaintColourTable(bitmap);
  QApplication::clipboard()->clear();
  ASSERT_TRUE(doc.HandleCommand(+Cmd::kEditCopy));
  const QImage image = QApplication::clipboard()->image();
  ASSERT_EQ(image.size(), QSize(37, 21));
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 37; ++x) {
      uint8_t bgr[4];
      bitmap->GetPixelRGB(bgr, x, y);
      ASSERT_EQ(image.pixel(x, y) & 0xffffff, qRgb(bgr[2], bgr[1], bgr[0]) & 0xffffff)
          << x << "," << y;
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DocumentCommands, CopyWithoutAPictureSaysItFailed) {
  CZephonDoc doc;  // no picture yet
  ASSERT_TRUE(doc.HandleCommand(+Cmd::kEditCopy));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Copying to the clipboard failed."});
}

// The copies read the picture while the workers paint into it; run under
// the thread sanitizer this shows that they take the paint lock.
TEST_F(DocumentCommands, CopiesAndSavesRunWhileTheWorkersPaint) {
  engine::CalcThreadPool pool(2);
  ASSERT_TRUE(pool.StartThreads());
  CZephonDoc::SetCalcPool(&pool);
  TempFolder folder("copies");
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  {
    CZephonDoc doc;
    doc.SetGridSize(160, 120);
    doc.DisplayBitmap()->Create(160, 120, 1);
    doc.DisplayBitmap()->SetPaletteMode(true);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.IsCalculating());
    for (int round = 0; round < 5; ++round) {
      ASSERT_TRUE(doc.HandleCommand(+Cmd::kEditCopy));
      dialogs.Answer(folder / ("round" + std::to_string(round) + ".bmp"));
      SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!doc.Grid()->IsComplete() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    doc.StopCalculation();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(160, 120));
  }
  framework::ui::SetDefaultFileDialogs(nullptr);
  CZephonDoc::SetCalcPool(nullptr);
}

// The comment is saved with the document: a typed one must not be lost to
// a close that does not ask, and no undo takes it back.
TEST_F(DocumentCommands, CommentEditsMarkTheDocumentModifiedUntilSaved) {
  TempFolder folder("comment");
  CZephonDoc doc;
  doctest::Calculate(doc, 20, 10);
  doc.SetComment("first words");
  doc.SetModifiedFlag(false);

  RunCommentDialog(doc, "dropped", false);
  EXPECT_EQ(doc.Comment(), "first words");
  RunCommentDialog(doc, "first words", true);
  EXPECT_FALSE(doc.IsModified()) << "Cancel, and OK on the same text, change nothing";

  RunCommentDialog(doc, QString(25000, QLatin1Char('z')), true);
  EXPECT_EQ(doc.Comment(), std::string(19999, 'z'));
  EXPECT_TRUE(doc.IsModified());
  doc.RestartCalculation(true, 1.0);  // the undo position is still the saved one
  EXPECT_TRUE(doc.IsModified());
  ASSERT_TRUE(doc.OnSaveDocument(folder / "commented.kv"));
  EXPECT_FALSE(doc.IsModified());

  // An empty comment leaves no "Comm" chunk in the next save.
  EXPECT_EQ(ChunkTags(doc)[1], "Comm");
  RunCommentDialog(doc, "", true);
  EXPECT_EQ(doc.Comment(), "");
  const std::vector<std::string> tags = ChunkTags(doc);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), "Comm"), 0) << tags.size();
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentCommands, SetCommentCutsBetweenCharacters) {
  CZephonDoc doc;
  std::string text(kMaxCommentLength - 1, 'a');
  text += "\xc3\xa9";  // é across the limit
  doc.SetComment(text);
  EXPECT_EQ(doc.Comment(), std::string(kMaxCommentLength - 1, 'a'));
}

// The frame side of the document's view, as the view gives it.
class FakeHooks : public DocumentViewHooks {
 public:
  bool GetFrameSize(int* width, int* height) override {
    if (!hasFrame) return false;
    *width = frameWidth;
    *height = frameHeight;
    return true;
  }
  bool IsFrameMaximisedOrMinimised() override { return maximisedOrMinimised; }
  void SetFrameSize(int width, int height) override { sizes.emplace_back(width, height); }
  ExploredView* FirstView() override { return view; }
  void ShowZoomCount(double zoomCount) override { zoomCounts.push_back(zoomCount); }

  bool hasFrame = true;
  bool maximisedOrMinimised = false;
  int frameWidth = 0, frameHeight = 0;
  std::vector<std::pair<int, int>> sizes;
  std::vector<double> zoomCounts;
  ExploredView* view = nullptr;
};

TEST_F(DocumentCommands, MatchActiveWindowSizeFollowsTheActiveFrame) {
  struct Case {
    bool activeHasFrame, activeMaxOrMin, ownMaxOrMin;
    bool resized;
  };
  const Case cases[] = {
      {true, false, false, true},
      {true, true, false, false},
      {true, false, true, false},
      {false, false, false, false},
  };
  for (const Case& c : cases) {
    CZephonDoc active, doc;
    FakeHooks activeHooks, ownHooks;
    activeHooks.hasFrame = c.activeHasFrame;
    activeHooks.maximisedOrMinimised = c.activeMaxOrMin;
    activeHooks.frameWidth = 640;
    activeHooks.frameHeight = 480;
    ownHooks.maximisedOrMinimised = c.ownMaxOrMin;
    active.SetViewHooks(&activeHooks);
    doc.SetViewHooks(&ownHooks);
    ASSERT_TRUE(active.HandleCommand(+Cmd::kShowLocation));  // on in the active window
    doc.ChangeZoomCount(3.0, true, true);
    CZephonDoc::SetActiveDocumentSource([&active] { return &active; });

    doc.MatchActiveWindowSize();
    EXPECT_TRUE(doc.ShowsLocation());
    EXPECT_LT(doc.Location().zoomCount, 0.01);  // back at the default location
    const std::vector<std::pair<int, int>> expected =
        c.resized ? std::vector<std::pair<int, int>>{{640, 480}}
                  : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(ownHooks.sizes, expected) << c.activeHasFrame << c.activeMaxOrMin << c.ownMaxOrMin;
    CZephonDoc::SetActiveDocumentSource(nullptr);
  }
}

TEST_F(DocumentCommands, OpenedAndNewDocumentsMatchTheActiveWindow) {
  TempFolder folder("match");
  const std::string path = folder / "saved.kv";
  {
    CZephonDoc saved;
    doctest::Calculate(saved, 24, 18);
    ASSERT_TRUE(saved.OnSaveDocument(path));
  }
  CZephonDoc active;
  FakeHooks activeHooks;
  activeHooks.frameWidth = 500;
  activeHooks.frameHeight = 400;
  active.SetViewHooks(&activeHooks);
  ASSERT_TRUE(active.HandleCommand(+Cmd::kShowLocation));
  CZephonDoc::SetActiveDocumentSource([&active] { return &active; });
  for (const bool open : {true, false}) {
    CZephonDoc doc;
    FakeHooks hooks;
    doc.SetViewHooks(&hooks);
    ASSERT_TRUE(open ? doc.OnOpenDocument(path) : doc.OnNewDocument());
    EXPECT_TRUE(doc.ShowsLocation()) << open;
    EXPECT_EQ(hooks.sizes, (std::vector<std::pair<int, int>>{{500, 400}})) << open;
  }
  CZephonDoc::SetActiveDocumentSource(nullptr);
}

TEST_F(DocumentCommands, MatchActiveWindowSizeWithoutAnActiveWindowOnlyResets) {
  CZephonDoc doc;
  FakeHooks hooks;
  doc.SetViewHooks(&hooks);
  doc.ChangeZoomCount(3.0, true, true);
  doc.MatchActiveWindowSize();
  EXPECT_LT(doc.Location().zoomCount, 0.01);
  EXPECT_TRUE(hooks.sizes.empty());
  EXPECT_FALSE(doc.ShowsLocation());
}

// No main window here: the notice reaches whatever the view installed.
TEST_F(DocumentCommands, RestartShowsTheZoomsOfTheActiveDocument) {
  CZephonDoc doc, other;
  FakeHooks hooks, otherHooks;
  doc.SetViewHooks(&hooks);
  other.SetViewHooks(&otherHooks);
  CZephonDoc::SetActiveDocumentSource([&doc] { return &doc; });
  doc.ChangeZoomCount(12.344, true, true);
  doc.RestartCalculation(true, 1.0);  // not ready: it does nothing else
  ASSERT_EQ(hooks.zoomCounts.size(), 1u);
  EXPECT_EQ(hooks.zoomCounts[0], doc.Location().zoomCount);
  EXPECT_NEAR(hooks.zoomCounts[0], 12.344, 1e-3);

  other.ChangeZoomCount(150.0, true, true);
  other.RestartCalculation(true, 1.0);  // not the active one
  EXPECT_TRUE(otherHooks.zoomCounts.empty());
  EXPECT_EQ(hooks.zoomCounts.size(), 1u);
  CZephonDoc::SetActiveDocumentSource(nullptr);
}

// A view that notes the events it receives.
class RecordingView : public framework::ui::View {
 public:
  explicit RecordingView(framework::ui::Document* document) : View(document) {}
  std::vector<int> events;

 protected:
  bool event(QEvent* event) override {
    if (event->type() >= QEvent::User) events.push_back(int(event->type()));
    return View::event(event);
  }
};

TEST_F(DocumentCommands, UndoRedoAndNewCentrePostTheToolWindowRefresh) {
  CZephonDoc doc;
  RecordingView view(&doc);
  doctest::Calculate(doc, 16, 12);
  doc.Location().PushUndo("Zoom", false);
  doc.ChangeZoomCount(1.0, true, true);

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"undo", [&] { doc.OnEditUndo(); }},
      {"redo", [&] { doc.OnEditRedo(); }},
      {"centre",
       [&] {
         engine::FixedNumber x, y;
         x.FromDouble(-0.75);
         y.FromDouble(0.1);
         doc.SetCentre(x, y, false);
       }},
  };
  for (const auto& [name, change] : changes) {
    view.events.clear();
    change();
    // Posted, not sent: the view hears of it once the change is through.
    EXPECT_TRUE(view.events.empty()) << name;
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(view.events, std::vector<int>{0x502}) << name;
  }
}

// Notes what the documents ask of the tool windows, and the seeds they
// post on the notice board.
class RecordingTools : public ToolWindows, public NoticeListener {
 public:
  void OpenJuliaSeedWindow(ExploredView* view, CZephonDoc* document) override {
    calls.push_back("open");
    boundView = view;
    boundDocument = document;
  }
  void OnNotice(const ViewNotice& notice) override {
    if (notice.what != Notice::kJuliaSeed) return;
    calls.push_back("seed");
    seedDocument = notice.document;
  }

  NoticeSubscription subscription{this};
  std::vector<std::string> calls;
  ExploredView* boundView = nullptr;
  CZephonDoc* boundDocument = nullptr;
  CZephonDoc* seedDocument = nullptr;
};

TEST_F(DocumentCommands, ZoomMoviesStartOnlyZoomedInNearTheSet) {
  struct Case {
    double zooms;  // added to the default, which is just above 0
    double x, y;
    bool windowOpen;
    bool enabled;
  };
  const Case cases[] = {
      {1.0, -0.75, 0.1, false, true}, {0.9, -0.75, 0.1, false, false},
      {1.0, -0.75, 0.1, true, false}, {1.0, 3.0, -3.0, false, true},
      {1.0, 3.01, 0.0, false, false}, {1.0, 0.0, -3.01, false, false},
  };
  for (const Case& c : cases) {
    CZephonDoc doc;
    doc.ChangeZoomCount(c.zooms, true, true);
    engine::FixedNumber x, y;
    x.FromDouble(c.x);
    y.FromDouble(c.y);
    doc.Location().SetCentre(x, y);
    Notices().SetZoomMovieWindowOpen(c.windowOpen);
    CommandState state;
    ASSERT_TRUE(doc.HandleUpdate(+Cmd::kMakeZoomMovie, state));
    EXPECT_EQ(state.enabled, c.enabled) << c.zooms << " " << c.x << " " << c.y << c.windowOpen;
  }
}

TEST_F(DocumentCommands, NewJuliaDocumentOpensTheSeedWindowOnItsView) {
  RecordingTools tools;
  SetToolWindows(&tools);
  // Never looked into: the tools only keep and compare it.
  int viewStandIn = 0;
  auto* view = reinterpret_cast<ExploredView*>(&viewStandIn);
  for (const bool julia : {true, false}) {
    tools.calls.clear();
    CZephonDoc doc;
    FakeHooks hooks;
    hooks.view = view;
    doc.SetViewHooks(&hooks);
    doc.GetCalculator().info->mode = julia ? 1 : 0;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(tools.calls, julia ? std::vector<std::string>{"open"} : std::vector<std::string>{})
        << julia;
    if (julia) {
      EXPECT_EQ(tools.boundView, view);
      EXPECT_EQ(tools.boundDocument, &doc);
    }
    tools.boundView = nullptr;
  }
}

TEST_F(DocumentCommands, UndoInAJuliaSetPostsTheRestoredSeed) {
  RecordingTools tools;
  CZephonDoc doc;
  doctest::Calculate(doc, 16, 12);
  doc.Location().PushUndo("Zoom", false);
  doc.ChangeZoomCount(1.0, true, true);
  // A point picture has no seed to tell of.
  doc.OnEditUndo();
  EXPECT_TRUE(tools.calls.empty());
  doc.GetCalculator().info->mode = 1;
  doc.OnEditRedo();
  EXPECT_EQ(tools.calls, std::vector<std::string>{"seed"});
  EXPECT_EQ(tools.seedDocument, &doc);
}

// The palette editor's commands as the tool window would give them.
class EditorCommands : public framework::ui::CommandTarget {
 public:
  EditorCommands() {
    OnCommand(+Cmd::kEditUndo, [this] { ran.push_back("editor undo"); });
    OnUpdate(+Cmd::kEditCopy, [](CommandState& state) { state.Enable(false); });
    OnCommand(kEditorOnly, [this] { ran.push_back("editor only"); });
    OnUpdate(kEditorOnly, [](CommandState& state) { state.SetCheck(1); });
  }
  static constexpr int kEditorOnly = 45001;
  std::vector<std::string> ran;
};

TEST_F(DocumentCommands, ViewOffersWhatItAndItsDocumentLeaveToThePaletteEditor) {
  EditorCommands editor;
  CZephonDoc doc;
  RecordingView view(&doc);
  doctest::Calculate(doc, 16, 12);

  // Without the editor's window nothing goes there.
  EXPECT_FALSE(RouteViewHasHandler(view, EditorCommands::kEditorOnly));
  EXPECT_FALSE(RouteViewCommand(view, EditorCommands::kEditorOnly));

  // Its window opens.
  SetPaletteEditorCommands(&editor);
  EXPECT_TRUE(RouteViewHasHandler(view, EditorCommands::kEditorOnly));
  CommandState state;
  EXPECT_TRUE(RouteViewUpdate(view, EditorCommands::kEditorOnly, state));
  EXPECT_EQ(state.checked, 1);
  EXPECT_TRUE(RouteViewCommand(view, EditorCommands::kEditorOnly));
  // The document's own Undo stays the document's.
  doc.Location().PushUndo("Zoom", false);
  EXPECT_TRUE(RouteViewCommand(view, +Cmd::kEditUndo));
  EXPECT_EQ(editor.ran, std::vector<std::string>{"editor only"});
  EXPECT_FALSE(doc.CanUndo());
  // The document's Copy has no rule of its own; the editor's does not count.
  CommandState copy;
  EXPECT_FALSE(RouteViewUpdate(view, +Cmd::kEditCopy, copy));
  EXPECT_TRUE(copy.enabled);
  // Nobody's command stays nobody's.
  EXPECT_FALSE(RouteViewCommand(view, 45999));
}

}  // namespace
}  // namespace app
