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
    /// the IPD record, and whether it is the default value. The description cannot change
    /// while a value is held: every setter raises BadStateException
    /// "CannotSetParmSrcAttrDuringPushData".
    class DataParamSource : public ImplParamSource
    {
    public:
        /// The value is made for the type of the record worked on (the copy when there is one).
        DataParamSource(ImplParamDescriptorRecord& in_record, bool in_copy);
        ~DataParamSource() override;

        KELVO_PARAMETER_SOURCE_SETTERS;

        /// The null flag of the parameter's value.
        bool IsNull() override;

        bool IsInputDefaultValue() override
        {
            return m_isDefaultValue;
        }

        void SetInputDefaultValue(bool in_isDefault)
        {
            m_isDefaultValue = in_isDefault;
        }

        /// The value holder, whatever the source's side.
        Support::SqlData& GetValue()
        {
            return *m_parameterData;
        }

    protected:
        /// The value's bytes and length; null (length untouched) for NULL.
        const void* ReadValueBytes(std::uint32_t& out_length);

        std::unique_ptr<Support::SqlData> m_parameterData;
        bool m_isDefaultValue = false;
    };
}
