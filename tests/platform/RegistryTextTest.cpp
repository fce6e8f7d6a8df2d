/*
 * Exercises the settings store's text format in both directions: text parsed into a tree of keys
 * and values, and a tree built through Create and SetValue written out as text. Lookups ignore
 * case while the stored spelling is kept, so the tests compare stored values, bytes and paths
 * exactly. Most build a fresh tree and check it directly; the writer test also parses its output
 * and expects an equal tree. The remaining tests pin down what is refused: malformed lines, bad
 * paths and names, and keys nested too deep.
 */
#include "platform/RegistryText.h"

#include <gtest/gtest.h>

namespace {

using platform::RegistryTree;
using platform::RegistryValue;
using Bytes = std::vector<uint8_t>;

// A refused text is recorded as a failure that quotes it, but the test goes on with whatever the
// tree then holds. Callers therefore check that Find gave a key before they read through it.
RegistryTree Parse(std::string_view text) {
  RegistryTree tree;
  EXPECT_TRUE(platform::ParseRegistryText(text, &tree)) << text;
  return tree;
}

// The three byte notations differ only in type: plain hex is binary, hex(n) carries the type
// number n, and dword is a 32-bit number stored low byte first, so fffffe0d becomes 0d fe ff ff.
// Quoted texts gain a closing zero byte, which is why the empty one still has one byte of data.
TEST(RegistryText, ReadsEveryValueFormWithExactTypesAndSizes) {
  const RegistryTree tree = Parse(
      "KVREG 1\n"
      "[Software\\VarlowSoftware\\Kelvane\\WindowPositions\\MainWindow]\n"
      "\"LeftEdge\"=dword:fffffe0d\n"
      "\"Zoomed\"=\"False\"\n"
      "\"Blob\"=hex:01,02,03\n"
      "\"Odd\"=hex(4):01,02,03\n"
      "\"Empty\"=\"\"\n"
      "\"Escaped\"=\"a\\\\b\\\"c\"\n");
  const auto* key = tree.Find("software\\varlowsoftware\\KELVANE\\windowpositions\\mainwindow");
  ASSERT_NE(key, nullptr);
  const std::vector<RegistryValue> expected = {
      {"LeftEdge", platform::kRegDword, Bytes{0x0d, 0xfe, 0xff, 0xff}},  // -499
      {"Zoomed", platform::kRegSz, Bytes{'F', 'a', 'l', 's', 'e', 0}},
      {"Blob", platform::kRegBinary, Bytes{1, 2, 3}},
      {"Odd", platform::kRegDword, Bytes{1, 2, 3}},  // a DWORD of the wrong size survives
      {"Empty", platform::kRegSz, Bytes{0}},
      {"Escaped", platform::kRegSz, Bytes{'a', '\\', 'b', '"', 'c', 0}},
  };
  EXPECT_EQ(key->values, expected);
  // Compares addresses, not contents: FindValue must point at the element inside the key's own
  // list.
  EXPECT_EQ(key->FindValue("leftedge"), &key->values[0]);
  // Every level above exists with the case it was written in.
  const auto* parent = tree.Find("SOFTWARE\\VARLOWSOFTWARE");
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->path, "Software\\VarlowSoftware");
}

