// The base of every dialog and tool window: a long-lived controller that
// builds a fresh QDialog each time the dialog is shown and tears it down when
// it closes. Each window's life runs OnInitDialog (table of open dialogs,
// remembered place, caption, controls filled from the bound variables) and
// OnDestroy (place remembered, handlers dropped), modal or modeless.
// Also: growth rules for resizing, size limits, help by the dialog's name,
// keyboard accelerators.
#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <array>
#include <string>
#include <vector>

#include "framework/ui/WidgetDialogProcessor.h"

namespace framework::ui {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// The "&Help" button or menu item of every dialog.
inline constexpr int kHelpCommand = 32857;

// How a control follows a change of the dialog's client size: 0 moves with
// it, 1 stretches with it, anything else stays.
struct DialogLayoutEntry {
  int controlId;
  int xMode;
  int yMode;
};

struct DialogAccelerator {
  QKeySequence keys;
  int commandId;
};

enum class SizeType { kRestored, kMinimised, kMaximised };

// The width a window's title bar needs to show its title whole: the text in
// bold, as title bars draw it, beside the icon and three buttons.
int TitleBarWidthFor(const QWidget& window);

// What the user did to a horizontal scroll bar.
enum class ScrollCode {
  kLineLeft,
  kLineRight,
  kPageLeft,
  kPageRight,
  kThumbPosition,  // the thumb was let go at the thumb position
  kThumbTrack,     // the thumb is being dragged to the thumb position
  kLeftmost,
  kRightmost,
  kEndScroll,
};

// The bar's new position: a line is 1, a page a tenth of the range (rounded
// up), the thumb goes where it is dragged; clamped to min..max.
int ScrollPosition(ScrollCode code, int position, int thumbPosition, int min, int max);

// A rectangle given in dialog units in pixels of that font: a quarter of its
// average character width across, an eighth of its height down.
QRect DialogUnitsToPixels(const QFontMetrics& metrics, int x, int y, int width, int height);

class VarlowDialog;

// Every open dialog, null where free. A dialog opened while it is full is
// left out and works normally otherwise. User-interface thread only.
inline constexpr int kOpenDialogTableSize = 100;
extern std::array<VarlowDialog*, kOpenDialogTableSize> OpenDialogTable;

// Help topics by dialog position name, ended by an entry whose name is null.
struct DialogHelpEntry {
  const char* topic;  // "html/SetLocationwindow.htm"
  const char* name;
};
extern const DialogHelpEntry* DialogHelpTable;
// Shows a help topic; installed by the application.
extern void (*DialogHelpCallback)(const char* topic);

// Help for the dialog with that position name: nothing without a name or a
// table; the topic through the callback; "No help available." when the name
// is not in the table.
void ShowDialogHelp(const char* name, QWidget* owner);

// The program key under which the dialogs of this process keep their places:
// the explorer's, unless the program names its own at start (the player
// keeps its windows under "Reelplay"). The text must live as long as the
// process.
void SetDialogPlaceProgram(const char* program);
const char* DialogPlaceProgram();

class VarlowDialog : public WidgetDialogProcessor {
 public:
  // templateId names the dialog's content for its own code; parent is the
  // window over which it opens (may be null).
  explicit VarlowDialog(int templateId = 0, QWidget* parent = nullptr);
  // Destroys a window still open, running only this class's OnDestroy: a
  // dialog with its own OnDestroy calls DestroyWindow in its destructor.
  ~VarlowDialog() override;

  // Builds the window, runs it as a modal dialog and destroys it; the result
  // is what ended it (IDOK, IDCANCEL or EndDialog's value).
  int DoModal();
  // Builds and shows the window without a modal loop (set modeless first),
  // or brings an existing window forward. False when it cannot be built.
  bool Create();
  // Destroys the window (OnDestroy runs first); nothing when there is none.
  void DestroyWindow();
  // Ends a modal dialog with the result; a modeless one (or one shown by
  // Create without the flag) is destroyed.
  void EndDialog(int result);

