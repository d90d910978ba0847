// What the generated writers put on the wire, compared with encodings built field by
// field from the message definitions with raw protocol calls.
#include "WireTestSupport.h"

using namespace WireTest;
using namespace apache::thrift::protocol;
namespace cli = apache::hive::service::cli::thrift;

// A new request already has the flag of client_protocol set, so the field goes out without any
// setter call. The flag alone decides: once it is cleared nothing is sent, although the member
// still holds its value.
TEST(TCLIServiceWrite, OpenSessionRequestSendsProtocolSevenByDefaultAndNothingWithTheFlagCleared)
{
    cli::TOpenSessionReq request;
    RawBytes expected;
    expected.Field(T_I32, 1);
    expected->writeI32(7);
    expected.Stop();
    EXPECT_SAME_BYTES(expected.Bytes(), Encode(request));

    request.__isset.client_protocol = false;
    RawBytes empty;
    // A struct without fields is still encoded as its end marker.
    empty.Stop();
    EXPECT_SAME_BYTES(empty.Bytes(), Encode(request));
}

// The writer goes by ascending field id. Fields that are not set, such as ids 2 and 3 here, leave
// no trace between their neighbours.
TEST(TCLIServiceWrite, OpenSessionRequestExtensionsFollowTheHiveFields)
{
    cli::TOpenSessionReq request;
    request.__set_client_protocol(cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8);
    // Given in the order b, a, so that the expected bytes can show the sorting.
    request.__set_configuration({{"b", "2"}, {"a", "1"}});
    request.__set_getInfos({cli::TGetInfoType::CLI_DBMS_VER, cli::TGetInfoType::CLI_ODBC_KEYWORDS});
    // The same number as in field 1, but sent as an i64 under 1282; both fields are written,
    // neither replaces the other.
    request.__set_client_protocol_i64(0xA508);
    request.__set_canUseMultipleCatalogs(true);

    RawBytes expected;
    expected.Field(T_I32, 1);
    expected->writeI32(0xA508);
    expected.Field(T_MAP, 4);
    expected->writeMapBegin(T_STRING, T_STRING, 2);
    // Maps go out in ascending key order.
    expected->writeString("a");
    expected->writeString("1");
    expected->writeString("b");
    expected->writeString("2");
    expected.Field(T_LIST, 1281);
    expected->writeListBegin(T_I32, 2);
    expected->writeI32(18);
    expected->writeI32(10006);
    expected.Field(T_I64, 1282);
    expected->writeI64(0xA508);
    expected.Field(T_BOOL, 1285);
    expected->writeBool(true);
    expected.Stop();
    EXPECT_SAME_BYTES(expected.Bytes(), Encode(request));
}

// One request object is built up through the three blocks, so each block expects the fields of the
// earlier ones as well. Moving a block changes what it has to expect.
TEST(TCLIServiceWrite, ExecuteStatementRequestDefaultsAndExtensions)
{
    cli::TExecuteStatementReq request;
    request.sessionHandle = SessionHandle();
    request.__set_statement("SELECT 1");

    // Writes the fields all three encodings begin with and leaves the struct open; each block adds
    // its extensions and then the Stop. Fields 4 and 5 go out as false and 0 although the test
    // does not set them.
    auto head = [](RawBytes& io_raw) {
        io_raw.Field(T_STRUCT, 1);
        RawSessionHandle(io_raw);
        io_raw.Field(T_STRING, 2);
        io_raw->writeString("SELECT 1");
        io_raw.Field(T_BOOL, 4);
        io_raw->writeBool(false);
        io_raw.Field(T_I64, 5);
        io_raw->writeI64(0);
    };

    {
        // The three blocks make the same comparison, so the trace text tells which one failed.
        SCOPED_TRACE("only the required fields and the two defaults");
        RawBytes expected;
        head(expected);
        expected.Stop();
        EXPECT_SAME_BYTES(expected.Bytes(), Encode(request));
    }

    cli::TSparkGetDirectResults direct;
    direct.__set_maxRows(10000);
    request.__set_getDirectResults(direct);
    {
        SCOPED_TRACE("direct results with maxRows only");
        RawBytes expected;
        head(expected);
        expected.Field(T_STRUCT, 1281);
        expected.Field(T_I64, 1);
        expected->writeI64(10000);
        // The first Stop ends the direct results, which hold just field 1, the second ends the
        // request.
        expected.Stop();
        expected.Stop();
        EXPECT_SAME_BYTES(expected.Bytes(), Encode(request));
    }

    // The setter raises the flag even for an empty list, so a header and a count of zero go out.
    // An unset list would send nothing at all.
    request.__set_parameters({});
    {
        SCOPED_TRACE("an empty parameter list whose flag is set");
        RawBytes expected;
        head(expected);
        expected.Field(T_STRUCT, 1281);
        expected.Field(T_I64, 1);
        expected->writeI64(10000);
        expected.Stop();
        expected.Field(T_LIST, 1288);
        expected->writeListBegin(T_STRUCT, 0);
        expected.Stop();
        EXPECT_SAME_BYTES(expected.Bytes(), Encode(request));
    }
}

