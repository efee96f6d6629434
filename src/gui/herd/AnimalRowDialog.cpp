#include "herd/AnimalRowDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "herd/herd_messages.h"
#include "herd/herd_rules.h"
#include "herd/herd_view_rules.h"
#include "widgets/GridTypes.h"
#include "widgets/PolishNumbers.h"

#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace zentrix::gui {

namespace {

constexpr int kTypeRows = 20;
using F = herd::HerdField;

QString labelOf(F field)
{
    return qs(std::string(herd::fieldInfo(field).label));
}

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

QLineEdit* AnimalRowDialog::addInput(std::string_view column, bool readOnly)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(qs(std::string(column)));
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(110);
    setShaded(edit, readOnly);
    inputs_.insert(edit->objectName(), edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { commit(edit); });
    return edit;
}

QLineEdit* AnimalRowDialog::addInput(herd::HerdField field)
{
    return addInput(herd::columnName(field), herd::fieldInfo(field).access == herd::FieldAccess::Computed);
}

void AnimalRowDialog::build()
{
    // One grid: labels right-aligned before their inputs, the intake and outgo side by side.
    // Labels, groups and which inputs are computed come from the herd field table.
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
    layout->addWidget(label(labelOf(F::IdTypeAnimal)), r, 0);
    layout->addWidget(type_, r++, 1, 1, 3);
    const auto& djp = herd::coefficientInfo(herd::TypeCoefficient::CoefDJP);
    layout->addWidget(label(qs(std::string(djp.caption))), r, 0);
    layout->addWidget(addInput(djp.column, true), r, 1);
    layout->addWidget(label(labelOf(F::ColDJP)), r, 2);
    layout->addWidget(addInput(F::ColDJP), r++, 3);
    for (auto f : {F::IlMiesGrup, F::StanNaPocz}) {
        layout->addWidget(label(labelOf(f)), r, 0);
        layout->addWidget(addInput(f), r++, 1);
    }

    // A group box of counts under their group's title, with the total below them.
    auto group = [this](std::initializer_list<F> fields, F total) {
        auto* box = new QGroupBox(qs(std::string(herd::fieldInfo(*fields.begin()).group)), this);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight);
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        for (auto f : fields)
            form->addRow(labelOf(f), addInput(f));
        form->addRow(labelOf(total), addInput(total));
        return box;
    };
    layout->addWidget(group({F::PrZUr, F::PrZPrzek, F::PrZZakup}, F::PrRazem), r, 0, 1, 2);
    layout->addWidget(group({F::RozPrzek, F::RozSprzed, F::RozPad}, F::RozRazem), r++, 2, 1, 2);

    for (auto f : {F::StanNaKon, F::Przelotow, F::StanSr}) {
        layout->addWidget(label(labelOf(f)), r, 0);
        layout->addWidget(addInput(f), r++, 1);
    }

    const auto& firstHead = herd::fieldInfo(herd::headField(herd::HousingSystem::DeepLitter));
    auto* systems = new QGroupBox(qs(std::string(firstHead.group)), this);
    auto* grid = new QGridLayout(systems);
    int column = 0;
    for (auto s : herd::kHousingSystems) {
        const auto head = herd::headField(s);
        grid->addWidget(new QLabel(labelOf(head), systems), 0, column, Qt::AlignHCenter);
        grid->addWidget(addInput(head), 1, column++, Qt::AlignHCenter);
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
    // The types by name in Polish order (ą after a, ł after l, ż and ź last).
    auto types = herd::animalTypesByName(db_);
    QCollator polish{QLocale(QLocale::Polish, QLocale::Poland)};
    std::stable_sort(types.begin(), types.end(), [&](const herd::AnimalType& a, const herd::AnimalType& b) {
        return polish.compare(qs(a.name), qs(b.name)) < 0;
    });
    for (const auto& t : types) {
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
    // The row decides which housing systems its type allows.
    for (auto s : herd::kHousingSystems) {
        const auto head = herd::headField(s);
        setShaded(input(qs(std::string(herd::columnName(head)))), !row_.isEditable(head));
    }
}

void AnimalRowDialog::commit(QLineEdit* edit)
{
    // Closing the dialog forgets what was typed: leaving the input then commits nothing.
    if (committing_ || closing_ || edit->isReadOnly() || !edit->isModified())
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
    const auto coef = row_.type().coefDJP();
    input(QStringLiteral("coef_DJP"))->setText(coef ? qs(herd::polishNumberText(*coef)) : QString());
    // A figure that waits for a coefficient of the type says so, and so does a head whose
    // production waits for one; the tooltip names the coefficient.
    const auto& c = herd::kMissingValueBackground;
    const QColor missingColour(c.r, c.g, c.b);
    for (const auto& f : herd::herdFields()) {
        QLineEdit* edit = input(qs(std::string(f.column)));
        if (!edit)
            continue;
        const auto style = herd::herdCellStyle(row_, f.field);
        QColor base;
        if (f.access == herd::FieldAccess::Computed) {
            if (style.text)
                edit->setText(qs(*style.text));
            base = style.background ? missingColour : CellStyle::shadedColor();
        } else if (herd::systemOfHeadField(f.field) && !edit->isReadOnly()) {
            base = style.background ? missingColour : palette().color(QPalette::Base);
        }
        if (base.isValid()) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Base, base);
            edit->setPalette(p);
        }
        edit->setToolTip(qs(style.note));
    }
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
    // Whatever was not stored is forgotten, the input being typed included.
    closing_ = true;
    row_.cancel();
    QDialog::reject();
}

} // namespace zentrix::gui
