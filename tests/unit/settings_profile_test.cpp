// The profile (INI) file: reading and writing as the system's profile functions do, on files the
// program wrote and on files a user edited.
#include <gtest/gtest.h>

#include <string>

#include "core/settings/profile.h"

namespace clk {
namespace {

ProfileFile FromText(std::string_view text) {
  return ProfileFile::Parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
std::string Text(const ProfileFile& f) {
  const auto b = f.Bytes();
  return std::string(b.begin(), b.end());
}
std::vector<std::uint8_t> Utf16Le(std::u16string_view s, bool bom = true) {
  std::vector<std::uint8_t> out;
  if (bom) out = {0xFF, 0xFE};
  for (char16_t c : s) {
    out.push_back(std::uint8_t(c & 0xFF));
    out.push_back(std::uint8_t(c >> 8));
  }
  return out;
}

TEST(ProfileFile, FirstSaveCreatesTheTenLines) {
  ProfileFile f;  // no file yet
  f.WriteInteger(u"winstate", u"Top", 540);
  f.WriteInteger(u"winstate", u"Left", 960);
  f.WriteBool(u"winstate", u"showlongdate", false);
  f.WriteBool(u"winstate", u"showmiao", false);
  f.WriteBool(u"winstate", u"showtime", true);
  f.WriteBool(u"winstate", u"showmenufee", true);
  f.WriteBool(u"winstate", u"menutouming", false);
  f.Write(u"winstate", u"lblcolor", u"clRed");
  f.WriteInteger(u"winstate", u"fontsize", 24);
  EXPECT_EQ(Text(f),
            "[winstate]\r\nTop=540\r\nLeft=960\r\nshowlongdate=0\r\nshowmiao=0\r\nshowtime=1\r\n"
            "showmenufee=1\r\nmenutouming=0\r\nlblcolor=clRed\r\nfontsize=24\r\n");
  // A second save with the same values changes nothing; new values land on their own lines.
  const std::string first = Text(f);
  f.WriteInteger(u"winstate", u"Top", 540);
  EXPECT_EQ(Text(f), first);
  f.WriteInteger(u"winstate", u"Top", -5000);
  f.Write(u"winstate", u"lblcolor", u"$000080FF");
  EXPECT_EQ(Text(f),
            "[winstate]\r\nTop=-5000\r\nLeft=960\r\nshowlongdate=0\r\nshowmiao=0\r\nshowtime=1\r\n"
            "showmenufee=1\r\nmenutouming=0\r\nlblcolor=$000080FF\r\nfontsize=24\r\n");
  EXPECT_EQ(ProfileFile::Parse(f.Bytes()).ReadInteger(u"winstate", u"Top", 0), -5000);
}

TEST(ProfileFile, ReadsValuesOfAHandEditedFile) {
  const ProfileFile f = FromText(
      "Top=1\r\n"                       // before any section: belongs to none
      "; the clock\r\n"
      "[other]\r\n"
      "Top=2\r\n"
      "  [ WinState ]  ; comment after the header\r\n"
      "\tTOP = 0x64 \r\n"
      "left=  300\r\n"
      "showmiao=\"2\"\r\n"
      "showtime='-1'\r\n"
      "a=b=c\r\n"
      "quote1=\"x'\r\n"
      "quote2=\"\r\n"
      "quote3=\"\"\r\n"
      "inner= \" padded \" \r\n"
      "empty=\r\n"
      "noequals\r\n"
      ";lblcolor=clBlue\r\n"
      "lblcolor=clblue\r\n"
      "LBLCOLOR=clGreen\r\n"
      "[winstate]\r\n"
      "fontsize=40\r\n"
      "[last]\r\n"
      "k=v");
  struct Case {
    std::u16string_view section, key;
    std::optional<std::u16string> want;
  };
  const Case cases[] = {
      {u"winstate", u"Top", u"0x64"},
      {u"WINSTATE", u"Left", u"300"},
      {u"winstate", u"showmiao", u"2"},
      {u"winstate", u"showtime", u"-1"},
      {u"winstate", u"a", u"b=c"},
      {u"winstate", u"quote1", u"\"x'"},   // quotes that do not pair stay
      {u"winstate", u"quote2", u"\""},
      {u"winstate", u"quote3", u""},
      {u"winstate", u"inner", u" padded "},
      {u"winstate", u"empty", u""},
      {u"winstate", u"noequals", std::nullopt},
      {u"winstate", u"lblcolor", u"clblue"},  // the comment is no key; the first key wins
      {u"winstate", u"fontsize", std::nullopt},  // only the first of two sections counts
      {u"other", u"top", u"2"},
      {u"last", u"K", u"v"},
      {u"missing", u"Top", std::nullopt},
      {u"winstate", u"showlongdate", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.Read(c.section, c.key), c.want)
        << std::string(c.section.begin(), c.section.end()) << "/" << std::string(c.key.begin(), c.key.end());
  }
  EXPECT_EQ(f.ReadInteger(u"winstate", u"top", 540), 100);
  EXPECT_EQ(f.ReadInteger(u"winstate", u"left", 960), 300);
}

TEST(ProfileFile, IntegersAndSwitchesFallBackToTheirDefault) {
  const ProfileFile f = FromText(
      "[winstate]\r\nTop=100px\r\nLeft=\r\nfontsize=$20\r\n"
      "s2=2\r\nsm1=-1\r\nszero=0\r\nstrue=true\r\nsempty=\r\nsyes=yes\r\nshex=0x0\r\n");
  EXPECT_EQ(f.ReadInteger(u"winstate", u"Top", 540), 540);
  EXPECT_EQ(f.ReadInteger(u"winstate", u"Left", 960), 960);
  EXPECT_EQ(f.ReadInteger(u"winstate", u"fontsize", 24), 32);
  EXPECT_EQ(f.ReadInteger(u"winstate", u"absent", 24), 24);
  struct Case {
    std::u16string_view key;
    bool def, want;
  };
  const Case cases[] = {
      {u"s2", false, true},     {u"sm1", false, true},     {u"szero", true, false},
      {u"strue", false, false}, {u"strue", true, true},    {u"sempty", false, false},
      {u"sempty", true, true},  {u"syes", false, false},   {u"shex", true, false},
      {u"absent", true, true},  {u"absent", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(f.ReadBool(u"winstate", c.key, c.def), c.want) << std::string(c.key.begin(), c.key.end());
  EXPECT_EQ(f.ReadString(u"winstate", u"absent", u"clRed"), u"clRed");
  EXPECT_EQ(f.ReadString(u"winstate", u"sempty", u"clRed"), u"");  // present but empty is not missing
}

TEST(ProfileFile, CutsValuesAt2047Characters) {
  const std::string longValue(3000, '7');
  ProfileFile f = FromText("[s]\r\nk=" + longValue + "\r\nq=\"" + longValue + "\"\r\n");
  EXPECT_EQ(f.Read(u"s", u"k"), std::u16string(2047, u'7'));
  EXPECT_EQ(f.Read(u"s", u"q"), std::u16string(2047, u'7'));  // quotes go first, then the cut
  EXPECT_EQ(f.ReadInteger(u"s", u"k", 5), 5);

  // Counted in characters, not bytes: 3000 Chinese characters of three UTF-8 bytes each.
  std::string chinese;
  for (int i = 0; i < 3000; ++i) chinese += "\xE9\x9B\x85";  // 雅
  f = FromText("[s]\r\nk=" + chinese);
  EXPECT_EQ(f.Read(u"s", u"k"), std::u16string(2047, u'雅'));
  const ProfileFile wide = ProfileFile::Parse(Utf16Le(u"[s]\r\nk=" + std::u16string(2048, u'雅')));
  EXPECT_EQ(wide.Read(u"s", u"k"), std::u16string(2047, u'雅'));
}

TEST(ProfileFile, WritingKeepsEveryOtherLine) {
  const std::string before =
      "; settings of the clock\r\n"
      "\r\n"
      "[winstate]\r\n"
      "  TOP = 12  ; no comment: part of the value\r\n"
      "Left=\"300\"\r\n"
      "; colour below\r\n"
      "lblcolor=clRed\r\n"
      "; about the next section\r\n"
      "\r\n"
      "[Other]\r\n"
      "x=\xE4\xB8\xAD\xFF\r\n";  // not even valid UTF-8
  ProfileFile f = FromText(before);
  f.WriteInteger(u"winstate", u"top", 540);
  f.WriteInteger(u"winstate", u"Left", 960);
  f.Write(u"winstate", u"fontsize", u"24");
  f.Write(u"other", u"y", u"1");
  f.Write(u"new", u"k", u"v");
  EXPECT_EQ(Text(f),
            "; settings of the clock\r\n"
            "\r\n"
            "[winstate]\r\n"
            "  TOP = 540\r\n"  // the name keeps its spelling; only the value changes
            "Left=960\r\n"
            "; colour below\r\n"
            "lblcolor=clRed\r\n"
            "fontsize=24\r\n"  // after the section's last key, before its comment and blank line
            "; about the next section\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=\xE4\xB8\xAD\xFF\r\n"
            "y=1\r\n"
            "[new]\r\n"
            "k=v\r\n");
  EXPECT_EQ(f.ReadInteger(u"winstate", u"TOP", 0), 540);
  EXPECT_EQ(f.Read(u"winstate", u"Left"), u"960");
}

TEST(ProfileFile, AddsLinesToFilesWithoutFinalLineEndOrWithOtherLineEnds) {
  struct Case {
    std::string_view before;
    std::u16string_view section, key, value;
    std::string_view after;
  };
  const Case cases[] = {
      {"[winstate]", u"winstate", u"Top", u"1", "[winstate]\r\nTop=1\r\n"},
      {"[winstate]\r\nLeft=2", u"winstate", u"Top", u"1", "[winstate]\r\nLeft=2\r\nTop=1\r\n"},
      {"[a]\r\nx=1", u"winstate", u"Top", u"1", "[a]\r\nx=1\r\n[winstate]\r\nTop=1\r\n"},
      // Added lines end in CR LF whatever the other lines use; those stay as they are.
      {"[a]\nx=1\n", u"a", u"y", u"2", "[a]\nx=1\ny=2\r\n"},
      {"[a]\nx=1", u"b", u"y", u"2", "[a]\nx=1\r\n[b]\r\ny=2\r\n"},
      {"[a]\nx=1\n[c]\nz=3\n", u"a", u"y", u"2", "[a]\nx=1\ny=2\r\n[c]\nz=3\n"},
      {"[a]\nx=1\n", u"a", u"x", u"9", "[a]\nx=9\n"},
      {"[a]\rx=1\r", u"a", u"y", u"2", "[a]\rx=1\ry=2\r\n"},
      {"[a]\rx=1\n\n", u"a", u"y", u"2", "[a]\rx=1\ny=2\r\n\n"},  // mixed: the blank line stays
      {"[winstate]\r\n\r\n\r\n", u"winstate", u"Top", u"1", "[winstate]\r\nTop=1\r\n\r\n\r\n"},
      {"", u"s", u"k", u"two\r\nlines", "[s]\r\nk=two  lines\r\n"},  // the file keeps its lines
      {"[s]\r\nk=\r\n", u"s", u"k", u"v", "[s]\r\nk=v\r\n"},
      {"[s]\r\nk=\"old\"  \r\n", u"s", u"k", u"v", "[s]\r\nk=v  \r\n"},
  };
  for (const auto& c : cases) {
    ProfileFile f = FromText(c.before);
    f.Write(c.section, c.key, c.value);
    EXPECT_EQ(Text(f), c.after) << c.before;
    EXPECT_EQ(f.Read(c.section, c.key), std::u16string(c.value) == u"two\r\nlines" ? u"two  lines" : c.value);
  }
}

TEST(ProfileFile, KeepsTheByteOrderMarkOfAHandEditedFile) {
  // UTF-8 with a mark, as editors save it: the first section is found and the mark is kept.
  ProfileFile u8 = FromText("\xEF\xBB\xBF[winstate]\r\nTop=5\r\n");
  EXPECT_EQ(u8.encoding(), ProfileFile::Encoding::Utf8Bom);
  EXPECT_EQ(u8.ReadInteger(u"winstate", u"Top", 0), 5);
  u8.WriteInteger(u"winstate", u"Left", 6);
  EXPECT_EQ(Text(u8), "\xEF\xBB\xBF[winstate]\r\nTop=5\r\nLeft=6\r\n");

  // UTF-16LE with a mark: read, and written back in UTF-16LE.
  ProfileFile wide = ProfileFile::Parse(Utf16Le(u"[winstate]\r\nTop=5\r\nlblcolor=\"clBlue\"\r\n[其他]\r\n名=值\r\n"));
  EXPECT_EQ(wide.encoding(), ProfileFile::Encoding::Utf16Le);
  EXPECT_EQ(wide.ReadInteger(u"winstate", u"top", 0), 5);
  EXPECT_EQ(wide.Read(u"winstate", u"lblcolor"), u"clBlue");
  EXPECT_EQ(wide.Read(u"其他", u"名"), u"值");
  wide.WriteInteger(u"winstate", u"Top", 540);
  wide.Write(u"winstate", u"fontsize", u"24");
  wide.Write(u"新", u"键", u"值");
  EXPECT_EQ(wide.Bytes(), Utf16Le(u"[winstate]\r\nTop=540\r\nlblcolor=\"clBlue\"\r\nfontsize=24\r\n[其他]\r\n名=值\r\n"
                                  u"[新]\r\n键=值\r\n"));
  // A UTF-16 file with LF lines: the added line still ends in CR LF, in UTF-16.
  ProfileFile wideLf = ProfileFile::Parse(Utf16Le(u"[s]\nk=v\n"));
  wideLf.Write(u"s", u"n", u"1");
  EXPECT_EQ(wideLf.Bytes(), Utf16Le(u"[s]\nk=v\nn=1\r\n"));

  // UTF-16BE with a mark.
  std::vector<std::uint8_t> be = {0xFE, 0xFF};
  for (char16_t c : std::u16string_view(u"[s]\r\nk=v\r\n")) {
    be.push_back(std::uint8_t(c >> 8));
    be.push_back(std::uint8_t(c & 0xFF));
  }
  ProfileFile big = ProfileFile::Parse(be);
  EXPECT_EQ(big.Read(u"s", u"k"), u"v");
  big.Write(u"s", u"k", u"w");
  EXPECT_EQ(big.Bytes(), std::vector<std::uint8_t>({0xFE, 0xFF, 0, '[', 0, 's', 0, ']', 0, '\r', 0, '\n', 0, 'k',
                                                    0, '=', 0, 'w', 0, '\r', 0, '\n'}));
}

TEST(ProfileFile, OddTrailingByteOfAWideFileIsKeptAtTheEnd) {
  std::vector<std::uint8_t> bytes = Utf16Le(u"[s]\r\nk=v");
  bytes.push_back(0x41);
  ProfileFile f = ProfileFile::Parse(bytes);
  EXPECT_EQ(f.Read(u"s", u"k"), u"v");
  f.Write(u"t", u"x", u"1");
  std::vector<std::uint8_t> want = Utf16Le(u"[s]\r\nk=v\r\n[t]\r\nx=1\r\n");
  want.push_back(0x41);
  EXPECT_EQ(f.Bytes(), want);
}

}  // namespace
}  // namespace clk
