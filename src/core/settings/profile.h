// A Windows profile (INI) file held in memory: read and written the way the system's profile
// functions treat it, so that files the program wrote and files a user edited behave alike.
//
// - Section and key names match without regard to (ASCII) letter case; the first matching section
//   and, inside it, the first matching key win.
// - A value is the text after the first "=" of its line, blanks (space, tab) trimmed at both ends,
//   one pair of enclosing single or double quotes removed, cut to 2047 characters.
// - Lines starting with ";" are comments; lines before the first section header belong to none.
// - Writing replaces the value on the key's line, or adds "key=value" after the last key line of the
//   section (after its header when it has none), or appends the section at the end of the file.
//   Every other byte stays as it was.
// - Line ends are read as CR LF, LF or a lone CR. Added lines end in CR LF, also in a file whose
//   other lines end otherwise; a last line without a line end gets a CR LF before the added one.
// - Encoding: a UTF-16LE or UTF-16BE byte-order mark, or a UTF-8 one, is recognised and kept;
//   added text is written in that encoding. A file without a mark is read and written as UTF-8,
//   which for the ASCII this program writes is the same as any ANSI code page.
// - Memory: the file's bytes are held once; reading allocates at most the value's 2047 characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clk {

class ProfileFile {
 public:
  enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };
  static constexpr std::size_t kMaxValueLength = 2047;

  // A missing file: empty, written as UTF-8 without a mark.
  ProfileFile() = default;
  static ProfileFile Parse(std::span<const std::uint8_t> bytes);

  // The value of the key, or nullopt when the section or key is missing.
  std::optional<std::u16string> Read(std::u16string_view section, std::u16string_view key) const;
  // Section and key must be names (no "]", "=" or line breaks); line breaks in the value are
  // written as spaces so that the file keeps its lines.
  void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  std::vector<std::uint8_t> Bytes() const { return bytes_; }
  Encoding encoding() const { return encoding_; }

  // Integer syntax of the settings file; a missing key or unreadable text gives `def`.
  std::int32_t ReadInteger(std::u16string_view section, std::u16string_view key, std::int32_t def) const;
  // An integer: 0 is off, any other value on; a missing key or unreadable text gives `def`.
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool def) const;
  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view def) const;
  void WriteInteger(std::u16string_view section, std::u16string_view key, std::int32_t value);
  void WriteBool(std::u16string_view section, std::u16string_view key, bool value);

 private:
  struct Line;
  struct Found;

  std::size_t UnitSize() const;
  std::size_t ContentEnd() const;
  char16_t UnitAt(std::size_t pos) const;
  Line LineAt(std::size_t pos) const;
  bool NameIs(std::size_t begin, std::size_t end, std::u16string_view name) const;
  std::u16string Decode(std::size_t begin, std::size_t end, std::size_t maxUnits) const;
  std::vector<std::uint8_t> Encode(std::u16string_view text) const;
  Found Find(std::u16string_view section, std::u16string_view key) const;
  void Insert(std::size_t pos, std::u16string_view text);

  std::vector<std::uint8_t> bytes_;
  Encoding encoding_ = Encoding::Utf8;
  std::size_t start_ = 0;  // first byte after the byte-order mark
};

}  // namespace clk
