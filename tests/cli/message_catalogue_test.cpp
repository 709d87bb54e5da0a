/*
 * Checks how compiled gettext catalogues are read and how the languages to look for are chosen.
 * MoFile builds a catalogue in memory, and the parsing tests hand it, whole or damaged, to
 * MessageCatalogue::Parse, then ask Find for texts. Broken structure, header or encoding makes
 * Parse refuse the whole catalogue, while a translation with unfit conversions is dropped alone.
 * The last test gives MessageLanguages a made-up environment, so no real variable affects it.
 */
#include "cli/message_catalogue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include "cli/user_language.h"
#else
#include <fstream>
#include <sstream>
#endif

namespace quorvane::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Stored under the empty message. Parse needs it: a catalogue without this entry, or with another
// charset in it, is refused.
const std::string kHeader =
    "Project-Id-Version: test\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: 8bit\n";

// A catalogue as msgfmt writes one: the header, the two tables of lengths and offsets, then the
// texts, each followed by a 0; its numbers in little- or big-endian byte order.
std::string MoFile(const Entries& entries, bool bigEndian = false, std::uint32_t revision = 0) {
  const auto count = static_cast<std::uint32_t>(entries.size());
  // The header is seven numbers of 4 bytes, hence 28. An entry takes 8 bytes in each table, so six
  // entries put the translations' table at 76 and the texts at 124.
  const std::uint32_t messages = 28;
  const std::uint32_t translations = messages + 8 * count;
  std::string bytes;
  const auto number = [&bytes, bigEndian](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      bytes += static_cast<char>(value >> shift & 0xff);
    }
  };
  number(0x950412de);
  number(revision);
  number(count);
  number(messages);
  number(translations);
  number(0);  // no hash table
  number(translations + 8 * count);
  std::string texts;
  std::vector<std::uint32_t> table;
  const std::uint32_t textStart = translations + 8 * count;
  // Messages go first, then translations, so the pairs in `table` land where the header places the
  // two tables. A length leaves out the final 0, and an offset must be taken before its text is
  // appended.
  for (int side = 0; side < 2; ++side) {
    for (const auto& [message, translation] : entries) {
      const std::string& text = side == 0 ? message : translation;
      table.push_back(static_cast<std::uint32_t>(text.size()));
      table.push_back(textStart + static_cast<std::uint32_t>(texts.size()));
      texts += text;
      texts += '\0';
    }
  }
  for (std::uint32_t value : table) number(value);
  return bytes + texts;
}

// MoFile keeps this order, which is not sorted ('%' comes before 'C' in ASCII), so Find may not
// count on sorted entries. The last pair holds plural forms parted by a 0; its explicit lengths
// keep the string from ending there.
const Entries kEntries = {
    {"", kHeader},
    {"Cannot connect to the server", "无法连接服务器！"},
    {"MD5 check passed: %s", "文件 MD5 校验通过：%s"},
    {"%s; retrying in %lld s (try %d of %d)", "%s；%lld 秒后重试（第 %d 次，共 %d 次）"},
    {"%s / %s  %3d%%  %d KB/s  %s left", "%s / %s  %3d%%  %d KB/s  剩余 %s"},
    {std::string("file\0files", 10), std::string("文件\0文件们", 16)},
};

TEST(MessageCatalogue, FindsATranslationAndNothingForAnUnknownMessage) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    // The bytes are a temporary, gone before the first Find, so the catalogue has to keep for
    // itself whatever it returns.
    const std::optional<MessageCatalogue> catalogue =
        MessageCatalogue::Parse(MoFile(kEntries, bigEndian));
    ASSERT_TRUE(catalogue.has_value());
    // A null translation means Find must return null. That includes the empty message, although
    // the header is stored under it.
    const std::map<std::string, const char*> cases = {
        {"Cannot connect to the server", "无法连接服务器！"},
        {"MD5 check passed: %s", "文件 MD5 校验通过：%s"},
        {"%s; retrying in %lld s (try %d of %d)", "%s；%lld 秒后重试（第 %d 次，共 %d 次）"},
        {"%s / %s  %3d%%  %d KB/s  %s left", "%s / %s  %3d%%  %d KB/s  剩余 %s"},
        // A plural's first form, under its first message.
        {"file", "文件"},
        {"Cannot connect to the server.", nullptr},
        {"An unknown message", nullptr},
        {"", nullptr},
    };
    for (const auto& [message, translation] : cases) {
      SCOPED_TRACE(message);
      const char* found = catalogue->Find(message);
      if (translation == nullptr) {
        EXPECT_EQ(found, nullptr);
      } else {
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, translation);
      }
    }
  }
}

