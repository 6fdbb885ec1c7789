// The form definition: every answer of an interview, the rows that ask them
// in asking order, and the four allowed sets. Data only; the run sequence
// walks FormRows and the application text writes their OutputLabels.
#ifndef ZORVAPP_RUN_FORM_DEFINITION_H
#define ZORVAPP_RUN_FORM_DEFINITION_H

#include <stdint.h>

#include "console/text.h"

struct ApplicationFormRecord {
  Text Handle;
  Text ApplyAs;
  Text RealName;
  Text Age;
  Text Affiliations;
  Text Voice;
  Text Email;
  Text YearsBbsing;
  Text ComputerType;
  Text ModemSpeed;
  Text Sysop;
  Text BoardName;
  Text BoardAff;
  Text BoardPhone;
  Text Board1;
  Text Number1;
  Text Board2;
  Text Number2;
  Text Reasons[6];
};

extern ApplicationFormRecord ApplicationForm;

extern Text PrintableSet;
extern const Text DigitSet;
extern const Text YesNoSet;
extern const Text FileNameSet;

enum FieldGroup : uint8_t { GroupAll, GroupSysopsOnly, GroupReasons, GroupFileName };

struct FieldSpec {
  uint8_t X;
  uint8_t Y;
  uint8_t Capacity;  // cells, one a character: the placeholder dots
  const Text* AllowedSet;
  Text* Answer;  // null for the file name, which stays in EditBuffer
  FieldGroup Group;
  const char* OutputLabel;  // null where the application text has none
};

// Rows 1..18 of the form, HANDLE to NUMBER #2, in asking order and in the
// order of the application text's labelled lines.
const uint8_t LabelledRowCount = 18;
extern const FieldSpec FormRows[LabelledRowCount];

// The reason rows: column 3 of the rows below the heading, six at most.
extern const FieldSpec ReasonRow;
const uint8_t ReasonRowCount = 6;

// The file stem on the file-name screen.
extern const FieldSpec FileNameRow;

// Fills PrintableSet with the codes 32 to 255 in ascending order.
void BuildPrintableSet();

#endif
