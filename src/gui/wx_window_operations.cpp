/*
 * Reads and changes the main window's controls, and also shows message boxes and opens addresses.
 * Each call looks its widget or timer up in the frame again, which matters because the frame can
 * replace a widget while it runs, as it does with the web view's placeholder. GetText and SetText
 * convert between code page 936 and UTF-8 around the Unicode pair, which picks the toolkit call by
 * the widget's actual class. Setting a text or the progress ends in RepaintWhileBusy, with the
 * painting function chosen at construction.
 */
#include "gui/wx_window_operations.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "gui/keep_painted.h"
#include "gui/main_frame.h"
#include "text/code_page.h"

namespace quorvane {
namespace {

wxString ToWx(const Text& text) {
  return wxString::FromUTF8(Utf8FromCp936(text));
}

std::string Utf8FromWx(const wxString& text) {
  // The buffer has to stay alive until the string has copied it; the explicit length keeps a text
  // with zero bytes whole.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return {utf8.data(), utf8.length()};
}

// A message box of one OK button and no icon, whose text can be copied with Ctrl+C as
// desktop message boxes allow.
class MessageBoxDialog : public wxDialog {
 public:
  // No owner window, as the desktop's own message boxes of a program have none; it is still
  // modal for every window of the program.
  MessageBoxDialog(const wxString& message, const wxString& caption)
      : wxDialog(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT),
        message_(message) {
    auto* text = new wxStaticText(this, wxID_ANY, wxString());
    // Set this way, not through the constructor, so that a "&" in the message shows as itself and
    // marks no mnemonic.
    text->SetLabelText(message);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(text, 0, wxALL, 16);
    layout->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(layout);
    Centre();
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'C') {
        if (!wxTheClipboard->IsOpened() && wxTheClipboard->Open()) {
          // The clipboard takes ownership of the data object, so it is not deleted here.
          wxTheClipboard->SetData(new wxTextDataObject(message_));
          wxTheClipboard->Close();
        }
        // Without Skip the key press ends here.
        return;
      }
      event.Skip();
    });
  }

 private:
  wxString message_;
};

// Where the caller gives nothing, a busy handler's display changes keep the window painted
// themselves.
std::function<void()> OrKeepPainted(std::function<void()> keepPainted) {
  if (keepPainted) {
    return keepPainted;
  }
  return [] { static_cast<void>(KeepPaintedAndCatchEscape()); };
}

}  // namespace

WxWindowOperations::WxWindowOperations(MainFrame& frame, std::function<void()> keepPainted)
    : BusyWindowOperations(OrKeepPainted(std::move(keepPainted)), wxID_CANCEL), frame_(frame) {}

Text WxWindowOperations::GetText(Control control) {
  return Cp936FromUtf8(GetUnicodeText(control));
}

void WxWindowOperations::SetText(Control control, const Text& text) {
  SetUnicodeText(control, Utf8FromCp936(text));
}

std::string WxWindowOperations::GetUnicodeText(Control control) {
  wxWindow* widget = frame_.Widget(control);
  if (auto* box = dynamic_cast<wxTextCtrl*>(widget)) {
    return Utf8FromWx(box->GetValue());
  }
  if (auto* label = dynamic_cast<wxStaticText*>(widget)) {
    return Utf8FromWx(label->GetLabelText());
  }
  if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
    return Utf8FromWx(choice->GetStringSelection());
  }
  return widget == nullptr ? std::string() : Utf8FromWx(widget->GetLabel());
}

void WxWindowOperations::SetUnicodeText(Control control, const std::string& utf8) {
  const wxString text = wxString::FromUTF8(utf8);
  wxWindow* widget = frame_.Widget(control);
  if (auto* box = dynamic_cast<wxTextCtrl*>(widget)) {
    // Unlike SetValue, ChangeValue sends no text-changed event, so a text set by the program does
    // not look like typing.
    box->ChangeValue(text);
  } else if (auto* label = dynamic_cast<wxStaticText*>(widget)) {
    label->SetLabelText(text);
  } else if (widget != nullptr) {
    widget->SetLabel(text);
  }
  RepaintWhileBusy();
}

void WxWindowOperations::SetTimerPeriod(Control timer, int milliseconds) {
  wxTimer* clock = frame_.Timer(timer);
  if (clock == nullptr) {
    return;
  }
  // Zero and negative periods both stop the timer: -5 becomes 0, which matches a stopped clock's
  // current 0 and returns early.
  const int period = std::max(milliseconds, 0);
  const int current = clock->IsRunning() ? clock->GetInterval() : 0;
  // Starting again with the same period would restart the countdown, so a handler that repeats its
  // request more often than the period would keep the tick from ever coming.
  if (period == current) {
    return;
  }
  clock->Stop();
  if (period > 0) {
    clock->Start(period);
  }
}

void WxWindowOperations::SetProgressPosition(Control bar, int position) {
  if (auto* gauge = dynamic_cast<wxGauge*>(frame_.Widget(bar))) {
    // With the gauge's range of 100, a position of 130 shows as 100 and -1 as 0.
    gauge->SetValue(std::clamp(position, 0, gauge->GetRange()));
  }
  RepaintWhileBusy();
}

void WxWindowOperations::ShowWindow() {
  if (!frame_.IsShown()) {
    frame_.Show();
  }
}

void WxWindowOperations::AppendText(Control editBox, const Text& text) {
  if (auto* box = dynamic_cast<wxTextCtrl*>(frame_.Widget(editBox))) {
    // WriteText inserts at the caret, which the user may have moved into the middle of the text.
    box->SetInsertionPointEnd();
    box->WriteText(ToWx(text));
    box->ShowPosition(box->GetLastPosition());
  }
}

int WxWindowOperations::ShowMessageBox(const Text& message, const Text& title) {
  MessageBoxDialog box(ToWx(message), ToWx(title));
  return box.ShowModal();
}

void WxWindowOperations::OpenAddress(const Text& address) {
  // Silences the toolkit's log messages until this function returns, so a failed launch brings up
  // no error from it.
  const wxLogNull quiet;
  wxLaunchDefaultBrowser(ToWx(address));
}

}  // namespace quorvane
