/*
 * Checks the settings file's raw strings and lays the acceptable ones over the defaults.
 * ApplyStoredSettings puts each present value through its own check, and a rejected one leaves its
 * default standing. The checks share no state, so one bad value does not affect the others.
 */
#include "app/user_settings.h"

#include <algorithm>
#include <charconv>

#include "text/utf8.h"

namespace quorvane {
namespace {

bool IsControl(char c) {
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count as
  // control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // Only the text's letter is lowered, so the prefix must be given in lower case.
           return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
         });
}

}  // namespace

std::optional<int> ConnectionCount(std::string_view text) {
  text = Trimmed(text);
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first non-digit, so the end check is what rejects "8x"; " 8 " gives 8,
  // and "17" is out of range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      count < kFewestConnections || count > kMostConnections) {
    return std::nullopt;
  }
  return count;
}

bool IsFolderText(std::string_view text) {
  return !text.empty() && std::ranges::none_of(text, IsControl) && IsUtf8(text);
}

bool IsResolverBase(std::string_view text) {
  std::string_view rest;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (StartsWithNoCase(text, scheme)) {
      rest = text.substr(scheme.size());
    }
  }
  // rest is still empty if neither scheme matched or nothing follows it; a slash at its front
  // means an empty host.
  return !rest.empty() && rest.front() != '/' &&
         std::ranges::none_of(text, [](char c) { return c == ' ' || IsControl(c); });
}

UserSettings ApplyStoredSettings(const StoredSettings& stored, UserSettings defaults) {
  if (stored.connections) {
    defaults.connections = ConnectionCount(*stored.connections).value_or(defaults.connections);
  }
  if (stored.folder && IsFolderText(*stored.folder)) {
    defaults.folder = *stored.folder;
  }
  if (stored.resolverBase && IsResolverBase(*stored.resolverBase)) {
    defaults.resolverBase = *stored.resolverBase;
  }
  return defaults;
}

}  // namespace quorvane
