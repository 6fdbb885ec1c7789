// Windows file services: the platform's DOS-style file calls over Win32, on
// names in the current directory, over the phase's state and names that
// platform/host/file_phase.h shares with the host; the host's guarantees
// (platform/host/files.cpp), by Win32's means. The error code is Win32's,
// whose codes 1..255 are DOS's own (2 not found, 3 no such path, 4 too
// many open files, 5 access denied, 32 sharing violation, 80 exists),
// beyond 255 255; a full disk is 101, the core's, at any step, and a write
// that fills the disk gives a short count, as DOS does. The code page 437
// letters of a name (the stem's å ä ö Å Ä Ö) reach the file system as
// Unicode (CreateFileW), so the file shows under the name the screen shows.
//
// A file is opened only if it is a regular file with one name on a disk:
// a reparse point (a symbolic link, a junction) under the name is not
// followed, a hard link is not written through, and a directory or a
// device (CON, NUL, COM1 and the other reserved names, whatever their
// extension) is refused, with the host's codes: 40, 31, 21, 22. Under
// wine a Unix symbolic link is no reparse point (wine follows it in every
// call), so a file opened is also held to be the one in the current
// directory under the name itself, by its final path.
//
// The work file holds the applicant's plain text, so it is made new
// (CREATE_NEW) with an access list that lets this run's user alone in, and
// kept open, shared with no one,
// until its delete: that handle is the runs' lock, since no other run can
// open, replace or delete the file meanwhile, and the delete, through it,
// removes only this run's own file. A later run waits while a TEMP.$$$
// that another run holds stands, at most WorkFileWait (afresh for each new
// file seen there), then stops with the sharing violation; one that no run
// holds (it opens for its delete) is replaced at once.
//
// The application file is never written in place: it is made new under a
// name of this run's own beside it (STEM.app.PID), written, flushed at its
// close and read back through a handle of the one it was written with, and
// moved over the application file's name only at the phase's last step,
// the work file's delete, by MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH, once every check has passed. So the name holds a
// whole file or none. A read-only file under the name, which the move
// could not replace, is refused at the create (5). A stop removes the
// unfinished file at exit.
#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <string>

#include "platform/host/file_phase.h"
#include "platform/host/files.h"
#include "platform/platform.h"

