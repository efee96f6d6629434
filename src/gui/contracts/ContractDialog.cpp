#include "contracts/ContractDialog.h"

#include "common/Inputs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "herd/storage_coefficients.h"
#include "reports/ReportPreview.h"
#include "util/dates.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

QLabel* text(const char* t, QWidget* parent)
{
    auto* l = new QLabel(qs(t), parent);
    l->setWordWrap(false);
    return l;
}

QLabel* boldValue(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}


} // namespace

ContractDialog::ContractDialog(store::Database& db, contracts::ContractSession session, const QString& seller,
                               const QString& sellerAddress, QWidget* parent)
    : QDialog(parent), db_(db), session_(std::move(session))
{
    setWindowTitle(QStringLiteral("Umowa"));
    setObjectName(QStringLiteral("TContractAdd"));
    const auto& header = session_.header();
    auto* layout = new QVBoxLayout(this);

    auto makeField = [&](const char* column) {
        auto* e = new QLineEdit(qs(header.field(column)), this);
        e->setObjectName(qs(column));
        for (const auto& f : contracts::headerFields())
            if (std::string_view(f.column) == column) {
                e->setToolTip(qs(f.label));
                if (f.upperCase)
                    capitals(e);
            }
        fields_.insert(qs(column), e);
        return e;
    };

    // 1. The title and the number.
    auto* title = new QHBoxLayout;
    auto* caption = text("Umowa zbycia nawozu naturalnego Nr ", this);
    QFont big = caption->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    caption->setFont(big);
    title->addStretch();
    title->addWidget(caption);
    auto* number = makeField("nom_contract");
    number->setFont(big);
    number->setMaximumWidth(180);
    title->addWidget(number);
    title->addStretch();
    layout->addLayout(title);

    // 2. The date and the seller.
    auto* row2 = new QHBoxLayout;
    row2->addWidget(text("W dniu", this));
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("date"));
    date_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date_->setCalendarPopup(true);
    const auto stored = util::parseDate(header.dataContract);
    const auto d = stored ? *stored : util::today();
    date_->setDate(QDate(d.year, d.month, d.day));
    row2->addWidget(date_);
    row2->addWidget(text("między zbywającym/ą", this));
    row2->addWidget(boldValue(seller, this));
    row2->addWidget(text("zamieszkałym/ą w", this));
    row2->addWidget(boldValue(sellerAddress, this));
    row2->addStretch();
    layout->addLayout(row2);

    // 3. The seller's identity card.
    auto* row3 = new QHBoxLayout;
    row3->addWidget(text("legitymującym/ą się dowodem osobistym nr:", this));
    row3->addWidget(makeField("ident_saller"));
    row3->addStretch();
    layout->addLayout(row3);

    // 4. The buyer.
    auto* row4 = new QHBoxLayout;
    row4->addWidget(text("a nabywającym/ą", this));
    row4->addWidget(makeField("name_client"), 1);
    row4->addWidget(text("zamieszkałym/ą w", this));
    row4->addWidget(makeField("adr_client"), 1);
    layout->addLayout(row4);

    // 5. The buyer's identity card.
    auto* row5 = new QHBoxLayout;
    row5->addWidget(text("legitymującym/ą się dowodem osobistym nr:", this));
    row5->addWidget(makeField("ident_client"));
    row5->addStretch();
    layout->addLayout(row5);

    // 6. The lines.
    layout->addWidget(text("została zawarta następująca umowa:", this));
    lines_ = new DataGrid(this);
    lines_->setObjectName(QStringLiteral("DBGridContractDetail"));
    QList<GridColumn> cols;
    for (const auto& f : contracts::lineFields()) {
        GridColumn c = makeColumn(f.column, f.caption, ColumnKind::Text, 110);
        const std::string_view column = f.column;
        if (column == "naw_name") {
            c.width = 300;
            c.readOnly = true; // chosen from the drop-down
        } else if (column == "col_naw" || column == "col_N") {
            // The number goes to core as typed.
            c.alignment = Qt::AlignRight | Qt::AlignVCenter;
            c.width = 150;
        } else if (!f.editable) {
            c.kind = ColumnKind::Real;
            c.hidden = true;
        }
        cols.append(c);
    }
    lines_->setColumns(cols);
    lines_->setRowSelection(false);
    lines_->setMinimumHeight(160);
    connect(lines_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onLineEdited(id, f, v); });
    connect(lines_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) {
        if (lines_->currentField() != QLatin1String("naw_name"))
            return;
        if (auto* menu = fertilizerMenu(id)) {
            menu->exec(QCursor::pos());
            menu->deleteLater();
        }
    });
    addLine_ = new QAction(QStringLiteral("Dodaj"), this);
    deleteLine_ = new QAction(QStringLiteral("Usuń"), this);
    connect(addLine_, &QAction::triggered, this, [this] { addLine(); });
    connect(deleteLine_, &QAction::triggered, this, [this] { deleteCurrentLine(); });
    // The pop-up menu also below the rows, so an empty grid gets its first line.
    connect(lines_, &DataGrid::contextMenuRequested, this, [this](qint64, const QString&, const QPoint& pos) {
        deleteLine_->setEnabled(lines_->currentRowId().has_value());
        QMenu menu(this);
        menu.addAction(addLine_);
        menu.addAction(deleteLine_);
        menu.exec(pos);
        deleteLine_->setEnabled(true);
    });
    // The same commands as visible buttons beside the grid.
    auto* lineButtons = new QHBoxLayout;
    addLineButton_ = new QPushButton(QStringLiteral("Dodaj"), this);
    addLineButton_->setObjectName(QStringLiteral("addLine"));
    addLineButton_->setToolTip(QStringLiteral("Dodaj pozycję umowy"));
    deleteLineButton_ = new QPushButton(QStringLiteral("Usuń"), this);
    deleteLineButton_->setObjectName(QStringLiteral("deleteLine"));
    deleteLineButton_->setToolTip(QStringLiteral("Usuń bieżącą pozycję umowy"));
    for (auto* b : {addLineButton_, deleteLineButton_}) {
        b->setAutoDefault(false);
        lineButtons->addWidget(b);
    }
    lineButtons->addStretch();
    connect(addLineButton_, &QPushButton::clicked, addLine_, &QAction::trigger);
    connect(deleteLineButton_, &QPushButton::clicked, deleteLine_, &QAction::trigger);
    layout->addLayout(lineButtons);
    layout->addWidget(lines_, 1);

    // 7.-9. The rest of the text with the form of settlement.
    auto* accept = text("Nabywający/a zobowiązuje się przyjmować nawóz naturalny po wcześniejszym ustaleniu ze "
                        "sprzedającym terminu dostawy.",
                        this);
    accept->setWordWrap(true);
    layout->addWidget(accept);
    layout->addWidget(text("Za dostarczany nawóz naturalny nabywający/a rozliczy się w formie:", this));
    settlement_ = new QPlainTextEdit(qs(header.waySale), this);
    settlement_->setObjectName(QStringLiteral("way_sale"));
    settlement_->setMaximumHeight(70);
    layout->addWidget(settlement_);
    layout->addWidget(text("Umowę spisano w dwóch egzemplarzach po jednym dla każdej strony.", this));

    // 10. The buttons.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    saveClose_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    saveClose_->setProperty("tag", 1);
    savePrint_ = new QPushButton(QStringLiteral("Zapisz i otwórz umowę do druku"), this);
    savePrint_->setProperty("tag", 2);
    saveClose_->setAutoDefault(false);
    savePrint_->setAutoDefault(false);
    buttons->addWidget(saveClose_);
    buttons->addWidget(savePrint_);
    layout->addLayout(buttons);
    connect(saveClose_, &QPushButton::clicked, this, [this] { save(1); });
    connect(savePrint_, &QPushButton::clicked, this, [this] { save(2); });

    resize(1000, 620);
    reloadLines();
}