// A NULL parameter is expressed by absence: field 4 is missing, and the type is still sent. An
// empty value struct or an empty string would be different bytes.
TEST(TCLIServiceWrite, NullParameterHasOrdinalAndTypeButNoValue)
{
    cli::TSparkParameter parameter;
    parameter.__set_ordinal(3);
    parameter.__set_type("DECIMAL(10,2)");

    RawBytes expected;
    expected.Field(T_I32, 1);
    expected->writeI32(3);
    expected.Field(T_STRING, 3);
    expected->writeString("DECIMAL(10,2)");
    expected.Stop();
    EXPECT_SAME_BYTES(expected.Bytes(), Encode(parameter));

    cli::TSparkParameterValue value;
    value.__set_stringValue("12.50");
    parameter.__set_value(value);
    RawBytes withValue;
    withValue.Field(T_I32, 1);
    withValue->writeI32(3);
    withValue.Field(T_STRING, 3);
    withValue->writeString("DECIMAL(10,2)");
    withValue.Field(T_STRUCT, 4);
    withValue.Field(T_STRING, 1);
    withValue->writeString("12.50");
    // Ends the value struct; the Stop after it ends the parameter.
    withValue.Stop();
    withValue.Stop();
    EXPECT_SAME_BYTES(withValue.Bytes(), Encode(parameter));
}

// The six catalog requests share their framing: field 1, then 1281 when asked for, then
// 1282 (runAsync, false by default) unless its flag is cleared.
template <typename Request>
class CatalogRequestWrite : public ::testing::Test
{
};
using CatalogRequests = ::testing::Types<cli::TGetCatalogsReq, cli::TGetSchemasReq, cli::TGetTablesReq,
                                         cli::TGetColumnsReq, cli::TGetPrimaryKeysReq, cli::TGetCrossReferenceReq>;
// Has to stand before the first TYPED_TEST of the suite, which is then compiled and run once for
// each type in the list.
TYPED_TEST_SUITE(CatalogRequestWrite, CatalogRequests);

// The same three encodings must hold for all six request types, so a field that one of them sends
// by default beside 1 and 1282 would show up here.
TYPED_TEST(CatalogRequestWrite, FieldOneThenDirectResultsThenRunAsync)
{
    TypeParam request;
    request.__set_sessionHandle(SessionHandle());

    RawBytes plain;
    plain.Field(T_STRUCT, 1);
    RawSessionHandle(plain);
    plain.Field(T_BOOL, 1282);
    plain->writeBool(false);
    plain.Stop();
    EXPECT_SAME_BYTES(plain.Bytes(), Encode(request));

    cli::TSparkGetDirectResults direct;
    direct.__set_maxRows(5);
    request.__set_getDirectResults(direct);
    RawBytes withDirect;
    withDirect.Field(T_STRUCT, 1);
    RawSessionHandle(withDirect);
    withDirect.Field(T_STRUCT, 1281);
    withDirect.Field(T_I64, 1);
    withDirect->writeI64(5);
    withDirect.Stop();
    withDirect.Field(T_BOOL, 1282);
    withDirect->writeBool(false);
    withDirect.Stop();
    EXPECT_SAME_BYTES(withDirect.Bytes(), Encode(request));

    // The direct results still hold maxRows 5, but with both flags cleared only the session handle
    // is left on the wire.
    request.__isset.getDirectResults = false;
    request.__isset.runAsync = false;
    RawBytes bare;
    bare.Field(T_STRUCT, 1);
    RawSessionHandle(bare);
    bare.Stop();
    EXPECT_SAME_BYTES(bare.Bytes(), Encode(request));
}

