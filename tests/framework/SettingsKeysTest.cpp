/*
 * Checks how typed settings are read from and written to the registry-like text store. The fixture
 * puts a prepared store in place and opens one key in it; the readers are then asked for values of
 * the right and the wrong type, length and range, where a default unlike the stored value shows
 * which path was taken. The writers are checked against the store's raw text and by reading back,
 * at the end also from a second process.
 */
#include "framework/SettingsKeys.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <climits>

#include "TestSettingsStore.h"

namespace framework {

namespace {

// Besides well-formed values this holds near misses: hex(4) is the dword type with a free byte
// count, plain hex is binary, and hex(1) is text given byte by byte, so that it can lack its NUL,
// hold one inside or have no bytes at all.
const std::string kFixture =
    "KVREG 1\n"
    "[Software\\VarlowSoftware\\Kelvane\\VariousSettings]\n"
    "\"Dword\"=dword:00000007\n"
    "\"Negative\"=dword:fffffe0d\n"
    "\"ThreeBytes\"=hex(4):07,00,00\n"
    "\"FiveBytes\"=hex(4):07,00,00,00,00\n"
    "\"TextNumber\"=\"7\"\n"
    "\"Binary\"=hex:07,00,00,00\n"
    "\"Double\"=\"2.5 \"\n"
    "\"Letters\"=\"abc\"\n"
    "\"NaN\"=\"nan\"\n"
    "\"Inf\"=\"-inf\"\n"
    "\"Huge\"=\"1e30\"\n"
    "\"Exactly30\"=\"12345678901234567890123456.25\"\n"
    "\"Over30\"=\"123456789012345678901234567.25\"\n"
    "\"DoubleAsDword\"=dword:00000002\n"
    "\"NoNulDouble\"=hex(1):33,2e,35\n"
    "\"True\"=\"TRUE\"\n"
    "\"False\"=\"fAlSe\"\n"
    "\"Yes\"=\"yes\"\n"
    "\"TrueSpace\"=\"true \"\n"
    "\"Long\"=\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\n"
    "\"Inner\"=hex(1):61,00,62,00\n"
    "\"NoBytes\"=hex(1):\n";

class SettingsKeys : public ::testing::Test {
 protected:
  // Declared before key_, since members are built in this order: the store must be in place when
  // OpenSettingsKey looks for the key, and it outlives the key on destruction.
  TestSettingsStore store_{kFixture};
  std::unique_ptr<SettingsKey> key_ = OpenSettingsKey("VariousSettings");
};

TEST_F(SettingsKeys, OpenFindsOnlyExistingKeys) {
  ASSERT_NE(key_, nullptr);
  // A null name asks for the program's own key, which exists here because a key below it does. For
  // Reelplay the same call finds nothing until a key is created.
  EXPECT_NE(OpenSettingsKey(nullptr), nullptr);
  EXPECT_EQ(OpenSettingsKey("ZoomSettings"), nullptr);
  EXPECT_EQ(OpenProgramSettingsKey("Reelplay", nullptr), nullptr);
  auto created = CreateProgramSettingsKey("Reelplay", "RenderSettings");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Path(), "Software\\VarlowSoftware\\Reelplay\\RenderSettings");
  // Key names match in any case.
  EXPECT_NE(OpenProgramSettingsKey("reelplay", "rendersettings"), nullptr);
}

// Both type and size must fit: "Binary" has the right four bytes but the wrong type, "ThreeBytes"
// the right type but the wrong size. fffffe0d is 2^32 - 499, hence -499.
TEST_F(SettingsKeys, IntegersNeedAFourByteDword) {
  const struct {
    const char* name;
    int expected;
  } cases[] = {
      {"Dword", 7},       {"Negative", -499},  // read signed
      {"ThreeBytes", 42}, {"FiveBytes", 42},  {"TextNumber", 42}, {"Binary", 42}, {"Missing", 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSettingInt(key_.get(), c.name, INT_MIN, INT_MAX, 42), c.expected) << c.name;
  }
  // A stored 7 outside the range is moved to the nearer limit, here 10 and below 5; only
  // OutOfRange::kDefault turns it into the default.
  EXPECT_EQ(ReadSettingInt(key_.get(), "Dword", 10, 20, 15), 10);
  EXPECT_EQ(ReadSettingInt(key_.get(), "Dword", 1, 5, 3), 5);
  EXPECT_EQ(ReadSettingInt(key_.get(), "Dword", 10, 20, 15, OutOfRange::kDefault), 15);
  EXPECT_EQ(ReadSettingInt(nullptr, "Dword", 0, 100, 15), 15);
}

// The limit is 30 bytes with the NUL. "Exactly30" has 26 digits, the point and 2 decimals, 29
// characters, so it is read and then limited to 100; one digit more gives the default. Text that
// is no finite number also gives the default, while a trailing space or a lacking NUL does no
// harm.
TEST_F(SettingsKeys, DoublesAreShortCLocaleText) {
  const struct {
    const char* name;
    double expected;
  } cases[] = {
      {"Double", 2.5},      {"Letters", -1},    {"NaN", -1},    {"Inf", -1},
      {"Huge", 100},        {"Exactly30", 100}, {"Over30", -1}, {"DoubleAsDword", -1},
      {"NoNulDouble", 3.5}, {"Missing", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSettingDouble(key_.get(), c.name, -10, 100, -1), c.expected) << c.name;
  }
  EXPECT_EQ(ReadSettingDouble(key_.get(), "Double", 3, 100, -1), 3);
  EXPECT_EQ(ReadSettingDouble(nullptr, "Double", -10, 100, -1), -1);
}

TEST_F(SettingsKeys, TruthValuesInAnyCase) {
  EXPECT_TRUE(ReadSettingBool(key_.get(), "True", false));
  EXPECT_FALSE(ReadSettingBool(key_.get(), "False", true));
  // "yes" is no truth value, so the default comes back; asking with both defaults tells this from
  // a fixed answer.
  EXPECT_TRUE(ReadSettingBool(key_.get(), "Yes", true));
  EXPECT_FALSE(ReadSettingBool(key_.get(), "Yes", false));
  EXPECT_FALSE(ReadSettingBool(key_.get(), "TrueSpace", false));
  EXPECT_FALSE(ReadSettingBool(key_.get(), "Long", false));
  EXPECT_FALSE(ReadSettingBool(key_.get(), "Dword", false));
  EXPECT_TRUE(ReadSettingBool(nullptr, "True", true));
}

TEST_F(SettingsKeys, TextsFitTheReadersBuffer) {
  EXPECT_EQ(ReadSettingText(key_.get(), "Letters", 1000, "d"), "abc");
  EXPECT_EQ(ReadSettingText(key_.get(), "Letters", 4, "d"), "abc");  // 3 bytes and the NUL
  EXPECT_EQ(ReadSettingText(key_.get(), "Letters", 3, "d"), "d");
  // The bytes are a, NUL, b, NUL: the text ends at the first NUL.
  EXPECT_EQ(ReadSettingText(key_.get(), "Inner", 1000, "d"), "a");
  EXPECT_EQ(ReadSettingText(key_.get(), "Dword", 1000, "d"), "d");
  // A text value without bytes is an empty text, not a missing one; as a number or truth value it
  // gives the default.
  EXPECT_EQ(ReadSettingText(key_.get(), "NoBytes", 1000, "d"), "");
  EXPECT_EQ(ReadSettingDouble(key_.get(), "NoBytes", 0, 10, 5), 5);
  EXPECT_TRUE(ReadSettingBool(key_.get(), "NoBytes", true));
}

TEST_F(SettingsKeys, WritersUseTheFixedForms) {
  auto key = CreateSettingsKey("ZoomSettings");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(WriteSettingInt(key.get(), "StartZoom", -3));
  EXPECT_TRUE(WriteSettingDouble(key.get(), "ZoomMagic", -12.5));
  EXPECT_TRUE(WriteSettingBool(key.get(), "On", true));
  EXPECT_TRUE(WriteSettingBool(key.get(), "Off", false));
  EXPECT_TRUE(WriteSettingText(key.get(), "FileName", "/home/u/Kel Vane/Movies/a.kvz"));
  EXPECT_FALSE(WriteSettingInt(nullptr, "x", 1));
  EXPECT_FALSE(WriteSettingDouble(nullptr, "x", 1));
  EXPECT_FALSE(WriteSettingBool(nullptr, "x", true));
  EXPECT_FALSE(WriteSettingText(nullptr, "x", "t"));

  const std::string text = store_.Text();
  // One search for the whole block also checks that the values stand in the order of writing, with
  // nothing between them.
  EXPECT_NE(text.find("[Software\\VarlowSoftware\\Kelvane\\ZoomSettings]\n"
                      "\"StartZoom\"=dword:fffffffd\n"
                      "\"ZoomMagic\"=\"-12.500000\"\n"
                      "\"On\"=\"True\"\n"
                      "\"Off\"=\"False\"\n"
                      "\"FileName\"=\"/home/u/Kel Vane/Movies/a.kvz\"\n"),
            std::string::npos)
      << text;
  auto read = OpenSettingsKey("ZoomSettings");
  EXPECT_EQ(ReadSettingDouble(read.get(), "ZoomMagic", -20000, 0, 0), -12.5);
  EXPECT_EQ(read->Query("FileName")->data.size(), 30u);  // the NUL is counted
}

TEST_F(SettingsKeys, HugeDoubleWritesButReadsBackAsDefault) {
  auto key = CreateSettingsKey("ZoomSettings");
  ASSERT_TRUE(WriteSettingDouble(key.get(), "Big", 1e25));  // "%f" text of 33 bytes
  // The range would admit 1e25, so the 4 comes from the length limit of 30 bytes alone.
  EXPECT_EQ(ReadSettingDouble(key.get(), "Big", -1e30, 1e30, 4), 4);
}

TEST_F(SettingsKeys, HandOverBetweenProcessesIsSeenAtOnce) {
  // The player writes the hand-over values while the explorer runs.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto key = CreateSettingsKey("VariousSettings");
    // A failed expectation in the child would not reach the parent's test run, so the results
    // travel in the exit status.
    const bool ok = WriteSettingDouble(key.get(), "ZoomMagic", -3) &&
                    WriteSettingText(key.get(), "ZoomName", "/run/user/1/kelvane/tempkvdoc.kv");
    // _exit runs no destructors: the child neither tears down the fixture it shares with the
    // parent nor goes on with further tests. The key is not closed either, so the values must be
    // stored once the writers return.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto key = OpenSettingsKey("VariousSettings");
  EXPECT_EQ(ReadSettingDouble(key.get(), "ZoomMagic", -20000, 0, 0), -3);
  EXPECT_EQ(ReadSettingText(key.get(), "ZoomName", 1000, ""), "/run/user/1/kelvane/tempkvdoc.kv");
  EXPECT_EQ(ReadSettingInt(key.get(), "Dword", 0, 100, 0), 7);  // the rest is kept
}

}  // namespace

}  // namespace framework
