#include "herd/AnimalRowDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "herd/herd_messages.h"
#include "herd/herd_view_rules.h"
#include "widgets/GridTypes.h"
#include "widgets/PolishNumbers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace zentrix::gui {

namespace {

constexpr int kTypeRows = 20;

// Inputs of the housing systems and the type flag that decides whether each is enabled.
struct SystemInput {
    const char* column;
    herd::HousingSystem system;
};
constexpr SystemInput kSystemInputs[] = {
    {"gl_ob_col_sr", herd::HousingSystem::DeepLitter},
    {"pl_ob_col_sr", herd::HousingSystem::ShallowLitter},
    {"bz_col_sr", herd::HousingSystem::Litterless},
    {"so_col_sr", herd::HousingSystem::OpenSystem},
};

// How a value is written in an input: head counts whole, computed figures with two decimals,
// typed numbers as typed.
QString valueText(const herd::FieldInfo& info, const std::optional<double>& value)
{
    if (!value)
        return {};
    if (info.kind == herd::FieldKind::Count)
        return polish::formatInteger(qRound64(*value));
    if (info.access == herd::FieldAccess::Computed)
        return polish::formatReal(*value, 2);
    return qs(herd::polishNumberText(*value));
}

} // namespace

AnimalRowDialog::AnimalRowDialog(store::Database& db, herd::HerdRow row, QWidget* parent)
    : QDialog(parent), db_(db), row_(std::move(row))
{
    setObjectName(QStringLiteral("TFormAnimalOs"));
    setWindowTitle(QStringLiteral("Obrót stada"));
    setModal(true);
    build();
    fillTypes();
    applySystemFlags();
    showValues();
}

void AnimalRowDialog::setShaded(QLineEdit* edit, bool shaded)
{
    edit->setReadOnly(shaded);
    // Shaded inputs are skipped by the Tab key.
    edit->setFocusPolicy(shaded ? Qt::NoFocus : Qt::StrongFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, shaded ? CellStyle::shadedColor() : palette().color(QPalette::Base));
    edit->setPalette(p);
}

QLineEdit* AnimalRowDialog::addInput(const char* column, bool readOnly)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(qs(column));
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(110);
    setShaded(edit, readOnly);
    inputs_.insert(qs(column), edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { commit(edit); });
    return edit;
}

void AnimalRowDialog::build()
{
    // One grid: labels right-aligned before their inputs, the intake and outgo side by side.
    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(8);
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    int r = 0;
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("id_type_animal"));
    type_->setMaxVisibleItems(kTypeRows);
    type_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type_->setMinimumContentsLength(36);
    layout->addWidget(label(QStringLiteral("Rodzaj zwierząt ")), r, 0);
    layout->addWidget(type_, r++, 1, 1, 3);
    layout->addWidget(label(QStringLiteral("Wsp. przelicznia na DJP")), r, 0);
    layout->addWidget(addInput("coef_DJP", true), r, 1);
    layout->addWidget(label(QStringLiteral("Ilość DJP")), r, 2);
    layout->addWidget(addInput("col_DJP", true), r++, 3);
    layout->addWidget(label(QStringLiteral("Okres przebywania w grupie w miesiącach")), r, 0);
    layout->addWidget(addInput("Il_mies_grup", false), r++, 1);
    layout->addWidget(label(QStringLiteral("Stan na początku roku (w sztukach)")), r, 0);
    layout->addWidget(addInput("stan_na_pocz", false), r++, 1);

    auto group = [this](const QString& title, std::initializer_list<std::pair<const char*, const char*>> rows,
                        const char* totalColumn, const char* totalLabel) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight);
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        for (const auto& [text, column] : rows)
            form->addRow(qs(text), addInput(column, false));
        form->addRow(qs(totalLabel), addInput(totalColumn, true));
        return box;
    };
    layout->addWidget(group(QStringLiteral("Przychody"),
                            {{"urodzenia", "pr_z_ur"}, {"z przeklasowania", "pr_z_przek"}, {"zakup", "pr_z_zakup"}},
                            "pr_razem", "Przychody razem"),
                      r, 0, 1, 2);
    layout->addWidget(group(QStringLiteral("Rozchody"),
                            {{"na przklasowanie", "roz_przek"},
                             {"przedaż, uboje na własny użytek", "roz_sprzed"},
                             {"upadki, uboje z konieczności", "roz_pad"}},
                            "roz_razem", "Rozchody razem"),
                      r++, 2, 1, 2);

    layout->addWidget(label(QStringLiteral("Stan na koniec roku (w sztukach)")), r, 0);
    layout->addWidget(addInput("stan_na_kon", true), r++, 1);
    layout->addWidget(label(QStringLiteral("Stan przelotowy")), r, 0);
    layout->addWidget(addInput("przelotow", true), r++, 1);
    layout->addWidget(label(QStringLiteral("Stan średnioroczny")), r, 0);
    layout->addWidget(addInput("stan_sr", true), r++, 1);

    auto* systems = new QGroupBox(QStringLiteral("SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego"), this);
    auto* grid = new QGridLayout(systems);
    const char* labels[] = {"Głęboka ściółka", "Płytka ściółka", "Bezściółkowo", "System otwarty"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(qs(labels[i]), systems), 0, i, Qt::AlignHCenter);
        grid->addWidget(addInput(kSystemInputs[i].column, false), 1, i, Qt::AlignHCenter);
    }
    layout->addWidget(systems, r++, 0, 1, 4);

    // Enter moves on to the next input, as in the main window (the button keeps its Enter).
    installEnterMovesFocus(this);

    save_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    layout->addWidget(save_, r++, 3, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(type_, &QComboBox::activated, this, [this](int index) { onTypeChosen(index); });
}

