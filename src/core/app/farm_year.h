#pragma once

// The farm-year a client is worked on, looked up by one rule for the window, the herd and storage
// operations and the command line.

#include "app/clients.h"
#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <string>

namespace zentrix::app {

// Why a client has no farm-year to work on.
class FarmYearError : public UserError {
public:
    enum class Kind {
        UnknownClient, // no client with this id
        NoYear,        // the client's record names no farming year of the year table (none, or 0)
    };
    FarmYearError(Kind kind, std::string message) : UserError(std::move(message)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// (t_info.id, t_info.id_year) of the client, when its id_year is a row of t_year. Throws
// FarmYearError: "Nie ma klienta o numerze N." or "Klient o numerze N nie ma wybranego roku
// gospodarczego.".
FarmYear farmYearOfClient(store::Database& db, std::int64_t clientId);

} // namespace zentrix::app
