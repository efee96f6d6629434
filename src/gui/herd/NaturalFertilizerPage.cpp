#include "herd/NaturalFertilizerPage.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/WarningOffer.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "common/Text.h"
#include "herd/herd_messages.h"
#include "herd/natural_command.h"
#include "plan/NaturalFertilizerDialog.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

// The list is read-only: every column is.
GridColumn col(const char* field, const char* caption, ColumnKind kind = ColumnKind::Real, int width = 95)
{
    return makeColumn(field, caption, kind, width, true);
}


QColor colour(const herd::Rgb& c)
{
    return QColor(c.r, c.g, c.b);
}

} // namespace

NaturalFertilizerPage::NaturalFertilizerPage(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    generate_ = new QAction(QStringLiteral("Wygenerować dane dotyczące nawozów naturalnych w gospodarstwie"), this);
    generate_->setToolTip(QStringLiteral("Wygenerować dane dotyczące nawozów naturalnych w gospodarstwie"));
    add_ = new QAction(QStringLiteral("Dodać obornik"), this);
    delete_ = new QAction(QStringLiteral("Usunąć"), this);
    delete_->setToolTip(QStringLiteral("Usunąć"));
    print_ = new QAction(QStringLiteral("Drukowanie raportu"), this);
    print_->setToolTip(QStringLiteral("Drukowanie raportu"));
    connect(print_, &QAction::triggered, this,
            [this] { previewReport(this, db_, scope_.current(), QStringLiteral("Raport_PZS")); });
    for (QAction* a : {generate_, add_, delete_, print_})
        bar->addAction(a);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh2"));
    auto quantity = col("col_natural", "Ilość w t lub m3");
    quantity.footer = FooterKind::Sum;
    auto nitrogen = col("col_azot", "Azot (kg)");
    nitrogen.footer = FooterKind::Sum;
    auto share = col("Proc_saldo", "% wykorzy- stania");
    share.suffix = QStringLiteral("%");
    auto w = col("W", "W");
    w.hidden = true;
    auto j = col("J", "J");
    j.hidden = true;
    grid_->setColumns({col("name", "Nawozy naturalne", ColumnKind::Text, 300),
                       col("chk_zakup", "Zakupione", ColumnKind::CheckBox, 75), quantity,
                       col("col_Azot_tn", "Zawartość N kg w t lub m3"), nitrogen,
                       col("col_inv", "Poprzednio używany (t lub m3)", ColumnKind::Real, 110),
                       col("col_p", "Sprzedaży (t lub m3)"), share,
                       col("saldo", "Resztki nawozu (t lub m3)", ColumnKind::Real, 110), w, j,
                       col("col_P2O5", "Poziom|fosforu (kg/t)"), col("col_K2O", "Poziom|potasu (kg/t)"),
                       col("col_Mg", "Poziom|magnezu (kg/t)"), col("col_CaO", "Poziom|wapna (kg/t)")});
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setAlternatingRowColors(true);
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const herd::NaturalEntry& e) { return e.rowKey == row.id; });
        if (it == entries_.end())
            return s;
        const auto style = herd::naturalRowStyle(*it);
        if (style.background)
            s.background = colour(*style.background);
        if (field == QLatin1String("saldo") && style.saldoWarning) {
            s.bold = true;
            s.textColor = colour(herd::kWarningColour);
        }
        if (field == QLatin1String("Proc_saldo")) {
            s.bold = true;
            s.textColor = colour(style.procSaldoColour);
        }
        // A content the catalogue does not have: "brak danych", not the 0 stored in its place.
        static const QString kContents[] = {QStringLiteral("col_P2O5"), QStringLiteral("col_K2O"),
                                            QStringLiteral("col_Mg"), QStringLiteral("col_CaO")};
        for (std::size_t i = 0; i < 4; ++i)
            if (field == kContents[i] && it->contentUnknown[i]) {
                s.text = qs(std::string(herd::kMissingValueText));
                s.background = QColor(255, 204, 204);
            }
        return s;
    });
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 rowKey) { openFertilizer(rowKey); });
    connect(add_, &QAction::triggered, this, [this] { addFertilizer(); });
    connect(generate_, &QAction::triggered, this, [this] { generate(); });
    connect(delete_, &QAction::triggered, this, [this] { deleteCurrent(); });
    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
    reload();
}

QList<QAction*> NaturalFertilizerPage::commands() const
{
    return {generate_, add_, delete_, print_};
}

