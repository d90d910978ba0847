#pragma once

#include "ODBC/Descriptor/DataParamSource.h"

namespace Kelvo::ODBC
{
    /// The parameter source of one parameter and direction during an execution: the input
    /// side carries the converted input value (or is marked pushed when the value arrives
    /// later), the output side receives the value the data source writes.
    class ExecuteParamSource : public DataParamSource
    {
    public:
        /// The value starts NULL. Unless the parameter is input/output on the input side, the
        /// live record's modified flag is cleared.
        ExecuteParamSource(ImplParamDescriptorRecord& in_record, bool in_isInput, bool in_copy);

        /// On the output side: marks the output written and hands out the value holder. On
        /// the input side: WriteToDefaultParamException "WriteToDefaultParam" for a default
        /// value, else WriteToInputParamException "WriteToInputParam".
        Support::SqlData* GetSqlDataForOutput() override;

        bool IsPushedValue() override
        {
            return m_isPushed;
        }

        /// ReadFromOutputParamException on the output side, NoDataInputParamException
        /// "CannotReadFromPushedParam" when pushed; null for NULL.
        const void* GetInputData(std::uint32_t& out_length) override;

        /// The same checks; the holder also when NULL.
        Support::SqlData* GetInputSqlData() override;

        void SetPushed(bool in_isPushed)
        {
            m_isPushed = in_isPushed;
        }

        bool IsInput() const
        {
            return m_isInput;
        }

        /// The data source asked for the output holder.
        bool IsOutputWritten() const
        {
            return m_isOutputWritten;
        }

    private:
        void CheckReadableInput();

        bool m_isInput;
        bool m_isPushed = false;
        bool m_isOutputWritten = false;
    };
}
