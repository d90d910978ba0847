/*
 * Builds the name of the failing converter instance, with the functor's text between the angle
 * brackets, and raises the failed check as an assertion exception.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    void SqlToCConvertCall::Fail(NameOfFunctor in_nameOf, int in_line, const char* in_condition)
    {
        std::string name("VekSqlToCConverter<");
        in_nameOf(name);
        name += " >::Convert";
        ::Kelvo::Impl::throw_assertion_exception(name.c_str(), __FILE__, in_line, "%s", in_condition);
    }
}
