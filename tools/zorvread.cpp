// zorvread: the staff's reader of application files. Undoes the byte
// scramble (appfile/scramble.h, shared with the program) and prints the
// application text: in UTF-8, each code page 437 byte as its glyph and CR LF
// kept as line ends, or with --raw as the plain bytes. Refuses a file whose
// unscrambled text does not begin with the application form's header.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "appfile/scramble.h"
#include "cp437/cp437.h"

namespace {

const std::string FormHeader = " \x92" "QVZ\x92" " ZORViK APPLiCATiON FORM [";

int Usage() {
  std::cerr << "usage: zorvread [--raw] FILE.app\n"
               "Prints the application text of FILE.app: in UTF-8, or as the plain code page 437\n"
               "bytes with --raw.\n";
  return 2;
}

bool ReadWholeFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Unscrambled(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (unsigned char c : bytes) text += static_cast<char>(ScrambleByte(c));
  return text;
}

std::string InUtf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n') {
      out += static_cast<char>(c);
    } else {
      out += Cp437ToUtf8(c);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool raw = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--raw") == 0 && !raw) {
      raw = true;
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    std::cerr << "zorvread: cannot read " << path << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::string text = Unscrambled(bytes);
  if (text.compare(0, FormHeader.size(), FormHeader) != 0) {
    std::cerr << "zorvread: " << path
              << " is not an application file: unscrambled, it does not begin with the application form's "
                 "header (files made with another scramble constant than "
              << static_cast<int>(ScrambleConstant) << " cannot be read)\n";
    return 1;
  }
  std::string out = raw ? text : InUtf8(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
