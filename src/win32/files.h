// Files on disk: the roaming application-data folder, whole-file reads, and saves that replace a
// file whole, so that a crash or a full disk never leaves half a file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"

namespace clk::win32 {

class Win32Files final : public FilePort {
 public:
  // The call that writes a file's bytes: WriteFile, or a stand-in that lets a test fill the disk.
  using WriteCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  explicit Win32Files(WriteCall write = ::WriteFile) : write_(write) {}

  std::u16string AppDataDir() override;
  void CreateDirectories(std::u16string_view path) override;
  bool FileExists(std::u16string_view path) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override;
  void ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                   std::u16string_view errorPattern, std::u16string_view shortWritePattern) override;

 private:
  WriteCall write_;
};

// Where a save writes the new file before swapping it in: beside the target, named after the
// process, so that two running clocks saving at the same moment never share it.
std::u16string TemporaryPathFor(std::u16string_view target, DWORD processId);
// Deletes the temporary files of `target` whose process no longer runs (a clock killed while saving).
void RemoveAbandonedTemporaryFiles(std::u16string_view target);

}  // namespace clk::win32