// An empty name and an unset name are different messages: the empty schema name goes out as a
// string of length zero, while the names that were not set are missing.
TEST(TCLIServiceWrite, CatalogNameFieldsAreStringsAndSentEvenWhenEmpty)
{
    cli::TGetTablesReq request;
    request.__set_sessionHandle(SessionHandle());
    request.__set_schemaName("");
    request.tableTypes = {"TABLE", "VIEW"};  // flag clear: not sent, whatever it holds

    RawBytes expected;
    expected.Field(T_STRUCT, 1);
    RawSessionHandle(expected);
    expected.Field(T_STRING, 3);
    expected->writeString("");
    expected.Field(T_BOOL, 1282);
    expected->writeBool(false);
    expected.Stop();
    EXPECT_SAME_BYTES(expected.Bytes(), Encode(request));

    // Replaces the two names with an empty list and raises the flag, so field 5 now appears with a
    // count of zero between fields 3 and 1282.
    request.__set_tableTypes({});
    RawBytes withTypes;
    withTypes.Field(T_STRUCT, 1);
    RawSessionHandle(withTypes);
    withTypes.Field(T_STRING, 3);
    withTypes->writeString("");
    withTypes.Field(T_LIST, 5);
    withTypes->writeListBegin(T_STRING, 0);
    withTypes.Field(T_BOOL, 1282);
    withTypes->writeBool(false);
    withTypes.Stop();
    EXPECT_SAME_BYTES(withTypes.Bytes(), Encode(request));
}

TEST(TCLIServiceWrite, FetchResultsRequestFieldsOneToFourThenExtensions)
{
    cli::TFetchResultsReq request;
    request.operationHandle = OperationHandle();

    // Fields 1 to 4 are sent in every request, even at their defaults, so head takes the two
    // values this test changes. It does not close the struct, which lets the caller add extensions
    // first.
    auto head = [](RawBytes& io_raw, std::int32_t in_orientation, std::int64_t in_maxRows) {
        io_raw.Field(T_STRUCT, 1);
        RawOperationHandle(io_raw);
        io_raw.Field(T_I32, 2);
        io_raw->writeI32(in_orientation);
        io_raw.Field(T_I64, 3);
        io_raw->writeI64(in_maxRows);
        io_raw.Field(T_I16, 4);
        io_raw->writeI16(0);
    };

    RawBytes defaults;
    head(defaults, 0, 0);
    defaults.Stop();
    EXPECT_SAME_BYTES(defaults.Bytes(), Encode(request));

    request.__set_orientation(cli::TFetchOrientation::FETCH_FIRST);
    request.__set_maxRows(10000);
    request.__set_maxBytes(314572800);
    request.__set_startRowOffset(20000);
    RawBytes full;
    // FETCH_FIRST has the wire number 4.
    head(full, 4, 10000);
    full.Field(T_I64, 1281);
    full->writeI64(314572800);
    full.Field(T_I64, 1282);
    full->writeI64(20000);
    full.Stop();
    EXPECT_SAME_BYTES(full.Bytes(), Encode(request));
}

