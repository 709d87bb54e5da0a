/*
 * Recognises share links by searching for host fragments anywhere in a text, without parsing an
 * address.
 */
#include "resolve/share_link.h"

namespace quorvane {

bool HoldsFragment(const Text& text, const char* fragment) {
  return FindText(text, fragment, 0, false) != -1;
}

bool NamesAShareHost(const Text& text) {
  for (const char* fragment : kShareHostFragments) {
    if (HoldsFragment(text, fragment)) return true;
  }
  return false;
}

}  // namespace quorvane
