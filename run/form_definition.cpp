// The form definition's data. Positions are the first placeholder of each
// field on the form image; OutputLabels are the application text's.
#include "run/form_definition.h"

// Holds the answers and the table that drives the questions: each entry of FormRows points at its
// allowed set and at the member here that receives the answer, so the asking loop needs no code
// for single fields except Sysop. PrintableSet has to be built before the first row is edited.
ApplicationFormRecord ApplicationForm;

// Not const, since it is filled at run time; the rows keep its address, so they see the filled
// set.
Text PrintableSet;
// The leading number is the length and must match the literal, here ten digits.
const Text DigitSet = {10, "0123456789"};
const Text YesNoSet = {4, "YyNn"};
// Split literals keep a hex escape from swallowing the letters after it.
const Text FileNameSet = {70,
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                          "\x8F\x8E\x99"
                          "abcdefghijklmnopqrstuvwxyz"
                          "\x86\x84\x94"
                          "_-1234567890"};

// Sysop must stay ahead of the GroupSysopsOnly rows, which are skipped unless its answer is
// already Y. X plus Capacity minus 1 is a field's last column: 40 + 38 - 1 = 77 for Email.
const FieldSpec FormRows[LabelledRowCount] = {
    {13, 5, 21, &PrintableSet, &ApplicationForm.Handle, GroupAll, "       HANDLE : "},
    {57, 5, 21, &PrintableSet, &ApplicationForm.ApplyAs, GroupAll, "     APPLY AS : "},
    {16, 6, 50, &PrintableSet, &ApplicationForm.RealName, GroupAll, "    REAL NAME : "},
    {76, 6, 2, &DigitSet, &ApplicationForm.Age, GroupAll, "          AGE : "},
    {19, 7, 59, &PrintableSet, &ApplicationForm.Affiliations, GroupAll, " AFFiLiATiONS : "},
    {15, 8, 12, &PrintableSet, &ApplicationForm.Voice, GroupAll, "      VOiCE # : +"},
    {40, 8, 38, &PrintableSet, &ApplicationForm.Email, GroupAll, "       E-MAiL : "},
    {20, 9, 2, &PrintableSet, &ApplicationForm.YearsBbsing, GroupAll, "YEARS BBS'iNG : "},
    {42, 9, 10, &PrintableSet, &ApplicationForm.ComputerType, GroupAll, "COMPUTER TYPE : "},
    {70, 9, 8, &PrintableSet, &ApplicationForm.ModemSpeed, GroupAll, "  MODEM SPEED : "},
    {23, 10, 1, &YesNoSet, &ApplicationForm.Sysop, GroupAll, "       SYSOP? : "},
    {40, 10, 38, &PrintableSet, &ApplicationForm.BoardName, GroupSysopsOnly, "    BOARDNAME : "},
    {31, 11, 21, &PrintableSet, &ApplicationForm.BoardAff, GroupSysopsOnly, "    BOARD AFF : "},
    {66, 11, 12, &PrintableSet, &ApplicationForm.BoardPhone, GroupSysopsOnly, "       NUMBER : +"},
    {22, 12, 30, &PrintableSet, &ApplicationForm.Board1, GroupAll, "     BOARD #1 : "},
    {66, 12, 12, &PrintableSet, &ApplicationForm.Number1, GroupAll, "    NUMBER #1 : +"},
    {22, 13, 30, &PrintableSet, &ApplicationForm.Board2, GroupAll, "     BOARD #2 : "},
    {66, 13, 12, &PrintableSet, &ApplicationForm.Number2, GroupAll, "    NUMBER #2 : +"},
};

// Y is 17 for the first row; the run places each row from the cursor.
const FieldSpec ReasonRow = {3, 17, 76, &PrintableSet, nullptr, GroupReasons, nullptr};

// With no Answer to copy into, this row can't go through AskField, which dereferences it.
const FieldSpec FileNameRow = {61, 2, 8, &FileNameSet, nullptr, GroupFileName, nullptr};

// The counter is 16 bits wide because a uint8_t would wrap from 255 to 0 and never end the loop.
// Clearing first keeps a repeated call from appending the 224 codes twice.
void BuildPrintableSet() {
  TextClear(PrintableSet);
  for (uint16_t code = 32; code <= 255; ++code) TextAppendChar(PrintableSet, static_cast<uint8_t>(code));
}
