/*
 * Runs the open and save dialogs and prepares what they need. RunFileDialog splits the initial
 * path, finds a starting folder, hands the request to a FileDialogs service and remembers the
 * folder of the chosen file for the next dialog. QtFileDialogs carries a request out with a
 * QFileDialog that can turn a choice down. The routed service and the last folder are shared by
 * the whole process without locking.
 */
#include "framework/ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>

#include "framework/ui/UserMessages.h"
#include "platform/StandardPaths.h"

namespace framework::ui {

namespace {

// Not owned: whoever routes the dialogs keeps the object alive until routing back with null.
FileDialogs* routedDialogs = nullptr;

// The folder of the file the user chose last in this run; user-interface
// thread only.
std::string lastChosenFolder;

// With the error_code form a missing or unreadable path counts as no folder instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// Empty parts are kept, also after a final separator: "a|b||" gives "a", "b", "" and "".
// ConvertFileFilter needs them to see the end of its list.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The desktop's dialog, refusing what its caller cannot take before it asks
// whether to replace a file: a question answered Yes for a choice that is
// then refused would only mislead.
class CheckingFileDialog : public QFileDialog {
 public:
  CheckingFileDialog(const FileDialogRequest& request)
      : QFileDialog(request.owner, QString::fromUtf8(request.title),
                    QString::fromUtf8(request.initialFolder)),
        refuse_(request.refuse) {}

  void accept() override {
    const QStringList files = selectedFiles();
    // A folder is passed on without asking refuse_, since accepting one can mean entering it
    // rather than choosing a file.
    if (refuse_ && !files.isEmpty() && !QFileInfo(files.front()).isDir()) {
      const std::string why = refuse_(files.front().toUtf8().toStdString());
      if (!why.empty()) {
        ShowMessage(why, MessageIcon::kWarning, this);
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  std::function<std::string(const std::string&)> refuse_;
};

}  // namespace

std::optional<std::string> QtFileDialogs::Run(const FileDialogRequest& request) {
  CheckingFileDialog dialog(request);
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (request.open) {
    // The two flags apply to one kind of dialog each: kFileMustExist is looked at only when
    // opening, kOverwritePrompt only when saving.
    dialog.setFileMode((request.flags & kFileMustExist) ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
  } else {
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & kOverwritePrompt));
  }
  QStringList filters;
  for (const std::string& filter : ConvertFileFilter(request.filter))
    filters << QString::fromUtf8(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1 and the list from 0. An index out of range leaves the dialog's own
    // first choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
  }
  if (!request.defaultExtension.empty())
    dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
  if (!request.fileName.empty()) dialog.selectFile(QString::fromUtf8(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Reached only after a choice, so a cancelled dialog leaves the caller's index as it was. A
  // selected filter that is not in the list gives back the requested index.
  if (request.chosenFilterIndex) {
    // Descriptions tell filters with the same patterns apart.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    *request.chosenFilterIndex = chosen >= 0 ? int(chosen) + 1 : request.filterIndex;
  }
  return dialog.selectedFiles().front().toUtf8().toStdString();
}

// The desktop service is built on the first call and lives until exit, so the reference may be
// kept; routing affects later calls only.
FileDialogs& DefaultFileDialogs() {
  static QtFileDialogs desktop;
  return routedDialogs ? *routedDialogs : desktop;
}

void SetDefaultFileDialogs(FileDialogs* dialogs) {
  routedDialogs = dialogs;
}

// For example, "Pictures (*.bmp)|*.bmp|All files|*.*||" splits into six parts. The first two pairs
// give "Pictures (*.bmp)" and "All files (*)"; the third has an empty description and ends the
// loop. A last description without a pattern part is dropped.
std::vector<std::string> ConvertFileFilter(const std::string& filter) {
  std::vector<std::string> result;
  const std::vector<std::string> parts = SplitAt(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // the "||" that ends the list
    std::string description = parts[i];
    // QFileDialog reads the patterns from a final "(...)"; the pair's own
    // pattern part is what counts, so a description's own list is replaced.
    if (!description.empty() && description.back() == ')') {
      const size_t open = description.rfind('(');
      if (open != std::string::npos) description = Trimmed(description.substr(0, open));
    }
    std::string patterns;
    for (const std::string& raw : SplitAt(parts[i + 1], ';')) {
      std::string pattern = Trimmed(raw);
      // Skips what a stray ";" leaves, so "*.bmp;;*.png" becomes "*.bmp *.png".
      if (pattern.empty()) continue;
      if (pattern == "*.*") pattern = "*";
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern;
    }
    // A pair without patterns shows every file rather than none.
    if (patterns.empty()) patterns = "*";
    result.push_back(description + " (" + patterns + ")");
  }
  return result;
}

void SplitInitialPath(const std::string& path, std::string* folder, std::string* fileName) {
  // "/home/a.txt" gives "/home" and "a.txt"; "/a.txt" gives "/" and "a.txt", because an empty
  // folder would no longer mean the root.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *fileName = path;
    return;
  }
  *folder = path.substr(0, slash == 0 ? 1 : slash);
  *fileName = path.substr(slash + 1);
}

std::string DefaultDialogFolder() {
  // lastChosenFolder is empty until a file has been chosen, and IsFolder turns an empty path down,
  // so the first dialog of a run goes on to the documents folder.
  for (const std::string& folder :
       {lastChosenFolder, platform::DocumentsFolder(), platform::HomeFolder()})
    if (IsFolder(folder)) return folder;
  return {};
}

// The request is taken by value because its folder and file name are rewritten here. Any
// initialFolder the caller set is replaced by the one split from fileName.
std::optional<std::string> RunFileDialog(FileDialogs& dialogs, FileDialogRequest request) {
  const std::string path = request.fileName;
  SplitInitialPath(path, &request.initialFolder, &request.fileName);
  // Without a folder of its own the dialog would open in the working folder,
  // which means nothing to the user.
  if (request.initialFolder.empty() || request.initialFolder.front() != '/')
    request.initialFolder = DefaultDialogFolder();
  std::optional<std::string> chosen = dialogs.Run(request);
  if (chosen) {
    std::string folder, name;
    SplitInitialPath(*chosen, &folder, &name);
    // Only an absolute folder is remembered, as a relative one would depend on the working folder.
    // Cancelling keeps the earlier one.
    if (!folder.empty() && folder.front() == '/') lastChosenFolder = folder;
  }
  return chosen;
}

}  // namespace framework::ui
