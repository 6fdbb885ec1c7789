// The field editor: one answer read at the cursor into EditBuffer, echoed
// over the field's placeholder dots, until Enter. Calls the console services
// only.
#include "console/field_editor.h"

#include "console/console.h"

Text EditBuffer;

namespace {

const uint8_t EnterCode = 13;
const uint8_t BackspaceCode = 8;
// A key without a character arrives as this code and then its scan code.
const uint8_t ExtendedKeyCode = 0;

const uint8_t PlaceholderColour = 8;

void Beep() {
  StartTone(220);
  Pause(200);
  StopTone();
}

// The erased cell gets its dark grey dot back and the cursor stands on it.
void EraseLastCharacter() {
  if (EditBuffer.Length == 0) return;
  --EditBuffer.Length;
  MoveCursor(static_cast<uint8_t>(CursorColumn() - 1), CursorRow());
  SetForeground(PlaceholderColour);
  WriteText("\xF9");
  SetForeground(AnswerColour);
  MoveCursor(static_cast<uint8_t>(CursorColumn() - 1), CursorRow());
}

// The fullness test comes first, so a full field beeps for any code.
void TakeCharacter(uint8_t code, uint8_t capacity, const Text& allowedSet) {
  if (EditBuffer.Length >= capacity) {
    Beep();
  } else if (TextContains(allowedSet, code)) {
    TextAppendChar(EditBuffer, code);
    const char echo[2] = {static_cast<char>(code), 0};
    WriteText(echo);
  }
}

}  // namespace

// Cursor and function keys are dropped whole, so an arrow neither types its
// scan code's letter nor beeps at a full field.
void EditField(uint8_t Capacity, const Text& AllowedSet) {
  TextClear(EditBuffer);
  for (;;) {
    const uint8_t code = ReadKeyCode();
    if (code == EnterCode) return;
    if (code == BackspaceCode) {
      EraseLastCharacter();
    } else if (code == ExtendedKeyCode) {
      ReadKeyCode();
    } else {
      TakeCharacter(code, Capacity, AllowedSet);
    }
  }
}
