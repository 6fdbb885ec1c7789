// SCRDUMP.COM, the DOS tests' own reader and setter of the machine, run
// before and after the program in the same emulator session.
//   SCRDUMP NAME  writes the file NAME with the video mode, the BIOS cursor's
//                 column and row (0-based), the CRT controller's Cursor Start
//                 register, the 4000 bytes of text screen memory, the 768
//                 bytes of the DAC, the BIOS tick count and the Ctrl-Break
//                 vector (int 1Bh, offset and segment), 4 bytes each, the
//                 display page and the rows on the screen
//   SCRDUMP 7     sets that video mode (one digit), for runs that start in
//                 another mode
//   SCRDUMP /L    loads the 8 x 8 font: 50 rows in mode 3, as MODE CON
//                 LINES=50 leaves the screen
//   SCRDUMP /P1   shows display page 1 (one digit)
//   SCRDUMP /K    puts the keys of TYPED.BIN (character and scan code, two
//                 bytes a key, at most 15 keys) in the keyboard buffer
//   SCRDUMP /B20  stays resident and, 20 timer ticks (55 ms each) later,
//                 raises int 1Bh as the keyboard's Ctrl-Break does
//   SCRDUMP /W    stays resident and fails every BIOS wait (int 15h AH=86h)
//   SCRDUMP /M30  stays resident, holding all memory but about 30 KB
// Calls the machine through platform/dos/machine.h and its own resident
// hooks (resident_hooks.S).
#include "platform/dos/machine.h"

// In resident_hooks.S.
extern "C" {
void BreakTimerHook();
void FailingWaitHook();
extern uint16_t BreakCountdown;
extern uint16_t OldTimerHook[2];
extern uint16_t OldSystemHook[2];
extern char __bss_end[];
}

namespace {

const uint16_t ScreenBytes = 4000;
const uint16_t DumpBytes = 4 + ScreenBytes + 768 + 4 + 4 + 2;
uint8_t Dump[DumpBytes];

uint8_t VideoMode() {
  Registers r = {Function(VideoGetMode), 0, 0, 0};
  CallVideoBios(r);
  return static_cast<uint8_t>(r.Ax & 0x7F);
}

// The CRT controller answers at 3B4h or 3D4h, as the Miscellaneous Output
// register's I/O address bit says.
uint8_t CursorStart() {
  const uint16_t index = (InByte(0x3CC) & 1) ? 0x3D4 : 0x3B4;
  OutByte(index, 0x0A);
  return InByte(static_cast<uint16_t>(index + 1));
}

// The command line's first word, zero-terminated: the PSP holds its length
// at 80h and its characters from 81h.
char Argument[128];

void ReadArgument() {
  const uint16_t psp = OwnSegment();
  const uint8_t length = FarReadByte(psp, 0x80);
  uint8_t end = 0;
  for (uint8_t i = 0; i < length && end < sizeof Argument - 1; ++i) {
    const char c = static_cast<char>(FarReadByte(psp, static_cast<uint16_t>(0x81 + i)));
    if (c == ' ' && end == 0) continue;
    if (c == ' ' || c == '\r') break;
    Argument[end++] = c;
  }
}

void WriteDumpFile(const char* name) {
  Registers create = {Function(DosCreateFile), 0, 0, Low16(name)};
  if (CallDos(create)) return;
  Registers write = {Function(DosWriteFile), create.Ax, sizeof Dump, Low16(Dump)};
  CallDos(write);
  Registers close = {Function(DosCloseFile), create.Ax, 0, 0};
  CallDos(close);
}

void TakeDump() {
  Dump[0] = VideoMode();
  Registers cursor = {Function(VideoGetCursor), 0, 0, 0};
  CallVideoBios(cursor);
  Dump[1] = static_cast<uint8_t>(cursor.Dx);
  Dump[2] = static_cast<uint8_t>(cursor.Dx >> 8);
  Dump[3] = CursorStart();
  const uint16_t segment = Dump[0] == 7 ? 0xB000 : 0xB800;
  for (uint16_t i = 0; i < ScreenBytes; ++i) Dump[4 + i] = FarReadByte(segment, i);
  OutByte(0x3C7, 0);
  for (uint16_t i = 0; i < 768; ++i) Dump[4 + ScreenBytes + i] = InByte(0x3C9);
  for (uint16_t i = 0; i < 4; ++i) {
    Dump[4 + ScreenBytes + 768 + i] = FarReadByte(BiosDataSegment, static_cast<uint16_t>(BiosTickCount + i));
    Dump[4 + ScreenBytes + 772 + i] = FarReadByte(0, static_cast<uint16_t>(0x1B * 4 + i));
  }
  Dump[DumpBytes - 2] = FarReadByte(BiosDataSegment, BiosDisplayPage);
  Dump[DumpBytes - 1] = static_cast<uint8_t>(FarReadByte(BiosDataSegment, BiosLastRow) + 1);
  WriteDumpFile(Argument);
}

// int 16h AH=05h stores a key as the keyboard would.
void TypeKeys() {
  static const char name[] = "TYPED.BIN";
  static uint8_t typed[30];
  Registers open = {Function(DosOpenFile), 0, 0, Low16(name)};
  if (CallDos(open)) return;
  Registers read = {Function(DosReadFile), open.Ax, sizeof typed, Low16(typed)};
  CallDos(read);
  for (uint16_t i = 0; i + 1 < read.Ax; i += 2) {
    Registers store = {Function(KeyboardStoreKey), 0, static_cast<uint16_t>(typed[i + 1] << 8 | typed[i]), 0};
    CallKeyboardBios(store);
  }
  Registers close = {Function(DosCloseFile), open.Ax, 0, 0};
  CallDos(close);
}

uint16_t Number(const char* digits) {
  uint16_t value = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) value = static_cast<uint16_t>(value * 10 + (*digits - '0'));
  return value;
}