void NaturalFertilizerPage::reload()
{
    // Called from slots (a new client or year, after a command): a failure to read is shown and
    // leaves the list empty rather than showing another farm-year's rows.
    std::vector<herd::NaturalEntry> entries;
    if (scope_.valid() && !attempt(this, [&] { entries = herd::loadNaturalList(db_, scope_.current()); }))
        entries.clear();
    entries_ = std::move(entries);
    QList<GridRow> rows;
    for (const auto& e : entries_) {
        GridRow r;
        r.id = e.rowKey;
        r.values = {{QStringLiteral("name"), qs(e.name)},
                    {QStringLiteral("chk_zakup"), e.purchased ? 1 : 0},
                    {QStringLiteral("col_natural"), cellValue(e.colNatural)},
                    {QStringLiteral("col_Azot_tn"), cellValue(e.colAzotTn)},
                    {QStringLiteral("col_azot"), cellValue(e.colAzot)},
                    {QStringLiteral("col_inv"), cellValue(e.colInv)},
                    {QStringLiteral("col_p"), cellValue(e.colP)},
                    {QStringLiteral("Proc_saldo"), cellValue(e.procSaldo)},
                    {QStringLiteral("saldo"), cellValue(e.saldo)},
                    {QStringLiteral("W"), cellValue(e.w)},
                    {QStringLiteral("J"), cellValue(e.j)},
                    {QStringLiteral("col_P2O5"), cellValue(e.colP2O5)},
                    {QStringLiteral("col_K2O"), cellValue(e.colK2O)},
                    {QStringLiteral("col_Mg"), cellValue(e.colMg)},
                    {QStringLiteral("col_CaO"), cellValue(e.colCaO)}};
        rows.append(r);
    }
    grid_->setRows(rows);
    const bool farm = scope_.valid();
    generate_->setEnabled(farm);
    add_->setEnabled(farm);
    delete_->setEnabled(farm && !entries_.empty());
}

void NaturalFertilizerPage::generate()
{
    if (!scope_.valid())
        return;
    const auto ask = [this](std::string_view text) { return Questions::yes(this, qs(std::string(text))); };
    try {
        herd::RegisterRecalculation recalculate;
        if (registerRun_)
            recalculate = [this](store::Database&, app::FarmYear fy) { registerRun_(fy); };
        const auto outcome = herd::generateNaturalFertilizers(db_, scope_.current(), ask, ask, recalculate);
        reload();
        if (outcome.registerRecalculated)
            emit registerRecalculated();
        if (!outcome.skipped.empty())
            Questions::warning(this, QStringLiteral("Pominięto wiersze obrotu stada bez rodzaju lub grupy zwierząt: %1")
                                         .arg(outcome.skipped.size()));
        if (!outcome.withoutFigures.empty() &&
            WarningOffer::show(this, qs(herd::withoutFiguresText(outcome.withoutFigures)),
                               QStringLiteral("Otwórz katalog"))) {
            CoefficientCatalogueDialog dialog(db_, this, scope_.current());
            dialog.showType(outcome.withoutFigures.front().typeId);
            dialog.exec();
            reload();
        }
        if (outcome.storageOutOfDate)
            emit generated();
    } catch (const std::exception& e) {
        reload();
        Questions::warning(this, qs(e.what()));
    }
}

void NaturalFertilizerPage::deleteCurrent()
{
    const auto id = grid_->currentRowId();
    if (!id || !scope_.valid())
        return;
    const auto ask = [this](std::string_view text) { return Questions::yes(this, qs(std::string(text))); };
    try {
        const auto outcome = herd::deleteNaturalEntry(db_, scope_.current(), *id, ask);
        if (outcome.result == herd::DeleteResult::Refused)
            Questions::warning(this, qs(std::string(herd::kDeleteRefused)));
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    reload();
}

void NaturalFertilizerPage::addFertilizer()
{
    if (!scope_.valid())
        return;
    attempt(this, [&] {
        NaturalFertilizerDialog dialog(db_, scope_.current(), std::nullopt, this);
        if (dialog.exec() == QDialog::Accepted) {
            reload();
            emit changed();
        }
    });
}

void NaturalFertilizerPage::openFertilizer(qint64 rowKey)
{
    if (!scope_.valid())
        return;
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const herd::NaturalEntry& e) { return e.rowKey == rowKey; });
    if (it == entries_.end())
        return;
    const std::int64_t id = it->id;
    attempt(this, [&] {
        NaturalFertilizerDialog dialog(db_, scope_.current(), id, this);
        if (dialog.exec() == QDialog::Accepted) {
            reload();
            grid_->setCurrentRowId(rowKey);
            emit changed();
            if (dialog.outcome().registerRecalculated)
                emit registerRecalculated();
        }
    });
}

} // namespace zentrix::gui
