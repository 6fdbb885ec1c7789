// zorvread: the staff's reader of application files. Undoes the byte
// scramble (appfile/scramble.h, shared with the program) and prints the
// application text: in UTF-8, each code page 437 byte as its glyph and CR LF
// kept as line ends, or with --raw as the plain bytes. Refuses a file whose
// unscrambled text does not begin with the application form's header.
//
// A file came over a modem and through a board, so it is read with care:
// only a regular file, never more than the longest application can be (the
// form's labels and capacities, run/form_definition), into one fixed buffer.
// A damaged file is printed as far as it could be read, and standard error
// says what is wrong with it: its length, a line without its end, a label
// that is missing. Calls the core's form definition and the code page 437
// table.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "appfile/scramble.h"
#include "cp437/cp437.h"
#include "run/form_definition.h"

namespace {

const char FormHeader[] = " \x92" "QVZ\x92" " ZORViK APPLiCATiON FORM [";
const char Heading[] = " REASONS TO ACCEPT ME..";
const size_t HeaderLength = sizeof FormHeader - 1;
const size_t StampLength = 21;  // "65535-12-31 at 23:59]": the year may take five digits
const size_t RuleLength = 80;
const uint8_t RuleChar = 0xC4;
const size_t LineEndLength = 2;

size_t LabelledLinesLength() {
  size_t length = 0;
  for (const FieldSpec& row : FormRows) length += std::strlen(row.OutputLabel) + row.Limit + 1 + LineEndLength;
  return length;
}

// Every line at its longest: header, rule, the labelled lines, the empty
// line, the heading, the rule, six reasons.
size_t LongestApplication() {
  return HeaderLength + StampLength + LineEndLength + 2 * (RuleLength + LineEndLength) +
         LabelledLinesLength() + LineEndLength + (sizeof Heading - 1) + LineEndLength +
         ReasonRowCount * (ReasonRow.Limit + 1 + LineEndLength);
}

const size_t BufferSize = 4096;
uint8_t Text[BufferSize];

int Usage() {
  std::fprintf(stderr,
               "usage: zorvread [--raw] [--] FILE.app\n"
               "Prints the application text of FILE.app: in UTF-8, or as the plain code page 437\n"
               "bytes with --raw.\n");
  return 2;
}

int CannotRead(const char* path, const char* why) {
  std::fprintf(stderr, "zorvread: cannot read %s: %s\n", path, why);
  return 1;
}

// The file's bytes, unscrambled, into Text; at most 'most' + 1 of them, so
// that a longer file is seen to be longer. -1 with errno on a failure.
long ReadUnscrambled(int fd, size_t most) {
  size_t got = 0;
  while (got < most + 1) {
    ssize_t n = read(fd, Text + got, most + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  for (size_t i = 0; i < got; ++i) Text[i] = ScrambleByte(Text[i]);
  return static_cast<long>(got);
}

// One line of the text at a time, CR LF ends, as the checks walk it.
struct Lines {
  size_t Length;
  size_t At = 0;
  int Number = 0;
  size_t Start = 0;  // of the current line
  size_t End = 0;    // of its content, before the line end
  bool Ended = false;  // the current line has its CR LF
};

bool NextLine(Lines& lines) {
  if (lines.At >= lines.Length) return false;
  lines.Number++;
  lines.Start = lines.At;
  size_t i = lines.At;
  while (i + 1 < lines.Length && !(Text[i] == '\r' && Text[i + 1] == '\n')) ++i;
  lines.Ended = i + 1 < lines.Length;
  lines.End = lines.Ended ? i : lines.Length;
  lines.At = lines.Ended ? i + 2 : lines.Length;
  return true;
}

bool LineBegins(const Lines& lines, const char* prefix) {
  size_t length = std::strlen(prefix);
  return lines.End - lines.Start >= length && std::memcmp(Text + lines.Start, prefix, length) == 0;
}

bool LineIs(const Lines& lines, const char* content) {
  return lines.End - lines.Start == std::strlen(content) && LineBegins(lines, content);
}

bool LineIsRule(const Lines& lines) {
  if (lines.End - lines.Start != RuleLength) return false;
  for (size_t i = lines.Start; i < lines.End; ++i) {
    if (Text[i] != RuleChar) return false;
  }
  return true;
}

// What is wrong with the text, in words.
char Problem[200];

const char* Damaged(int line, const char* what) {
  std::snprintf(Problem, sizeof Problem, "line %d: %s", line, what);
  return Problem;
}

// The line that should come next, checked; null when it is right.
const char* CheckLine(Lines& lines, const char* what, bool (*right)(const Lines&, const char*),
                      const char* content) {
  if (!NextLine(lines)) {
    std::snprintf(Problem, sizeof Problem, "cut short after line %d: %s is missing", lines.Number, what);
    return Problem;
  }
  if (!right(lines, content)) {
    std::snprintf(Problem, sizeof Problem, "line %d: %s is missing", lines.Number, what);
    return Problem;
  }
  if (!lines.Ended) return Damaged(lines.Number, "has no line end (CR LF)");
  return nullptr;
}

bool RuleRight(const Lines& lines, const char*) { return LineIsRule(lines); }
bool AnyLine(const Lines&, const char*) { return true; }

// The board lines stand only when SYSOP? was answered "Y".
bool SysopAnsweredYes(const Lines& lines, const char* label) {
  return lines.End - lines.Start == std::strlen(label) + 1 && Text[lines.End - 1] == 'Y';
}

const char* CheckLabelledLines(Lines& lines) {
  bool sysop = false;
  for (const FieldSpec& row : FormRows) {
    if (row.Group == GroupSysopsOnly && !sysop) continue;
    char what[64];
    std::snprintf(what, sizeof what, "the label \"%s\"", row.OutputLabel);
    const char* problem = CheckLine(lines, what, LineBegins, row.OutputLabel);
    if (problem != nullptr) return problem;
    if (row.Answer == &ApplicationForm.Sysop) sysop = SysopAnsweredYes(lines, row.OutputLabel);
  }
  return nullptr;
}

// The text's lines in order, as the program writes them.
const char* CheckStructure(size_t length) {
  Lines lines;
  lines.Length = length;
  NextLine(lines);
  if (Text[lines.End - 1] != ']') return Damaged(1, "the header's date and time are cut short");
  if (!lines.Ended) return Damaged(1, "has no line end (CR LF)");
  const char* problem = CheckLine(lines, "the rule", RuleRight, nullptr);
  if (problem == nullptr) problem = CheckLabelledLines(lines);
  if (problem == nullptr) problem = CheckLine(lines, "the empty line", LineIs, "");
  if (problem == nullptr) problem = CheckLine(lines, "the heading", LineIs, Heading);
  if (problem == nullptr) problem = CheckLine(lines, "the rule", RuleRight, nullptr);
  for (uint8_t i = 0; problem == nullptr && i < ReasonRowCount; ++i) {
    problem = CheckLine(lines, "a reason line", AnyLine, nullptr);
  }
  if (problem == nullptr && lines.At < length) {
    std::snprintf(Problem, sizeof Problem, "%zu bytes more after the last reason line", length - lines.At);
    problem = Problem;
  }
  return problem;
}

bool Print(const uint8_t* bytes, size_t length, bool raw) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = bytes[i];
    if (raw || c == '\r' || c == '\n') {
      std::fputc(c, stdout);
    } else {
      const std::string& glyph = Cp437ToUtf8(c);
      std::fwrite(glyph.data(), 1, glyph.size(), stdout);
    }
  }
  return std::fflush(stdout) == 0;
}

int ReadApplication(const char* path, bool raw) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return CannotRead(path, std::strerror(errno));
  struct stat found = {};
  if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    close(fd);
    return CannotRead(path, S_ISDIR(found.st_mode) ? "it is a directory" : "it is not a regular file");
  }
  size_t longest = LongestApplication();
  long got = ReadUnscrambled(fd, longest);
  int error = errno;
  close(fd);
  if (got < 0) return CannotRead(path, std::strerror(error));
  size_t length = static_cast<size_t>(got);
  if (length < HeaderLength || std::memcmp(Text, FormHeader, HeaderLength) != 0) {
    std::fprintf(stderr,
                 "zorvread: %s is not an application file: unscrambled, it does not begin with the application "
                 "form's header (files made with another scramble constant than %d cannot be read)\n",
                 path, static_cast<int>(ScrambleConstant));
    return 1;
  }
  const char* problem = nullptr;
  if (length > longest) {
    std::snprintf(Problem, sizeof Problem, "longer than any application can be (%zu bytes at most); only those are shown",
                  longest);
    problem = Problem;
    length = longest;
  } else {
    problem = CheckStructure(length);
  }
  bool printed = Print(Text, length, raw);
  if (problem != nullptr) std::fprintf(stderr, "zorvread: %s is damaged: %s\n", path, problem);
  return printed && problem == nullptr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool raw = false;
  bool optionsEnded = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!optionsEnded && std::strcmp(argument, "--raw") == 0 && !raw) {
      raw = true;
    } else if (!optionsEnded && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (path == nullptr && (optionsEnded || argument[0] != '-')) {
      path = argument;
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  return ReadApplication(path, raw);
}
