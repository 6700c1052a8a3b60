// The "Compiler Messages" window: the lines of the running compile, the error count and the
// stepping from error to error, each step opening the source at the error's line.
#pragma once

#include "lomeditor/core/editor_settings.h"
#include "lomeditor/core/messages_model.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class LomMessages : public QDialog {
public:
    // settings: CompMsgPos and AutoClose, kept up to date. open_error: opens a file at a line.
    LomMessages(QWidget* owner, EditorSettings& settings,
                std::function<void(const ErrorJump&)> open_error);

    // Empties the window for a new compile.
    void clear();
    // ide_messages_add_line: shows one compiler line and counts it.
    void add_line(std::string_view text);
    // ide_goto_error with a step of -1, 0 or +1.
    void goto_error(int step, bool scroll);
    // Close (6550): the window goes.
    void close_window();

    const MessagesModel& model() const { return model_; }
    QPlainTextEdit* text() const { return text_; }
    QLabel* label() const { return label_; }
    QPushButton* up() const { return up_; }
    QPushButton* down() const { return down_; }
    QPushButton* close_button() const { return close_; }
    QCheckBox* auto_close() const { return auto_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layout_controls();
    void show_jump(const ErrorJump& j);
    void remember_place();
    void update_controls();
    void flush();

    EditorSettings& settings_;
    std::function<void(const ErrorJump&)> open_error_;
    MessagesModel model_;
    QPlainTextEdit* text_;
    QPushButton *up_, *down_, *close_;
    QLabel* label_;
    QCheckBox* auto_;
    bool placed_ = false;
    QString pending_;  // lines not yet in the text
    bool flush_queued_ = false;
};
