// The application file: the application text written to the work file
// "TEMP.$$$", copied byte by byte through ScrambleByte into the file named
// ApplicationFileName, both files closed and the work file deleted. Calls
// the application text, the buffered text files, the run-time error stop and
// the field editor's EditBuffer.
#ifndef ZORVAPP_APPFILE_APPLICATION_FILE_H
#define ZORVAPP_APPFILE_APPLICATION_FILE_H

#include "appfile/text_file.h"
#include "console/text.h"

// The FileStem followed by ".app", as typed.
extern Text ApplicationFileName;

extern TextFile WorkFile;
extern TextFile ApplicationFile;

// Takes the FileStem from EditBuffer and the answers from ApplicationForm;
// returns once the application file is complete and the work file deleted,
// and ends the program itself on a failed file operation.
void MakeApplicationFile();

#endif
