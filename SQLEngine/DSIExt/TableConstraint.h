#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::SQLEngine
{
    class PrimaryKeyConstraint;
    class UniqueConstraint;

    /// The kinds of table constraint of CREATE TABLE.
    enum TableConstraintType : std::int32_t
    {
        TC_PRIMARY_KEY = 0,
        TC_UNIQUE = 1
    };

    /// A table constraint of a table specification: its kind and the 0-based positions of
    /// its columns in the owning TableSpecification's column list, in the order the constraint names them.
    class TableConstraint
    {
    public:
        TableConstraint(const TableConstraint&) = delete;
        TableConstraint& operator=(const TableConstraint&) = delete;

        virtual ~TableConstraint();

        /// An independent copy.
        virtual std::unique_ptr<TableConstraint> Clone() const = 0;

        /// The constraint as its own class; another kind raises SEInvalidOperationException.
        virtual PrimaryKeyConstraint* GetAsPrimaryKeyConstraint();
        virtual UniqueConstraint* GetAsUniqueConstraint();

        TableConstraintType GetConstraintType() const
        {
            return m_constraintType;
        }

        const std::vector<std::uint16_t>& GetColumns() const
        {
            return m_columns;
        }

    protected:
        TableConstraint(TableConstraintType in_constraintType, std::vector<std::uint16_t> in_columns);

    private:
        const TableConstraintType m_constraintType;
        const std::vector<std::uint16_t> m_columns;
    };

    /// PRIMARY KEY (columns).
    class PrimaryKeyConstraint : public TableConstraint
    {
    public:
        explicit PrimaryKeyConstraint(std::vector<std::uint16_t> in_columns);

        ~PrimaryKeyConstraint() override;

        std::unique_ptr<TableConstraint> Clone() const override;
        PrimaryKeyConstraint* GetAsPrimaryKeyConstraint() override;
    };

    /// UNIQUE (columns).
    class UniqueConstraint : public TableConstraint
    {
    public:
        explicit UniqueConstraint(std::vector<std::uint16_t> in_columns);

        ~UniqueConstraint() override;

        std::unique_ptr<TableConstraint> Clone() const override;
        UniqueConstraint* GetAsUniqueConstraint() override;
    };
}
