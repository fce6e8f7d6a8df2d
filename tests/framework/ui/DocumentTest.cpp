/*
 * Checks how documents, their frames and the main window save, name, open and close together, with
 * a scripted object answering the questions that would otherwise go to the user. The first tests
 * drive a bare document; the later ones build a whole window set, open documents through its
 * template and then close frames, close the main window or send command ids through a router.
 * Closing a window goes through the document's save question, and a cancelled answer must stop the
 * whole close. Closed frames are deleted later, so tests flush those deletions before checking
 * what is gone. The quit request is shared by the whole process and is cleared around each window
 * set.
 */
#include "framework/ui/Document.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <filesystem>

#include "ScriptedUserMessages.h"
#include "TestSettingsStore.h"
#include "UiTestApplication.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandIds.h"
#include "framework/ui/CommandRouter.h"
#include "framework/ui/DocTemplate.h"
#include "framework/ui/MainFrame.h"
#include "framework/ui/RecentFileList.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/View.h"

namespace framework::ui {
namespace {

using Texts = std::vector<std::string>;
using A = MessageAnswer;

// A document that reads every file but "/missing.kv", writes when told to,
// and offers a chosen path when asked for one.
class TestDocument : public Document {
 public:
  // The result OnSaveDocument reports. The path is recorded either way, so a failed attempt still
  // shows up in saved.
  bool saveSucceeds = true;
  // Left empty, this plays a user who cancels the path dialog.
  std::string chosenPath;
  Texts saved;
  int pathRequests = 0;

