/*
 * Builds the thumbnail browser: a scrolling list that paints its own cells, and the dialog that
 * fills it. Showing a folder stores it as the current one, writes its path and then lists it,
 * adding entries one at a time so that each appears as soon as its thumbnail is made. A double
 * click travels from the list through its two callbacks to the dialog, which shows the folder, or
 * opens the document and then ends. Cell geometry comes from shared helper functions, so painting,
 * hit testing and the scroll range agree as long as they use the same column count and scroll
 * value.
 */
#include "app/tools/FavouriteSpots.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>

#include "app/tools/Favourites.h"
#include "engine/VariousSettings.h"
#include "framework/ui/BitmapDrawing.h"

namespace app::tools {

namespace {

// Space under the last row.
constexpr int kBottomMargin = 24;

}  // namespace

BitmapList::BitmapList(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setSingleStep(10);
  // paintEvent fills its whole area white, so a background fill by Qt before it would be wasted
  // work.
  viewport()->setAutoFillBackground(false);
  viewport()->setCursor(Qt::ArrowCursor);
}

int BitmapList::Columns() const {
  return FavouriteColumns(viewport()->width());
}

void BitmapList::Clear() {
  entries_.clear();
  // The next folder starts at its top. The repaint below is immediate, so the old entries are gone
  // before the slow reading of the new folder begins.
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->repaint();
}

void BitmapList::Add(Entry entry) {
  entries_.push_back(std::move(entry));
  UpdateScrollRange();
  const int index = int(entries_.size()) - 1;
  const int scroll = verticalScrollBar()->value();
  // repaint() draws now, where update() would wait for the event loop, which does not run while a
  // folder is being read. Only the new cell's picture and label are redrawn.
  viewport()->repaint(
      ThumbnailRect(index, Columns(), scroll).united(LabelRect(index, Columns(), scroll)));
}

// Only the picture counts as a hit: a point on a label or in the gap between cells gives -1.
int BitmapList::EntryAt(QPoint point) const {
  const int columns = Columns(), scroll = verticalScrollBar()->value();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (ThumbnailRect(int(i), columns, scroll).contains(point)) return int(i);
  return -1;
}

void BitmapList::UpdateScrollRange() {
  const int height = viewport()->height();
  // Rounds up to whole rows: 7 entries in 3 columns make (7 + 2) / 3 = 3 rows. The last row's
  // first picture then starts at y 208 and ends at 282, so the total is 283 + 24 = 307, and a
  // viewport 200 high scrolls by up to 107. An empty list has no height at all, not even the
  // margin.
  const int rows = (int(entries_.size()) + Columns() - 1) / Columns();
  const int total =
      rows == 0 ? 0
                : ThumbnailRect((rows - 1) * Columns(), Columns(), 0).bottom() + 1 + kBottomMargin;
  // A page is 80 percent of the height, so part of the previous page stays in sight.
  verticalScrollBar()->setPageStep(height * 8 / 10);
  verticalScrollBar()->setRange(0, std::max(0, total - height));
}

void BitmapList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
  viewport()->update();
}

// Moves the pixels already drawn and lets paintEvent fill just the uncovered strip. The horizontal
// bar is always off, so dx is ignored.
void BitmapList::scrollContentsBy(int, int dy) {
  viewport()->scroll(0, dy);
}

void BitmapList::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), Qt::white);
  const int columns = Columns(), scroll = verticalScrollBar()->value();
  const QFontMetrics metrics(font());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const QRect picture = ThumbnailRect(int(i), columns, scroll);
    const QRect label = LabelRect(int(i), columns, scroll);
    // Cells wholly above or below the area to redraw are skipped, which keeps scrolling and the
    // single-cell repaints of Add cheap in a long list.
    if (picture.top() > event->rect().bottom() || label.bottom() < event->rect().top()) continue;
    const Entry& entry = entries_[i];
    if (entry.folder) {
      painter.fillRect(picture, Qt::black);
      painter.setPen(Qt::white);
      painter.drawText(picture, Qt::AlignCenter, QStringLiteral("More Favourites..."));
    } else if (entry.thumbnail) {
      framework::ui::StretchBlt(*entry.thumbnail, painter, picture.x(), picture.y(),
                                picture.width(), picture.height(), 0, 0, entry.thumbnail->width,
                                entry.thumbnail->height);
    }
    const QString text = QString::fromStdString(FavouriteLabel(entry.path, entry.folder));
    // A name too wide for its label starts at the left edge, so that its beginning stays readable;
    // centred, it would lose both ends.
    const Qt::Alignment across =
        metrics.horizontalAdvance(text) < label.width() ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.setPen(Qt::black);
    painter.drawText(label, across | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
}

void BitmapList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = EntryAt(event->position().toPoint());
  if (index < 0) return;
  // A copy, not a reference: onFolder leads to FillList, whose Clear destroys the entries while
  // the path is still in use.
  const std::string path = entries_[size_t(index)].path;
  if (entries_[size_t(index)].folder) {
    if (onFolder) onFolder(path);
  } else if (onDocument) {
    onDocument(path);
  }
}

FavouriteSpots::FavouriteSpots(QWidget* parent,
                               std::function<void(const std::string&)> openDocument)
    : framework::ui::VarlowDialog(kTemplateId, parent),
      openDocument_(std::move(openDocument)),
      folder_(FavouritesFolder()) {
  // The favourites that ship with the program, once a run; the user's own
  // files of the same names stay.
  static bool copied = false;
  // The flag is set before copying, so a copy that fails is not tried again until the program is
  // restarted.
  if (!copied) {
    copied = true;
    CopyDefaultFavourites(DefaultFavouritesFolder(), folder_);
  }
}

