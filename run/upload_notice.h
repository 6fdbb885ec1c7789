// The upload notice: two lines over the logo naming the application file in
// capitals and advertising the headquarters board. Calls the console
// services; upper-cases ApplicationFileName in place.
#ifndef ZORVAPP_RUN_UPLOAD_NOTICE_H
#define ZORVAPP_RUN_UPLOAD_NOTICE_H

// The headquarters board's dial-up number, 14 characters.
extern const char BoardNumber[];

// Row 21 names ApplicationFileName, upper-cased in place (a-z only); row 22
// is the board's advert. Leaves the cursor at column 1 of row 23 in blue.
void WriteUploadNotice();

#endif