  bool OnOpenDocument(const std::string& path) override { return path != "/missing.kv"; }
  bool OnSaveDocument(const std::string& path) override {
    saved.push_back(path);
    return saveSucceeds;
  }
  std::string ChooseSavePath() override {
    ++pathRequests;
    return chosenPath;
  }
};

// Each row sets up a document, answers its question and lists what must follow. The result says
// whether closing may go on, which is not the same as having saved: "no" returns true, writes
// nothing and leaves the document modified.
TEST(Document, SaveChangesQuestionBeforeClosing) {
  const struct {
    const char* name;
    bool modified;
    const char* path;
    std::deque<A> answers;
    bool saveSucceeds;
    const char* chosen;
    bool result;
    Texts texts;
    Texts saved;
    bool modifiedAfter;
  } cases[] = {
      {"unmodified", false, "/d/a.kv", {}, true, "", true, {}, {}, false},
      {"yes",
       true,
       "/d/a.kv",
       {A::kYes},
       true,
       "",
       true,
       {"Save changes to /d/a.kv?"},
       {"/d/a.kv"},
       false},
      {"yes, save fails",
       true,
       "/d/a.kv",
       {A::kYes},
       false,
       "",
       false,
       {"Save changes to /d/a.kv?"},
       {"/d/a.kv"},
       true},
      {"no", true, "/d/a.kv", {A::kNo}, true, "", true, {"Save changes to /d/a.kv?"}, {}, true},
      {"cancel",
       true,
       "/d/a.kv",
       {A::kCancel},
       true,
       "",
       false,
       {"Save changes to /d/a.kv?"},
       {},
       true},
      // Never saved: asked by title, then for a path.
      {"untitled, path cancelled",
       true,
       "",
       {A::kYes},
       true,
       "",
       false,
       {"Save changes to Fractal3?"},
       {},
       true},
      {"untitled, path chosen",
       true,
       "",
       {A::kYes},
       true,
       "/d/new.kv",
       true,
       {"Save changes to Fractal3?"},
       {"/d/new.kv"},
       false},
  };
  for (const auto& c : cases) {
    ScriptedUserMessages messages(c.answers);
    TestDocument document;
    document.SetTitle("Fractal3");
    // An empty path is never set, so the document stays untitled. The question then names the
    // title, "Fractal3", where a document with a path is asked about by that path.
    if (*c.path) document.SetPathName(c.path);
    document.SetModifiedFlag(c.modified);
    document.saveSucceeds = c.saveSucceeds;
    document.chosenPath = c.chosen;
    EXPECT_EQ(document.SaveModified(), c.result) << c.name;
    EXPECT_EQ(messages.Texts(), c.texts) << c.name;
    EXPECT_EQ(messages.unscripted, 0) << c.name;
    // The unmodified row shows no message, so shown[0] exists only when texts are expected.
    if (!c.texts.empty()) {
      EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kYesNoCancel);
    }
    EXPECT_EQ(document.saved, c.saved) << c.name;
    EXPECT_EQ(document.IsModified(), c.modifiedAfter) << c.name;
  }
}

TEST(Document, SavingUnderANewNameRenamesIt) {
  TestDocument document;
  document.SetPathName("/d/old.kv");
  document.SetModifiedFlag();
  document.chosenPath = "/e/spiral.kv";
  // Save As asks for a path even though the document already has one. The title becomes the last
  // part of the chosen path, and the modified mark goes because the write succeeded.
  EXPECT_TRUE(document.HandleCommand(kCmdFileSaveAs));
  EXPECT_EQ(document.GetPathName(), "/e/spiral.kv");
  EXPECT_EQ(document.GetTitle(), "spiral.kv");
  EXPECT_FALSE(document.IsModified());
  // A failed save keeps the old name.
  document.saveSucceeds = false;
  document.chosenPath = "/f/other.kv";
  document.SetModifiedFlag();
  // An empty argument makes DoSave take its path from ChooseSavePath. The new name may be adopted
  // only after the write succeeds; otherwise the document would claim a file that was never
  // written.
  EXPECT_FALSE(document.DoSave(""));
  EXPECT_EQ(document.GetPathName(), "/e/spiral.kv");
  EXPECT_TRUE(document.IsModified());
}

// The windows: a main frame with one template that makes test documents in
// plain frames with plain views.
struct Program {
  // The quit request outlives any one window set, so it is cleared here and again in the
  // destructor. Otherwise an earlier test that closed its main window would upset the checks on
  // QuitRequested.
  Program() : mainFrame("Kel Vane") {
    ClearQuitRequested();
    docTemplate.SetMainFrame(&mainFrame);
    docTemplate.SetRecentFileList(&recentFiles);
    mainFrame.SetDocTemplate(&docTemplate);
    mainFrame.SetApplicationTarget(&app);
    mainFrame.resize(600, 400);
    mainFrame.show();
  }
  ~Program() { ClearQuitRequested(); }
  int Frames() const { return int(mainFrame.GetMdiArea()->subWindowList().size()); }
  TestDocument* Open(const std::string& path) {
    // The cast holds because the template's factory makes nothing but TestDocument. A failed
    // opening gives null, which passes through unchanged.
    return static_cast<TestDocument*>(docTemplate.OpenDocumentFile(path));
  }
  // Qt holds back deferred deletions while no event loop is running, and processEvents does not
  // deliver them. Sending them explicitly, for every receiver, destroys closed frames at a known
  // point in the test.
  static void DeleteClosed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Before any widget.
  QApplication& application = UiTestApplication();
  // Members are built in order of declaration and destroyed in reverse, so the settings store
  // exists before the main frame and the recent-file list and outlives both.
  TestSettingsStore store;
  MainFrame mainFrame;
  CommandTarget app;
  RecentFileList recentFiles{"Kel Vane", "Recent File List", 8};
  DocTemplate docTemplate{"Fractal", [] { return std::make_unique<TestDocument>(); }, nullptr,
                          [](Document* document) { return new View(document); }};
};

TEST(DocTemplate, MakesDocumentFrameAndViewTogether) {
  // An empty path makes a new document, titled with the template's name and a running number. A
  // path opens a file, and the title is then the file name.
  Program p;
  Document* first = p.Open("");
  Document* second = p.Open("");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetTitle(), "Fractal1");
  EXPECT_EQ(second->GetTitle(), "Fractal2");
  ASSERT_EQ(second->GetViews().size(), 1u);
  View* view = second->GetViews()[0];
  ASSERT_NE(view->GetParentFrame(), nullptr);
  EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Fractal2");
  EXPECT_EQ(p.mainFrame.GetActiveView(), view);
  EXPECT_EQ(p.mainFrame.windowTitle().toStdString(), "Kel Vane - Fractal2");
  // The title follows the frame's state, however Qt joins titles of
  // maximised frames into a main window with a menu bar.
  p.mainFrame.menuBar()->addMenu("&File");
  p.mainFrame.GetActiveFrame()->showMaximized();
  // The main window's title is read only after pending events have run, since the change of window
  // state may reach it through them. The modified mark further down is checked without this step,
  // so it has to appear at once.
  QCoreApplication::processEvents();
  EXPECT_EQ(p.mainFrame.windowTitle().toStdString(), "Kel Vane - [Fractal2]");
  second->SetTitle("Renamed");
  QCoreApplication::processEvents();
  EXPECT_EQ(p.mainFrame.windowTitle().toStdString(), "Kel Vane - [Renamed]");
  // Unsaved changes are marked in both titles, the maximised one too.
  second->SetModifiedFlag(true);
  EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Renamed*");
  EXPECT_EQ(p.mainFrame.windowTitle().toStdString(), "Kel Vane - [Renamed*]");
  p.mainFrame.GetActiveFrame()->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(p.mainFrame.windowTitle().toStdString(), "Kel Vane - Renamed*");
  second->SetModifiedFlag(false);
  EXPECT_EQ(p.mainFrame.windowTitle().toStdString(), "Kel Vane - Renamed");
  EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Renamed");
  second->SetTitle("Fractal2");

