/*
 * Follows favourite documents from the folder listing through their thumbnails and the cached
 * stamps to the browser window that opens them. Squares and SaveDocument make pictures whose
 * colours can be worked out again, and ShowsTheSquares checks them after scaling, whether the
 * thumbnail came from the document or from a stamp. The counters of each ThumbnailMaker tell those
 * two sources apart. The window tests drive the real dialog with mouse events and collect the
 * opened paths through its callback.
 */
#include "app/tools/Favourites.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "NamedPipe.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/tools/FavouriteSpots.h"
#include "engine/VariousSettings.h"
#include "framework/BmpFile.h"

using namespace app::tools;

namespace app {
namespace {

namespace fs = std::filesystem;

// A picture of 4 x 4 flat squares, colour (or palette index) 16 * row + 40 *
// column + 1: any nearest-neighbour scaling gives each thumbnail cell's
// middle the colour of its square.
void Squares(framework::Bitmap& bitmap, int width, int height, int bytesPerPixel) {
  EXPECT_TRUE(bitmap.Create(width, height, bytesPerPixel));
  // Blue, green and red each follow a different rule, so a lookup that mixes up the channels or
  // skips the table shows in the colours.
  std::vector<framework::ColourTableEntry> table(256);
  for (int i = 0; i < 256; ++i)
    table[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  if (bytesPerPixel == 1) bitmap.SetColourTable(table.data(), 256);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The sum gives the sixteen squares sixteen different values. In a 200 x 150 picture the
      // pixel (120, 40) is in column 2, row 1: 16 + 80 + 1 = 97. The largest is 48 + 120 + 1 =
      // 169, so the two added below still fit a byte.
      const uint8_t value = uint8_t(16 * (4 * y / height) + 40 * (4 * x / width) + 1);
      if (bytesPerPixel == 1) {
        *bitmap.GetPixelAddress(x, y) = value;
      } else {
        bitmap.SetPixelRGB(x, y, value, uint8_t(value + 1), uint8_t(value + 2));
      }
    }
  }
}

::testing::AssertionResult ShowsTheSquares(framework::Bitmap& thumbnail, int bytesPerPixel) {
  // The depth is compared too: a thumbnail keeps the bytes per pixel of its document, also when it
  // comes from a stamp.
  if (thumbnail.width != kThumbnailWidth || thumbnail.height != kThumbnailHeight ||
      thumbnail.bytesPerPixel != bytesPerPixel)
    return ::testing::AssertionFailure()
           << thumbnail.width << "x" << thumbnail.height << "x" << thumbnail.bytesPerPixel;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // The middle of each square, away from the borders where scaling may pick either neighbour.
      // At 100 x 75 the columns are 12, 37, 62 and 87, the rows 9, 28, 46 and 65.
      const int x = (2 * column + 1) * kThumbnailWidth / 8;
      const int y = (2 * row + 1) * kThumbnailHeight / 8;
      const int value = 16 * row + 40 * column + 1;
      uint8_t rgb[4];
      thumbnail.GetPixelRGB(rgb, x, y);
      const int blue = value;
      // With a palette the index has to be run through the table that Squares set; in true colour
      // the bytes come back as they were written.
      const int green = bytesPerPixel == 1 ? 255 - value : value + 1;
      const int red = bytesPerPixel == 1 ? value / 2 : value + 2;
      if (rgb[0] != blue || rgb[1] != green || rgb[2] != red)
        return ::testing::AssertionFailure()
               << "square " << column << "," << row << " is " << int(rgb[2]) << "," << int(rgb[1])
               << "," << int(rgb[0]);
    }
  }
  return ::testing::AssertionSuccess();
}

void SaveDocument(const std::string& path, int width, int height, int bytesPerPixel) {
  framework::Bitmap picture;
  Squares(picture, width, height, bytesPerPixel);
  // The length is passed because the block ends in zero bytes, which a string length would leave
  // out. A failed ASSERT returns from this helper only, and the calling test goes on.
  ASSERT_TRUE(framework::SaveBmpFile(path.c_str(), &picture, "MAND\0\0\0\0", 8, true));
}

TEST(Favourites, ListingShowsDocumentsAndInAdvancedModeFolders) {
  TempFolder folder;
  // The contents are not pictures, so the listing goes by the name alone. The ending counts in
  // either case but must match whole, and "kv" without a dot has none.
  for (const char* name : {"b.kv", "A.KV", "movie.kvz", "notes.txt", "kv"})
    WriteFileText(folder / name, "x");
  for (const char* name : {"sub", "Stamps", "MyStamps", "other"})
    fs::create_directory(folder / name);
  const FavouriteListing plain = ListFavourites(folder.Path(), false);
  EXPECT_EQ(plain.documents, (std::vector<std::string>{folder / "A.KV", folder / "b.kv"}));
  EXPECT_TRUE(plain.folders.empty());
  const FavouriteListing advanced = ListFavourites(folder.Path(), true);
  EXPECT_EQ(advanced.documents, plain.documents);
  // Both folders with Stamps in their names stay out of the list.
  EXPECT_EQ(advanced.folders, (std::vector<std::string>{folder / "other", folder / "sub"}));
}

