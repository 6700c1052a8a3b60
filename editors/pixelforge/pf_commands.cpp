// bme_command: every command of the menus, the accelerators and the toolbar.
#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_colours.h"
#include "pixelforge/core/bme_files.h"
#include "pixelforge/core/bme_tools.h"
#include "pf_dialogs.h"
#include "pf_icons.h"
#include "pf_qimage.h"
#include "pf_window.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

// Runs the command with the given id and then refreshes the action states. Single ids have their
// own case; the default branch sorts the rest by number range (recent files, colours, tools,
// picture operations, depth conversions), and an id outside them changes nothing but still reaches
// update_states.
void PfMainWindow::command(int id)
{
    switch (id) {
    case 110: new_command(); break;
    case 120:
        if (bme_ask_save(sh_, st_, *this))
            bme_open_dialog(sh_, st_, *this);
        break;
    case 130: bme_import_font(sh_, st_, *this, import_); break;
    // An untitled picture passes the same empty path that command 150 passes, so the two calls are
    // then identical.
    case 140: bme_save(sh_, st_, *this, sh_.untitled ? std::string() : sh_.current_path); break;
    case 150: bme_save(sh_, st_, *this, ""); break;
    case 160: bme_export(sh_, st_, *this); break;
    case 180: close(); break;
    case 210: bme_undo(st_); break;
    case 215: bme_redo(st_); break;
    case 220: copy_picture(); break;
    case 230: paste_picture(); break;
    case 235:
        // resize_ is a member, so the proportional tick of the last accepted dialog is offered
        // again next time.
        if (dialogs_->resize_bitmap(this, sh_.settings, resize_, st_.width, st_.height))
            bme_resize(st_, resize_.width, resize_.height, resize_.proportional);
        break;
    case 236: bme_remove_border(st_); break;
    case 241:
    case 242:
    case 243:
    case 244: bme_size_step(st_, sh_.settings, id); break;
    case 510:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(sh_.help_file)));
        break;
    case 520: dialogs_->about(this); break;
    default:
        if (id >= PF_RECENT_FIRST_ID && id < PF_RECENT_FIRST_ID + PF_RECENT) {
            const std::string path =
                recent_absolute(sh_.recent, size_t(id - PF_RECENT_FIRST_ID), sh_.program_dir);
            // The path is tested first, so an entry that yields no path does not ask about saving.
            if (!path.empty() && bme_ask_save(sh_, st_, *this))
                bme_open_file(sh_, st_, *this, path);
        } else if ((id >= 311 && id <= 313) || (id >= 321 && id <= 323)) {
            bme_choose_colour(st_, id);
        } else if ((id >= 341 && id <= 347) || (id >= 351 && id <= 357)) {
            const ToolChoice c = bme_choose_tool(st_, id);
            // A negative toolbar_image means the button keeps its icon. Otherwise the image number
            // is remembered under the tool now in st_.tool, and that tool's button is redrawn from
            // the strip.
            if (c.toolbar_image >= 0) {
                tool_images_[st_.tool] = c.toolbar_image;
                actions_[st_.tool]->setIcon(pf_toolbar_icon(strip_, c.toolbar_image));
            }
            if (c.text_dialog)
                dialogs_->place_text(this, st_.text_font);
        } else if ((id >= 420 && id <= 428) || (id >= 450 && id <= 453)) {
            bme_bitmap_op(st_, id);
        } else if (id >= 431 && id <= 444 && id != 430) {
            if (bme_convert_depth(st_, id)) {
                colour_window_follow();
                shell_changed();
            }
        }
        break;
    }
    // Also reached after a cancelled dialog, because the cases break instead of returning.
    update_states();
}

void PfMainWindow::new_command()
{
    // The new picture replaces the document.
    if (!bme_ask_save(sh_, st_, *this))
        return;
    // The dialog works on copies, so cancelling it leaves the size and depth of the current
    // picture untouched.
    int32_t w = st_.width, h = st_.height, bpp = st_.bpp;
    if (!dialogs_->new_bitmap(this, sh_.settings, w, h, bpp))
        return;
    st_.width = w;
    st_.height = h;
    st_.bpp = bpp;
    // The colour count follows from the depth below 24 bits: 4 gives 16 and 8 gives 256.
    st_.colours = bpp >= 24 ? COLOURS_24BIT : int32_t(1) << bpp;
    // It receives no size of its own, so the fields of st_ must be set before this call.
    bme_new_picture(sh_, st_, *this);
    sh_.untitled = 1;
    multi_close();
    sim_send(SIM_SEND_PREPARE | SIM_SEND_PICTURE);
}

void PfMainWindow::copy_picture()
{
    DibImage dib;
    if (bme_bitmap_to_dib(st_, dib))
        QGuiApplication::clipboard()->setImage(pf_dib_to_qimage(dib));
}

void PfMainWindow::paste_picture()
{
    // A clipboard without a picture gives a null image, and the paste ends there without touching
    // the document.
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return;
    const DibImage dib = pf_qimage_to_dib(image);
    if (!dib.empty())
        bme_bitmap_op(st_, OP_PASTE, &dib);
}
