// The PC under DOS as g++ -m16 code reaches it: software interrupts with
// their registers, I/O ports, and memory outside the program's segment
// (screen memory, the BIOS data area), which C++ cannot address without
// far pointers, and the names of the DOS and BIOS functions called. All of
// the DOS code's inline assembly is here, in small helpers; used by
// dos_platform.cpp and by the DOS tests' SCRDUMP.COM.
#ifndef ZORVAPP_PLATFORM_DOS_MACHINE_H
#define ZORVAPP_PLATFORM_DOS_MACHINE_H

#include <stdint.h>

// DOS functions (int 21h, the number in AH).
const uint8_t DosDirectConsoleIo = 0x06;
const uint8_t DosSetVector = 0x25;
const uint8_t DosGetDate = 0x2A;
const uint8_t DosGetTime = 0x2C;
const uint8_t DosKeepResident = 0x31;
const uint8_t DosGetVector = 0x35;
const uint8_t DosCreateFile = 0x3C;
const uint8_t DosOpenFile = 0x3D;
const uint8_t DosCloseFile = 0x3E;
const uint8_t DosReadFile = 0x3F;
const uint8_t DosWriteFile = 0x40;
const uint8_t DosDeleteFile = 0x41;
const uint8_t DosDeviceControl = 0x44;  // AL: 00h get, 01h set the information, 06h input status
const uint8_t DosExit = 0x4C;

const uint8_t DeviceGetInformation = 0x00;
const uint8_t DeviceSetInformation = 0x01;
const uint8_t DeviceInputStatus = 0x06;

// Video BIOS functions (int 10h, AH).
const uint8_t VideoSetMode = 0x00;
const uint8_t VideoSetCursor = 0x02;
const uint8_t VideoGetCursor = 0x03;
const uint8_t VideoSelectPage = 0x05;
const uint8_t VideoCharacterGenerator = 0x11;  // AL=12h: the 8 x 8 font, 50 rows on a VGA
const uint8_t VideoGetMode = 0x0F;
const uint8_t VideoDisplayCombination = 0x1A;  // AL=00h: BL the active display

// Keyboard BIOS (int 16h) and system BIOS (int 15h) functions, AH.
const uint8_t KeyboardStoreKey = 0x05;
const uint8_t SystemWait = 0x86;

// The BIOS data area at 40:0000.
const uint16_t BiosDataSegment = 0x40;
const uint16_t BiosVideoMode = 0x49;
const uint16_t BiosScreenColumns = 0x4A;
const uint16_t BiosDisplayPage = 0x62;
const uint16_t BiosTickCount = 0x6C;
const uint16_t BiosLastRow = 0x84;

// AH and AL as one register value.
constexpr uint16_t Function(uint8_t high, uint8_t low = 0) { return static_cast<uint16_t>(high << 8 | low); }

// The general registers of a BIOS or DOS call, in and out.
struct Registers {
  uint16_t Ax, Bx, Cx, Dx;
};

// The carry flag after the call, which DOS sets on a failure.
inline bool CallDos(Registers& r) {
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx)
               :
               : "memory");
  return carry;
}

// The zero flag after the call: DOS's direct console input sets it when no
// key is waiting.
inline bool CallDosZero(Registers& r) {
  bool zero;
  asm volatile("int $0x21"
               : "=@ccz"(zero), "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx)
               :
               : "memory");
  return zero;
}

inline void CallVideoBios(Registers& r) {
  asm volatile("int $0x10" : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx) : : "memory");
}

inline void CallKeyboardBios(Registers& r) {
  asm volatile("int $0x16" : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx) : : "memory");
}

// The carry flag after the call: set when the BIOS cannot do it.
inline bool CallSystemBios(Registers& r) {
  bool carry;
  asm volatile("int $0x15"
               : "=@ccc"(carry), "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx)
               :
               : "memory");
  return carry;
}

inline uint16_t Low16(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline uint8_t InByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void OutByte(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

// FS is free: the compiler's code never uses it.
inline uint8_t FarReadByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

inline void FarWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}

// 'words' 16-bit words from 'from' to offset 0 of 'segment'.
inline void FarCopyWords(uint16_t segment, const void* from, uint16_t words) {
  asm volatile("pushw %%es\n\tmovw %w2, %%es\n\txorw %%di, %%di\n\tcld\n\trep movsw\n\tpopw %%es"
               : "+S"(from), "+c"(words)
               : "r"(segment)
               : "edi", "memory");
}

// An interrupt vector, as segment and offset.
struct Vector {
  uint16_t Segment, Offset;
};

inline Vector GetVector(uint8_t number) {
  Vector vector;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w0\n\tpopw %%es"
               : "=r"(vector.Segment), "=b"(vector.Offset)
               : "a"(Function(DosGetVector, number))
               : "memory");
  return vector;
}

inline void SetVector(uint8_t number, Vector vector) {
  asm volatile("pushw %%ds\n\tmovw %w0, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "r"(vector.Segment), "d"(vector.Offset), "a"(Function(DosSetVector, number))
               : "memory");
}

// The program's own segment (CS = DS in a .COM).
inline uint16_t OwnSegment() {
  uint16_t segment;
  asm volatile("movw %%cs, %w0" : "=r"(segment));
  return segment;
}

// Waits for the next interrupt: a key, the timer tick or a Ctrl-Break.
inline void WaitForInterrupt() { asm volatile("sti\n\thlt" : : : "memory"); }

#endif
