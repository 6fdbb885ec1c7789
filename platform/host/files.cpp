// Host file services: the platform's DOS-style file calls over POSIX, on
// names in the current directory, over the phase's state and names that
// file_phase.h shares with Windows. The error code is errno, kept within
// 1..255; a disk without room or over its quota is 101, the core's full
// disk, at any step, and a write that fills the disk gives a short count,
// as DOS does. The file system sees the code
// page 437 letters of a name (the stem's å ä ö Å Ä Ö) in UTF-8, so the
// applicant finds the file under the name that the screen shows.
//
// A file is opened only if it is a regular file with one name: a symbolic
// link under the name is not followed, a hard link is not written through,
// and a FIFO or device is refused without blocking in the open.
//
// The work file holds the applicant's plain text, so it is made new, readable
// by its owner only, and it is this run's own from its create to its delete:
// the reopening reads the file this run wrote, whatever stands under the name
// by then, and the delete removes only that file. Runs side by side in one
// directory (a door on several lines) share its name; its exclusive create is
// their lock, held by a lock on the file until the delete. A later run waits
// while a TEMP.$$$ that is locked or not this user's stands, at most
// WorkFileWait, then replaces it; one that no run holds is replaced at once.
// This needs no read right on the directory, so a drop box works too. A
// run removes only its own work file: it moves the name aside to a name of
// its own first and judges the file it moved, so a run that replaces the
// name meanwhile loses nothing.
//
// The application file is never written in place: it is made under a name
// of this run's own beside it (STEM.app.PID), written, synced at its close
// and read back through the descriptor it was written with, and renamed
// over the application file's name only at the phase's last step, the work
// file's delete, once every check has passed; the directory is synced
// after. So the name holds a whole file or none, and of two runs on one
// stem the later one's. A stop removes the unfinished file at exit.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/host/file_phase.h"
#include "platform/host/files.h"
#include "platform/platform.h"

namespace {

const mode_t WorkFileMode = 0600;
const mode_t ApplicationFileMode = 0644;

// This run's files, one record.
struct HostFiles {
  int WorkFileKept = -1;  // the work file as created, locked, until its delete
  // The application file being made: its name of this run's own (empty
  // once it is in place or gone), the descriptor the core writes, and one
  // kept for reading it back; whether its removal at exit is registered.
  std::string ApplicationFileUnfinished;
  int ApplicationFileWriting = -1;
  int ApplicationFileKept = -1;
  bool RemovalAtExit = false;
};
HostFiles Files;

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

uint8_t ErrorCode(int error) { return FileErrorCodeOf(error, DiskFull(error)); }

uint8_t Result(uint8_t code) { return FilePhaseResult(code); }

std::string HostName(const char* name) { return FileNameUtf8(name); }

// A regular file with one name, or the error: ELOOP for a symbolic link,
// ENXIO for a FIFO without a reader, EISDIR for a directory, EMLINK for a
// file with more than one name, EINVAL for anything else. The open
// truncates nothing, so a refused file is left as it was.
uint8_t OpenRegular(const std::string& path, int flags, mode_t mode, int* descriptor) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorCode(errno);
  struct stat found = {};
  int error = 0;
  if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    error = S_ISDIR(found.st_mode) ? EISDIR : EINVAL;
  } else if (found.st_nlink > 1) {
    error = EMLINK;
  }
  if (error != 0) {
    close(fd);
    return ErrorCode(error);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *descriptor = fd;
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string OwnName(const std::string& path, int attempt) { return OwnFileName(path, getpid(), attempt); }

// Removes what stands under the name if it is still the file judged: the
// name is moved aside to one of this run's own, and the file moved is
// judged, not whatever stands under the name by then. Anything else moved
// is put back. A name already gone is no failure.
uint8_t RemoveIfStill(const std::string& path, const struct stat& judged) {
  std::string aside = OwnName(path, 0);
  if (rename(path.c_str(), aside.c_str()) != 0) return errno == ENOENT ? 0 : ErrorCode(errno);
  struct stat moved = {};
  if (lstat(aside.c_str(), &moved) == 0 && SameFile(moved, judged)) {
    return unlink(aside.c_str()) == 0 || errno == ENOENT ? 0 : ErrorCode(errno);
  }
  return rename(aside.c_str(), path.c_str()) == 0 ? 0 : ErrorCode(errno);
}

enum class Standing { Stale, Busy, Refused };

// What stands under the work file's name: a work file that no run holds,
// one held or not ours to judge (another user's), or something refused.
// An empty one that no run holds yet may be a run's between its create and
// its lock, and is waited for as a held one. 'found' is the file judged.
Standing LookAtStanding(const std::string& path, uint8_t* refusal, struct stat* found) {
  int fd = -1;
  *refusal = OpenRegular(path, O_WRONLY, 0, &fd);
  if (*refusal == ENOENT) return Standing::Stale;
  if (*refusal == EACCES) return lstat(path.c_str(), found) == 0 ? Standing::Busy : Standing::Stale;
  if (*refusal != 0) return Standing::Refused;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  bool judged = fstat(fd, found) == 0;
  close(fd);
  if (!judged) return Standing::Busy;
  return held || found->st_size == 0 ? Standing::Busy : Standing::Stale;
}

long MillisecondsNow() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

void PauseBeforeNextLook() {
  struct timespec look = {0, WorkFileLook * 1000000L};
  nanosleep(&look, nullptr);  // a signal only shortens it: the flag is taken after the phase
}

// The lock on this run's new work file. Another run's look may hold it for
// a moment; nothing else can, as the file is this run's alone.
uint8_t LockWorkFile(int fd, long giveUp) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || MillisecondsNow() >= giveUp) return ErrorCode(errno);
    PauseBeforeNextLook();
  }
}

