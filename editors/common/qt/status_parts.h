// A status bar split into parts whose right edges lie at fixed distances from the window's
// right end, each part a text the program sets by number.
#pragma once

#include <QStatusBar>
#include <QString>
#include <vector>

class QLabel;

class StatusParts : public QStatusBar {
public:
    // right_gaps: for every part but the last, the distance of its right edge from the
    // bar's right end (the macro editor: 130 and 70); the last part reaches the end.
    StatusParts(std::vector<int> right_gaps, QWidget* parent = nullptr);

    // app_status_text: sets the text of one part; an unknown part is ignored. A part after the
    // first grows to show a text that is wider than it is (and stays that wide).
    void app_status_text(int part, const QString& text);
    // Makes a part after the first wide enough for text at once (the widest it is to show).
    void fit_text(int part, const QString& text);
    QString text(int part) const;
    int parts() const { return int(labels_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    std::vector<int> gaps_;
    std::vector<int> fit_;  // per part: the width its widest text needs
    std::vector<QLabel*> labels_;
};
