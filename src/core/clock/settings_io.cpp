// Loading and saving the user's choices: the settings file and the font file in the settings folder.
#include "core/clock/clock_model.h"
#include "core/ui/error.h"
#include "core/settings/color_text.h"
#include "core/settings/font_file.h"
#include "core/settings/integer.h"
#include "core/settings/profile.h"
#include "core/settings/settings_dir.h"

namespace clk {

namespace {

// The settings file's section and keys.
constexpr char16_t kSection[] = u"winstate";
constexpr char16_t kKeyTop[] = u"Top";
constexpr char16_t kKeyLeft[] = u"Left";
constexpr char16_t kKeyLongDate[] = u"showlongdate";
constexpr char16_t kKeySecondsOnly[] = u"showmiao";
constexpr char16_t kKeyTime[] = u"showtime";
constexpr char16_t kKeyShowFee[] = u"showmenufee";
constexpr char16_t kKeyTransparent[] = u"menutouming";
constexpr char16_t kKeyColor[] = u"lblcolor";
constexpr char16_t kKeyFontSize[] = u"fontsize";
constexpr char16_t kKeyNetTime[] = u"nettime";
constexpr char16_t kKeyTradingLine[] = u"session";
constexpr int kDefaultFontSize = 24;

// The profile as it stands on disk; a missing or unreadable file reads as empty.
ProfileFile ReadProfile(FilePort& files, const std::u16string& path) {
  try {
    if (auto bytes = files.ReadFile(path)) return ProfileFile::Parse(*bytes);
  } catch (const Error&) {
  }
  return ProfileFile::Parse({});
}

}  // namespace

std::u16string ClockModel::SettingsDir() { return GetSettingsDir(*ports_.files); }

void ClockModel::LoadSettings() {
  const ProfileFile ini = ReadProfile(*ports_.files, SettingsDir() + kSettingsFileName);
  const Size primary = ports_.screen->PrimarySize();
  const int width = bounds_.right - bounds_.left, height = bounds_.bottom - bounds_.top;
  const int top = ini.ReadInteger(kSection, kKeyTop, primary.height / 2);
  SetBounds({bounds_.left, top, bounds_.left + width, top + height});
  const int left = ini.ReadInteger(kSection, kKeyLeft, primary.width / 2);
  SetBounds({left, bounds_.top, left + width, bounds_.bottom});
  formats_.longDate = ini.ReadBool(kSection, kKeyLongDate, false);
  formats_.secondsOnly = ini.ReadBool(kSection, kKeySecondsOnly, false);
  formats_.time = ini.ReadBool(kSection, kKeyTime, false);
  showFee_ = ini.ReadBool(kSection, kKeyShowFee, true);
  transparent_ = ini.ReadBool(kSection, kKeyTransparent, false);
  netTime_ = ini.ReadBool(kSection, kKeyNetTime, false);
  showTradingLine_ = ini.ReadBool(kSection, kKeyTradingLine, false);
  timeLabel_.SetFontSize(ini.ReadInteger(kSection, kKeyFontSize, kDefaultFontSize));
  const std::u16string color = ini.ReadString(kSection, kKeyColor, ColorToText(timeLabel_.GetFont().color));
  timeLabel_.SetFontColor(TextToColor(color));
}

void ClockModel::SaveSettings() {
  const std::u16string path = SettingsDir() + kSettingsFileName;
  ProfileFile ini = ProfileFile::Parse({});
  // Other lines of the file stay as they are; a file that exists but cannot be read is not
  // overwritten with only our keys.
  try {
    if (auto bytes = ports_.files->ReadFile(path)) ini = ProfileFile::Parse(*bytes);
  } catch (const Error&) {
    throw Error(Format(u"Unable to write to %s", {path}));
  }
  const auto onOff = [](bool on) { return std::u16string(on ? u"1" : u"0"); };
  ini.Write(kSection, kKeyTop, IntToText(bounds_.top));
  ini.Write(kSection, kKeyLeft, IntToText(bounds_.left));
  ini.Write(kSection, kKeyLongDate, onOff(formats_.longDate));
  ini.Write(kSection, kKeySecondsOnly, onOff(formats_.secondsOnly));
  ini.Write(kSection, kKeyTime, onOff(formats_.time));
  ini.Write(kSection, kKeyShowFee, onOff(showFee_));
  ini.Write(kSection, kKeyTransparent, onOff(transparent_));
  ini.Write(kSection, kKeyColor, ColorToText(timeLabel_.GetFont().color));
  ini.Write(kSection, kKeyFontSize, IntToText(timeLabel_.GetFont().Size()));
  // Keys the first versions did not have: written once they are on, so a file of a clock that never
  // used them stays as it was.
  if (netTime_ || ini.Read(kSection, kKeyNetTime)) ini.Write(kSection, kKeyNetTime, onOff(netTime_));
  if (showTradingLine_ || ini.Read(kSection, kKeyTradingLine)) {
    ini.Write(kSection, kKeyTradingLine, onOff(showTradingLine_));
  }
  // Written beside the old file and swapped in whole: a failed write leaves the old file intact.
  ports_.files->ReplaceFile(path, ini.Bytes(), u"Unable to write to %s", u"Unable to write to %s");
}

// The one way the clock saves: the settings file, then the font file, then the labels are laid
// out again.
void ClockModel::SaveAll() {
  SaveSettings();
  SaveFontFile(timeLabel_.GetFont(), SettingsDir() + kFontFileName, *ports_.files, ports_.screen->SystemDpi());
  ArrangeLabels();
}

void ClockModel::EnsureOnScreen() {
  const Rect vs = ports_.screen->VirtualScreen();
  const int vsWidth = vs.right - vs.left;
  const int vsHeight = vs.bottom - vs.top;
  // Beyond the desktop's width or height, or on no monitor at all (the user could not even reach
  // the menu to quit): back to the default place. A window on a monitor left of or above the
  // primary one keeps its negative coordinates.
  if (bounds_.left < vsWidth && bounds_.top < vsHeight && ports_.screen->OnAnyMonitor(bounds_)) return;
  const Size primary = ports_.screen->PrimarySize();
  const int width = bounds_.right - bounds_.left, height = bounds_.bottom - bounds_.top;
  SetBounds({primary.width / 2, primary.height / 2, primary.width / 2 + width, primary.height / 2 + height});
}

}  // namespace clk
