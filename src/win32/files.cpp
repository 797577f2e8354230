#include "win32/files.h"

#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "core/ui/error.h"
#include "win32/handles.h"
#include "win32/system_error.h"
#include "win32/wide_text.h"

namespace clk::win32 {

namespace {
constexpr DWORD kMaxFileBytes = 16u << 20;
// How long a save keeps trying to swap its new file in while another program holds the file open
// for a moment (an antivirus or an indexer looking at it, another clock saving at the same time).
constexpr ULONGLONG kReplaceRetryMs = 200;
constexpr DWORD kReplaceRetryStepMs = 20;

bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}
}  // namespace

std::u16string Win32Files::AppDataDir() {
  wchar_t path[MAX_PATH + 1] = {};  // 261 units
  if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return U16(path);
}

void Win32Files::CreateDirectories(std::u16string_view path) {
  const std::wstring p = Wide(path);
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == L'\\' || p[i] == L'/') {
      const std::wstring prefix = p.substr(0, i);
      if (prefix.empty() || prefix.back() == L':') continue;
      ::CreateDirectoryW(prefix.c_str(), nullptr);
    }
  }
}

bool Win32Files::FileExists(std::u16string_view path) {
  const DWORD a = ::GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<std::uint8_t>> Win32Files::ReadFile(std::u16string_view path) {
  // Whoever else has the file open (another clock swapping its save in, an antivirus) is let be.
  unique_hfile file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw Error(Format(u"Cannot open file \"%s\". %s", {path, SystemErrorText(err)}));
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxFileBytes)
    throw Error(Format(u"Cannot open file \"%s\". %s", {path, SystemErrorText(ERROR_FILE_TOO_LARGE)}));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && !::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
    throw Error(u"Stream read error");
  bytes.resize(read);
  return bytes;
}

std::u16string TemporaryPathFor(std::u16string_view target, DWORD processId) {
  const std::string id = std::to_string(processId);
  return std::u16string(target) + u"." + std::u16string(id.begin(), id.end()) + u".new";
}

namespace {

// Whether a process of this id runs now. One that exists but may not be opened counts as running.
bool ProcessRunning(DWORD processId) {
  const unique_handle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

void RemoveAbandonedTemporaryFiles(std::u16string_view target) {
  const std::wstring wideTarget = Wide(target);
  const std::size_t slash = wideTarget.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : wideTarget.substr(0, slash + 1);
  const std::wstring prefix = wideTarget.substr(folder.size()) + L".";
  WIN32_FIND_DATAW found;
  const unique_hfind search(::FindFirstFileW((wideTarget + L".*.new").c_str(), &found));
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::wstring id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (id.empty() || id.size() > 10 || id.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const DWORD processId = static_cast<DWORD>(std::wcstoul(id.c_str(), nullptr, 10));
    // A clock that ended in the middle of its save; one that still runs may be saving right now.
    if (processId != ::GetCurrentProcessId() && !ProcessRunning(processId)) ::DeleteFileW((folder + name).c_str());
  } while (::FindNextFileW(search.get(), &found));
}

void Win32Files::ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                             std::u16string_view errorPattern, std::u16string_view shortWritePattern) {
  const std::wstring target = Wide(path);
  const std::wstring temp = Wide(TemporaryPathFor(path, ::GetCurrentProcessId()));
  // What a clock killed in the middle of a save left behind goes first (it may be what fills the
  // disk).
  RemoveAbandonedTemporaryFiles(path);
  const auto fail = [&](std::u16string_view pattern, DWORD err) {
    ::DeleteFileW(temp.c_str());
    throw Error(Format(pattern, {path, SystemErrorText(err)}));
  };
  // A read-only file stays as it is. Windows refuses to swap a file over it, but not every file
  // system does (Wine's does not), so the attribute is asked for here.
  if (const DWORD a = ::GetFileAttributesW(target.c_str()); a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
    throw Error(Format(errorPattern, {path, SystemErrorText(ERROR_ACCESS_DENIED)}));
  {
    unique_hfile file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD err = ::GetLastError();
      throw Error(Format(errorPattern, {path, SystemErrorText(err)}));
    }
    // A write that fails after the file was created, or that the disk takes only in part, is a
    // short write (the disk is full), reported in the caller's words for it.
    DWORD written = 0;
    ::SetLastError(ERROR_SUCCESS);
    if (!bytes.empty() &&
        (!write_(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size())) {
      const DWORD err = ::GetLastError();
      file.reset();
      fail(shortWritePattern, err ? err : ERROR_DISK_FULL);
    }
    if (!::FlushFileBuffers(file.get())) {
      const DWORD err = ::GetLastError();
      file.reset();
      fail(errorPattern, err);
    }
  }
  // A read-only target was turned away above, so a refusal here is another program's handle on one
  // of the two files, which is usually gone a moment later.
  const ULONGLONG giveUpAt = ::GetTickCount64() + kReplaceRetryMs;
  while (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = ::GetLastError();
    if (!HeldByAnotherProgram(err) || ::GetTickCount64() >= giveUpAt) fail(errorPattern, err);
    ::Sleep(kReplaceRetryStepMs);
  }
}

}  // namespace clk::win32