  Document* opened = p.Open("/pics/spiral.kv");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->GetTitle(), "spiral.kv");
  EXPECT_FALSE(opened->IsModified());
  EXPECT_EQ(p.recentFiles.Entries(), Texts{"/pics/spiral.kv"});
  EXPECT_EQ(p.docTemplate.GetDocuments(), (std::vector<Document*>{first, second, opened}));
  EXPECT_EQ(p.docTemplate.FirstDocument(), first);

  // A file that cannot be read leaves nothing behind.
  EXPECT_EQ(p.Open("/missing.kv"), nullptr);
  // Flushing first keeps a frame that is merely waiting for deletion from being counted below.
  Program::DeleteClosed();
  EXPECT_EQ(p.docTemplate.GetDocuments().size(), 3u);
  EXPECT_EQ(p.Frames(), 3);
  EXPECT_EQ(p.recentFiles.Entries(), Texts{"/pics/spiral.kv"});
  // Neither spiral.kv nor the failed opening used up a number, so the third untitled document
  // follows Fractal2 directly.
  EXPECT_EQ(p.Open("")->GetTitle(), "Fractal3");
}

// A file named relative to the working folder is remembered by its full
// path, so that the recent-file entry still names it in a later session
// started elsewhere.
TEST(Document, RelativePathsAreKeptInFull) {
  Program p;
  const std::string here = std::filesystem::current_path().string();
  Document* opened = p.Open("pics/spiral.kv");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->GetPathName(), here + "/pics/spiral.kv");
  EXPECT_EQ(opened->GetTitle(), "spiral.kv");
  auto* saved = static_cast<TestDocument*>(opened);
  saved->chosenPath = "out.kv";
  EXPECT_TRUE(saved->DoSave(""));
  // The document writes to the path just as it was chosen; only the remembered name is made
  // absolute.
  EXPECT_EQ(saved->saved, Texts{"out.kv"});
  EXPECT_EQ(saved->GetPathName(), here + "/out.kv");
  // The newest entry comes first, so the saved file stands ahead of the one opened before it.
  EXPECT_EQ(p.recentFiles.Entries(), (Texts{here + "/out.kv", here + "/pics/spiral.kv"}));
}

TEST(MainFrame, RoutesFromTheActiveViewToTheApplication) {
  Program p;
  // With no document open, the route holds just the main frame and the application. An active view
  // puts itself, its document and its child frame in front of them.
  EXPECT_EQ(p.mainFrame.Route(), (std::vector<CommandTarget*>{&p.mainFrame, &p.app}));
  Document* document = p.Open("");
  View* view = document->GetViews()[0];
  EXPECT_EQ(
      p.mainFrame.Route(),
      (std::vector<CommandTarget*>{view, document, view->GetParentFrame(), &p.mainFrame, &p.app}));
}

