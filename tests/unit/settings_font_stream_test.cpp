// The font file's contents: the component resource stream of a font dialog holding the font.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/settings/font_stream.h"
#include "core/ui/error.h"

namespace clk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture(const char* name) {
  std::ifstream in(std::string(CLOCK_TEST_DATA) + "/settings/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Font DesignFont() {
  Font f = DefaultDialogFont(96);
  f.name = u"微软雅黑";
  f.height = -32;
  f.color = clRed;
  f.charset = kDefaultCharset;
  return f;
}

// Builds streams by hand, independent of the writer.
struct Stream {
  Bytes b;
  Stream& raw(std::initializer_list<int> bytes) {
    for (int x : bytes) b.push_back(std::uint8_t(x));
    return *this;
  }
  Stream& str(std::string_view s) {  // short string
    b.push_back(std::uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Stream& ident(std::string_view s) { return raw({7}).str(s); }
  // Resource header, signature, class and object name.
  static Stream Object(std::string_view className = "TFontDialog", std::string_view objectName = "") {
    Stream s;
    s.raw({0xFF, 0x0A, 0x00}).raw({'T', 'F', 'O', 'N', 'T', 'D', 'I', 'A', 'L', 'O', 'G', 0, 0x30, 0x10, 0, 0, 0, 0});
    s.raw({'T', 'P', 'F', '0'}).str(className).str(objectName);
    return s;
  }
  Bytes end() const {
    Bytes out = b;
    out.push_back(0);
    out.push_back(0);
    return out;
  }
};

// Whether the property `name` is followed by exactly the value bytes `want` and then by the next
// entry or the end of the list; an empty `want` means the property is not written at all.
testing::AssertionResult HasValue(const Bytes& stream, std::string_view name, const Bytes& want) {
  const std::string s(stream.begin(), stream.end());
  const std::string key = std::string(1, char(name.size())) + std::string(name);
  const auto at = s.find(key);
  if (want.empty()) {
    if (at == std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << name << " is written";
  }
  if (at == std::string::npos) return testing::AssertionFailure() << name << " is missing";
  const std::size_t from = at + key.size();
  if (s.compare(from, want.size(), std::string(want.begin(), want.end())) != 0)
    return testing::AssertionFailure() << name << " has other value bytes";
  const std::size_t next = from + want.size();
  if (s.compare(next, std::string::npos, std::string(2, '\0')) == 0 || s.compare(next + 1, 5, "Font.") == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << name << " has more value bytes than expected";
}

std::u16string ErrorOf(const Bytes& bytes) {
  try {
    ReadFontResource(bytes, DefaultDialogFont(96));
  } catch (const Error& e) {
    return e.text();
  }
  return u"(no error)";
}

TEST(FontStream, DesignFontIsTheWorkedExample) {
  const Bytes fixture = Fixture("design_font.fnt");
  ASSERT_EQ(fixture.size(), 138u);
  EXPECT_EQ(WriteFontResource(DesignFont()), fixture);
  const Font read = ReadFontResource(fixture, DefaultDialogFont(96));
  EXPECT_EQ(read, DesignFont());
  EXPECT_EQ(read.Size(), 24);
}

TEST(FontStream, ValuesTakeTheirShortestForm) {
  struct Case {
    const char* what;
    void (*change)(Font&);
    std::string_view property;
    Bytes want;  // empty: the property is not written
  };
  const Case cases[] = {
      {"bold italic", [](Font& f) { f.style = {true, true, false, false}; }, "Font.Style",
       {0x0B, 6, 'f', 's', 'B', 'o', 'l', 'd', 8, 'f', 's', 'I', 't', 'a', 'l', 'i', 'c', 0}},
      {"all four styles", [](Font& f) { f.style = {true, true, true, true}; }, "Font.Style",
       {0x0B, 6, 'f', 's', 'B', 'o', 'l', 'd', 8, 'f', 's', 'I', 't', 'a', 'l', 'i', 'c', 11, 'f', 's', 'U', 'n',
        'd', 'e', 'r', 'l', 'i', 'n', 'e', 11, 'f', 's', 'S', 't', 'r', 'i', 'k', 'e', 'O', 'u', 't', 0}},
      {"strike-out only", [](Font& f) { f.style.strikeOut = true; }, "Font.Style",
       {0x0B, 11, 'f', 's', 'S', 't', 'r', 'i', 'k', 'e', 'O', 'u', 't', 0}},
      {"colour without a name", [](Font& f) { f.color = 0x000080FF; }, "Font.Color", {0x04, 0xFF, 0x80, 0x00, 0x00}},
      {"small colour", [](Font& f) { f.color = 0x00000001; }, "Font.Color", {0x02, 0x01}},
      {"system colour", [](Font& f) { f.color = clWindowText; }, "Font.Color",
       {0x07, 12, 'c', 'l', 'W', 'i', 'n', 'd', 'o', 'w', 'T', 'e', 'x', 't'}},
      {"height -200", [](Font& f) { f.height = -200; }, "Font.Height", {0x03, 0x38, 0xFF}},
      {"height -128", [](Font& f) { f.height = -128; }, "Font.Height", {0x02, 0x80}},
      {"height 127", [](Font& f) { f.height = 127; }, "Font.Height", {0x02, 0x7F}},
      {"height 128", [](Font& f) { f.height = 128; }, "Font.Height", {0x03, 0x80, 0x00}},
      {"height -32768", [](Font& f) { f.height = -32768; }, "Font.Height", {0x03, 0x00, 0x80}},
      {"height 32768", [](Font& f) { f.height = 32768; }, "Font.Height", {0x04, 0x00, 0x80, 0x00, 0x00}},
      {"charset without a name", [](Font& f) { f.charset = 3; }, "Font.Charset", {0x02, 0x03}},
      {"charset 200 needs 16 bits", [](Font& f) { f.charset = 200; }, "Font.Charset", {0x03, 0xC8, 0x00}},
      {"GB2312", [](Font& f) { f.charset = 134; }, "Font.Charset",
       {0x07, 14, 'G', 'B', '2', '3', '1', '2', '_', 'C', 'H', 'A', 'R', 'S', 'E', 'T'}},
      {"ASCII face name", [](Font& f) { f.name = u"Arial"; }, "Font.Name", {0x06, 5, 'A', 'r', 'i', 'a', 'l'}},
      {"Chinese-only face name", [](Font& f) { f.name = u"宋体"; }, "Font.Name", {0x12, 2, 0, 0, 0, 0x8B, 0x5B, 0x53, 0x4F}},
      {"mixed face name", [](Font& f) { f.name = u"ABC宋体"; }, "Font.Name",
       {0x14, 9, 0, 0, 0, 'A', 'B', 'C', 0xE5, 0xAE, 0x8B, 0xE4, 0xBD, 0x93}},
      {"mixed, UTF-8 not shorter", [](Font& f) { f.name = u"AB宋体"; }, "Font.Name",
       {0x12, 4, 0, 0, 0, 'A', 0, 'B', 0, 0x8B, 0x5B, 0x53, 0x4F}},
      {"empty face name", [](Font& f) { f.name.clear(); }, "Font.Name", {}},
      {"orientation", [](Font& f) { f.orientation = 900; }, "Font.Orientation", {0x03, 0x84, 0x03}},
      {"no orientation", [](Font&) {}, "Font.Orientation", {}},
      {"fixed pitch", [](Font& f) { f.pitch = Pitch::Fixed; }, "Font.Pitch", {0x07, 7, 'f', 'p', 'F', 'i', 'x', 'e', 'd'}},
      {"default pitch", [](Font&) {}, "Font.Pitch", {}},
      {"ClearType", [](Font& f) { f.quality = Quality::ClearType; }, "Font.Quality",
       {0x07, 11, 'f', 'q', 'C', 'l', 'e', 'a', 'r', 'T', 'y', 'p', 'e'}},
      {"default quality", [](Font&) {}, "Font.Quality", {}},
  };
  for (const auto& c : cases) {
    Font f = DesignFont();
    c.change(f);
    const Bytes bytes = WriteFontResource(f);
    EXPECT_TRUE(HasValue(bytes, c.property, c.want)) << c.what;
    EXPECT_EQ(bytes.size() - 21, std::uint32_t(bytes[17] | bytes[18] << 8 | bytes[19] << 16 | bytes[20] << 24)) << c.what;
    Font back = f;
    if (back.name.empty()) back.name = DefaultDialogFont(96).name;  // not written: the default stays
    EXPECT_EQ(ReadFontResource(bytes, DefaultDialogFont(96)), back) << c.what;
  }
}

TEST(FontStream, LongAsciiNameIsALongString) {
  Font f = DesignFont();
  f.name = std::u16string(300, u'x');
  const Bytes bytes = WriteFontResource(f);
  Bytes want = {0x0C, 0x2C, 0x01, 0x00, 0x00};
  want.insert(want.end(), 300, 'x');
  EXPECT_TRUE(HasValue(bytes, "Font.Name", want));
  EXPECT_EQ(ReadFontResource(bytes, DefaultDialogFont(96)).name, f.name);
}

TEST(FontStream, WritesPropertiesInTheirOrder) {
  Font f = DesignFont();
  f.orientation = 10;
  f.pitch = Pitch::Variable;
  f.quality = Quality::Draft;
  const Bytes bytes = WriteFontResource(f);
  const std::string s(bytes.begin(), bytes.end());
  std::size_t last = 0;
  for (const char* name : {"Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Orientation",
                           "Font.Pitch", "Font.Style", "Font.Quality"}) {
    const std::size_t at = s.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
  EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), Bytes({0, 0}));
}

TEST(FontStream, ReadsWhatElseTheFormatAllows) {
  const Font design = DesignFont();
  const auto fullEntries = [](Stream s) {
    return s.str("Font.Style").raw({0x0B, 0})
        .str("Font.Name").raw({0x12, 4, 0, 0, 0, 0xAE, 0x5F, 0x6F, 0x8F, 0xC5, 0x96, 0xD1, 0x9E})
        .str("Font.Height").raw({0x04, 0xE0, 0xFF, 0xFF, 0xFF})  // -32 in a wider form
        .str("font.color").ident("CLRED")
        .str("FONT.CHARSET").ident("default_charset");
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Bytes fixture = Fixture("design_font.fnt");
  Bytes res32 = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0};
  // 32-bit entry: data size, header size 52, type 10, name "TFONTDIALOG" in UTF-16, version data.
  const Bytes stream(fixture.begin() + 21, fixture.end());
  for (int x : {int(stream.size()), 0, 0, 0, 52, 0, 0, 0, 0xFF, 0xFF, 0x0A, 0}) res32.push_back(std::uint8_t(x));
  for (char c : std::string_view("TFONTDIALOG")) {
    res32.push_back(std::uint8_t(c));
    res32.push_back(0);
  }
  for (int x : {0, 0, 0, 0, 0, 0, 0x30, 0x10, 0x04, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}) res32.push_back(std::uint8_t(x));
  res32.insert(res32.end(), stream.begin(), stream.end());
  res32.insert(res32.end(), {0, 0});  // padding to a DWORD

  Stream prefixed;
  prefixed.raw({0xFF, 0x0A, 0x00, 'X', 0, 0, 0, 0, 0, 0, 0, 'T', 'P', 'F', '0', 0xF2, 0x03, 0x10, 0x27});
  prefixed.str("TFontDialog").str("");

  Stream flagsOnly;
  flagsOnly.raw({0xFF, 0x0A, 0x00, 0, 1, 2, 3, 4, 5, 6, 'T', 'P', 'F', '0', 0xF1}).str("TFontDialog").str("");

  const Case cases[] = {
      {"32-bit resource file", res32},
      {"another order, other widths and letter cases", fullEntries(Stream::Object()).end()},
      {"another class name", fullEntries(Stream::Object("TMyFontDialog", "FontDialog1")).end()},
      {"prefix byte with a child position", fullEntries(prefixed).end()},
      {"prefix byte without one, short resource name", fullEntries(flagsOnly).end()},
      {"the dialog's own properties", fullEntries(Stream::Object()
                                                      .str("Tag").raw({0x02, 5})
                                                      .str("Ctl3D").raw({0x08})
                                                      .str("ctl3d").ident("True")
                                                      .str("HelpContext").raw({0x03, 0x10, 0x27})
                                                      .str("Device").ident("fdBoth")
                                                      .str("MinFontSize").raw({0x02, 8})
                                                      .str("MaxFontSize").raw({0x02, 72})
                                                      .str("Options").raw({0x0B}).str("fdEffects").str("fdApplyButton").raw({0})
                                                      .str("OnClose").raw({0x0D})
                                                      .str("OnShow").raw({0x0D})
                                                      .str("OnApply").raw({0x0D}))
                                          .end()},
      {"integers for colour and charset", Stream::Object()
                                              .str("Font.Charset").raw({0x02, 1})
                                              .str("Font.Color").raw({0x03, 0xFF, 0x00})
                                              .str("Font.Height").raw({0x03, 0xE0, 0xFF})
                                              .str("Font.Name").raw({0x14, 12, 0, 0, 0, 0xE5, 0xBE, 0xAE, 0xE8, 0xBD,
                                                                     0xAF, 0xE9, 0x9B, 0x85, 0xE9, 0xBB, 0x91})
                                              .end()},
      {"height from a size", Stream::Object()
                                 .str("Font.Height").raw({0x02, 0x05})
                                 .str("Font.Size").raw({0x02, 24})
                                 .str("Font.Color").ident("clRed")
                                 .str("Font.Name").raw({0x12, 4, 0, 0, 0, 0xAE, 0x5F, 0x6F, 0x8F, 0xC5, 0x96, 0xD1, 0x9E})
                                 .end()},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(ReadFontResource(c.bytes, DefaultDialogFont(96)), design) << c.what;
    } catch (const Error& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

TEST(FontStream, MissingAttributesKeepTheDialogDefaults) {
  const Font base = DefaultDialogFont(120);
  const Font read = ReadFontResource(Stream::Object().str("Font.Name").raw({0x06, 5}).raw({'A', 'r', 'i', 'a', 'l'}).end(), base);
  Font want = base;
  want.name = u"Arial";
  EXPECT_EQ(read, want);
  EXPECT_EQ(read.color, clWindowText);
  EXPECT_EQ(read.pixelsPerInch, 120);
  // Other streamed values replace every attribute and leave the density alone.
  Font odd = DesignFont();
  odd.pixelsPerInch = 144;
  odd.style = {false, true, true, false};
  odd.quality = Quality::ClearTypeNatural;
  odd.pitch = Pitch::Variable;
  odd.orientation = -450;
  odd.color = 0x12345678;
  odd.charset = 255;
  const Font back = ReadFontResource(WriteFontResource(odd), base);
  Font expected = odd;
  expected.pixelsPerInch = 120;
  EXPECT_EQ(back, expected);
  // A size is turned into a height at the default's density.
  EXPECT_EQ(ReadFontResource(Stream::Object().str("Font.Size").raw({0x02, 24}).end(), base).height, -40);
}

TEST(FontStream, ReaderErrors) {
  const Bytes fixture = Fixture("design_font.fnt");
  Bytes badSignature = fixture;
  badSignature[24] = '1';
  Bytes badMarker = fixture;
  badMarker[1] = 0x0B;
  Bytes withChild = fixture;
  withChild.back() = 0xF0;
  struct Case {
    const char* what;
    Bytes bytes;
    std::u16string_view want;
  };
  const auto prop = [](std::string_view name, std::initializer_list<int> value) {
    return Stream::Object().str(name).raw(value).end();
  };
  const Case cases[] = {
      {"empty file", {}, u"Invalid stream format"},
      {"wrong entry marker", badMarker, u"Invalid stream format"},
      {"text file", {'[', 'w', 'i', 'n', 's', 't', 'a', 't', 'e', ']'}, u"Invalid stream format"},
      {"wrong signature", badSignature, u"Invalid stream format"},
      {"a child component", withChild, u"Invalid stream format"},
      {"unknown font property", prop("Font.Weight", {0x02, 1}),
       u"Error reading TFontDialog.Font.Weight: Property Weight does not exist"},
      {"unknown dialog property", prop("Caption", {0x06, 1, 'x'}),
       u"Error reading TFontDialog.Caption: Property Caption does not exist"},
      {"the component name is no property here", prop("Name", {0x06, 1, 'x'}),
       u"Error reading TFontDialog.Name: Property Name does not exist"},
      {"too deep a path", prop("Font.Name.Length", {0x02, 1}),
       u"Error reading TFontDialog.Font.Name.Length: Property Length does not exist"},
      {"object name in the message",
       Stream::Object("TFontDialog", "FontDialog1").str("Font.Weight").raw({0x02, 1}).end(),
       u"Error reading FontDialog1.Font.Weight: Property Weight does not exist"},
      {"class name the file claims is not the object's",
       Stream::Object("TMyFontDialog").str("Font.Weight").raw({0x02, 1}).end(),
       u"Error reading TFontDialog.Font.Weight: Property Weight does not exist"},
      {"height as a string", prop("Font.Height", {0x06, 2, '-', '1'}),
       u"Error reading TFontDialog.Font.Height: Invalid property value"},
      {"height as a 64-bit integer", prop("Font.Height", {0x13, 1, 0, 0, 0, 0, 0, 0, 0}),
       u"Error reading TFontDialog.Font.Height: Invalid property value"},
      {"unknown colour name", prop("Font.Color", {0x07, 3, 'r', 'e', 'd'}),
       u"Error reading TFontDialog.Font.Color: Invalid property value"},
      {"charset beyond a byte", prop("Font.Charset", {0x03, 0x2C, 0x01}),
       u"Error reading TFontDialog.Font.Charset: Invalid property value"},
      {"negative charset", prop("Font.Charset", {0x02, 0xFF}),
       u"Error reading TFontDialog.Font.Charset: Invalid property value"},
      {"colour name for a charset", prop("Font.Charset", {0x07, 5, 'c', 'l', 'R', 'e', 'd'}),
       u"Error reading TFontDialog.Font.Charset: Invalid property value"},
      {"unknown style", prop("Font.Style", {0x0B, 6, 'f', 's', 'B', 'o', 'l', 'd', 6, 'f', 's', 'T', 'h', 'i', 'n', 0}),
       u"Error reading TFontDialog.Font.Style: Invalid property value"},
      {"style as an identifier", prop("Font.Style", {0x07, 6, 'f', 's', 'B', 'o', 'l', 'd'}),
       u"Error reading TFontDialog.Font.Style: Invalid property value"},
      {"pitch as an integer", prop("Font.Pitch", {0x02, 1}),
       u"Error reading TFontDialog.Font.Pitch: Invalid property value"},
      {"unknown quality", prop("Font.Quality", {0x07, 4, 'f', 'q', 'H', 'i'}),
       u"Error reading TFontDialog.Font.Quality: Invalid property value"},
      {"name as an integer", prop("Font.Name", {0x02, 1}),
       u"Error reading TFontDialog.Font.Name: Invalid property value"},
      {"the font object itself", prop("Font", {0x0D}), u"Error reading TFontDialog.Font: Invalid property value"},
      {"Ctl3D as an integer", prop("Ctl3D", {0x02, 1}), u"Error reading TFontDialog.Ctl3D: Invalid property value"},
      {"unknown device", prop("Device", {0x07, 5, 'f', 'd', 'F', 'a', 'x'}),
       u"Error reading TFontDialog.Device: Invalid property value"},
      {"event bound to a method", prop("OnClose", {0x07, 9, 'F', 'o', 'r', 'm', 'C', 'l', 'o', 's', 'e'}),
       u"Error reading TFontDialog.OnClose: Invalid property value"},
      {"child position that is no integer",
       [] {
         Stream s;
         s.raw({0xFF, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 'T', 'P', 'F', '0', 0xF2, 0x06, 1, 'x'});
         return s.str("TFontDialog").str("").end();
       }(),
       u"Invalid property value"},
      {"huge wide-string count", prop("Font.Name", {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}), u"Stream read error"},
      {"huge string length", prop("Font.Name", {0x14, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), u"Stream read error"},
      {"long string past the end", prop("Font.Name", {0x0C, 0x10, 0, 0, 0, 'a'}), u"Stream read error"},
      {"resource name without its end", {0xFF, 0x0A, 0x00, 'T', 'F', 'O', 'N', 'T'}, u"Stream read error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.want) << c.what;
}

TEST(FontStream, EveryEarlyEndIsAReadError) {
  const Bytes fixture = Fixture("design_font.fnt");
  for (std::size_t n = 0; n < fixture.size(); ++n) {
    const Bytes cut(fixture.begin(), fixture.begin() + std::ptrdiff_t(n));
    EXPECT_EQ(ErrorOf(cut), n < 3 ? u"Invalid stream format" : u"Stream read error") << n << " bytes";
  }
  // Bytes after the end of the child list are never looked at.
  Bytes longer = fixture;
  longer.insert(longer.end(), {0xDE, 0xAD});
  EXPECT_EQ(ErrorOf(longer), u"(no error)");
}

TEST(FontStream, BadThirtyTwoBitHeader) {
  Bytes res32 = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes wrongType = res32;
  for (int x : {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0x03, 0}) wrongType.push_back(std::uint8_t(x));
  EXPECT_EQ(ErrorOf(wrongType), u"Invalid stream format");
  Bytes pastEnd = res32;
  for (int x : {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0x0A, 0}) pastEnd.push_back(std::uint8_t(x));
  EXPECT_EQ(ErrorOf(pastEnd), u"Stream read error");
  // Exactly the 32 bytes of the empty entry and nothing else: not the 32-bit form.
  EXPECT_EQ(ErrorOf(res32), u"Invalid stream format");
}

}  // namespace
}  // namespace clk