namespace {

// The host's codes of what is refused under a name.
const uint8_t DirectoryCode = 21;   // EISDIR
const uint8_t NotRegularCode = 22;  // EINVAL: a device
const uint8_t HardLinkCode = 31;    // EMLINK
const uint8_t ReparsePointCode = 40;  // ELOOP: a symbolic link

// The core's handles are places in a table of this run's open files; the
// phase holds three at most at once.
const uint16_t HandleSlots = 8;
const uint16_t NoHandle = 0xFFFF;

const DWORD NoFollow = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// This run's files, one record.
struct WinFiles {
  HANDLE Open[HandleSlots] = {};   // by the core's handle; null where free
  HANDLE WorkFileKept = INVALID_HANDLE_VALUE;  // the lock, until the delete
  // The application file being made: its name of this run's own (empty
  // once it is in place or gone), the core's handle that writes it, and
  // one kept for reading it back; whether its removal at exit is
  // registered.
  std::wstring ApplicationFileUnfinished;
  uint16_t ApplicationFileWriting = NoHandle;
  HANDLE ApplicationFileKept = INVALID_HANDLE_VALUE;
  bool RemovalAtExit = false;
};
WinFiles Files;

bool DiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

uint8_t ErrorCode(DWORD error) { return FileErrorCodeOf(static_cast<long>(error), DiskFull(error)); }

uint8_t LastErrorCode() { return ErrorCode(GetLastError()); }

bool Exists(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

std::wstring Wide(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  return wide;
}

std::wstring WinName(const char* name) { return Wide(FileNameUtf8(name)); }

// CON, PRN, AUX, NUL, COM0..9, LPT0..9 (also with ¹ ² ³), CONIN$, CONOUT$:
// with any extension, Windows takes such a name for its device.
bool ReservedName(const std::wstring& name) {
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$") {
    return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  wchar_t number = base[3];
  return (number >= L'0' && number <= L'9') || number == L'\u00B9' || number == L'\u00B2' || number == L'\u00B3';
}

// The file system's own path of what a handle opened
// ("\\?\C:\BBS\NODE1\TEMP.$$$"), "" where it cannot tell.
std::wstring FinalPath(HANDLE file) {
  DWORD room = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring path(room, L'\0');
  DWORD length = room == 0 ? 0 : GetFinalPathNameByHandleW(file, &path[0], room, FILE_NAME_NORMALIZED);
  path.resize(length < room ? length : 0);
  return path;
}

// The handle opened the file under the name in the current directory, not
// one that a link there leads to; where the paths cannot be had, the
// reparse point's attribute alone tells.
bool OpenedHere(HANDLE file, const std::wstring& name) {
  HANDLE here = CreateFileW(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return true;
  std::wstring directory = FinalPath(here);
  CloseHandle(here);
  std::wstring path = FinalPath(file);
  if (directory.empty() || path.empty()) return true;
  std::wstring expected = directory + (directory.back() == L'\\' ? L"" : L"\\") + name;
  return CompareStringOrdinal(path.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// What an open handle stands for: the regular file with one name under
// the name given (0), or the host's code of what it is instead.
uint8_t RefusalOf(HANDLE file, const std::wstring& name, BY_HANDLE_FILE_INFORMATION* found) {
  if (GetFileType(file) != FILE_TYPE_DISK) return NotRegularCode;
  if (!GetFileInformationByHandle(file, found)) return LastErrorCode();
  if ((found->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !OpenedHere(file, name)) return ReparsePointCode;
  if (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return DirectoryCode;
  if (found->nNumberOfLinks > 1) return HardLinkCode;
  return 0;
}

// What stands under a name, looked at without following or opening it for
// its content: nothing or a regular file with one name (0), or the code of
// what it is instead; 'found' is what was judged. A read-only file is
// refused as the move over it would be, with 5.
uint8_t RefusalUnder(const std::wstring& name, BY_HANDLE_FILE_INFORMATION* found) {
  if (ReservedName(name)) return NotRegularCode;
  HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastErrorCode();
  uint8_t code = RefusalOf(file, name, found);
  CloseHandle(file);
  if (code == 0 && (found->dwFileAttributes & FILE_ATTRIBUTE_READONLY)) code = ErrorCode(ERROR_ACCESS_DENIED);
  return code;
}

uint8_t RefusalUnder(const std::wstring& name) {
  BY_HANDLE_FILE_INFORMATION found = {};
  return RefusalUnder(name, &found);
}

// Opened only if a regular file with one name; a refused one is left as
// it was (nothing is truncated by the open).
uint8_t OpenRegular(const std::wstring& name, DWORD access, DWORD disposition, HANDLE* opened) {
  if (ReservedName(name)) return NotRegularCode;
  HANDLE file = CreateFileW(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition, NoFollow, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    uint8_t refusal = error == ERROR_ACCESS_DENIED ? RefusalUnder(name) : 0;
    return refusal != 0 ? refusal : ErrorCode(error);
  }
  BY_HANDLE_FILE_INFORMATION found = {};
  uint8_t code = RefusalOf(file, name, &found);
  if (code != 0) {
    CloseHandle(file);
    return code;
  }
  *opened = file;
  return 0;
}

// The core's handle for an open file; with no place left the file is
// closed again.
uint8_t Enter(HANDLE file, uint16_t* handle) {
  for (uint16_t slot = 0; slot < HandleSlots; ++slot) {
    if (Files.Open[slot] == nullptr) {
      Files.Open[slot] = file;
      *handle = slot;
      return 0;
    }
  }
  CloseHandle(file);
  return ErrorCode(ERROR_TOO_MANY_OPEN_FILES);
}

HANDLE Handle(uint16_t handle) { return handle < HandleSlots ? Files.Open[handle] : nullptr; }

uint8_t Duplicate(HANDLE file, HANDLE* copy) {
  HANDLE process = GetCurrentProcess();
  if (DuplicateHandle(process, file, process, copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return 0;
  return LastErrorCode();
}

uint8_t DeleteThrough(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ? 0 : LastErrorCode();
}

// Which file a handle stands for, so that the wait begins again for each
// new file under the name.
struct FileIdentity {
  DWORD Volume = 0;
  DWORD High = 0;
  DWORD Low = 0;
  bool operator==(const FileIdentity& other) const {
    return Volume == other.Volume && High == other.High && Low == other.Low;
  }
};

FileIdentity IdentityUnder(const std::wstring& name) {
  BY_HANDLE_FILE_INFORMATION found = {};
  RefusalUnder(name, &found);
  return {found.dwVolumeSerialNumber, found.nFileIndexHigh, found.nFileIndexLow};
}

enum class Standing { Replaced, Held, Refused };

// Another run's TEMP.$$$, or one left behind: opened alone for its delete,
// it is no run's and is removed; one that a run holds, or is deleting just
// now, cannot be opened so and is waited for. 'code' is what the run stops with: the
// refusal, or for a held one the error once the wait runs out.
Standing ReplaceStanding(const std::wstring& name, uint8_t* code) {
  *code = 0;
  if (ReservedName(name)) {
    *code = NotRegularCode;
    return Standing::Refused;
  }
  HANDLE stale = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                             NoFollow | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (stale == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // Gone meanwhile, or a name that no open finds: looked at again, at
    // most until the wait runs out.
    if (error == ERROR_FILE_NOT_FOUND) {
      *code = ErrorCode(ERROR_FILE_EXISTS);
      return Standing::Held;
    }
    *code = error == ERROR_SHARING_VIOLATION ? 0 : RefusalUnder(name);
    if (*code != 0 && *code != ErrorCode(ERROR_ACCESS_DENIED)) return Standing::Refused;
    *code = ErrorCode(error);
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? Standing::Held : Standing::Refused;
  }
  BY_HANDLE_FILE_INFORMATION found = {};
  *code = RefusalOf(stale, name, &found);
  if (*code == 0) *code = DeleteThrough(stale);
  CloseHandle(stale);
  return *code == 0 ? Standing::Replaced : Standing::Refused;
}

// A protected access list that grants this run's user alone full access
// (the host's mode 0600), freed with LocalFree.
uint8_t OwnerOnly(PSECURITY_DESCRIPTOR* descriptor) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return LastErrorCode();
  alignas(TOKEN_USER) unsigned char user[256];
  DWORD length = 0;
  bool known = GetTokenInformation(token, TokenUser, user, sizeof user, &length);
  CloseHandle(token);
  wchar_t* sid = nullptr;
  if (!known || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) return LastErrorCode();
  std::wstring list = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
  LocalFree(sid);
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(list.c_str(), SDDL_REVISION_1, descriptor, nullptr)) return 0;
  return LastErrorCode();
}

// Made new with the security given and shared with no one; what stands
// under the name is waited for or replaced as the file's opening comment
// says.
uint8_t CreateWorkFileAs(const std::wstring& name, SECURITY_ATTRIBUTES* security, HANDLE* made) {
  ULONGLONG giveUp = GetTickCount64() + WorkFileWait;
  FileIdentity waitedFor;
  for (;;) {
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, security, CREATE_NEW, NoFollow,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      *made = file;
      return 0;
    }
    DWORD error = GetLastError();
    if (!Exists(error) && error != ERROR_ACCESS_DENIED) return ErrorCode(error);
    uint8_t code = 0;
    Standing standing = ReplaceStanding(name, &code);
    if (standing == Standing::Refused) return code;
    if (standing == Standing::Replaced) continue;
    FileIdentity held = IdentityUnder(name);
    if (!(held == waitedFor)) {
      waitedFor = held;
      giveUp = GetTickCount64() + WorkFileWait;
    }
    if (GetTickCount64() >= giveUp) return code;
    Sleep(WorkFileLook);
  }
}

uint8_t CreateWorkFile(const std::wstring& name, HANDLE* made) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  uint8_t code = OwnerOnly(&descriptor);
  if (code != 0) return code;
  SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
  code = CreateWorkFileAs(name, &security, made);
  LocalFree(descriptor);
  return code;
}

// A second handle of the new work file, kept until its delete; with none
// to be had the file, still empty, is removed again.
uint8_t KeepWorkFile(HANDLE file) {
  uint8_t code = Duplicate(file, &Files.WorkFileKept);
  if (code == 0) return 0;
  DeleteThrough(file);
  CloseHandle(file);
  return code;
}

void RemoveUnfinishedApplicationFile() {
  if (Files.ApplicationFileUnfinished.empty()) return;
  HANDLE writing = Handle(Files.ApplicationFileWriting);
  if (writing != nullptr) CloseHandle(writing);
  if (Files.ApplicationFileKept != INVALID_HANDLE_VALUE) CloseHandle(Files.ApplicationFileKept);
  DeleteFileW(Files.ApplicationFileUnfinished.c_str());
  Files.ApplicationFileUnfinished.clear();
}

// Made new under a name of this run's own, for reading and writing, and
// shared for its move alone: the kept handle reads it back.
uint8_t CreateApplicationFile(const std::string& name, HANDLE* made) {
  uint8_t code = RefusalUnder(Wide(name));
  if (code != 0) return code;
  for (int attempt = 0; attempt < OwnNameTries; ++attempt) {
    std::wstring own = Wide(OwnFileName(name, GetCurrentProcessId(), attempt));
    HANDLE file = CreateFileW(own.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              NoFollow, nullptr);
    if (file == INVALID_HANDLE_VALUE && Exists(GetLastError())) continue;
    if (file == INVALID_HANDLE_VALUE) return LastErrorCode();
    if (!Files.RemovalAtExit) Files.RemovalAtExit = std::atexit(RemoveUnfinishedApplicationFile) == 0;
    code = Duplicate(file, &Files.ApplicationFileKept);
    if (code != 0) {
      CloseHandle(file);
      DeleteFileW(own.c_str());
      return code;
    }
    Files.ApplicationFileUnfinished = own;
    *made = file;
    return 0;
  }
  return ErrorCode(ERROR_FILE_EXISTS);
}

uint8_t CreatePlainFile(const std::wstring& name, HANDLE* made) {
  uint8_t code = OpenRegular(name, GENERIC_WRITE, OPEN_ALWAYS, made);
  if (code == 0 && !SetEndOfFile(*made)) {
    code = LastErrorCode();
    CloseHandle(*made);
  }
  return code;
}

// The finished application file takes its name, replacing what stood
// there in one step.
uint8_t PutApplicationFileInPlace() {
  if (Files.ApplicationFileUnfinished.empty()) return 0;
  std::wstring name = Wide(HostApplicationFileName());
  uint8_t code = RefusalUnder(name);
  if (code == 0 && !MoveFileExW(Files.ApplicationFileUnfinished.c_str(), name.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = LastErrorCode();
  }
  if (code != 0) return code;
  Files.ApplicationFileUnfinished.clear();
  CloseHandle(Files.ApplicationFileKept);
  Files.ApplicationFileKept = INVALID_HANDLE_VALUE;
  return 0;
}

// The work file goes through the handle that made it, so only this run's
// own file is removed.
uint8_t DeleteWorkFile() {
  uint8_t code = DeleteThrough(Files.WorkFileKept);
  if (code != 0) return code;
  CloseHandle(Files.WorkFileKept);
  Files.WorkFileKept = INVALID_HANDLE_VALUE;
  return 0;
}

}  // namespace

uint8_t PlatformCreateFile(const char* name, uint16_t* handle) {
  HANDLE file = INVALID_HANDLE_VALUE;
  uint8_t code = 0;
  if (IsWorkFile(name)) {
    code = CreateWorkFile(WinName(name), &file);
    if (code == 0) code = KeepWorkFile(file);
  } else if (IsApplicationFile(name)) {
    FilePhaseNamesApplicationFile(FileNameUtf8(name));
    code = CreateApplicationFile(HostApplicationFileName(), &file);
  } else {
    code = CreatePlainFile(WinName(name), &file);
  }
  if (code == 0) code = Enter(file, handle);
  if (code == 0 && IsApplicationFile(name)) Files.ApplicationFileWriting = *handle;
  return FilePhaseResult(code);
}

// The work file and the application file are read back from their kept
// handles, at the first byte.
uint8_t PlatformOpenFile(const char* name, uint16_t* handle) {
  HANDLE kept = IsWorkFile(name) ? Files.WorkFileKept
                : IsApplicationFile(name) && FileNameUtf8(name) == HostApplicationFileName() ? Files.ApplicationFileKept
                                                                                          : INVALID_HANDLE_VALUE;
  HANDLE file = INVALID_HANDLE_VALUE;
  uint8_t code = 0;
  if (kept != INVALID_HANDLE_VALUE) {
    code = Duplicate(kept, &file);
    LARGE_INTEGER start = {};
    if (code == 0 && !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      code = LastErrorCode();
      CloseHandle(file);
    }
  } else {
    code = OpenRegular(WinName(name), GENERIC_READ, OPEN_EXISTING, &file);
  }
  if (code == 0) code = Enter(file, handle);
  return FilePhaseResult(code);
}

uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got) {
  HANDLE file = Handle(handle);
  DWORD read = 0;
  if (file == nullptr) return FilePhaseResult(ErrorCode(ERROR_INVALID_HANDLE));
  if (!ReadFile(file, buffer, count, &read, nullptr)) return FilePhaseResult(LastErrorCode());
  *got = static_cast<uint16_t>(read);
  return 0;
}

// Writes until every byte is stored. When the disk fills, the bytes stored
// so far are the result and the caller sees that it got fewer than it gave.
uint8_t PlatformWriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t* written) {
  HANDLE file = Handle(handle);
  if (file == nullptr) return FilePhaseResult(ErrorCode(ERROR_INVALID_HANDLE));
  uint16_t stored = 0;
  while (stored < count) {
    DWORD n = 0;
    if (!WriteFile(file, buffer + stored, count - stored, &n, nullptr) && !DiskFull(GetLastError())) {
      return FilePhaseResult(LastErrorCode());
    }
    if (n == 0) break;
    stored = static_cast<uint16_t>(stored + n);
  }
  *written = stored;
  if (stored < count) FilePhaseFails();
  return 0;
}

// The application file, written, reaches the disk before it is closed, so
// that it can take its name whole.
uint8_t PlatformCloseFile(uint16_t handle) {
  HANDLE file = Handle(handle);
  if (file == nullptr) return FilePhaseResult(ErrorCode(ERROR_INVALID_HANDLE));
  uint8_t code = 0;
  if (handle == Files.ApplicationFileWriting) {
    Files.ApplicationFileWriting = NoHandle;
    if (!FlushFileBuffers(file)) code = LastErrorCode();
  }
  Files.Open[handle] = nullptr;
  if (!CloseHandle(file) && code == 0) code = LastErrorCode();
  return FilePhaseResult(code);
}

// The work file's delete is the phase's last step: the application file,
// complete and read back, takes its name first, so that a failure leaves
// the plain text in TEMP.$$$.
uint8_t PlatformDeleteFile(const char* name) {
  uint8_t code = 0;
  if (IsWorkFile(name) && Files.WorkFileKept != INVALID_HANDLE_VALUE) {
    code = PutApplicationFileInPlace();
    if (code == 0) code = DeleteWorkFile();
  } else if (ReservedName(WinName(name))) {
    code = NotRegularCode;
  } else if (!DeleteFileW(WinName(name).c_str())) {
    code = LastErrorCode();
  }
  if (code != 0) return FilePhaseResult(code);
  FilePhaseDeletedWorkFile();
  return 0;
}