void FavouriteSpots::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Favourite Spots"));
  auto* folder = new QLabel(window);
  folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Place(folder, kFolderText, {7, 7, 266, 8});
  list_ = new BitmapList(window);
  Place(list_, kThumbnailList, {7, 18, 266, 146});
  list_->onFolder = [this](const std::string& path) { ShowFolder(path); };
  list_->onDocument = [this](const std::string& path) {
    // The path is the caller's own copy and outlives this call. The dialog's window is the context
    // of the queued call below, so Qt drops that call if the window is destroyed first.
    if (openDocument_) openDocument_(path);
    // Ends once the double click is through, as a posted message would.
    QMetaObject::invokeMethod(
        GetWindow(), [this] { EndDialog(0); }, Qt::QueuedConnection);
  };
  Place(new QLabel(QStringLiteral("Dri&ves:"), window), kDrivesLabel, {7, 171, 26, 8});
  auto* volumes = new QComboBox(window);
  Place(volumes, kDrives, {35, 169, 90, 60});
  volumes->setFixedHeight(volumes->sizeHint().height());
  // activated comes only from a choice by the user. Filling the box and setting its index in
  // OnInitDialog therefore do not reach OnVolumeChosen.
  QObject::connect(volumes, &QComboBox::activated, volumes,
                   [this](int index) { OnVolumeChosen(index); });
  Place(new QPushButton(QStringLiteral("&Parent"), window), kParent, {129, 168, 40, 14});
  auto* close = new QPushButton(QStringLiteral("Close"), window);
  close->setDefault(true);
  Place(close, framework::ui::IDOK, {175, 168, 46, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {227, 168, 46, 14});
  // Hidden from the start; OnInitDialog shows them again in advanced mode.
  for (int id : {int(kDrivesLabel), int(kDrives), int(kParent)}) GetItem(id)->hide();

  // 0 moves with the size change, 1 stretches with it, 2 stays.
  layout = {{kFolderText, 1, 2},
            {kThumbnailList, 1, 1},
            {kDrivesLabel, 0, 0},
            {kDrives, 0, 0},
            {kParent, 0, 0},
            {framework::ui::IDOK, 0, 0},
            {framework::ui::kHelpCommand, 0, 0}};
}

bool FavouriteSpots::OnInitDialog() {
  const bool advanced = engine::ProgramSettings().advanced;
  for (int id : {int(kDrivesLabel), int(kDrives), int(kParent)}) GetItem(id)->setVisible(advanced);
  const bool result = VarlowDialog::OnInitDialog();
  // Visible before the thumbnails load.
  GetWindow()->show();
  GetWindow()->repaint();
  // Linux has no drive letters: the volumes are its mount points.
  auto* volumes = static_cast<QComboBox*>(GetItem(kDrives));
  volumes->clear();
  // volumes_ and the box are cleared and filled together, as OnVolumeChosen uses the box's index
  // directly in volumes_.
  volumes_.clear();
  int current = -1;
  size_t longest = 0;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const std::string root = volume.rootPath().toStdString();
    volumes_.push_back(root);
    volumes->addItem(QString::fromStdString(root));
    // The added slash stops "/home" from claiming "/homework"; the root already ends in one.
    // Several mounts can hold the folder: for "/home/a" both "/" and "/home" match, and the
    // longest, "/home", is selected. Without a match the index stays -1 and the box shows no
    // choice.
    const bool holds = folder_ == root || folder_.rfind(root == "/" ? root : root + "/", 0) == 0;
    if (holds && root.size() >= longest) {
      longest = root.size();
      current = int(volumes_.size()) - 1;
    }
  }
  volumes->setCurrentIndex(current);
  ShowFolder(folder_);
  return result;
}

// folder_ changes here and nowhere else after construction; FillList on its own lists a folder
// without making it current.
void FavouriteSpots::ShowFolder(const std::string& folder) {
  folder_ = folder;
  SetItemText(kFolderText, folder_);
  FillList(folder_);
}

void FavouriteSpots::FillList(const std::string& folder) {
  list_->Clear();
  const FavouriteListing listing = ListFavourites(folder, engine::ProgramSettings().advanced);
  for (const std::string& path : listing.folders) list_->Add({path, true, nullptr});
  // A new maker for each listing, so a folder where stamps could not be saved does not stop them
  // being saved in the next one.
  ThumbnailMaker maker(folder);
  for (const std::string& path : listing.documents) {
    auto thumbnail = std::make_unique<framework::Bitmap>();
    // A document that yields no picture is left out of the list without a message.
    if (!maker.Make(path, thumbnail.get())) continue;
    list_->Add({path, false, std::move(thumbnail)});
  }
}

void FavouriteSpots::OnVolumeChosen(int index) {
  if (index < 0 || size_t(index) >= volumes_.size()) return;
  // Each volume comes back to the folder it showed last.
  for (const std::string& root : volumes_) {
    if (folder_ == root || folder_.rfind(root == "/" ? root : root + "/", 0) == 0)
      volumeFolders_[root] = folder_;
  }
  const std::string& root = volumes_[size_t(index)];
  const auto remembered = volumeFolders_.find(root);
  // A volume with no remembered folder opens at its mount point.
  ShowFolder(remembered != volumeFolders_.end() ? remembered->second : root);
}

void FavouriteSpots::OnCommand(int id) {
  if (id == kParent) {
    // Up one folder; the root has none above it.
    if (folder_ == "/" || folder_.empty()) return;
    const size_t slash = folder_.find_last_of('/');
    // "/a/b" becomes "/a". For "/a" the only slash is at 0, where substr would give an empty path,
    // so "/" is named outright.
    ShowFolder(slash == 0 || slash == std::string::npos ? "/" : folder_.substr(0, slash));
    return;
  }
  VarlowDialog::OnCommand(id);
}

}  // namespace app::tools
