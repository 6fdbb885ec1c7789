// The functions of platform.h on a PC under DOS: the video BIOS for the mode
// and the cursor, screen memory at B800h (B000h in mode 7), keys from DOS
// standard input, the speaker on the PIT, the BIOS wait, the DOS clock, DOS
// file handles, standard output and the exit code. Calls the machine through
// machine.h, and the core's palette.h to give the display back when the
// keys run out.
#include "platform/dos/dos_platform.h"

#include "console/palette.h"
#include "platform/dos/machine.h"
#include "platform/platform.h"

namespace {

const uint16_t BiosDataSegment = 0x40;
const uint16_t BiosVideoModeOffset = 0x49;
const uint16_t ColourScreenSegment = 0xB800;
const uint16_t MonochromeScreenSegment = 0xB000;
const uint8_t MonochromeMode = 7;

const uint8_t BreakVector = 0x1B;
const uint8_t ControlCVector = 0x23;
const uint8_t CriticalErrorVector = 0x24;

const uint8_t ControlC = 3;
const uint8_t CarriageReturn = 13;
const uint8_t LineFeed = 10;
const uint8_t EndOfInputExitCode = 129;

// IOCTL device information bits.
const uint16_t IsDevice = 0x80;
const uint16_t IsConsoleInput = 0x01;
const uint16_t RawMode = 0x20;

const uint8_t AccessDenied = 5;

const uint16_t PitControlPort = 0x43;
const uint16_t PitChannel2Port = 0x42;
const uint16_t SpeakerPort = 0x61;
const uint8_t SpeakerGateBits = 0x03;
const uint32_t PitHertz = 1193182;

Vector SavedBreakVector;

// Standard input: the console (the keyboard through DOS, no echo) or a
// stream of key codes (a file, or a device such as a door's line).
bool InputIsConsole;
// A device that was not in raw mode is switched to it and back at exit.
bool InputRawModeSet;
uint16_t InputDeviceInfo;

bool KeyWaiting;
uint8_t WaitingKey;
bool LastByteWasCarriageReturn;
// DOS's direct console input gives a key with no character as 0 and then
// its scan code; Ctrl-2's scan code is 3, which is not a Ctrl-C.
bool ScanCodeNext;
bool WaitingKeyIsScanCode;

uint16_t ScreenSegment() {
  uint8_t mode = FarReadByte(BiosDataSegment, BiosVideoModeOffset) & 0x7F;
  return mode == MonochromeMode ? MonochromeScreenSegment : ColourScreenSegment;
}

uint16_t DeviceInfo(uint16_t handle) {
  Registers r = {0x4400, handle, 0, 0};
  if (CallDos(r)) return 0;
  return r.Dx;
}

void SetDeviceInfo(uint16_t handle, uint16_t info) {
  Registers r = {0x4401, handle, 0, static_cast<uint16_t>(info & 0xFF)};
  CallDos(r);
}

// A key from the keyboard if one is typed (DOS's direct console input, which
// neither echoes nor acts on Ctrl-C), otherwise a wait for the next
// interrupt.
void PollConsole() {
  Registers r = {0x0600, 0, 0, 0xFF};
  bool none;
  asm volatile("int $0x21" : "=@ccz"(none), "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx) : : "memory");
  if (none) {
    WaitForInterrupt();
    return;
  }
  KeyWaiting = true;
  WaitingKey = static_cast<uint8_t>(r.Ax);
  WaitingKeyIsScanCode = ScanCodeNext;
  ScanCodeNext = !WaitingKeyIsScanCode && WaitingKey == 0;
}

// The keys have run out, as when a caller hangs up: the display is given
// back and the run ends.
[[noreturn]] void EndOfInput() {
  RestorePalette();
  ShowCursor();
  PlatformExit(EndOfInputExitCode);
}

// A key file's line ends are Enter whichever way it was written: CR LF,
// CR alone or LF alone each press it once, as they do for the host.
void ReadStream() {
  uint8_t byte = 0;
  Registers r = {0x3F00, 0, 1, Low16(&byte)};
  if (CallDos(r) || r.Ax == 0) EndOfInput();
  const bool afterCarriageReturn = LastByteWasCarriageReturn;
  LastByteWasCarriageReturn = byte == CarriageReturn;
  if (byte == LineFeed) {
    if (afterCarriageReturn) return;
    byte = CarriageReturn;
  }
  KeyWaiting = true;
  WaitingKey = byte;
}

// A Ctrl-C that comes as a byte is the break, not a key.
void TakeBreakByte() {
  if (KeyWaiting && WaitingKey == ControlC && !WaitingKeyIsScanCode) {
    KeyWaiting = false;
    DosBreakFlag = 1;
  }
}

uint8_t FileCall(Registers& r) { return CallDos(r) ? static_cast<uint8_t>(r.Ax) : 0; }

void GiveBackMachine() {
  SetVector(BreakVector, SavedBreakVector);
  if (InputRawModeSet) SetDeviceInfo(0, InputDeviceInfo);
}

// DOS puts int 23h and 24h back itself when the program ends; int 1Bh is
// the program's to give back.
void TakeOverBreaks() {
  SavedBreakVector = GetVector(BreakVector);
  const uint16_t segment = OwnSegment();
  SetVector(BreakVector, {segment, Low16(reinterpret_cast<const void*>(&DosBreakHandler))});
  SetVector(ControlCVector, {segment, Low16(reinterpret_cast<const void*>(&DosBreakHandler))});
  SetVector(CriticalErrorVector, {segment, Low16(reinterpret_cast<const void*>(&DosCriticalErrorHandler))});
}

// A device other than the console (a serial line, say) is read raw, so
// that each byte is a key as it comes.
void FindStandardInput() {
  InputDeviceInfo = DeviceInfo(0);
  InputIsConsole = (InputDeviceInfo & (IsDevice | IsConsoleInput)) == (IsDevice | IsConsoleInput);
  if ((InputDeviceInfo & IsDevice) && !InputIsConsole && !(InputDeviceInfo & RawMode)) {
    SetDeviceInfo(0, InputDeviceInfo | RawMode);
    InputRawModeSet = true;
  }
}

}  // namespace

void StartDosMachine() {
  TakeOverBreaks();
  FindStandardInput();
}

uint8_t PlatformVideoMode() {
  Registers r = {0x0F00, 0, 0, 0};
  CallVideoBios(r);
  return static_cast<uint8_t>(r.Ax & 0x7F);
}

void PlatformSetVideoMode(uint8_t mode) {
  Registers r = {mode, 0, 0, 0};
  CallVideoBios(r);
}

uint8_t PlatformReadScreenByte(uint16_t offset) {
  return offset < ScreenBytes ? FarReadByte(ScreenSegment(), offset) : 0;
}

void PlatformWriteScreenByte(uint16_t offset, uint8_t value) {
  if (offset < ScreenBytes) FarWriteByte(ScreenSegment(), offset, value);
}

void PlatformCopyToScreen(const uint8_t* cells) { FarCopyWords(ScreenSegment(), cells, ScreenBytes / 2); }

void PlatformGetCursorPosition(uint8_t* column, uint8_t* row) {
  Registers r = {0x0300, 0, 0, 0};
  CallVideoBios(r);
  *column = static_cast<uint8_t>(r.Dx);
  *row = static_cast<uint8_t>(r.Dx >> 8);
}

void PlatformSetCursorPosition(uint8_t column, uint8_t row) {
  Registers r = {0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column)};
  CallVideoBios(r);
}

