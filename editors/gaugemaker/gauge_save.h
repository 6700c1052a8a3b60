// "Save Instrument": the modal progress dialog of a save. The save itself (every frame
// rendered, encoded and written) runs on a thread of its own, which reports its progress to
// the dialog by queued calls; the dialog has no buttons and closes when the thread has ended.
// Nothing else renders meanwhile: the designer's `saving` flag is set for the whole time.
#pragma once

#include <QDialog>

#include <string>
#include <thread>

#include "gaugemaker/core/ins_designer.h"
#include "instrument/ins_error.h"

class QLabel;
class QProgressBar;

class GaugeSaveDialog : public QDialog {
public:
    GaugeSaveDialog(InsDesigner& designer, std::string path, QWidget* owner);
    ~GaugeSaveDialog() override;

    // Runs the save and waits for it in the dialog's modal loop.
    InsError run();
    const std::string& why() const { return why_; }

protected:
    void reject() override {}  // the save cannot be cancelled
    void showEvent(QShowEvent* event) override;

private:
    void progress(const QString& text, int position, int maximum);

    InsDesigner& d_;
    std::string path_;
    QLabel* text_;
    QProgressBar* bar_;
    std::thread worker_;
    InsError result_ = InsError::NONE;
    std::string why_;
};
