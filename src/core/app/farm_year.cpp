#include "app/farm_year.h"

namespace zentrix::app {

FarmYear farmYearOfClient(store::Database& db, std::int64_t clientId)
{
    // The year counts only when the year table holds it: 0, NULL or an id without a row would
    // make the farm operations write rows of a year that does not exist.
    auto st = db.prepare("SELECT i.id_year, y.id FROM t_info i LEFT JOIN t_year y ON y.id = i.id_year "
                         "WHERE i.id = ?1");
    st.bind(1, clientId);
    if (!st.step())
        throw FarmYearError(FarmYearError::Kind::UnknownClient,
                            "Nie ma klienta o numerze " + std::to_string(clientId) + ".");
    const auto year = st.getOptInt64(1);
    if (!year || *year <= 0)
        throw FarmYearError(FarmYearError::Kind::NoYear, "Klient o numerze " + std::to_string(clientId) +
                                                             " nie ma wybranego roku gospodarczego.");
    return {clientId, *year};
}

} // namespace zentrix::app
