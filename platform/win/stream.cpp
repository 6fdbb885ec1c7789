// The caller's stream on Windows. See stream.h and stream_win.h. Three kinds
// of handle:
//   a socket (a drop file's inherited one, or the standard handles as a
//     board's "Standard" I/O gives them): ReadFile and WriteFile OVERLAPPED,
//     so that a wait can time out. No Winsock call: the handle is no socket
//     of this process, and under wine Winsock refuses it (WSAENOTSOCK).
//   a pipe or a file: blocking ReadFile and WriteFile, each on a helper
//     thread of its own, so that they too end in an event that a wait can
//     time out on.
//   the console: VT processing both ways, no line input, echo or processed
//     input (Ctrl-C comes as byte 3), the keys read as records and turned
//     into the bytes of the charset the terminal settled; the output code
//     page UTF-8 for the start's probe, then as settled (437 or UTF-8).
// One read and one write are on their way at a time. What the caller has
// not yet received is what waits in terminal.cpp and what the write on its
// way still carries: no queue of the socket's own is visible without
// Winsock, so a write counts as received once it completes (as a pipe's on
// POSIX, once it is placed). Calls signals.h, signals_win.h, cp437/ and the
// OS.
#include "platform/host/stream.h"

#include <cstring>
#include <string>

#include "cp437/cp437.h"
#include "platform/host/signals.h"
#include "platform/win/signals_win.h"
#include "platform/win/stream_win.h"

