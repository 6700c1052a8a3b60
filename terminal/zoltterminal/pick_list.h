// A drop-down list of module commands whose closed box can show a text of its own: after a
// pick it shows only the command part of the item ("#MN x" for "#MN x (call macro)"), while
// the list keeps every item with its explanation.
#pragma once

#include <QComboBox>

class PickList : public QComboBox {
public:
    explicit PickList(QWidget* parent = nullptr);
    // The text the closed box shows until another item becomes current.
    void setShownText(const QString& text);
    QString shownText() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shown_;
};
