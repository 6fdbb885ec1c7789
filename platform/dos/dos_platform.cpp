// The functions of platform.h on a PC under DOS: the video BIOS for the mode,
// the page and the cursor, screen memory at B800h (B000h in mode 7), keys
// from DOS standard input, the speaker on the PIT, the BIOS wait, the DOS
// clock, DOS file handles, standard output and the exit code; before all of
// them, the check that the display is a VGA. Calls the machine through
// machine.h, the core's palette.h to give the display back when the keys
// run out, console.h to act on a Ctrl-Break in a pause and timer_watch.h
// for a pause that the BIOS cannot time.
#include "platform/dos/dos_platform.h"

#include "console/console.h"
#include "console/palette.h"
#include "console/timer_watch.h"
#include "platform/dos/machine.h"
#include "platform/platform.h"

namespace {

const uint16_t ColourScreenSegment = 0xB800;
const uint16_t MonochromeScreenSegment = 0xB000;
const uint8_t MonochromeMode = 7;

const uint8_t BreakVector = 0x1B;
const uint8_t ControlCVector = 0x23;
const uint8_t CriticalErrorVector = 0x24;

const uint8_t ControlC = 3;
const uint8_t CarriageReturn = 13;
const uint8_t LineFeed = 10;

// int 10h AX=1A00h answers AL=1Ah on a VGA, with the active display in BL.
const uint8_t DisplayCombinationSupported = 0x1A;
const uint8_t VgaMonochromeDisplay = 0x07;
const uint8_t VgaColourDisplay = 0x08;

// IOCTL device information bits.
const uint16_t IsDevice = 0x80;
const uint16_t IsConsoleInput = 0x01;
const uint16_t IsNulDevice = 0x04;
const uint16_t RawMode = 0x20;
const uint8_t InputReady = 0xFF;

const uint16_t StandardInput = 0;
const uint16_t StandardOutput = 1;

const uint8_t AccessDenied = 5;

const uint16_t PitControlPort = 0x43;
const uint16_t PitChannel2Port = 0x42;
const uint16_t SpeakerPort = 0x61;
const uint8_t SpeakerGateBits = 0x03;

Vector SavedBreakVector;

// Standard input: the console (the keyboard through DOS, no echo) or a
// stream of key codes (a file, or a device such as a door's line).
bool InputIsConsole;
// A device other than NUL, such as a serial line: read only when its input
// status says a byte has come, so that an idle line neither blocks the
// wait (a critical error on FreeDOS, a garbage byte on MS-DOS) nor holds
// off a Ctrl-Break.
bool InputIsPolledDevice;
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
// From the stem on, a Ctrl-Break waits for the notice's first write.
bool AnswersComplete;

uint16_t ScreenSegment() {
  uint8_t mode = FarReadByte(BiosDataSegment, BiosVideoMode) & 0x7F;
  return mode == MonochromeMode ? MonochromeScreenSegment : ColourScreenSegment;
}

uint16_t DeviceInfo(uint16_t handle) {
  Registers r = {Function(DosDeviceControl, DeviceGetInformation), handle, 0, 0};
  if (CallDos(r)) return 0;
  return r.Dx;
}

void SetDeviceInfo(uint16_t handle, uint16_t info) {
  Registers r = {Function(DosDeviceControl, DeviceSetInformation), handle, 0, static_cast<uint16_t>(info & 0xFF)};
  CallDos(r);
}

// A key from the keyboard if one is typed (DOS's direct console input, which
// neither echoes nor acts on Ctrl-C), otherwise a wait for the next
// interrupt.
void PollConsole() {
  Registers r = {Function(DosDirectConsoleIo), 0, 0, 0xFF};
  if (CallDosZero(r)) {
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
  PlatformExit(HangUpExitCode);
}

// A key file's line ends are Enter whichever way it was written: CR LF,
// CR alone or LF alone each press it once, as they do for the host. A file
// that has no byte left has ended; a serial line that gave none after its
// timeout is only idle (DOSBox's COM1 says it is ready and then does so).
void ReadStream() {
  uint8_t byte = 0;
  Registers r = {Function(DosReadFile), StandardInput, 1, Low16(&byte)};
  if (CallDos(r)) EndOfInput();
  if (r.Ax == 0) {
    if (!InputIsPolledDevice) EndOfInput();
    WaitForInterrupt();
    return;
  }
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
  if (InputRawModeSet) SetDeviceInfo(StandardInput, InputDeviceInfo);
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
  InputDeviceInfo = DeviceInfo(StandardInput);
  InputIsConsole = (InputDeviceInfo & (IsDevice | IsConsoleInput)) == (IsDevice | IsConsoleInput);
  InputIsPolledDevice = (InputDeviceInfo & (IsDevice | IsConsoleInput | IsNulDevice)) == IsDevice;
  if ((InputDeviceInfo & IsDevice) && !InputIsConsole && !(InputDeviceInfo & RawMode)) {
    SetDeviceInfo(StandardInput, InputDeviceInfo | RawMode);
    InputRawModeSet = true;
  }
}

// A device that cannot tell its input status is read as before.
bool InputHasCome() {
  Registers r = {Function(DosDeviceControl, DeviceInputStatus), StandardInput, 0, 0};
  if (CallDos(r)) return true;
  return static_cast<uint8_t>(r.Ax) == InputReady;
}

// An EGA, CGA or Hercules card has a write-only CRT controller and no DAC:
// the program says so and ends before anything on the screen has changed.
void RefuseWithoutVga() {
  Registers r = {Function(VideoDisplayCombination), 0, 0, 0};
  CallVideoBios(r);
  const uint8_t display = static_cast<uint8_t>(r.Bx);
  if (static_cast<uint8_t>(r.Ax) == DisplayCombinationSupported &&
      (display == VgaMonochromeDisplay || display == VgaColourDisplay)) {
    return;
  }
  static const char message[] = "ZORVAPP needs a VGA display.\r\n";
  Registers write = {Function(DosWriteFile), StandardOutput, sizeof message - 1, Low16(message)};
  CallDos(write);
  Registers exit = {Function(DosExit, NoVgaExitCode), 0, 0, 0};
  CallDos(exit);
  __builtin_unreachable();
}

// The BIOS wait fails where it is missing or another wait is under way;
// the timer's channel 0 times the pause then.
void PauseOnTimer(uint16_t milliseconds) {
  const uint32_t clocks = milliseconds * (TimerClocksPerSecond / 1000);
  TimerWatch watch = StartTimerWatch();
  while (TimerWatchClocks(watch) < clocks) {
  }
}

}  // namespace

void StartDosMachine() {
  RefuseWithoutVga();
  TakeOverBreaks();
  FindStandardInput();
}

uint8_t PlatformVideoMode() {
  Registers r = {Function(VideoGetMode), 0, 0, 0};
  CallVideoBios(r);
  return static_cast<uint8_t>(r.Ax & 0x7F);
}

void PlatformSetVideoMode(uint8_t mode) {
  Registers r = {Function(VideoSetMode, mode), 0, 0, 0};
  CallVideoBios(r);
}

uint8_t PlatformScreenColumns() { return FarReadByte(BiosDataSegment, BiosScreenColumns); }

// A BIOS without the EGA's row count leaves 40:84h at 0: 25 rows.
uint8_t PlatformScreenRows() {
  const uint8_t lastRow = FarReadByte(BiosDataSegment, BiosLastRow);
  return lastRow == 0 ? ScreenRows : static_cast<uint8_t>(lastRow + 1);
}

void PlatformSelectDisplayPage(uint8_t page) {
  Registers r = {Function(VideoSelectPage, page), 0, 0, 0};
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
  Registers r = {Function(VideoGetCursor), 0, 0, 0};
  CallVideoBios(r);
  *column = static_cast<uint8_t>(r.Dx);
  *row = static_cast<uint8_t>(r.Dx >> 8);
}

void PlatformSetCursorPosition(uint8_t column, uint8_t row) {
  Registers r = {Function(VideoSetCursor), 0, 0, static_cast<uint16_t>(row << 8 | column)};
  CallVideoBios(r);
}

void PlatformWaitForKey() {
  while (!KeyWaiting && !DosBreakFlag) {
    if (InputIsConsole) {
      PollConsole();
    } else if (InputIsPolledDevice && !InputHasCome()) {
      WaitForInterrupt();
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

// Nothing but Ctrl-Break stops a DOS run from outside. Before the stem a
// pause acts on it at once; from the stem on only the core's key reads and
// console writes do, which the file phase has none of.
void PlatformAnswersComplete() { AnswersComplete = true; }

void PlatformStartTone(uint16_t hertz) {
  const uint16_t divisor = static_cast<uint16_t>(TimerClocksPerSecond / hertz);
  OutByte(PitControlPort, 0xB6);  // channel 2, both bytes, square wave
  OutByte(PitChannel2Port, static_cast<uint8_t>(divisor));
  OutByte(PitChannel2Port, static_cast<uint8_t>(divisor >> 8));
  OutByte(SpeakerPort, static_cast<uint8_t>(InByte(SpeakerPort) | SpeakerGateBits));
}

void PlatformStopTone() { OutByte(SpeakerPort, static_cast<uint8_t>(InByte(SpeakerPort) & ~SpeakerGateBits)); }

// A fade's pause is where a Ctrl-Break typed during the fade is acted on.
// The BIOS wait (int 15h, AH=86h) counts microseconds on the real-time clock.
void PlatformPause(uint16_t milliseconds) {
  if (!AnswersComplete) StopOnBreak();
  const uint32_t microseconds = milliseconds * 1000ul;
  Registers r = {Function(SystemWait), 0, static_cast<uint16_t>(microseconds >> 16),
                 static_cast<uint16_t>(microseconds)};
  if (CallSystemBios(r)) PauseOnTimer(milliseconds);
}

void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day) {
  Registers r = {Function(DosGetDate), 0, 0, 0};
  CallDos(r);
  *year = r.Cx;
  *month = r.Dx >> 8;
  *day = r.Dx & 0xFF;
}

void PlatformReadTime(uint16_t* hour, uint16_t* minute) {
  Registers r = {Function(DosGetTime), 0, 0, 0};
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
  Registers r = {Function(DosCreateFile), 0, 0, Low16(name)};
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
  Registers r = {Function(DosOpenFile), 0, 0, Low16(name)};
  uint8_t code = FileCall(r);
  if (code == 0) *handle = r.Ax;
  return code;
}

uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got) {
  Registers r = {Function(DosReadFile), handle, count, Low16(buffer)};
  uint8_t code = FileCall(r);
  *got = code == 0 ? r.Ax : 0;
  return code;
}

uint8_t PlatformWriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t* written) {
  Registers r = {Function(DosWriteFile), handle, count, Low16(buffer)};
  uint8_t code = FileCall(r);
  *written = code == 0 ? r.Ax : 0;
  return code;
}

uint8_t PlatformCloseFile(uint16_t handle) {
  Registers r = {Function(DosCloseFile), handle, 0, 0};
  return FileCall(r);
}

uint8_t PlatformDeleteFile(const char* name) {
  Registers r = {Function(DosDeleteFile), 0, 0, Low16(name)};
  return FileCall(r);
}

// The console writes into the screen itself: nothing is pending.
void PlatformFinishScreenForReport() {}

void PlatformWriteStandardOutput(const char* bytes, uint16_t length) {
  Registers r = {Function(DosWriteFile), StandardOutput, length, Low16(bytes)};
  CallDos(r);
}

// The closing screen stays after the exit, at the DOS prompt.
void PlatformHoldClosingScreen() {}

void PlatformExit(uint8_t code) {
  GiveBackMachine();
  Registers r = {Function(DosExit, code), 0, 0, 0};
  CallDos(r);
  __builtin_unreachable();
}
