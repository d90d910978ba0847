/*
 * Holds what the ODBC statement states share: default answers to the statement calls, and the
 * routines that derived states build on. Query text runs through TextToPrepare and PrepareText
 * into a query manager kept by the statement; InternalExecute runs it, and LoadCurrentResult then
 * updates the row descriptor and the diagnostics. The Make... and Next... routines pick the
 * following state from that result. The lasting data sits in the Statement, so a state object can
 * be replaced between calls. Refusals are thrown as exceptions, mostly ErrorException with an ODBC
 * diagnostic.
 */
#include "ODBC/Statement/StatementState.h"

#include <bit>
#include <limits>
#include <new>
#include <string>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IDataEngine.h"
#include "DSI/IDriver.h"
#include "DSI/IResult.h"
#include "DSI/IStatement.h"
#include "ODBC/Attributes/Attributes.h"
#include "ODBC/Common/OutputLength.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/AccessStatisticsResult.h"
#include "ODBC/CatalogFunctions/CatalogFunctionInfo.h"
#include "ODBC/Statement/CatalogFunctionUtilities.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState2.h"
#include "ODBC/Statement/StatementState3.h"
#include "ODBC/Statement/StatementState4.h"
#include "ODBC/Statement/StatementState5.h"
#include "ODBC/Statement/StatementState8.h"
#include "Support/Assertions.h"
#include "Support/ErrorTrace.h"
#include "Support/AttributeData.h"
#include "Support/LocalizableString.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/Platform.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_STATE_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_CLASS = "StatementState";

        /// The text of a statement to prepare, up to its first NUL unit. The driver manager's
        /// units in this machine's UTF-16 would be copied unchanged: they are read in place,
        /// since the caller's buffer outlives the preparation and whatever keeps the text
        /// copies it. A large statement then has no second wide copy while it is prepared.
        kelvo_wstring StatementText(const SQLWCHAR* in_text, SQLINTEGER in_length)
        {
            Support::ODBCStringConverter& converter = ODBCUtilities::GetODBCStringConverter();
            // Reading in place needs a real text, units as wide as char16_t, and the same encoding
            // and byte order on both sides. If one of these fails, the converter below makes a
            // copy. A null text or a zero length is left to the converter too.
            if ((nullptr != in_text) && (0 != in_length) && (sizeof(SQLWCHAR) == sizeof(char16_t)) &&
                (Support::ENC_UTF16_LE == converter.GetEncoding()) && (std::endian::little == std::endian::native))
            {
                const auto* const units = reinterpret_cast<const char16_t*>(in_text);
                // SQL_NTS sets no bound, so the text must then end in a NUL. A given length is an
                // upper bound that an earlier NUL cuts short: length 10 over "SELECT 1" and a NUL
                // gives a count of 8. TextToPrepare refuses other negative lengths beforehand; the
                // cast would turn them into huge limits.
                const std::size_t limit = (SQL_NTS == in_length) ? std::numeric_limits<std::size_t>::max()
                                                                 : static_cast<std::size_t>(in_length);
                std::size_t count = 0;
                // The limit is tested before the unit is read, so a counted text without a NUL is
                // not read past its end.
                while ((count < limit) && (0 != units[count]))
                {
                    ++count;
                }
                // The alias takes its length as a signed 32-bit number. A text of more than
                // 2147483647 units cannot be described that way and goes to the converter.
                if (count <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                {
                    return kelvo_wstring::CreateReadOnlyAlias(units, static_cast<std::int32_t>(count));
                }
            }
            kelvo_wstring text;
            converter.ConvertSQLWCHARCharsToWString(in_text, in_length, false, text, false);
            return text;
        }
    }

    // The statement is held by reference, so it has to outlive its state object.
    StatementState::StatementState(Statement& in_statement, bool in_hasOpenCursor)
        : m_statement(in_statement), m_hasOpenCursor(in_hasOpenCursor)
    {
    }

    StatementState::~StatementState() = default;

    // The usual refusal for a call made in the wrong state, SQLSTATE HY010 in ODBC. It throws on
    // every path, which is why callers with a return type can end on it without a return
    // statement.
    void StatementState::ThrowSequenceError()
    {
        throw ErrorException(Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FuncSeqErr));
    }

    // For calls that need an open or positioned cursor when there is none, SQLSTATE 24000 in ODBC.
    // Like the other two throw helpers, it does not come back to its caller.
    void StatementState::ThrowInvalidCursorState()
    {
        throw ErrorException(Support::DIAG_INVALID_CURSOR_STATE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidCursorState));
    }

    // For column questions about a statement that yields no result set, SQLSTATE 07005 in ODBC.
    void StatementState::ThrowNotCursorSpecification()
    {
        throw ErrorException(Support::DIAG_PREPD_STMT_NOT_CURSOR_SPEC, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::PreparedStmtNotCursorSpec));
    }

    // With this default, SQLGetStmtAttrW refuses SQL_ATTR_ROW_NUMBER. A state that has a current
    // row must answer true for that attribute to be readable.
    bool StatementState::IsFetched() const
    {
        return false;
    }

    bool StatementState::IsInPreparedState() const
    {
        return false;
    }

    bool StatementState::IsInNeedDataState() const
    {
        return false;
    }

    void StatementState::SQLBindCol(
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER in_targetValue,
        SQLLEN in_bufferLength,
        SQLLEN* in_lengthOrIndicator)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        AppDescriptor& ard = m_statement.GetCurrentARD();
        if (nullptr == in_targetValue)
        {
            // A null buffer unbinds the column.
            ard.DropRecord(in_columnNumber);
            return;
        }
        // SQLBindCol has a single argument for both length and indicator, so the same pointer is
        // stored for both descriptor fields. An application that wants them apart has to set the
        // descriptor fields itself.
        ard.BindColumn(in_columnNumber, in_targetType, in_bufferLength, in_targetValue, in_lengthOrIndicator, in_lengthOrIndicator);
    }

    // Works in three stages: check the types, lock both parameter descriptors, then write the
    // binding field by field. The C side goes to the application descriptor and the SQL side to
    // the implementation descriptor. All argument checks come before the first write, so a call
    // they refuse leaves the earlier bindings as they were.
    void StatementState::SQLBindParameter(
        SQLUSMALLINT in_parameterNumber,
        SQLSMALLINT in_inputOutputType,
        SQLSMALLINT in_valueType,
        SQLSMALLINT in_parameterType,
        SQLULEN in_columnSize,
        SQLSMALLINT in_decimalDigits,
        SQLPOINTER in_parameterValue,
        SQLLEN in_bufferLength,
        SQLLEN* in_lengthOrIndicator)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        const Support::TypeConversionInfo* const conversions = m_statement.GetConnection().GetDSIConnection().GetTypeConversionInfo();
        KELVO_ASSERT_MSG(nullptr != conversions, "%s", "conversions");
        // The two types are checked singly before the pair, so the application learns whether the
        // C type, the SQL type or just their combination is refused. Each case has its own
        // diagnostic.
        if (!conversions->IsSupportedCType(in_valueType))
        {
            throw ErrorException(Support::DIAG_INVALID_APP_BUFFER_TYPE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::SqlCTypeNotSupported));
        }
        if (!conversions->IsSupportedSQLType(in_parameterType))
        {
            throw ErrorException(Support::DIAG_INVALID_SQL_DATA_TYPE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::SqlTypeNotSupported));
        }
        if (!conversions->CanConvertCToSql(in_valueType, in_parameterType))
        {
            throw ErrorException(
                Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::DataConvNotSupported));
        }
        // An output parameter with a character or binary C type and a positive buffer length
        // promises room for data, so a null buffer contradicts it. With a length of 0 the null
        // pointer is accepted.
        if ((SQL_PARAM_OUTPUT == in_inputOutputType) && (nullptr == in_parameterValue) &&
            ((SQL_C_CHAR == in_valueType) || (SQL_C_BINARY == in_valueType)) && (in_bufferLength > 0))
        {
            throw ErrorException(Support::DIAG_INVALID_NULL_PTR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidArgumentValue));
        }
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        // The application descriptor is locked before the implementation descriptor, the same
        // order as in InternalExecute. Code that takes both locks must keep to it, or two threads
        // could each wait for the other's lock.
        CriticalSectionLock apdLock(apd.GetLock());
        CriticalSectionLock ipdLock(ipd.GetLock());
        // Writing a field of a record above the current count raises the count, so these numbers
        // are what the handler below needs to undo a new record. They are kept separately because
        // the two descriptors may hold different numbers of records.
        SQLSMALLINT apdCount = apd.GetHeader().GetCount();
        SQLSMALLINT ipdCount = ipd.GetHeader().GetCount();
        try
        {
            // For a pointer field, SetField receives the pointer itself as the value. For the
            // other fields it receives the address of a value, which is why the arguments below
            // are first copied into locals of the field's exact type.
            apd.SetField(in_parameterNumber, SQL_DESC_OCTET_LENGTH_PTR, in_lengthOrIndicator, 0);
            apd.SetField(in_parameterNumber, SQL_DESC_INDICATOR_PTR, in_lengthOrIndicator, 0);
            SQLSMALLINT cType = in_valueType;
            apd.SetField(in_parameterNumber, SQL_DESC_CONCISE_TYPE, &cType, 0);
            SQLLEN octetLength = in_bufferLength;
            apd.SetField(in_parameterNumber, SQL_DESC_OCTET_LENGTH, &octetLength, 0);

            SQLSMALLINT sqlType = in_parameterType;
            ipd.SetField(in_parameterNumber, SQL_DESC_CONCISE_TYPE, &sqlType, 0);
            SQLSMALLINT direction = in_inputOutputType;
            ipd.SetField(in_parameterNumber, SQL_DESC_PARAMETER_TYPE, &direction, 0);
            // What the column size and decimal digits mean depends on the SQL type, so each group
            // stores just the fields that apply to it and ignores the other argument.
            switch (in_parameterType)
            {
                case SQL_CHAR:
                case SQL_VARCHAR:
                case SQL_LONGVARCHAR:
                case SQL_WCHAR:
                case SQL_WVARCHAR:
                case SQL_WLONGVARCHAR:
                case SQL_BINARY:
                case SQL_VARBINARY:
                case SQL_LONGVARBINARY:
                {
                    SQLULEN length = in_columnSize;
                    ipd.SetField(in_parameterNumber, SQL_DESC_LENGTH, &length, 0);
                    break;
                }
                case SQL_NUMERIC:
                case SQL_DECIMAL:
                {
                    // For exact numerics the column size is the total number of digits: a
                    // DECIMAL(10,2) parameter arrives as size 10 and digits 2 and is stored as
                    // precision 10 and scale 2.
                    SQLSMALLINT precision = static_cast<SQLSMALLINT>(in_columnSize);
                    SQLSMALLINT scale = in_decimalDigits;
                    ipd.SetField(in_parameterNumber, SQL_DESC_PRECISION, &precision, 0);
                    ipd.SetField(in_parameterNumber, SQL_DESC_SCALE, &scale, 0);
                    break;
                }
                case SQL_FLOAT:
                case SQL_REAL:
                case SQL_DOUBLE:
                {
                    SQLSMALLINT precision = static_cast<SQLSMALLINT>(in_columnSize);
                    ipd.SetField(in_parameterNumber, SQL_DESC_PRECISION, &precision, 0);
                    break;
                }
                case SQL_TIME:
                case SQL_TIMESTAMP:
                case SQL_TYPE_TIME:
                case SQL_TYPE_TIMESTAMP:
                case SQL_INTERVAL_SECOND:
                case SQL_INTERVAL_DAY_TO_SECOND:
                case SQL_INTERVAL_HOUR_TO_SECOND:
                case SQL_INTERVAL_MINUTE_TO_SECOND:
                {
                    // For times and for intervals with seconds, the descriptor's precision is the
                    // number of fractional second digits. It therefore comes from the decimal
                    // digits argument, so a timestamp bound with 3 digits gets precision 3, and
                    // the column size is not used.
                    SQLSMALLINT precision = in_decimalDigits;
                    ipd.SetField(in_parameterNumber, SQL_DESC_PRECISION, &precision, 0);
                    break;
                }
                case SQL_TINYINT:
                case SQL_SMALLINT:
                case SQL_INTEGER:
                case SQL_BIGINT:
                    // No size: an input parameter takes its signedness from the bound C
                    // type where that type decides it.
                    if (SQL_PARAM_INPUT == in_inputOutputType)
                    {
                        // Relies on the C type and SQL type fields having been set above, since
                        // the helper reads both records' metadata.
                        SetSignednessFromCType(apd, ipd, in_parameterNumber);
                    }
                    break;
                // Types outside the groups above, such as SQL_TYPE_DATE or SQL_BIT, have no
                // length, precision or scale to store from these arguments.
                default:
                    break;
            }
            // The data pointer has to come last. In ODBC, setting most other fields of an
            // application record clears its data pointer, and setting the pointer is what makes
            // the record bound and triggers the consistency check.
            apd.SetField(in_parameterNumber, SQL_DESC_DATA_PTR, in_parameterValue, 0);
        }
        catch (...)
        {
            KELVO_LOG_CURRENT_EXCEPTION(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
            // The record just written goes again: the descriptors keep the parameters the
            // application had bound before.
            apd.SetHeaderField(SQL_DESC_COUNT, &apdCount);
            // Lowering the count drops the records above it. If 2 parameters were bound and
            // binding number 3 fails, both counts go back to 2 and record 3 disappears from both
            // descriptors.
            ipd.SetHeaderField(SQL_DESC_COUNT, &ipdCount);
            throw;
        }
    }

    // Decides whether an integer parameter is treated as signed or unsigned by looking at the C
    // type bound to it. Both descriptors must already hold the record's types, and
    // SQLBindParameter calls this while it has both locked.
    void StatementState::SetSignednessFromCType(AppDescriptor& in_apd, ImplParamDescriptor& in_ipd, SQLUSMALLINT in_parameterNumber)
    {
        const Support::SqlCDataTypeUtilities* const cTypes =
            m_statement.GetConnection().GetDSIConnection().GetSqlCDataTypeUtilities();
        // Without the C type utilities from the connection, the signedness already in the record
        // stands.
        if (nullptr == cTypes)
        {
            return;
        }
        Support::SqlTypeMetadata& sqlMetadata = in_ipd.GetOrCreateRecord(in_parameterNumber).GetMetadata();
        bool isUnsigned = false;
        // The return value says whether the C type settles the question; isUnsigned is used just
        // in that case. Otherwise the metadata keeps its present setting.
        if (cTypes->GetSignednessForIntegerBinding(in_apd.GetRecord(in_parameterNumber).GetCTypeMetadata(), sqlMetadata, isUnsigned))
        {
            sqlMetadata.SetUnsigned(isUnsigned);
        }
    }

    std::unique_ptr<StatementState> StatementState::SQLCancel()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        // Outside a cancelable operation the call succeeds and does nothing, so a cancel that
        // arrives too late is no error.
        if (m_statement.IsInCancelableOperation())
        {
            m_statement.GetDSIStatement().Cancel();
            // The statement is cancelled even when there is no query manager yet, for instance
            // while a text is still being prepared. If there is one, its execution is told as
            // well.
            if (nullptr != m_statement.GetQueryManager())
            {
                m_statement.GetQueryManager()->CancelExecute(true);
            }
        }
        return nullptr;
    }

    // The default is that no cursor is open, so closing one is an error. SQLFreeStmt with
    // SQL_CLOSE treats the same situation as a success, as ODBC prescribes.
    std::unique_ptr<StatementState> StatementState::SQLCloseCursor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowInvalidCursorState();
    }

    // This answer steers both SQLColAttributeW and SQLDescribeColW. With NONE, both end in a
    // sequence error, so a state whose columns can be described must give another value.
    StatementState::ColumnDescription StatementState::GetColumnDescription() const
    {
        return ColumnDescription::NONE;
    }

    StatementStateResult StatementState::SQLColAttributeW(
        SQLUSMALLINT in_columnNumber,
        SQLUSMALLINT in_fieldIdentifier,
        SQLPOINTER out_characterAttribute,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_stringLength,
        SQLLEN* out_numericAttribute)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        switch (GetColumnDescription())
        {
            case ColumnDescription::COUNT_ONLY_NOT_CURSOR_SPECIFICATION:
            case ColumnDescription::COUNT_ONLY_NO_CURSOR:
                // Both count-only values take the same path here: SQL_DESC_COUNT is answered and
                // other fields are refused. SQLDescribeColW tells the two apart to choose its
                // error.
                return ColAttributeCountOnly(in_fieldIdentifier, out_stringLength, out_numericAttribute);
            case ColumnDescription::ALL_COLUMNS:
                return DoColAttributeAllFields(
                    in_columnNumber, in_fieldIdentifier, out_characterAttribute, in_bufferLength, out_stringLength,
                    out_numericAttribute);
            case ColumnDescription::NONE:
                break;
        }
        ThrowSequenceError();
    }

    void StatementState::SQLDescribeColW(
        SQLUSMALLINT in_columnNumber,
        SQLWCHAR* out_columnName,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_nameLength,
        SQLSMALLINT* out_dataType,
        SQLULEN* out_columnSize,
        SQLSMALLINT* out_decimalDigits,
        SQLSMALLINT* out_nullable)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        // The first three cases throw, so none of them falls through into the next. Just
        // ALL_COLUMNS reaches the code after the switch.
        switch (GetColumnDescription())
        {
            case ColumnDescription::NONE:
                ThrowSequenceError();
            case ColumnDescription::COUNT_ONLY_NOT_CURSOR_SPECIFICATION:
                ThrowNotCursorSpecification();
            case ColumnDescription::COUNT_ONLY_NO_CURSOR:
                ThrowInvalidCursorState();
            case ColumnDescription::ALL_COLUMNS:
                break;
        }
        ImplRowDescriptor& ird = m_statement.GetImplicitIRD();
        CriticalSectionLock lock(ird.GetLock());
        // Checked once, ahead of the reads, so that a bad column number gives the invalid index
        // diagnostic and none of the outputs has been written.
        if (!ird.HasRecord(in_columnNumber))
        {
            throw ErrorException(Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDescIndex));
        }
        DiagManager* const diagnostics = &m_statement.GetDiagManager();
        // The name is fetched even if just its length is wanted. An application can pass a null
        // buffer first, learn the length, and then call again with a buffer large enough.
        if ((nullptr != out_columnName) || (nullptr != out_nameLength))
        {
            SQLINTEGER nameLength = 0;
            ird.GetField(diagnostics, in_columnNumber, SQL_DESC_NAME, out_columnName, in_bufferLength, &nameLength, true);
            if (nullptr != out_nameLength)
            {
                *out_nameLength =
                    ODBCUtilities::GetTextOutputLength(nameLength, out_columnName, in_bufferLength, false);
            }
        }
        // Read into a local even when the caller does not ask for the type, because the column
        // size and the decimal digits below both depend on it.
        SQLSMALLINT type = 0;
        ird.GetField(diagnostics, in_columnNumber, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr, true);
        if (nullptr != out_dataType)
        {
            *out_dataType = type;
        }
        if (nullptr != out_columnSize)
        {
            *out_columnSize = GetRecordSize(ird, in_columnNumber, type);
        }
        if (nullptr != out_decimalDigits)
        {
            // For time types the digits are fractional seconds, which the descriptor stores as
            // precision; for other types they are the scale. A timestamp with precision 6 reports
            // 6, and a DECIMAL(10,2) reports 2.
            const bool timeType = (SQL_TIME == type) || (SQL_TIMESTAMP == type) || (SQL_TYPE_TIME == type) || (SQL_TYPE_TIMESTAMP == type);
            SQLSMALLINT digits = 0;
            ird.GetField(diagnostics, in_columnNumber, timeType ? SQL_DESC_PRECISION : SQL_DESC_SCALE, &digits, 0, nullptr, true);
            *out_decimalDigits = digits;
        }
        if (nullptr != out_nullable)
        {
            SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
            ird.GetField(diagnostics, in_columnNumber, SQL_DESC_NULLABLE, &nullable, 0, nullptr, true);
            *out_nullable = nullable;
        }
    }

    // The calls a state has no rule for: a sequence error, whatever the arguments.
