// What the generated readers accept, refuse, skip and keep, from bytes built with raw
// protocol calls the way a server (or a broken one) may send them.
#include <type_traits>
#include "WireTestSupport.h"

using namespace WireTest;
using namespace apache::thrift::protocol;
namespace cli = apache::hive::service::cli::thrift;

namespace
{
    // Reads in_bytes as T and reports the protocol failure kind (-1: read fine).
    using FailureProbe = int (*)(const std::string&);

    // One row of the table in MissingRequiredFieldsAreInvalidData: m_write fills a fresh buffer,
    // m_read decodes it as one message type, and the result must equal m_expected.
    struct RequiredFieldCase
    {
        // Streamed into the expectation, so a failure names the row and not just two numbers.
        const char* m_name;
        std::function<void(RawBytes&)> m_write;
        // A plain function pointer hides the message type, which lets rows for different structs
        // share one array; each row picks its own DecodeFailure instantiation.
        FailureProbe m_read;
        // Either a TProtocolException kind or -1 for bytes that must read fine; no kind is
        // negative, so the two can't be confused.
        int m_expected;
    };

    // The flags say what is written, not what is left out: (false, true) sends only the nulls,
    // (true, false) only the values. The struct is closed in both cases, so a refusal comes from
    // the absent field and not from truncated bytes.
    void TypedColumnWithout(RawBytes& io_raw, bool in_values, bool in_nulls)
    {
        if (in_values)
        {
            io_raw.Field(T_LIST, 1);
            io_raw->writeListBegin(T_I64, 1);
            io_raw->writeI64(1);
        }
        if (in_nulls)
        {
            io_raw.Field(T_STRING, 2);
            // Binary fields travel as T_STRING. Zero bytes are enough here, because the field
            // still arrives and so counts as present.
            io_raw->writeBinary("");
        }
        io_raw.Stop();
    }

    // A TSparkArrowResultLink with fields 1 to 5 except in_skip (0: all of them).
    void ResultLinkWithout(RawBytes& io_raw, std::int16_t in_skip)
    {
        // The link is the one string among the five fields, so it is written apart from the i64
        // loop below.
        if (in_skip != 1)
        {
            io_raw.Field(T_STRING, 1);
            io_raw->writeString("https://files.example/a");
        }
        for (std::int16_t id = 2; id <= 5; ++id)
        {
            if (id != in_skip)
            {
                io_raw.Field(T_I64, id);
                // Each field gets its own value: with in_skip 5 the loop writes 20, 30 and 40 for
                // ids 2 to 4 and leaves out 50.
                io_raw->writeI64(id * 10);
            }
        }
        io_raw.Stop();
    }

    // A TProgressUpdateResp with all six fields except in_skip (0: all of them).
    void ProgressWithout(RawBytes& io_raw, std::int16_t in_skip)
    {
        if (in_skip != 1)
        {
            io_raw.Field(T_LIST, 1);
            io_raw->writeListBegin(T_STRING, 1);
            io_raw->writeString("STAGE");
        }
        if (in_skip != 2)
        {
            io_raw.Field(T_LIST, 2);
            io_raw->writeListBegin(T_LIST, 1);
            // List elements carry no field header, so the inner list begins right after the outer
            // one. This gives one row with two cells, "1" and "2".
            io_raw->writeListBegin(T_STRING, 2);
            io_raw->writeString("1");
            io_raw->writeString("2");
        }
        if (in_skip != 3)
        {
            io_raw.Field(T_DOUBLE, 3);
            io_raw->writeDouble(0.5);
        }
        if (in_skip != 4)
        {
            io_raw.Field(T_I32, 4);
            io_raw->writeI32(0);
        }
        if (in_skip != 5)
        {
            io_raw.Field(T_STRING, 5);
            io_raw->writeString("half");
        }
        if (in_skip != 6)
        {
            io_raw.Field(T_I64, 6);
            // ProgressRowsAreListsOfLists expects this 99 and the row above, so change them
            // together.
            io_raw->writeI64(99);
        }
        io_raw.Stop();
    }
}

