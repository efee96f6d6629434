/*
 * Edits one farm mineral fertilizer through a plan::MineralFertilizerRow buffer, which is loaded
 * from the store when an id is given and created fresh otherwise. The constructor builds the name
 * box and one line edit per column, keyed by column name in edits_, and then showValues copies the
 * buffer into them. Picking a name, or emptying the name box, goes through onNameChosen: the row
 * copies the catalogue contents and only the five content edits are refreshed. saveAndClose writes
 * the name first, then every edit and the date, saves the row and keeps the returned id. loading_
 * stops text set by code from counting as the user's change.
 */
#include "plan/MineralFertilizerDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "plan/plan_messages.h"
#include "util/dates.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

// The five contents, copied from the catalogue with the name.
const QStringList kContents = {QStringLiteral("N"), QStringLiteral("K20"), QStringLiteral("Mg"), QStringLiteral("P2O5"),
                               QStringLiteral("CaO")};

// An unset value shows as an empty edit, not as zero, and saveAndClose sends that empty text back
// to the row.
QString numberText(const std::optional<double>& v)
{
    return v ? qs(plan::polishNumber(*v)) : QString();
}

} // namespace

// row_ is set up before any control exists, so a failed load or create stops construction and no
// dialog is built.
MineralFertilizerDialog::MineralFertilizerDialog(store::Database& db, const app::FarmYear& farmYear,
                                                 std::optional<qint64> id, QWidget* parent)
    : QDialog(parent), db_(db),
      row_(id ? plan::MineralFertilizerRow::load(db, farmYear, *id) : plan::MineralFertilizerRow::create(db, farmYear))
{
    setObjectName(QStringLiteral("TNawMineral"));
    setWindowTitle(QStringLiteral("Nawozy mineralne"));
    setModal(true);

    name_ = new QComboBox(this);
    name_->setObjectName(QStringLiteral("Name"));
    name_->setEditable(true);
    // Typed names are not added to the list; the typed text reaches the row only through
    // onNameChosen or saveAndClose.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(320);
    for (const auto& e : plan::mineralCatalogue(db_))
        name_->addItem(qs(e.name));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nazwa mineralnego nawozu"), name_);
    // Each edit uses its column as both its object name and its edits_ key, so showValues and
    // saveAndClose find it by the same string, e.g. "K20".
    auto line = [&](const char* column, const char* label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(qs(column));
        edits_.insert(qs(column), e);
        form->addRow(qs(label), e);
    };
    line("N", "Poziom azotu (kg N/100kg)");
    line("K20", "Poziom potasu (kg K2O/100kg)");
    line("Mg", "Poziom magnezu (kg Mg/100kg)");
    line("P2O5", "Poziom fosforu (kg P2O5/100kg)");
    line("CaO", "Poziom wapna (kg CaO/100kg)");
    line("col", "Ilość nawozu mineralnego (kg)");
    line("price", "Cena");
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("data_buy"));
    date_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date_->setCalendarPopup(true);
    form->addRow(QStringLiteral("Data zakupu"), date_);
    line("saller_name", "Sprzedawca");

    save_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    // Not auto-default, so Enter in a field does not trigger saving; installEnterMovesFocus below
    // handles Enter.
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    // The name signals are connected only after the first fill, so setting the stored name cannot
    // start a catalogue copy.
    showValues();
    connect(name_, &QComboBox::textActivated, this, [this](const QString& t) { onNameChosen(t); });
    // Only an emptied box acts at once, so clearing the name clears the contents. Other typing
    // waits for activation or for saving.
    connect(name_, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!loading_ && t.trimmed().isEmpty())
            onNameChosen(QString());
    });
    installEnterMovesFocus(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

// loading_ is raised around the writes so the editTextChanged handler ignores the name set here.
void MineralFertilizerDialog::showValues()
{
    loading_ = true;
    const auto& v = row_.values();
    name_->setEditText(qs(v.name));
    edits_[QStringLiteral("N")]->setText(numberText(v.n));
    edits_[QStringLiteral("K20")]->setText(numberText(v.k20));
    edits_[QStringLiteral("Mg")]->setText(numberText(v.mg));
    edits_[QStringLiteral("P2O5")]->setText(numberText(v.p2o5));
    edits_[QStringLiteral("CaO")]->setText(numberText(v.cao));
    edits_[QStringLiteral("col")]->setText(numberText(v.col));
    edits_[QStringLiteral("price")]->setText(numberText(v.price));
    edits_[QStringLiteral("saller_name")]->setText(qs(v.sallerName));
    const auto date = util::parseDate(v.dataBuy);
    // A stored date that does not parse, or an empty one, shows as today.
    const util::Date d = date ? *date : util::today();
    date_->setDate(QDate(d.year, d.month, d.day));
    loading_ = false;
}

void MineralFertilizerDialog::onNameChosen(const QString& text)
{
    // Picking the name already in the row keeps any contents typed over the catalogue's.
    if (qs(row_.values().name) == text)
        return; // only a changed name copies the catalogue
    try {
        // Setting Name makes the row copy that entry's contents; an empty name is passed through
        // as well.
        row_.set("Name", ss(text));
    } catch (const std::exception&) {
        // A failure while copying the catalogue leaves the controls as they were.
        return;
    }
    // Only the five contents are refreshed; quantity, price and seller keep what the user typed.
    const auto& v = row_.values();
    loading_ = true;
    edits_[QStringLiteral("N")]->setText(numberText(v.n));
    edits_[QStringLiteral("K20")]->setText(numberText(v.k20));
    edits_[QStringLiteral("Mg")]->setText(numberText(v.mg));
    edits_[QStringLiteral("P2O5")]->setText(numberText(v.p2o5));
    edits_[QStringLiteral("CaO")]->setText(numberText(v.cao));
    loading_ = false;
}

void MineralFertilizerDialog::saveAndClose()
{
    try {
        // The name first: a changed name copies the catalogue, the typed contents then win.
        const QString name = name_->currentText().trimmed();
        // If the name changed, it is set before the contents, so the catalogue copy cannot
        // overwrite the typed contents below.
        if (qs(row_.values().name) != name)
            row_.set("Name", ss(name));
        // Each column gets its trimmed text, empty included. A throw from any set, or from save,
        // skips accept and leaves the dialog open with the row partly updated.
        for (const char* column : {"N", "K20", "Mg", "P2O5", "CaO", "col", "price", "saller_name"})
            row_.set(column, ss(edits_.value(qs(column))->text().trimmed()));
        // The date is stored as dd.MM.yyyy although it is shown as dd/MM/yyyy.
        row_.set("data_buy", ss(date_->date().toString(QStringLiteral("dd.MM.yyyy"))));
        // save puts its yes/no questions to the user through the callback; the returned id lets
        // the page select the saved row.
        savedId_ = row_.save([this](std::string_view q) { return Questions::yes(this, qs(std::string(q))); });
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return;
    }
    accept();
}

} // namespace zentrix::gui