[[noreturn]] void StayResident(uint16_t paragraphs) {
  Registers stay = {Function(DosKeepResident), 0, 0, paragraphs};
  CallDos(stay);
  __builtin_unreachable();
}

uint16_t OwnParagraphs() { return static_cast<uint16_t>((Low16(__bss_end) + 15) / 16); }

// The hook replaces the vector; the old one is kept where the hook jumps on.
void Hook(uint8_t number, void (*hook)(), uint16_t* old) {
  const Vector vector = GetVector(number);
  old[0] = vector.Offset;
  old[1] = vector.Segment;
  SetVector(number, {OwnSegment(), Low16(reinterpret_cast<const void*>(hook))});
}

// The largest free block is the one DOS gave this program: keep all of it
// but the kilobytes asked for, which the next program then gets.
[[noreturn]] void HoldMemory(uint16_t kilobytes) {
  const uint16_t available = static_cast<uint16_t>(FarReadByte(OwnSegment(), 2) | FarReadByte(OwnSegment(), 3) << 8) -
                             OwnSegment();
  StayResident(static_cast<uint16_t>(available - kilobytes * 64));
}

void Video(uint16_t ax, uint16_t bx) {
  Registers r = {ax, bx, 0, 0};
  CallVideoBios(r);
}

}  // namespace

extern "C" [[noreturn]] void DosStart() {
  ReadArgument();
  const char option = Argument[0] == '/' ? static_cast<char>(Argument[1] & ~0x20) : 0;
  const uint16_t number = Number(Argument + 2);
  if (option == 'K') {
    TypeKeys();
  } else if (option == 'B') {
    BreakCountdown = number;
    Hook(0x1C, BreakTimerHook, OldTimerHook);
    StayResident(OwnParagraphs());
  } else if (option == 'W') {
    Hook(0x15, FailingWaitHook, OldSystemHook);
    StayResident(OwnParagraphs());
  } else if (option == 'M') {
    HoldMemory(number);
  } else if (option == 'L') {
    Video(Function(VideoCharacterGenerator, 0x12), 0);
  } else if (option == 'P') {
    Video(Function(VideoSelectPage, static_cast<uint8_t>(number)), 0);
  } else if (Argument[0] >= '0' && Argument[0] <= '9' && Argument[1] == 0) {
    Video(Function(VideoSetMode, static_cast<uint8_t>(Argument[0] - '0')), 0);
  } else {
    TakeDump();
  }
  Registers exit = {Function(DosExit), 0, 0, 0};
  CallDos(exit);
  __builtin_unreachable();
}