// A required field counts as present once a field with its id and its type has arrived; its
// content doesn't matter. The rows pair refusals with near neighbours that must pass, such as a
// row set without rows against one with an empty row list.
TEST(TCLIServiceRead, MissingRequiredFieldsAreInvalidData)
{
    const int invalid = TProtocolException::INVALID_DATA;
    const RequiredFieldCase cases[] = {
        {"status without its code", [](RawBytes& r) { r.Stop(); }, &DecodeFailure<cli::TStatus>, invalid},
        {"status with only its code",
         [](RawBytes& r) { r.StatusOnly(0); },
         &DecodeFailure<cli::TStatus>, -1},
        {"status code sent as a string counts as missing",
         [](RawBytes& r) {
             // The id is right but the type is not, so the reader skips the field as it would an
             // unknown one. The code is then still missing when the struct ends.
             r.Field(T_STRING, 1);
             r->writeString("0");
             r.Stop();
         },
         &DecodeFailure<cli::TStatus>, invalid},
        {"row set without rows, even with columns",
         [](RawBytes& r) {
             r.Field(T_I64, 1);
             r->writeI64(0);
             r.Field(T_LIST, 3);
             // An empty list is a complete field here: with a count of zero no elements follow,
             // and the next call can close the row set.
             r->writeListBegin(T_STRUCT, 0);
             r.Stop();
         },
         &DecodeFailure<cli::TRowSet>, invalid},
        {"row set without its start offset",
         [](RawBytes& r) {
             r.Field(T_LIST, 2);
             r->writeListBegin(T_STRUCT, 0);
             r.Stop();
         },
         &DecodeFailure<cli::TRowSet>, invalid},
        {"row set with an empty row list",
         [](RawBytes& r) {
             r.Field(T_I64, 1);
             r->writeI64(0);
             r.Field(T_LIST, 2);
             r->writeListBegin(T_STRUCT, 0);
             r.Stop();
         },
         &DecodeFailure<cli::TRowSet>, -1},
        {"typed column without values", [](RawBytes& r) { TypedColumnWithout(r, false, true); },
         &DecodeFailure<cli::TI64Column>, invalid},
        {"typed column without nulls", [](RawBytes& r) { TypedColumnWithout(r, true, false); },
         &DecodeFailure<cli::TI64Column>, invalid},
        {"result link without bytesNum", [](RawBytes& r) { ResultLinkWithout(r, 5); },
         &DecodeFailure<cli::TSparkArrowResultLink>, invalid},
        {"result link without fileLink", [](RawBytes& r) { ResultLinkWithout(r, 1); },
         &DecodeFailure<cli::TSparkArrowResultLink>, invalid},
        {"result link without headers", [](RawBytes& r) { ResultLinkWithout(r, 0); },
         &DecodeFailure<cli::TSparkArrowResultLink>, -1},
        {"column without position",
         [](RawBytes& r) {
             r.Field(T_STRING, 1);
             r->writeString("c");
             r.Field(T_STRUCT, 2);
             r.Field(T_LIST, 1);
             r->writeListBegin(T_STRUCT, 0);
             // The first Stop ends the nested type description, the second the column itself. Both
             // are needed, or the read would run out of bytes instead of finding position missing.
             r.Stop();
             r.Stop();
         },
         &DecodeFailure<cli::TColumnDesc>, invalid},
        {"type qualifiers without their map", [](RawBytes& r) { r.Stop(); },
         &DecodeFailure<cli::TTypeQualifiers>, invalid},
        {"type qualifiers with an empty map",
         [](RawBytes& r) {
             r.Field(T_MAP, 1);
             r->writeMapBegin(T_STRING, T_STRUCT, 0);
             r.Stop();
         },
         &DecodeFailure<cli::TTypeQualifiers>, -1},
        {"progress report without startTime", [](RawBytes& r) { ProgressWithout(r, 6); },
         &DecodeFailure<cli::TProgressUpdateResp>, invalid},
        {"direct results request without maxRows",
         [](RawBytes& r) {
             r.Field(T_I64, 2);
             r->writeI64(1);
             r.Stop();
         },
         &DecodeFailure<cli::TSparkGetDirectResults>, invalid},
        {"fetch request without maxRows",
         [](RawBytes& r) {
             r.Field(T_STRUCT, 1);
             RawOperationHandle(r);
             // Fields 1 and 2 arrive whole, which leaves maxRows, field 3, as the one the reader
             // can complain about. RawOperationHandle closes its own struct, so no Stop stands
             // between them.
             r.Field(T_I32, 2);
             r->writeI32(0);
             r.Stop();
         },
         &DecodeFailure<cli::TFetchResultsReq>, invalid},
        {"catalog response without status", [](RawBytes& r) { r.Stop(); },
         &DecodeFailure<cli::TGetTablesResp>, invalid},
        {"cancel request without its handle", [](RawBytes& r) { r.Stop(); },
         &DecodeFailure<cli::TCancelOperationReq>, invalid},
        {"empty struct of an unused call", [](RawBytes& r) { r.Stop(); },
         &DecodeFailure<cli::TGetLogResp>, -1},
    };
    for (const auto& c : cases)
    {
        // A new buffer for each row keeps the bytes of one case out of the next. EXPECT_EQ lets
        // the remaining rows run after a mismatch.
        RawBytes raw;
        c.m_write(raw);
        EXPECT_EQ(c.m_expected, c.m_read(raw.Bytes())) << c.m_name;
    }
}

