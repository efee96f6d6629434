#pragma once

// The natural-fertilizer dialog "Nawozy naturalne do dyspozycji" (TNawNatural), behind "Dodać
// obornik" and a double click in the farm's natural list: a catalogue entry copies its kind,
// group, source and contents (a new row gets a free identifier 9xxxxx, a saved row keeps its
// own); saving sets J, W and the nitrogen, and after a change of a saved row offers the register
// recalculation.

#include "app/clients.h"
#include "plan/farm_fertilizers.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class NaturalFertilizerDialog : public QDialog {
    Q_OBJECT
public:
    // A new natural fertilizer of the farm-year, or the entry with identifier `id`. Throws when
    // it cannot be read.
    NaturalFertilizerDialog(store::Database& db, const app::FarmYear& farmYear, std::optional<qint64> id,
                            QWidget* parent = nullptr);

    QComboBox* nameBox() const { return name_; }
    QLineEdit* edit(const QString& column) const { return edits_.value(column); }
    QComboBox* list(const QString& column) const { return lists_.value(column); }
    QCheckBox* purchasedBox() const { return purchased_; }
    QPushButton* saveButton() const { return save_; }

    const plan::NaturalSaveOutcome& outcome() const { return outcome_; }
    bool saved() const { return saved_; }

    void saveAndClose();

private:
    QLineEdit* addEdit(const char* column);
    QComboBox* addList(const char* column, std::vector<app::Choice> choices);
    void showValues();
    void onCatalogueChosen(int index);
    void apply(const QString& column, const QString& text);
    void updateSaveButton();

    store::Database& db_;
    plan::NaturalFertilizerRow row_;
    QComboBox* name_ = nullptr;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QComboBox*> lists_;
    QCheckBox* purchased_ = nullptr;
    QPushButton* save_ = nullptr;
    plan::NaturalSaveOutcome outcome_;
    bool saved_ = false;
    bool loading_ = false;
};

} // namespace zentrix::gui
