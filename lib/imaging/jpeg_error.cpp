#include <cstring>

#include <jerror.h>

#include "jpeg_error_internal.h"

namespace {

void on_error_exit(j_common_ptr cinfo)
{
    auto* m = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, m->message);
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
    m->damaged = true;
}

void on_output_message(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* jpeg_error_install(JpegErrorManager& manager)
{
    std::memset(&manager, 0, sizeof manager);
    jpeg_error_mgr* pub = jpeg_std_error(&manager.pub);
    pub->error_exit = on_error_exit;
    pub->emit_message = on_emit_message;
    pub->output_message = on_output_message;
    return pub;
}