void AnimalRowDialog::fillTypes()
{
    auto* model = new QStandardItemModel(this);
    for (const auto& t : herd::animalTypesByName(db_)) {
        auto* name = new QStandardItem(qs(t.name));
        name->setData(QVariant::fromValue<qlonglong>(t.id), Qt::UserRole);
        model->appendRow({name, new QStandardItem(qs(t.groupName))});
    }
    type_->setModel(model);
    auto* view = new QTableView(type_);
    view->setObjectName(QStringLiteral("typeList"));
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->setWordWrap(false);
    type_->setView(view);
    view->resizeColumnsToContents();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setMinimumWidth(view->horizontalHeader()->length() + 24);

    const auto current = row_.get(herd::HerdField::IdTypeAnimal);
    type_->setCurrentIndex(current ? type_->findData(QVariant::fromValue<qlonglong>(qlonglong(*current)))
                                   : -1);
}

void AnimalRowDialog::onTypeChosen(int index)
{
    if (index < 0)
        return;
    const qint64 id = type_->itemData(index).toLongLong();
    try {
        row_.applyType(id);
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    applySystemFlags();
    showValues();
    if (auto* months = input(QStringLiteral("Il_mies_grup")))
        months->setFocus();
}

void AnimalRowDialog::applySystemFlags()
{
    for (const auto& s : kSystemInputs)
        setShaded(input(qs(s.column)), row_.type().systemFlag(s.system) == 0);
}

void AnimalRowDialog::commit(QLineEdit* edit)
{
    if (committing_ || edit->isReadOnly() || !edit->isModified())
        return;
    committing_ = true;
    try {
        row_.set(ss(edit->objectName()), ss(edit->text()));
    } catch (const std::exception& e) {
        // The field refuses the text; the old value comes back.
        Questions::warning(this, qs(e.what()));
    }
    showValues();
    committing_ = false;
}

void AnimalRowDialog::commitAll()
{
    for (QLineEdit* edit : std::as_const(inputs_))
        commit(edit);
}

void AnimalRowDialog::showValues()
{
    for (const auto& f : herd::herdFields()) {
        if (QLineEdit* edit = input(qs(std::string(f.column))))
            edit->setText(valueText(f, row_.get(f.field)));
    }
    const auto& coef = row_.type().coefDJP;
    input(QStringLiteral("coef_DJP"))->setText(coef ? qs(herd::polishNumberText(*coef)) : QString());
    for (QLineEdit* edit : std::as_const(inputs_))
        edit->setCursorPosition(0);
}

bool AnimalRowDialog::saveAndClose()
{
    // The input being typed is committed first, as moving the focus to the button does.
    save_->setFocus();
    commitAll();
    try {
        const auto result = row_.post();
        if (result.id)
            storedId_ = result.id;
        if (result.written)
            emit stored(result.id);
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    accept();
    return true;
}

void AnimalRowDialog::reject()
{
    // Whatever was not stored is forgotten.
    row_.cancel();
    QDialog::reject();
}

} // namespace zentrix::gui
