// zorvread: the staff's reader of application files. Undoes the byte
// scramble (appfile/scramble.h, shared with the program) and prints each
// file's application text in turn, under a heading with its name when there
// are several: in UTF-8, each code page 437 byte as its glyph and CR LF kept
// as line ends, or with --raw as the plain bytes. --summary gives one line
// per file (name, date and time, handle, position, real name, sysop yes or
// no), --json one object per line with every answer; a name may hold any
// byte, so both escape it and each file stays one valid line. Refuses a file whose
// unscrambled text does not begin with the application form's header.
//
// A file came over a modem and through a board, so it is read with care:
// only a regular file, never more than the longest application can be (the
// form's labels and capacities, run/form_definition), into one fixed buffer.
// A damaged file is printed as far as it could be read, and standard error
// says what is wrong with it: its length, a line without its end, a bare CR
// or LF inside a line, a broken date and time, a label that is missing. The exit code is 1 when any
// file was not read whole (standard error names them) or the output could
// not be written. Calls the core's form definition and application text
// (the labels, capacities and fixed lines the writer uses), the code page
// 437 table and, built for Windows, the console's code page.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "appfile/application_text.h"
#include "appfile/scramble.h"
#include "cp437/cp437.h"
#include "run/form_definition.h"

namespace {

// A FIFO must not hold the reader up, nor the descriptor reach a child;
// Windows has neither, and its reads must not turn CR LF into LF.
#if defined(_WIN32)
const int OpenFlags = O_RDONLY | O_BINARY;
#else
const int OpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

const size_t HeaderLength = sizeof ApplicationHeader - 1;
const size_t StampLength = 21;  // "65535-12-31 at 23:59]": the year may take five digits
const size_t LineEndLength = 2;

size_t LabelledLinesLength() {
  size_t length = 0;
  for (const FieldSpec& row : FormRows) length += std::strlen(row.OutputLabel) + row.Capacity + LineEndLength;
  return length;
}

// Every line at its longest: header, rule, the labelled lines, the empty
// line, the heading, the rule, six reasons.
size_t LongestApplication() {
  return HeaderLength + StampLength + LineEndLength + 2 * (RuleLength + LineEndLength) +
         LabelledLinesLength() + LineEndLength + (sizeof ReasonsHeading - 1) + LineEndLength +
         ReasonRowCount * (ReasonRow.Capacity + LineEndLength);
}

const size_t BufferSize = 4096;
uint8_t Unscrambled[BufferSize];

enum class Mode { Text, Raw, Summary, Json };

const char UsageLine[] = "usage: zorvread [--raw | --summary | --json] [--] FILE.app...\n";

const char HelpText[] =
    "Prints the application text of each FILE.app: in UTF-8, or as the plain code\n"
    "page 437 bytes with --raw. Several files come each under its name.\n"
    "\n"
    "  --raw      the plain code page 437 bytes, CR LF line ends\n"
    "  --summary  one line per file: name, date and time, handle, position,\n"
    "             real name, sysop (yes or no), separated by tabs; a tab, line\n"
    "             end, backslash or byte that is no UTF-8 shown as \\t \\r \\n \\\\ \\xHH\n"
    "  --json     one JSON object per line with every answer\n"
    "  --         the names that follow may begin with \"-\"\n"
    "  --help     print this text and exit\n"
    "  --version  print the program's name and version and exit\n"
    "\n"
    "Exit code: 0 every file read whole, 1 a file not read whole or the output not\n"
    "written, 2 wrong arguments. See zorvread(1).\n";

int Usage() {
  std::fputs(UsageLine, stderr);
  return 2;
}

// What is wrong with the file, in words.
char Problem[300];

const char* CannotRead(const char* path, const char* why) {
  std::fprintf(stderr, "zorvread: cannot read %s: %s\n", path, why);
  std::snprintf(Problem, sizeof Problem, "cannot read it: %s", why);
  return Problem;
}

// The file's bytes, unscrambled, into Unscrambled; at most 'most' + 1 of them, so
// that a longer file is seen to be longer. -1 with errno on a failure.
long ReadUnscrambled(int fd, size_t most) {
  size_t got = 0;
  while (got < most + 1) {
    ssize_t n = read(fd, Unscrambled + got, most + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  for (size_t i = 0; i < got; ++i) Unscrambled[i] = ScrambleByte(Unscrambled[i]);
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
  while (i + 1 < lines.Length && !(Unscrambled[i] == '\r' && Unscrambled[i + 1] == '\n')) ++i;
  lines.Ended = i + 1 < lines.Length;
  lines.End = lines.Ended ? i : lines.Length;
  lines.At = lines.Ended ? i + 2 : lines.Length;
  return true;
}

bool LineBegins(const Lines& lines, const char* prefix) {
  size_t length = std::strlen(prefix);
  return lines.End - lines.Start >= length && std::memcmp(Unscrambled + lines.Start, prefix, length) == 0;
}

bool LineIs(const Lines& lines, const char* content) {
  return lines.End - lines.Start == std::strlen(content) && LineBegins(lines, content);
}

bool LineIsRule(const Lines& lines) {
  if (lines.End - lines.Start != RuleLength) return false;
  for (size_t i = lines.Start; i < lines.End; ++i) {
    if (Unscrambled[i] != RuleChar) return false;
  }
  return true;
}

// Where the stamp, each labelled line's answer and each reason stand in
// Unscrambled, as far as the checks got.
struct Span {
  size_t Start = 0;
  size_t Length = 0;
  bool Present = false;
};

struct FoundFields {
  Span Stamp;  // "1994-03-07 at 14:05"
  Span Answers[LabelledRowCount];
  Span Reasons[ReasonRowCount];
};
FoundFields Found;

Span ContentAfter(const Lines& lines, size_t skipped) {
  Span span;
  span.Start = lines.Start + skipped;
  span.Length = lines.End - span.Start;
  span.Present = true;
  return span;
}

// A CR or LF that is not part of a line end; a CR that ends a file cut
// between CR and LF is the line end's, cut short.
bool HoldsBare(const Lines& lines, uint8_t byte) {
  size_t end = lines.End;
  if (!lines.Ended && byte == '\r' && end > lines.Start && Unscrambled[end - 1] == '\r') --end;
  return std::memchr(Unscrambled + lines.Start, byte, end - lines.Start) != nullptr;
}

const char* Damaged(int line, const char* what) {
  std::snprintf(Problem, sizeof Problem, "line %d: %s", line, what);
  return Problem;
}

// The bytes of a line that only line ends may hold, and its own end.
const char* CheckLineBytes(const Lines& lines) {
  if (HoldsBare(lines, '\r')) return Damaged(lines.Number, "holds a bare CR (byte 13) inside the line");
  if (HoldsBare(lines, '\n')) return Damaged(lines.Number, "holds a bare LF (byte 10) inside the line");
  if (!lines.Ended) return Damaged(lines.Number, "has no line end (CR LF)");
  return nullptr;
}

// The line that should come next, checked; null when it is right. 'taken'
// is set when the line is there and of its kind, whatever its bytes.
const char* CheckLine(Lines& lines, const char* what, bool (*right)(const Lines&, const char*),
                      const char* content, bool* taken = nullptr) {
  if (!NextLine(lines)) {
    std::snprintf(Problem, sizeof Problem, "cut short after line %d: %s is missing", lines.Number, what);
    return Problem;
  }
  if (!right(lines, content)) {
    std::snprintf(Problem, sizeof Problem, "line %d: %s is missing", lines.Number, what);
    return Problem;
  }
  if (taken != nullptr) *taken = true;
  return CheckLineBytes(lines);
}

bool RuleRight(const Lines& lines, const char*) { return LineIsRule(lines); }
bool AnyLine(const Lines&, const char*) { return true; }

// The board lines stand only when SYSOP? was answered "Y".
bool SysopAnsweredYes(const Lines& lines, const char* label) {
  return lines.End - lines.Start == std::strlen(label) + 1 && Unscrambled[lines.End - 1] == 'Y';
}

const char* CheckLabelledLines(Lines& lines) {
  bool sysop = false;
  for (uint8_t i = 0; i < LabelledRowCount; ++i) {
    const FieldSpec& row = FormRows[i];
    if (row.Group == GroupSysopsOnly && !sysop) continue;
    char what[64];
    std::snprintf(what, sizeof what, "the label \"%s\"", row.OutputLabel);
    bool taken = false;
    const char* problem = CheckLine(lines, what, LineBegins, row.OutputLabel, &taken);
    if (taken) Found.Answers[i] = ContentAfter(lines, std::strlen(row.OutputLabel));
    if (problem != nullptr) return problem;
    if (row.Answer == &ApplicationForm.Sysop) sysop = SysopAnsweredYes(lines, row.OutputLabel);
  }
  return nullptr;
}

const char* CheckReasonLines(Lines& lines) {
  for (uint8_t i = 0; i < ReasonRowCount; ++i) {
    bool taken = false;
    const char* problem = CheckLine(lines, "a reason line", AnyLine, nullptr, &taken);
    if (taken) Found.Reasons[i] = ContentAfter(lines, 0);
    if (problem != nullptr) return problem;
  }
  return nullptr;
}

// The stamp "1994-03-07 at 14:05" as its date and its time.
bool StampParts(Span* date, Span* time) {
  const size_t at = 4;  // " at "
  if (!Found.Stamp.Present || Found.Stamp.Length < at) return false;
  const uint8_t* stamp = Unscrambled + Found.Stamp.Start;
  size_t before = 0;
  while (before + at <= Found.Stamp.Length && std::memcmp(stamp + before, " at ", at) != 0) ++before;
  if (before + at > Found.Stamp.Length) return false;
  *date = Found.Stamp;
  date->Length = before;
  *time = Found.Stamp;
  time->Start = date->Start + date->Length + at;
  time->Length = Found.Stamp.Length - date->Length - at;
  return true;
}

// The stamp holds a date and a time around " at ", neither empty.
bool StampWhole() {
  Span date, time;
  return StampParts(&date, &time) && date.Length > 0 && time.Length > 0;
}

const char* CheckHeaderLine(Lines& lines) {
  NextLine(lines);
  if (Unscrambled[lines.End - 1] != ']') return Damaged(1, "the header's date and time are cut short");
  Found.Stamp = ContentAfter(lines, HeaderLength);
  Found.Stamp.Length--;
  if (!StampWhole()) return Damaged(1, "the header's date and time are broken");
  return CheckLineBytes(lines);
}

// The text's lines in order, as the program writes them.
const char* CheckStructure(size_t length) {
  Lines lines;
  lines.Length = length;
  const char* problem = CheckHeaderLine(lines);
  if (problem == nullptr) problem = CheckLine(lines, "the rule", RuleRight, nullptr);
  if (problem == nullptr) problem = CheckLabelledLines(lines);
  if (problem == nullptr) problem = CheckLine(lines, "the empty line", LineIs, "");
  if (problem == nullptr) problem = CheckLine(lines, "the heading", LineIs, ReasonsHeading);
  if (problem == nullptr) problem = CheckLine(lines, "the rule", RuleRight, nullptr);
  if (problem == nullptr) problem = CheckReasonLines(lines);
  if (problem == nullptr && lines.At < length) {
    std::snprintf(Problem, sizeof Problem, "%zu bytes more after the last reason line", length - lines.At);
    problem = Problem;
  }
  return problem;
}

// The length of the UTF-8 character at c (zero-terminated), or 0 where c
// begins none: a stray continuation byte, an overlong form, a surrogate,
// a code point beyond U+10FFFF, or a sequence cut short.
size_t Utf8CharacterSize(const unsigned char* c) {
  if (*c < 0x80) return 1;
  size_t size = *c >= 0xF0 ? 4 : *c >= 0xE0 ? 3 : *c >= 0xC0 ? 2 : 0;
  if (size == 0 || *c < 0xC2 || *c > 0xF4) return 0;
  uint32_t code = *c & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) {
    if ((c[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (c[i] & 0x3F);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return size;
}

void PrintGlyphs(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const std::string& glyph = Cp437ToUtf8(bytes[i]);
    std::fwrite(glyph.data(), 1, glyph.size(), stdout);
  }
}

void PrintText(size_t length, bool raw) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = Unscrambled[i];
    if (raw || c == '\r' || c == '\n') {
      std::fputc(c, stdout);
    } else {
      PrintGlyphs(&c, 1);
    }
  }
}

// The text's lines checked; a text longer than any application is cut to
// that length, and its lines are still taken as far as they go.
const char* CheckLength(const char* path, size_t* length) {
  size_t longest = LongestApplication();
  const char* problem = nullptr;
  if (*length > longest) {
    *length = longest;
    CheckStructure(longest);
    std::snprintf(Problem, sizeof Problem,
                  "longer than any application can be (%zu bytes at most); only those are shown", longest);
    problem = Problem;
  } else {
    problem = CheckStructure(*length);
  }
  if (problem != nullptr) std::fprintf(stderr, "zorvread: %s is damaged: %s\n", path, problem);
  return problem;
}

// The file's name and size checked, its text unscrambled into Unscrambled and its
// lines checked into Found. Null when it was read whole, else what is
// wrong, also said on standard error; a damaged text is still in Unscrambled.
const char* LoadApplication(const char* path, size_t* length, bool* isApplication) {
  *length = 0;
  *isApplication = false;
  Found = FoundFields();
  int fd = open(path, OpenFlags);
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
  *length = static_cast<size_t>(got);
  if (*length < HeaderLength || std::memcmp(Unscrambled, ApplicationHeader, HeaderLength) != 0) {
    std::fprintf(stderr,
                 "zorvread: %s is not an application file: unscrambled, it does not begin with the application "
                 "form's header (files made with another scramble constant than %d cannot be read)\n",
                 path, static_cast<int>(ScrambleConstant));
    *length = 0;
    return "not an application file";
  }
  *isApplication = true;
  return CheckLength(path, length);
}

const FieldSpec* RowOf(const Text* answer) {
  for (const FieldSpec& row : FormRows) {
    if (row.Answer == answer) return &row;
  }
  return nullptr;
}

const Span& AnswerOf(const Text* answer) { return Found.Answers[RowOf(answer) - FormRows]; }

// A column of the summary: a backslash, tab and line ends as \\\\, \\t, \\r
// and \\n, any other control byte and any byte that is no part of a UTF-8
// character as \\xHH, so that a file is always one line of six columns.
void PrintSummaryColumn(const std::string& bytes) {
  const unsigned char* c = reinterpret_cast<const unsigned char*>(bytes.c_str());
  const unsigned char* end = c + bytes.size();
  while (c < end) {
    size_t size = Utf8CharacterSize(c);
    const char* named = *c == '\\' ? "\\\\" : *c == '\t' ? "\\t" : *c == '\r' ? "\\r" : *c == '\n' ? "\\n" : nullptr;
    if (named != nullptr) {
      std::fputs(named, stdout);
    } else if (size == 0 || *c < 0x20 || *c == 0x7F) {
      std::fprintf(stdout, "\\x%02X", *c);
    } else {
      std::fwrite(c, 1, size, stdout);
    }
    c += size == 0 ? 1 : size;
  }
}

void PrintSpan(const Span& span) {
  std::string utf8;
  for (size_t i = span.Start; i < span.Start + span.Length; ++i) utf8 += Cp437ToUtf8(Unscrambled[i]);
  PrintSummaryColumn(utf8);
}

// NAME, DATE TIME, HANDLE, APPLY AS, REAL NAME, yes or no: tab-separated;
// what a damaged file lacks stays empty.
void PrintSummary(const char* path) {
  PrintSummaryColumn(path);
  std::fputc('\t', stdout);
  Span date, time;
  if (StampParts(&date, &time)) {
    PrintSpan(date);
    std::fputc(' ', stdout);
    PrintSpan(time);
  }
  for (const Text* answer : {&ApplicationForm.Handle, &ApplicationForm.ApplyAs, &ApplicationForm.RealName}) {
    std::fputc('\t', stdout);
    PrintSpan(AnswerOf(answer));
  }
  std::fputc('\t', stdout);
  const Span& sysop = AnswerOf(&ApplicationForm.Sysop);
  if (sysop.Present) std::fputs(sysop.Length == 1 && Unscrambled[sysop.Start] == 'Y' ? "yes" : "no", stdout);
  std::fputc('\n', stdout);
}

const char* const AnswerNames[LabelledRowCount] = {
    "Handle", "ApplyAs", "RealName", "Age", "Affiliations", "Voice", "Email", "YearsBbsing", "ComputerType",
    "ModemSpeed", "Sysop", "BoardName", "BoardAff", "BoardPhone", "Board1", "Number1", "Board2", "Number2"};

// A JSON string: quote and backslash escaped, a control byte as \\u00XX,
// and a byte that is no part of a UTF-8 character (a file's name may hold
// any) as U+FFFD, so that the line is valid UTF-8.
void PrintJsonString(const char* bytes) {
  std::fputc('"', stdout);
  const unsigned char* c = reinterpret_cast<const unsigned char*>(bytes);
  while (*c != 0) {
    size_t size = Utf8CharacterSize(c);
    if (size == 0) {
      std::fputs("\\ufffd", stdout);
      size = 1;
    } else if (*c == '"' || *c == '\\') {
      std::fprintf(stdout, "\\%c", *c);
    } else if (*c < 0x20) {
      std::fprintf(stdout, "\\u%04x", *c);
    } else {
      std::fwrite(c, 1, size, stdout);
    }
    c += size;
  }
  std::fputc('"', stdout);
}

void PrintJsonSpan(const Span& span) {
  if (!span.Present) {
    std::fputs("null", stdout);
    return;
  }
  std::string utf8;
  for (size_t i = span.Start; i < span.Start + span.Length; ++i) utf8 += Cp437ToUtf8(Unscrambled[i]);
  PrintJsonString(utf8.c_str());
}

// The typed reasons: the rows up to the last that is not empty.
void PrintJsonReasons() {
  uint8_t typed = 0;
  for (uint8_t i = 0; i < ReasonRowCount; ++i) {
    if (Found.Reasons[i].Present && Found.Reasons[i].Length > 0) typed = static_cast<uint8_t>(i + 1);
  }
  std::fputc('[', stdout);
  for (uint8_t i = 0; i < typed; ++i) {
    if (i > 0) std::fputs(", ", stdout);
    PrintJsonSpan(Found.Reasons[i]);
  }
  std::fputc(']', stdout);
}

// One object on one line: the file, the stamp's date and time, every
// answer by its field's name (null where the file has none), the reasons,
// and Problem: null when the file was read whole, else what is wrong.
void PrintJson(const char* path, const char* problem) {
  std::fputs("{\"File\": ", stdout);
  PrintJsonString(path);
  Span date, time;
  bool stamped = StampParts(&date, &time);
  std::fputs(", \"Date\": ", stdout);
  PrintJsonSpan(stamped ? date : Span());
  std::fputs(", \"Time\": ", stdout);
  PrintJsonSpan(stamped ? time : Span());
  for (uint8_t i = 0; i < LabelledRowCount; ++i) {
    std::fprintf(stdout, ", \"%s\": ", AnswerNames[i]);
    PrintJsonSpan(Found.Answers[i]);
  }
  std::fputs(", \"Reasons\": ", stdout);
  PrintJsonReasons();
  std::fputs(", \"Problem\": ", stdout);
  if (problem == nullptr) {
    std::fputs("null", stdout);
  } else {
    PrintJsonString(problem);
  }
  std::fputs("}\n", stdout);
}

// One file in the mode asked for; false when it was not read whole.
bool ReadOne(const char* path, Mode mode, bool heading, bool* first) {
  size_t length = 0;
  bool isApplication = false;
  const char* problem = LoadApplication(path, &length, &isApplication);
  if (mode == Mode::Json) {
    PrintJson(path, problem);
  } else if (mode == Mode::Summary) {
    if (isApplication) PrintSummary(path);
  } else if (isApplication) {
    if (heading) std::printf("%s==> %s <==\r\n", *first ? "" : "\r\n", path);
    *first = false;
    PrintText(length, mode == Mode::Raw);
  }
  return problem == nullptr;
}

// After each file: a failed write (a full disk, a closed pipe) ends the run.
bool OutputWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "zorvread: cannot write the output: %s\n", std::strerror(errno));
  return false;
}

int ReadAll(char** paths, int count, Mode mode) {
  std::vector<const char*> failed;
  bool first = true;
  for (int i = 0; i < count; ++i) {
    if (!ReadOne(paths[i], mode, count > 1, &first)) failed.push_back(paths[i]);
    if (!OutputWritten()) return 1;
  }
  if (failed.empty()) return 0;
  if (count > 1) {
    std::fputs("zorvread: not read whole:", stderr);
    for (const char* path : failed) std::fprintf(stderr, " %s", path);
    std::fputc('\n', stderr);
  }
  return 1;
}

bool TakeMode(const char* argument, Mode* mode, bool* chosen) {
  const char* names[] = {"--raw", "--summary", "--json"};
  const Mode modes[] = {Mode::Raw, Mode::Summary, Mode::Json};
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(argument, names[i]) == 0 && !*chosen) {
      *mode = modes[i];
      *chosen = true;
      return true;
    }
  }
  return false;
}

