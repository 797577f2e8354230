// The settings folder.
#include "core/settings/settings_dir.h"

namespace clk {

std::u16string GetSettingsDir(FilePort& files) {
  std::u16string dir = files.AppDataDir() + u"\\veltrano\\";
  files.CreateDirectories(dir);
  return dir;
}

}  // namespace clk
