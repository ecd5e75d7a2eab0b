/*
 * Tests for IniDocument::parse, which reads INI bytes into lowercase section and key names, looked
 * up as "section:key" through text and integer lookups that return a given default when the key is
 * missing. A document that does not parse gives nullptr and prints nothing.
 */
#include "core/ini.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::unique_ptr<gv::IniDocument> parse(const std::string& text) {
  return gv::IniDocument::parse(std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(IniDocument, ReadsSectionsAndKeysWithoutRegardToCase) {
  // A trailing ; comment and spaces around a value are dropped, but a ; inside quotes stays while
  // the quotes go. Integers detect their base, so 0x10 reads as 16 and 010 as octal 8.
  auto ini = parse("\xEF\xBB\xBF[Setup]\nDisplay = 1024 768 ; comment\nVSync=0x10\nname=\"a;b\"\n[Part One]\ntime=010\n");
  ASSERT_NE(ini, nullptr) << "a byte-order mark is skipped";
  ASSERT_EQ(ini->sectionCount(), 2);
  EXPECT_EQ(ini->sectionName(0), "setup");
  EXPECT_EQ(ini->sectionName(1), "part one");
  // An index past the last section gives an empty name.
  EXPECT_EQ(ini->sectionName(2), "");
  EXPECT_TRUE(ini->has("SETUP:display"));
  EXPECT_FALSE(ini->has("setup:missing"));
  EXPECT_STREQ(ini->text("setup:display", nullptr), "1024 768");
  EXPECT_STREQ(ini->text("setup:name", nullptr), "a;b");
  EXPECT_EQ(ini->text("setup:missing", nullptr), nullptr);
  EXPECT_EQ(ini->integer("setup:vsync", -1), 16);
  EXPECT_EQ(ini->integer("part one:time", -1), 8);
  EXPECT_EQ(ini->integer("part one:missing", -7), -7);
}

TEST(IniDocument, ADocumentThatDoesNotParseIsAbsentAndSilent) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse("[Setup\nbroken line\n"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(parse(""), nullptr) << "an empty document is a document without sections";
}

}  // namespace