// The options, then "--" or the first name; a name that begins with "-"
// only after "--". The index of the first name, or -1 for wrong arguments.
int FirstName(int argc, char** argv, Mode* mode) {
  bool chosen = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return i + 1;
    if (argv[i][0] != '-') {
      for (int later = i + 1; later < argc; ++later) {
        if (argv[later][0] == '-') return -1;
      }
      return i;
    }
    if (!TakeMode(argv[i], mode, &chosen)) return -1;
  }
  return argc;
}

// --help and --version, each alone: the exit code, or -1 for neither.
int AnswerQuestion(int argc, char** argv) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(UsageLine, stdout);
    std::fputs(HelpText, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::puts("zorvread (zorvapp) " ZORVAPP_VERSION);
  } else {
    return -1;
  }
  return OutputWritten() ? 0 : 1;
}

int Run(int argc, char** argv) {
  int answered = AnswerQuestion(argc, argv);
  if (answered >= 0) return answered;
  Mode mode = Mode::Text;
  int first = FirstName(argc, argv, &mode);
  if (first < 0 || first >= argc) return Usage();
  return ReadAll(argv + first, argc - first, mode);
}

}  // namespace

#if defined(_WIN32)
// On Windows the output is the bytes as written, never a line end made CR
// LF (the application's own CR LF and --raw's bytes stay whole), and a
// console shows the UTF-8 in its UTF-8 code page; the one it had is put
// back after.
int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  UINT found = GetConsoleOutputCP();
  if (found != 0) SetConsoleOutputCP(CP_UTF8);
  int code = Run(argc, argv);
  std::fflush(stdout);
  if (found != 0) SetConsoleOutputCP(found);
  return code;
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
