#pragma once

#include "plan/recalculation.h"
#include "store/database.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zentrix::gui {

// The message after a save or a recalculation that could not compute everything: one line per
// parcel, then a "Szczegóły" part (hidden until asked for, it scrolls) naming every missing value
// as the adviser finds it. It fits a 1366×768 screen however long the details are. An optional
// button besides OK ("Otwórz katalog") closes it as chosen.
class RecalcReportBox : public QDialog {
    Q_OBJECT
public:
    RecalcReportBox(const QString& summary, const QString& details, const QString& action, QWidget* parent = nullptr);

    QLabel* summaryLabel() const { return summary_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    QPlainTextEdit* detailsView() const { return details_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* actionButton() const { return action_; } // nullptr without an action
    bool actionChosen() const { return chosen_; }

private:
    void showDetails(bool shown);

    QLabel* summary_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* action_ = nullptr;
    bool chosen_ = false;
};

// How the message is shown: the window runs a RecalcReportBox; the tests replace the handler to
// record what was shown and to choose the action. True when the action was chosen.
struct RecalcReportShow {
    using Handler = std::function<bool(QWidget* parent, const QString& summary, const QString& details,
                                       const QString& action)>;
    static Handler& handler();
};

// Shows what a recalculation could not compute, the missing values named as the adviser finds
// them; when one of them is in "Katalog upraw" or "Katalog gleb i zasobności", the message offers
// "Otwórz katalog", which opens that catalogue on the value's page and row. Nothing is shown for a
// complete report.
void showRecalcReport(QWidget* parent, store::Database& db, const plan::RecalcReport& report);

} // namespace zentrix::gui