TEST(RegistryText, WritesCanonicalFormsThatReadBack) {
  RegistryTree tree;
  auto* key = tree.Create("Software\\VarlowSoftware\\Reelplay");
  ASSERT_NE(key, nullptr);
  bool changed = false;
  // An ASSERT inside this lambda leaves only the lambda, so the test goes on after a failed set.
  // An empty list passes size 0, possibly with a null pointer.
  auto set = [&](const char* name, uint32_t type, Bytes data) {
    ASSERT_TRUE(key->SetValue(name, type, data.data(), data.size(), &changed));
  };
  set("Text", platform::kRegSz, {'2', '.', '5', ' ', 0});
  set("Dword", platform::kRegDword, {1, 0, 0, 0x80});
  set("NoNul", platform::kRegSz, {'a', 'b'});
  set("InnerNul", platform::kRegSz, {'a', 0, 'b', 0});
  set("Tab", platform::kRegSz, {'a', '\t', 0});
  set("Quote\"Back\\slash", platform::kRegSz, {'"', '\\', 0});
  set("Long", 0x12345678, {});
  set("Binary", platform::kRegBinary, {0xab, 0xcd});

  // The quoted form is used only where reading it back gives the same bytes: one closing zero,
  // none inside and no control byte. "NoNul" would gain a zero if quoted, so it falls back to
  // hex(1), as do the inner zero and the tab. The dword bytes 1, 0, 0, 0x80 print high byte first
  // as 80000001. Parent keys get a section of their own even without values, and values keep the
  // order they were set in.
  const std::string text = platform::FormatRegistryText(tree);
  EXPECT_EQ(text,
            "KVREG 1\n"
            "\n[Software]\n"
            "\n[Software\\VarlowSoftware]\n"
            "\n[Software\\VarlowSoftware\\Reelplay]\n"
            "\"Text\"=\"2.5 \"\n"
            "\"Dword\"=dword:80000001\n"
            "\"NoNul\"=hex(1):61,62\n"
            "\"InnerNul\"=hex(1):61,00,62,00\n"
            "\"Tab\"=hex(1):61,09,00\n"
            "\"Quote\\\"Back\\\\slash\"=\"\\\"\\\\\"\n"
            "\"Long\"=hex(12345678):\n"
            "\"Binary\"=hex:ab,cd\n");
  EXPECT_EQ(Parse(text), tree);
}

