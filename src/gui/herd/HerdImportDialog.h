#pragma once

// "Ładowanie z CSV (obrót stada)" (TReadCSV_ob): the animal register's file read into the class
// summary of cattle for the reporting period, classes moved between dairy and beef from the
// grid's context menu, and the summary stored as the farm-year's herd rows. Every rule is the
// core's (herd_import.h); a file with bad lines is refused with each line listed, nothing loaded.

#include "app/context.h"
#include "herd/herd_import.h"
#include "store/database.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zentrix::gui {

class DataGrid;

class HerdImportDialog : public QDialog {
    Q_OBJECT
public:
    HerdImportDialog(store::Database& db, const app::FarmYear& farmYear, QWidget* parent = nullptr);

    // The file as if chosen in the file dialog: its name in the input, loading enabled.
    void setFile(const QString& path);
    // "Załaduj dane z pliku ": false when the file was refused or is another farm's.
    bool load();
    // The context-menu command of a summary row (empty for a class without a twin).
    QString moveCommand(int classId) const;
    // The command: asks its question, then moves the class and shows the summary anew.
    bool moveClass(int classId);
    // "Załaduj dane  (Metoda 1) do bazy danych i zamknij": false when nothing was stored.
    bool importToDatabase();

    int periodStart() const;
    void setPeriodStart(int pOs);
    bool periodStartChanged() const { return periodStart() != storedPOs_; }

    QLineEdit* fileEdit() const { return file_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* loadButton() const { return load_; }
    QLabel* farmNumberCaption() const { return numberCaption_; }
    QLabel* farmNumber() const { return number_; }
    QRadioButton* julyOption() const { return july_; }
    QRadioButton* marchOption() const { return march_; }
    QLabel* periodText() const { return period_; }
    QPlainTextEdit* problemList() const { return problems_; }
    QProgressBar* progressBar() const { return progress_; }
    DataGrid* grid() const { return grid_; }
    QPushButton* importButton() const { return import_; }

signals:
    // The herd rows were replaced (and the period start stored when it changed).
    void imported(bool periodStartChanged);

private:
    void build();
    void onPeriodChanged();
    void showSummary(const std::vector<herd::ClassSummaryRow>& rows);
    void showLines(const QString& title, const std::vector<herd::LineProblem>& lines);
    void showContextMenu(qint64 classId, const QPoint& pos);

    store::Database& db_;
    app::FarmYear farmYear_;
    int storedPOs_ = 0;
    bool loaded_ = false;
    QLineEdit* file_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* load_ = nullptr;
    QLabel* numberCaption_ = nullptr;
    QLabel* number_ = nullptr;
    QRadioButton* july_ = nullptr;
    QRadioButton* march_ = nullptr;
    QLabel* period_ = nullptr;
    QPlainTextEdit* problems_ = nullptr;
    QProgressBar* progress_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* import_ = nullptr;
};

} // namespace zentrix::gui
