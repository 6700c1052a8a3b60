// Every message box and chooser the instrument designer shows goes through GaugePrompts, so
// that tests answer them without a modal dialog.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <optional>

class QWidget;

class GaugePrompts {
public:
    virtual ~GaugePrompts() = default;
    virtual void message(QWidget* owner, const QString& caption, const QString& text) = 0;
    // File dialogs; an empty answer is a cancel. filters in Qt's form ("Name (*.A *.B);;...").
    virtual QString open_file(QWidget* owner, const QString& title, const QString& filters,
                              const QString& dir, const QString& default_suffix) = 0;
    virtual QString save_file(QWidget* owner, const QString& title, const QString& filters,
                              const QString& dir, const QString& default_suffix) = 0;
    // The colour chooser, fully open, with the run's 16 custom colours (kept up to date).
    virtual std::optional<QColor> choose_colour(QWidget* owner, const QColor& start,
                                                std::array<QColor, 16>& custom) = 0;
    // The font chooser; a face the chooser could not show is answered unchanged when the
    // family was left as shown.
    virtual std::optional<QFont> choose_font(QWidget* owner, const QFont& start) = 0;
};

// The real dialogs.
class GaugeDialogs : public GaugePrompts {
public:
    void message(QWidget* owner, const QString& caption, const QString& text) override;
    QString open_file(QWidget* owner, const QString& title, const QString& filters,
                      const QString& dir, const QString& default_suffix) override;
    QString save_file(QWidget* owner, const QString& title, const QString& filters,
                      const QString& dir, const QString& default_suffix) override;
    std::optional<QColor> choose_colour(QWidget* owner, const QColor& start,
                                        std::array<QColor, 16>& custom) override;
    std::optional<QFont> choose_font(QWidget* owner, const QFont& start) override;
};