TEST(RegistryText, SettingTheSameBytesIsNoChange) {
  RegistryTree tree;
  auto* key = tree.Create("K");
  const uint8_t one[4] = {1, 0, 0, 0};
  bool changed = false;
  key->SetValue("v", platform::kRegDword, one, 4, &changed);
  EXPECT_TRUE(changed);
  key->SetValue("V", platform::kRegDword, one, 4, &changed);
  EXPECT_FALSE(changed);
  // The bytes are the same as before, but a different type alone counts as a change.
  key->SetValue("V", platform::kRegBinary, one, 4, &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(key->values.size(), 1u);
  EXPECT_EQ(key->values[0].name, "v");  // the first spelling stays
}

TEST(RegistryText, AcceptsCrLfCommentsAndBlankLines) {
  // Covers the carriage return before each line feed as well as blanks after the closing bracket,
  // neither of which may end up in the key path or the value.
  const RegistryTree tree = Parse("KVREG 1\r\n; note\r\n\r\n[K]  \r\n\"v\"=dword:00000002\r\n");
  ASSERT_NE(tree.Find("k"), nullptr);
  EXPECT_EQ(tree.Find("k")->values[0].data, (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(Parse("").Keys().size(), 0u);  // an empty file is an empty store
}

TEST(RegistryText, RefusesMalformedText) {
  // Each text breaks one rule. The strings are C++ literals, so "\\\\" in the source is two
  // backslashes in the text, which makes the empty level between a and b.
  const char* cases[] = {
      "REGEDIT4\n[K]\n",                        // wrong header
      "\nKVREG 1\n",                            // header not first
      "KVREG 1\n\"v\"=dword:00000001\n",        // value outside a key
      "KVREG 1\n[K]\n\"v\"=dword:0000001\n",    // seven digits
      "KVREG 1\n[K]\n\"v\"=dword:0000000g\n",   // not hexadecimal
      "KVREG 1\n[K]\n\"v\"=hex:01,\n",          // trailing comma
      "KVREG 1\n[K]\n\"v\"=hex:1,02\n",         // one digit
      "KVREG 1\n[K]\n\"v\"=hex(zz):01\n",       // bad type
      "KVREG 1\n[K]\n\"v\"=hex():01\n",         // no type
      "KVREG 1\n[K]\n\"v\"=hex(123456789):\n",  // type beyond 32 bits
      "KVREG 1\n[K]\n\"v\"=\"open\n",           // unterminated text
      "KVREG 1\n[K]\n\"v\"=\"a\\nb\"\n",        // unknown escape
      "KVREG 1\n[K]\n\"v\"=\"a\"b\"\n",         // text after the closing quote
      "KVREG 1\n[K]\n\"v\"=\"a\tb\"\n",         // control byte in a text
      "KVREG 1\n[K]\n\"v\"dword:00000001\n",    // no '='
      "KVREG 1\n[K]\nv=dword:00000001\n",       // unquoted name
      "KVREG 1\n[K]\n\"v\"=word:00000001\n",    // unknown form
      "KVREG 1\n[]\n",                          // empty path
      "KVREG 1\n[a\\\\b]\n",                    // empty level
      "KVREG 1\n[\\a]\n",                       // leading separator
      "KVREG 1\n[a\\]\n",                       // trailing separator
      "KVREG 1\n[K\n",                          // unclosed
      "KVREG 1\ngarbage\n",
  };
  for (const char* text : cases) {
    // A new tree for each case, so nothing an earlier refused text may have left behind can affect
    // the next.
    RegistryTree tree;
    EXPECT_FALSE(platform::ParseRegistryText(text, &tree)) << text;
  }
}

TEST(RegistryText, KeyPathsAndNamesAreChecked) {
  RegistryTree tree;
  EXPECT_EQ(tree.Create("a\nb"), nullptr);
  EXPECT_EQ(tree.Create(""), nullptr);
  bool changed = false;
  auto* key = tree.Create("a");
  // A line feed in a name would split its line in the written text, so SetValue refuses it. The
  // empty name is valid, and null data is accepted when the size is 0.
  EXPECT_FALSE(key->SetValue("bad\nname", platform::kRegSz, nullptr, 0, &changed));
  EXPECT_TRUE(key->SetValue("", platform::kRegSz, nullptr, 0, &changed));
}

// Every level of a path is a key of its own, so depth is bounded where paths
// enter the store: from files and from callers alike.
TEST(RegistryText, KeyDepthIsBounded) {
  // Joins the given number of one-letter levels, so path(3) is k\k\k.
  auto path = [](int levels) {
    std::string text = "k";
    for (int i = 1; i < levels; ++i) text += "\\k";
    return text;
  };
  const int kMax = platform::kMaxKeyDepth;
  // The limit is inclusive: exactly kMax levels pass, one more fails. The same bound is then
  // checked through Create and through the parser, the two ways a path gets into a tree.
  EXPECT_TRUE(platform::IsValidKeyPath(path(kMax)));
  EXPECT_FALSE(platform::IsValidKeyPath(path(kMax + 1)));
  RegistryTree tree;
  EXPECT_EQ(tree.Create(path(kMax + 1)), nullptr);
  EXPECT_TRUE(platform::ParseRegistryText("KVREG 1\n[" + path(kMax) + "]\n", &tree));
  RegistryTree deep;
  EXPECT_FALSE(platform::ParseRegistryText("KVREG 1\n[" + path(16000) + "]\n", &deep));
}

TEST(RegistryText, RepeatedNamesAcrossSectionsKeepFirstSpellingAndLastValue) {
  // [K] and [k] are one key. The second section's NAME replaces the dword of Name with the text
  // "two", type included, but keeps the old spelling and its place before b.
  const RegistryTree tree =
      Parse("KVREG 1\n[K]\n\"Name\"=dword:00000001\n\"b\"=\"x\"\n[k]\n\"NAME\"=\"two\"\n");
  const auto* key = tree.Find("K");
  ASSERT_NE(key, nullptr);
  const std::vector<RegistryValue> expected = {
      {"Name", platform::kRegSz, Bytes{'t', 'w', 'o', 0}},
      {"b", platform::kRegSz, Bytes{'x', 0}},
  };
  EXPECT_EQ(key->values, expected);
}

}  // namespace