namespace {

enum class HandleKind { Socket, Blocking, Console };

// The bytes of one read or write.
const DWORD TransferBytes = 4096;
// How long the way out waits for the write on its way, which the process's
// end would cancel: as long as a drain waits without progress.
const DWORD LastWriteMilliseconds = 1000;
// The output code page of UTF-8 and of the PC's own charset.
const UINT Utf8CodePage = 65001;
const UINT Cp437CodePage = 437;

// One read or write on its way: OVERLAPPED on a socket, on a helper thread
// for a pipe or a file. Done is set when it has ended.
struct Transfer {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  bool Reading = false;
  bool Threaded = false;
  HANDLE Done = nullptr;  // manual reset
  HANDLE Go = nullptr;    // the helper thread's start, auto reset
  OVERLAPPED Overlapped = {};
  uint8_t Bytes[TransferBytes] = {};
  DWORD Length = 0;
  bool Busy = false;
  // It could not even begin: it ends, failed, at the next look.
  bool RefusedAtStart = false;
  // Once it has ended: how many bytes it moved, and whether it failed.
  DWORD Moved = 0;
  bool Failed = false;
  // The helper thread's result, read once Done is set.
  DWORD ThreadMoved = 0;
  bool ThreadFailed = false;
};

// The stream as this run has it, one record; StreamUseHandles starts a
// fresh one (the transfers' events and threads are made once, at the
// first StreamEnter).
struct StreamState {
  HANDLE Input = INVALID_HANDLE_VALUE;
  HANDLE Output = INVALID_HANDLE_VALUE;
  bool Telnet = false;
  bool Entered = false;
  HandleKind InputKind = HandleKind::Blocking;
  HandleKind OutputKind = HandleKind::Blocking;
  DWORD FoundInputMode = 0;
  DWORD FoundOutputMode = 0;
  UINT FoundOutputCodePage = 0;
  bool InputModeSet = false;
  bool OutputModeSet = false;
  bool Utf8 = false;
  // The read that came and what of it has been handed out; the end of
  // input; the console's keys as bytes, not yet handed out.
  size_t ReadOffset = 0;
  bool ReadReady = false;
  bool InputEnded = false;
  std::string ConsoleKeys;
  bool OutputBroken = false;
};
StreamState Stream;
Transfer In;
Transfer Out;

HandleKind KindOf(HANDLE handle) {
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return HandleKind::Console;
  if (GetFileType(handle) == FILE_TYPE_PIPE && !GetNamedPipeInfo(handle, nullptr, nullptr, nullptr, nullptr)) {
    return HandleKind::Socket;
  }
  return HandleKind::Blocking;
}

DWORD WINAPI RunTransfers(void* argument) {
  Transfer& transfer = *static_cast<Transfer*>(argument);
  for (;;) {
    WaitForSingleObject(transfer.Go, INFINITE);
    DWORD moved = 0;
    BOOL done = transfer.Reading ? ReadFile(transfer.Handle, transfer.Bytes, transfer.Length, &moved, nullptr)
                                 : WriteFile(transfer.Handle, transfer.Bytes, transfer.Length, &moved, nullptr);
    transfer.ThreadMoved = moved;
    transfer.ThreadFailed = !done;
    SetEvent(transfer.Done);
  }
  return 0;
}

void PrepareTransfer(Transfer& transfer, HANDLE handle, bool reading, HandleKind kind) {
  transfer.Handle = handle;
  transfer.Reading = reading;
  transfer.Busy = false;
  if (transfer.Done == nullptr) transfer.Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  transfer.Threaded = kind == HandleKind::Blocking;
  if (!transfer.Threaded || transfer.Go != nullptr) return;
  transfer.Go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, RunTransfers, &transfer, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

void Begin(Transfer& transfer, DWORD length) {
  transfer.Length = length;
  transfer.Busy = true;
  transfer.Failed = false;
  transfer.Moved = 0;
  ResetEvent(transfer.Done);
  if (transfer.Threaded) {
    SetEvent(transfer.Go);
    return;
  }
  std::memset(&transfer.Overlapped, 0, sizeof transfer.Overlapped);
  transfer.Overlapped.hEvent = transfer.Done;
  BOOL done = transfer.Reading ? ReadFile(transfer.Handle, transfer.Bytes, length, nullptr, &transfer.Overlapped)
                               : WriteFile(transfer.Handle, transfer.Bytes, length, nullptr, &transfer.Overlapped);
  if (!done && GetLastError() != ERROR_IO_PENDING) {
    transfer.RefusedAtStart = true;
    SetEvent(transfer.Done);
  }
}

// Looks, without waiting, whether the transfer on its way has ended.
void Check(Transfer& transfer) {
  if (!transfer.Busy) return;
  if (transfer.RefusedAtStart) {
    transfer.RefusedAtStart = false;
    transfer.Failed = true;
    transfer.Busy = false;
    return;
  }
  if (transfer.Threaded) {
    if (WaitForSingleObject(transfer.Done, 0) != WAIT_OBJECT_0) return;
    transfer.Moved = transfer.ThreadMoved;
    transfer.Failed = transfer.ThreadFailed;
    transfer.Busy = false;
    return;
  }
  DWORD moved = 0;
  if (GetOverlappedResult(transfer.Handle, &transfer.Overlapped, &moved, FALSE)) {
    transfer.Moved = moved;
  } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
    return;
  } else {
    transfer.Failed = true;
  }
  transfer.Busy = false;
}

// The UTF-16 of a key as the bytes the keys are read in: UTF-8, or code
// page 437 (a character it lacks is dropped, as is half a surrogate pair:
// nothing beyond the first plane can be typed into the form).
void AppendKey(wchar_t character) {
  uint32_t code = character;
  if (code >= 0xd800 && code < 0xe000) return;
  if (!Stream.Utf8 && code >= 0x80) {
    int byte = UnicodeToCp437(code);
    if (byte >= 0) Stream.ConsoleKeys.push_back(static_cast<char>(byte));
    return;
  }
  if (code < 0x80) {
    Stream.ConsoleKeys.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    Stream.ConsoleKeys.push_back(static_cast<char>(0xc0 | code >> 6));
    Stream.ConsoleKeys.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    Stream.ConsoleKeys.push_back(static_cast<char>(0xe0 | code >> 12));
    Stream.ConsoleKeys.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
    Stream.ConsoleKeys.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

// The console's records that have come, taken in: the keys pressed (with
// VT input, a cursor key is its escape sequence already), a resize as the
// host's SIGWINCH.
void TakeConsoleRecords() {
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(Stream.Input, &waiting) && waiting > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(Stream.Input, records, 64, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        NoteResize();
        SetEvent(SignalWakeEvent());
      }
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      wchar_t character = record.Event.KeyEvent.uChar.UnicodeChar;
      if (character == 0) continue;
      for (WORD n = 0; n < record.Event.KeyEvent.wRepeatCount; ++n) AppendKey(character);
    }
  }
}

// A read on its way unless one has come and waits, or the input has ended.
void KeepReading() {
  if (Stream.InputKind == HandleKind::Console || Stream.InputEnded || Stream.ReadReady || In.Busy) return;
  Begin(In, TransferBytes);
}

// Whether input (or its end) waits to be handed out.
bool InputWaits() {
  if (Stream.InputKind == HandleKind::Console) {
    TakeConsoleRecords();
    return !Stream.ConsoleKeys.empty();
  }
  bool wasBusy = In.Busy;
  Check(In);
  if (wasBusy && !In.Busy) {
    Stream.ReadOffset = 0;
    Stream.ReadReady = !In.Failed && In.Moved > 0;
    Stream.InputEnded = !Stream.ReadReady;
  }
  return Stream.ReadReady || Stream.InputEnded;
}

// The write on its way, looked at: one that took only part of its bytes
// carries on with the rest; one that failed breaks the output.
void SettleWrite() {
  bool wasBusy = Out.Busy;
  Check(Out);
  if (!wasBusy || Out.Busy) return;
  if (Out.Failed || Out.Moved == 0) {
    Stream.OutputBroken = true;
  } else if (Out.Moved < Out.Length) {
    std::memmove(Out.Bytes, Out.Bytes + Out.Moved, Out.Length - Out.Moved);
    Begin(Out, Out.Length - Out.Moved);
  }
}

// Whole, so that no UTF-8 sequence is cut in two between writes.
void WriteToConsole(const char* bytes, DWORD length) {
  DWORD written = 0;
  if (!WriteFile(Stream.Output, bytes, length, &written, nullptr)) Stream.OutputBroken = true;
}

void SetConsoleModes() {
  if (Stream.InputKind == HandleKind::Console && GetConsoleMode(Stream.Input, &Stream.FoundInputMode)) {
    DWORD raw = (Stream.FoundInputMode & ~(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                           ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE)) |
                ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_EXTENDED_FLAGS;
    Stream.InputModeSet = SetConsoleMode(Stream.Input, raw) != 0;
  }
  if (Stream.OutputKind == HandleKind::Console && GetConsoleMode(Stream.Output, &Stream.FoundOutputMode)) {
    DWORD vt = Stream.FoundOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
               DISABLE_NEWLINE_AUTO_RETURN;
    Stream.OutputModeSet = SetConsoleMode(Stream.Output, vt) != 0;
    Stream.FoundOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(Utf8CodePage);
  }
}

void ConsoleModesAsFound() {
  if (Stream.InputModeSet) SetConsoleMode(Stream.Input, Stream.FoundInputMode);
  if (Stream.OutputModeSet) SetConsoleMode(Stream.Output, Stream.FoundOutputMode);
  if (Stream.FoundOutputCodePage != 0) SetConsoleOutputCP(Stream.FoundOutputCodePage);
}

}  // namespace

