// The field editor: reads one answer at the cursor into EditBuffer, echoing
// accepted characters over the field's placeholder dots. Calls the console
// services only.
#ifndef ZORVAPP_CONSOLE_FIELD_EDITOR_H
#define ZORVAPP_CONSOLE_FIELD_EDITOR_H

#include <stdint.h>

#include "console/text.h"

extern Text EditBuffer;

// White: answers are echoed in it, and the run sets it before each screen
// that asks one.
const uint8_t AnswerColour = 15;

// At most Capacity characters, each one that AllowedSet holds.
void EditField(uint8_t Capacity, const Text& AllowedSet);

#endif
