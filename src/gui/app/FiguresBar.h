#pragma once

#include "app/context.h"
#include "store/database.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace zentrix::gui {

class FarmScope;

// The bar above the client's tabs while the current farm-year's figures are out of date:
// "Obliczenia nieaktualne od … (zmieniono …)" and "Przelicz", which brings the farm-year up to
// date as the recalculation of all clients does. Hidden while the figures are current or the
// farm-year has no data. It re-reads the record when the farm-year changes, when asked, and every
// two seconds (a change stored in another tab or another program marks the record itself).
class FiguresBar : public QWidget {
    Q_OBJECT
public:
    FiguresBar(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    QString text() const;
    QPushButton* recalcButton() const { return button_; }

public slots:
    void refresh();
    // "Przelicz": the current farm-year, in one unit of work; a failure is shown and keeps it as it was.
    void recalculate();

signals:
    // The farm-year's figures were recalculated: every view re-reads it.
    void recalculated(const zentrix::app::FarmYear& farmYear);
    // Some farm-year's record changed state (the client list re-reads its marks).
    void stateChanged();

private:
    store::Database& db_;
    FarmScope& scope_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    QTimer* timer_ = nullptr;
    QString shown_;
};

} // namespace zentrix::gui
