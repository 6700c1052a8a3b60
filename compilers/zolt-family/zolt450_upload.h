// The upload records of the data-flash compilers (Zolt450, and LOM450 with fewer blocks
// numbered from 0).
#pragma once

#include "frontend/upload_file.h"

// Record form, block rule and closing record of the Zolt450 compiler's upload files.
const UploadFormat& zolt450_upload_format();
