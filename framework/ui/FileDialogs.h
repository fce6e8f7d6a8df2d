// The open and save file dialogs behind a small interface, so that browse
// buttons and every other caller can be driven by a script in tests. Filters
// keep the program's "description|patterns|...||" form.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace framework::ui {

// Bits of FileDialogRequest::flags.
inline constexpr unsigned kFileMustExist = 0x1000;
inline constexpr unsigned kOverwritePrompt = 0x0002;

struct FileDialogRequest {
  bool open = true;  // false: a save dialog
  QWidget* owner = nullptr;
  std::string title;  // empty: the dialog's own title
  std::string initialFolder;
  std::string fileName;
  std::string filter;            // "Pictures (*.bmp)|*.bmp|All files|*.*||"
  std::string defaultExtension;  // without the dot; added to a name typed without one
  unsigned flags = 0;
  // The filter shown first, counted from 1.
  int filterIndex = 1;
  // When given, receives the filter in use when the user chose (from 1).
  int* chosenFilterIndex = nullptr;
  // When given, asked with each file the user chooses, before the question
  // whether to replace it: a text refuses the choice, the dialog shows it
  // and stays open for another. Empty accepts.
  std::function<std::string(const std::string& path)> refuse;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> Run(const FileDialogRequest& request) = 0;
};

// The dialogs of the desktop, through QFileDialog.
class QtFileDialogs : public FileDialogs {
 public:
  std::optional<std::string> Run(const FileDialogRequest& request) override;
};

// The service every dialog uses unless told otherwise; QtFileDialogs until a
// test routes it elsewhere (null routes back). User-interface thread only.
FileDialogs& DefaultFileDialogs();
void SetDefaultFileDialogs(FileDialogs* dialogs);

// The filter in QFileDialog's form: one "description (patterns)" per pair,
// with the patterns of the pair (";"-separated in the program's form) and
// "*.*" standing for every file, as it does for the program's users.
std::vector<std::string> ConvertFileFilter(const std::string& filter);

// Splits a path at its last "/" into the folder and the file name. The folder
// loses its trailing "/" except at the root, which keeps it; without a "/"
// the folder is empty.
void SplitInitialPath(const std::string& path, std::string* folder, std::string* fileName);

// Where a dialog opens when the caller names no folder: the folder of the
// file chosen last in a dialog of this run, else the documents folder, else
// the home folder (each only while it exists); empty when none does.
std::string DefaultDialogFolder();

// Runs the dialog with request.fileName taken as the initial path: its folder
// becomes the initial folder and the rest the file name. A path without an
// absolute folder opens in DefaultDialogFolder().
std::optional<std::string> RunFileDialog(FileDialogs& dialogs, FileDialogRequest request);

}  // namespace framework::ui
