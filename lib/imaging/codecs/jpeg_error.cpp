/*
 * Routes libjpeg's fatal errors and warnings into a JpegErrorManager, then turns the code kept
 * there into an ImgStatus. Install comes first; a fatal error jumps to the manager's recovery
 * point, so setjmp must have filled it before further library calls.
 */
#include <cstring>

#include <jerror.h>

#include "jpeg_error_internal.h"

namespace {

void on_error_exit(j_common_ptr cinfo)
{
    // Valid only while pub is the manager's first member, as the library knows just pub's address.
    auto* m = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, m->message);
    m->code = cinfo->err->msg_code;
    std::longjmp(m->recovery, 1);
}

void on_emit_message(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;  // trace messages
    auto* m = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    ++cinfo->err->num_warnings;
    // Stray bytes between markers do not harm the picture; every other warning means image
    // data that is cut short or corrupt.
    if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA || m->damaged)
        return;
    (*cinfo->err->format_message)(cinfo, m->message);
    // The first damage is kept: later warnings are counted but return above.
    m->code = cinfo->err->msg_code;
    m->damaged = true;
    if (m->stop_on_damage)
        std::longjmp(m->recovery, 1);
}

// Replaces the library's default, which prints to stderr.
void on_output_message(j_common_ptr) {}

}  // namespace

ImgStatus jpeg_error_status(const JpegErrorManager& manager)
{
    // Unlisted codes, such as JWRN_HIT_MARKER, stay CORRUPT.
    ImgError error = ImgError::CORRUPT;
    switch (manager.code) {
    case JERR_NO_SOI: error = ImgError::NOT_FORMAT; break;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
    case JWRN_JPEG_EOF: error = ImgError::TRUNCATED; break;
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE: error = ImgError::NO_MEMORY; break;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: error = ImgError::TOO_LARGE; break;
    default: break;
    }
    return {error, manager.message};
}

jpeg_error_mgr* jpeg_error_install(JpegErrorManager& manager)
{
    // Clears stop_on_damage and recovery too, so set both after this call.
    std::memset(&manager, 0, sizeof manager);
    jpeg_error_mgr* pub = jpeg_std_error(&manager.pub);
    pub->error_exit = on_error_exit;
    pub->emit_message = on_emit_message;
    pub->output_message = on_output_message;
    return pub;
}
