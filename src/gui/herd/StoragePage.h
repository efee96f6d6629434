#pragma once

#include "herd/storage_sizing.h"
#include "store/database.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

class DataGrid;
class FarmScope;

// The page "Składowanie nawozów naturalnych": the questionnaire, "Zapisz i przelicz" and the
// result table of the storage sizing.
class StoragePage : public QWidget {
    Q_OBJECT
public:
    StoragePage(store::Database& db, FarmScope& scope, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return save_; }
    QPushButton* reportButton() const { return report_; }
    DataGrid* results() const { return results_; }
    QLineEdit* edit(herd::StorageField f) const { return edits_.value(static_cast<int>(f)); }
    QCheckBox* check(herd::StorageField f) const { return checks_.value(static_cast<int>(f)); }
    QLabel* periodValue(int i) const { return periods_[i]; }
    const std::optional<herd::StorageSizing>& sizing() const { return sizing_; }

    // A herd row was stored or the natural fertilizers were generated.
    void markOutOfDate();
    // "Zapisz i przelicz".
    void saveAndRecalculate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void refresh();
    void onEdited(herd::StorageField field, const QString& text);

    store::Database& db_;
    FarmScope& scope_;
    std::optional<herd::StorageSizing> sizing_;
    QHash<int, QCheckBox*> checks_;
    QHash<int, QLineEdit*> edits_;
    DataGrid* results_ = nullptr;
    QLabel* periods_[3] = {};
    QPushButton* save_ = nullptr;
    QPushButton* report_ = nullptr;
    bool filling_ = false;
};

} // namespace zentrix::gui
