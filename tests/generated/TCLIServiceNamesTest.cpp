// Enumeration names, constants and the printed form of messages.
#include "WireTestSupport.h"

#include "generated/TCLIService_constants.h"

#include <sstream>

using namespace WireTest;
namespace cli = apache::hive::service::cli::thrift;

namespace
{
    // Calls printTo directly, so the tests see the message's own text without going through the
    // stream operator.
    template <typename T>
    std::string Printed(const T& in_message)
    {
        std::ostringstream out;
        in_message.printTo(out);
        return out.str();
    }
}

TEST(TCLIServiceNames, EnumerationsPrintTheirNameOrTheirNumber)
{
    using V = cli::TProtocolVersion;
    // 0xA509 is the last named Spark version. The next number, 0xA50A, has no name and prints in
    // decimal: 42250. The casts are needed to build values that have no enumerator.
    EXPECT_EQ("SPARK_CLI_SERVICE_PROTOCOL_V9", cli::to_string(static_cast<V::type>(0xA509)));
    EXPECT_EQ("42250", cli::to_string(static_cast<V::type>(0xA50A)));
    EXPECT_EQ("HIVE_CLI_SERVICE_PROTOCOL_V11", cli::to_string(V::HIVE_CLI_SERVICE_PROTOCOL_V11));
    // The expected text keeps the enumerator's spelling exactly, since the printed name must equal
    // it.
    EXPECT_EQ("UKNOWN_STATE", cli::to_string(static_cast<cli::TOperationState::type>(6)));
    EXPECT_EQ("CLI_ODBC_KEYWORDS", cli::to_string(static_cast<cli::TGetInfoType::type>(10006)));
    EXPECT_EQ("URL_BASED_SET", cli::to_string(cli::TSparkRowSetFormat::URL_BASED_SET));

    std::ostringstream streamed;
    // The stream operator follows the same rule: 23 is one past the last type id, 22, so the
    // number is printed.
    streamed << cli::TOperationType::GET_FUNCTIONS << ' ' << static_cast<cli::TTypeId::type>(23);
    EXPECT_EQ("GET_FUNCTIONS 23", streamed.str());
}

TEST(TCLIServiceNames, NameMapsHoldEveryValueOfTheirTables)
{
    // The sizes catch an entry added or lost anywhere in a table; the lookups below then check
    // single numbers. at() throws for a missing key, which fails the test as well.
    EXPECT_EQ(20u, cli::_TProtocolVersion_VALUES_TO_NAMES.size());
    EXPECT_EQ(23u, cli::_TTypeId_VALUES_TO_NAMES.size());
    EXPECT_EQ(4u, cli::_TSparkRowSetFormat_VALUES_TO_NAMES.size());
    EXPECT_EQ(5u, cli::_TStatusCode_VALUES_TO_NAMES.size());
    EXPECT_EQ(9u, cli::_TOperationState_VALUES_TO_NAMES.size());
    EXPECT_EQ(9u, cli::_TOperationType_VALUES_TO_NAMES.size());
    EXPECT_EQ(48u, cli::_TGetInfoType_VALUES_TO_NAMES.size());
    EXPECT_EQ(3u, cli::_TJobExecutionStatus_VALUES_TO_NAMES.size());
    EXPECT_EQ(6u, cli::_TFetchOrientation_VALUES_TO_NAMES.size());

    // Spot checks where the numbering is not contiguous.
    EXPECT_STREQ("HIVE_CLI_SERVICE_PROTOCOL_V11", cli::_TProtocolVersion_VALUES_TO_NAMES.at(10));
    // The Hive versions are numbered one below their names, so V11 is 10, while the Spark versions
    // count from 0xA501 for V1.
    EXPECT_STREQ("SPARK_CLI_SERVICE_PROTOCOL_V1", cli::_TProtocolVersion_VALUES_TO_NAMES.at(0xA501));
    EXPECT_STREQ("CLI_MAX_CATALOG_NAME_LEN", cli::_TGetInfoType_VALUES_TO_NAMES.at(34));
    EXPECT_STREQ("CLI_OJ_CAPABILITIES", cli::_TGetInfoType_VALUES_TO_NAMES.at(115));
    EXPECT_STREQ("CLI_XOPEN_CLI_YEAR", cli::_TGetInfoType_VALUES_TO_NAMES.at(10000));
    EXPECT_STREQ("TIMESTAMPLOCALTZ_TYPE", cli::_TTypeId_VALUES_TO_NAMES.at(22));
    EXPECT_STREQ("TIMEDOUT_STATE", cli::_TOperationState_VALUES_TO_NAMES.at(8));
}

