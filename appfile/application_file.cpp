// The application file. Placeholder until the file phase lands.
#include "appfile/application_file.h"

Text ApplicationFileName;

void MakeApplicationFile() {}
