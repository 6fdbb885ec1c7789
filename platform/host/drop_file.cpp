// The door's drop file. See drop_file.h.
#include "platform/host/drop_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

// Lines 1 (comm type), 2 (handle) and 9 (minutes left) are read; a file
// without a line 9 is short.
const int CommTypeLine = 1;
const int HandleLine = 2;
const int MinutesLeftLine = 9;
// More than a drop file ever holds: the rest is not read.
const size_t LongestDropFile = 1 << 16;

// Lines end at LF, and one CR before it is dropped, so CR LF and LF files read alike. Blank lines
// are kept, since the callers find a value by its line number; a final line end adds no empty
// line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end still counts; start then passes the end of the text and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A decimal number of at most 'digits' digits, blanks around it allowed.
bool TakeNumber(const std::string& line, size_t digits, uint64_t& number) {
  size_t first = line.find_first_not_of(" \t");
  size_t last = line.find_last_not_of(" \t");
  // The length is checked before the digits are summed, so the sum cannot overflow: 19 digits stay
  // below 10^19, which 64 bits hold. Leading zeros count towards the length, and a blank line is
  // refused.
  if (first == std::string::npos || last - first + 1 > digits) return false;
  // After a refusal number may hold the digits read so far, so it counts only when the result is
  // true.
  number = 0;
  for (size_t i = first; i <= last; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    number = number * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  return true;
}

DropFile Faulty(DropFileVerdict verdict, int line) {
  DropFile file;
  file.Verdict = verdict;
  file.FaultyLine = line;
  return file;
}

}  // namespace

DropFile ParseDropFile(const std::string& text) {
  std::vector<std::string> lines = LinesOf(text);
  // The line named is the first one missing: 5 lines give 6. Past this check, the indexes below
  // are all in range.
  if (lines.size() < MinutesLeftLine) return Faulty(DropFileVerdict::Short, static_cast<int>(lines.size()) + 1);
  uint64_t commType = 0, handle = 0, minutes = 0;
  if (!TakeNumber(lines[CommTypeLine - 1], 1, commType) || commType > TelnetCommType) {
    return Faulty(DropFileVerdict::Malformed, CommTypeLine);
  }
  // Tested apart from the range check above, so that a valid but unsupported type gets its own
  // message and exit code.
  if (commType == SerialCommType) return Faulty(DropFileVerdict::Serial, CommTypeLine);
  if (!TakeNumber(lines[HandleLine - 1], 19, handle)) return Faulty(DropFileVerdict::Malformed, HandleLine);
  // Nine digits are at most 999999999, so the cast to 32 bits below loses nothing.
  if (!TakeNumber(lines[MinutesLeftLine - 1], 9, minutes)) return Faulty(DropFileVerdict::Malformed, MinutesLeftLine);
  DropFile file;
  file.Verdict = DropFileVerdict::Taken;
  file.CommType = static_cast<uint8_t>(commType);
  file.Handle = handle;
  file.MinutesLeft = static_cast<uint32_t>(minutes);
  return file;
}

DropFile ReadDropFile(const char* path) {
  std::FILE* stream = std::fopen(path, "rb");
  if (stream == nullptr) {
    DropFile file;
    file.Error = errno;
    return file;
  }
  std::string text(LongestDropFile, '\0');
  size_t got = std::fread(&text[0], 1, text.size(), stream);
  // errno is saved before fclose, which may change it.
  int error = std::ferror(stream) ? errno : 0;
  std::fclose(stream);
  if (error != 0) {
    DropFile file;
    file.Error = error;
    return file;
  }
  // Cuts off the zero bytes that fread did not fill, which would otherwise be parsed as text.
  text.resize(got);
  return ParseDropFile(text);
}

std::string DropFileRefusal(const char* path, const DropFile& file) {
  std::string start = std::string("zorvapp: ") + path + ": ";
  switch (file.Verdict) {
    case DropFileVerdict::Taken: return "";
    case DropFileVerdict::Unreadable:
      return start + "cannot read the drop file: " + std::strerror(file.Error) + "\n";
    case DropFileVerdict::Short:
      return start + "not a DOOR32.SYS drop file: it ends before line " + std::to_string(file.FaultyLine) +
             " (line 9 is the caller's minutes left)\n";
    case DropFileVerdict::Malformed:
      if (file.FaultyLine == CommTypeLine) return start + "line 1, the comm type, is not 0, 1 or 2\n";
      if (file.FaultyLine == HandleLine) return start + "line 2, the caller's handle, is not a number\n";
      return start + "line 9, the caller's minutes left, is not a number\n";
    case DropFileVerdict::Serial:
      return start + "comm type 1 is a serial line, which zorvapp cannot drive; it runs over telnet (2) or "
                     "locally (0)\n";
  }
  return "";
}

uint8_t DropFileExitCode(const DropFile& file) {
  switch (file.Verdict) {
    case DropFileVerdict::Taken: return CompletedExitCode;
    case DropFileVerdict::Unreadable: return DropFileUnreadableExitCode;
    // Both share one exit code; only the message tells them apart.
    case DropFileVerdict::Short:
    case DropFileVerdict::Malformed: return DropFileMalformedExitCode;
    case DropFileVerdict::Serial: return DropFileSerialExitCode;
  }
  return DropFileMalformedExitCode;
}