TEST(TCLIServiceNames, TypeNamesCoverEveryTypeButUserDefined)
{
    const auto& names = cli::g_TCLIService_constants.TYPE_NAMES;
    // One fewer than the 23 type ids, the user-defined type being the one without a name here.
    EXPECT_EQ(22u, names.size());
    EXPECT_EQ(0u, names.count(cli::TTypeId::USER_DEFINED_TYPE));
    EXPECT_EQ("UNIONTYPE", names.at(cli::TTypeId::UNION_TYPE));
    EXPECT_EQ("TIMESTAMP WITH LOCAL TIME ZONE", names.at(cli::TTypeId::TIMESTAMPLOCALTZ_TYPE));
    EXPECT_EQ("INTERVAL_DAY_TIME", names.at(cli::TTypeId::INTERVAL_DAY_TIME_TYPE));
    EXPECT_EQ("BOOLEAN", names.at(cli::TTypeId::BOOLEAN_TYPE));
    EXPECT_EQ("NULL", names.at(cli::TTypeId::NULL_TYPE));
}

TEST(TCLIServiceNames, TypeGroups)
{
    const auto& constants = cli::g_TCLIService_constants;
    EXPECT_EQ(18u, constants.PRIMITIVE_TYPES.size());
    // Walks all 23 type ids. Those from 10 to 14 are complex and the other 18 primitive, so each
    // id belongs to exactly one of the two sets. Collections are a subset of the complex types: 10
    // and 11 are in both sets, while 12 to 14 are complex only.
    for (int id = 0; id <= 22; ++id)
    {
        const auto type = static_cast<cli::TTypeId::type>(id);
        const bool complex = id >= 10 && id <= 14;
        EXPECT_EQ(!complex, constants.PRIMITIVE_TYPES.count(type) == 1) << id;
        EXPECT_EQ(complex, constants.COMPLEX_TYPES.count(type) == 1) << id;
        EXPECT_EQ(id == 10 || id == 11, constants.COLLECTION_TYPES.count(type) == 1) << id;
    }
    // The loop knows types by number only; these checks tie some names to their groups.
    EXPECT_EQ(1u, constants.PRIMITIVE_TYPES.count(cli::TTypeId::NULL_TYPE));
    EXPECT_EQ(1u, constants.PRIMITIVE_TYPES.count(cli::TTypeId::INTERVAL_YEAR_MONTH_TYPE));
    EXPECT_EQ(0u, constants.PRIMITIVE_TYPES.count(cli::TTypeId::USER_DEFINED_TYPE));
}

TEST(TCLIServiceNames, QualifierKeysAreExact)
{
    const auto& constants = cli::g_TCLIService_constants;
    EXPECT_EQ("characterMaximumLength", constants.CHARACTER_MAXIMUM_LENGTH);
    EXPECT_EQ("precision", constants.PRECISION);
    EXPECT_EQ("scale", constants.SCALE);

    cli::TTypeQualifierValue precision;
    precision.__set_i32Value(38);
    cli::TTypeQualifiers qualifiers;
    // Keys compare by exact case, so an entry stored as "Precision" is not found under the
    // constant "precision". The entry stored through the SCALE constant is found.
    qualifiers.qualifiers["Precision"] = precision;
    qualifiers.qualifiers[constants.SCALE] = precision;
    EXPECT_EQ(0u, qualifiers.qualifiers.count(constants.PRECISION));
    EXPECT_EQ(1u, qualifiers.qualifiers.count(constants.SCALE));
}

