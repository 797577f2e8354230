// A Windows profile (INI) file held in memory. The file is kept as its bytes and scanned line by
// line for each access, so nothing but the bytes themselves grows with the file.
#include "core/settings/profile.h"

#include <algorithm>

#include "core/settings/integer.h"
#include "core/ui/text.h"

namespace clk {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

constexpr std::u16string_view kLineEnd = u"\r\n";

}  // namespace

// One line: [begin, end) is its text, [end, next) its line end (empty on a last line without one).
struct ProfileFile::Line {
  enum class Kind { Blank, Comment, Section, Key, Other };
  std::size_t begin = 0, end = 0, next = 0;
  Kind kind = Kind::Blank;
  std::size_t nameBegin = 0, nameEnd = 0;    // section or key name, blanks trimmed
  std::size_t valueBegin = 0, valueEnd = 0;  // key value, blanks trimmed
};

struct ProfileFile::Found {
  bool section = false;
  std::optional<Line> key;
  Line last;  // the section's header or its last key line
};

ProfileFile ProfileFile::Parse(std::span<const std::uint8_t> bytes) {
  ProfileFile file;
  file.bytes_.assign(bytes.begin(), bytes.end());
  const auto starts = [&](std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  if (starts({0xEF, 0xBB, 0xBF})) {
    file.encoding_ = Encoding::Utf8Bom;
    file.start_ = 3;
  } else if (starts({0xFF, 0xFE})) {
    file.encoding_ = Encoding::Utf16Le;
    file.start_ = 2;
  } else if (starts({0xFE, 0xFF})) {
    file.encoding_ = Encoding::Utf16Be;
    file.start_ = 2;
  }
  return file;
}

std::size_t ProfileFile::UnitSize() const {
  return encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be ? 2 : 1;
}

// End of the whole code units; a stray odd byte of a UTF-16 file lies beyond it and is kept.
std::size_t ProfileFile::ContentEnd() const {
  const std::size_t u = UnitSize();
  return start_ + (bytes_.size() - start_) / u * u;
}

char16_t ProfileFile::UnitAt(std::size_t pos) const {
  switch (encoding_) {
    case Encoding::Utf16Le: return char16_t(bytes_[pos] | (bytes_[pos + 1] << 8));
    case Encoding::Utf16Be: return char16_t((bytes_[pos] << 8) | bytes_[pos + 1]);
    default: return char16_t(bytes_[pos]);
  }
}

ProfileFile::Line ProfileFile::LineAt(std::size_t pos) const {
  const std::size_t u = UnitSize();
  const std::size_t stop = ContentEnd();
  Line line;
  line.begin = pos;
  std::size_t p = pos;
  while (p < stop && UnitAt(p) != u'\r' && UnitAt(p) != u'\n') p += u;
  line.end = p;
  if (p < stop) {
    const bool cr = UnitAt(p) == u'\r';
    p += u;
    if (cr && p < stop && UnitAt(p) == u'\n') p += u;
  }
  line.next = p;

  std::size_t b = line.begin;
  while (b < line.end && IsBlank(UnitAt(b))) b += u;
  const auto trimmedEnd = [&](std::size_t from, std::size_t to) {
    while (to > from && IsBlank(UnitAt(to - u))) to -= u;
    return to;
  };
  const auto skipBlanks = [&](std::size_t from, std::size_t to) {
    while (from < to && IsBlank(UnitAt(from))) from += u;
    return from;
  };
  if (b == line.end) return line;  // Blank
  const char16_t first = UnitAt(b);
  if (first == u';') {
    line.kind = Line::Kind::Comment;
    return line;
  }
  if (first == u'[') {
    std::size_t close = b + u;
    while (close < line.end && UnitAt(close) != u']') close += u;
    if (close < line.end) {
      line.kind = Line::Kind::Section;
      line.nameBegin = skipBlanks(b + u, close);
      line.nameEnd = trimmedEnd(line.nameBegin, close);
    } else {
      line.kind = Line::Kind::Other;
    }
    return line;
  }
  std::size_t eq = b;
  while (eq < line.end && UnitAt(eq) != u'=') eq += u;
  if (eq == line.end) {
    line.kind = Line::Kind::Other;
    return line;
  }
  line.kind = Line::Kind::Key;
  line.nameBegin = b;
  line.nameEnd = trimmedEnd(b, eq);
  line.valueBegin = skipBlanks(eq + u, line.end);
  line.valueEnd = trimmedEnd(line.valueBegin, line.end);
  return line;
}

bool ProfileFile::NameIs(std::size_t begin, std::size_t end, std::u16string_view name) const {
  const std::size_t u = UnitSize();
  if (u == 2) {
    if ((end - begin) / 2 != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (AsciiLower(UnitAt(begin + 2 * i)) != AsciiLower(name[i])) return false;
    return true;
  }
  // One UTF-16 unit takes one to three bytes of UTF-8 (a pair of units takes four).
  if (end - begin > 3 * name.size()) return false;
  // Plain ASCII, the usual case, is compared in place.
  if (std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(begin),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(end), [](std::uint8_t b) { return b < 0x80; })) {
    if (end - begin != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (AsciiLower(char16_t(bytes_[begin + i])) != AsciiLower(name[i])) return false;
    return true;
  }
  return EqualsNoCase(Decode(begin, end, name.size() + 1), name);
}

std::u16string ProfileFile::Decode(std::size_t begin, std::size_t end, std::size_t maxUnits) const {
  std::u16string text;
  if (UnitSize() == 2) {
    for (std::size_t p = begin; p < end && text.size() < maxUnits; p += 2) text += UnitAt(p);
    return text;
  }
  // Enough bytes for maxUnits units of UTF-8 and the rest of the last sequence.
  const std::size_t take = std::min(end - begin, 3 * maxUnits + 4);
  text = FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes_.data()) + begin, take));
  if (text.size() > maxUnits) text.resize(maxUnits);
  return text;
}

