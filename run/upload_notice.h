// The upload notice: two lines over the logo naming the application file in
// capitals and advertising the headquarters board. Calls the console
// services and reads ApplicationFileName.
#ifndef ZORVAPP_RUN_UPLOAD_NOTICE_H
#define ZORVAPP_RUN_UPLOAD_NOTICE_H

extern const char BoardNumber[];

void WriteUploadNotice();

#endif
