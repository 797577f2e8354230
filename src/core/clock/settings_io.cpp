// Loading and saving the user's choices: the settings file and the font file in the settings folder.
#include "core/clock/clock.h"
#include "core/settings/colour_text.h"
#include "core/settings/font_file.h"
#include "core/settings/integer.h"
#include "core/settings/profile.h"
#include "core/settings/settings_dir.h"

namespace clk {

namespace {

constexpr char16_t kSection[] = u"winstate";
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

std::u16string Tclockform::SettingsDir() { return GetSettingsDir(*ports_.files); }

void Tclockform::LoadSettings() {
  const ProfileFile ini = ReadProfile(*ports_.files, SettingsDir() + kSettingsFileName);
  const Size primary = ports_.screen->PrimarySize();
  SetBounds(Left, ini.ReadInteger(kSection, u"Top", primary.height / 2), Width, Height);
  SetBounds(ini.ReadInteger(kSection, u"Left", primary.width / 2), Top, Width, Height);
  menudate.checked = ini.ReadBool(kSection, u"showlongdate", false);
  menumiao.checked = ini.ReadBool(kSection, u"showmiao", false);
  menutime.checked = ini.ReadBool(kSection, u"showtime", false);
  menufee.checked = ini.ReadBool(kSection, u"showmenufee", true);
  menutouming.checked = ini.ReadBool(kSection, u"menutouming", false);
  lbltime.SetFontSize(ini.ReadInteger(kSection, u"fontsize", kDefaultFontSize));
  const std::u16string colour =
      ini.ReadString(kSection, u"lblcolor", ColorToText(lbltime.GetFont().color));
  lbltime.SetFontColor(TextToColor(colour));
}

void Tclockform::SaveSettings() {
  const std::u16string path = SettingsDir() + kSettingsFileName;
  ProfileFile ini = ProfileFile::Parse({});
  // Other lines of the file stay as they are; a file that exists but cannot be read is not
  // overwritten with only our keys.
  try {
    if (auto bytes = ports_.files->ReadFile(path)) ini = ProfileFile::Parse(*bytes);
  } catch (const Error&) {
    throw Error(Format(u"Unable to write to %s", {path}));
  }
  const auto sw = [](const MenuItem& m) { return std::u16string(m.checked ? u"1" : u"0"); };
  ini.Write(kSection, u"Top", IntToText(Top));
  ini.Write(kSection, u"Left", IntToText(Left));
  ini.Write(kSection, u"showlongdate", sw(menudate));
  ini.Write(kSection, u"showmiao", sw(menumiao));
  ini.Write(kSection, u"showtime", sw(menutime));
  ini.Write(kSection, u"showmenufee", sw(menufee));
  ini.Write(kSection, u"menutouming", sw(menutouming));
  ini.Write(kSection, u"lblcolor", ColorToText(lbltime.GetFont().color));
  ini.Write(kSection, u"fontsize", IntToText(lbltime.GetFont().Size()));
  // Written beside the old file and swapped in whole: a failed write leaves the old file intact.
  ports_.files->ReplaceFile(path, ini.Bytes(), u"Unable to write to %s", u"Unable to write to %s");
}

void Tclockform::SaveAll() {
  SaveSettings();
  SaveFontFile(lbltime.GetFont(), SettingsDir() + kFontFileName, *ports_.files, ports_.screen->SystemDpi());
  ArrangeLabels();
}

void Tclockform::EnsureOnScreen() {
  const Rect vs = ports_.screen->VirtualScreen();
  const int vsWidth = vs.right - vs.left;
  const int vsHeight = vs.bottom - vs.top;
  // Beyond the desktop's width or height, or on no monitor at all (the user could not even reach
  // the menu to quit): back to the default place. A window on a monitor left of or above the
  // primary one keeps its negative coordinates.
  if (Left < vsWidth && Top < vsHeight && ports_.screen->OnAnyMonitor(Bounds())) return;
  const Size primary = ports_.screen->PrimarySize();
  SetBounds(Left, primary.height / 2, Width, Height);
  SetBounds(primary.width / 2, Top, Width, Height);
}

}  // namespace clk