// A missing required field deep inside optional structs must not be swallowed: the outer read
// fails too, although everything the outer struct itself requires is there.
TEST(TCLIServiceRead, AFailingNestedDirectResultFailsTheWholeResponse)
{
    // An execute response whose direct result set lacks its rows.
    RawBytes badRowSet;
    badRowSet.Field(T_STRUCT, 1);
    // StatusOnly writes a whole status including its end, so the next Field belongs to the
    // enclosing response again.
    badRowSet.StatusOnly(0);
    badRowSet.Field(T_STRUCT, 1281);
    badRowSet.Field(T_STRUCT, 3);                  // resultSet
    badRowSet.Field(T_STRUCT, 1);
    badRowSet.StatusOnly(0);
    badRowSet.Field(T_STRUCT, 3);                  // results
    badRowSet.Field(T_I64, 1);
    badRowSet->writeI64(0);
    // Four structs are open at this point. The Stops end the row set, the fetch response, the
    // direct results and the execute response, in that order. The row set has its offset but no
    // field 2, which is the only thing wrong with these bytes.
    badRowSet.Stop();
    badRowSet.Stop();
    badRowSet.Stop();
    badRowSet.Stop();
    EXPECT_EQ(TProtocolException::INVALID_DATA, DecodeFailure<cli::TExecuteStatementResp>(badRowSet.Bytes()));

    // A status response whose progress report lacks startTime.
    RawBytes badProgress;
    badProgress.Field(T_STRUCT, 1);
    badProgress.StatusOnly(0);
    badProgress.Field(T_STRUCT, 10);
    ProgressWithout(badProgress, 6);
    badProgress.Stop();
    EXPECT_EQ(TProtocolException::INVALID_DATA, DecodeFailure<cli::TGetOperationStatusResp>(badProgress.Bytes()));
}

