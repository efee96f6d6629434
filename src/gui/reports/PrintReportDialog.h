#pragma once

// The print window "Wydruki": the client's documents ticked on a list, shown as previews ("Zobacz
// raporty") or saved as PDF files in the export folder it names ("Zapisz w formacie PDF"), one file per document and
// per contract, or merged into one file "Plan Nawozowy".

#include "reports/print_set.h"
#include "store/database.h"

#include <QDialog>
#include <QMap>

#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zentrix::gui {

class PrintReportDialog : public QDialog {
    Q_OBJECT
public:
    PrintReportDialog(store::Database& db, qint64 clientId, QWidget* parent = nullptr);

    enum class Mode { Pdf, Preview };
    // Runs the ticked documents in the window's order (both buttons).
    void run(Mode mode);
    // "Wybierz wszystko" of the check boxes' pop-up menu.
    void selectAll();

    QCheckBox* checkBox(reports::PrintDocument document) const { return boxes_.value(document); }
    QCheckBox* mergeBox() const { return merge_; }
    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* previewButton() const { return preview_; }
    // The export folder named in the window, and its "Otwórz folder z raportami" button.
    QLabel* folderLabel() const { return folder_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QMenu* popupMenu() const { return popup_; }
    QString headerCode() const;
    QString headerName() const;

private:
    std::vector<reports::PrintDocument> chosen() const;

    store::Database& db_;
    std::optional<reports::PrintClient> client_;
    QLabel* code_ = nullptr;
    QLabel* name_ = nullptr;
    QMap<reports::PrintDocument, QCheckBox*> boxes_;
    QCheckBox* merge_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QPushButton* preview_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* folder_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QMenu* popup_ = nullptr;
};

} // namespace zentrix::gui