  QDialog* GetWindow() const { return window_.data(); }
  QWidget* GetWindowHandle() const override;
  QWidget* GetParentWindow() const { return parent_.data(); }
  void SetParentWindow(QWidget* parent) { parent_ = parent; }

  void SetItemText(int controlId, const std::string& text) {
    SetItemTextIfChanged(controlId, text);
  }
  // Gives a control the rectangle that units gives in dialog units of the
  // font of the window it stands in, and registers it under id (0: none),
  // which also becomes its object name.
  void Place(QWidget* control, int id, const QRect& units);
  // Moves or stretches every listed control by the last size change; true
  // when the size changed.
  bool ApplyLayout(const DialogLayoutEntry* entries, size_t count);
  bool MoveControl(int id, bool inX, bool inY);
  bool StretchControl(int id, bool inX, bool inY);
  // Moves the bar as the code says; true when its position changed.
  bool HandleHScroll(ScrollCode code, int thumbPosition, QScrollBar* bar);
  // The caption with the attached view's frame title appended, when
  // AppendOwnerTitle says so.
  void UpdateCaption();
  // Makes the window at least TitleBarWidthFor wide. After OnInitDialog, so
  // that the layout follows.
  void WidenToShowTitle();
  // The minimum and maximum client sizes; empty before OnInitDialog.
  QSize MinimumClientSize() const;
  QSize MaximumClientSize() const;

  // Set by the code that shows the dialog modelessly, before it creates the
  // window; OK and Cancel then destroy the window instead of ending a loop.
  bool modeless = false;
  // The view a tool dialog currently works for; null when none.
  QPointer<QWidget> attachedView;
  std::vector<DialogLayoutEntry> layout;
  std::vector<DialogAccelerator> accelerators;

  int templateId;
  std::string caption;
  int initialWidth = 0, initialHeight = 0;
  int clientWidth = 0, clientHeight = 0;
  int dx = 0, dy = 0;
  bool sizeChanged = false;

  // Position name under which the window's place is kept; null keeps none
  // and gives no help.
  virtual const char* GetPositionName() const { return nullptr; }
  virtual bool AppendOwnerTitle() const { return false; }
  virtual int GetMaxExtraWidth() const { return 1000000; }
  virtual int GetMaxExtraHeight() const { return 1000000; }
  // Negative: the first size is the smallest; otherwise this much above the
  // smallest size the layout allows.
  virtual int GetMinExtraWidth() const { return -1; }
  virtual int GetMinExtraHeight() const { return -1; }
  virtual double GetInitialWidthScale() const { return 1.0; }
  virtual double GetInitialHeightScale() const { return 1.0; }

  // Called from a derived OnInitDialog after its handlers are added.
  virtual bool OnInitDialog();
  virtual void OnDestroy();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnSize(SizeType type, int cx, int cy);
  virtual void OnHelp();
  // A horizontal scroll bar was worked; dialogs that show its value call
  // HandleHScroll and read the bar when it moved.
  virtual void OnHScroll(ScrollCode code, int thumbPosition, QScrollBar* bar) {
    HandleHScroll(code, thumbPosition, bar);
  }
  void OnHelpCommand() { OnHelp(); }
  // A handler changed the variable bound to the control.
  virtual void OnBoundValueChanged(int controlId) { (void)controlId; }
  // Buttons, accelerators: OK, Cancel and Help here; dialogs add theirs.
  void OnCommand(int id) override;
  void OnScrollAction(int id, QScrollBar* bar, int action) override;

 protected:
  // Builds the controls into a new window and registers their ids.
  virtual void CreateContent(QDialog* window) = 0;
  // The content's size in dialog units (a quarter of the font's average
  // character width, an eighth of its height); empty lets the layout decide.
  virtual QSize GetTemplateSize() const { return {}; }

 private:
  friend class VarlowDialogWindow;
  bool BuildWindow();
  // The window is going: OnDestroy while it still stands, then forget it.
  void WindowClosing();

  QPointer<QWidget> parent_;
  QPointer<QDialog> window_;
  // While DoModal runs its loop; a window shown any other way has no loop to
  // end and is destroyed instead.
  bool inModalLoop_ = false;
};

}  // namespace framework::ui
