#pragma once
// The form in which a statement text reaches the log.
#include <string>

namespace Kelvo::Tolva
{
    /// The statement as logged: the value of a "set key=value" statement is masked ("*****"),
    /// since server-side properties may carry secrets; every other statement is unchanged.
    std::string TolvaLoggedStatement(const std::string& in_statement);
}
