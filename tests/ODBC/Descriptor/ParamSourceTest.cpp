// Parameter sources: what each kind lets the data source read and write, and what it
// refuses, over the IPD record it describes.

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DSI/ParameterExceptions.h"
#include "ODBC/Descriptor/AutoPopulateParamSource.h"
#include "ODBC/Descriptor/DescriptorTestSupport.h"
#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"
#include "ODBC/Descriptor/PushParamSource.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using Kelvo::ODBC::AutoPopulateParamSource;
    using Kelvo::ODBC::ExecuteParamSource;
    using Kelvo::ODBC::ImplParamDescriptorRecord;

    /// The message key of what the call throws as an ErrorException, or "" when it returns.
    template <typename F>
    std::string ParamSourceKeyOf(F&& in_call)
    {
        // Only ErrorException is turned into a key. Any other exception passes through and fails
        // the test, so it cannot be mistaken for a normal return.
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        return std::string();
    }

    // Gives each test one record for parameter 1, over which it builds its sources. The record
    // outlives them, which matters for a source that only refers to it.
    class ParamSourceTest : public KelvoTest::DescriptorFixture
    {
    protected:
        ParamSourceTest() : m_record(*m_connection, 1)
        {
            // The type is set before any source exists; the last test relies on SQL_VARCHAR being
            // what an output source copies.
            m_record.SetConciseType(SQL_VARCHAR);
        }

        ImplParamDescriptorRecord m_record;
    };

    TEST_F(ParamSourceTest, TheDescribingSourceWritesTheRecord)
    {
        AutoPopulateParamSource source(m_record);
        // Neither setting the type in the fixture nor building a source over the record counts as
        // a modification.
        EXPECT_FALSE(m_record.IsModified());
        // A return value is stored as SQL_PARAM_OUTPUT, so it reads back as a plain output
        // parameter and the difference is lost.
        source.SetParameterType(Kelvo::DSI::PARAMETER_TYPE_RETURN_VALUE);
        EXPECT_EQ(SQL_PARAM_OUTPUT, m_record.GetParameterType());
        EXPECT_EQ(Kelvo::DSI::PARAMETER_TYPE_OUTPUT, source.GetParameterType());
        // The value 3 is refused, and the next line checks that the refusal left the earlier
        // direction in place.
        EXPECT_EQ("InvalidParameterType", ParamSourceKeyOf([&]() { source.SetParameterType(static_cast<Kelvo::DSI::ParameterType>(3)); }));
        EXPECT_EQ(SQL_PARAM_OUTPUT, m_record.GetParameterType());
        // Unlike the direction, an unknown nullability such as 7 does not throw; it is taken as
        // NULLABILITY_UNKNOWN.
        source.SetNullable(static_cast<Kelvo::DSI::Nullability>(7));
        EXPECT_EQ(Kelvo::DSI::NULLABILITY_UNKNOWN, source.IsNullable());
        source.SetSQLType(SQL_INTEGER);
        EXPECT_EQ(SQL_INTEGER, source.GetSQLType());
        source.SetUnnamed(false);
        EXPECT_FALSE(source.IsUnnamed());
        // The value operations have nothing to answer while parameters are described.
        EXPECT_EQ("CannotQueryParmSrcDuringPopulate", ParamSourceKeyOf([&]() { source.IsNull(); }));
        EXPECT_EQ("PushValueStatusUnknown", ParamSourceKeyOf([&]() { source.IsPushedValue(); }));
        std::uint32_t length = 0;
        EXPECT_EQ("CannotQueryParmSrcDuringPopulate", ParamSourceKeyOf([&]() { source.GetInputData(length); }));
    }

    TEST_F(ParamSourceTest, SetLengthKeepsAStoredOctetLengthInStep)
    {
        Kelvo::Support::SqlTypeMetadata& metadata = m_record.GetMetadata();
        // UTF-16 gives two bytes per character, so a length of 20 must show up as 40 octets.
        // Encoding and mode are in place before the source sets the length.
        metadata.SetEncoding(Kelvo::Support::ENC_UTF16_LE);
        metadata.SetCharOctetLengthMode(0);
        AutoPopulateParamSource source(m_record);
        source.SetLength(20);
        EXPECT_EQ(20u, source.GetLength());
        EXPECT_EQ(40, metadata.GetOctetLength());
    }

    TEST_F(ParamSourceTest, ExecutionSourcesRefuseTheWrongDirection)
    {
        // The two flags choose the direction: false, true makes an output source and true, false
        // an input source.
        ExecuteParamSource output(m_record, false, true);
        std::uint32_t length = 0;
        // NULL or not, an output source has no input value.
        EXPECT_TRUE(output.IsNull());
        EXPECT_EQ("CannotReadFromOutputParam", ParamSourceKeyOf([&]() { output.GetInputData(length); }));
        EXPECT_FALSE(output.IsOutputWritten());
        // Asking for the output data is itself what marks the output as written, so the flag has
        // to be checked before this call as well as after it.
        EXPECT_NE(nullptr, output.GetSqlDataForOutput());
        EXPECT_TRUE(output.IsOutputWritten());

        ExecuteParamSource input(m_record, true, false);
        EXPECT_EQ("WriteToInputParam", ParamSourceKeyOf([&]() { input.GetSqlDataForOutput(); }));
        // The write is still refused, but the key now names the default value instead of the
        // direction.
        input.SetInputDefaultValue(true);
        EXPECT_EQ("WriteToDefaultParam", ParamSourceKeyOf([&]() { input.GetSqlDataForOutput(); }));
        // The default flag is still set here, yet the refused read names the pushed state, so that
        // state takes precedence in GetInputSqlData.
        input.SetPushed(true);
        EXPECT_EQ("CannotReadFromPushedParam", ParamSourceKeyOf([&]() { input.GetInputSqlData(); }));
        // The description cannot change while values flow.
        EXPECT_EQ("CannotSetParmSrcAttrDuringPushData", ParamSourceKeyOf([&]() { input.SetSQLType(SQL_INTEGER); }));

        Kelvo::ODBC::PushParamSource pushed(m_record);
        pushed.SetInputDefaultValue(true);
        EXPECT_EQ("CannotReadFromDefaultParam", ParamSourceKeyOf([&]() { pushed.GetInputData(length); }));
        // A push source cannot say whether its value was pushed and throws the same key as the
        // describing source.
        EXPECT_EQ("PushValueStatusUnknown", ParamSourceKeyOf([&]() { pushed.IsPushedValue(); }));
    }

    TEST_F(ParamSourceTest, ACopiedSourceSharesItsRecordAnOutputSourceKeepsItsOwn)
    {
        AutoPopulateParamSource borrowing(m_record);
        // Copying a source copies the reference and not the record: both work on m_record, so a
        // change through one is visible through the other.
        AutoPopulateParamSource copy(borrowing);
        EXPECT_EQ(&m_record, &copy.GetRecord());
        // The output side works on a copy, which later changes of the IPD do not reach.
        ExecuteParamSource owning(m_record, false, true);
        EXPECT_TRUE(owning.OwnsRecordCopy());
        // Changing the original after the copy was taken tells the two apart: the output source
        // still answers SQL_VARCHAR.
        m_record.SetConciseType(SQL_INTEGER);
        EXPECT_EQ(SQL_VARCHAR, owning.GetSQLType());
    }
}
