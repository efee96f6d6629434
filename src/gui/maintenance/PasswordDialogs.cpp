#include "maintenance/PasswordDialogs.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "store/database.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

constexpr int kTries = 3;

// One password typed as dots; nothing when cancelled.
std::optional<std::string> askOnce(QWidget* parent, const QString& title, const QString& label)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("passwordPrompt"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::string typed = dialog.textValue().toStdString();
    dialog.setTextValue(QString());
    return typed;
}

store::PasswordSource promptSource(QWidget* parent, QString title, QString label)
{
    return [parent, title, label](int attempt) -> std::optional<std::string> {
        if (attempt >= kTries)
            return std::nullopt;
        const QString text = attempt == 0 ? label
                                          : QString::fromUtf8(store::kWrongPasswordText) +
                                                QStringLiteral("\n%1 (próba %2 z %3)").arg(label).arg(attempt + 1).arg(kTries);
        return askOnce(parent, title, text);
    };
}

} // namespace

store::PasswordSource databasePasswordSource(QWidget* parent)
{
    return promptSource(parent, QStringLiteral("Hasło bazy danych"),
                        QStringLiteral("Baza danych jest chroniona hasłem. Podaj hasło bazy danych:"));
}

store::PasswordSource copyPasswordSource(QWidget* parent, const QString& file)
{
    return promptSource(parent, QStringLiteral("Hasło kopii"),
                        QStringLiteral("Kopia \"%1\" ma własne hasło. Podaj hasło kopii:").arg(file));
}

DatabasePasswordDialog::DatabasePasswordDialog(store::Database& db, std::string programKey, QWidget* parent)
    : QDialog(parent), db_(db), programKey_(std::move(programKey))
{
    setWindowTitle(QStringLiteral("Hasło bazy danych"));
    auto* layout = new QVBoxLayout(this);
    const bool has = store::hasOwnPassword(db_, programKey_);
    auto* about = new QLabel(
        has ? QStringLiteral("Baza danych ma własne hasło. Podaj obecne hasło, a potem nowe dwa razy; puste nowe "
                             "hasło usuwa hasło bazy danych.")
            : QStringLiteral("Baza danych jest zaszyfrowana kluczem programu. Własne hasło sprawi, że bez niego nikt "
                             "nie otworzy bazy ani jej kopii zapisanych od teraz. Hasła nie da się odzyskać."),
        this);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto* form = new QFormLayout;
    const auto field = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    if (has) {
        current_ = field("currentPassword");
        form->addRow(QStringLiteral("Obecne hasło:"), current_);
    }
    first_ = field("newPassword");
    second_ = field("repeatPassword");
    form->addRow(QStringLiteral("Nowe hasło:"), first_);
    form->addRow(QStringLiteral("Powtórz nowe hasło:"), second_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DatabasePasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DatabasePasswordDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

DatabasePasswordDialog::~DatabasePasswordDialog()
{
    clearFields();
}

void DatabasePasswordDialog::clearFields()
{
    for (QLineEdit* edit : {current_, first_, second_})
        if (edit)
            edit->clear();
}

void DatabasePasswordDialog::accept()
{
    const bool has = store::hasOwnPassword(db_, programKey_);
    if (has && !store::isCurrentPassword(db_, current_->text().toStdString())) {
        Questions::warning(this, QStringLiteral("Nieprawidłowe obecne hasło bazy danych. Hasło pozostało bez zmian."));
        current_->setFocus();
        current_->selectAll();
        return;
    }
    std::string first = first_->text().toStdString();
    std::string second = second_->text().toStdString();
    struct Wipe {
        std::string& a;
        std::string& b;
        ~Wipe()
        {
            store::wipe(a);
            store::wipe(b);
        }
    } wiped{first, second};
    try {
        if (first.empty() && second.empty()) {
            if (!has) {
                Questions::warning(this, QStringLiteral("Podaj nowe hasło dwa razy. Baza danych nie ma własnego hasła "
                                                        "do usunięcia."));
                first_->setFocus();
                return;
            }
            if (!Questions::yes(this, kAskRemovePassword))
                return;
            store::removePassword(db_, programKey_);
            clearFields();
            Questions::info(this, QStringLiteral("Usunięto hasło bazy danych. Baza jest znów zaszyfrowana kluczem "
                                                 "programu."));
        } else {
            store::checkNewPassword(first, second);
            store::setPassword(db_, first);
            clearFields();
            Questions::info(this, has ? QStringLiteral("Zmieniono hasło bazy danych. Kopie zapisane od teraz mają "
                                                       "to samo hasło.")
                                      : QStringLiteral("Ustawiono hasło bazy danych. Kopie zapisane od teraz mają "
                                                       "to samo hasło."));
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        second_->setFocus();
        second_->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace zentrix::gui
