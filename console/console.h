// Console services: the text screen, cursor, colour, keyboard, speaker, timer
// and clock as the rest of the core uses them, with 1-based columns and rows.
// Works over the platform's screen memory and BIOS cursor (platform.h);
// a Ctrl-Break is noticed here, at the next key read or console write.
#ifndef ZORVAPP_CONSOLE_CONSOLE_H
#define ZORVAPP_CONSOLE_CONSOLE_H

#include <stdint.h>

#include "console/text.h"

// Readies the console: keeps the 80-column text modes 2, 3 and 7, switches
// the 40-column modes 0 and 1 to 2 and 3 and any other mode to 3, sets the
// mode again when the screen is not 80 x 25 (50 rows, 132 columns), shows
// display page 0, and takes the current attribute from the cell under the
// cursor with the blink bit cleared.
void StartConsole();

void ClearScreen();
void MoveCursor(uint8_t x, uint8_t y);
// For a report that must stand clear of the screen's boxes.
void MoveCursorToFreeRow();
uint8_t CursorColumn();
uint8_t CursorRow();
void SetForeground(uint8_t colour);
void WriteText(const Text& text);
void WriteText(const char* literal);
void NewLine();
uint8_t ReadKeyCode();
void StartTone(uint16_t hertz);
void StopTone();
void Pause(uint16_t milliseconds);
void ReadDate(uint16_t* year, uint16_t* month, uint16_t* day);
void ReadTime(uint16_t* hour, uint16_t* minute);

// A pending Ctrl-Break ends the run here: the palette and cursor back,
// "^C" and a line end at the cursor, exit code 255; without one, nothing.
// Key reads and writes call it; so does the DOS program's pause (a fade's)
// while the applicant's answers are still coming. The host acts on a break
// in its own wait instead.
void StopOnBreak();

// The attribute that the next write uses.
uint8_t CurrentAttribute();

#endif