std::vector<std::uint8_t> ProfileFile::Encode(std::u16string_view text) const {
  std::vector<std::uint8_t> out;
  switch (encoding_) {
    case Encoding::Utf16Le:
      for (char16_t c : text) {
        out.push_back(std::uint8_t(c & 0xFF));
        out.push_back(std::uint8_t(c >> 8));
      }
      break;
    case Encoding::Utf16Be:
      for (char16_t c : text) {
        out.push_back(std::uint8_t(c >> 8));
        out.push_back(std::uint8_t(c & 0xFF));
      }
      break;
    default: {
      const std::string utf8 = ToUtf8(text);
      out.assign(utf8.begin(), utf8.end());
    }
  }
  return out;
}

ProfileFile::Found ProfileFile::Find(std::u16string_view section, std::u16string_view key) const {
  Found found;
  const std::size_t stop = ContentEnd();
  std::size_t p = start_;
  while (p < stop && !found.section) {
    const Line line = LineAt(p);
    p = line.next;
    if (line.kind == Line::Kind::Section && NameIs(line.nameBegin, line.nameEnd, section)) {
      found.section = true;
      found.last = line;
    }
  }
  if (!found.section) return found;
  while (p < stop) {
    const Line line = LineAt(p);
    p = line.next;
    if (line.kind == Line::Kind::Section) break;
    if (line.kind == Line::Kind::Key && NameIs(line.nameBegin, line.nameEnd, key)) {
      found.key = line;
      break;
    }
    if (line.kind == Line::Kind::Key || line.kind == Line::Kind::Other) found.last = line;
  }
  return found;
}

void ProfileFile::Insert(std::size_t pos, std::u16string_view text) {
  const std::vector<std::uint8_t> encoded = Encode(text);
  bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(pos), encoded.begin(), encoded.end());
}

std::optional<std::u16string> ProfileFile::Read(std::u16string_view section, std::u16string_view key) const {
  const Found found = Find(section, key);
  if (!found.key) return std::nullopt;
  std::size_t b = found.key->valueBegin, e = found.key->valueEnd;
  const std::size_t u = UnitSize();
  if (e - b >= 2 * u) {
    const char16_t first = UnitAt(b), last = UnitAt(e - u);
    if ((first == u'"' || first == u'\'') && first == last) {
      b += u;
      e -= u;
    }
  }
  return Decode(b, e, kMaxValueLength);
}

void ProfileFile::Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  std::u16string text(value);
  for (char16_t& c : text)
    if (c == u'\r' || c == u'\n') c = u' ';

  const Found found = Find(section, key);
  if (found.key) {
    const std::vector<std::uint8_t> encoded = Encode(text);
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(found.key->valueBegin);
    const auto last = bytes_.begin() + static_cast<std::ptrdiff_t>(found.key->valueEnd);
    bytes_.insert(bytes_.erase(first, last), encoded.begin(), encoded.end());
    return;
  }
  // Added lines end in CR LF, as the system's profile functions write them, whatever the file's
  // other lines use. A CR LF cannot join up with a line end before or after it, so every line of
  // the file stays a line of its own.
  const std::u16string eol(kLineEnd);
  const std::u16string keyLine = std::u16string(key) + u"=" + text + eol;
  if (found.section) {
    std::size_t pos = found.last.next;
    if (found.last.next == found.last.end) {  // last line of the file, without a line end
      Insert(pos, eol);
      pos += eol.size() * UnitSize();
    }
    Insert(pos, keyLine);
    return;
  }
  std::size_t pos = ContentEnd();
  std::u16string added;
  if (pos > start_) {
    const std::size_t u = UnitSize();
    const char16_t lastUnit = UnitAt(pos - u);
    if (lastUnit != u'\r' && lastUnit != u'\n') added = eol;
  }
  added += u"[" + std::u16string(section) + u"]" + eol + keyLine;
  Insert(pos, added);
}

std::int32_t ProfileFile::ReadInteger(std::u16string_view section, std::u16string_view key,
                                      std::int32_t def) const {
  const auto text = Read(section, key);
  if (!text) return def;
  return ParseInteger(*text).value_or(def);
}

bool ProfileFile::ReadBool(std::u16string_view section, std::u16string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::u16string ProfileFile::ReadString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view def) const {
  auto text = Read(section, key);
  return text ? std::move(*text) : std::u16string(def);
}

void ProfileFile::WriteInteger(std::u16string_view section, std::u16string_view key, std::int32_t value) {
  Write(section, key, IntToText(value));
}

void ProfileFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
  Write(section, key, value ? u"1" : u"0");
}

}  // namespace clk
