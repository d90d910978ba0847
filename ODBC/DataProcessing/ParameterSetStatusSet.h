#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "DSI/IParameterSetStatusSet.h"

namespace Kelvo::DSI
{
    class IQueryExecutor;
}

namespace Kelvo::ODBC
{
    class ImplParamDescriptor;
    class ParameterSets;
    class Statement;

    /// The outcome of every application parameter set of one execution: kept in the
    /// application's status array (SQL_ATTR_PARAM_STATUS_PTR) or in one of its own, with the
    /// counts the query executor asks about.
    class ParameterSetStatusSet : public DSI::IParameterSetStatusSet
    {
    public:
        /// Every entry (ignored rows included) starts SQL_PARAM_UNUSED. The application's
        /// array is used unless the driver's ODBC semantics ask for an own one.
        ParameterSetStatusSet(Statement& in_statement, DSI::IQueryExecutor& in_executor, const ParameterSets& in_paramSets);

        /// Over the given array (null: an own one) without a statement.
        ParameterSetStatusSet(SQLUSMALLINT* in_statusArray, const ParameterSets& in_paramSets);

        ~ParameterSetStatusSet() override;

        /// CallbackException "InvalidExecStatusCode" for a stored value outside the table.
        DSI::ParameterSetStatus GetStatus(std::uint32_t in_statusIndex) override;

        /// Applies the status transition table.
        void SetStatus(std::uint32_t in_statusIndex, DSI::ParameterSetStatus in_status) override;

        /// The sets sent to the data source.
        std::uint32_t GetStatusSetCount() override;

        bool IsEmpty() override;

        /// Follows the IPD's current status pointer: the application's array as it is, or
        /// the own array (made and filled with SQL_PARAM_UNUSED only when missing).
        void AttachStatusArray(ImplParamDescriptor& in_ipd);

        /// Some sent set ended in error.
        bool HasFailedSet() const;

        bool HasSucceededSet() const
        {
            return m_numSuccessfulSets > 0;
        }

        /// The count SQL_ATTR_PARAMS_PROCESSED_PTR reports.
        std::uint32_t GetNumProcessed() const;

        const ParameterSets& GetParameterSets() const
        {
            return m_paramSets;
        }

    private:
        static SQLUSMALLINT* ChooseStatusArray(Statement& in_statement, DSI::IQueryExecutor& in_executor, const ParameterSets& in_paramSets);

        void UseArray(SQLUSMALLINT* in_statusArray);

        std::unique_ptr<SQLUSMALLINT[]> m_ownArray;
        SQLUSMALLINT* m_statusArray = nullptr;
        const ParameterSets& m_paramSets;
        std::uint32_t m_highestSetSet = 0;
        std::uint32_t m_numSuccessfulSets = 0;
        std::uint32_t m_numUnusedSets;
    };
}
