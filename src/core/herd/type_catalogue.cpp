/*
 * Decides how each cell of the animal-type coefficient catalogue is shown and writes edits of the
 * opened catalogue straight into t_type_animal. catalogueCell looks up a column first as a
 * coefficient, then as a type flag, and otherwise treats it as a plain column where only "name"
 * can be edited. Per-head coefficients are traced back to their product to learn whether the type
 * has that housing system. The coefficient and flag setters check the column against the
 * descriptor tables before building the UPDATE, and refresh the catalogue's changed count after
 * writing.
 */
#include "herd/type_catalogue.h"

#include "catalogues/coefficient_set.h"

#include "herd/herd_messages.h"
#include "herd/herd_rules.h"

#include <stdexcept>
#include <string>

namespace zentrix::herd {

namespace {

// The product whose per-head coefficient this is.
std::optional<Product> productOfCoefficient(TypeCoefficient c)
{
    // Scans kProducts in order; a coefficient equal to a product's per-head production or per-head
    // content field belongs to that product, and the first match wins.
    for (auto p : kProducts)
        if (productFields(p).perHeadProduction == c || productFields(p).perHeadContent == c)
            return p;
    // Callers treat nullopt as a coefficient not tied to any product.
    return std::nullopt;
}

// True when the flag is some product's concentrationAllowed field; catalogueCell shades such flags
// when the type has no concentration.
bool isConcentrationPermission(TypeFlag f)
{
    for (auto p : kProducts)
        if (productFields(p).concentrationAllowed == f)
            return true;
    return false;
}

} // namespace

CatalogueCell catalogueCell(const AnimalType& type, std::string_view column, bool opened)
{
    CatalogueCell cell;
    if (const auto c = coefficientByName(column)) {
        if (const auto product = productOfCoefficient(*c)) {
            // A zero flag for the product's housing system means the type lacks that system, so
            // the cell is shaded, blank and left at the default readOnly = true, without looking
            // at the value.
            if (type.systemFlag(productFields(*product).system) == 0) {
                cell.shaded = cell.blank = true;
                return cell;
            }
            // Only a per-head coefficient with no stored value is marked missing.
            cell.missing = !type.coefficient(*c).has_value();
        } else if (*c != TypeCoefficient::WarKon) {
            // The livestock-unit factor and the months; an empty "w" means no concentration.
            cell.missing = !type.coefficient(*c).has_value();
        }
        // Editable only when the catalogue is opened and the descriptor allows catalogue edits.
        cell.readOnly = !(opened && coefficientInfo(*c).editableInCatalogue);
        return cell;
    }
    if (const auto f = typeFlagByName(column)) {
        // A concentration permission is meaningless when warKon is absent or zero (value_or(0.0)),
        // so the cell is shaded and stays read-only even in an opened catalogue.
        if (isConcentrationPermission(*f) && type.warKon().value_or(0.0) == 0.0) {
            cell.shaded = true;
            return cell;
        }
        cell.readOnly = !(opened && typeFlagInfo(*f).editableInCatalogue);
        return cell;
    }
    // Any other column, an unknown name included, is read-only except "name" in an opened
    // catalogue.
    cell.readOnly = !(opened && column == "name");
    return cell;
}

void setAnimalTypeNumber(store::Database& db, std::int64_t typeId, std::string_view column,
                         std::optional<double> value)
{
    // Unknown names and coefficients not editable in the catalogue throw before the database is
    // touched.
    const auto c = coefficientByName(column);
    if (!c || !coefficientInfo(*c).editableInCatalogue)
        throw std::invalid_argument("column not editable: " + std::string(column));
    // The column name comes from the descriptor table, never from the caller's text.
    db.exec("UPDATE t_type_animal SET " + std::string(coefficientInfo(*c).column) + " = ?1 WHERE id = ?2", value,
            typeId);
    // Runs only after a successful exec, so a throwing write leaves the changed count as it was.
    catalogues::refreshChangedCount(db);
}

void setAnimalTypeNumber(store::Database& db, std::int64_t typeId, std::string_view column, std::string_view text)
{
    const auto c = coefficientByName(column);
    if (!c)
        throw std::invalid_argument("not a coefficient: " + std::string(column));
    // Both the label and the typed text are wrapped in double quotes for the error messages.
    const std::string label = "\"" + std::string(coefficientInfo(*c).label) + "\"";
    const std::string shown = "\"" + std::string(text) + "\"";
    std::optional<double> value;
    // A false return from parseDecimalText is reported as not a number, with the coefficient's
    // label.
    if (!parseDecimalText(text, value))
        throw HerdError(HerdError::Kind::NotANumber,
                        "Nieprawidłowa wartość pola " + label + ": " + shown + " nie jest liczbą.");
    // Only a present value is checked, so a cleared coefficient and zero both pass.
    if (value && *value < 0)
        throw HerdError(HerdError::Kind::Negative, "Wartość pola " + label + " nie może być ujemna: " + shown + ".");
    // Delegates to the optional overload, which still refuses columns not editable in the
    // catalogue.
    setAnimalTypeNumber(db, typeId, column, value);
}

void setAnimalTypeFlag(store::Database& db, std::int64_t typeId, std::string_view column, int value)
{
    const auto f = typeFlagByName(column);
    if (!f || !typeFlagInfo(*f).editableInCatalogue)
        throw std::invalid_argument("column not editable: " + std::string(column));
    // Any non-zero value is stored as 1.
    db.exec("UPDATE t_type_animal SET " + std::string(typeFlagInfo(*f).column) + " = ?1 WHERE id = ?2",
            value ? 1 : 0, typeId);
    catalogues::refreshChangedCount(db);
}

void setAnimalTypeName(store::Database& db, std::int64_t typeId, const std::string& name)
{
    // Writes the name as given, without validating it and, unlike the number and flag setters,
    // without refreshing the changed count.
    db.exec("UPDATE t_type_animal SET name = ?1 WHERE id = ?2", name, typeId);
}

} // namespace zentrix::herd