TEST(ChildFrame, ClosingTheLastFrameAsksAndClosesTheDocument) {
  Program p;
  TestDocument* document = p.Open("/pics/a.kv");
  document->SetModifiedFlag();
  // The guarded pointer turns null when the frame is destroyed, so the test can tell a closed
  // frame from a deleted one without touching freed memory.
  QPointer<ChildFrame> frame = document->GetViews()[0]->GetParentFrame();

  // One answer for each attempt to close: the cancel must keep frame and document, the "no" lets
  // both go unsaved.
  ScriptedUserMessages messages({A::kCancel, A::kNo});
  EXPECT_FALSE(frame->close());
  Program::DeleteClosed();
  ASSERT_TRUE(frame);
  EXPECT_EQ(p.docTemplate.GetDocuments().size(), 1u);

  EXPECT_TRUE(frame->close());
  Program::DeleteClosed();
  EXPECT_FALSE(frame);
  EXPECT_TRUE(p.docTemplate.GetDocuments().empty());
  EXPECT_EQ(messages.Texts(),
            (Texts{"Save changes to /pics/a.kv?", "Save changes to /pics/a.kv?"}));
}

TEST(ChildFrame, OnlyTheLastOfADocumentsFramesAsks) {
  Program p;
  TestDocument* document = p.Open("");
  document->SetModifiedFlag();
  // A second window onto the same document.
  auto* secondFrame = new ChildFrame;
  // This frame is put together by hand, without the template. Constructing the view with the
  // document is what adds it to the document's views, so there are now two.
  secondFrame->SetView(new View(document));
  p.mainFrame.GetMdiArea()->addSubWindow(secondFrame);
  secondFrame->show();
  QPointer<ChildFrame> firstFrame = document->GetViews()[0]->GetParentFrame();

  ScriptedUserMessages messages({A::kNo});
  EXPECT_TRUE(firstFrame->close());
  EXPECT_TRUE(messages.shown.empty());
  // The count is checked before deferred deletions run: a view must leave its document as its
  // frame closes, or the second frame would not know it is the last.
  EXPECT_EQ(document->GetViews().size(), 1u);
  EXPECT_TRUE(secondFrame->close());
  Program::DeleteClosed();
  EXPECT_EQ(messages.Texts(), Texts{"Save changes to Fractal1?"});
  EXPECT_TRUE(p.docTemplate.GetDocuments().empty());
  EXPECT_EQ(p.Frames(), 0);
}

TEST(MainFrame, ClosingAsksAboutEveryModifiedDocumentAndCanBeCancelled) {
  Program p;
  TestDocument* a = p.Open("/a.kv");
  TestDocument* b = p.Open("/b.kv");
  TestDocument* c = p.Open("/c.kv");
  a->SetModifiedFlag();
  c->SetModifiedFlag();
  {
    // Saving the first and cancelling at the last keeps everything open.
    ScriptedUserMessages messages({A::kYes, A::kCancel});
    // Documents are asked in the order they were opened, and b is skipped as unmodified. The quit
    // request may be set only once no question has been cancelled.
    EXPECT_FALSE(p.mainFrame.close());
    EXPECT_EQ(messages.Texts(), (Texts{"Save changes to /a.kv?", "Save changes to /c.kv?"}));
    EXPECT_EQ(a->saved, Texts{"/a.kv"});
    EXPECT_EQ(p.docTemplate.GetDocuments().size(), 3u);
    EXPECT_TRUE(p.mainFrame.isVisible());
    EXPECT_FALSE(QuitRequested());
  }
  (void)b;
  // The save of a in the cancelled attempt still counts, so this time only c is asked about and
  // one answer is enough.
  ScriptedUserMessages messages({A::kNo});
  EXPECT_TRUE(p.mainFrame.close());
  Program::DeleteClosed();
  EXPECT_EQ(messages.Texts(), Texts{"Save changes to /c.kv?"});
  EXPECT_TRUE(p.docTemplate.GetDocuments().empty());
  EXPECT_EQ(p.Frames(), 0);
  EXPECT_TRUE(QuitRequested());
}

