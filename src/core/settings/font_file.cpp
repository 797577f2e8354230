// The font file.
#include "core/settings/font_file.h"

#include "core/settings/font_stream.h"

namespace clk {

bool SaveFontFile(const Font& font, std::u16string_view path, FilePort& files) {
  files.ReplaceFile(path, WriteFontResource(font), u"Cannot create file \"%s\". %s");
  return true;
}

bool LoadFontFile(std::u16string_view path, Font& font, FilePort& files) {
  if (!files.FileExists(path)) return false;
  const std::optional<std::vector<std::uint8_t>> bytes = files.ReadFile(path);
  if (!bytes) return false;  // gone since the test
  const Font loaded = ReadFontResource(*bytes, DefaultDialogFont(font.pixelsPerInch));
  font.Assign(loaded);
  return true;
}

}  // namespace clk
