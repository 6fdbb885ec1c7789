// The PC under DOS as g++ -m16 code reaches it: software interrupts with
// their registers, I/O ports, and memory outside the program's segment
// (screen memory, the BIOS data area), which C++ cannot address without
// far pointers. Small inline-assembly helpers only; used by dos_platform.cpp
// and by the DOS tests' SCRDUMP.COM.
#ifndef ZORVAPP_PLATFORM_DOS_MACHINE_H
#define ZORVAPP_PLATFORM_DOS_MACHINE_H

#include <stdint.h>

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

inline void CallVideoBios(Registers& r) {
  asm volatile("int $0x10" : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx) : : "memory");
}

inline void CallSystemBios(Registers& r) {
  asm volatile("int $0x15" : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx) : : "memory");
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
               : "a"(static_cast<uint16_t>(0x3500 | number))
               : "memory");
  return vector;
}

inline void SetVector(uint8_t number, Vector vector) {
  asm volatile("pushw %%ds\n\tmovw %w0, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "r"(vector.Segment), "d"(vector.Offset), "a"(static_cast<uint16_t>(0x2500 | number))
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
