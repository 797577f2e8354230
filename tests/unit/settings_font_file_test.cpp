// The settings folder and the font file, over an in-memory file system.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "core/settings/font_file.h"
#include "core/settings/font_stream.h"
#include "core/settings/settings_dir.h"
#include "core/ui/error.h"

namespace clk {
namespace {

class MemoryFiles : public FilePort {
 public:
  std::u16string appData = u"C:\\Users\\li\\AppData\\Roaming";
  std::vector<std::u16string> created;
  std::map<std::u16string, std::vector<std::uint8_t>> files;
  std::u16string failReason;  // when set, writing fails with this reason
  bool shortWrite = false;     // when set, the disk takes fewer bytes than written
  std::u16string lastPattern;

  std::u16string AppDataDir() override { return appData; }
  void CreateDirectories(std::u16string_view path) override { created.emplace_back(path); }
  bool FileExists(std::u16string_view path) override { return files.count(std::u16string(path)) != 0; }
  std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override {
    const auto it = files.find(std::u16string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  void ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                   std::u16string_view errorPattern, std::u16string_view shortWritePattern) override {
    lastPattern = errorPattern;
    if (!failReason.empty()) throw Error(Format(errorPattern, {path, failReason}));
    if (shortWrite) throw Error(Format(shortWritePattern, {path, u"There is not enough space on the disk."}));
    files[std::u16string(path)] = bytes;
  }
};

std::vector<std::uint8_t> DesignFile() {
  std::ifstream in(std::string(CLOCK_TEST_DATA) + "/settings/design_font.fnt", std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Font DesignFont(int dpi = 96) {
  Font f = DefaultDialogFont(dpi);
  f.name = u"微软雅黑";
  f.SetSize(24);
  f.color = clRed;
  return f;
}

const std::u16string kPath = u"C:\\Users\\li\\AppData\\Roaming\\veltrano\\raviraz_uvuza.fnt";

TEST(SettingsDir, IsFormedAndCreatedOnEveryCall) {
  MemoryFiles fs;
  EXPECT_EQ(GetSettingsDir(fs), u"C:\\Users\\li\\AppData\\Roaming\\veltrano\\");
  EXPECT_EQ(GetSettingsDir(fs), u"C:\\Users\\li\\AppData\\Roaming\\veltrano\\");
  EXPECT_EQ(fs.created, std::vector<std::u16string>(2, u"C:\\Users\\li\\AppData\\Roaming\\veltrano\\"));
  fs.appData.clear();  // the shell could not tell
  EXPECT_EQ(GetSettingsDir(fs), u"\\veltrano\\");
}

TEST(FontFile, SavesTheStreamWhole) {
  MemoryFiles fs;
  SaveFontFile(DesignFont(), kPath, fs, 96);
  EXPECT_EQ(fs.files[kPath], DesignFile());
  EXPECT_EQ(fs.lastPattern, u"Cannot create file \"%s\". %s");

  fs.failReason = u"Access is denied.";
  try {
    SaveFontFile(DesignFont(), kPath, fs, 96);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Cannot create file \"" + kPath + u"\". Access is denied.");
  }
  EXPECT_EQ(fs.files[kPath], DesignFile());  // the previous file is still whole

  // The disk took fewer bytes than written: the stream's own text, without path or reason.
  fs.failReason.clear();
  fs.shortWrite = true;
  try {
    SaveFontFile(DesignFont(), kPath, fs, 96);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Stream write error");
  }
}

TEST(FontFile, LoadsIntoTheFontOnlyWhenTheWholeFileIsRead) {
  MemoryFiles fs;
  Font label = DesignFont();
  label.SetSize(40);
  label.color = clSkyBlue;
  const Font before = label;

  EXPECT_FALSE(LoadFontFile(kPath, label, fs, 96));  // no file: nothing happens
  EXPECT_EQ(label, before);

  fs.files[kPath] = {};  // a zero-byte file
  try {
    LoadFontFile(kPath, label, fs, 96);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Invalid stream format");
  }
  EXPECT_EQ(label, before);

  std::vector<std::uint8_t> broken = DesignFile();
  broken.resize(120);  // ends inside the face name, after colour and height were read
  fs.files[kPath] = broken;
  EXPECT_THROW(LoadFontFile(kPath, label, fs, 96), Error);
  EXPECT_EQ(label, before);

  fs.files[kPath] = DesignFile();
  EXPECT_TRUE(LoadFontFile(kPath, label, fs, 96));
  EXPECT_EQ(label, DesignFont());
}

TEST(FontFile, AttributesMissingFromTheFileTakeTheDialogDefaults) {
  MemoryFiles fs;
  Font only = DefaultDialogFont(96);
  only.name = u"Arial";
  only.height = -20;
  fs.files[kPath] = WriteFontResource(only);
  Font label = DesignFont();
  ASSERT_TRUE(LoadFontFile(kPath, label, fs, 96));
  EXPECT_EQ(label.name, u"Arial");
  EXPECT_EQ(label.height, -20);
  EXPECT_EQ(label.color, clWindowText);  // written by the file as the default font's colour
}

TEST(FontFile, KeepsTheLabelsDensity) {
  MemoryFiles fs;
  fs.files[kPath] = DesignFile();
  Font label = DesignFont(120);
  label.color = clBlack;
  ASSERT_TRUE(LoadFontFile(kPath, label, fs, 96));
  EXPECT_EQ(label.pixelsPerInch, 120);
  EXPECT_EQ(label.height, -40);  // the stored -32 belongs to the system's 96 dpi: 24 points at 120
  EXPECT_EQ(label.color, clRed);
  EXPECT_EQ(label.name, u"微软雅黑");
}

// The file's height belongs to the system dpi, the label's to its monitor: the size in points is
// what survives a save on one monitor and a load on another.
TEST(FontFile, HeightIsStoredAtTheSystemDpi) {
  struct Case {
    int savedOnDpi, loadedOnDpi, systemDpi;
    std::int32_t storedHeight;
  };
  const Case cases[] = {
      {144, 96, 96, -32},    // saved on a 144-dpi monitor, loaded on the 96-dpi primary
      {96, 144, 96, -32},    // and the reverse
      {144, 144, 144, -48},  // a 144-dpi system, as its files have it
      {96, 96, 144, -48},
      {120, 144, 96, -32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.savedOnDpi << " -> " << c.loadedOnDpi << " at system " << c.systemDpi);
    MemoryFiles fs;
    SaveFontFile(DesignFont(c.savedOnDpi), kPath, fs, c.systemDpi);
    const Font stored = ReadFontResource(fs.files[kPath], DefaultDialogFont(c.systemDpi));
    EXPECT_EQ(stored.height, c.storedHeight);

    Font label = DesignFont(c.loadedOnDpi);
    label.SetSize(40);
    ASSERT_TRUE(LoadFontFile(kPath, label, fs, c.systemDpi));
    EXPECT_EQ(label.Size(), 24);
    EXPECT_EQ(label.pixelsPerInch, c.loadedOnDpi);
    EXPECT_EQ(label, DesignFont(c.loadedOnDpi));
  }
  // The design font on a 96-dpi system gives exactly the 138 bytes of the design file, from
  // whatever monitor it is saved.
  MemoryFiles fs;
  SaveFontFile(DesignFont(144), kPath, fs, 96);
  EXPECT_EQ(fs.files[kPath], DesignFile());
}

}  // namespace
}  // namespace clk
