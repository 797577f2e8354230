// The font file.
#include "core/settings/font_file.h"

#include "core/settings/font_stream.h"

namespace clk {

namespace {

constexpr char16_t kCannotCreate[] = u"Cannot create file \"%s\". %s";
constexpr char16_t kStreamWriteError[] = u"Stream write error";
constexpr int kFallbackDpi = 96;  // when the system cannot tell its dpi

int FileDpi(int systemDpi) { return systemDpi > 0 ? systemDpi : kFallbackDpi; }

}  // namespace

void SaveFontFile(const Font& font, std::u16string_view path, FilePort& files, int systemDpi) {
  Font stored = DefaultDialogFont(FileDpi(systemDpi));
  stored.Assign(font);  // same size in points, height at the system dpi
  files.ReplaceFile(path, WriteFontResource(stored), kCannotCreate, kStreamWriteError);
}

bool LoadFontFile(std::u16string_view path, Font& font, FilePort& files, int systemDpi) {
  if (!files.FileExists(path)) return false;
  const std::optional<std::vector<std::uint8_t>> bytes = files.ReadFile(path);
  if (!bytes) return false;  // gone since the test
  const Font loaded = ReadFontResource(*bytes, DefaultDialogFont(FileDpi(systemDpi)));
  font.Assign(loaded);  // the label keeps its own dpi and takes the size in points
  return true;
}

}  // namespace clk
