/*
 * Checks the editing of a PATH value in a real registry key: what is read, what an add or a remove
 * writes back, and which values are refused. Each test stores a value in its own key, calls
 * EditPathValue, and then looks at the result through ReadStoredText or, where every byte matters,
 * through Raw. The tests tell three outcomes apart: changed, unchanged because nothing needed
 * doing, and failed, which must leave the stored bytes as they were.
 */
#include "winsetup/path_value.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

const std::wstring kFolder = L"C:\\Program Files\\Quorvane";

// A registry key of this test's own under HKEY_CURRENT_USER, removed after it; its value
// "Path" stands for the system's.
class PathValue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and tick count keep runs that go on at the same time from sharing a key. The
    // name is stored because TearDown deletes the key by it.
    name_ = L"Software\\Quorvane tests\\" + std::to_wstring(::GetCurrentProcessId()) + L" " +
            std::to_wstring(::GetTickCount64());
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }

  void TearDown() override {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
  }

  // Stores exactly the bytes given, adding no final zero, so a test can build values that are
  // malformed on purpose.
  void SetRaw(DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(::RegSetValueExW(key_, L"Path", 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
  }

  void Set(DWORD type, const std::wstring& text) {
    // The registry counts bytes, not characters, and the size includes the final zero: an empty
    // text is stored as one wchar_t.
    SetRaw(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

  // The value's type and bytes as the registry holds them.
  std::pair<DWORD, std::vector<BYTE>> Raw() {
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size. A missing value is reported as REG_NONE with no bytes, which differs from an empty
    // text that exists.
    if (::RegQueryValueExW(key_, L"Path", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return {REG_NONE, {}};
    }
    std::vector<BYTE> data(size);
    ::RegQueryValueExW(key_, L"Path", nullptr, &type, data.data(), &size);
    return {type, data};
  }

  std::wstring name_;
  HKEY key_ = nullptr;
};

std::wstring LongPath(std::size_t length) {
  std::wstring path = L"%SystemRoot%\\system32;%SystemRoot%;%USERPROFILE%\\bin";
  for (int i = 0; path.size() < length; ++i) {
    path += L";C:\\Tools\\folder " + std::to_wstring(i);
  }
  // The text is cut to exactly this length, so a length of 0 gives an empty path.
  path.resize(length);
  return path;
}

TEST_F(PathValue, AddsToAValueOfAnyLengthAndRemovesItToTheByte) {
  for (std::size_t length : {0U, 100U, 1023U, 1024U, 2000U, 40000U}) {
    SCOPED_TRACE(length);
    const std::wstring before = LongPath(length);
    Set(REG_EXPAND_SZ, before);
    // The snapshot includes the type and the final zero, so comparing with it after the remove
    // shows more than comparing the text would.
    const auto raw = Raw();

    StoredText read;
    ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(read.text, before);

    EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, kFolder), PathChange::kChanged);
    ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
    EXPECT_EQ(read.type, static_cast<DWORD>(REG_EXPAND_SZ));
    // An empty value receives the folder alone; a semicolon in front would leave an empty entry.
    EXPECT_EQ(read.text, before.empty() ? kFolder : before + L";" + kFolder);
    // Once there, it is not added again.
    EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, kFolder), PathChange::kUnchanged);

    EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kRemove, kFolder), PathChange::kChanged);
    EXPECT_EQ(Raw(), raw);
    // Removing a folder that is not there reports no change and leaves the value as it is.
    EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kRemove, kFolder), PathChange::kUnchanged);
    EXPECT_EQ(Raw(), raw);
  }
}

TEST_F(PathValue, KeepsAPlainStringPlain) {
  Set(REG_SZ, L"C:\\Windows");
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, kFolder), PathChange::kChanged);
  StoredText read;
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  // The type found is the type written back. Turning REG_SZ into REG_EXPAND_SZ would change how
  // percent signs in the other entries are read.
  EXPECT_EQ(read.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(read.text, L"C:\\Windows;" + kFolder);
}

TEST_F(PathValue, MakesAMissingValueWithTheFolderAlone) {
  StoredText read;
  // A missing value is a successful read with exists false, not an error. Removing from it must
  // not create it, while adding creates it as REG_EXPAND_SZ.
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  EXPECT_FALSE(read.exists);
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kRemove, kFolder), PathChange::kUnchanged);
  EXPECT_EQ(Raw().first, static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, kFolder), PathChange::kChanged);
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  EXPECT_EQ(read.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(read.text, kFolder);
}

// A value stored without its final character 0 is read whole all the same.
TEST_F(PathValue, ReadsAValueWithoutItsFinalZero) {
  const std::wstring text = L"C:\\Windows;C:\\Tools";
  // The size leaves out the final zero, so the reader cannot rely on finding one in the data.
  SetRaw(REG_EXPAND_SZ, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
  StoredText read;
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  EXPECT_EQ(read.text, text);
}

TEST_F(PathValue, LeavesAValueThatIsNotOneTextAsItIs) {
  // The literal's own final zero follows the written one, so this ends in two zeros, as a
  // REG_MULTI_SZ list does. The next array has a zero only between its two texts and one at its
  // end.
  const wchar_t multi[] = L"C:\\Windows\0C:\\Tools\0";
  const wchar_t inner[] = L"C:\\Windows\0C:\\Tools";
  // Five bytes make two whole characters and half of a third. The REG_DWORD case below uses just
  // the first four.
  const BYTE odd[] = {'C', 0, ':', 0, '\\'};
  struct Case {
    const char* name;
    DWORD type;
    const void* data;
    DWORD bytes;
  };
  const Case cases[] = {
      {"several texts", REG_MULTI_SZ, multi, sizeof multi},
      {"a 0 inside", REG_EXPAND_SZ, inner, sizeof inner},
      {"an odd number of bytes", REG_SZ, odd, sizeof odd},
      {"a number", REG_DWORD, odd, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRaw(c.type, c.data, c.bytes);
    const auto raw = Raw();
    StoredText read;
    EXPECT_FALSE(ReadStoredText(key_, L"Path", read));
    EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, kFolder), PathChange::kFailed);
    // C:\Tools does occur in the first two values, so the result there is a refusal to edit and
    // not a folder that was not found.
    EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kRemove, L"C:\\Tools"), PathChange::kFailed);
    EXPECT_EQ(Raw(), raw);
  }
}

TEST_F(PathValue, QuotesAFolderWithASemicolonAndRefusesOneWithAQuote) {
  Set(REG_EXPAND_SZ, L"C:\\Windows");
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, L"C:\\a;b"), PathChange::kChanged);
  StoredText read;
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  // The quotes keep the semicolon from splitting the folder into two entries. Callers go on
  // passing the plain folder, and both the second add and the remove find the quoted entry.
  EXPECT_EQ(read.text, L"C:\\Windows;\"C:\\a;b\"");
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, L"C:\\a;b"), PathChange::kUnchanged);
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kRemove, L"C:\\a;b"), PathChange::kChanged);
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  EXPECT_EQ(read.text, L"C:\\Windows");

  // A folder containing a quote, like an empty one, is refused before anything is written, as the
  // unchanged text below shows.
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, L"C:\\a\"b"), PathChange::kFailed);
  EXPECT_EQ(EditPathValue(key_, L"Path", PathEdit::kAdd, L""), PathChange::kFailed);
  ASSERT_TRUE(ReadStoredText(key_, L"Path", read));
  EXPECT_EQ(read.text, L"C:\\Windows");
}

}  // namespace
}  // namespace quorvane::test