// Optional parts that did not arrive must keep their flags clear, so that a caller can tell "not
// sent" from a default value.
TEST(TCLIServiceRead, DirectResultsReadOnlyWhatArrives)
{
    RawBytes raw;
    raw.Field(T_STRUCT, 1);
    raw.StatusOnly(0);
    raw.Field(T_STRUCT, 1281);
    raw.Field(T_STRUCT, 4);  // closeOperation only
    raw.Field(T_STRUCT, 1);
    raw.StatusOnly(0);
    // These end the close response, the direct results and the execute response, innermost first.
    raw.Stop();
    raw.Stop();
    raw.Stop();
    cli::TExecuteStatementResp response;
    Decode(raw.Bytes(), response);
    EXPECT_FALSE(response.__isset.operationHandle);
    ASSERT_TRUE(response.__isset.directResults);
    EXPECT_TRUE(response.directResults.__isset.closeOperation);
    EXPECT_FALSE(response.directResults.__isset.operationStatus);
    EXPECT_FALSE(response.directResults.__isset.resultSetMetadata);
    EXPECT_FALSE(response.directResults.__isset.resultSet);

    RawBytes statusOnly;
    statusOnly.Field(T_STRUCT, 1);
    statusOnly.StatusOnly(0);
    statusOnly.Stop();
    cli::TGetOperationStatusResp status;
    Decode(statusOnly.Bytes(), status);
    EXPECT_FALSE(status.__isset.operationState);
    EXPECT_FALSE(status.__isset.progressUpdateResponse);
    // The state still has a value while its flag is clear, so a caller has to look at the flag
    // before trusting INITIALIZED_STATE.
    EXPECT_EQ(cli::TOperationState::INITIALIZED_STATE, status.operationState);

    cli::TFetchResultsResp fetch;
    // Struct names are not on the wire, only ids and types. The same bytes with a lone status in
    // field 1 therefore read as a fetch response too.
    Decode(statusOnly.Bytes(), fetch);
    EXPECT_FALSE(fetch.__isset.results);
    EXPECT_TRUE(fetch.results.rows.empty());
}

