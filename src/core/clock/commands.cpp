// The context menu's own commands: colour, font, usage box and the two web pages.
#include "core/clock/clock.h"
#include "core/fee/address.h"
#include "core/ui/text.h"

namespace clk {

void Tclockform::N2Click() {
  if (const auto chosen = ports_.dialogs->PickColor(ColorDialog1Color)) {
    ColorDialog1Color = *chosen;
    lbltime.SetFontColor(*chosen);
    ports_.window->Invalidate();
  }
  SaveAll();
}

void Tclockform::N4Click() {
  Font initial = DefaultDialogFont(lbltime.GetFont().pixelsPerInch);
  initial.Assign(lbltime.GetFont());
  if (const auto chosen = ports_.dialogs->PickFont(initial)) {
    lbltime.SetFont(*chosen);
    SaveAll();
  }
}

void Tclockform::N6Click() { ports_.dialogs->ShowMessage(lbltimeHint); }

void Tclockform::N3Click() { ports_.browser->Open(ToolsPageAddress(FromUtf8(CLOCK_SITE_HOST))); }

void Tclockform::N5Click() { ports_.browser->Open(FeeListPageAddress(FromUtf8(CLOCK_SITE_HOST))); }

}  // namespace clk
