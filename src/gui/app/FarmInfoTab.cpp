#include "app/FarmInfoTab.h"

#include "app/period.h"
#include "common/Inputs.h"
#include "common/PolishOrder.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "reports/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zentrix::gui {

FarmInfoTab::FarmInfoTab(store::Database& db, QWidget* parent) : QWidget(parent), db_(db)
{
    build();
    setClient(std::nullopt);
}

void FarmInfoTab::build()
{
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("code_firm"));
    code_->setReadOnly(true);
    code_->setMaxLength(9);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name_firm"));
    capitals(name_);
    address_ = new QLineEdit(this);
    postCode_ = new QLineEdit(this);
    postCode_->setInputMask(QStringLiteral("99-999"));
    postOffice_ = new QLineEdit(this);
    woj_ = new QComboBox(this);
    pow_ = new QComboBox(this);
    gmina_ = new QComboBox(this);
    for (QComboBox* b : {woj_, pow_, gmina_})
        b->setMinimumContentsLength(30);
    phone_ = new QLineEdit(this);
    phone_->setInputMask(QStringLiteral("+48-999-999-999"));
    email_ = new QLineEdit(this);
    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("id_year"));
    july_ = new QRadioButton(QStringLiteral("lipca"), this);
    march_ = new QRadioButton(QStringLiteral("marca"), this);
    july_->setEnabled(false);
    march_->setEnabled(false);
    obMix_ = new QCheckBox(QStringLiteral("Obornik mieszany"), this);
    pomiotMix_ = new QCheckBox(QStringLiteral("Pomiot mieszany"), this);
    gncaMix_ = new QCheckBox(QStringLiteral("Gnojowica mieszana"), this);
    odchMix_ = new QCheckBox(QStringLiteral("Odchody mieszane"), this);
    period_ = new QLabel(this);
    period_->setObjectName(QStringLiteral("period"));
    save_ = new QPushButton(QStringLiteral("Zapisz informacje"), this);
    save_->setEnabled(false);
    titlePage_ = new QPushButton(QStringLiteral("Wydrukuj stronę tytułową planu nawozów"), this);
    connect(titlePage_, &QPushButton::clicked, this, [this] { printTitlePage(); });

    auto* form = new QFormLayout;
    auto row = [form](const char* column, QWidget* box) {
        form->addRow(qs(std::string(app::clientField(column).label)), box);
    };
    row("code_firm", code_);
    row("name_firm", name_);
    row("adress_firm", address_);
    row("code_post", postCode_);
    row("name_post", postOffice_);
    row("id_woj", woj_);
    row("id_pow", pow_);
    row("id_place", gmina_);
    row("phone", phone_);
    row("email", email_);
    row("id_year", year_);
    auto* periodStart = new QHBoxLayout;
    periodStart->addWidget(july_);
    periodStart->addWidget(march_);
    periodStart->addStretch();
    form->addRow(QStringLiteral(" Początek okresu   "), periodStart);

    auto* mixing = new QGroupBox(QStringLiteral("Informacje o gospodarowaniu nawozami naturalnymi"), this);
    auto* mixingLayout = new QVBoxLayout(mixing);
    for (QCheckBox* c : {obMix_, pomiotMix_, gncaMix_, odchMix_})
        mixingLayout->addWidget(c);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(titlePage_);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(period_);
    left->addWidget(mixing);
    left->addLayout(buttons);
    left->addStretch();
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 2);
    outer->addStretch(1);

    fillChoices(year_, app::years(db_), 0);
    fillChoices(woj_, inPolishOrder(app::voivodeships(db_)), 0);

    for (QLineEdit* e : {name_, address_, postCode_, postOffice_, phone_, email_})
        connect(e, &QLineEdit::textEdited, this, [this] { startEditing(); });
    for (QCheckBox* c : {obMix_, pomiotMix_, gncaMix_, odchMix_})
        connect(c, &QCheckBox::toggled, this, [this] { startEditing(); });
    connect(woj_, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_ || !record_)
            return;
        record_->setWoj(chosenId(woj_));
        fillCounties();
        fillCommunes();
        startEditing();
    });
    connect(pow_, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_ || !record_)
            return;
        record_->setPow(chosenId(pow_));
        fillCommunes();
        startEditing();
    });
    connect(gmina_, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_ || !record_)
            return;
        record_->place = chosenId(gmina_);
        startEditing();
    });
    connect(year_, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_ || !record_)
            return;
        record_->yearId = chosenId(year_);
        startEditing();
        onYearChanged();
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    installEnterMovesFocus(this);
}

// The units the client has stay on offer even when a TERC list took them out of use.
std::optional<std::int64_t> FarmInfoTab::keptCounty() const
{
    if (stored_ && record_ && stored_->woj == record_->woj)
        return stored_->pow;
    return std::nullopt;
}

std::optional<std::int64_t> FarmInfoTab::keptCommune() const
{
    if (stored_ && record_ && stored_->woj == record_->woj && stored_->pow == record_->pow)
        return stored_->place;
    return std::nullopt;
}

