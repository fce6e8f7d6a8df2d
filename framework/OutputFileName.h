// A remembered output path: a file name kept in the settings between runs (the
// poster's, the player's export), that takes the name of the document or
// movie it is made from and a fixed extension.
#pragma once

#include <cstddef>
#include <string>

namespace framework {

class OutputFileName {
 public:
  static constexpr size_t kPathSize = 1000;

  // Extension "bmp", section "PosterSettings". Makes the default folder
  // "<documents>/Kel Vane/Posters/" (each level created when missing, failures
  // left for the later save to report) and takes the path from the section's
  // text value "FileName" (at most kPathSize bytes with its terminating
  // zero), or the default folder when there is none.
  OutputFileName();
  // The same for another program's key (null: the explorer's), section,
  // extension and folder below "<documents>/Kel Vane/".
  OutputFileName(const char* programKey, const char* subkey, const char* extension,
                 const char* folder);
  // Writes the path back as "FileName" (creating the section); nothing when the
  // settings cannot be written.
  ~OutputFileName();
  OutputFileName(const OutputFileName&) = delete;
  OutputFileName& operator=(const OutputFileName&) = delete;

  // Gives the path the file name of text (after its last "/") when text is not
  // empty, "Untitled" when the path then has no file name, and the extension in
  // place of the file name's own: "/out/old.bmp" with "/docs/spiral.kv" gives
  // "/out/spiral.bmp".
  void SetBaseName(const char* text);

  std::string path;        // the current output path, folder and file name
  const char* extension;   // without the dot
  const char* subkey;      // section under the program's settings key
  const char* programKey;  // null: the explorer's
};

}  // namespace framework
