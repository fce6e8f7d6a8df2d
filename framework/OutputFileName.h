// A remembered output path: the poster file name, kept in the settings between
// runs, that takes the name of the document it is made from and a fixed
// extension.
#pragma once

#include <cstddef>

namespace framework {

class OutputFileName {
 public:
  static constexpr size_t kPathSize = 1000;

  // Extension "bmp", section "PosterSettings". Makes the default folder
  // "<documents>/Kel Vane/Posters/" (each level created when missing, failures
  // left for the later save to report) and takes the path from the section's
  // text value "FileName", or the default folder when there is none.
  OutputFileName();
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

  char path[kPathSize] = {};  // the current output path, folder and file name
  const char* extension;      // without the dot
  const char* subkey;         // section under the program's settings key
};

}  // namespace framework