// Starts with the smallest row set, whose empty row list is still written, and then fills nearly
// every field at once to check order and nesting.
TEST(TCLIServiceWrite, RowSetWritesRequiredFieldsThenEachSetFieldInIdOrder)
{
    cli::TRowSet rowSet;
    rowSet.startRowOffset = 42;
    RawBytes minimal;
    minimal.Field(T_I64, 1);
    minimal->writeI64(42);
    minimal.Field(T_LIST, 2);
    minimal->writeListBegin(T_STRUCT, 0);
    minimal.Stop();
    EXPECT_SAME_BYTES(minimal.Bytes(), Encode(rowSet));

    // Set in reverse id order: the encoding still follows the ids.
    cli::TSparkArrowResultLink link;
    link.fileLink = "https://files.example/1";
    link.expiryTime = 1700000000000;
    link.startRowOffset = 42;
    link.rowCount = 2;
    link.bytesNum = 512;
    rowSet.__set_resultLinks({link});
    cli::TSparkArrowBatch batch;
    // The length is given because the first byte is zero; without it the string would end there
    // and the batch would be empty.
    batch.batch = std::string("\x00\xFF", 2);
    batch.rowCount = 2;
    rowSet.__set_arrowBatches({batch});
    rowSet.__set_columnCount(1);
    rowSet.__set_binaryColumns(std::string("\x10", 1));
    cli::TI32Column ints;
    ints.values = {5, 0};
    ints.nulls = std::string("\x02", 1);
    cli::TColumn column;
    column.__set_i32Val(ints);
    rowSet.__set_columns({column});
    cli::TStringValue text;
    text.__set_value("x");
    cli::TColumnValue cell;
    cell.__set_stringVal(text);
    cli::TRow row;
    row.colVals = {cell};
    // Rows is a required field and has no flag to raise, so assigning it is enough.
    rowSet.rows = {row};

    RawBytes full;
    full.Field(T_I64, 1);
    full->writeI64(42);
    full.Field(T_LIST, 2);
    full->writeListBegin(T_STRUCT, 1);
    full.Field(T_LIST, 1);                 // TRow.colVals
    full->writeListBegin(T_STRUCT, 1);
    full.Field(T_STRUCT, 7);               // TColumnValue.stringVal
    full.Field(T_STRING, 1);               // TStringValue.value
    full->writeString("x");
    // Ends the string value, then the cell, then the row. Only after these does field 3 belong to
    // the row set again.
    full.Stop();
    full.Stop();
    full.Stop();
    full.Field(T_LIST, 3);
    full->writeListBegin(T_STRUCT, 1);
    full.Field(T_STRUCT, 4);               // TColumn.i32Val
    full.Field(T_LIST, 1);
    full->writeListBegin(T_I32, 2);
    full->writeI32(5);
    full->writeI32(0);
    full.Field(T_STRING, 2);
    full->writeBinary(std::string("\x02", 1));
    // One Stop for the i32 column and one for the TColumn around it.
    full.Stop();
    full.Stop();
    full.Field(T_STRING, 4);
    full->writeBinary(std::string("\x10", 1));
    full.Field(T_I32, 5);
    full->writeI32(1);
    full.Field(T_LIST, 1281);
    full->writeListBegin(T_STRUCT, 1);
    full.Field(T_STRING, 1);
    full->writeBinary(std::string("\x00\xFF", 2));
    full.Field(T_I64, 2);
    full->writeI64(2);
    full.Stop();
    full.Field(T_LIST, 1282);
    full->writeListBegin(T_STRUCT, 1);
    full.Field(T_STRING, 1);
    full->writeString("https://files.example/1");
    full.Field(T_I64, 2);
    full->writeI64(1700000000000);
    full.Field(T_I64, 3);
    full->writeI64(42);
    full.Field(T_I64, 4);
    full->writeI64(2);
    full.Field(T_I64, 5);
    full->writeI64(512);
    // Ends the link; the last Stop ends the row set.
    full.Stop();
    full.Stop();
    EXPECT_SAME_BYTES(full.Bytes(), Encode(rowSet));
}

// The version is optional, so it counts in two ways: it is sent only when set, and two handles
// that differ only in having it are not equal.
TEST(TCLIServiceWrite, SessionHandleCarriesTheServerVersionOnlyWhenSetAndComparesIt)
{
    cli::TSessionHandle without = SessionHandle();
    RawBytes plain;
    RawSessionHandle(plain);
    EXPECT_SAME_BYTES(plain.Bytes(), Encode(without));

    cli::TSessionHandle with = SessionHandle();
    with.__set_serverProtocolVersion(cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9);
    RawBytes extended;
    extended.Field(T_STRUCT, 1);
    extended.HandleIdentifier(std::string("\x01\x02\x03\x04", 4), std::string("\xAA\xBB", 2));
    extended.Field(T_I32, 3329);
    extended->writeI32(0xA509);
    extended.Stop();
    EXPECT_SAME_BYTES(extended.Bytes(), Encode(with));

    EXPECT_FALSE(with == without);
    EXPECT_TRUE(with != without);
    cli::TSessionHandle same = with;
    EXPECT_TRUE(same == with);
    // The flag came along with the copy, so both handles have a version and only its value
    // differs.
    same.serverProtocolVersion = cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8;
    EXPECT_FALSE(same == with);
    // Starts again from the handle without a version, so that the last byte of the secret, BC
    // against BB, is the only difference.
    same = without;
    same.sessionId.secret = std::string("\xAA\xBC", 2);
    EXPECT_FALSE(same == without) << "identifiers compare byte for byte";
}

// Both types carry the same map under field 1, and the wire holds no struct names, so one expected
// encoding serves for both.
TEST(TCLIServiceWrite, StructAndUnionTypeEntriesShareTheirEncoding)
{
    cli::TStructTypeEntry structEntry;
    structEntry.nameToTypePtr = {{"b", 2}, {"a", 1}};
    cli::TUnionTypeEntry unionEntry;
    unionEntry.nameToTypePtr = structEntry.nameToTypePtr;

    RawBytes expected;
    expected.Field(T_MAP, 1);
    expected->writeMapBegin(T_STRING, T_I32, 2);
    expected->writeString("a");
    expected->writeI32(1);
    expected->writeString("b");
    expected->writeI32(2);
    expected.Stop();
    EXPECT_SAME_BYTES(expected.Bytes(), Encode(structEntry));
    EXPECT_SAME_BYTES(expected.Bytes(), Encode(unionEntry));
}
