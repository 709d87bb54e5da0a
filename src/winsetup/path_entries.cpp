/*
 * Edits a PATH value purely as text. The value is cut into views at its unquoted semicolons, each
 * view is compared with the folder, and a new string comes back only when the value has to change.
 * Adding and removing share the same split and the same comparison, so they agree on which entries
 * name a folder. Expanding variables is left to the caller's function.
 */
#include "winsetup/path_entries.h"

#include <windows.h>

#include <vector>

namespace quorvane {

namespace {

// The entries of `path`, empty ones included: "A;;B;" has four.
std::vector<std::wstring_view> Entries(std::wstring_view path) {
  // These views point into `path`, whose characters must outlive them.
  std::vector<std::wstring_view> entries;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'"') {
      quoted = !quoted;
    } else if (path[i] == L';' && !quoted) {
      entries.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  // Runs for an empty `path` too, which so has one empty entry; after an unclosed quote the whole
  // rest is one entry.
  entries.push_back(path.substr(start));
  return entries;
}

// `entry` as a folder is compared: without quotes around it and backslashes after it.
std::wstring_view Bare(std::wstring_view entry) {
  // Quotes go first, so that a backslash just inside them is then at the end and goes too. The
  // size check keeps a lone quote from counting as both.
  if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
    entry = entry.substr(1, entry.size() - 2);
  }
  while (!entry.empty() && (entry.back() == L'\\' || entry.back() == L'/')) {
    entry.remove_suffix(1);
  }
  return entry;
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool NamesFolder(std::wstring_view entry, std::wstring_view folder, const ExpandVariables& expand) {
  const std::wstring_view wanted = Bare(folder);
  // Without this, a folder of backslashes alone would match every empty entry, and a removal would
  // take those off.
  if (wanted.empty()) {
    return false;
  }
  if (SameIgnoringCase(Bare(entry), wanted)) {
    return true;
  }
  if (entry.find(L'%') == std::wstring_view::npos || !expand) {
    return false;
  }
  // Expanded before Bare, so that backslashes a variable's value ends with are dropped as well.
  const std::wstring expanded = expand(entry);
  return SameIgnoringCase(Bare(expanded), wanted);
}

std::optional<std::wstring> PathWithFolder(std::wstring_view path, std::wstring_view folder,
                                           const ExpandVariables& expand) {
  for (std::wstring_view entry : Entries(path)) {
    if (NamesFolder(entry, folder, expand)) {
      return std::nullopt;
    }
  }
  std::wstring added(path);
  if (added.empty()) {
    added = folder;
  } else if (added.back() == L';') {
    // "A;" becomes "A;F;": its entries are then A, F and an empty one, and taking F off joins the
    // rest to "A;" again.
    added.append(folder).append(L";");
  } else {
    added.append(L";").append(folder);
  }
  return added;
}

std::optional<std::wstring> PathWithoutFolder(std::wstring_view path, std::wstring_view folder,
                                              const ExpandVariables& expand) {
  // The entries left, joined again: an entry is taken off with the separator after it, the
  // last one with the separator before it.
  std::wstring kept;
  // Testing `kept` for emptiness instead would lose a leading semicolon: ";A;F" without F must
  // give ";A", whose first entry is empty.
  bool first = true;
  bool removed = false;
  for (std::wstring_view entry : Entries(path)) {
    if (NamesFolder(entry, folder, expand)) {
      removed = true;
      continue;
    }
    if (!first) {
      kept += L';';
    }
    kept.append(entry);
    first = false;
  }
  // A flag, since an empty `kept` is a real result: "F" without F is an empty value, not an
  // unchanged one.
  if (!removed) {
    return std::nullopt;
  }
  return kept;
}

}  // namespace quorvane
