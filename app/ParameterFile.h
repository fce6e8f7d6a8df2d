// Parameter files (".par"): named entries of key=value tokens, read as text,
// and what an entry of the classic set says about where a document looks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One entry: "name { body }". Its tokens are read from the body when asked
// for: a file holds many entries, and only the one the user picks is read.
struct ParEntry {
  std::string name;
  std::string secondText;  // never filled; entries carry it for their copies
  std::string body;

  // The body split into tokens at white space; a "\" is dropped, and one
  // inside a token joins it with what follows the white space after it.
  std::vector<std::string> Tokens() const;
  // The text after "key=" of the first token that starts so (the key ignoring
  // case); nothing when no token does.
  std::optional<std::string> GetValue(std::string_view key) const;
  // That value split at "/": empty parts between separators are kept,
  // nothing after a final one.
  std::optional<std::vector<std::string>> GetValueList(std::string_view key) const;
};

// A parameter file is a few kilobytes of text; anything much larger is not one.
inline constexpr int64_t kMaxParameterFileBytes = int64_t(16) << 20;
// Collections hold hundreds of entries. Each entry costs far more than the
// three bytes "a{}" that make one, so the count is bounded too: no file then
// costs more than a small multiple of its bytes, nor takes long to list.
inline constexpr size_t kMaxParameterEntries = 10000;

// The entries of a parameter file's text, in file order, at most
// kMaxParameterEntries of them; *cutShort (when given) says whether an entry
// beyond those begins. Comments (";" to the line end) go first; an entry not
// closed by "}" is dropped.
std::vector<ParEntry> ReadParameterText(std::string_view text, bool* cutShort = nullptr);

struct ParameterFile {
  enum class Problem { kNone, kUnreadable, kTooLarge, kNotText };
  Problem problem = Problem::kNone;
  int systemError = 0;  // why it could not be read
  std::vector<ParEntry> entries;
  bool cutShort = false;  // the file holds more entries than were read
};

// Reads the file at path into entries; a file that cannot be read, is larger
// than kMaxParameterFileBytes or holds NUL bytes gives none and says why.
ParameterFile LoadParameterFile(const std::string& path);
// What LoadParameterFile gives for a file of these bytes.
ParameterFile ReadParameterFile(std::string_view bytes);

// A decimal number in the forms a parameter file holds it ("-0.75", ".5",
// "4.44089e-16") as plain decimal text without an exponent, exactly: the
// point is moved, no digit is lost. Nothing when the text is not one number
// or its exponent is beyond any value a location holds.
std::optional<std::string> PlainDecimalText(std::string_view text);

// Where an entry of the classic set looks.
struct ParPlace {
  std::string centreX;  // plain decimal text, as the location reads it
  std::string centreY;
  double zoomCount = 0.0;  // log2(2.1 x magnification), not yet limited
  std::optional<int> maxIterations;
};

struct ParReading {
  enum class Result {
    kOk,
    kNoPlace,  // no "center-mag" with three parts: message says so
    kUnsupportedType,
    kBadNumber,  // message says which
  };
  Result result = Result::kNoPlace;
  ParPlace place;
  std::string message;
};

// What the entry asks for, checked through: a centre that the fixed-point
// numbers hold exactly and a finite magnification above 0, else a message.
ParReading ReadParEntry(const ParEntry& entry);

}  // namespace app
