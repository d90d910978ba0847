/*
 * Holds the kind and column positions of a table constraint, both fixed at construction. A caller
 * reads GetConstraintType and then calls the matching GetAs method; the base versions throw, and
 * each subclass overrides just its own, so a wrong pairing raises an exception and gives no null.
 */
#include "SQLEngine/DSIExt/TableConstraint.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    TableConstraint::TableConstraint(TableConstraintType in_constraintType, std::vector<std::uint16_t> in_columns) :
        m_constraintType(in_constraintType),
        m_columns(std::move(in_columns))
    {
    }

    TableConstraint::~TableConstraint() = default;

    PrimaryKeyConstraint* TableConstraint::GetAsPrimaryKeyConstraint()
    {
        SETHROW_INVALID_OPR("GetAsPrimaryKeyConstraint");
    }

    UniqueConstraint* TableConstraint::GetAsUniqueConstraint()
    {
        SETHROW_INVALID_OPR("GetAsUniqueConstraint");
    }

    PrimaryKeyConstraint::PrimaryKeyConstraint(std::vector<std::uint16_t> in_columns) :
        TableConstraint(TC_PRIMARY_KEY, std::move(in_columns))
    {
    }

    PrimaryKeyConstraint::~PrimaryKeyConstraint() = default;

    std::unique_ptr<TableConstraint> PrimaryKeyConstraint::Clone() const
    {
        // GetColumns returns a reference, but the constructor takes its vector by value, so the
        // clone gets its own copy of the positions.
        return std::make_unique<PrimaryKeyConstraint>(GetColumns());
    }

    PrimaryKeyConstraint* PrimaryKeyConstraint::GetAsPrimaryKeyConstraint()
    {
        return this;
    }

    UniqueConstraint::UniqueConstraint(std::vector<std::uint16_t> in_columns) :
        TableConstraint(TC_UNIQUE, std::move(in_columns))
    {
    }

    UniqueConstraint::~UniqueConstraint() = default;

    std::unique_ptr<TableConstraint> UniqueConstraint::Clone() const
    {
        // As for the primary key, the by-value parameter copies the positions; their order, for
        // example 2 then 0, is kept.
        return std::make_unique<UniqueConstraint>(GetColumns());
    }

    UniqueConstraint* UniqueConstraint::GetAsUniqueConstraint()
    {
        return this;
    }
}
