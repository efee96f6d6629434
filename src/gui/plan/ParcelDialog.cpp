#include "plan/ParcelDialog.h"

#include "catalogues/reference_tables.h"
#include "plan/RecalcReportMessage.h"

#include "common/Inputs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/parcels.h"
#include "plan/plan_messages.h"
#include "plan/recalculation.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace zentrix::gui {

namespace {

using F = plan::ParcelField;

// The manure list under the previous crop: only manure while it is open.
class ManureBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void(bool manureOnly)> refill;

    void showPopup() override
    {
        if (refill)
            refill(true);
        QComboBox::showPopup();
    }
};

QLabel* heading(const char* text, QWidget* parent)
{
    auto* l = new QLabel(qs(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

ParcelDialog::ParcelDialog(store::Database& db, const app::FarmYear& farmYear, std::optional<qint64> id,
                           QWidget* parent)
    : QDialog(parent), db_(db),
      row_(id ? plan::ParcelRow::load(db, *id) : plan::ParcelRow::create(db, farmYear))
{
    setObjectName(QStringLiteral("TInfoDzRol"));
    setWindowTitle(QStringLiteral("Informacje o działce rolnej"));
    setModal(true);

    auto* main = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Działka rolna"), addEdit(F::RolDz));
    top->addRow(QStringLiteral("Nr działki/działek ewiden."), addEdit(F::NomDz));
    top->addRow(QStringLiteral("Powierzchnia działki rolnej (ha)"), addEdit(F::PowHReal));
    top->addRow(QStringLiteral("Powierzchnia, na której zastosowano nawóz"), addEdit(F::PowH));
    top->addRow(QStringLiteral("Zasiew z listy rozporządzenia"), addBox(F::IdUprawa, plan::ParcelLookup::Culture, false));
    top->addRow(QStringLiteral("Plon w t/ha"), addEdit(F::PlonT));
    top->addRow(QStringLiteral("Rodzaj rośliny"), addBox(F::IdTypePlant, plan::ParcelLookup::TypePlant, false));
    main->addLayout(top);

    main->addWidget(heading("INFORMACJE O GLEBIE", this));
    auto* soil = new QFormLayout;
    auto* soilCategory = addBox(F::IdKatGleby, plan::ParcelLookup::SoilCategory, false);
    // What the rows "wariant 2"–"wariant 5" are, as the soil catalogue says it.
    soilCategory->setToolTip(qs(catalogues::referenceTableNote(catalogues::ReferenceTable::SoilCategory)));
    soil->addRow(QStringLiteral("Kategoria gleby"), soilCategory);
    soil->addRow(QStringLiteral("Kwasowość (pH)"), addBox(F::IdZPH, plan::ParcelLookup::Acidity, false));
    soil->addRow(QStringLiteral("Zawartość P2O5"), addBox(F::IdZP2O5, plan::ParcelLookup::ContentClass, false));
    soil->addRow(QStringLiteral("Zawartość K2O"), addBox(F::IdZK2O, plan::ParcelLookup::ContentClass, false));
    soil->addRow(QStringLiteral("Zawartość Mg"), addBox(F::IdZMg, plan::ParcelLookup::ContentClass, false));
    main->addLayout(soil);

    auto* previous = new QGroupBox(QStringLiteral("PRZEDPLON"), this);
    previous->setObjectName(QStringLiteral("PRZEDPLON"));
    auto* prev = new QFormLayout(previous);
    auto* kind = addBox(F::IdRodPrzed, plan::ParcelLookup::PreviousCrop, true);
    kind->setMaxVisibleItems(10);
    prev->addRow(QStringLiteral("Rodzaj przedplonu"), kind);
    prev->addRow(QStringLiteral("Obornik pod przedplon "), addBox(F::IdObPrzed, plan::ParcelLookup::FarmNatural, true));
    prev->addRow(QStringLiteral("Dawka obornika (t/ha)"), addEdit(F::ColTnPrzed));
    main->addWidget(previous);

    // The requirement above the maximum dose, in the register's warning font.
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("warning"));
    warning_->setWordWrap(true);
    warning_->setMaximumWidth(560);
    warning_->setStyleSheet(QStringLiteral("color: rgb(255, 99, 71); font-weight: bold;"));
    main->addWidget(warning_);
    // What the recalculation counts as 0 of this parcel's own data (a note, not a refusal).
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setWordWrap(true);
    notes_->setMaximumWidth(560);
    main->addWidget(notes_);
    showNotes();

    save_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    save_->setAutoDefault(false);
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    main->addLayout(buttons);

    for (QWidget* w : controls_)
        w->setMinimumWidth(300);
    load();
    installEnterMovesFocus(this);
    main->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size window
}

void ParcelDialog::showNotes()
{
    QStringList lines;
    QString warning;
    if (row_.id()) {
        try {
            for (const auto& n : plan::parcelInsight(db_, *row_.id()).notes)
                lines << qs(n);
            if (const auto r = plan::loadParcelRecord(db_, *row_.id()))
                warning = qs(plan::requirementAboveMaximumText(*r));
        } catch (const std::exception&) {
            // The notes are an aid: a parcel they cannot be read for shows none.
        }
    }
    warning_->setText(warning);
    warning_->setVisible(!warning.isEmpty());
    notes_->setText(lines.isEmpty() ? QString() : QStringLiteral("Uwagi do obliczeń:\n") + lines.join(u'\n'));
    notes_->setVisible(!lines.isEmpty());
}

QLineEdit* ParcelDialog::addEdit(plan::ParcelField field)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(qs(std::string(plan::parcelColumn(field))));
    controls_.insert(int(field), e);
    connect(e, &QLineEdit::textChanged, this, [this, field] { onEdited(field); });
    return e;
}

QComboBox* ParcelDialog::addBox(plan::ParcelField field, plan::ParcelLookup list, bool optional)
{
    QComboBox* box = nullptr;
    if (field == F::IdObPrzed) {
        auto* m = new ManureBox(this);
        m->refill = [this, m, list, optional](bool manureOnly) { fillBox(m, list, optional, manureOnly); };
        manure_ = m;
        box = m;
    } else {
        box = new QComboBox(this);
    }
    box->setObjectName(qs(std::string(plan::parcelColumn(field))));
    controls_.insert(int(field), box);
    fillBox(box, list, optional, false);
    connect(box, &QComboBox::currentIndexChanged, this, [this, field] { onEdited(field); });
    return box;
}

void ParcelDialog::fillBox(QComboBox* box, plan::ParcelLookup list, bool optional, bool manureOnly)
{
    const qint64 current = chosenId(box);
    std::vector<app::Choice> choices;
    if (optional)
        choices.push_back({0, ""});
    for (const auto& c : plan::parcelChoices(db_, row_.farmYear(), list, manureOnly))
        choices.push_back({c.id, c.text});
    // The value already chosen stays choosable.
    if (current != 0 && std::none_of(choices.begin(), choices.end(), [&](const auto& c) { return c.id == current; }))
        choices.push_back({current, ss(box->currentText())});
    fillChoices(box, choices, current);
}

void ParcelDialog::load()
{
    loading_ = true;
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        const auto field = F(it.key());
        if (auto* e = qobject_cast<QLineEdit*>(it.value())) {
            e->setText(qs(row_.displayText(field)));
        } else if (auto* b = qobject_cast<QComboBox*>(it.value())) {
            chooseId(b, row_.key(field).value_or(0));
        }
    }
    loading_ = false;
    updateSaveButton();
}