TEST(TCLIServicePrint, PasswordIsMaskedWhenSetAndNullOtherwise)
{
    cli::TOpenSessionReq request;
    // An optional field that was never set prints as <null>, the password included, so the text
    // tells an absent password from a masked one. The protocol version has a default and prints by
    // name.
    EXPECT_EQ("TOpenSessionReq(client_protocol=HIVE_CLI_SERVICE_PROTOCOL_V8, username=<null>, password=<null>, "
              "configuration=<null>, getInfos=<null>, client_protocol_i64=<null>, connectionProperties=<null>, "
              "initialNamespace=<null>, canUseMultipleCatalogs=<null>)",
              Printed(request));

    request.__set_username("alice");
    request.__set_password("hunter2");
    const std::string printed = Printed(request);
    // Matches the two neighbouring fields together, so the mask is known to stand in the
    // password's place; the next check makes sure the text itself appears nowhere.
    EXPECT_NE(std::string::npos, printed.find("username=alice, password=*****, ")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("hunter2")) << printed;

    // The stream operator goes through the same printTo.
    std::ostringstream streamed;
    streamed << request;
    EXPECT_EQ(printed, streamed.str());
}

TEST(TCLIServicePrint, HandleSecretsAreMaskedWhereverAHandleIsNested)
{
    cli::THandleIdentifier identifier;
    identifier.guid = "guid-bytes";
    identifier.secret = "secret-bytes";
    // The guid stays readable, so printed handles can still be told apart.
    EXPECT_EQ("THandleIdentifier(guid=guid-bytes, secret=*****)", Printed(identifier));

    cli::TExecuteStatementReq execute;
    execute.sessionHandle.sessionId = identifier;
    execute.statement = "SELECT 1";
    cli::TFetchResultsReq fetch;
    fetch.operationHandle.operationId = identifier;
    cli::TCloseOperationReq close;
    close.operationHandle.operationId = identifier;
    // The same identifier sits two levels down in each request, once in a session handle and twice
    // in an operation handle. Finding the mask as well as missing the secret shows that the field
    // was printed and not just left out.
    for (const std::string& printed : {Printed(execute), Printed(fetch), Printed(close)})
    {
        EXPECT_EQ(std::string::npos, printed.find("secret-bytes")) << printed;
        EXPECT_NE(std::string::npos, printed.find("secret=*****")) << printed;
        EXPECT_NE(std::string::npos, printed.find("guid=guid-bytes")) << printed;
    }
}

TEST(TCLIServicePrint, FieldsPrintInDeclarationOrder)
{
    cli::TFetchResultsReq fetch;
    fetch.__set_maxBytes(100);
    // Nested handles print in full even when empty, and an empty secret is masked like any other.
    // Booleans print as 0, and of the optional fields only maxBytes was set.
    EXPECT_EQ("TFetchResultsReq(operationHandle=TOperationHandle(operationId=THandleIdentifier(guid=, secret=*****), "
              "operationType=EXECUTE_STATEMENT, hasResultSet=0, modifiedRowCount=<null>), orientation=FETCH_NEXT, "
              "maxRows=0, maxBytes=100, startRowOffset=<null>, fetchType=0)",
              Printed(fetch));

    cli::TExecuteStatementReq execute;
    const std::string printed = Printed(execute);
    const auto runAsync = printed.find("runAsync=0");
    const auto direct = printed.find("getDirectResults=<null>");
    const auto timeout = printed.find("queryTimeout=0");
    // find() returns npos, the largest value, for a text it does not find. A missing
    // getDirectResults would therefore pass the first comparison below, so its presence is
    // required beforehand.
    ASSERT_NE(std::string::npos, direct) << printed;
    EXPECT_LT(runAsync, direct) << printed;
    EXPECT_LT(direct, timeout) << printed;
}
