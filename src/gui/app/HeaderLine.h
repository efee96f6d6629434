#pragma once

#include <QFrame>
#include <QLabel>

namespace zentrix::gui {

// A label that shows as much of its text as fits, ending in "…", with the whole text as tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShown();
    QString full_;
};

// The workspace header above the tabs, in capitals: "ROK GOSPODARCZY: 2025  (123456781)" always
// whole, then the client's name, cut short with "…" when the window is too narrow for it.
class HeaderLine : public QFrame {
    Q_OBJECT
public:
    explicit HeaderLine(QWidget* parent = nullptr);
    // Both empty clears the line.
    void set(const QString& yearAndNumber, const QString& name);
    void clear() { set({}, {}); }
    // The whole line as one text (empty when cleared).
    QString text() const;

    QLabel* yearAndNumberLabel() const { return fixed_; }
    ElidedLabel* nameLabel() const { return name_; }

private:
    QLabel* fixed_ = nullptr;
    ElidedLabel* name_ = nullptr;
};

} // namespace zentrix::gui
