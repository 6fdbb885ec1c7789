// screen_pictures DIRECTORY STEM: writes the three screens as the program
// shows them, 80 x 25 cells of character and attribute (the .BIN layout that
// text-mode art tools read): form.bin, filename.bin, and logo.bin with the
// upload notice for STEM.app. Runs the core's own ShowScreenImage and
// WriteUploadNotice on the host's emulated PC, with no terminal.
#include <cstdio>
#include <string>

#include "appfile/application_file.h"
#include "console/console.h"
#include "images/screen_images.h"
#include "platform/pc/pc.h"
#include "run/upload_notice.h"

namespace {

void ShowOnFreshScreen(const uint8_t* image) {
  PcReset();
  StartConsole();
  ClearScreen();
  ShowScreenImage(image + ScreenImageHeaderSize);
}

bool WriteScreen(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(Pc.ScreenMemory, 1, sizeof Pc.ScreenMemory, file) == sizeof Pc.ScreenMemory;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[2]).empty() || std::string(argv[2]).size() > 8) {
    std::fprintf(stderr, "usage: screen_pictures DIRECTORY STEM (1 to 8 characters)\n");
    return 2;
  }
  std::string directory = argv[1];
  ShowOnFreshScreen(FormImage);
  bool ok = WriteScreen(directory + "/form.bin");
  ShowOnFreshScreen(FileNameImage);
  ok = WriteScreen(directory + "/filename.bin") && ok;
  ShowOnFreshScreen(LogoImage);
  TextAssign(ApplicationFileName, argv[2]);
  TextAppendLiteral(ApplicationFileName, ".app");
  WriteUploadNotice();
  ok = WriteScreen(directory + "/logo.bin") && ok;
  if (!ok) std::perror(directory.c_str());
  return ok ? 0 : 1;
}
