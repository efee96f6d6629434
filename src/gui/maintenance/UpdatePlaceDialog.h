#pragma once

// "Aktualizacja danych TERYT" (TUpdatePlace): the territorial units brought in step with the
// statistical office's TERC list. The file is staged, the question asked, and the merge of the
// core (teryt_update.h) writes its report into the log area line by line.

#include "store/database.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zentrix::gui {

class UpdatePlaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdatePlaceDialog(store::Database& db, QWidget* parent = nullptr);

    // The file as if chosen in the file dialog: its path in the field, the load button enabled.
    void setFile(const QString& path);
    // "Załaduj dane do bazy danych": stages the file, asks, merges; the window stays
    // open with the report. False when nothing was merged.
    bool loadAndMerge();

    QLineEdit* pathEdit() const { return path_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* loadButton() const { return load_; }
    QPlainTextEdit* logArea() const { return log_; }
    QProgressBar* progressBar() const { return progress_; }
    // The report lines, in order.
    QStringList logLines() const;

private:
    void chooseFile();
    void appendLog(const QString& line);

    store::Database& db_;
    QLineEdit* path_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* load_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

} // namespace zentrix::gui
