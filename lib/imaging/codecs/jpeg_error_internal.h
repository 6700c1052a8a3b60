// libjpeg's error handling turned into failure results: the library's fatal errors jump back
// to the caller's recovery point instead of ending the process, and its warnings about
// damaged data are kept so that a decode that met them can be refused.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "imaging/picture/img_error.h"

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
    int code;      // the library's message code of the error or damage met
    bool damaged;  // a warning about damaged data was met
    // A warning about damaged data ends the work at once (a jump to `recovery`) instead of
    // letting the library go on over the rest of the data.
    bool stop_on_damage;
};

// The failure a manager has met, as a status with the library's words.
ImgStatus jpeg_error_status(const JpegErrorManager& manager);

// Installs the manager on a library record (before jpeg_create_*); no output, no exit.
jpeg_error_mgr* jpeg_error_install(JpegErrorManager& manager);
