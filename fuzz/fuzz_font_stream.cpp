// Fuzzes the font file reader: any bytes must either read or fail with the reader's error, never
// crash or allocate beyond the input; a font that was read must write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/settings/font_stream.h"
#include "core/ui/error.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const clk::Font base = clk::DefaultDialogFont(96);
  clk::Font first;
  try {
    first = clk::ReadFontResource(std::span(data, size), base);
  } catch (const clk::Error&) {
    return 0;
  }
  Check(first.pixelsPerInch == base.pixelsPerInch);
  const std::vector<std::uint8_t> bytes = clk::WriteFontResource(first);
  const std::uint32_t dataSize = std::uint32_t(bytes[17] | bytes[18] << 8 | bytes[19] << 16 | bytes[20] << 24);
  Check(dataSize == bytes.size() - 21);
  const clk::Font second = clk::ReadFontResource(bytes, base);  // must not throw
  // The face name may be normalised once (no name: the default; unpaired surrogates in UTF-8);
  // everything else survives as it is, and a second round changes nothing.
  clk::Font a = first, b = second;
  a.name.clear();
  b.name.clear();
  Check(a == b);
  const std::vector<std::uint8_t> again = clk::WriteFontResource(second);
  Check(again == bytes || first.name.empty());
  Check(clk::ReadFontResource(again, base) == second);
  return 0;
}