// Made new and exclusively, then locked; what stands under the name is
// waited for or replaced as the file's opening comment says. The wait
// begins again for each new file seen there.
uint8_t CreateWorkFile(const std::string& path, int* descriptor) {
  long giveUp = MillisecondsNow() + WorkFileWait;
  struct stat waitedFor = {};
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, WorkFileMode);
    if (fd >= 0) {
      uint8_t code = LockWorkFile(fd, MillisecondsNow() + WorkFileWait);
      struct stat made = {};
      if (code != 0 && fstat(fd, &made) == 0) RemoveIfStill(path, made);
      if (code != 0) {
        close(fd);
        return code;
      }
      *descriptor = fd;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return ErrorCode(errno);
    uint8_t refusal = 0;
    struct stat found = {};
    Standing standing = LookAtStanding(path, &refusal, &found);
    if (standing == Standing::Refused) return refusal;
    if (standing == Standing::Busy && !SameFile(found, waitedFor)) {
      waitedFor = found;
      giveUp = MillisecondsNow() + WorkFileWait;
    }
    if (standing == Standing::Busy && MillisecondsNow() < giveUp) {
      PauseBeforeNextLook();
    } else if (found.st_ino != 0) {
      uint8_t code = RemoveIfStill(path, found);
      if (code != 0) return refusal != 0 ? refusal : code;
    }
  }
}

// What stands under the application file's name before it is replaced: a
// regular file with one name, or nothing, may be; anything else is refused
// with the code an open would give (ELOOP a symbolic link, EMLINK a hard
// link, ENXIO a FIFO that no one reads or a socket, EISDIR a directory,
// EINVAL anything else). Nothing found is opened but a FIFO, without
// blocking, to tell whether it is read.
uint8_t RefusalUnder(const std::string& path) {
  struct stat found = {};
  if (lstat(path.c_str(), &found) != 0) return errno == ENOENT ? 0 : ErrorCode(errno);
  if (S_ISREG(found.st_mode)) return found.st_nlink > 1 ? EMLINK : 0;
  if (S_ISLNK(found.st_mode)) return ELOOP;
  if (S_ISDIR(found.st_mode)) return EISDIR;
  if (S_ISSOCK(found.st_mode)) return ENXIO;
  if (!S_ISFIFO(found.st_mode)) return EINVAL;
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrorCode(errno);
  close(fd);
  return EINVAL;
}

void RemoveUnfinishedApplicationFile() {
  if (!Files.ApplicationFileUnfinished.empty()) unlink(Files.ApplicationFileUnfinished.c_str());
  Files.ApplicationFileUnfinished.clear();
}

uint8_t CreatePlainFile(const std::string& path, int* descriptor) {
  uint8_t code = OpenRegular(path, O_WRONLY | O_CREAT, ApplicationFileMode, descriptor);
  if (code == 0 && ftruncate(*descriptor, 0) != 0) {
    code = ErrorCode(errno);
    close(*descriptor);
  }
  return code;
}