TEST(Favourites, ThumbnailsShowThePictureAndLargeOnesAreStamped) {
  TempFolder folder;
  struct Case {
    const char* name;
    int width, height, bytesPerPixel;
    bool stamped;
  };
  // The number of pixels does not decide about a stamp: 150 x 50 gets one with 7500 pixels, 120 x
  // 90 gets none with 10800. The wide picture is stretched to fill the whole thumbnail.
  const Case cases[] = {
      {"large.kv", 200, 150, 1, true}, {"true colour.kv", 160, 120, 3, true},
      {"wide.kv", 150, 50, 1, true},   {"small.kv", 120, 90, 1, false},
      {"exact.kv", 100, 75, 1, false},
  };
  for (const Case& c : cases) SaveDocument(folder / c.name, c.width, c.height, c.bytesPerPixel);
  WriteFileText(folder / "broken.kv", "not a bitmap");

  ThumbnailMaker first(folder.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework::Bitmap thumbnail;
    ASSERT_TRUE(first.Make(folder / c.name, &thumbnail));
    EXPECT_TRUE(ShowsTheSquares(thumbnail, c.bytesPerPixel));
    EXPECT_EQ(fs::exists(folder / ("Stamps/" + std::string(c.name))), c.stamped);
  }
  framework::Bitmap thumbnail;
  EXPECT_FALSE(first.Make(folder / "broken.kv", &thumbnail));
  // Three of the five pictures are stamped; the small ones and the broken document add nothing.
  EXPECT_EQ(first.stampsWritten, 3);

  // The stamps serve the next listing, a true-colour one as well.
  ThumbnailMaker second(folder.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework::Bitmap again;
    ASSERT_TRUE(second.Make(folder / c.name, &again));
    EXPECT_TRUE(ShowsTheSquares(again, c.bytesPerPixel));
  }
  EXPECT_EQ(second.stampsRead, 3);
  EXPECT_EQ(second.stampsWritten, 0);

  // A document newer than its stamp is read again and its stamp rewritten.
  SaveDocument(folder / "large.kv", 300, 150, 1);
  // The time is set by hand because the document and its stamp are written so close together that
  // the file times might not tell which is newer.
  fs::last_write_time(folder / "large.kv",
                      fs::last_write_time(folder / "Stamps/large.kv") + std::chrono::hours(1));
  ThumbnailMaker third(folder.Path());
  ASSERT_TRUE(third.Make(folder / "large.kv", &thumbnail));
  EXPECT_EQ(third.stampsRead, 0);
  EXPECT_EQ(third.stampsWritten, 1);
  framework::Bitmap stamp;
  // Loaded straight from the folder, past the maker, to see that the rewritten stamp is itself a
  // whole thumbnail.
  ASSERT_TRUE(framework::LoadBmpFile((folder / "Stamps/large.kv").c_str(), &stamp, nullptr));
  EXPECT_TRUE(ShowsTheSquares(stamp, 1));
}

TEST(Favourites, AStampThatCannotBeSavedStopsStampingButNotThumbnails) {
  TempFolder folder;
  SaveDocument(folder / "a.kv", 200, 150, 1);
  SaveDocument(folder / "b.kv", 200, 150, 1);
  // With a file of that name in the way the folder cannot be created, so the first attempt to save
  // a stamp fails.
  WriteFileText(folder / "Stamps", "a file where the folder would be");
  ThumbnailMaker maker(folder.Path());
  // Two documents, since the second is made after the failed save and must still get its
  // thumbnail.
  for (const char* name : {"a.kv", "b.kv"}) {
    framework::Bitmap thumbnail;
    ASSERT_TRUE(maker.Make(folder / name, &thumbnail));
    EXPECT_TRUE(ShowsTheSquares(thumbnail, 1));
  }
  EXPECT_FALSE(maker.SavesStamps());
  EXPECT_EQ(maker.stampsWritten, 0);
}