// A translation whose conversions would read other arguments than its message's is left out;
// the rest of the catalogue stays.
TEST(MessageCatalogue, LeavesOutATranslationWhoseConversionsDiffer) {
  // Any change in the type or number of arguments drops an entry: %lld against %d, or %*d, which
  // takes a width argument too, against %d. A lone % at the end, a numbered %1$s and an empty
  // translation are dropped as well. Flags, width and precision may differ, so the last two format
  // pairs stay.
  const Entries entries = {
      {"", kHeader},
      {"try %d of %d", "第 %s 次"},
      {"cannot fetch %s: %s", "无法获取 %s"},
      {"MD5 check passed: %s", "文件 MD5 校验通过：%d"},
      {"%3d%% done", "已完成 %3d%"},
      {"got %lld bytes", "收到 %d 字节"},
      {"at %s", "在 %1$s"},
      {"width %*d", "宽度 %d"},
      {"%s%%", "%s%%"},
      {"%-5s|%05.1f", "%s|%f"},
      {"empty", ""},
  };
  const std::optional<MessageCatalogue> catalogue = MessageCatalogue::Parse(MoFile(entries));
  ASSERT_TRUE(catalogue.has_value());
  for (const char* left : {"try %d of %d", "cannot fetch %s: %s", "MD5 check passed: %s",
                           "%3d%% done", "got %lld bytes", "at %s", "width %*d", "empty"}) {
    EXPECT_EQ(catalogue->Find(left), nullptr) << left;
  }
  EXPECT_STREQ(catalogue->Find("%s%%"), "%s%%");
  EXPECT_STREQ(catalogue->Find("%-5s|%05.1f"), "%s|%f");
}

// Overwrites four bytes in little-endian order, so it suits only catalogues MoFile made with its
// default order. The offset must leave room for all four.
std::string WithNumber(std::string bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xff);
  return bytes;
}

