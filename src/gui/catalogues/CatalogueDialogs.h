#pragma once

#include "common/ValueOrigins.h"

#include "catalogues/catalogues.h"
#include "catalogues/reference_tables.h"
#include "herd/natural_command.h"
#include "store/database.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QTabWidget;

namespace zentrix::gui {

class CatalogueEntryDialog;
class DataGrid;
class FarmScope;

// "Katalog nawozów naturalnych" (TKatalog_nn) and "Katalog nawozów mineralnych" (TKatalog_nm): a
// navigator, add and delete, the search field and the list with the two-level "Poziom" titles; a
// double click or add opens the edit dialog. Closing switches the search off and clears it.
class FertilizerCatalogueDialog : public QDialog {
    Q_OBJECT
public:
    FertilizerCatalogueDialog(store::Database& db, catalogues::Catalogue catalogue, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    QAction* addCommand() const { return add_; }
    QAction* deleteCommand() const { return delete_; }
    QList<QAction*> navigator() const { return navigator_; }

    void reload();
    void addRow();
    void editRow(qint64 id);
    void deleteCurrent();

    // How the edit dialog is shown; the tests replace it to work the dialog and close it.
    std::function<void(CatalogueEntryDialog&)> showEntry;

protected:
    void done(int result) override;

private:
    void run(catalogues::CatalogueRecord record);

    store::Database& db_;
    catalogues::Catalogue catalogue_;
    DataGrid* grid_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QList<QAction*> navigator_;
};

// "Katalog grup zwierząt" (TKatalog_group_animal): "Nazwa grupy" and "Rodzaj nawozu"; only the
// groups 12, 13, 14, 15, 18, 19 and 29 may change the kind, the other cells are read-only, empty
// and painted in the light 3-D colour.
class AnimalGroupCatalogueDialog : public QDialog {
    Q_OBJECT
public:
    explicit AnimalGroupCatalogueDialog(store::Database& db, QWidget* parent = nullptr);
    DataGrid* grid() const { return grid_; }
    void reload();
    // Sets the kind of a group from a choice's text (or 0/1), as the cell's drop-down does.
    void setKind(qint64 groupId, const QString& text);

private:
    store::Database& db_;
    DataGrid* grid_ = nullptr;
    std::vector<catalogues::AnimalGroup> groups_;
};

// The register recalculation of the current farm offered after a reference value changed.
using RegisterRecalculation = herd::RegisterRecalculation;

// A page of one reference table of the plan: a missing value shows "brak danych" on light red; a
// value is edited in place and stored at once through the core setter.
class ReferenceTablePage : public QWidget {
    Q_OBJECT
public:
    ReferenceTablePage(store::Database& db, catalogues::ReferenceTable table, QWidget* parent = nullptr);
    DataGrid* grid() const { return grid_; }
    // The explanation above the grid; nullptr for a table that needs none.
    QLabel* note() const { return note_; }
    QString title() const;
    void reload();

signals:
    void valueChanged();

private:
    void onEdited(qint64 id, const QString& field, const QVariant& value);

    store::Database& db_;
    catalogues::ReferenceTable table_;
    DataGrid* grid_ = nullptr;
    ValueOrigins origins_;
    QLabel* note_ = nullptr;
};

// "Katalog upraw" (one page) and "Katalog gleb i zasobności" (one page per table). When the
// catalogue closes after a stored change, the register recalculation of the current farm is
// offered once, when one is given.
class ReferenceCatalogueDialog : public QDialog {
    Q_OBJECT
public:
    ReferenceCatalogueDialog(store::Database& db, const QString& title,
                             const std::vector<catalogues::ReferenceTable>& tables, const FarmScope* scope,
                             RegisterRecalculation recalculate = {}, QWidget* parent = nullptr);

    static std::unique_ptr<ReferenceCatalogueDialog> crops(store::Database& db, const FarmScope* scope,
                                                           RegisterRecalculation recalculate = {},
                                                           QWidget* parent = nullptr);
    static std::unique_ptr<ReferenceCatalogueDialog> soils(store::Database& db, const FarmScope* scope,
                                                           RegisterRecalculation recalculate = {},
                                                           QWidget* parent = nullptr);

    QList<ReferenceTablePage*> pages() const { return pages_; }
    QTabWidget* tabs() const { return tabs_; }
    // Shows the page of a reference table (t_culture, t_soil_category, ...) with the row current;
    // false when the catalogue has no such page or row.
    bool showReference(const QString& table, qint64 rowId);
    // Whether a value was stored since the catalogue opened (the recalculation is offered on close).
    bool hasChanges() const { return changed_; }

protected:
    void done(int result) override;

private:
    void offerRecalculation();

    store::Database& db_;
    const FarmScope* scope_;
    RegisterRecalculation recalculate_;
    QList<ReferenceTablePage*> pages_;
    QTabWidget* tabs_ = nullptr;
    bool changed_ = false;
};

// The register recalculation question after a reference value changed.
inline constexpr const char* kReferenceRecalculationQuestion =
    "Współczynniki zostały zmienione. Czy chcesz przeliczyć Rejestr nawożenia teraz?";

} // namespace zentrix::gui
