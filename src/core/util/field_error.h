#pragma once

// A value or an operation that a subsystem's rules refuse: the kind of refusal, the Polish message
// (naming the field by its label) and the column behind the field (for the command line; empty
// when the refusal is about no single field).

#include <stdexcept>
#include <string>

namespace zentrix::util {

template <typename KindType>
class FieldError : public std::runtime_error {
public:
    using Kind = KindType;

    FieldError(Kind kind, std::string column, std::string message)
        : std::runtime_error(std::move(message)), kind_(kind), column_(std::move(column))
    {
    }
    Kind kind() const noexcept { return kind_; }
    const std::string& column() const noexcept { return column_; }

private:
    Kind kind_;
    std::string column_;
};

} // namespace zentrix::util
