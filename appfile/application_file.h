// The application file: the application text written to the work file
// "TEMP.$$$", copied byte by byte through ScrambleByte into the file named
// ApplicationFileName, and the work file deleted. Calls the application
// text, the buffered text files and the run-time error stop.
#ifndef ZORVAPP_APPFILE_APPLICATION_FILE_H
#define ZORVAPP_APPFILE_APPLICATION_FILE_H

#include "console/text.h"

extern Text ApplicationFileName;

// Takes the FileStem from EditBuffer and the answers from ApplicationForm.
void MakeApplicationFile();

#endif