// Skipping has to consume exactly the unknown field, whatever its type, or the fields after it
// would be misread. The strings, lists and structs below are each followed by a known field or a
// Stop that proves the position is still right. What was skipped is dropped, so encoding again
// yields only the declared fields.
TEST(TCLIServiceRead, UnknownIdsAreSkippedAndNotWrittenBack)
{
    // A column description with ids 5 and 1281 that it does not declare.
    RawBytes column;
    column.Field(T_STRING, 1);
    column->writeString("c");
    column.Field(T_STRUCT, 2);
    column.Field(T_LIST, 1);
    column->writeListBegin(T_STRUCT, 0);
    column.Stop();
    // Placed before field 3 on purpose: position is read correctly only if the string is skipped
    // to its last byte. It also shows that ids need not arrive in ascending order.
    column.Field(T_STRING, 5);
    column->writeString("unknown");
    column.Field(T_I32, 3);
    column->writeI32(1);
    // A skipped struct is walked field by field up to its own Stop; the Stop after it is the one
    // that ends the column.
    column.Field(T_STRUCT, 1281);
    column.StatusOnly(9);
    column.Stop();
    cli::TColumnDesc desc;
    Decode(column.Bytes(), desc);
    EXPECT_EQ("c", desc.columnName);
    EXPECT_EQ(1, desc.position);
    EXPECT_FALSE(desc.__isset.comment);

    RawBytes known;
    known.Field(T_STRING, 1);
    known->writeString("c");
    known.Field(T_STRUCT, 2);
    known.Field(T_LIST, 1);
    known->writeListBegin(T_STRUCT, 0);
    known.Stop();
    known.Field(T_I32, 3);
    known->writeI32(1);
    known.Stop();
    // The expected bytes hold ids 1, 2 and 3 only, so this fails if the reader kept id 5 or 1281
    // anywhere the writer can see.
    EXPECT_SAME_BYTES(known.Bytes(), Encode(desc));

    // A row set from a newer server with a field 1283.
    RawBytes rowSet;
    rowSet.Field(T_I64, 1);
    rowSet->writeI64(7);
    rowSet.Field(T_LIST, 2);
    rowSet->writeListBegin(T_STRUCT, 0);
    rowSet.Field(T_LIST, 1283);
    rowSet->writeListBegin(T_I64, 2);
    rowSet->writeI64(1);
    rowSet->writeI64(2);
    rowSet.Stop();
    cli::TRowSet rows;
    Decode(rowSet.Bytes(), rows);
    cli::TRowSet expected;
    expected.startRowOffset = 7;
    EXPECT_TRUE(rows == expected);
    // Equality alone might miss something kept on the side, so the encodings are compared as well.
    EXPECT_SAME_BYTES(Encode(expected), Encode(rows));

    // Metadata with ids 1284 to 1286 around the known 1287.
    RawBytes metadata;
    metadata.Field(T_STRUCT, 1);
    metadata.StatusOnly(0);
    // A bool like the known 1287, so the reader must tell the two apart by id and not by type.
    metadata.Field(T_BOOL, 1284);
    metadata->writeBool(true);
    metadata.Field(T_STRING, 1285);
    metadata->writeString("x");
    metadata.Field(T_I64, 1286);
    metadata->writeI64(3);
    metadata.Field(T_BOOL, 1287);
    metadata->writeBool(true);
    metadata.Stop();
    cli::TGetResultSetMetadataResp meta;
    Decode(metadata.Bytes(), meta);
    EXPECT_TRUE(meta.__isset.isStagingOperation);
    EXPECT_TRUE(meta.isStagingOperation);
    EXPECT_FALSE(meta.__isset.lz4Compressed);
    EXPECT_FALSE(meta.__isset.arrowSchema);

    // An open-session response with 1282, which it does not declare.
    RawBytes open;
    open.Field(T_STRUCT, 1);
    open.StatusOnly(0);
    open.Field(T_I32, 2);
    // The wire number of SPARK_CLI_SERVICE_PROTOCOL_V9, which the enumeration check below relies
    // on.
    open->writeI32(0xA509);
    open.Field(T_I64, 1282);
    open->writeI64(5);
    open.Field(T_LIST, 1281);
    // Two struct elements follow without headers between them, each ended by its own Stop: the
    // first has field 1, the second field 3. The last Stop of the block ends the response.
    open->writeListBegin(T_STRUCT, 2);
    open.Field(T_STRING, 1);
    open->writeString("Spark SQL");
    open.Stop();
    open.Field(T_I32, 3);
    open->writeI32(8);
    open.Stop();
    open.Stop();
    cli::TOpenSessionResp session;
    Decode(open.Bytes(), session);
    EXPECT_EQ(cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9, session.serverProtocolVersion);
    // ASSERT and not EXPECT, because the lines below index elements 0 and 1.
    ASSERT_EQ(2u, session.getInfos.size());
    EXPECT_EQ("Spark SQL", session.getInfos[0].stringValue);
    EXPECT_TRUE(session.getInfos[0].__isset.stringValue);
    EXPECT_EQ(8, session.getInfos[1].integerBitmask);
    EXPECT_TRUE(session.getInfos[1].__isset.integerBitmask);
    EXPECT_FALSE(session.__isset.sessionHandle);
}

// A field is matched by id and type together. A mismatch is no error for an optional field: its
// flag stays clear and the member keeps its default value.
TEST(TCLIServiceRead, KnownIdsOfAnotherTypeAreSkipped)
{
    // operationHandle sent as an i32: read as having no operation handle.
    RawBytes raw;
    raw.Field(T_STRUCT, 1);
    raw.StatusOnly(0);
    raw.Field(T_I32, 2);
    raw->writeI32(1);
    raw.Field(T_STRING, 1281);
    raw->writeString("not a struct");
    raw.Stop();
    cli::TGetSchemasResp response;
    Decode(raw.Bytes(), response);
    EXPECT_FALSE(response.__isset.operationHandle);
    EXPECT_FALSE(response.__isset.directResults);
    EXPECT_TRUE(response.operationHandle == cli::TOperationHandle());
}

