// Fuzzes the profile (INI) file: any bytes must parse, read and take writes without fault, and a
// written value must read back, also after the bytes are parsed again.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/settings/integer.h"
#include "core/settings/profile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using clk::ProfileFile;
  ProfileFile file = ProfileFile::Parse(std::span(data, size));
  const char16_t* const keys[] = {u"Top", u"Left", u"showmiao", u"lblcolor", u"fontsize", u"a", u"k"};
  const char16_t* const sections[] = {u"winstate", u"s", u"a"};
  for (const char16_t* section : sections) {
    for (const char16_t* key : keys) {
      if (auto value = file.Read(section, key)) Check(value->size() <= ProfileFile::kMaxValueLength);
      file.ReadBool(section, key, true);
      file.ReadString(section, key, u"clRed");
    }
  }
  const ProfileFile::Encoding encoding = file.encoding();
  std::int32_t n = static_cast<std::int32_t>(size);
  for (const char16_t* section : sections) {
    for (const char16_t* key : keys) {
      const std::u16string value = clk::IntToText(n++);
      file.Write(section, key, value);
      Check(file.Read(section, key) == value);
    }
  }
  const ProfileFile again = ProfileFile::Parse(file.Bytes());
  Check(again.encoding() == encoding);
  n = static_cast<std::int32_t>(size);
  for (const char16_t* section : sections)
    for (const char16_t* key : keys) Check(again.ReadInteger(section, key, 0) == n++);
  return 0;
}
