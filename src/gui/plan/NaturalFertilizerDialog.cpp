/*
 * Edits one natural fertilizer through a plan::NaturalFertilizerRow buffer. Every control writes
 * to the row as soon as it changes: edits, lists, the name box and the purchased box all go
 * through apply. apply sets the column by name and then re-checks whether saving is allowed. A
 * catalogue pick goes to chooseCatalogue and redraws every control via showValues, and loading_
 * keeps those redraws from going back into apply. saveAndClose resends number texts that differ
 * from the row's values, so any refused input raises its error, then saves, keeps the outcome and
 * shows its recalculation report before accepting.
 */
#include "plan/NaturalFertilizerDialog.h"
#include "plan/RecalcReportMessage.h"

#include "common/Inputs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/plan_messages.h"
#include "plan/window_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

// The colour of the required fields and of their mark.
const QString kRequiredStyle = QStringLiteral("background: rgb(255, 248, 196);");

// Used both to show the row's numbers and, in saveAndClose, to tell which edits hold text the row
// did not take.
QString numberText(const std::optional<double>& v)
{
    return v ? qs(plan::polishNumber(*v)) : QString();
}

// Turns the core's list entries into the id and text pairs that fillChoices takes.
std::vector<app::Choice> choices(store::Database& db, plan::DialogList list)
{
    std::vector<app::Choice> out;
    for (const auto& c : plan::dialogChoices(db, list))
        out.push_back({c.id, c.text});
    return out;
}

} // namespace

