#include "app/AddClientDialog.h"

#include "common/Inputs.h"
#include "common/PolishOrder.h"
#include "common/Questions.h"
#include "common/Text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

AddClientDialog::AddClientDialog(store::Database& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setWindowTitle(QStringLiteral("Dodaj nowego klienta"));
    auto* warning = new QLabel(
        QStringLiteral("Drogi Użytkowniku! Zachowaj ostrożność podczas wprowadzania informacji. W przyszłości "
                       "poprawienie błędnie wprowadzonego \"Indywidualnego numeru gospodarstwa\" nie będzie możliwe."),
        this);
    warning->setObjectName(QStringLiteral("warning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(139, 0, 0);"));

    ident_ = new QLineEdit(this);
    ident_->setMaxLength(9);
    capitals(ident_);
    name_ = new QLineEdit(this);
    capitals(name_);
    year_ = new QComboBox(this);
    woj_ = new QComboBox(this);
    pow_ = new QComboBox(this);
    gmina_ = new QComboBox(this);
    period_ = new QComboBox(this);
    period_->addItem(QStringLiteral("lipca"), 0);
    period_->addItem(QStringLiteral("marca"), 1);
    period_->setCurrentIndex(-1);
    add_ = new QPushButton(QStringLiteral("Dodaj"), this);
    add_->setEnabled(false);
    add_->setAutoDefault(false);

    fillChoices(year_, app::years(db_), 0);
    fillChoices(woj_, inPolishOrder(app::voivodeships(db_)), 0);

    auto* form = new QFormLayout;
    auto row = [form](const char* column, QWidget* box) {
        form->addRow(qs(std::string(app::clientField(column).label)), box);
    };
    row("code_firm", ident_);
    row("name_firm", name_);
    row("id_year", year_);
    row("id_woj", woj_);
    row("id_pow", pow_);
    row("id_place", gmina_);
    row("p_os", period_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connect(woj_, &QComboBox::currentIndexChanged, this, [this] {
        fillChoices(pow_, inPolishOrder(app::counties(db_, chosenId(woj_))), 0);
        fillChoices(gmina_, {}, 0);
        updateAddButton();
    });
    connect(pow_, &QComboBox::currentIndexChanged, this, [this] {
        fillChoices(gmina_, inPolishOrder(app::communes(db_, chosenId(woj_), chosenId(pow_))), 0);
        updateAddButton();
    });
    for (QComboBox* b : {year_, gmina_})
        connect(b, &QComboBox::currentIndexChanged, this, [this] { updateAddButton(); });
    for (QLineEdit* e : {ident_, name_})
        connect(e, &QLineEdit::textChanged, this, [this] { updateAddButton(); });
    connect(add_, &QPushButton::clicked, this, [this] { onAdd(); });
    installEnterMovesFocus(this);
}

app::NewClient AddClientDialog::entered() const
{
    app::NewClient c;
    c.code = ss(ident_->text());
    c.name = ss(name_->text());
    c.yearId = chosenId(year_);
    c.woj = chosenId(woj_);
    c.pow = chosenId(pow_);
    c.place = chosenId(gmina_);
    c.pOs = period_->currentIndex() < 0 ? 0 : period_->currentData().toInt();
    return c;
}

void AddClientDialog::updateAddButton()
{
    add_->setEnabled(entered().complete());
}

void AddClientDialog::onAdd()
{
    const app::NewClient c = entered();
    try {
        try {
            newId_ = app::addClient(db_, c);
        } catch (const app::DuplicateNumberError& e) {
            if (!Questions::yes(this, qs(e.what())))
                return; // the dialog stays open with the entered data
            newId_ = app::addClient(db_, c, app::SameNumber::Accept);
        }
    } catch (const app::UserError& e) {
        Questions::warning(this, qs(e.what()));
        return;
    } catch (const store::DatabaseError& e) {
        Questions::warning(this, qs(e.what()));
        return;
    }
    accept();
}

SearchClientDialog::SearchClientDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wyszukaj klienta"));
    edit_ = new QLineEdit(this);
    capitals(edit_);
    auto* search = new QPushButton(QStringLiteral("Szukaj"), this);
    search->setDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(search);
    connect(search, &QPushButton::clicked, this, &QDialog::accept);
    connect(edit_, &QLineEdit::returnPressed, this, &QDialog::accept);
}

QString SearchClientDialog::text() const
{
    return edit_->text().toUpper();
}

} // namespace zentrix::gui
