// Buffered text files. See text_file.h.
#include "appfile/text_file.h"

#include "appfile/runtime_error.h"
#include "platform/platform.h"

namespace {

const uint8_t EndOfFileMark = 26;

// Hands the buffered bytes to the platform; a write that stores fewer bytes
// than it was given is a full disk.
void WriteOutBuffer(TextFile& file) {
  uint16_t written = 0;
  FileErrorCode = PlatformWriteFile(file.Handle, file.Buffer, file.Position, &written);
  if (FileErrorCode == 0 && written < file.Position) FileErrorCode = ShortWriteCode;
  // Emptied after a failure too, so Position never stays at the buffer's size, where the next byte
  // would land outside it.
  file.Position = 0;
}

// True when a byte is waiting in the buffer, refilling it when it is empty.
bool ByteWaiting(TextFile& file) {
  if (file.Position < file.Count) return true;
  uint16_t got = 0;
  FileErrorCode = PlatformReadFile(file.Handle, file.Buffer, TextFileBufferSize, &got);
  file.Position = 0;
  // A failed read counts as no bytes, so old buffer contents are never handed out as new ones.
  file.Count = FileErrorCode == 0 ? got : 0;
  return file.Count > 0;
}

}  // namespace

void TextFileAssign(TextFile& file, const char* name) {
  // Only the pointer is kept: the name's characters must outlive every later create, open and
  // delete.
  file.Name = name;
  file.Mode = TextFileClosed;
  file.Position = 0;
  file.Count = 0;
}

void TextFileCreate(TextFile& file) {
  if (FileErrorCode != 0) return;
  FileErrorCode = PlatformCreateFile(file.Name, &file.Handle);
  if (FileErrorCode != 0) return;
  file.Mode = TextFileWriting;
  file.Position = 0;
  // Reset here and not on opening for reading, so the total outlasts the reopening and can be
  // compared with the stored length.
  file.Written = 0;
}

void TextFileClose(TextFile& file) {
  if (FileErrorCode != 0) return;
  // Position counts unwritten bytes only in writing mode; when reading it is the read place, and
  // nothing may go out. After exactly 256 bytes both full buffers are already written and this is
  // skipped.
  if (file.Mode == TextFileWriting && file.Position > 0) {
    WriteOutBuffer(file);
    if (FileErrorCode != 0) return;
  }
  FileErrorCode = PlatformCloseFile(file.Handle);
  if (FileErrorCode != 0) return;
  file.Mode = TextFileClosed;
}

void TextFileOpenForReading(TextFile& file) {
  if (FileErrorCode != 0) return;
  if (file.Mode != TextFileClosed) {
    TextFileClose(file);
    if (FileErrorCode != 0) return;
  }
  FileErrorCode = PlatformOpenFile(file.Name, &file.Handle);
  if (FileErrorCode != 0) return;
  file.Mode = TextFileReading;
  file.Position = 0;
  file.Count = 0;
}

void TextFileWriteByte(TextFile& file, uint8_t byte) {
  if (FileErrorCode != 0) return;
  file.Buffer[file.Position++] = byte;
  ++file.Written;
  if (file.Position == TextFileBufferSize) WriteOutBuffer(file);
}

void TextFileWriteText(TextFile& file, const Text& text) {
  for (uint8_t i = 0; i < text.Length; ++i) TextFileWriteByte(file, text.Chars[i]);
}

void TextFileWriteLiteral(TextFile& file, const char* literal) {
  for (; *literal != 0; ++literal) TextFileWriteByte(file, static_cast<uint8_t>(*literal));
}

void TextFileWriteLineEnd(TextFile& file) {
  TextFileWriteByte(file, 13);
  TextFileWriteByte(file, 10);
}

// Also true on a failure, so the caller checks FileErrorCode before taking it as the end. The byte
// looked at stays in the buffer for TextFileReadByte.
bool TextFileAtEnd(TextFile& file) {
  if (FileErrorCode != 0) return true;
  if (!ByteWaiting(file)) return true;
  return file.Buffer[file.Position] == EndOfFileMark;
}

uint8_t TextFileReadByte(TextFile& file) {
  if (FileErrorCode != 0) return EndOfFileMark;
  if (!ByteWaiting(file)) return EndOfFileMark;
  return file.Buffer[file.Position++];
}

uint16_t TextFileStoredLength(TextFile& file) {
  TextFileOpenForReading(file);
  uint16_t length = 0;
  // Counts whole buffers and ignores the value 26, which scrambled bytes may take (0x8D becomes
  // 26). A file of 300 bytes adds 128, 128 and 44.
  while (FileErrorCode == 0 && ByteWaiting(file)) {
    length = static_cast<uint16_t>(length + file.Count);
    // Marks the buffer as used up; without it ByteWaiting would never refill and the loop would
    // not end.
    file.Position = file.Count;
  }
  TextFileClose(file);
  return length;
}

void TextFileDelete(TextFile& file) {
  if (FileErrorCode != 0) return;
  FileErrorCode = PlatformDeleteFile(file.Name);
}
