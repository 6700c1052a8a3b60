// One document window of the macro editor: an MDI child holding the text of one macro file.
#pragma once

#include "lomeditor/core/editor_settings.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <functional>
#include <string>

class LomDocument : public QMdiSubWindow {
public:
    explicit LomDocument(const QString& title, QWidget* parent = nullptr);

    QPlainTextEdit* edit() const { return edit_; }
    const std::string& path() const { return path_; }
    void set_path(const std::string& path);   // also the title
    QString title() const { return title_; }  // without the modified mark
    void set_title(const QString& title);

    // Modified against the last load or save: undoing back to that state clears it, undoing
    // further sets it again.
    bool modified() const;
    void set_unmodified();

    // Replaces the whole text by a file's bytes; the undo history is emptied. A long text is
    // shown at once with its first lines and the rest follows in slices while the event loop
    // runs; meanwhile the document is read-only and counts as unchanged.
    void load_bytes(std::string_view bytes);
    bool loading() const { return !pending_.isEmpty(); }
    // The rest of a text that is being loaded, at once (before anything reads the whole text).
    void finish_loading();
    // The text as file bytes, lines ended by CR LF (all of it, also while it is loaded).
    std::string bytes(bool* lossy = nullptr);

    int family = 0;         // index into the family table; 0 = none
    int family_block = -1;  // the line that names the family
    bool closed = false;

    // Show state as the workspace stores it (1 normal, 2 minimised, 3 maximised) and the
    // rectangle of the normal position inside the MDI area.
    int show_state() const;
    QRect normal_rect() const { return normal_rect_; }

    // Asked on every close request; false keeps the window open.
    std::function<bool(LomDocument*)> close_query;
    // Called after every change of the text.
    std::function<void(LomDocument*)> changed;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_title();
    void load_more(qsizetype chars);
    void loaded();
    QPlainTextEdit* edit_;
    QString pending_;  // a text being loaded; its first pending_at_ characters are in
    qsizetype pending_at_ = 0;
    bool read_only_ = false;  // the edit's own state, back when the text is in
    std::string path_;
    QString title_;
    QRect normal_rect_;
};