// The readers do not enforce that a union has a single member. Two members set both flags, and
// none at all reads fine, so code that uses a union must choose by flags and be ready for both
// cases.
TEST(TCLIServiceRead, UnionsKeepEveryMemberThatArrives)
{
    RawBytes info;
    info.Field(T_STRING, 1);
    info->writeString("text");
    info.Field(T_I64, 6);
    info->writeI64(64);
    info.Stop();
    cli::TGetInfoValue value;
    Decode(info.Bytes(), value);
    EXPECT_TRUE(value.__isset.stringValue);
    EXPECT_TRUE(value.__isset.lenValue);
    EXPECT_EQ("text", value.stringValue);
    EXPECT_EQ(64, value.lenValue);

    RawBytes parameter;
    parameter.Field(T_DOUBLE, 2);
    parameter->writeDouble(1.5);
    parameter.Field(T_BOOL, 3);
    parameter->writeBool(true);
    parameter.Stop();
    cli::TSparkParameterValue parameterValue;
    Decode(parameter.Bytes(), parameterValue);
    EXPECT_TRUE(parameterValue.__isset.doubleValue);
    EXPECT_TRUE(parameterValue.__isset.booleanValue);
    EXPECT_FALSE(parameterValue.__isset.stringValue);

    RawBytes entry;
    // Member 2 is opened and closed before member 6 begins, so the second arrives as a sibling of
    // the first and must not clear its flag.
    entry.Field(T_STRUCT, 2);
    entry.Field(T_I32, 1);
    entry->writeI32(1);
    entry.Stop();
    entry.Field(T_STRUCT, 6);
    entry.Field(T_STRING, 1);
    entry->writeString("my.Type");
    entry.Stop();
    entry.Stop();
    cli::TTypeEntry typeEntry;
    Decode(entry.Bytes(), typeEntry);
    EXPECT_TRUE(typeEntry.__isset.arrayEntry);
    EXPECT_TRUE(typeEntry.__isset.userDefinedTypeEntry);
    EXPECT_EQ("my.Type", typeEntry.userDefinedTypeEntry.typeClassName);

    RawBytes none;
    none.Stop();
    cli::TTypeEntry empty;
    Decode(none.Bytes(), empty);
    std::ostringstream printed;
    empty.printTo(printed);
    EXPECT_EQ("TTypeEntry(primitiveEntry=<null>, arrayEntry=<null>, mapEntry=<null>, structEntry=<null>, "
              "unionEntry=<null>, userDefinedTypeEntry=<null>)",
              printed.str());
}

// Decoding into an object that was used before merges into it: fields that arrive overwrite,
// fields that don't keep the old value and flag. Whoever reads several responses needs a fresh
// object for each.
TEST(TCLIServiceRead, ReadingSetsFlagsButNeverClearsThem)
{
    RawBytes withHandle;
    withHandle.Field(T_STRUCT, 1);
    withHandle.StatusOnly(0);
    withHandle.Field(T_STRUCT, 2);
    RawOperationHandle(withHandle);
    withHandle.Stop();
    RawBytes statusOnly;
    statusOnly.Field(T_STRUCT, 1);
    statusOnly.StatusOnly(3);
    statusOnly.Stop();

    cli::TGetColumnsResp response;
    Decode(withHandle.Bytes(), response);
    ASSERT_TRUE(response.__isset.operationHandle);
    // These bytes have a status but no handle. The status changes to 3, ERROR_STATUS, while the
    // handle from the first read is still reported as set.
    Decode(statusOnly.Bytes(), response);
    EXPECT_TRUE(response.__isset.operationHandle);
    EXPECT_TRUE(response.operationHandle == OperationHandle());
    EXPECT_EQ(cli::TStatusCode::ERROR_STATUS, response.status.statusCode);
}

