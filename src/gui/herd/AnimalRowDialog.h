#pragma once

// "Obrót stada", the row dialog of the herd tab: edits one herd row (a new one after "Dodaj").
// Every input runs its field's rules in the core's edit buffer as soon as it is left; the
// computed values are shown in shaded read-only inputs. "Zapisz i zamknij" stores the row and
// closes; closing the dialog in any other way forgets what was not stored.

#include "herd/herd_row.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>

#include <optional>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class AnimalRowDialog : public QDialog {
    Q_OBJECT
public:
    AnimalRowDialog(store::Database& db, herd::HerdRow row, QWidget* parent = nullptr);

    const herd::HerdRow& row() const { return row_; }
    // The key of the row once "Zapisz i zamknij" stored it.
    std::optional<qint64> storedRowId() const { return storedId_; }

    QComboBox* typeBox() const { return type_; }
    // The input of a column (coef_DJP, col_DJP, Il_mies_grup, stan_na_pocz, …).
    QLineEdit* input(const QString& column) const { return inputs_.value(column); }
    QPushButton* saveButton() const { return save_; }

    // "Zapisz i zamknij": commits the input being typed, stores the row if it was modified and
    // closes; false (the dialog stays open) when the row could not be stored.
    bool saveAndClose();

signals:
    // The row was stored.
    void stored(qint64 rowId);

public slots:
    void reject() override;

private:
    void build();
    QLineEdit* addInput(std::string_view column, bool readOnly);
    QLineEdit* addInput(herd::HerdField field);
    void fillTypes();
    void onTypeChosen(int index);
    void commit(QLineEdit* edit);
    void commitAll();
    void showValues();
    void applySystemFlags();
    void setShaded(QLineEdit* edit, bool shaded);

    store::Database& db_;
    herd::HerdRow row_;
    std::optional<qint64> storedId_;
    QComboBox* type_ = nullptr;
    QHash<QString, QLineEdit*> inputs_;
    QPushButton* save_ = nullptr;
    bool committing_ = false;
    bool closing_ = false;
};

} // namespace zentrix::gui