#define KELVO_STATE_REFUSES(in_signature)                                                                    \
    in_signature                                                                                            \
    {                                                                                                       \
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS); \
        ThrowSequenceError();                                                                               \
    }

    // Each signature is passed as a single macro argument, since its commas stand inside the
    // parentheses of the parameter list. A return type with a comma outside parentheses would be
    // split in two and fail to compile. The parameters are unnamed because the body ignores them.
    KELVO_STATE_REFUSES(void StatementState::SQLDescribeParam(SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::EndTransaction(std::uint8_t, bool))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLExecDirectW(SQLWCHAR*, SQLINTEGER))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLExecute())
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLExtendedFetch(SQLUSMALLINT, SQLLEN, SQLULEN*, SQLUSMALLINT*))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLFetch())
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLFetchScroll(SQLSMALLINT, SQLLEN))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLGetData(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLMoreResults())
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLParamData(SQLPOINTER*))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLPutData(SQLPOINTER, SQLLEN))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT))
    KELVO_STATE_REFUSES(StatementStateResult StatementState::ExecuteCatalogFunction(
        std::int32_t, const std::vector<Support::Variant>&))

#undef KELVO_STATE_REFUSES

    std::unique_ptr<StatementState> StatementState::SQLFreeStmt(SQLUSMALLINT in_option)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        switch (in_option)
        {
            case SQL_CLOSE:
                // There is no cursor to close at this level, and SQL_CLOSE without one is a
                // success in ODBC.
                return nullptr;
            case SQL_DROP:
                KELVO_ASSERT_MSG(false, "%s", "SQLFreeStmt(SQL_DROP) should have been mapped to SQLFreeHandle by DM or CInterface");
                return nullptr;
            case SQL_UNBIND:
            {
                SQLSMALLINT none = 0;
                // Setting the count to 0 drops the column bindings at once while the descriptor
                // itself stays usable. It acts on the current descriptor, which may be one the
                // application allocated.
                m_statement.GetCurrentARD().SetHeaderField(SQL_DESC_COUNT, &none);
                return nullptr;
            }
            case SQL_RESET_PARAMS:
            {
                SQLSMALLINT none = 0;
                m_statement.GetCurrentAPD().SetHeaderField(SQL_DESC_COUNT, &none);
                // Both halves of a parameter binding have to go. If just the application side were
                // cleared, the SQL types and sizes of the old parameters would remain and could
                // mix with later bindings.
                m_statement.GetImplicitIPD().ClearRecords();
                return nullptr;
            }
            default:
                throw ErrorException(Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidFreeStmtOptionIdent));
        }
    }

    void StatementState::SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        KelvoWStringHelper::DoExtract<SQLSMALLINT>(
            m_statement.GetCursorName(), true, out_name, in_bufferLength, out_length, &m_statement.GetDiagManager(), nullptr);
    }

    void StatementState::SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        // Without a fetched row set there is no current row.
        if ((SQL_ATTR_ROW_NUMBER == in_attribute) && !IsFetched())
        {
            ThrowInvalidCursorState();
        }
        m_statement.GetAttributes().CopyAttributeToBuffer(in_attribute, out_value, in_bufferLength, out_length);
    }

    void StatementState::SQLNumParams(SQLSMALLINT* out_count)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        // A null output pointer makes the call succeed without looking for a query manager, so a
        // missing one is reported just when a count is wanted.
        if (nullptr != out_count)
        {
            *out_count = static_cast<SQLSMALLINT>(RequireQueryManager().GetNumParams());
        }
    }

    void StatementState::SQLNumResultCols(SQLSMALLINT* out_count)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (nullptr != out_count)
        {
            ImplRowDescriptor& ird = m_statement.GetImplicitIRD();
            // The header is shared with other users of the descriptor, so the count is read under
            // its lock.
            CriticalSectionLock lock(ird.GetLock());
            *out_count = ird.GetHeader().GetCount();
        }
    }

    StatementStateResult StatementState::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (nullptr == in_text)
        {
            throw ErrorException(Support::DIAG_INVALID_NULL_PTR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidArgumentValue));
        }
        // An explicit length of 0 is refused here, whereas TextToPrepare lets it pass. SQL_NTS is
        // negative as well and has to be exempted from the sign test.
        if ((0 == in_length) || ((in_length < 0) && (SQL_NTS != in_length)))
        {
            throw ErrorException(Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidStrOrBuffLen));
        }
        // A failure to begin arrives as false and becomes SQL_ERROR without a new state. The
        // previous query manager is still in place at this point, because it is released just
        // below.
        if (!BeginTransactionIfDue())
        {
            return {nullptr, SQL_ERROR};
        }
        // The old query manager is released before the new preparation starts, so the two do not
        // hold resources side by side. If InternalPrepare throws, the statement is left without
        // one.
        m_statement.SetQueryManager(nullptr);
        m_statement.SetQueryManager(InternalPrepare(in_text, in_length, false));
        // Set after the new query manager is installed, so a failed preparation does not reach
        // this line.
        m_statement.SetPrepared(true);
        return {};
    }

    void StatementState::SQLRowCount(SQLLEN* out_rowCount)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (nullptr == out_rowCount)
        {
            return;
        }
        QueryManager* const queryManager = m_statement.GetQueryManager();
        // A missing query manager or result is reported as an internal error, since a state that
        // lets this call through is expected to have executed something.
        if (nullptr == queryManager)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidQueryMgr));
        }
        DSI::IResult* const result = queryManager->GetCurrentResult();
        if (nullptr == result)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidExecResults));
        }
        std::uint64_t count = 0;
        // The largest 64-bit value means that the count is unknown. It must be tested before the
        // range check below, which would otherwise post a truncation warning for it.
        if (!result->GetRowCount(count) || (std::numeric_limits<std::uint64_t>::max() == count))
        {
            *out_rowCount = -1;
            return;
        }
        // SQLLEN is 64 bits wide: every count up to 2^63 - 1 is reported exactly.
        if (count > static_cast<std::uint64_t>(std::numeric_limits<SQLLEN>::max()))
        {
            // The count is known but does not fit a signed 64-bit SQLLEN: 9223372036854775808, one
            // above the limit, is reported as -1. Unlike the unknown count above, this leaves a
            // log entry and a warning that carries the real number.
            KELVO_LOG_WARNING(
                m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS,
                "Rowcount returned from DSII (%llu) was truncated. Returning ROW_COUNT_UNKNOWN instead.",
                static_cast<unsigned long long>(count));
            m_statement.GetDiagManager().PostWarning(ErrorException(
                Support::DIAG_GENERAL_WARNING, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::SQLRowcountTruncation),
                std::vector<Support::LocalizableString>{Support::LocalizableString(kelvo_wstring(std::to_string(count).c_str()))}));
            *out_rowCount = -1;
            return;
        }
        *out_rowCount = static_cast<SQLLEN>(count);
    }

    void StatementState::SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (nullptr == in_name)
        {
            throw ErrorException(Support::DIAG_INVALID_NULL_PTR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidArgumentValue));
        }
        // A length of 0 passes this test, so an empty name goes on to the connection.
        if ((in_length < 0) && (SQL_NTS != in_length))
        {
            throw ErrorException(Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidStrOrBuffLen));
        }
        kelvo_wstring name;
        ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(in_name, in_length, false, name, false);
        // The connection does the naming because ODBC requires cursor names to be unique among all
        // statements of a connection, which one statement cannot check alone.
        m_statement.GetConnection().SetCursorNameForStatement(name, &m_statement);
    }

    void StatementState::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        m_statement.GetAttributes().SetAttribute(in_attribute, in_value, in_length);
    }

    // Shared routines ----------------------------------------------------------------------

    SQLULEN StatementState::GetRecordSize(Descriptor& in_descriptor, SQLUSMALLINT in_recordNumber, SQLSMALLINT in_type)
    {
        DiagManager* const diagnostics = &m_statement.GetDiagManager();
        const bool approximate = (SQL_FLOAT == in_type) || (SQL_REAL == in_type) || (SQL_DOUBLE == in_type);
        // Property 30 of the driver selects what an approximate numeric column reports as its
        // size. With 1, also the default, it is the precision, so a SQL_DOUBLE column with
        // precision 53 reports 53. With another value the column is handled like the remaining
        // types and reports its length.
        if (approximate && (1 == GetStatementDriverProperty(30, 1)))
        {
            SQLSMALLINT precision = 0;
            in_descriptor.GetField(diagnostics, in_recordNumber, SQL_DESC_PRECISION, &precision, 0, nullptr, true);
            // SQL_NO_TOTAL is negative, so casting it to the unsigned SQLULEN would yield an
            // enormous size. It is reported as 0, meaning that the size is not known.
            return (SQL_NO_TOTAL == precision) ? 0 : static_cast<SQLULEN>(precision);
        }
        SQLULEN length = 0;
        in_descriptor.GetField(diagnostics, in_recordNumber, SQL_DESC_LENGTH, &length, 0, nullptr, true);
        return length;
    }

    StatementStateResult StatementState::ColAttributeCountOnly(
        SQLUSMALLINT in_fieldIdentifier,
        SQLSMALLINT* out_stringLength,
        SQLLEN* out_numericAttribute)
    {
        // Tested here first so that the application is told that the statement has no result set.
        // DoColAttributeOnlyCount repeats the test, but would report an invalid field identifier
        // instead.
        if (SQL_DESC_COUNT != in_fieldIdentifier)
        {
            ThrowNotCursorSpecification();
        }
        return DoColAttributeOnlyCount(in_fieldIdentifier, out_stringLength, out_numericAttribute);
    }

    SQLRETURN StatementState::GetDataFromCursor(
        Statement& in_statement,
        bool in_fetched,
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        // The caller passes in whether a row is current, and the statement too, so this routine
        // depends on no member of the state. Without a fetched row there is nothing to read from.
        if (!in_fetched)
        {
            ThrowInvalidCursorState();
        }
        QueryManager* const queryManager = in_statement.GetQueryManager();
        KELVO_ASSERT_MSG(nullptr != queryManager, "%s", "queryManager");
        return queryManager->GetData(
            in_statement.GetCurrentARD(), in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
    }

    // Reads the text and prepares it in one step. DoExecDirect calls the two halves itself because
    // it also needs the text, to compare it with the last one and to mark the preparation.
    std::unique_ptr<QueryManager> StatementState::InternalPrepare(SQLWCHAR* in_text, SQLINTEGER in_length, bool in_directExecution)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        return PrepareText(TextToPrepare(in_text, in_length), in_directExecution);
    }

    // Turns the application's buffer into the text that the data engine will see: checks the
    // length, reads the units, logs the query if wanted, and translates it to native SQL if the
    // driver asks for that. The result may still point into the application's buffer, so it has to
    // be used before the ODBC call returns.
    kelvo_wstring StatementState::TextToPrepare(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        if ((in_length < 0) && (SQL_NTS != in_length))
        {
            throw ErrorException(Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidStrOrBuffLen));
        }
        kelvo_wstring text = StatementText(in_text, in_length);
        try
        {
            // Statement texts may carry secrets (SET clauses): the level is the driver's.
            const std::int64_t level = GetStatementDriverProperty(DSI::DSI_DRIVER_LOG_QUERY_AT_PREPARE, 5);
            // This exception does not leave the function. The handler below catches it, so a wrong
            // level costs the query's log line and leaves an error entry, but the statement is
            // still prepared.
            if ((level < 0) || (level > 6))
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidLogLevel));
            }
            // 0 turns query logging off. Levels 1 to 6 map to log kinds 0 to 5, so the default
            // level 5 is written as kind 4.
            if (0 != level)
            {
                KELVO_LOG_KIND(
                    m_statement.GetLog(), static_cast<int>(level - 1), true, STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS,
                    "Preparing query: %s", text.GetAsUTF8().c_str());
            }
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            KELVO_LOG_ERROR(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS, "%s", "Exception thrown during logging");
        }
        // Off unless the driver sets the property to exactly 1. The translation comes after
        // logging, so the log shows the text as the application sent it.
        if (1 == GetStatementDriverProperty(DSI::DSI_DRIVER_BATCH_TO_NATIVE_SQL, 0))
        {
            DSI::IConnection* const connection = m_statement.GetDSIStatement().GetParentConnection();
            KELVO_ASSERT_MSG(nullptr != connection, "%s", "connection");
            kelvo_wstring nativeText;
            connection->ToNativeSQL(text, nativeText);
            text = std::move(nativeText);
        }
        return text;
    }

    // Hands the text to the query manager factory with the kind of preparation wanted. The new
    // manager is returned and not installed, so the caller decides when it replaces the
    // statement's present one.
    std::unique_ptr<QueryManager> StatementState::PrepareText(const kelvo_wstring& in_text, bool in_directExecution)
    {
        DSI::IDataEngine* const dataEngine = m_statement.GetDataEngine();
        KELVO_ASSERT_MSG(nullptr != dataEngine, "%s", "dataEngine");
        QueryKind kind = QUERY_KIND_EXECUTE_DIRECT;
        if (!in_directExecution)
        {
            // Automatic filling of the parameter descriptor matters just for a real prepare, where
            // the application can ask about parameters before executing. A direct execution
            // therefore skips the attribute.
            kind = (SQL_TRUE == m_statement.GetAttributes().GetUIntNativeAttribute(SQL_ATTR_ENABLE_AUTO_IPD)) ? QUERY_KIND_PREPARE_AUTO_IPD
                                                                                                              : QUERY_KIND_PREPARE;
        }
        try
        {
            return IQueryManagerFactory::GetInstance().MakePreparedQueryManager(kind, *dataEngine, in_text, m_statement);
        }
        catch (const std::bad_alloc&)
        {
            // Running out of memory becomes an ordinary ODBC error. Other exceptions from the
            // engine pass through unchanged.
            throw ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::MemAllocErr));
        }
    }

    // Runs a prepared query manager once and updates the statement from its outcome. It does not
    // drop the manager on failure; a caller that wants that, such as DoExecDirect, does it itself.
    SQLRETURN StatementState::InternalExecute(QueryManager& in_queryManager)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        // Both locks are held until the execution is over, so another thread cannot rebind
        // parameters while their values are being read. The order matches SQLBindParameter.
        CriticalSectionLock apdLock(apd.GetLock());
        CriticalSectionLock ipdLock(ipd.GetLock());
        QueryExecutor* const executor = in_queryManager.GetQueryExecutor();
        KELVO_ASSERT_MSG(nullptr != executor, "%s", "queryExec");
        // The executor may have run before, since a prepared statement can be executed many times.
        // What the earlier run left must be cleared before the new one starts.
        executor->ResetExecution();
        // One bind offset for the whole execution, whatever the application changes meanwhile.
        apd.TakeBindOffset();
        // Placed directly before the execution, so a cancel that arrived during the set-up above
        // still stops it.
        m_statement.CheckAndThrowCanceledOperation();
        const SQLRETURN result = executor->Execute();
        CompleteExecution(in_queryManager, result);
        return result;
    }

    void StatementState::CompleteExecution(QueryManager& in_queryManager, SQLRETURN in_result)
    {
        switch (in_result)
        {
            case SQL_SUCCESS:
            case SQL_SUCCESS_WITH_INFO:
            // SQL_NO_DATA is a completed execution as well, for example an update that matched no
            // row, so its result is loaded like that of a success.
            case SQL_NO_DATA:
                LoadCurrentResult(in_queryManager);
                return;
            // With SQL_NEED_DATA the query waits for parameter data, and with SQL_ERROR it failed.
            // Neither has a result to load, so the descriptor and the result header are left
            // alone.
            case SQL_NEED_DATA:
            case SQL_ERROR:
                return;
            default:
                KELVO_ASSERT_MSG(false, "Unexpected return value %d", static_cast<int>(in_result));
        }
    }

    void StatementState::LoadCurrentResult(QueryManager& in_queryManager)
    {
        DSI::IResult* const result = in_queryManager.GetCurrentResult();
        if (nullptr == result)
        {
            // With no current result, both the diagnostics header and the row descriptor are
            // emptied. Otherwise they would go on describing the result of an earlier execution.
            m_statement.GetDiagManager().ResetResultHeader();
            m_statement.GetImplicitIRD().SetResultMetadata(nullptr);
            return;
        }
        m_statement.GetDiagManager().OnNewResult(*result);
        m_statement.GetImplicitIRD().SetResultMetadata(result->GetSelectColumns());
    }

    // Runs the query prepared earlier. Unlike DoExecDirect it keeps the query manager when the
    // execution fails, so the application can correct its parameters and execute again.
    SQLRETURN StatementState::DoExecute()
    {
        return InternalExecute(RequireQueryManager());
    }

    // Prepares and runs a text in one call. If the statement still holds the query manager retired
    // from its last direct execution, that one is tried first and the preparation can be skipped.
    // After a failure the statement is left without a query manager, since a direct execution has
    // no prepared query to return to.
    SQLRETURN StatementState::DoExecDirect(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        m_statement.SetPrepared(false);
        // Declared out here because it is needed again after the execution, when a fresh
        // preparation is marked with its text.
        kelvo_wstring text;
        bool isResumed = false;
        if (!m_statement.HasRetiredQueryManager())
        {
            // There is nothing to reuse, so the old query manager is released before the text is
            // even read.
            m_statement.SetQueryManager(nullptr);
            text = TextToPrepare(in_text, in_length);
            m_statement.SetQueryManager(PrepareText(text, true));
        }
        else
        {
            // The last direct execution's text again, with nothing its preparation read
            // changed since: it runs again as a prepared statement does, the text not
            // prepared anew.
            try
            {
                // The order differs from the branch above: the text must be known before the
                // retired query manager can be resumed or dropped, because resuming depends on
                // that text.
                text = TextToPrepare(in_text, in_length);
                isResumed = m_statement.ResumeRetiredQueryManager(text);
                if (!isResumed)
                {
                    // The retired manager does not fit this text or is out of date. It is dropped
                    // first, then the text is prepared as in the other branch.
                    m_statement.SetQueryManager(nullptr);
                    m_statement.SetQueryManager(PrepareText(text, true));
                }
            }
            catch (...)
            {
                // Reading the text or resuming may have thrown while the retired manager was still
                // held. Clearing it here gives both branches the same outcome on failure.
                m_statement.SetQueryManager(nullptr);
                throw;
            }
        }
        try
        {
            const SQLRETURN result = InternalExecute(*m_statement.GetQueryManager());
            if (SQL_ERROR == result)
            {
                // An error can also come back as a return code with no exception, so the cleanup
                // of the handler below is needed here too.
                m_statement.SetQueryManager(nullptr);
            }
            else if ((SQL_SUCCESS == result) || (SQL_SUCCESS_WITH_INFO == result) || (SQL_NO_DATA == result))
            {
                // A resumed preparation keeps the text it was marked with.
                if (!isResumed)
                {
                    // Marking remembers the text of a preparation that has run through, so that a
                    // later direct execution of the same text can resume it. SQL_NEED_DATA does
                    // not come this way: that execution is not finished yet, and its query manager
                    // stays in place unmarked.
                    m_statement.MarkDirectPreparation(text);
                }
            }
            return result;
        }
        catch (...)
        {
            KELVO_LOG_CURRENT_EXCEPTION(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
            m_statement.SetQueryManager(nullptr);
            throw;
        }
    }

    // Answers a catalog function by asking the data engine for a metadata result and wrapping it
    // in a query manager, so that rows are fetched as from an ordinary query. The steps are: check
    // the arguments, drop the old query manager, build the result, describe its columns, install
    // the new manager.
    void StatementState::DoExecuteCatalogFunction(std::int32_t in_functionId, const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        const bool metadataId = m_statement.IsMetadataId();
        // The arguments are checked before the old query manager is released, so a call with bad
        // arguments does not cost the statement its present one.
        const DSI::DSIMetadataTableId tableId =
            CatalogFunctionUtilities::CheckCatalogFunction(m_statement, in_functionId, in_arguments);
        m_statement.SetQueryManager(nullptr);
        DSI::IDataEngine* const dataEngine = m_statement.GetDataEngine();
        KELVO_ASSERT_MSG(nullptr != dataEngine, "%s", "dataEngine");
        Connection& connection = m_statement.GetConnection();
        // A connection may have no value for an info type and return null. This turns that case
        // into an empty text, so the engine call below gets a string either way.
        const auto infoText = [&connection](SQLUSMALLINT in_infoType) {
            const Support::SharedAttributeData value = connection.GetInfoValue(in_infoType);
            return (nullptr == value) ? kelvo_wstring(u"") : value->GetWStringValue();
        };
        const kelvo_wstring escape = infoText(SQL_SEARCH_PATTERN_ESCAPE);
        const kelvo_wstring quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
        m_statement.CheckAndThrowCanceledOperation();
        std::unique_ptr<DSI::IResult> result;
        if (DSI::METADATA_SCHEMAS_ONLY == tableId)
        {
            // The schema list is that of the current catalog.
            std::vector<Support::Variant> arguments = in_arguments;
            // The caller's arguments are const, so the catalog filter is replaced in a copy. The
            // test for an empty list protects the access to the first element.
            if (!arguments.empty())
            {
                arguments[0] = Support::Variant(CatalogFunctionUtilities::GetFilterForNullCatalog(tableId, m_statement, false));
            }
            result = dataEngine->MakeNewMetadataResult(tableId, arguments, escape, quote, metadataId);
        }
        else
        {
            result = dataEngine->MakeNewMetadataResult(tableId, in_arguments, escape, quote, metadataId);
        }
        KELVO_ASSERT_MSG(nullptr != result, "%s", "result");
        if ((DSI::METADATA_STATISTICS == tableId) && AccessStatisticsResult::IsWantedForProgram(Support::Platform::GetProgramName()))
        {
            // The wrapper takes ownership of the engine's result and takes its place, so
            // everything below, the column metadata included, comes from the wrapper. This applies
            // to statistics results alone, and just for programs that the wrapper class names as
            // wanting it.
            result = std::make_unique<AccessStatisticsResult>(std::move(result));
        }
        // Must come before the next line, which moves the result into the query manager and leaves
        // this pointer null.
        m_statement.GetImplicitIRD().SetResultMetadata(result->GetSelectColumns());
        m_statement.SetQueryManager(IQueryManagerFactory::GetInstance().MakeCatalogQueryManager(std::move(result), m_statement));
        m_statement.SetPrepared(false);
    }

    StatementStateResult StatementState::DoColAttributeAllFields(
        SQLUSMALLINT in_columnNumber,
        SQLUSMALLINT in_fieldIdentifier,
        SQLPOINTER out_characterAttribute,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_stringLength,
        SQLLEN* out_numericAttribute)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ImplRowDescriptor& ird = m_statement.GetImplicitIRD();
        CriticalSectionLock lock(ird.GetLock());
        // These fields exist in descriptors but cannot be asked for through SQLColAttribute. They
        // are refused before the column number is looked at.
        switch (in_fieldIdentifier)
        {
            case SQL_DESC_ARRAY_STATUS_PTR:
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
            case SQL_DESC_ROWS_PROCESSED_PTR:
            case SQL_DESC_DATETIME_INTERVAL_CODE:
            case SQL_DESC_ALLOC_TYPE:
                throw ErrorException(
                    Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidColAttrFieldIdent));
            default:
                break;
        }
        DiagManager* const diagnostics = &m_statement.GetDiagManager();
        try
        {
            SQLSMALLINT field = static_cast<SQLSMALLINT>(in_fieldIdentifier);
            // Two length fields mean something else for some numeric types, so the column's type
            // is looked up first. The swap is made just when the caller wants a numeric answer.
            if ((nullptr != out_numericAttribute) && ((SQL_DESC_LENGTH == field) || (SQL_DESC_OCTET_LENGTH == field)))
            {
                SQLSMALLINT type = 0;
                ird.GetField(diagnostics, in_columnNumber, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr, true);
                const bool approximate = (SQL_FLOAT == type) || (SQL_REAL == type) || (SQL_DOUBLE == type);
                if ((SQL_DESC_LENGTH == field) && approximate)
                {
                    // An approximate number has its size in the precision field, so
                    // SQL_DESC_LENGTH on a SQL_DOUBLE column is answered from SQL_DESC_PRECISION.
                    field = SQL_DESC_PRECISION;
                }
                else if ((SQL_DESC_OCTET_LENGTH == field) && ((SQL_NUMERIC == type) || (SQL_DECIMAL == type)))
                {
                    // For exact numerics the octet length is answered with the display size, the
                    // room the value needs as text.
                    field = SQL_DESC_DISPLAY_SIZE;
                }
            }
            const DescFieldType kind = DescriptorHelper::MapToDescFieldType(field);
            // The comparison relies on the order of the enumeration: kinds after DESC_FIELD_ULEN
            // are not column attributes. A new kind has to be placed with this test in mind,
            // because the switch below sends unlisted kinds to its default case.
            if ((DESC_FIELD_POINTER == kind) || (kind > DESC_FIELD_ULEN))
            {
                throw ErrorException(
                    Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
            }
            SQLINTEGER length = 0;
            switch (kind)
            {
                case DESC_FIELD_STRING:
                    ird.GetField(diagnostics, in_columnNumber, field, out_characterAttribute, in_bufferLength, &length, false);
                    break;
                case DESC_FIELD_INT16:
                case DESC_FIELD_UINT16:
                    // Both 16-bit kinds are read as SQLSMALLINT and widened with their sign.
                    if (nullptr != out_numericAttribute)
                    {
                        // The same 16 bits widen differently by kind: 0xFFFF becomes -1 for
                        // DESC_FIELD_INT16 but 65535 for DESC_FIELD_UINT16.
                        SQLSMALLINT value = 0;
                        ird.GetField(diagnostics, in_columnNumber, field, &value, 0, nullptr, false);
                        *out_numericAttribute = (DESC_FIELD_INT16 == kind) ? static_cast<SQLLEN>(value)
                                                                           : static_cast<SQLLEN>(static_cast<SQLUSMALLINT>(value));
                    }
                    // Numeric answers report the size of the SQLLEN they are written to, whatever
                    // the width of the descriptor field.
                    length = sizeof(SQLLEN);
                    break;
                case DESC_FIELD_INT32:
                    if (nullptr != out_numericAttribute)
                    {
                        SQLINTEGER value = 0;
                        ird.GetField(diagnostics, in_columnNumber, field, &value, 0, nullptr, false);
                        *out_numericAttribute = static_cast<SQLLEN>(value);
                    }
                    length = sizeof(SQLLEN);
                    break;
                case DESC_FIELD_UINT32:
                    // The whole 8-byte output is written: an unsigned value needs no cast.
                    if (nullptr != out_numericAttribute)
                    {
                        SQLUINTEGER value = 0;
                        ird.GetField(diagnostics, in_columnNumber, field, &value, 0, nullptr, false);
                        *out_numericAttribute = static_cast<SQLLEN>(value);
                    }
                    length = sizeof(SQLLEN);
                    break;
                default:
                    if (nullptr != out_numericAttribute)
                    {
                        // The kinds left over are written straight into the caller's SQLLEN with
                        // no local in between, so they have to be as wide as it.
                        ird.GetField(diagnostics, in_columnNumber, field, out_numericAttribute, 0, nullptr, false);
                    }
                    length = sizeof(SQLLEN);
                    break;
            }
            if (nullptr != out_stringLength)
            {
                // The length goes out as a SQLSMALLINT, which ends at 32767. A longer text, say of
                // length 40000, cannot be reported in full, and the log records that.
                if (length > std::numeric_limits<SQLSMALLINT>::max())
                {
                    KELVO_LOG_WARNING(
                        m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS, "Output string length truncated from %ld to %d",
                        static_cast<long>(length), static_cast<int>(std::numeric_limits<SQLSMALLINT>::max()));
                }
                *out_stringLength =
                    (DESC_FIELD_STRING == kind)
                        ? ODBCUtilities::GetTextOutputLength(length, out_characterAttribute, in_bufferLength, true)
                        : CapOutputLength(length);
            }
        }
        catch (const NoDataException&)
        {
            // GetField signals a column without a record as "no data", which is right for
            // descriptor calls. For SQLColAttribute the same case is an error, so it is translated
            // here; the try block spans all reads for that reason.
            throw ErrorException(Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDescIndex));
        }
        return {};
    }

    // Serves statements without a result set, where the number of columns is the one question that
    // has an answer. The count comes from the row descriptor's header, so no column record is
    // needed.
    StatementStateResult StatementState::DoColAttributeOnlyCount(
        SQLUSMALLINT in_fieldIdentifier,
        SQLSMALLINT* out_stringLength,
        SQLLEN* out_numericAttribute)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, "SQLColAttribute");
        if (SQL_DESC_COUNT != in_fieldIdentifier)
        {
            throw ErrorException(Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
        if (nullptr != out_stringLength)
        {
            *out_stringLength = sizeof(SQLINTEGER);
        }
        if (nullptr != out_numericAttribute)
        {
            ImplRowDescriptor& ird = m_statement.GetImplicitIRD();
            CriticalSectionLock lock(ird.GetLock());
            *out_numericAttribute = static_cast<SQLLEN>(ird.GetHeader().GetCount());
        }
        return {};
    }

    // Used after an execution. A result set leads to the state with an open cursor; a row count or
    // no result at all leads to the executed state without one. The numbers match the states S5
    // and S4 of the ODBC state tables.
    std::unique_ptr<StatementState> StatementState::MakeStateForCurrentResult()
    {
        if (IsCurrentResultASet())
        {
            return MakeState<StatementState5>();
        }
        return MakeState<StatementState4>();
    }

    // Used when a statement goes back to being prepared. Whether it will return columns decides
    // between state 3 and state 2, as in the ODBC state tables, so a query manager must be
    // present.
    std::unique_ptr<StatementState> StatementState::MakePreparedState()
    {
        if (HasResultSetMetadata())
        {
            return MakeState<StatementState3>();
        }
        return MakeState<StatementState2>();
    }

    // Called once the query manager has moved on to another result. It refreshes the row
    // descriptor and the diagnostics header before choosing the state, so the next calls see the
    // new result's columns and counts.
    std::unique_ptr<StatementState> StatementState::MakeStateForNextResult(bool in_fromCursor)
    {
        DSI::IResult* const result = RequireQueryManager().GetCurrentResult();
        if (nullptr == result)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidStmtResultType));
        }
        m_statement.GetImplicitIRD().SetResultMetadata(result->GetSelectColumns());
        const DSI::ResultType type = result->GetResultType();
        m_statement.GetDiagManager().OnNewResult(*result);
        switch (type)
        {
            case DSI::RESULT_SET:
                return MakeState<StatementState5>();
            case DSI::ROW_COUNT:
                // Coming from a cursor, a row count means that the cursor is gone and the state
                // has to change. Otherwise null is returned, since no new state object is needed.
                return in_fromCursor ? MakeState<StatementState4>() : nullptr;
            default:
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidStmtResultType));
        }
    }

    StatementStateResult StatementState::NextStateAfterExecDirect(SQLRETURN in_result)
    {
        switch (in_result)
        {
            case SQL_NEED_DATA:
                // The origin is passed along because data for parameters can be requested by more
                // than one call, and what follows once the data is complete depends on which call
                // began it.
                return {MakeState<StatementState8>(NEED_DATA_FROM_EXEC_DIRECT), in_result};
            case SQL_ERROR:
                // DoExecDirect has already dropped the query manager after an error, so the
                // statement returns to the state in which nothing is prepared.
                return {MakeState<StatementState1>(), in_result};
            default:
                break;
        }
        try
        {
            return {MakeStateForCurrentResult(), in_result};
        }
        catch (...)
        {
            // A cursor that cannot be opened leaves nothing prepared behind.
            KELVO_LOG_CURRENT_EXCEPTION(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
            m_statement.SetQueryManager(nullptr);
            throw;
        }
    }

    // Accepts a missing query manager or result and answers false, so it can be called after any
    // outcome. RequireQueryManager would throw in the first case.
    bool StatementState::IsCurrentResultASet()
    {
        QueryManager* const queryManager = m_statement.GetQueryManager();
        if (nullptr == queryManager)
        {
            return false;
        }
        DSI::IResult* const result = queryManager->GetCurrentResult();
        return (nullptr != result) && (DSI::RESULT_SET == result->GetResultType());
    }

    // Relies on the query manager returning null metadata for a statement that yields no columns,
    // such as an update.
    bool StatementState::HasResultSetMetadata()
    {
        return nullptr != RequireQueryManager().GetPrepareMetadata();
    }

    // For routines that make no sense without a query manager: an internal error takes the place
    // of a null pointer. The reference is valid until the statement's query manager is replaced,
    // so it must not be kept across SetQueryManager.
    QueryManager& StatementState::RequireQueryManager()
    {
        QueryManager* const queryManager = m_statement.GetQueryManager();
        if (nullptr == queryManager)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidQueryMgr));
        }
        return *queryManager;
    }

    // Tells what ending a transaction does to cursors and prepared statements, as one of the
    // SQL_CB_ values. Commit and rollback are looked up separately because a data source may treat
    // them differently; another kind of ending is refused.
    std::uint16_t StatementState::GetCursorBehavior(std::uint8_t in_endKind)
    {
        SQLUSMALLINT infoType = 0;
        switch (in_endKind)
        {
            case SQL_COMMIT:
                infoType = SQL_CURSOR_COMMIT_BEHAVIOR;
                break;
            case SQL_ROLLBACK:
                infoType = SQL_CURSOR_ROLLBACK_BEHAVIOR;
                break;
            default:
                throw ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidTransType));
        }
        const Support::SharedAttributeData behavior = m_statement.GetConnection().GetInfoValue(infoType);
        // A data source that says nothing keeps cursors and prepared statements.
        return (nullptr == behavior) ? static_cast<std::uint16_t>(SQL_CB_PRESERVE) : behavior->GetUInt16Value();
    }

    // The connection decides whether a transaction has to be started. Callers must check the
    // result: false means that the statement must not go on, as SQLPrepareW shows.
    bool StatementState::BeginTransactionIfDue()
    {
        return m_statement.GetConnection().BeginTransaction(&m_statement);
    }

    // A connection that does not define the property, or gives it a value other than 1, does not
    // allow it, so the permission has to be explicit.
    bool StatementState::IsCursorAbandonmentAllowed()
    {
        const Support::SharedAttributeData value =
            m_statement.GetConnection().GetDSIConnection().GetProperty(DSI::DSI_CONN_ALLOW_CURSOR_ABANDONMENT);
        return (nullptr != value) && (1 == value->GetUInt32Value());
    }

    // Must be called from inside a catch block, because both steps work on the exception being
    // handled. Class and function names are passed in so that the log entry names the caller.
    void StatementState::PostCurrentFailure(const char* in_className, const char* in_function) noexcept
    {
        try
        {
            // Logging runs first. If it throws, the posting is skipped and the handler below
            // leaves a trace line instead. Nothing may get out, since an exception leaving a
            // noexcept function ends the process.
            Support::LogCurrentException(m_statement.GetLog(), __FILE__, STATEMENT_STATE_NAMESPACE, in_className, in_function, __LINE__);
            m_statement.GetDiagManager().PostCurrentException();
        }
        catch (...)
        {
            // Never throws, as its callers need; the trace keeps what could not be posted.
            KELVO_TRACE(1, "Exception thrown during %s", in_function);
        }
    }

    // Reads an integer driver property without making callers deal with its absence. The default
    // is returned if there is no driver yet, the driver refuses the property, it has no value, or
    // the value is not an integer type.
    std::int64_t GetStatementDriverProperty(std::int32_t in_property, std::int64_t in_default)
    {
        const DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            return in_default;
        }
        const Support::AttributeData* value = nullptr;
        try
        {
            value = driver->GetProperty(in_property);
        }
        catch (const ErrorException&)
        {
            // A driver that reports an unknown property with an ErrorException is treated like one
            // that returns null. Exceptions of other types still reach the caller.
            return in_default;
        }
        if (nullptr == value)
        {
            return in_default;
        }
        // Each accessor fits just one stored type, so the type is checked first. All 16-bit and
        // 32-bit values fit the 64-bit result with their sign kept.
        switch (value->GetAttributeType())
        {
            case Support::ATTR_INT16:
                return value->GetInt16Value();
            case Support::ATTR_UINT16:
                return value->GetUInt16Value();
            case Support::ATTR_INT32:
                return value->GetInt32Value();
            case Support::ATTR_UINT32:
                return value->GetUInt32Value();
            case Support::ATTR_INT_NATIVE:
                return value->GetIntNativeValue();
            case Support::ATTR_UINT_NATIVE:
                return static_cast<std::int64_t>(value->GetUIntNativeValue());
            default:
                return in_default;
        }
    }
}
