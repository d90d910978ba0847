#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// The kind of every node of the algebraic tree. Each concrete class reports exactly one;
    /// the numbers are fixed because the driver's data engine tests statement kinds by number.
    enum AENodeType : std::int32_t
    {
#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) in_enum = in_number,
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND
    };

    /// The family whose test (IsBooleanExpr ...) a kind answers true.
    enum class AENodeFamily : std::uint8_t
    {
        BOOLEAN,
        RELATIONAL,
        VALUE,
        STATEMENT,
        OTHER
    };

    namespace AENodeKinds
    {
        struct Row
        {
            AENodeType m_type;
            AENodeFamily m_family;
            const char* m_className;
            const char16_t* m_logText;
        };

        inline constexpr std::array ROWS{
#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) \
    Row{in_enum, AENodeFamily::in_family, #in_class, in_log},
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND
        };

        /// Numbers that belong to no node class.
        inline constexpr std::array<std::int32_t, 6> UNASSIGNED{1, 68, 72, 75, 76, 83};

        inline constexpr std::int32_t HIGHEST = 87;

        constexpr bool IsUnassigned(std::int32_t in_number)
        {
            for (std::int32_t number : UNASSIGNED)
            {
                if (number == in_number)
                {
                    return true;
                }
            }
            return false;
        }

        /// Every number from 0 to the highest is either one kind's or unassigned, never both
        /// and never twice.
        constexpr bool NumbersAreComplete()
        {
            for (std::int32_t number = 0; number <= HIGHEST; ++number)
            {
                std::size_t uses = 0;
                for (const Row& row : ROWS)
                {
                    if (static_cast<std::int32_t>(row.m_type) == number)
                    {
                        ++uses;
                    }
                }
                if (uses != (IsUnassigned(number) ? 0U : 1U))
                {
                    return false;
                }
            }
            return ROWS.size() == static_cast<std::size_t>(HIGHEST + 1) - UNASSIGNED.size();
        }

        /// The row of a kind; null for a number no class reports.
        constexpr const Row* Find(AENodeType in_type)
        {
            for (const Row& row : ROWS)
            {
                if (row.m_type == in_type)
                {
                    return &row;
                }
            }
            return nullptr;
        }
    }

    static_assert(AENodeKinds::NumbersAreComplete(), "node kind numbers must be unique and cover 0 to 87");
    // The numbers other components test.
    static_assert(AE_NT_BX_AND == 0 && AE_NT_BX_BOOLEAN_TRUE == 2 && AE_NT_BX_QUANTIFIED_COMPARISON == 10);
    static_assert(AE_NT_RX_AGGREGATE == 11 && AE_NT_RX_INSERTION_TABLE == 30 && AE_NT_RX_UNPIVOT == 31);
    static_assert(AE_NT_VX_ADD == 32 && AE_NT_VX_NEGATE == 46 && AE_NT_VX_PARAMETER == 48);
    static_assert(AE_NT_VX_LITERAL == 43 && AE_NT_VX_INTERVAL_LITERAL == 42 && AE_NT_VX_SUBTRACT == 57);
    static_assert(AE_NT_VALUELIST == 58 && AE_NT_RX_SORT == 61 && AE_NT_RX_TOPNSORT == 64);
    static_assert(AE_NT_WITH_CLAUSE == 67 && AE_NT_STMT_CREATEINDEX == 69);
    static_assert(AE_NT_STMT_CREATETABLE == 70 && AE_NT_STMT_CREATETABLEASSELECT == 71);
    static_assert(AE_NT_STMT_DROPTABLE == 74 && AE_NT_STMT_INSERT == 77 && AE_NT_STMT_QUERY == 82);
    static_assert(AE_NT_STMT_SEARCHEDDELETE == 84 && AE_NT_STMT_SEARCHEDUPSERT == 86);

    /// The class name of a kind ("AEInsert"); "AENode" for a number no class reports.
    const char* AEGetNodeClassName(AENodeType in_type);

    /// The fixed text that begins the log string of a kind's class; empty for an unknown number.
    const char16_t* AEGetNodeLogText(AENodeType in_type);
}
