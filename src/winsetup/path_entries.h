#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// Windows only: a PATH value as the registry stores it (entries separated by semicolons, a
// semicolon inside double quotes belonging to its entry, variables unexpanded), and one folder
// added to it or taken off it. Every other character of the value stays as it is, so that
// taking off what was added gives back the value before, byte for byte.

// What a variable reference in an entry stands for (ExpandEnvironmentStringsW), so that
// "%ProgramFiles%\Quorvane" names the folder too.
using ExpandVariables = std::function<std::wstring(std::wstring_view)>;

// Whether the PATH entry `entry` names `folder`: the same letters ignoring case, with or
// without quotes around it and backslashes after it, as stored or with its variables expanded.
[[nodiscard]] bool NamesFolder(std::wstring_view entry, std::wstring_view folder,
                               const ExpandVariables& expand);

// `path` with `folder` added as its last entry, or nothing when an entry names it already. A
// value that ends with a semicolon keeps that semicolon last ("A;" gives "A;F;").
[[nodiscard]] std::optional<std::wstring> PathWithFolder(std::wstring_view path,
                                                         std::wstring_view folder,
                                                         const ExpandVariables& expand);

// `path` without the entries that name `folder`, each taken off with one semicolon beside it
// (the one after it, or before it when it is last), or nothing when no entry names it.
[[nodiscard]] std::optional<std::wstring> PathWithoutFolder(std::wstring_view path,
                                                            std::wstring_view folder,
                                                            const ExpandVariables& expand);

}  // namespace quorvane