TEST(MessageCatalogue, RefusesABrokenCatalogue) {
  const std::string good = MoFile(kEntries);
  ASSERT_TRUE(MessageCatalogue::Parse(good).has_value());
  const std::size_t firstText = 28 + 16 * kEntries.size();
  std::string noFinalZero = good;
  noFinalZero.back() = 'x';
  std::string badText = good;
  badText[good.find("无法")] = '\xff';
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Offsets 8 and 12 hold the entry count and the start of the messages' table. 28 + 4 is the
  // first message's offset and 28 + 8 the second's length: with 5 there, the byte expected to be 0
  // is the "t" of "Cannot".
  const Case cases[] = {
      {"no bytes", ""},
      {"not a catalogue", "Content-Type: text/plain; charset=UTF-8\n"},
      {"another magic number", WithNumber(good, 0, 0x12345678)},
      {"a later revision", MoFile(kEntries, false, 2 << 16)},
      {"more entries than bytes", WithNumber(good, 8, 0xffffffff)},
      {"a table outside", WithNumber(good, 12, 0xfffffff0)},
      {"a text outside", WithNumber(good, 28 + 4, 0xfffffff0)},
      {"a text longer than the bytes", WithNumber(good, 28 + 8, 0xfffffff0)},
      {"a text without its 0", WithNumber(good, 28 + 8, 5)},
      {"the last text without its 0", noFinalZero},
      {"a text that is not UTF-8", badText},
      {"a header naming another charset",
       MoFile({{"", "Content-Type: text/plain; charset=GBK\n"}, {"a", "b"}})},
      {"no header", MoFile({{"a", "b"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(MessageCatalogue::Parse(c.bytes).has_value());
  }
  // Cut short anywhere, even within its texts.
  for (std::size_t size = 0; size < good.size(); size += size < firstText ? 1 : 7) {
    EXPECT_FALSE(MessageCatalogue::Parse(std::string_view(good).substr(0, size)).has_value())
        << size;
  }
}

// The catalogue the program carries: every translated message of po/zh_CN.po.
std::string RealCatalogue() {
#ifdef _WIN32
  return std::string(CatalogueResource("zh"));
#else
  // A file that cannot be opened leaves the string empty, which Parse refuses, so the test below
  // fails at its first assertion.
  std::ifstream file(std::string(QUORVANE_CLI_LOCALE_DIR) + "/zh/LC_MESSAGES/quorvane-cli.mo",
                     std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
#endif
}

TEST(MessageCatalogue, ReadsTheProgramsOwnCatalogueWhole) {
  const std::optional<MessageCatalogue> catalogue = MessageCatalogue::Parse(RealCatalogue());
  ASSERT_TRUE(catalogue.has_value());
  EXPECT_GE(catalogue->size(), 80U);
  EXPECT_STREQ(catalogue->Find("Cannot connect to the server"), "无法连接服务器！");
  EXPECT_STREQ(catalogue->Find("Print this help message and exit"), "显示本帮助并退出");
  EXPECT_STREQ(catalogue->Find("%s; retrying in %lld s (try %d of %d)"),
               "%s；%lld 秒后重试（第 %d 次，共 %d 次）");
  EXPECT_EQ(catalogue->Find("An unknown message"), nullptr);
}

TEST(MessageLanguages, ChoosesAsGettextDoes) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string system;
    std::vector<std::string> languages;
  };
  // LC_ALL, LC_MESSAGES, LANG and then the system's language are tried in turn, an empty value
  // counting as unset. C, POSIX or no locale at all gives no languages, whatever LANGUAGE says;
  // otherwise LANGUAGE replaces the choice. Charset and modifier are cut off, and a name with a
  // country is followed by the bare language: "en:zh_CN" gives en, zh_CN, zh. In a LANGUAGE list
  // an empty item is skipped and C ends the list, so "fr:C:zh" gives only fr.
  const Case cases[] = {
      {{}, "zh_CN", {"zh_CN", "zh"}},
      {{}, "en_US", {"en_US", "en"}},
      {{}, "", {}},
      {{{"LANG", "zh_CN.UTF-8"}}, "en_US", {"zh_CN", "zh"}},
      {{{"LC_MESSAGES", "zh_TW.UTF-8@radical"}, {"LANG", "en_US"}}, "", {"zh_TW", "zh"}},
      {{{"LC_ALL", "zh_CN.GBK"}, {"LC_MESSAGES", "en_US"}}, "", {"zh_CN", "zh"}},
      {{{"LC_ALL", ""}, {"LANG", "zh_SG"}}, "en_US", {"zh_SG", "zh"}},
      {{{"LC_ALL", "C"}}, "zh_CN", {}},
      {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "zh_CN"}}, "zh_CN", {}},
      {{{"LANG", "POSIX"}}, "zh_CN", {}},
      {{{"LC_ALL", "zh_CN.UTF-8"}, {"LANGUAGE", "en"}}, "", {"en"}},
      {{{"LANGUAGE", "en:zh_CN"}}, "zh_CN", {"en", "zh_CN", "zh"}},
      {{{"LANGUAGE", "fr::zh"}}, "en_US", {"fr", "zh"}},
      {{{"LANGUAGE", "fr:C:zh"}}, "en_US", {"fr"}},
      {{{"LANGUAGE", "zh_CN"}}, "", {}},
  };
  for (const Case& c : cases) {
    std::string shown = "system " + c.system;
    for (const auto& [name, value] : c.environment) shown += ", " + name + "=" + value;
    SCOPED_TRACE(shown);
    const auto variable = [&c](const char* name) {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? std::string() : found->second;
    };
    EXPECT_EQ(MessageLanguages(variable, c.system), c.languages);
  }
}

}  // namespace
}  // namespace quorvane::test