// The stamps are a cache in our own folder: a link there is never followed,
// to read a stamp or to write one, nor a Stamps folder that is a link; and a
// named pipe called "*.kv" is neither listed nor opened (it would hold the
// window up).
TEST(Favourites, LinksAmongTheStampsAndPipesAmongTheDocumentsAreLeftAlone) {
  TempFolder folder, elsewhere;
  SaveDocument(folder / "a.kv", 200, 150, 1);
  SaveDocument(folder / "b.kv", 200, 150, 1);
  fs::create_directory(folder / "Stamps");
  // A link to a file of the user's elsewhere, and one to a picture that
  // would pass for a stamp (another picture, newer than its document).
  WriteFileText(elsewhere / "precious", "the user's");
  fs::create_symlink(elsewhere / "precious", folder / "Stamps/a.kv");
  framework::Bitmap other;
  // This picture never gets the squares, so a thumbnail taken from it would fail ShowsTheSquares.
  ASSERT_TRUE(other.Create(100, 75, 1));
  ASSERT_TRUE(framework::SaveBmpFile((elsewhere / "stamp.bmp").c_str(), &other, nullptr, 0, true));
  // Being an hour newer than its document, the picture passes the age test. Only the check for a
  // link can turn it down.
  fs::last_write_time(elsewhere / "stamp.bmp",
                      fs::last_write_time(folder / "b.kv") + std::chrono::hours(1));
  fs::create_symlink(elsewhere / "stamp.bmp", folder / "Stamps/b.kv");
  // Opening a pipe for reading normally waits until someone opens it for writing, so even a look
  // at its contents could block.
  NamedPipe pipe(folder / "pipe.kv");
  ASSERT_TRUE(pipe.Made());

  EXPECT_EQ(ListFavourites(folder.Path(), false).documents,
            (std::vector<std::string>{folder / "a.kv", folder / "b.kv"}));
  ThumbnailMaker maker(folder.Path());
  // b.kv goes first, before a failed save at a.kv could have turned the stamps off, so its link is
  // met with stamping still on.
  for (const char* name : {"b.kv", "a.kv"}) {
    framework::Bitmap thumbnail;
    ASSERT_TRUE(maker.Make(folder / name, &thumbnail)) << name;
    EXPECT_TRUE(ShowsTheSquares(thumbnail, 1)) << name;
  }
  framework::Bitmap thumbnail;
  // Make is called directly because the listing leaves the pipe out; it needs a check of its own.
  EXPECT_FALSE(maker.Make(folder / "pipe.kv", &thumbnail));
  EXPECT_FALSE(pipe.WasOpened());
  EXPECT_EQ(maker.stampsRead, 0);
  EXPECT_EQ(maker.stampsWritten, 0);
  EXPECT_EQ(ReadFileText(elsewhere / "precious"), "the user's");
  // The link must also still be a link: replacing it with a stamp file would spare its target but
  // lose the user's entry.
  EXPECT_TRUE(fs::is_symlink(folder / "Stamps/a.kv"));

  // The Stamps folder itself a link to another folder: nothing goes there.
  TempFolder second, target;
  SaveDocument(second / "c.kv", 200, 150, 1);
  fs::create_directory_symlink(target.Path(), second / "Stamps");
  ThumbnailMaker linked(second.Path());
  ASSERT_TRUE(linked.Make(second / "c.kv", &thumbnail));
  // A stamp written through the linked folder would turn up here.
  EXPECT_TRUE(fs::is_empty(target.Path()));
}

TEST(Favourites, ShippedFavouritesNeverReplaceTheUsersOwn) {
  TempFolder from, to;
  WriteFileText(from / "shipped.kv", "shipped");
  WriteFileText(from / "mine.kv", "shipped version");
  fs::create_directory(from / "folder");
  WriteFileText(to / "mine.kv", "the user's");
  // Only files whose names are still free are copied: shipped.kv arrives, mine.kv keeps the user's
  // text, and the subfolder is passed over.
  CopyDefaultFavourites(from.Path(), to.Path());
  EXPECT_EQ(ReadFileText(to / "shipped.kv"), "shipped");
  EXPECT_EQ(ReadFileText(to / "mine.kv"), "the user's");
  EXPECT_FALSE(fs::exists(to / "folder"));
  CopyDefaultFavourites(from / "missing", to.Path());  // nothing happens
}

TEST(Favourites, CellsFollowTheListWidth) {
  EXPECT_EQ(FavouriteColumns(250), 1);
  // The label in column 1 runs from 130 to 250, and one pixel more gives the second column. A list
  // too narrow for a single cell still has one column, which keeps the divisor for rows above 0.
  EXPECT_EQ(FavouriteColumns(251), 2);
  EXPECT_EQ(FavouriteColumns(10), 1);
  // Cell 3 of a two-column list is in column 1, row 1. Rows are 99 high and the scroll offset of
  // 20 is taken off, so the picture starts at 89 and ends at 164, where the label begins.
  EXPECT_EQ(ThumbnailRect(3, 2, 20), QRect(140, 99 - 20 + 10, 100, 75));
  EXPECT_EQ(LabelRect(3, 2, 20), QRect(130, 99 - 20 + 85, 120, 14));
  // Only the last ending goes, and only from a document; a folder's name is shown as it is, dots
  // included.
  EXPECT_EQ(FavouriteLabel("/a/b/spiral.arm.kv", false), "spiral.arm");
  EXPECT_EQ(FavouriteLabel("/a/b/more.d", true), "more.d");
}

