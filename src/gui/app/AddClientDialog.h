#pragma once

#include "app/clients.h"
#include "store/database.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

// "Dodaj nowego klienta": the new client's number, name, year, address units and period start.
// "Dodaj" (enabled while the client rule's fields are filled) checks the number, asks before a
// second client with the same number, and stores the client; closing otherwise stores nothing.
class AddClientDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddClientDialog(store::Database& db, QWidget* parent = nullptr);

    // The stored client's id after "Dodaj" succeeded.
    qint64 newClientId() const { return newId_; }

    QLineEdit* identEdit() const { return ident_; }
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* yearBox() const { return year_; }
    QComboBox* wojBox() const { return woj_; }
    QComboBox* powBox() const { return pow_; }
    QComboBox* gminaBox() const { return gmina_; }
    QComboBox* periodBox() const { return period_; }
    QPushButton* addButton() const { return add_; }

private:
    app::NewClient entered() const;
    void updateAddButton();
    void onAdd();

    store::Database& db_;
    qint64 newId_ = 0;
    QLineEdit* ident_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* year_ = nullptr;
    QComboBox* woj_ = nullptr;
    QComboBox* pow_ = nullptr;
    QComboBox* gmina_ = nullptr;
    QComboBox* period_ = nullptr;
    QPushButton* add_ = nullptr;
};

// "Wyszukaj klienta": one text box in capitals and "Szukaj".
class SearchClientDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchClientDialog(QWidget* parent = nullptr);
    QString text() const;
    QLineEdit* edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
};

} // namespace zentrix::gui
