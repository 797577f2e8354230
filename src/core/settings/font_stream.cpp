// The font file's contents in the component resource format: writer and reader.
#include "core/settings/font_stream.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/color_text.h"
#include "core/ui/error.h"
#include "core/ui/text.h"

namespace clk {

namespace {

// Value types of the component stream.
enum ValueType : std::uint8_t {
  vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
  vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
  vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
  vaUTF8String = 20, vaDouble = 21,
};

constexpr std::string_view kSignature = "TPF0";
constexpr std::string_view kClassName = "TFontDialog";
// The class of the object being read, which names it in error texts when the file gives no name.
constexpr std::u16string_view kDialogClassName = u"TFontDialog";
constexpr std::string_view kResourceName = "TFONTDIALOG";
constexpr std::uint16_t kMemoryFlags = 0x1030;

constexpr std::u16string_view kPitchNames[] = {u"fpDefault", u"fpVariable", u"fpFixed"};
constexpr std::u16string_view kQualityNames[] = {
    u"fqDefault", u"fqDraft", u"fqProof", u"fqNonAntialiased", u"fqAntialiased", u"fqClearType",
    u"fqClearTypeNatural"};
constexpr std::u16string_view kStyleNames[] = {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"};
constexpr std::u16string_view kDeviceNames[] = {u"fdScreen", u"fdPrinter", u"fdBoth"};
constexpr std::u16string_view kOptionNames[] = {
    u"fdAnsiOnly", u"fdTrueTypeOnly", u"fdEffects", u"fdFixedPitchOnly", u"fdForceFontExist",
    u"fdNoFaceSel", u"fdNoOEMFonts", u"fdNoSimulations", u"fdNoSizeSel", u"fdNoStyleSel",
    u"fdNoVectorFonts", u"fdShowHelp", u"fdWysiwyg", u"fdLimitSize", u"fdScalableOnly",
    u"fdApplyButton"};
constexpr std::u16string_view kBooleanNames[] = {u"False", u"True"};

// ---- writing ----

class StreamWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return out_; }
  void Byte(std::uint8_t b) { out_.push_back(b); }
  void Raw(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void U16(std::uint16_t v) {
    Byte(std::uint8_t(v));
    Byte(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(std::uint8_t(v >> (8 * i)));
  }
  void ShortString(std::string_view s) {  // names only: always below 256 bytes
    Byte(std::uint8_t(s.size()));
    Raw(s);
  }
  void Integer(std::int32_t v) {
    if (v >= -128 && v <= 127) {
      Byte(vaInt8);
      Byte(std::uint8_t(v));
    } else if (v >= -32768 && v <= 32767) {
      Byte(vaInt16);
      U16(std::uint16_t(v));
    } else {
      Byte(vaInt32);
      U32(std::uint32_t(v));
    }
  }
  void Ident(std::u16string_view name) {
    Byte(vaIdent);
    ShortString(ToUtf8(name));
  }
  void String(std::u16string_view text) {
    const std::string u = ToUtf8(text);
    if (u.size() < 2 * text.size()) {
      if (std::any_of(u.begin(), u.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        Byte(vaUTF8String);
        U32(std::uint32_t(u.size()));
      } else if (u.size() <= 255) {
        Byte(vaString);
        Byte(std::uint8_t(u.size()));
      } else {
        Byte(vaLString);
        U32(std::uint32_t(u.size()));
      }
      Raw(u);
    } else {
      Byte(vaWString);
      U32(std::uint32_t(text.size()));
      for (char16_t c : text) U16(c);
    }
  }

 private:
  std::vector<std::uint8_t> out_;
};

// ---- reading ----

const std::u16string kReadError = u"Stream read error";
const std::u16string kInvalidFormat = u"Invalid stream format";
const std::u16string kInvalidValue = u"Invalid property value";

// A failure while one property is read; reported with the object's name and the property's path.
struct PropertyFailure {
  std::u16string text;
};

[[noreturn]] void InvalidValue() { throw PropertyFailure{kInvalidValue}; }

class StreamReader {
 public:
  explicit StreamReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t pos() const { return pos_; }
  std::size_t Left() const { return data_.size() - pos_; }
  void Need(std::size_t n) const {
    if (Left() < n) throw Error(kReadError);
  }
  void Skip(std::size_t n) {
    Need(n);
    pos_ += n;
  }
  std::uint8_t Peek() const {
    Need(1);
    return data_[pos_];
  }
  std::uint8_t Byte() {
    Need(1);
    return data_[pos_++];
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(data_[pos_++]) << (8 * i);
    return v;
  }
  // `n` bytes as text; `n` is checked against what is left before anything is allocated.
  std::string Bytes(std::size_t n) {
    Need(n);
    std::string s(reinterpret_cast<const char*>(data_.data()) + pos_, n);
    pos_ += n;
    return s;
  }
  std::string ShortString() { return Bytes(Byte()); }
  std::u16string ShortText() { return FromUtf8(ShortString()); }

  // An integer in one of the three widths, after its value type `t`.
  std::optional<std::int32_t> IntegerOf(std::uint8_t t) {
    switch (t) {
      case vaInt8: return static_cast<std::int8_t>(Byte());
      case vaInt16: {
        Need(2);
        const std::uint16_t v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return static_cast<std::int16_t>(v);
      }
      case vaInt32: return static_cast<std::int32_t>(U32());
      default: return std::nullopt;
    }
  }
  std::int32_t Integer() {
    if (auto v = IntegerOf(Byte())) return *v;
    InvalidValue();
  }
  std::u16string Ident() {
    if (Byte() != vaIdent) InvalidValue();
    return ShortText();
  }
  // A member of an enumeration, named by an identifier (any letter case).
  template <std::size_t N>
  std::size_t Enum(const std::u16string_view (&names)[N]) {
    const std::u16string name = Ident();
    for (std::size_t i = 0; i < N; ++i)
      if (EqualsNoCase(names[i], name)) return i;
    InvalidValue();
  }
  // A set of members; returns the bit of each member present.
  template <std::size_t N>
  std::uint32_t Set(const std::u16string_view (&names)[N]) {
    if (Byte() != vaSet) InvalidValue();
    std::uint32_t bits = 0;
    for (;;) {
      const std::u16string name = ShortText();
      if (name.empty()) return bits;
      std::size_t i = 0;
      while (i < N && !EqualsNoCase(names[i], name)) ++i;
      if (i == N) InvalidValue();
      bits |= 1u << i;
    }
  }
  std::u16string String() {
    switch (Byte()) {
      case vaString: return FromUtf8(ShortString());
      case vaLString:
      case vaUTF8String: return FromUtf8(Bytes(U32()));
      case vaWString: {
        const std::uint32_t count = U32();
        if (count > Left() / 2) throw Error(kReadError);
        std::u16string text(count, u'\0');
        for (auto& c : text) {
          c = char16_t(data_[pos_] | (data_[pos_ + 1] << 8));
          pos_ += 2;
        }
        return text;
      }
      default: InvalidValue();
    }
  }
  bool Boolean() {
    switch (Byte()) {
      case vaFalse: return false;
      case vaTrue: return true;
      case vaIdent: {
        const std::u16string name = ShortText();
        if (EqualsNoCase(name, kBooleanNames[0])) return false;
        if (EqualsNoCase(name, kBooleanNames[1])) return true;
        InvalidValue();
      }
      default: InvalidValue();
    }
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

[[noreturn]] void NoProperty(std::u16string_view name) {
  throw PropertyFailure{Format(u"Property %s does not exist", {name})};
}

std::int32_t ColorOrCharsetValue(StreamReader& in, bool charset) {
  const std::uint8_t t = in.Byte();
  if (t == vaIdent) {
    const std::u16string name = in.ShortText();
    if (charset) {
      if (auto v = CharsetOfName(name)) return *v;
    } else if (auto v = ColorOfName(name)) {
      return static_cast<std::int32_t>(*v);
    }
    InvalidValue();
  }
  if (auto v = in.IntegerOf(t)) return *v;
  InvalidValue();
}

// One property of the dialog's font, `name` being the part of the path after "Font.".
void ReadFontProperty(StreamReader& in, std::u16string_view name, Font& font) {
  const auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (is(u"Charset")) {
    const std::int32_t v = ColorOrCharsetValue(in, true);
    if (v < 0 || v > 255) InvalidValue();
    font.charset = static_cast<std::uint8_t>(v);
  } else if (is(u"Color")) {
    font.color = static_cast<Color>(ColorOrCharsetValue(in, false));
  } else if (is(u"Height")) {
    font.height = in.Integer();
  } else if (is(u"Name")) {
    font.name = in.String();
  } else if (is(u"Orientation")) {
    font.orientation = in.Integer();
  } else if (is(u"Pitch")) {
    font.pitch = static_cast<Pitch>(in.Enum(kPitchNames));
  } else if (is(u"Size")) {
    font.SetSize(in.Integer());
  } else if (is(u"Style")) {
    const std::uint32_t bits = in.Set(kStyleNames);
    font.style = FontStyle{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
  } else if (is(u"Quality")) {
    font.quality = static_cast<Quality>(in.Enum(kQualityNames));
  } else {
    NoProperty(name);
  }
}

// One entry of the property list: its path, then its value.
void ReadProperty(StreamReader& in, std::u16string_view path, Font& font) {
  const std::size_t dot = path.find(u'.');
  const std::u16string_view head = path.substr(0, dot);
  const std::u16string_view rest = dot == std::u16string_view::npos ? u"" : path.substr(dot + 1);
  const auto is = [&](std::u16string_view n) { return EqualsNoCase(head, n); };
  if (is(u"Font")) {
    if (dot == std::u16string_view::npos) InvalidValue();  // the font itself takes no value
    const std::size_t dot2 = rest.find(u'.');
    if (dot2 != std::u16string_view::npos) NoProperty(rest.substr(dot2 + 1));  // no deeper objects
    ReadFontProperty(in, rest, font);
    return;
  }
  // The dialog's own published properties: read so that the value is checked, then dropped.
  const bool known = is(u"Tag") || is(u"HelpContext") || is(u"MinFontSize") || is(u"MaxFontSize") ||
                     is(u"Ctl3D") || is(u"Device") || is(u"Options") || is(u"OnClose") ||
                     is(u"OnShow") || is(u"OnApply");
  if (!known) NoProperty(head);
  if (dot != std::u16string_view::npos) NoProperty(rest);  // none of them is an object
  if (is(u"Tag")) {
    const std::uint8_t t = in.Byte();
    if (t == vaInt64) {
      in.Skip(8);
    } else if (!in.IntegerOf(t)) {
      InvalidValue();
    }
  } else if (is(u"HelpContext") || is(u"MinFontSize") || is(u"MaxFontSize")) {
    in.Integer();
  } else if (is(u"Ctl3D")) {
    in.Boolean();
  } else if (is(u"Device")) {
    in.Enum(kDeviceNames);
  } else if (is(u"Options")) {
    in.Set(kOptionNames);
  } else {
    // An event: the temporary dialog has no methods to bind, so only "no handler" fits.
    if (in.Byte() != vaNil) InvalidValue();
  }
}

// Moves `in` to the object stream behind either form of resource header.
void SkipResourceHeader(StreamReader& in, std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 32> kEmpty32BitEntry = {
      0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
  if (bytes.size() > 32 && std::equal(kEmpty32BitEntry.begin(), kEmpty32BitEntry.end(), bytes.begin())) {
    // 32-bit resource file: after the empty entry, one entry of type 10 whose data is the stream.
    in.Skip(32);
    const std::size_t entry = in.pos();
    in.U32();  // data size, not tested
    const std::uint32_t headerSize = in.U32();
    if (in.Byte() != 0xFF || in.Byte() != 0xFF || in.Byte() != 0x0A || in.Byte() != 0x00 || headerSize < 32)
      throw Error(kInvalidFormat);
    in.Skip(entry + headerSize - in.pos());
    return;
  }
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0x0A || bytes[2] != 0x00) throw Error(kInvalidFormat);
  in.Skip(3);
  while (in.Byte() != 0) {
  }
  in.Skip(2 + 4);  // memory flags and data size, not tested
}

}  // namespace

std::vector<std::uint8_t> WriteFontResource(const Font& font) {
  StreamWriter w;
  w.Byte(0xFF);
  w.U16(10);
  w.Raw(kResourceName);
  w.Byte(0);
  w.U16(kMemoryFlags);
  const std::size_t sizeAt = w.bytes().size();
  w.U32(0);
  const std::size_t streamAt = w.bytes().size();

  w.Raw(kSignature);
  w.ShortString(kClassName);
  w.ShortString("");
  w.ShortString("Font.Charset");
  if (auto name = NameOfCharset(font.charset)) w.Ident(*name); else w.Integer(font.charset);
  w.ShortString("Font.Color");
  if (auto name = NameOfColor(font.color)) w.Ident(*name); else w.Integer(static_cast<std::int32_t>(font.color));
  w.ShortString("Font.Height");
  w.Integer(font.height);
  if (!font.name.empty()) {
    w.ShortString("Font.Name");
    w.String(font.name);
  }
  if (font.orientation != 0) {
    w.ShortString("Font.Orientation");
    w.Integer(font.orientation);
  }
  if (font.pitch != Pitch::Default) {
    w.ShortString("Font.Pitch");
    w.Ident(kPitchNames[static_cast<std::size_t>(font.pitch)]);
  }
  w.ShortString("Font.Style");
  w.Byte(vaSet);
  const bool members[] = {font.style.bold, font.style.italic, font.style.underline, font.style.strikeOut};
  for (std::size_t i = 0; i < 4; ++i)
    if (members[i]) w.ShortString(ToUtf8(kStyleNames[i]));
  w.Byte(0);
  if (font.quality != Quality::Default) {
    w.ShortString("Font.Quality");
    w.Ident(kQualityNames[static_cast<std::size_t>(font.quality)]);
  }
  w.Byte(vaNull);  // end of the property list
  w.Byte(vaNull);  // end of the child list

  std::vector<std::uint8_t>& out = w.bytes();
  const std::uint32_t size = static_cast<std::uint32_t>(out.size() - streamAt);
  for (int i = 0; i < 4; ++i) out[sizeAt + i] = std::uint8_t(size >> (8 * i));
  return out;
}

Font ReadFontResource(std::span<const std::uint8_t> bytes, const Font& dialogDefault) {
  StreamReader in(bytes);
  SkipResourceHeader(in, bytes);
  if (in.Bytes(kSignature.size()) != kSignature) throw Error(kInvalidFormat);

  const std::uint8_t prefix = in.Peek();
  if ((prefix & 0xF0) == 0xF0) {
    in.Byte();
    if (prefix & 0x02) {  // the child position follows
      try {
        in.Integer();
      } catch (const PropertyFailure& f) {
        throw Error(f.text);
      }
    }
  }
  in.ShortText();  // the class name the file claims: the object read is always a font dialog
  const std::u16string objectName = in.ShortText();

  Font font = dialogDefault;
  while (in.Peek() != vaNull) {
    const std::u16string path = in.ShortText();
    try {
      ReadProperty(in, path, font);
    } catch (const PropertyFailure& f) {
      throw Error(Format(u"Error reading %s%s%s: %s",
                         {objectName.empty() ? kDialogClassName : objectName, u".", path, f.text}));
    }
  }
  in.Byte();  // end of the property list
  // The child list: a font dialog owns no components, so it must end at once.
  if (in.Byte() != vaNull) throw Error(kInvalidFormat);
  font.pixelsPerInch = dialogDefault.pixelsPerInch;
  return font;
}

}  // namespace clk
