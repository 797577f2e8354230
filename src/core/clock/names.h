// Names that users, other programs and stored files see: their spelling is part of the contract and
// is defined here once.
#pragma once

namespace clk {

inline constexpr char16_t kWindowClassName[] = u"Tclockform";  // the watchdog looks for it
inline constexpr char16_t kApplicationTitle[] = u"vedu";       // caption of every message box
inline constexpr char16_t kSettingsFileName[] = u"raviraz_uvuza.ini";
inline constexpr char16_t kFontFileName[] = u"raviraz_uvuza.fnt";

}  // namespace clk
