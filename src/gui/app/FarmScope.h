#pragma once

#include "app/context.h"

#include <QObject>

namespace zentrix::gui {

// The current farm-year of the window: the current client and the year of its record (also
// before the record is stored). Every farm view listens to it and re-reads its rows.
class FarmScope : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const app::FarmYear& current() const { return current_; }
    bool valid() const { return current_.clientId != 0 && current_.yearId != 0; }

    void set(const app::FarmYear& fy)
    {
        if (fy == current_)
            return;
        current_ = fy;
        emit changed(current_);
    }

    // Every view re-reads the farm-year (its figures were recalculated as a whole).
    void reread() { emit changed(current_); }

signals:
    void changed(const zentrix::app::FarmYear& farmYear);

private:
    app::FarmYear current_;
};

} // namespace zentrix::gui