void StreamUseHandles(HANDLE input, HANDLE output, bool telnet) {
  if (Stream.Entered) return;
  Stream = StreamState();
  Stream.Input = input;
  Stream.Output = output;
  Stream.Telnet = telnet;
}

HANDLE TerminalInputHandle() { return Stream.Input; }
HANDLE TerminalOutputHandle() { return Stream.Output; }

void StreamEnter() {
  if (Stream.Entered) return;
  Stream.InputKind = KindOf(Stream.Input);
  Stream.OutputKind = KindOf(Stream.Output);
  if (Stream.InputKind == HandleKind::Socket) Stream.Telnet = true;
  PrepareTransfer(In, Stream.Input, true, Stream.InputKind);
  PrepareTransfer(Out, Stream.Output, false, Stream.OutputKind);
  SetConsoleModes();
  Stream.Entered = true;
  KeepReading();
}

// The write on its way is waited for (the process's end would cancel it),
// then the console is put back, its unread keys dropped.
void StreamLeave() {
  if (!Stream.Entered) return;
  Stream.Entered = false;
  if (Out.Busy) WaitForSingleObject(Out.Done, LastWriteMilliseconds);
  ConsoleModesAsFound();
  if (Stream.InputModeSet) FlushConsoleInputBuffer(Stream.Input);
}

