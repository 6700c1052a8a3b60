// The Wexo compiler's image as the expression stage reads it back: PICTURE_W/H from the
// stored pictures, STRING_W/H over the stored fonts.
#pragma once

#include <memory>

#include "frontend/compile_context.h"
#include "frontend/expr_extent.h"

// Pictures and fonts the tables point to (offsets into the image buffer). A picture record
// whose first byte is 0 (a button) has its width and height in the next two bytes, any other
// in its first two; a font is an FH7 record.
std::unique_ptr<ExprResources> wexo_image_resources(CompileContext& ctx);
