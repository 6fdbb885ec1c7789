// Text files with a buffer of 128 bytes over the platform's file handles.
// Bytes go out and come in unchanged (a line end is CR LF, and nothing is
// added at the end); written bytes reach the disk when the buffer is full and
// when the file is closed; reading refills the buffer 128 bytes at a time.
// Every operation leaves its result in FileErrorCode. An operation that finds
// a failure there not yet checked does nothing, so a line that is checked
// once, after its line end, stops at its first failed write.
// Calls the platform's file services only.
#ifndef ZORVAPP_APPFILE_TEXT_FILE_H
#define ZORVAPP_APPFILE_TEXT_FILE_H

#include <stdint.h>

#include "console/text.h"

const uint16_t TextFileBufferSize = 128;

enum TextFileMode : uint8_t { TextFileClosed, TextFileWriting, TextFileReading };

struct TextFile {
  const char* Name;  // zero-terminated, in the current directory
  uint16_t Handle;
  TextFileMode Mode;
  uint16_t Position;  // the next byte of Buffer to write or read
  uint16_t Count;     // bytes in Buffer, when reading
  uint16_t Written;   // bytes given to the file since it was created
  uint8_t Buffer[TextFileBufferSize];
};

// Names the file; opens nothing.
void TextFileAssign(TextFile& file, const char* name);

// Creates the file (emptying one that exists) and opens it for writing.
void TextFileCreate(TextFile& file);

// Opens the file for reading at its first byte; a file open for writing is
// closed first, which writes out the rest of its buffer.
void TextFileOpenForReading(TextFile& file);

void TextFileWriteByte(TextFile& file, uint8_t byte);
void TextFileWriteText(TextFile& file, const Text& text);
void TextFileWriteLiteral(TextFile& file, const char* literal);
void TextFileWriteLineEnd(TextFile& file);

// True when no byte is left, or the next byte is 26 (which stays unread).
bool TextFileAtEnd(TextFile& file);

// The next byte; 26 once no byte is left.
uint8_t TextFileReadByte(TextFile& file);

// Writes out the rest of the buffer of a file open for writing, then
// releases the file.
void TextFileClose(TextFile& file);

// How many bytes the closed file holds on the disk, read back to its end
// (26 included); the file is closed again afterwards. A disk may take
// writes and store nothing: this is what it kept.
uint16_t TextFileStoredLength(TextFile& file);

// Removes the named file, which is closed.
void TextFileDelete(TextFile& file);

#endif
