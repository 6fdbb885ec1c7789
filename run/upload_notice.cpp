// The upload notice. Placeholder until the screens land.
#include "run/upload_notice.h"

const char BoardNumber[] = "";

void WriteUploadNotice() {}