void ParcelDialog::apply(plan::ParcelField field)
{
    QWidget* w = controls_.value(int(field));
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QString text = e->text().trimmed();
        if (text == qs(row_.displayText(field)))
            return;
        row_.set(field, ss(text));
    } else if (auto* b = qobject_cast<QComboBox*>(w)) {
        const qint64 id = chosenId(b);
        const std::optional<std::int64_t> chosen = id != 0 ? std::optional<std::int64_t>(id) : std::nullopt;
        if (chosen == row_.key(field))
            return;
        row_.setNumber(field, chosen ? std::optional<double>(double(*chosen)) : std::nullopt);
    }
}

void ParcelDialog::onEdited(plan::ParcelField field)
{
    if (loading_)
        return;
    edited_ = true;
    try {
        apply(field);
    } catch (const std::exception&) {
        // Half-typed text stays in the control; saving names the field.
    }
    updateSaveButton();
}

void ParcelDialog::updateSaveButton()
{
    bool filled = true;
    for (const auto field : plan::requiredParcelFields()) {
        QWidget* w = controls_.value(int(field));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            filled = filled && !e->text().trimmed().isEmpty();
        else if (auto* b = qobject_cast<QComboBox*>(w))
            filled = filled && !b->currentText().isEmpty();
    }
    save_->setEnabled(filled || (!row_.isNew() && row_.isModified()));
}

void ParcelDialog::saveAndClose()
{
    for (const auto field : plan::enteredParcelFields()) {
        if (!controls_.contains(int(field)))
            continue;
        try {
            apply(field);
        } catch (const std::exception& e) {
            Questions::warning(this, qs(e.what()));
            controls_.value(int(field))->setFocus();
            return;
        }
    }
    if (const auto question = row_.yieldQuestion(); question && row_.isModified()
        && !Questions::yes(this, qs(*question))) {
        controls_.value(int(F::PlonT))->setFocus();
        return;
    }
    try {
        const auto outcome = row_.save();
        if (outcome.written) {
            savedId_ = outcome.id;
            report_ = outcome.report;
            showRecalcReport(this, db_, report_);
        }
    } catch (const plan::PlanError& e) {
        Questions::warning(this, qs(e.what()));
        if (e.kind() == plan::PlanError::Kind::AreaTooLarge)
            controls_.value(int(F::PowH))->setFocus();
        else if (const auto f = plan::parcelFieldByName(e.column()); f && controls_.contains(int(*f)))
            controls_.value(int(*f))->setFocus();
        return;
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return;
    }
    accept();
}

void ParcelDialog::reject()
{
    if (edited_ && !Questions::yes(this, QString::fromUtf8(kDiscardParcelEditsQuestion)))
        return;
    QDialog::reject();
}

} // namespace zentrix::gui
