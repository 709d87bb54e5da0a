/*
 * Checks the pure text side of editing a PATH: adding a folder as the last entry, taking it off
 * again, and telling whether an entry names it. No registry or environment is touched, as
 * variables are expanded by the Expand function passed to each call. Both edits return an empty
 * optional when there is nothing to change, which the tests keep apart from an empty path.
 */
#include "winsetup/path_entries.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

const std::wstring kFolder = L"C:\\Program Files\\Quorvane";

// %ProgramFiles% as on a 64-bit Windows; every other reference is left as written.
std::wstring Expand(std::wstring_view text) {
  std::wstring expanded(text);
  const std::wstring variable = L"%ProgramFiles%";
  // Searching from the start again after each replacement comes to an end, because the inserted
  // text does not contain the variable. The match is case-sensitive and needs the closing percent
  // sign, so %ProgramFiles(x86)% is left alone.
  for (std::size_t at = expanded.find(variable); at != std::wstring::npos;
       at = expanded.find(variable)) {
    expanded.replace(at, variable.size(), L"C:\\Program Files");
  }
  return expanded;
}

// A system PATH of `length` characters: the system's own folders, as variables, then others.
std::wstring LongPath(std::size_t length) {
  std::wstring path = L"%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
  for (int i = 0; path.size() < length; ++i) {
    path += L";C:\\Tools\\a folder of some length " + std::to_wstring(i);
  }
  // The loop may overshoot, so the path is cut to the exact length, possibly in the middle of an
  // entry.
  path.resize(length);
  return path;
}

TEST(PathWithFolder, AddsTheFolderLastAndTakingItOffGivesThePathBack) {
  struct Case {
    std::wstring path;
    std::wstring added;
  };
  // A path that ends in a semicolon keeps that ending after the new entry: C:\Windows; becomes
  // C:\Windows;folder; and not C:\Windows;folder. Without this, taking the folder off could not
  // give back the same text.
  const Case cases[] = {
      {L"", kFolder},
      {L"C:\\Windows", L"C:\\Windows;" + kFolder},
      {L"C:\\Windows;", L"C:\\Windows;" + kFolder + L";"},
      {L"C:\\Windows;;", L"C:\\Windows;;" + kFolder + L";"},
      {L";C:\\Windows", L";C:\\Windows;" + kFolder},
      {L"%SystemRoot%\\system32;\"C:\\a;b\"", L"%SystemRoot%\\system32;\"C:\\a;b\";" + kFolder},
      {LongPath(2000), LongPath(2000) + L";" + kFolder},
      {LongPath(40000), LongPath(40000) + L";" + kFolder},
  };
  for (const Case& c : cases) {
    // Only the first 60 characters go into the trace, as some paths are 40000 long.
    SCOPED_TRACE(testing::PrintToString(c.path.substr(0, 60)));
    const std::optional<std::wstring> added = PathWithFolder(c.path, kFolder, Expand);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(*added, c.added);
    EXPECT_EQ(PathWithoutFolder(*added, kFolder, Expand), c.path);
  }
}

TEST(PathWithFolder, LeavesAPathThatNamesTheFolderAlready) {
  // An entry counts as the folder whatever its letter case, with a trailing backslash, in quotes,
  // or written with a variable, and wherever it stands in the path.
  for (const std::wstring& path : std::vector<std::wstring>{
           kFolder,
           L"C:\\Windows;" + kFolder,
           kFolder + L";C:\\Windows",
           L"C:\\Windows;" + kFolder + L";C:\\Tools;",
           L"C:\\Windows;c:\\program files\\QUORVANE",
           L"C:\\Windows;" + kFolder + L"\\",
           L"C:\\Windows;\"" + kFolder + L"\"",
           L"C:\\Windows;%ProgramFiles%\\Quorvane",
           LongPath(2000) + L";" + kFolder + L";" + LongPath(100),
       }) {
    SCOPED_TRACE(testing::PrintToString(path.substr(0, 60)));
    EXPECT_EQ(PathWithFolder(path, kFolder, Expand), std::nullopt);
  }
}

TEST(PathWithFolder, TellsTheFolderFromItsNeighbours) {
  for (const std::wstring& path : std::vector<std::wstring>{
           L"C:\\Program Files\\Quorvane2",
           L"C:\\Program Files\\Quorvane\\bin",
           L"D:\\Program Files\\Quorvane",
           L"C:\\Program Files",
           // One quoted entry holding a semicolon: the part after it is no entry of its own.
           L"\"C:\\x;" + kFolder + L"\"",
           L"%ProgramFiles(x86)%\\Quorvane",
       }) {
    SCOPED_TRACE(testing::PrintToString(path));
    const std::optional<std::wstring> added = PathWithFolder(path, kFolder, Expand);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(*added, path + L";" + kFolder);
    EXPECT_EQ(PathWithoutFolder(*added, kFolder, Expand), path);
  }
}

TEST(PathWithoutFolder, TakesOffEveryEntryNamingTheFolderAndNothingElse) {
  struct Case {
    std::wstring path;
    std::optional<std::wstring> without;
  };
  // One semicolon goes with each entry removed, and empty entries stay: the four semicolons around
  // the folder in the %SystemRoot% case become three. An empty result means the folder was the
  // only entry; nullopt means no entry named it.
  const Case cases[] = {
      {kFolder, L""},
      {kFolder + L";B", L"B"},
      {L"A;" + kFolder + L";B", L"A;B"},
      {L"A;" + kFolder, L"A"},
      {L"A;" + kFolder + L";", L"A;"},
      {L"A;c:\\PROGRAM FILES\\quorvane\\;B;\"" + kFolder + L"\"", L"A;B"},
      {L"A;%ProgramFiles%\\Quorvane;B", L"A;B"},
      {L"%SystemRoot%;;" + kFolder + L";;%PATHEXT%", L"%SystemRoot%;;;%PATHEXT%"},
      {L"A;B", std::nullopt},
      {L"", std::nullopt},
      {L"A;C:\\Program Files\\Quorvane2;\"C:\\x;" + kFolder + L"\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(PathWithoutFolder(c.path, kFolder, Expand), c.without);
  }
}

TEST(NamesFolder, NeedsAFolder) {
  // An empty folder matches nothing, not even an empty entry, and a lone backslash counts as empty
  // too.
  EXPECT_FALSE(NamesFolder(L"", L"", Expand));
  EXPECT_FALSE(NamesFolder(L"\\", L"\\", Expand));
  EXPECT_FALSE(NamesFolder(L"A", L"", Expand));
  // With no expand function, entries are compared as written. Letter case is still ignored, but a
  // variable no longer matches the folder it stands for.
  EXPECT_TRUE(NamesFolder(L"A", L"a", nullptr));
  EXPECT_FALSE(NamesFolder(L"%ProgramFiles%\\Quorvane", kFolder, nullptr));
}

}  // namespace
}  // namespace quorvane::test
