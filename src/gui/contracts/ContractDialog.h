#pragma once

#include "contracts/contracts.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace zentrix::gui {

class DataGrid;

// "Umowa" (TContractAdd): one contract laid out as the printed contract, in reading order, with
// the grid of its lines. Works on a core ContractSession: header fields go to it as typed, lines
// are stored as they change; closing however it is closed forgets the header changes and removes
// the lines of a contract that was never saved.
class ContractDialog : public QDialog {
    Q_OBJECT
public:
    // `seller` and `sellerAddress`: the current client's name and address.
    ContractDialog(store::Database& db, contracts::ContractSession session, const QString& seller,
                   const QString& sellerAddress, QWidget* parent = nullptr);

    const contracts::ContractSession& session() const { return session_; }
    DataGrid* lines() const { return lines_; }
    QLineEdit* field(const QString& column) const { return fields_.value(column); }
    QDateEdit* dateField() const { return date_; }
    QPlainTextEdit* settlementField() const { return settlement_; }
    QPushButton* saveAndCloseButton() const { return saveClose_; }
    QPushButton* saveAndPrintButton() const { return savePrint_; }
    QAction* addLineAction() const { return addLine_; }
    QAction* deleteLineAction() const { return deleteLine_; }
    QPushButton* addLineButton() const { return addLineButton_; }
    QPushButton* deleteLineButton() const { return deleteLineButton_; }

    // "Dodaj" and "Usuń" of the line grid's buttons and pop-up menu.
    void addLine();
    void deleteCurrentLine();
    // The drop-down of a line's fertilizer: the farm-year's fertilizers with something left.
    QMenu* fertilizerMenu(qint64 lineId);
    void chooseFertilizer(qint64 lineId, qint64 fertilizerId);
    // Both save buttons (tag 1 closes, tag 2 stays open); false when the core refused.
    bool save(int tag);

signals:
    // Lines or the header were stored: the farm's balances changed.
    void contractChanged();

protected:
    void done(int result) override;

private:
    void reloadLines();
    void applyHeader();
    void onLineEdited(qint64 id, const QString& field, const QVariant& value);

    store::Database& db_;
    contracts::ContractSession session_;
    QHash<QString, QLineEdit*> fields_;
    QDateEdit* date_ = nullptr;
    QPlainTextEdit* settlement_ = nullptr;
    DataGrid* lines_ = nullptr;
    QPushButton* saveClose_ = nullptr;
    QPushButton* savePrint_ = nullptr;
    QAction* addLine_ = nullptr;
    QAction* deleteLine_ = nullptr;
    QPushButton* addLineButton_ = nullptr;
    QPushButton* deleteLineButton_ = nullptr;
    bool closed_ = false;
};

} // namespace zentrix::gui
