#include "plan/MineralFertilizerPage.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/MineralFertilizerDialog.h"
#include "plan/plan_messages.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

GridColumn col(const char* field, const char* caption, ColumnKind kind = ColumnKind::Real, int width = 95)
{
    return makeColumn(field, caption, kind, width, true);
}

QVariant v(const std::optional<double>& d)
{
    return d ? QVariant(*d) : QVariant();
}

QAction* iconButton(QToolBar* bar, QWidget* owner, QStyle::StandardPixmap icon, const char* hint, bool ready)
{
    auto* a = new QAction(owner->style()->standardIcon(icon), qs(hint), owner);
    a->setToolTip(ready ? qs(hint) : notReadyHint());
    a->setEnabled(ready);
    auto* b = new QToolButton(bar);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(b);
    return a;
}

} // namespace

MineralFertilizerPage::MineralFertilizerPage(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(18, 18));
    add_ = iconButton(bar, this, QStyle::SP_FileDialogNewFolder, "Dodaj nawóz mineralny", true);
    delete_ = iconButton(bar, this, QStyle::SP_TrashIcon, "Usunąć", true);
    print_ = iconButton(bar, this, QStyle::SP_FileDialogDetailedView, "Drukowanie raportu", false);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh3"));
    auto quantity = col("col", "Ilość nawozu mineralnego (kg)", ColumnKind::Real, 110);
    quantity.footer = FooterKind::Sum;
    auto used = col("col_inv", "Poprzednio używany (kg)", ColumnKind::Real, 110);
    used.footer = FooterKind::Sum;
    auto share = col("Proc_saldo", "% wykorzy- stania");
    share.suffix = QStringLiteral("%");
    auto left = col("saldo", "Resztki nawozu (kg)", ColumnKind::Real, 110);
    left.footer = FooterKind::Sum;
    auto share2 = col("Proc_saldo_2", "% wykorzystania");
    share2.suffix = QStringLiteral("%");
    share2.hidden = true;
    auto price = col("price", "Cena");
    price.hidden = true;
    auto bought = col("data_buy", "Data zakupu", ColumnKind::Text);
    bought.hidden = true;
    auto seller = col("saller_name", "Sprzedawca", ColumnKind::Text);
    seller.hidden = true;
    grid_->setColumns({col("Name", "Nazwa nawozu", ColumnKind::Text, 260), col("N", "Poziom|azotu (kg N/100kg)"),
                       col("P2O5", "Poziom|fosforu (kg/100kg)"), col("K20", "Poziom|potasu (kg/100kg)"),
                       col("Mg", "Poziom|magnezu (kg/100kg)"), col("CaO", "Poziom|wapna (kg/100kg)"), quantity, used,
                       share, left, share2, price, bought, seller});
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setAlternatingRowColors(true);
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        for (const auto& r : rows_) {
            if (r.id != row.id)
                continue;
            const auto style = plan::balanceStyle(r.saldo, r.procSaldo);
            if (field == QLatin1String("saldo") && style.saldoWarning)
                s = CellStyle::warning();
            if (field == QLatin1String("Proc_saldo"))
                s = style.procSaldoGood ? CellStyle::good() : CellStyle::warning();
        }
        return s;
    });
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { openFertilizer(id); });
    connect(grid_, &DataGrid::currentRowChanged, this, [this] { delete_->setEnabled(true); });
    connect(add_, &QAction::triggered, this, [this] { addFertilizer(); });
    connect(delete_, &QAction::triggered, this, [this] { deleteCurrent(); });
    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
    reload();
}

void MineralFertilizerPage::reload()
{
    std::vector<plan::MineralFertilizerRecord> rows;
    if (scope_.valid() && !attempt(this, [&] { rows = plan::loadMineralFertilizers(db_, scope_.current()); }))
        rows.clear();
    rows_ = std::move(rows);
    QList<GridRow> out;
    for (const auto& r : rows_) {
        GridRow g;
        g.id = r.id;
        g.values = {{QStringLiteral("Name"), qs(r.name)},      {QStringLiteral("N"), v(r.n)},
                    {QStringLiteral("P2O5"), v(r.p2o5)},       {QStringLiteral("K20"), v(r.k20)},
                    {QStringLiteral("Mg"), v(r.mg)},           {QStringLiteral("CaO"), v(r.cao)},
                    {QStringLiteral("col"), v(r.col)},         {QStringLiteral("col_inv"), v(r.colInv)},
                    {QStringLiteral("Proc_saldo"), v(r.procSaldo)}, {QStringLiteral("saldo"), v(r.saldo)},
                    {QStringLiteral("Proc_saldo_2"), v(r.procSaldo)}, {QStringLiteral("price"), v(r.price)},
                    {QStringLiteral("data_buy"), qs(r.dataBuy)}, {QStringLiteral("saller_name"), qs(r.sallerName)}};
        out.append(g);
    }
    grid_->setRows(out);
    add_->setEnabled(scope_.valid());
    delete_->setEnabled(!rows_.empty());
}

void MineralFertilizerPage::addFertilizer()
{
    if (!scope_.valid())
        return;
    attempt(this, [&] {
        MineralFertilizerDialog dialog(db_, scope_.current(), std::nullopt, this);
        if (dialog.exec() == QDialog::Accepted) {
            reload();
            if (dialog.savedId())
                grid_->setCurrentRowId(*dialog.savedId());
            emit changed();
        }
    });
}

void MineralFertilizerPage::openFertilizer(qint64 id)
{
    if (!scope_.valid())
        return;
    attempt(this, [&] {
        MineralFertilizerDialog dialog(db_, scope_.current(), id, this);
        if (dialog.exec() == QDialog::Accepted) {
            reload();
            grid_->setCurrentRowId(id);
            emit changed();
        }
    });
}

void MineralFertilizerPage::deleteCurrent()
{
    const auto id = grid_->currentRowId();
    if (!id || !scope_.valid())
        return;
    const bool yes = Questions::yes(this, qs(std::string(plan::kDeleteFertilizerQuestion)));
    if (!yes)
        return;
    attempt(this, [&] {
        if (plan::deleteMineralFertilizer(db_, scope_.current(), *id, true) == plan::FertilizerDeleteResult::Refused)
            Questions::warning(this, qs(std::string(plan::kFertilizerInUseText)));
    });
    reload();
    emit changed();
}

} // namespace zentrix::gui
