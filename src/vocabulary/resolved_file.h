#pragma once

#include <string>

#include "text/text.h"

namespace quorvane {

// The result of the last resolve. Every resolve writes all its fields, so a field the reply
// lacks becomes empty instead of keeping an older value. An empty download address means that
// nothing has been resolved.
struct ResolvedFile {
  Text downloadAddress;
  Text responseText;
  Text fileName;
  Text fileSize;
  Text fileMd5;
  // The name as decoded, in UTF-8, with the characters that `fileName` shows as "?" because code
  // page 936 has not got them.
  std::string unicodeFileName;
  // The share link as it was sent to the resolving service, so that an address that expires
  // can be resolved anew.
  Text shareLink;
};

}  // namespace quorvane
