// The progress dialog of a file send: "Please wait...", a bar, a memo and "&Stop". It has no
// close box and ignores Escape: the report of its job, or Stop, closes it.
#pragma once

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class Tf_progress : public QDialog {
public:
    explicit Tf_progress(QWidget* parent = nullptr);

    // Range 0..total bytes and position (scaled when the count does not fit the bar).
    void setRange(qint64 total);
    void setPosition(qint64 done);
    void clearLines();
    void addLine(const QString& line);
    std::function<void()> on_stop;  // "&Stop"

    QProgressBar* bar() const { return pgb_bar; }

protected:
    void reject() override {}  // Escape does not close it

private:
    QProgressBar* pgb_bar;
    QPlainTextEdit* mem_data;
    QPushButton* btn_cancel;
    int shift_ = 0;  // bytes are shifted right by this much for the bar
};