// A failed load or create throws before any control exists.
NaturalFertilizerDialog::NaturalFertilizerDialog(store::Database& db, const app::FarmYear& farmYear,
                                                 std::optional<qint64> id, QWidget* parent)
    : QDialog(parent), db_(db),
      row_(id ? plan::NaturalFertilizerRow::load(db, farmYear, *id) : plan::NaturalFertilizerRow::create(db, farmYear))
{
    setObjectName(QStringLiteral("TNawNatural"));
    setWindowTitle(QStringLiteral("Nawozy naturalne do dyspozycji"));
    setModal(true);

    name_ = new QComboBox(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setEditable(true);
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(360);
    for (const auto& e : plan::naturalCatalogue(db_))
        name_->addItem(qs(e.name), QVariant::fromValue<qint64>(e.id));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Wybrać nawóz z listy"), name_);
    // addEdit both creates the edit and registers it in edits_ under its column, wired to apply.
    form->addRow(QStringLiteral("Ilość t"), addEdit("col_natural"));
    form->addRow(QStringLiteral("Zawartość kgN/t"), addEdit("col_Azot_tn"));
    form->addRow(QStringLiteral("Zawartość K2O"), addEdit("col_K2O"));
    form->addRow(QStringLiteral("Zawartość Mg"), addEdit("col_Mg"));
    form->addRow(QStringLiteral("Zawartość P2O5"), addEdit("col_P2O5"));
    form->addRow(QStringLiteral("Zawartość CaO"), addEdit("col_CaO"));
    purchased_ = new QCheckBox(QStringLiteral("Zakupione"), this);
    purchased_->setObjectName(QStringLiteral("chk_zakup"));
    form->addRow(QString(), purchased_);
    form->addRow(QStringLiteral("Stan i rok stosowania"),
                 addList("id_group_ob_przed", choices(db_, plan::DialogList::NaturalGroup)));
    form->addRow(QStringLiteral("Stałe / płynne"), addList("id_type", choices(db_, plan::DialogList::SolidOrLiquid)));
    form->addRow(QStringLiteral("Rodzaje nawozów i odpadów organicznych"),
                 addList("id_natural_fert", choices(db_, plan::DialogList::NaturalKind)));
    form->addRow(QStringLiteral("Źródła nawozów"), addList("id_term", choices(db_, plan::DialogList::NitrogenSource)));

    // The mark of the required fields.
    auto* mark = new QWidget(this);
    auto* markLayout = new QHBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(mark);
    swatch->setFixedSize(16, 16);
    swatch->setStyleSheet(kRequiredStyle + QStringLiteral(" border: 1px solid gray;"));
    markLayout->addWidget(swatch);
    markLayout->addWidget(new QLabel(QStringLiteral("- pola wymagane"), mark));
    markLayout->addStretch();
    // Only quantity and nitrogen among the edits are marked required, but every list gets the
    // required colour.
    for (const char* c : {"col_natural", "col_Azot_tn"})
        edits_.value(qs(c))->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(kRequiredStyle));
    for (auto* box : std::as_const(lists_))
        box->setStyleSheet(QStringLiteral("QComboBox { %1 }").arg(kRequiredStyle));

    save_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mark);
    buttons->addStretch();
    buttons->addWidget(save_);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    // The edits and lists are already wired to apply; loading_ inside showValues keeps this first
    // fill out of the row.
    showValues();
    connect(name_, &QComboBox::activated, this, [this](int i) { onCatalogueChosen(i); });
    // Typed name text goes straight to the row as its "name" column.
    connect(name_, &QComboBox::editTextChanged, this, [this](const QString& t) { apply(QStringLiteral("name"), t); });
    connect(purchased_, &QCheckBox::toggled, this,
            [this](bool on) { apply(QStringLiteral("chk_zakup"), on ? QStringLiteral("1") : QStringLiteral("0")); });
    installEnterMovesFocus(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* NaturalFertilizerDialog::addEdit(const char* column)
{
    auto* e = new QLineEdit(this);
    const QString name = qs(column);
    e->setObjectName(name);
    edits_.insert(name, e);
    // The column name is captured by value, so each edit keeps writing to its own column.
    connect(e, &QLineEdit::textChanged, this, [this, name](const QString& t) { apply(name, t); });
    return e;
}

QComboBox* NaturalFertilizerDialog::addList(const char* column, std::vector<app::Choice> list)
{
    auto* box = new QComboBox(this);
    const QString name = qs(column);
    box->setObjectName(name);
    fillChoices(box, list, 0);
    lists_.insert(name, box);
    // An id of 0, meaning nothing chosen, is sent as empty text; any other id is sent as its
    // decimal text.
    connect(box, &QComboBox::currentIndexChanged, this, [this, name, box] {
        const qint64 id = chosenId(box);
        apply(name, id ? QString::number(id) : QString());
    });
    return box;
}

void NaturalFertilizerDialog::showValues()
{
    loading_ = true;
    const auto& v = row_.values();
    name_->setEditText(qs(v.name));
    edits_[QStringLiteral("col_natural")]->setText(numberText(v.colNatural));
    edits_[QStringLiteral("col_Azot_tn")]->setText(numberText(v.colAzotTn));
    edits_[QStringLiteral("col_K2O")]->setText(numberText(v.colK2O));
    edits_[QStringLiteral("col_Mg")]->setText(numberText(v.colMg));
    edits_[QStringLiteral("col_P2O5")]->setText(numberText(v.colP2O5));
    edits_[QStringLiteral("col_CaO")]->setText(numberText(v.colCaO));
    purchased_->setChecked(v.purchased);
    // An unset id is passed as 0 to chooseId.
    chooseId(lists_[QStringLiteral("id_group_ob_przed")], v.idGroupObPrzed.value_or(0));
    chooseId(lists_[QStringLiteral("id_type")], v.idType.value_or(0));
    chooseId(lists_[QStringLiteral("id_natural_fert")], v.idNaturalFert.value_or(0));
    chooseId(lists_[QStringLiteral("id_term")], v.idTerm.value_or(0));
    loading_ = false;
    // Called after loading_ is cleared, because apply, which normally refreshes the button, was
    // skipped during the fill.
    updateSaveButton();
}

void NaturalFertilizerDialog::onCatalogueChosen(int index)
{
    const QVariant id = name_->itemData(index);
    // An index without item data, e.g. one that is not a catalogue entry, changes nothing.
    if (!id.isValid())
        return;
    try {
        row_.chooseCatalogue(id.toLongLong());
    } catch (const std::exception&) {
        // A failure while copying the catalogue leaves the controls as they were.
        return;
    }
    // The catalogue can change many columns at once, so every control is redrawn from the row.
    showValues();
}

void NaturalFertilizerDialog::apply(const QString& column, const QString& text)
{
    // Skips writes caused by showValues, which would otherwise send back the values just read.
    if (loading_)
        return;
    try {
        // A refused text is swallowed: the edit keeps it while the row keeps its previous value,
        // and saveAndClose picks up the mismatch.
        row_.set(ss(column), ss(text.trimmed()));
    } catch (const std::exception&) {
        // Half-typed text stays; saving names the field.
    }
    updateSaveButton();
}

void NaturalFertilizerDialog::updateSaveButton()
{
    // The row alone decides whether saving is allowed; the button follows it after every change.
    save_->setEnabled(row_.canSave());
}

void NaturalFertilizerDialog::saveAndClose()
{
    try {
        // A control whose text the row refused while typing is named now.
        const auto& v = row_.values();
        const std::pair<const char*, std::optional<double>> shown[] = {
            {"col_natural", v.colNatural}, {"col_Azot_tn", v.colAzotTn}, {"col_K2O", v.colK2O},
            {"col_Mg", v.colMg},           {"col_P2O5", v.colP2O5},     {"col_CaO", v.colCaO}};
        for (const auto& [column, value] : shown) {
            const QString text = edits_.value(qs(column))->text().trimmed();
            // If an edit holds text the row refused, the row still has its old value, so
            // numberText differs and set is called again. This time the throw reaches the warning
            // below and the dialog stays open.
            if (text != numberText(value))
                row_.set(column, ss(text));
        }
        // save puts its yes/no questions to the user through the callback; its outcome, including
        // the report, stays readable through outcome().
        outcome_ = row_.save([this](std::string_view q) { return Questions::yes(this, qs(std::string(q))); });
        // Set only after save returned, so a failed save leaves saved() false.
        saved_ = true;
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return;
    }
    // The report is shown only on success, just before the dialog closes as accepted.
    showRecalcReport(this, db_, outcome_.report);
    accept();
}

} // namespace zentrix::gui
