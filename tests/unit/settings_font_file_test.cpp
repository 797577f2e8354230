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
                   std::u16string_view errorPattern) override {
    lastPattern = errorPattern;
    if (!failReason.empty()) throw Error(Format(errorPattern, {path, failReason}));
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
  EXPECT_TRUE(SaveFontFile(DesignFont(), kPath, fs));
  EXPECT_EQ(fs.files[kPath], DesignFile());
  EXPECT_EQ(fs.lastPattern, u"Cannot create file \"%s\". %s");

  fs.failReason = u"Access is denied.";
  try {
    SaveFontFile(DesignFont(), kPath, fs);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Cannot create file \"" + kPath + u"\". Access is denied.");
  }
  EXPECT_EQ(fs.files[kPath], DesignFile());  // the previous file is still whole
}

TEST(FontFile, LoadsIntoTheFontOnlyWhenTheWholeFileIsRead) {
  MemoryFiles fs;
  Font label = DesignFont();
  label.SetSize(40);
  label.color = clSkyBlue;
  const Font before = label;

  EXPECT_FALSE(LoadFontFile(kPath, label, fs));  // no file: nothing happens
  EXPECT_EQ(label, before);

  fs.files[kPath] = {};  // a zero-byte file
  try {
    LoadFontFile(kPath, label, fs);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Invalid stream format");
  }
  EXPECT_EQ(label, before);

  std::vector<std::uint8_t> broken = DesignFile();
  broken.resize(120);  // ends inside the face name, after colour and height were read
  fs.files[kPath] = broken;
  EXPECT_THROW(LoadFontFile(kPath, label, fs), Error);
  EXPECT_EQ(label, before);

  fs.files[kPath] = DesignFile();
  EXPECT_TRUE(LoadFontFile(kPath, label, fs));
  EXPECT_EQ(label, DesignFont());
}

TEST(FontFile, AttributesMissingFromTheFileTakeTheDialogDefaults) {
  MemoryFiles fs;
  Font only = DefaultDialogFont(96);
  only.name = u"Arial";
  only.height = -20;
  fs.files[kPath] = WriteFontResource(only);
  Font label = DesignFont();
  ASSERT_TRUE(LoadFontFile(kPath, label, fs));
  EXPECT_EQ(label.name, u"Arial");
  EXPECT_EQ(label.height, -20);
  EXPECT_EQ(label.color, clWindowText);  // written by the file as the default font's colour
}

TEST(FontFile, KeepsTheLabelsDensity) {
  MemoryFiles fs;
  fs.files[kPath] = DesignFile();
  Font label = DesignFont(120);
  label.color = clBlack;
  ASSERT_TRUE(LoadFontFile(kPath, label, fs));
  EXPECT_EQ(label.pixelsPerInch, 120);
  EXPECT_EQ(label.height, -32);  // the stored height, read at the label's own density
  EXPECT_EQ(label.color, clRed);
  EXPECT_EQ(label.name, u"微软雅黑");
}

}  // namespace
}  // namespace clk
