#include "gui/wx_clipboard.h"

#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/evtloop.h>

#include <chrono>
#include <memory>
#include <string>

#include "text/code_page.h"

namespace quorvane {
namespace {

// The desktop may take longer than this only when the clipboard's owner is stuck or gone;
// the read then counts as a clipboard held by another program.
constexpr std::chrono::milliseconds kReadLimit(500);

struct TextRequest {
  bool answered = false;
  std::string utf8;
};

// Owns a reference to the request, which outlives a read that gave up waiting.
void ReceiveText(GtkClipboard* /*clipboard*/, const gchar* text, gpointer data) {
  const std::unique_ptr<std::shared_ptr<TextRequest>> holder(
      static_cast<std::shared_ptr<TextRequest>*>(data));
  (*holder)->answered = true;
  if (text != nullptr) {
    (*holder)->utf8 = text;
  }
}

void OfferText(GtkClipboard* /*clipboard*/, GtkSelectionData* selection, guint /*info*/,
               gpointer text) {
  gtk_selection_data_set_text(selection, static_cast<const std::string*>(text)->c_str(), -1);
}

void ForgetText(GtkClipboard* /*clipboard*/, gpointer text) {
  delete static_cast<std::string*>(text);
}

}  // namespace

Text WxClipboard::GetText() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (reading_ || loop == nullptr || wxTheClipboard->IsOpened()) {
    return {};
  }
  reading_ = true;
  auto request = std::make_shared<TextRequest>();
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), ReceiveText,
                             new std::shared_ptr<TextRequest>(request));
  // Only the clipboard's own events are handled meanwhile: no click or key reaches the window.
  const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
  while (!request->answered && std::chrono::steady_clock::now() < deadline) {
    loop->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
    if (!request->answered) {
      g_usleep(1000);
    }
  }
  reading_ = false;
  if (!request->answered) {
    return {};
  }
  // A text never holds a zero byte: it ends at the first one.
  const Text text = Cp936FromUtf8(request->utf8);
  return text.substr(0, text.find('\0'));
}

bool WxClipboard::SetText(const Text& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  int count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  // Offered through the toolkit's own clipboard object, which alone can hand it to a
  // clipboard manager later.
  auto* offered = new std::string(Utf8FromCp936(text));
  const bool set = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                               OfferText, ForgetText, offered) != FALSE;
  gtk_target_table_free(targets, count);
  if (!set) {
    delete offered;
    return false;
  }
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return true;
}

void WxClipboard::Store() {
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace quorvane