TEST(Document, TheCloseCommandReachesTheActiveDocument) {
  Program p;
  p.Open("/a.kv");
  TestDocument* b = p.Open("/b.kv");
  b->SetModifiedFlag();
  // The router fetches the route anew for each command, so it follows whichever view is active at
  // that moment. Here that is b's, the last one opened.
  CommandRouter router([&] { return p.mainFrame.Route(); });
  ScriptedUserMessages messages({A::kYes});
  EXPECT_TRUE(router.Execute(kCmdFileClose));
  Program::DeleteClosed();
  EXPECT_EQ(messages.Texts(), Texts{"Save changes to /b.kv?"});
  ASSERT_EQ(p.docTemplate.GetDocuments().size(), 1u);
  EXPECT_EQ(p.docTemplate.FirstDocument()->GetPathName(), "/a.kv");
  EXPECT_EQ(p.Frames(), 1);
}

TEST(MainFrame, RecentFilesOpenFromTheMenuAndUnreadableOnesLeaveIt) {
  Program p;
  CommandRouter router([&] { return p.mainFrame.Route(); });
  // Entry n of the list has the command id first + n, counted from zero, while its menu label
  // counts from one.
  const int first = kCmdFileRecentFirst;
  // Nothing yet: the first entry says where recent files will be.
  CommandState state = router.Update(first);
  EXPECT_FALSE(state.enabled);
  EXPECT_EQ(state.text, "Recent File");
  EXPECT_FALSE(router.Update(first + 1).visible);

  p.Open("/a.kv");
  p.Open("/b.kv");
  // The list is now /b.kv, /a.kv, so first + 1 means /a.kv and its label starts with "&2".
  state = router.Update(first + 1);
  EXPECT_TRUE(state.enabled && state.visible);
  EXPECT_EQ(state.text, "&2 /a.kv");
  EXPECT_FALSE(router.Update(first + 2).visible);
  // Opening /a.kv again makes a third document even though one is already open for that path, and
  // moves the entry to the front.
  EXPECT_TRUE(router.Execute(first + 1));
  EXPECT_EQ(p.docTemplate.GetDocuments().size(), 3u);
  EXPECT_EQ(p.recentFiles.Entries(), (Texts{"/a.kv", "/b.kv"}));

  p.recentFiles.Add("/missing.kv");
  // The newly added missing file is entry zero. Execute still returns true, because the command
  // was handled although the opening failed; the failure shows in the entry being dropped.
  EXPECT_TRUE(router.Execute(first));
  EXPECT_EQ(p.docTemplate.GetDocuments().size(), 3u);
  EXPECT_EQ(p.recentFiles.Entries(), (Texts{"/a.kv", "/b.kv"}));

  // The program's own opening takes the place of the template's.
  Texts asked;
  p.mainFrame.SetOpenDocumentHandler([&](const std::string& path) -> Document* {
    asked.push_back(path);
    return p.docTemplate.FirstDocument();
  });
  // The list is back to /a.kv, /b.kv, so first + 1 now hands /b.kv to the handler.
  EXPECT_TRUE(router.Execute(first + 1));
  EXPECT_EQ(asked, Texts{"/b.kv"});
}

TEST(MainFrame, ExitClosesTheMainWindowAfterAsking) {
  Program p;
  p.Open("/a.kv")->SetModifiedFlag();
  CommandRouter router([&] { return p.mainFrame.Route(); });
  ScriptedUserMessages messages({A::kCancel, A::kNo});
  // True means that the exit command found a handler, not that the window closed. The cancelled
  // attempt therefore returns true as well, and only visibility and the quit request tell the two
  // apart.
  EXPECT_TRUE(router.Execute(kCmdAppExit));
  EXPECT_TRUE(p.mainFrame.isVisible());
  EXPECT_TRUE(router.Execute(kCmdAppExit));
  EXPECT_FALSE(p.mainFrame.isVisible());
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(messages.shown.size(), 2u);
}

}  // namespace
}  // namespace framework::ui