void ContractDialog::reloadLines()
{
    QList<GridRow> rows;
    for (const auto& l : session_.lines()) {
        GridRow r;
        r.id = l.id;
        r.values = {{QStringLiteral("sale_data_beg"), qs(l.saleDataBeg)},
                    {QStringLiteral("sale_data_end"), qs(l.saleDataEnd)},
                    {QStringLiteral("naw_name"), qs(l.nawName)},
                    {QStringLiteral("col_naw"), l.colNaw ? QVariant(qs(herd::numberText(*l.colNaw))) : QVariant()},
                    {QStringLiteral("col_N"), l.colN ? QVariant(qs(herd::numberText(*l.colN))) : QVariant()},
                    {QStringLiteral("col_naw_j"), cellValue(l.colNawJ)},
                    {QStringLiteral("col_naw_w"), cellValue(l.colNawW)}};
        rows.append(r);
    }
    lines_->setRows(rows);
    deleteLineButton_->setEnabled(!rows.isEmpty());
}

void ContractDialog::addLine()
{
    try {
        const auto id = session_.addLine();
        reloadLines();
        lines_->setCurrentCell(id, QStringLiteral("sale_data_beg"));
        lines_->setFocus();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void ContractDialog::deleteCurrentLine()
{
    const auto id = lines_->currentRowId();
    if (!id || !Questions::yes(this, qs(std::string(contracts::kDeleteQuestion))))
        return;
    try {
        session_.deleteLine(*id);
        emit contractChanged();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    reloadLines();
}

QMenu* ContractDialog::fertilizerMenu(qint64 lineId)
{
    auto* menu = new QMenu(this);
    try {
        for (const auto& c : contracts::fertilizerChoices(db_, session_.header().farmYear)) {
            auto* a = menu->addAction(qs(c.name) + QStringLiteral("  (") + qs(herd::numberText(c.saldo)) +
                                      QStringLiteral(")"));
            a->setData(QVariant::fromValue<qint64>(c.id));
            connect(a, &QAction::triggered, this, [this, lineId, id = c.id] { chooseFertilizer(lineId, id); });
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    return menu;
}

void ContractDialog::chooseFertilizer(qint64 lineId, qint64 fertilizerId)
{
    try {
        session_.chooseFertilizer(lineId, fertilizerId);
        emit contractChanged();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    reloadLines();
    lines_->setCurrentCell(lineId, QStringLiteral("col_naw"));
}

void ContractDialog::onLineEdited(qint64 id, const QString& field, const QVariant& value)
{
    try {
        session_.setLineText(id, ss(field), ss(value.toString()));
        emit contractChanged();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    reloadLines();
    lines_->setCurrentCell(id, field);
}

void ContractDialog::applyHeader()
{
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        session_.setText(ss(it.key()), ss(it.value()->text()));
    session_.setText("way_sale", ss(settlement_->toPlainText()));
    session_.setText("data_contract", ss(date_->date().toString(QStringLiteral("dd.MM.yyyy"))));
}

bool ContractDialog::save(int tag)
{
    try {
        applyHeader();
        session_.save();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        return false;
    }
    emit contractChanged();
    reloadLines();
    if (tag == 1)
        accept();
    else
        previewContract(this, db_, session_.header().farmYear, session_.header().id, false);
    return true;
}

void ContractDialog::done(int result)
{
    if (!closed_) {
        closed_ = true;
        try {
            session_.close();
        } catch (const std::exception& e) {
            Questions::warning(this, qs(e.what()));
        }
        emit contractChanged();
    }
    QDialog::done(result);
}

} // namespace zentrix::gui