void PlatformWaitForKey() {
  while (!KeyWaiting && !DosBreakFlag) {
    if (InputIsConsole) {
      PollConsole();
    } else {
      ReadStream();
    }
    TakeBreakByte();
  }
}

uint8_t PlatformTakeKey() {
  KeyWaiting = false;
  return WaitingKey;
}

bool PlatformBreakPending() { return DosBreakFlag != 0; }

// Nothing but Ctrl-Break stops a DOS run from outside, and the core acts on
// that only at key reads and console writes, which the file phase has none of.
void PlatformAnswersComplete() {}

void PlatformStartTone(uint16_t hertz) {
  const uint16_t divisor = static_cast<uint16_t>(PitHertz / hertz);
  OutByte(PitControlPort, 0xB6);  // channel 2, both bytes, square wave
  OutByte(PitChannel2Port, static_cast<uint8_t>(divisor));
  OutByte(PitChannel2Port, static_cast<uint8_t>(divisor >> 8));
  OutByte(SpeakerPort, static_cast<uint8_t>(InByte(SpeakerPort) | SpeakerGateBits));
}

void PlatformStopTone() { OutByte(SpeakerPort, static_cast<uint8_t>(InByte(SpeakerPort) & ~SpeakerGateBits)); }

// The BIOS wait (int 15h, AH=86h) counts microseconds on the real-time clock.
void PlatformPause(uint16_t milliseconds) {
  const uint32_t microseconds = milliseconds * 1000ul;
  Registers r = {0x8600, 0, static_cast<uint16_t>(microseconds >> 16), static_cast<uint16_t>(microseconds)};
  CallSystemBios(r);
}

