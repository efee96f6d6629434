#pragma once

// The mineral-fertilizer dialog "Nawozy mineralne" (TNawMineral) over the core's edit buffer of
// a farm mineral fertilizer: a name from the catalogue copies its contents, clearing the name
// clears them; saving writes the row (a new one with its balance), offers to add a new name to
// the catalogue and recalculates the balance.

#include "plan/farm_fertilizers.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class MineralFertilizerDialog : public QDialog {
    Q_OBJECT
public:
    // A new fertilizer of the farm-year, or the stored one `id`. Throws when it cannot be read.
    MineralFertilizerDialog(store::Database& db, const app::FarmYear& farmYear, std::optional<qint64> id,
                            QWidget* parent = nullptr);

    QComboBox* nameBox() const { return name_; }
    QLineEdit* edit(const QString& column) const { return edits_.value(column); }
    QDateEdit* dateEdit() const { return date_; }
    QPushButton* saveButton() const { return save_; }
    std::optional<qint64> savedId() const { return savedId_; }

    void saveAndClose();

private:
    void showValues();
    void onNameChosen(const QString& text);

    store::Database& db_;
    plan::MineralFertilizerRow row_;
    QComboBox* name_ = nullptr;
    QHash<QString, QLineEdit*> edits_;
    QDateEdit* date_ = nullptr;
    QPushButton* save_ = nullptr;
    std::optional<qint64> savedId_;
    bool loading_ = false;
};

} // namespace zentrix::gui