// The browser over a folder of documents, modeless as the tests of the
// other dialogs show theirs.
class FavouriteSpotsWindow : public ::testing::Test {
 protected:
  FavouriteSpotsWindow() {
    SaveDocument(folder / "one.kv", 200, 150, 1);
    SaveDocument(folder / "two.kv", 160, 120, 3);
    fs::create_directory(folder / "deeper");
    SaveDocument(folder / "deeper/three.kv", 200, 150, 1);
  }
  ~FavouriteSpotsWindow() override {
    // The setting is shared by the whole program, so it is put back for the tests that follow.
    engine::ProgramSettings().advanced = false;
    // Widgets given to deleteLater go only when their event is delivered. Sending it here removes
    // them while the fixture's members still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void Open(FavouriteSpots& dialog) {
    // Set before Create, which then returns with the window up and leaves the test to drive it.
    dialog.modeless = true;
    ASSERT_TRUE(dialog.Create());
    // Mouse events need a window that is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.GetWindow()));
  }
  void DoubleClick(FavouriteSpots& dialog, int index) {
    BitmapList* list = dialog.List();
    // The same function that places the thumbnails gives the point to click. The 0 is the scroll
    // offset, so the list must not have been scrolled.
    const QRect cell = ThumbnailRect(index, list->Columns(), 0);
    const QPoint at = list->viewport()->mapTo(dialog.GetWindow(), cell.center());
    // The event goes to the native window and not to the list, so Qt finds the widget under the
    // point itself, as with a real mouse.
    QTest::mouseDClick(dialog.GetWindow()->windowHandle(), Qt::LeftButton, {}, at);
  }
  std::vector<std::string> Paths(FavouriteSpots& dialog) {
    std::vector<std::string> paths;
    for (const BitmapList::Entry& entry : dialog.List()->Entries()) paths.push_back(entry.path);
    return paths;
  }

  TestSettingsStore settings;
  TempFolder folder;
  std::vector<std::string> opened;
};

TEST_F(FavouriteSpotsWindow, ADoubleClickedDocumentOpensAndClosesTheBrowser) {
  FavouriteSpots dialog(nullptr, [this](const std::string& path) { opened.push_back(path); });
  Open(dialog);
  EXPECT_EQ(dialog.GetWindow()->windowTitle(), "Favourite Spots");
  EXPECT_FALSE(dialog.GetItem(FavouriteSpots::kParent)->isVisible());
  dialog.FillList(folder.Path());
  EXPECT_EQ(Paths(dialog), (std::vector<std::string>{folder / "one.kv", folder / "two.kv"}));
  DoubleClick(dialog, 1);
  // The callback has already run when the double click returns. The window may take longer to go,
  // so the wait below keeps the events running for up to two seconds.
  EXPECT_EQ(opened, std::vector<std::string>{folder / "two.kv"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetWindow() == nullptr; }, 2000));
}

TEST_F(FavouriteSpotsWindow, AdvancedModeWalksFoldersAndVolumes) {
  // Set before the dialog is created, as the buttons are checked right after opening.
  engine::ProgramSettings().advanced = true;
  FavouriteSpots dialog(nullptr, [this](const std::string& path) { opened.push_back(path); });
  Open(dialog);
  EXPECT_TRUE(dialog.GetItem(FavouriteSpots::kParent)->isVisible());
  EXPECT_TRUE(dialog.GetItem(FavouriteSpots::kDrives)->isVisible());
  dialog.FillList(folder.Path());
  EXPECT_EQ(Paths(dialog),
            (std::vector<std::string>{folder / "deeper", folder / "one.kv", folder / "two.kv"}));
  // Folders stand before the documents, so entry 0 is "deeper". It is entered and not opened, and
  // the callback stays unused.
  DoubleClick(dialog, 0);  // "More Favourites..."
  EXPECT_EQ(dialog.Folder(), folder / "deeper");
  EXPECT_EQ(Paths(dialog), std::vector<std::string>{folder / "deeper/three.kv"});
  EXPECT_TRUE(opened.empty());
  auto* parent = static_cast<QPushButton*>(dialog.GetItem(FavouriteSpots::kParent));
  QTest::mouseClick(parent, Qt::LeftButton);
  EXPECT_EQ(dialog.Folder(), folder.Path());
  // "&Parent" stops at the root.
  while (dialog.Folder() != "/") QTest::mouseClick(parent, Qt::LeftButton);
  // One click more at the root, which has to leave the folder at "/".
  QTest::mouseClick(parent, Qt::LeftButton);
  EXPECT_EQ(dialog.Folder(), "/");
  // Walking through folders does not close the browser, so the test does it.
  dialog.DestroyWindow();
}

}  // namespace
}  // namespace app