void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day) {
  Registers r = {0x2A00, 0, 0, 0};
  CallDos(r);
  *year = r.Cx;
  *month = r.Dx >> 8;
  *day = r.Dx & 0xFF;
}

void PlatformReadTime(uint16_t* hour, uint16_t* minute) {
  Registers r = {0x2C00, 0, 0, 0};
  CallDos(r);
  *hour = r.Cx >> 8;
  *minute = r.Cx & 0xFF;
}

uint8_t PlatformInPort(uint16_t port) { return InByte(port); }

void PlatformOutPort(uint16_t port, uint8_t value) { OutByte(port, value); }

// "NUL.app" and the like open a device, not a file: writing there would
// lose the application while the run reports success, so such a create is
// refused as access denied.
uint8_t PlatformCreateFile(const char* name, uint16_t* handle) {
  Registers r = {0x3C00, 0, 0, Low16(name)};
  uint8_t code = FileCall(r);
  if (code != 0) return code;
  if (DeviceInfo(r.Ax) & IsDevice) {
    PlatformCloseFile(r.Ax);
    return AccessDenied;
  }
  *handle = r.Ax;
  return 0;
}

uint8_t PlatformOpenFile(const char* name, uint16_t* handle) {
  Registers r = {0x3D00, 0, 0, Low16(name)};
  uint8_t code = FileCall(r);
  if (code == 0) *handle = r.Ax;
  return code;
}

uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got) {
  Registers r = {0x3F00, handle, count, Low16(buffer)};
  uint8_t code = FileCall(r);
  *got = code == 0 ? r.Ax : 0;
  return code;
}

uint8_t PlatformWriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t* written) {
  Registers r = {0x4000, handle, count, Low16(buffer)};
  uint8_t code = FileCall(r);
  *written = code == 0 ? r.Ax : 0;
  return code;
}

uint8_t PlatformCloseFile(uint16_t handle) {
  Registers r = {0x3E00, handle, 0, 0};
  return FileCall(r);
}

uint8_t PlatformDeleteFile(const char* name) {
  Registers r = {0x4100, 0, 0, Low16(name)};
  return FileCall(r);
}

void PlatformWriteStandardOutput(const char* bytes, uint16_t length) {
  Registers r = {0x4000, 1, length, Low16(bytes)};
  CallDos(r);
}

void PlatformExit(uint8_t code) {
  GiveBackMachine();
  Registers r = {static_cast<uint16_t>(0x4C00 | code), 0, 0, 0};
  CallDos(r);
  __builtin_unreachable();
}
