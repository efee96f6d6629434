#include "plan/ApplicationDialog.h"
#include "plan/RecalcReportMessage.h"

#include "common/Inputs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/application_checks.h"
#include "plan/plan_messages.h"
#include "plan/window_support.h"
#include "widgets/PolishNumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

QDate toQDate(const util::Date& d)
{
    return QDate(d.year, d.month, d.day);
}

util::Date fromQDate(const QDate& d)
{
    return {d.year(), d.month(), d.day()};
}

QString numberText(const std::optional<double>& v)
{
    return v ? qs(plan::polishNumber(*v)) : QString();
}

} // namespace

ApplicationDialog::ApplicationDialog(store::Database& db, plan::ApplicationRow row, QWidget* parent)
    : QDialog(parent), db_(db), row_(std::move(row))
{
    const bool natural = row_.kind() == plan::ApplicationKind::Natural;
    setObjectName(natural ? QStringLiteral("TAddNaturalNaw") : QStringLiteral("TAddMineralNaw"));
    setWindowTitle(qs(row_.caption()));
    setModal(true);

    term_ = new QComboBox(this);
    term_->setObjectName(QStringLiteral("term"));
    std::vector<app::Choice> terms;
    for (const auto& c : plan::dialogChoices(db_, plan::DialogList::Term))
        terms.push_back({c.id, c.text});
    fillChoices(term_, terms, 0);

    // The fertilizer list shows two titled columns: the name and what is left.
    fertilizer_ = new QComboBox(this);
    fertilizer_->setObjectName(natural ? QStringLiteral("id_naw_natural") : QStringLiteral("id_naw_mineral"));
    auto* model = new QStandardItemModel(0, 2, fertilizer_);
    model->setHorizontalHeaderLabels({QStringLiteral("Nazwa nawozu"), QStringLiteral("Saldo")});
    for (const auto& f : plan::fertilizerChoices(db_, row_.kind(), row_.farmYear())) {
        auto* name = new QStandardItem(qs(f.name));
        name->setData(QVariant::fromValue<qint64>(f.id), Qt::UserRole);
        auto* saldo = new QStandardItem(f.saldo ? polish::formatReal(*f.saldo, 2) : QString());
        saldo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow({name, saldo});
    }
    auto* view = new QTreeView(fertilizer_);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(false);
    fertilizer_->setModel(model);
    fertilizer_->setView(view);
    view->setColumnWidth(0, 320);
    view->setColumnWidth(1, 90);
    view->setMinimumWidth(430);
    if (!natural)
        fertilizer_->setMaxVisibleItems(10);
    fertilizer_->setCurrentIndex(-1);

    dose_ = new QLineEdit(this);
    dose_->setObjectName(natural ? QStringLiteral("col_naw_natur_tn") : QStringLiteral("col_naw_mineral_tn_ga"));
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("date"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    full_ = new QCheckBox(QStringLiteral("Wydrukować pełną datę"), this);
    fact_ = new QCheckBox(QStringLiteral("Rzeczywisty termin stosowania nawozu"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Termin nawożenia"), term_);
    form->addRow(natural ? QStringLiteral("Planowany rodzaj nawozu naturalnego")
                         : QStringLiteral("Planowany rodzaj nawozu mineralnego"),
                 fertilizer_);
    form->addRow(natural ? QStringLiteral("Ilość w t/ha lub m3/ha") : QStringLiteral("Ilość w kg/ha"), dose_);
    form->addRow(QStringLiteral("Data zastosowania nawozu"), date_);
    form->addRow(QString(), full_);
    form->addRow(QString(), fact_);
    fertilizer_->setMinimumWidth(320);

    save_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    save_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    load();
    connect(term_, &QComboBox::currentIndexChanged, this, [this] { onTermChanged(); });
    connect(fertilizer_, &QComboBox::currentIndexChanged, this, [this] { onFertilizerChanged(); });
    connect(dose_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    installEnterMovesFocus(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

void ApplicationDialog::load()
{
    loading_ = true;
    chooseId(term_, row_.term().value_or(0));
    if (row_.fertilizerId()) {
        const int at = fertilizer_->findData(QVariant::fromValue<qint64>(*row_.fertilizerId()), Qt::UserRole);
        fertilizer_->setCurrentIndex(at);
    }
    dose_->setText(numberText(row_.dose()));
    dose_->setEnabled(row_.doseEditable());
    full_->setChecked(row_.fullDate());
    fact_->setChecked(row_.factDate());
    showDate();
    loading_ = false;
    updateSaveButton();
}

void ApplicationDialog::showDate()
{
    const auto range = row_.datePickerRange();
    date_->setDateRange(toQDate(range.start), toQDate(range.end));
    date_->setDate(toQDate(row_.datePickerDate()));
    date_->setEnabled(row_.datePickerEnabled());
}

void ApplicationDialog::onTermChanged()
{
    if (loading_)
        return;
    const qint64 id = chosenId(term_);
    try {
        row_.setTerm(id ? std::optional<int>(int(id)) : std::nullopt);
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    showDate();
}

void ApplicationDialog::onFertilizerChanged()
{
    if (loading_)
        return;
    const QVariant data = fertilizer_->currentData(Qt::UserRole);
    try {
        row_.setFertilizer(data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt);
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    dose_->setEnabled(row_.doseEditable());
    if (!row_.doseEditable())
        dose_->setText(QStringLiteral("0"));
    updateSaveButton();
}

void ApplicationDialog::updateSaveButton()
{
    save_->setEnabled(!dose_->text().trimmed().isEmpty() && !fertilizer_->currentText().isEmpty());
}

void ApplicationDialog::saveAndClose()
{
    try {
        row_.setDose(ss(dose_->text().trimmed()));
        row_.setDate(fromQDate(date_->date()));
        if (row_.fullDate() != full_->isChecked())
            row_.setFullDate(full_->isChecked());
        if (row_.factDate() != fact_->isChecked())
            row_.setFactDate(fact_->isChecked());
        // Beyond the stock, above 170 kg N/ha or above 100 % coverage: ask, naming the figure.
        if (const auto question = plan::saveQuestion(db_, row_); question && !Questions::yes(this, qs(*question)))
            return;
        const auto outcome = row_.save();
        savedId_ = outcome.id;
        report_ = outcome.report;
    } catch (const std::exception& e) {
        // A date outside the term's window, a bad dose: the dialog stays open with its edits.
        Questions::warning(this, qs(e.what()));
        return;
    }
    showRecalcReport(this, db_, report_);
    accept();
}

} // namespace zentrix::gui