void FarmInfoTab::fillCounties()
{
    const QSignalBlocker block(pow_);
    fillChoices(pow_, record_ ? inPolishOrder(app::counties(db_, record_->woj, keptCounty())) : std::vector<app::Choice>{},
                record_ ? record_->pow : 0);
}

void FarmInfoTab::fillCommunes()
{
    const QSignalBlocker block(gmina_);
    fillChoices(gmina_,
                record_ ? inPolishOrder(app::communes(db_, record_->woj, record_->pow, keptCommune())) : std::vector<app::Choice>{},
                record_ ? record_->place : 0);
}

void FarmInfoTab::setClient(const std::optional<app::ClientRecord>& record)
{
    record_ = record;
    stored_ = record;
    editing_ = false;
    save_->setEnabled(false);
    fillFromRecord();
    onYearChanged();
}

void FarmInfoTab::fillFromRecord()
{
    loading_ = true;
    const app::ClientRecord r = record_.value_or(app::ClientRecord{});
    code_->setText(qs(r.code).toUpper());
    name_->setText(qs(r.name));
    address_->setText(qs(r.address));
    postCode_->setText(qs(r.postCode));
    postOffice_->setText(qs(r.postOffice));
    phone_->setText(qs(r.phone));
    email_->setText(qs(r.email));
    {
        const QSignalBlocker b(woj_);
        fillChoices(woj_, inPolishOrder(app::voivodeships(db_, stored_ ? std::optional(stored_->woj) : std::nullopt)),
                    r.woj);
        chooseId(woj_, r.woj);
    }
    fillCounties();
    fillCommunes();
    {
        const QSignalBlocker b(year_);
        chooseId(year_, r.yearId);
    }
    july_->setChecked(r.pOs == 0);
    march_->setChecked(r.pOs == 1);
    obMix_->setChecked(r.obMix);
    pomiotMix_->setChecked(r.pomiotMix);
    gncaMix_->setChecked(r.gncaMix);
    odchMix_->setChecked(r.odchMix);
    setEnabled(record_.has_value());
    loading_ = false;
}

void FarmInfoTab::startEditing()
{
    if (loading_ || !record_)
        return;
    editing_ = true;
    save_->setEnabled(true);
}

void FarmInfoTab::onYearChanged()
{
    updatePeriod();
    // As the farm-year lookup of the core: a year that is not a row of the year table (0, or an
    // id without a row, so none of the box's items) is no farm-year.
    emit yearChanged(record_ && year_->currentIndex() >= 0 ? record_->yearId : 0);
}

void FarmInfoTab::updatePeriod()
{
    if (!record_ || year_->currentIndex() < 0) {
        period_->clear();
        return;
    }
    const int year = year_->currentText().toInt();
    period_->setText(qs(app::reportingPeriodLabel(year, record_->pOs)));
}

QString FarmInfoTab::periodLabel() const
{
    return period_->text();
}

bool FarmInfoTab::save()
{
    if (!record_)
        return false;
    if (editing_) {
        record_->name = ss(name_->text());
        record_->address = ss(address_->text());
        record_->postCode = ss(maskedText(postCode_));
        record_->postOffice = ss(postOffice_->text());
        record_->phone = ss(maskedText(phone_));
        record_->email = ss(email_->text());
        record_->obMix = obMix_->isChecked();
        record_->pomiotMix = pomiotMix_->isChecked();
        record_->gncaMix = gncaMix_->isChecked();
        record_->odchMix = odchMix_->isChecked();
        try {
            if (auto warning = app::saveClient(db_, *record_))
                Questions::warning(this, qs(*warning));
        } catch (const app::UserError& e) {
            // The client rule: the edit stays on the tab to be completed.
            Questions::warning(this, qs(e.what()));
            return false;
        } catch (const store::DatabaseError& e) {
            Questions::warning(this, qs(e.what()));
            return false;
        }
        // The stored record (name trimmed, in capitals) is what the tab shows from now on.
        if (auto stored = app::loadClient(db_, record_->id))
            record_ = stored;
        stored_ = record_;
        name_->setText(qs(record_->name));
    }
    editing_ = false;
    save_->setEnabled(false);
    emit saved(record_->id);
    return true;
}

void FarmInfoTab::discard()
{
    const bool yearDiffers = record_ && stored_ && record_->yearId != stored_->yearId;
    record_ = stored_;
    editing_ = false;
    save_->setEnabled(false);
    fillFromRecord();
    if (yearDiffers)
        onYearChanged();
    else
        updatePeriod();
}

} // namespace zentrix::gui

namespace zentrix::gui {

void FarmInfoTab::printTitlePage()
{
    const app::ClientRecord r = record_.value_or(app::ClientRecord{});
    previewReport(this, db_, {r.id, r.yearId}, QStringLiteral("title"));
}

} // namespace zentrix::gui
