#pragma once

#include "store/password.h"

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QLineEdit;

namespace zentrix::store {
class Database;
}

namespace zentrix::gui {

// The adviser's own password in the window: asked at start when the program's key does not open
// the database, asked for a copy of another password before a restore, and set, changed or
// removed in "Opcje → Hasło bazy danych…". The typed text is shown as dots and kept no longer
// than the opening or the change needs.

// The passwords of the database at start: three tries, the wrong one said before the next.
store::PasswordSource databasePasswordSource(QWidget* parent);

// The password of the copy `file` offered for a restore: three tries.
store::PasswordSource copyPasswordSource(QWidget* parent, const QString& file);

// "Opcje → Hasło bazy danych…": the current password (when the database has one), the new one
// twice. Empty new fields remove the password, after a question.
class DatabasePasswordDialog : public QDialog {
    Q_OBJECT
public:
    DatabasePasswordDialog(store::Database& db, std::string programKey, QWidget* parent = nullptr);
    ~DatabasePasswordDialog() override;

    void accept() override;

private:
    void clearFields();
    store::Database& db_;
    std::string programKey_;
    QLineEdit* current_ = nullptr;
    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
};

inline const QString kAskRemovePassword = QStringLiteral(
    "Nowe hasło jest puste: hasło bazy danych zostanie usunięte i bazę będzie mógł otworzyć każdy, kto ma "
    "program. Czy na pewno chcesz usunąć hasło?");

} // namespace zentrix::gui
