#include <windows.h>
// The system's macro would rename the messages' own FormatMessage.
#undef FormatMessage

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cli/message_catalogue.h"
#include "cli/messages.h"
#include "cli/user_language.h"

namespace quorvane::test {
namespace {

// The program's language chosen again under the environment each test sets, and English for
// whatever runs after it.
class UserLanguage : public ::testing::Test {
 protected:
  void TearDown() override {
    Environment({{"LC_ALL", "C"}});
    UseUserLanguage();
  }

  // Sets these of the variables gettext reads, and unsets the others.
  static void Environment(const std::map<std::string, std::string>& variables) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const auto found = variables.find(name);
      const std::wstring wideName(name, name + std::char_traits<char>::length(name));
      const std::wstring value =
          found == variables.end() ? L"" : std::wstring(found->second.begin(), found->second.end());
      ::SetEnvironmentVariableW(wideName.c_str(),
                                found == variables.end() ? nullptr : value.c_str());
    }
  }
};

// The catalogue of po/zh_CN.po is in the program's resources; this test program carries it too,
// and beside it one that is no catalogue ("xx").
TEST_F(UserLanguage, ChineseFromTheCatalogueEnglishWithoutOne) {
  const char* known = "Cannot connect to the server";
  const std::string chinese = "无法连接服务器！";
  const char* unknown = "A message no catalogue holds";
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    bool chinese;
  };
  const Case cases[] = {
      {"zh_CN", {{"LC_ALL", "zh_CN.UTF-8"}}, true},
      {"any Chinese locale", {{"LANG", "zh_TW"}}, true},
      {"LANGUAGE first", {{"LC_ALL", "zh_CN.UTF-8"}, {"LANGUAGE", "fr:zh_CN"}}, true},
      {"C", {{"LC_ALL", "C"}, {"LANGUAGE", "zh_CN"}}, false},
      {"a language without a catalogue", {{"LC_ALL", "fr_FR.UTF-8"}}, false},
      {"a broken catalogue", {{"LC_ALL", "xx_XX.UTF-8"}}, false},
      {"past a broken catalogue", {{"LC_ALL", "xx_XX"}, {"LANGUAGE", "xx:zh"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Environment(c.environment);
    UseUserLanguage();
    EXPECT_EQ(std::string(_(known)), c.chinese ? chinese : known);
    EXPECT_EQ(_(unknown), unknown);
  }
}

TEST_F(UserLanguage, MessagesComeThroughFormattedInChinese) {
  Environment({{"LC_ALL", "zh_CN.UTF-8"}});
  UseUserLanguage();
  EXPECT_EQ(FormatMessage(_("MD5 check passed: %s"), "0123"), "文件 MD5 校验通过：0123");
  EXPECT_EQ(OutcomeMessage({OutcomeCode::kComplete, {}}), "下载完毕");
}

TEST(CatalogueResource, IsTheCompiledCatalogueOrNothing) {
  const std::string_view zh = CatalogueResource("zh");
  ASSERT_GE(zh.size(), 4U);
  EXPECT_EQ(zh.substr(0, 4), std::string_view("\xde\x12\x04\x95", 4));
  // The broken one this test program carries is there, and no catalogue.
  const std::string_view broken = CatalogueResource("xx");
  EXPECT_FALSE(broken.empty());
  EXPECT_FALSE(MessageCatalogue::Parse(broken).has_value());
  EXPECT_TRUE(CatalogueResource("fr").empty());
  EXPECT_TRUE(CatalogueResource("").empty());
}

TEST(LocaleNameOfLanguage, NamesTheLanguageAsGettextDoes) {
  EXPECT_EQ(LocaleNameOfLanguage(0x0804), "zh_CN");
  EXPECT_EQ(LocaleNameOfLanguage(0x0404), "zh_TW");
  EXPECT_EQ(LocaleNameOfLanguage(0x0409), "en_US");
  EXPECT_EQ(LocaleNameOfLanguage(0x0407), "de_DE");
}

}  // namespace
}  // namespace quorvane::test
