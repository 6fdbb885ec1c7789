// SCRDUMP.COM, the DOS tests' own reader of the display, run before and
// after the program in the same DOSBox session. "SCRDUMP NAME" writes the
// file NAME with the video mode, the BIOS cursor's column and row (0-based), the CRT controller's
// Cursor Start register, the 4000 bytes of text screen memory and the 768
// bytes of the DAC, the BIOS tick count and the Ctrl-Break vector (int 1Bh,
// offset and segment), 4 bytes each. "SCRDUMP 7" (a
// number of one digit) sets that video mode instead, for runs that start in
// another mode; "SCRDUMP /K" puts the keys of TYPED.BIN (character and scan
// code, two bytes a key, at most 15 keys) in the keyboard buffer, for runs
// that read the console; "SCRDUMP /B20" stays resident and, 20 timer ticks
// (55 ms each) later, raises int 1Bh as the keyboard's Ctrl-Break does.
// Calls the machine through platform/dos/machine.h only.
#include "platform/dos/machine.h"

// The resident timer hook (int 1Ch): counts the ticks down and at zero
// raises int 1Bh, then goes on to the timer's old handler.
asm(R"(
        .text
        .globl  BreakTimerHook
BreakTimerHook:
        decw    %cs:BreakCountdown
        jnz     1f
        int     $0x1B
1:      ljmpw   *%cs:OldTimerHook
        .data
        .globl  BreakCountdown, OldTimerHook
BreakCountdown: .word 0
OldTimerHook:   .word 0, 0
        .text
)");

extern "C" {
void BreakTimerHook();
extern uint16_t BreakCountdown;
extern uint16_t OldTimerHook[2];
extern char __bss_end[];
}

namespace {

const uint16_t ScreenBytes = 4000;
uint8_t Dump[4 + ScreenBytes + 768 + 4 + 4];

uint8_t VideoMode() {
  Registers r = {0x0F00, 0, 0, 0};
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
  Registers create = {0x3C00, 0, 0, Low16(name)};
  if (CallDos(create)) return;
  Registers write = {0x4000, create.Ax, sizeof Dump, Low16(Dump)};
  CallDos(write);
  Registers close = {0x3E00, create.Ax, 0, 0};
  CallDos(close);
}

void TakeDump() {
  Dump[0] = VideoMode();
  Registers cursor = {0x0300, 0, 0, 0};
  CallVideoBios(cursor);
  Dump[1] = static_cast<uint8_t>(cursor.Dx);
  Dump[2] = static_cast<uint8_t>(cursor.Dx >> 8);
  Dump[3] = CursorStart();
  const uint16_t segment = Dump[0] == 7 ? 0xB000 : 0xB800;
  for (uint16_t i = 0; i < ScreenBytes; ++i) Dump[4 + i] = FarReadByte(segment, i);
  OutByte(0x3C7, 0);
  for (uint16_t i = 0; i < 768; ++i) Dump[4 + ScreenBytes + i] = InByte(0x3C9);
  for (uint16_t i = 0; i < 4; ++i) {
    Dump[4 + ScreenBytes + 768 + i] = FarReadByte(0x40, static_cast<uint16_t>(0x6C + i));
    Dump[4 + ScreenBytes + 772 + i] = FarReadByte(0, static_cast<uint16_t>(0x1B * 4 + i));
  }
  WriteDumpFile(Argument);
}

// int 16h AH=05h stores a key as the keyboard would.
void TypeKeys() {
  static const char name[] = "TYPED.BIN";
  static uint8_t typed[30];
  Registers open = {0x3D00, 0, 0, Low16(name)};
  if (CallDos(open)) return;
  Registers read = {0x3F00, open.Ax, sizeof typed, Low16(typed)};
  CallDos(read);
  for (uint16_t i = 0; i + 1 < read.Ax; i += 2) {
    Registers store = {0x0500, 0, static_cast<uint16_t>(typed[i + 1] << 8 | typed[i]), 0};
    asm volatile("int $0x16" : "+a"(store.Ax), "+c"(store.Cx) : : "memory");
  }
  Registers close = {0x3E00, open.Ax, 0, 0};
  CallDos(close);
}

void StayWithBreakTimer(const char* digits) {
  uint16_t ticks = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) ticks = static_cast<uint16_t>(ticks * 10 + (*digits - '0'));
  BreakCountdown = ticks;
  const Vector old = GetVector(0x1C);
  OldTimerHook[0] = old.Offset;
  OldTimerHook[1] = old.Segment;
  SetVector(0x1C, {OwnSegment(), Low16(reinterpret_cast<const void*>(&BreakTimerHook))});
  Registers stay = {0x3100, 0, 0, static_cast<uint16_t>((Low16(__bss_end) + 15) / 16)};
  CallDos(stay);
}

}  // namespace

extern "C" [[noreturn]] void DosStart() {
  ReadArgument();
  if (Argument[0] == '/' && (Argument[1] == 'K' || Argument[1] == 'k')) {
    TypeKeys();
  } else if (Argument[0] == '/' && (Argument[1] == 'B' || Argument[1] == 'b')) {
    StayWithBreakTimer(Argument + 2);
  } else if (Argument[0] >= '0' && Argument[0] <= '9' && Argument[1] == 0) {
    Registers mode = {static_cast<uint16_t>(Argument[0] - '0'), 0, 0, 0};
    CallVideoBios(mode);
  } else {
    TakeDump();
  }
  Registers exit = {0x4C00, 0, 0, 0};
  CallDos(exit);
  __builtin_unreachable();
}