// Windows has no job control: no run is stopped from outside, and none
// reads from the background.
void StreamSuspend() {}
void StreamResume() {}
bool StreamInBackground() { return false; }

void StreamEmergencyRestore() { ConsoleModesAsFound(); }

bool StreamInputIsTerminal() { return Stream.InputModeSet; }
bool StreamInputIsSocket() { return Stream.Telnet; }
bool StreamOutputIsTerminal() { return Stream.OutputKind == HandleKind::Console; }

bool StreamWindowSize(int* columns, int* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(Stream.Output, &info)) return false;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return *columns > 0 && *rows > 0;
}

void StreamTellUtf8(bool utf8) {
  Stream.Utf8 = utf8;
  if (Stream.OutputModeSet) SetConsoleOutputCP(utf8 ? Utf8CodePage : Cp437CodePage);
}

int64_t StreamWrite(const char* bytes, size_t length) {
  if (Stream.OutputBroken) return -1;
  if (Stream.OutputKind == HandleKind::Console) {
    WriteToConsole(bytes, static_cast<DWORD>(length));
    return Stream.OutputBroken ? -1 : static_cast<int64_t>(length);
  }
  DWORD taken = length < TransferBytes ? static_cast<DWORD>(length) : TransferBytes;
  SettleWrite();
  if (Stream.OutputBroken) return -1;
  if (Out.Busy) return 0;
  std::memcpy(Out.Bytes, bytes, taken);
  Begin(Out, taken);
  SettleWrite();
  return Stream.OutputBroken ? -1 : taken;
}

size_t StreamOutputQueued() {
  SettleWrite();
  return Out.Busy ? Out.Length : 0;
}

bool StreamAwaitRoom(int milliseconds) {
  SettleWrite();
  if (!Out.Busy) return true;
  HANDLE events[2] = {Out.Done, SignalWakeEvent()};
  DWORD woken = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(milliseconds));
  if (woken == WAIT_OBJECT_0 + 1) ClearSignalWake();
  return woken != WAIT_TIMEOUT;
}

int64_t StreamRead(uint8_t* bytes, size_t size) {
  if (Stream.InputKind == HandleKind::Console) {
    TakeConsoleRecords();
    size_t taken = Stream.ConsoleKeys.size() < size ? Stream.ConsoleKeys.size() : size;
    std::memcpy(bytes, Stream.ConsoleKeys.data(), taken);
    Stream.ConsoleKeys.erase(0, taken);
    return static_cast<int64_t>(taken);
  }
  InputWaits();
  if (Stream.ReadReady) {
    size_t left = In.Moved - Stream.ReadOffset;
    size_t taken = left < size ? left : size;
    std::memcpy(bytes, In.Bytes + Stream.ReadOffset, taken);
    Stream.ReadOffset += taken;
    Stream.ReadReady = Stream.ReadOffset < In.Moved;
    KeepReading();
    return static_cast<int64_t>(taken);
  }
  if (Stream.InputEnded) return -1;
  KeepReading();
  return 0;
}

bool StreamInputArrived() { return InputWaits(); }

StreamWakes StreamSleep(bool input, bool room, int milliseconds) {
  StreamWakes wakes;
  if (input && InputWaits()) wakes.Input = true;
  if (room) {
    SettleWrite();
    wakes.Room = !Out.Busy;
  }
  if (wakes.Input || wakes.Room) return wakes;
  HANDLE events[3] = {SignalWakeEvent()};
  DWORD count = 1;
  DWORD inputAt = MAXDWORD, roomAt = MAXDWORD;
  if (input) {
    KeepReading();
    inputAt = count;
    events[count++] = Stream.InputKind == HandleKind::Console ? Stream.Input : In.Done;
  }
  if (room) {
    roomAt = count;
    events[count++] = Out.Done;
  }
  DWORD woken = WaitForMultipleObjects(count, events, FALSE, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds));
  if (woken == WAIT_FAILED) {
    wakes.Signal = true;
    return wakes;
  }
  wakes.Signal = woken == WAIT_OBJECT_0;
  wakes.Input = woken == WAIT_OBJECT_0 + inputAt && InputWaits();
  wakes.Room = woken == WAIT_OBJECT_0 + roomAt;
  return wakes;
}