// An unknown number in an enumeration field is neither refused nor replaced, and it is written
// back as it came. Callers that switch over such a value need a default branch.
TEST(TCLIServiceRead, EnumerationValuesFarOutsideTheTablesArriveUnchanged)
{
    // Beyond every enumeration's bit range: storing these must be well defined.
    for (const int32_t value : {40, 1000, -7, INT32_MAX, INT32_MIN})
    {
        RawBytes entry;
        entry.Field(T_I32, 1);
        entry->writeI32(value);
        entry.Stop();
        cli::TPrimitiveTypeEntry primitive;
        Decode(entry.Bytes(), primitive);
        EXPECT_EQ(value, static_cast<int32_t>(primitive.type));
        EXPECT_SAME_BYTES(entry.Bytes(), Encode(primitive));
    }
    // With int32_t as fixed underlying type, an enumeration can hold any i32, so the casts above
    // lose nothing. The check is made at compile time.
    static_assert(std::is_same_v<std::underlying_type_t<cli::TStatusCode::type>, int32_t>);
}

TEST(TCLIServiceRead, EnumerationValuesOutsideTheTablesArriveUnchanged)
{
    RawBytes entry;
    entry.Field(T_I32, 1);
    entry->writeI32(23);
    entry.Stop();
    cli::TPrimitiveTypeEntry primitive;
    Decode(entry.Bytes(), primitive);
    EXPECT_EQ(23, static_cast<int>(primitive.type));
    EXPECT_FALSE(primitive.__isset.typeQualifiers);
    EXPECT_TRUE(primitive.typeQualifiers.qualifiers.empty());

    RawBytes handle;
    handle.Field(T_STRUCT, 1);
    handle.HandleIdentifier("g", "s");
    handle.Field(T_I32, 3329);
    handle->writeI32(11);
    handle.Stop();
    cli::TSessionHandle session;
    Decode(handle.Bytes(), session);
    EXPECT_EQ(11, static_cast<int>(session.serverProtocolVersion));
    // Unlike an unknown id, which is dropped, an unknown value in a known field survives the round
    // trip: 11 goes out again under 3329.
    EXPECT_SAME_BYTES(handle.Bytes(), Encode(session));
}

// A cell has two levels of flags. The outer one tells which type the cell has, the inner one
// whether there is a value; NULL is an outer flag without the inner one.
TEST(TCLIServiceRead, CellsWithoutValueAreNullAndEmptyTextIsNot)
{
    RawBytes nullCell;
    nullCell.Field(T_STRUCT, 7);
    // Closes the string value with no field in it, which is the form of a NULL cell; the next Stop
    // ends the cell.
    nullCell.Stop();
    nullCell.Stop();
    cli::TColumnValue cell;
    Decode(nullCell.Bytes(), cell);
    EXPECT_TRUE(cell.__isset.stringVal);
    EXPECT_FALSE(cell.stringVal.__isset.value);

    RawBytes emptyText;
    emptyText.Field(T_STRUCT, 7);
    emptyText.Field(T_STRING, 1);
    emptyText->writeString("");
    emptyText.Stop();
    emptyText.Stop();
    cli::TColumnValue text;
    Decode(emptyText.Bytes(), text);
    EXPECT_TRUE(text.stringVal.__isset.value);
    EXPECT_EQ("", text.stringVal.value);
}

TEST(TCLIServiceRead, ProgressRowsAreListsOfLists)
{
    RawBytes raw;
    ProgressWithout(raw, 0);
    cli::TProgressUpdateResp progress;
    Decode(raw.Bytes(), progress);
    // Guards the access to rows[0] below.
    ASSERT_EQ(1u, progress.rows.size());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), progress.rows[0]);
    EXPECT_EQ(99, progress.startTime);
    EXPECT_SAME_BYTES(raw.Bytes(), Encode(progress));
}