// Made new under a name of this run's own, for reading and writing: the
// kept descriptor reads it back whatever the umask lets its mode say.
uint8_t CreateApplicationFile(const std::string& path, int* descriptor) {
  uint8_t code = RefusalUnder(path);
  if (code != 0) return code;
  for (int attempt = 0; attempt < OwnNameTries; ++attempt) {
    std::string own = OwnName(path, attempt);
    int fd = open(own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ApplicationFileMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return ErrorCode(errno);
    if (!Files.RemovalAtExit) Files.RemovalAtExit = atexit(RemoveUnfinishedApplicationFile) == 0;
    Files.ApplicationFileUnfinished = own;
    Files.ApplicationFileKept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (Files.ApplicationFileKept < 0) {
      code = ErrorCode(errno);
      close(fd);
      return code;
    }
    Files.ApplicationFileWriting = fd;
    *descriptor = fd;
    return 0;
  }
  return ErrorCode(EEXIST);
}

// A file system that cannot sync (or a directory this run may not read,
// as in a drop box) keeps what it keeps: no failure of the run.
uint8_t SyncResult(int result) {
  if (result == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
  return ErrorCode(errno);
}

uint8_t SyncDirectory() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint8_t code = SyncResult(fsync(fd));
  close(fd);
  return code;
}

// The finished application file takes its name.
uint8_t PutApplicationFileInPlace() {
  if (Files.ApplicationFileUnfinished.empty()) return 0;
  uint8_t code = RefusalUnder(HostApplicationFileName());
  if (code == 0 && rename(Files.ApplicationFileUnfinished.c_str(), HostApplicationFileName()) != 0) {
    code = ErrorCode(errno);
  }
  if (code != 0) return code;
  Files.ApplicationFileUnfinished.clear();
  close(Files.ApplicationFileKept);
  Files.ApplicationFileKept = -1;
  return SyncDirectory();
}

// The work file is removed only if the name still stands for it: a later
// run may have replaced it, and then this run's file is gone already.
uint8_t DeleteWorkFile(const std::string& path) {
  struct stat kept = {};
  if (fstat(Files.WorkFileKept, &kept) != 0) return ErrorCode(errno);
  uint8_t code = RemoveIfStill(path, kept);
  if (code != 0) return code;
  close(Files.WorkFileKept);
  Files.WorkFileKept = -1;
  return 0;
}

// A second descriptor of the new work file, kept until its delete; with
// none to be had the file, still empty, is removed again.
uint8_t KeepWorkFile(const std::string& path, int fd) {
  Files.WorkFileKept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (Files.WorkFileKept >= 0) return 0;
  uint8_t code = ErrorCode(errno);
  struct stat made = {};
  if (fstat(fd, &made) == 0) RemoveIfStill(path, made);
  close(fd);
  return code;
}

}  // namespace

uint8_t PlatformCreateFile(const char* name, uint16_t* handle) {
  int fd = -1;
  uint8_t code = 0;
  if (IsWorkFile(name)) {
    code = CreateWorkFile(HostName(name), &fd);
    if (code == 0) code = KeepWorkFile(HostName(name), fd);
  } else if (IsApplicationFile(name)) {
    FilePhaseNamesApplicationFile(HostName(name));
    code = CreateApplicationFile(HostApplicationFileName(), &fd);
  } else {
    code = CreatePlainFile(HostName(name), &fd);
  }
  if (code == 0) *handle = static_cast<uint16_t>(fd);
  return Result(code);
}

// The work file and the application file are read back from their kept
// descriptors, at the first byte.
uint8_t PlatformOpenFile(const char* name, uint16_t* handle) {
  int fd = -1;
  uint8_t code = 0;
  int kept = IsWorkFile(name)                        ? Files.WorkFileKept
             : IsApplicationFile(name) && HostName(name) == HostApplicationFileName() ? Files.ApplicationFileKept
                                                                                 : -1;
  if (kept >= 0) {
    fd = fcntl(kept, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) code = ErrorCode(errno);
  } else {
    code = OpenRegular(HostName(name), O_RDONLY, 0, &fd);
  }
  if (code == 0) *handle = static_cast<uint16_t>(fd);
  return Result(code);
}

uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got) {
  ssize_t n;
  do {
    n = read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Result(ErrorCode(errno));
  *got = static_cast<uint16_t>(n);
  return 0;
}

// Writes until every byte is stored. When the disk fills, the bytes stored
// so far are the result and the caller sees that it got fewer than it gave.
uint8_t PlatformWriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t* written) {
  uint16_t stored = 0;
  while (stored < count) {
    ssize_t n = write(handle, buffer + stored, count - stored);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !DiskFull(errno)) return Result(ErrorCode(errno));
    if (n <= 0) break;
    stored = static_cast<uint16_t>(stored + n);
  }
  *written = stored;
  if (stored < count) FilePhaseFails();
  return 0;
}

// The application file, written, reaches the disk before it is closed, so
// that it can take its name whole.
uint8_t PlatformCloseFile(uint16_t handle) {
  uint8_t code = 0;
  if (handle == Files.ApplicationFileWriting) {
    Files.ApplicationFileWriting = -1;
    code = SyncResult(fsync(handle));
  }
  if (close(handle) != 0 && code == 0) code = ErrorCode(errno);
  return Result(code);
}

// The work file's delete is the phase's last step: the application file,
// complete and read back, takes its name first, so that a failure leaves
// the plain text in TEMP.$$$.
uint8_t PlatformDeleteFile(const char* name) {
  std::string path = HostName(name);
  uint8_t code = 0;
  if (IsWorkFile(name) && Files.WorkFileKept >= 0) {
    code = PutApplicationFileInPlace();
    if (code == 0) code = DeleteWorkFile(path);
  } else if (unlink(path.c_str()) != 0) {
    code = ErrorCode(errno);
  }
  if (code != 0) return Result(code);
  FilePhaseDeletedWorkFile();
  return 0;
}
