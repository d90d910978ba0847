#pragma once

#include <memory>

#include "ODBC/Descriptor/ImplParamSource.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::ODBC
{
    /// The base of the parameter sources that hold a parameter's own value (those bound for
    /// an execution and those pushed piece by piece): the value, made for the SQL type of
    /// the IPD record, and whether it is the default value.
    class DataParamSource : public ImplParamSource
    {
    public:
        /// The value is made for the type of the record passed in (not of a copy).
        DataParamSource(ImplParamDescriptorRecord& in_record, bool in_copy);
        ~DataParamSource() override;

        /// The value the data source writes an output parameter into.
        virtual Support::SqlData* GetSqlDataForOutput() = 0;

        /// The value arrives in pieces (SQLPutData).
        virtual bool IsPushedValue() = 0;

        /// The null flag of the parameter's value.
        virtual bool IsNull() const;

        bool IsInputDefaultValue() const
        {
            return m_isDefaultValue;
        }

        virtual Support::SqlData* GetInputSqlData() = 0;

    protected:
        std::unique_ptr<Support::SqlData> m_parameterData;
        bool m_isDefaultValue = false;
    };
}
