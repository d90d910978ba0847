#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvo::SQLEngine
{
    /// How the result type of a built-in scalar function is decided.
    enum class AEScalarFnResultRule : std::uint8_t
    {
        NumericOfArgument,   // ABS, ROUND, BROUND, TRUNCATE: the argument's numeric type, else DOUBLE; CEILING, FLOOR: BIGINT but of a DECIMAL
        CharacterOfArgument, // LTRIM, RTRIM, TRIM, UCASE, LEFT, RIGHT, SUBSTRING: the first argument's character type
        LowerCase,           // LCASE, LOWER: the first argument's type at its display size
        Repeat,              // 4096, or 2147483647 past 4096
        Concat,              // summed lengths, clamped
        Insert,              // string and replacement lengths summed, clamped
        Replace,             // 4096, or 2147483647 past 4096
        Char,                // CHAR(1)
        WideName,            // WVARCHAR of a fixed length (SPACE, DAYNAME, MONTHNAME, USER)
        Database,            // WVARCHAR of the catalog-name length
        Null,                // WCHAR(1)
        Integer,
        BigInt,
        Double,
        Date,
        Time,
        Timestamp,
        TimeWithPrecision,      // CURRENT_TIME(p)
        TimestampWithPrecision, // CURRENT_TIMESTAMP(p)
        Common,                 // IFNULL: the common type of both arguments, as COALESCE
        Mod,                    // the common numeric type of both arguments
        Extract,                // NUMERIC for SECOND, else INTEGER
        TimestampAdd,
        Cast,                   // named by an argument
        ServerText,             // the server's STRING: DATE_FORMAT, SOUNDEX, HEX
        ServerBytes,            // the server's BINARY: UNHEX
        IntegralQuotient,       // DIV: BIGINT, of integers (text read as one) or of decimals
    };

    /// The types an argument position accepts: an argument passes when the data engine
    /// converts its type to one type of the class.
    enum class AEScalarFnArgClass : std::int8_t
    {
        None = -1,
        Character = 0,
        ExactNumeric = 1,
        ApproximateNumeric = 2,
        Integer = 3,
        Date = 4,
        Time = 5,
        DateTime = 6,
        Interval = 7,
        SmallExact = 8,
        Any = 9,
        /// POWER's exponent: approximate numeric when the engine asks for double exponents,
        /// else integer.
        PowerExponent = 10,
    };

    /// How a literal argument is read before the function runs.
    enum class AEScalarFnLiteralCheck : std::uint8_t
    {
        None,
        Integer,     // every literal argument as a 32-bit integer
        Double,      // every literal argument as a double
        Timestamp,   // every literal argument as a timestamp
        IntegerSecond, // REPEAT: the count only
        DoubleThenInteger, // ROUND, BROUND, TRUNCATE: the value as a double, the digits as an integer
        BothLiterals,      // ATAN2, POWER: only when every argument is a literal
        Special,           // EXTRACT, TIMESTAMPADD, TIMESTAMPDIFF, IFNULL, CAST, CONVERT
    };

    /// The domain a literal argument must lie in.
    enum class AEScalarFnDomain : std::uint8_t
    {
        None,           // outside their domains the server answers NaN, an infinity or NULL
        NonZeroDivisor, // MOD: the server refuses a remainder by zero
    };
}

// The built-in scalar functions, one row each, in id order: every reader of a function (the
// builder's lookup, checks and result types, the engine's message names, the AE tree's XML
// log, the executor's factory) expands this list, so a function exists whole or not at all.
//
// Columns: id; the enumerator code names it by (SE_FN_...); the name the lookup
// matches; the suffix that tells variants of one name apart in messages and the log ("2" makes
// "LOCATE2"); the fewest and most arguments; the result rule (AEScalarFnResultRule); the
// argument classes; the literal check (AEScalarFnLiteralCheck); the domain (AEScalarFnDomain);
// where the name plus suffix is shown (AEScalarFnLabelUse); the executor's factory entry, read
// only by the factory, which defines the ET_FN_* forms; last, the function's bit in SQLGetInfo's
// function masks, read only by the driver's answer to them, which defines the GI* forms:
//   ET_FN_NEW(C)       C over the expected argument types and the arguments
//   ET_FN_TEXT(C)      the same, after checking that the result type is character data
//   ET_FN_TEXT_ARG(C)  the same, after checking that the first argument type is character data
//   ET_FN_NUMERIC(C)   C<T> for the numeric C++ type T of the result type
//   ET_FN_BY(F)        the factory's own function F
//   GI(K, B)           the bit SQL_FN_K_B of the K mask (STR, NUM, TD, SYS or CVT)
//   GI2(K, B, C)       the bits SQL_FN_K_B and SQL_FN_K_C (the grammar reads POSITION as LOCATE)
//   GI0                no bit: the function is none of ODBC's
// A name that appears on two rows is overloaded by argument count.
// The server's own functions follow ODBC's (SUBSTR, NVL, DATE_FORMAT, HEX, UNHEX), and the server's forms
// of ODBC names whose meaning differs (LENGTH keeps trailing blanks, LOCATE's start and empty
// text, CHAR, REPEAT, SOUNDEX and SIGN): a lookup by name finds ODBC's row first, which an
// escape ({fn ...}) keeps; the builder takes the server's form of a bare name
// (AEServerFormOfBareName). Both rows run one executor, as the server answers (an escape
// reaches the server by the same name), but for LENGTH, whose escape the server's text spells
// out without trailing spaces; they differ in the text written for older servers.
// clang-format off
#define AE_SCALAR_FN_ROWS(X) \
    X(0,  ASCII,              "ASCII",             "",  1, 1, Integer,                A(Ch),          None,              None,           MessagesOnly, ET_FN_TEXT_ARG(ETAsciiFn),           GI(STR, ASCII)) \
    X(1,  CHAR,               "CHAR",              "",  1, 1, Char,                   A(In),          Integer,           None,           MessagesOnly, ET_FN_NEW(ETCharFn),                 GI(STR, CHAR)) \
    X(2,  CONCAT,             "CONCAT",            "",  2, 2, Concat,                 A(Ch, Ch),      None,              None,           Everywhere,   ET_FN_NEW(ETConcatFn),               GI(STR, CONCAT)) \
    X(3,  INSERT,             "INSERT",            "",  4, 4, Insert,                 A(Ch, Se, Se, Ch), None,           None,           Everywhere,   ET_FN_NEW(ETInsertFn),               GI(STR, INSERT)) \
    X(4,  LCASE,              "LCASE",             "",  1, 1, LowerCase,              A(Ch),          None,              None,           Everywhere,   ET_FN_TEXT(ETLCaseFn),               GI(STR, LCASE)) \
    X(5,  LEFT,               "LEFT",              "",  2, 2, CharacterOfArgument,    A(Ch, Se),      None,              None,           Everywhere,   ET_FN_TEXT(ETLeftFn),                GI(STR, LEFT)) \
    X(6,  LENGTH,             "LENGTH",            "",  1, 1, Integer,                A(Ch),          None,              None,           Everywhere,   ET_FN_NEW(ETLengthFn),               GI(STR, LENGTH)) \
    X(7,  LOCATE,             "LOCATE",            "2", 2, 2, Integer,                A(Ch, Ch),      None,              None,           Everywhere,   ET_FN_TEXT_ARG(ETLocate2Fn),         GI2(STR, LOCATE_2, POSITION)) \
    X(8,  LOCATE3,            "LOCATE",            "3", 3, 3, Integer,                A(Ch, Ch, Se),  None,              None,           Everywhere,   ET_FN_TEXT_ARG(ETLocate3Fn),         GI(STR, LOCATE)) \
    X(9,  LTRIM,              "LTRIM",             "",  1, 1, CharacterOfArgument,    A(Ch),          None,              None,           Everywhere,   ET_FN_TEXT(ETLTrimFn),               GI(STR, LTRIM)) \
    X(10, REPEAT,             "REPEAT",            "",  2, 2, Repeat,                 A(Ch, In),      IntegerSecond,     None,           MessagesOnly, ET_FN_NEW(ETRepeatFn),               GI(STR, REPEAT)) \
    X(11, REPLACE,            "REPLACE",           "",  3, 3, Replace,                A(Ch, Ch, Ch),  None,              None,           Everywhere,   ET_FN_TEXT(ETReplaceFn),             GI(STR, REPLACE)) \
    X(12, RIGHT,              "RIGHT",             "",  2, 2, CharacterOfArgument,    A(Ch, Se),      None,              None,           Everywhere,   ET_FN_TEXT(ETRightFn),               GI(STR, RIGHT)) \
    X(13, RTRIM,              "RTRIM",             "",  1, 1, CharacterOfArgument,    A(Ch),          None,              None,           Everywhere,   ET_FN_TEXT(ETRTrimFn),               GI(STR, RTRIM)) \
    X(14, SOUNDEX,            "SOUNDEX",           "",  1, 1, ServerText,             A(Ch),          None,              None,           MessagesOnly, ET_FN_TEXT_ARG(ETSoundExFn),         GI(STR, SOUNDEX)) \
    X(15, SPACE,              "SPACE",             "",  1, 1, WideName,               A(Se),          Integer,           None,           Everywhere,   ET_FN_BY(MakeSpace),                 GI(STR, SPACE)) \
    X(16, SUBSTRING,          "SUBSTRING",         "3", 3, 3, CharacterOfArgument,    A(Ch, Se, Se),  None,              None,           Everywhere,   ET_FN_TEXT(ETSubstring3Fn),          GI(STR, SUBSTRING)) \
    X(17, SUBSTRING2,         "SUBSTRING",         "2", 2, 2, CharacterOfArgument,    A(Ch, Se),      None,              None,           Everywhere,   ET_FN_TEXT(ETSubstring2Fn),          GI(STR, SUBSTRING)) \
    X(18, UCASE,              "UCASE",             "",  1, 1, CharacterOfArgument,    A(Ch),          None,              None,           Everywhere,   ET_FN_TEXT(ETUCaseFn),               GI(STR, UCASE)) \
    X(19, CURDATE,            "CURDATE",           "",  0, 0, Date,                   NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeCurDate),               GI(TD, CURDATE)) \
    X(20, CURTIME,            "CURTIME",           "",  0, 0, Time,                   NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeCurTime),               GI(TD, CURTIME)) \
    X(21, CURRENT_DATE,       "CURRENT_DATE",      "",  0, 0, Date,                   NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeCurDate),               GI(TD, CURRENT_DATE)) \
    X(22, CURRENT_TIME,       "CURRENT_TIME",      "",  0, 0, Time,                   NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeCurTime),               GI(TD, CURRENT_TIME)) \
    X(23, CURRENT_TIME1,      "CURRENT_TIME",      "1", 1, 1, TimeWithPrecision,      A(Se),          Integer,           None,           MessagesOnly, ET_FN_BY(MakeCurTimeWithPrecision),  GI(TD, CURRENT_TIME)) \
    X(24, CURRENT_TIMESTAMP,  "CURRENT_TIMESTAMP", "",  0, 0, Timestamp,              NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeCurTimestamp),          GI(TD, CURRENT_TIMESTAMP)) \
    X(25, CURRENT_TIMESTAMP1, "CURRENT_TIMESTAMP", "1", 1, 1, TimestampWithPrecision, A(Se),          Integer,           None,           Everywhere,   ET_FN_BY(MakeCurTimestampWithPrecision), GI(TD, CURRENT_TIMESTAMP)) \
    X(26, DAYNAME,            "DAYNAME",           "",  1, 1, WideName,               A(Da),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETDayNameFn),              GI(TD, DAYNAME)) \
    X(27, DAYOFMONTH,         "DAYOFMONTH",        "",  1, 1, Integer,                A(Da),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETDayOfMonthFn),           GI(TD, DAYOFMONTH)) \
    X(28, DAYOFWEEK,          "DAYOFWEEK",         "",  1, 1, Integer,                A(Da),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETDayOfWeekFn),            GI(TD, DAYOFWEEK)) \
    X(29, DAYOFYEAR,          "DAYOFYEAR",         "",  1, 1, Integer,                A(Da),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETDayOfYearFn),            GI(TD, DAYOFYEAR)) \
    X(30, EXTRACT,            "EXTRACT",           "",  2, 2, Extract,                NO_ARGS,        Special,           None,           Nowhere,      ET_FN_BY(MakeExtract),               GI(TD, EXTRACT)) \
    X(31, HOUR,               "HOUR",              "",  1, 1, Integer,                A(Ti),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETHourFn),                 GI(TD, HOUR)) \
    X(32, MINUTE,             "MINUTE",            "",  1, 1, Integer,                A(Ti),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETMinuteFn),               GI(TD, MINUTE)) \
    X(33, MONTH,              "MONTH",             "",  1, 1, Integer,                A(Da),          None,              None,           Everywhere,   ET_FN_NEW(ETMonthFn),                GI(TD, MONTH)) \
    X(34, MONTHNAME,          "MONTHNAME",         "",  1, 1, WideName,               A(Da),          None,              None,           Everywhere,   ET_FN_NEW(ETMonthNameFn),            GI(TD, MONTHNAME)) \
    X(35, NOW,                "NOW",               "",  0, 0, Timestamp,              NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeNow),                   GI(TD, NOW)) \
    X(36, QUARTER,            "QUARTER",           "",  1, 1, Integer,                A(Da),          None,              None,           Everywhere,   ET_FN_NEW(ETQuarterFn),              GI(TD, QUARTER)) \
    X(37, SECOND,             "SECOND",            "",  1, 1, Integer,                A(Ti),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETSecondFn),               GI(TD, SECOND)) \
    X(38, TIMESTAMPADD,       "TIMESTAMPADD",      "",  3, 3, TimestampAdd,           NO_ARGS,        Special,           None,           Everywhere,   ET_FN_NEW(ETTimestampAddFn),         GI(TD, TIMESTAMPADD)) \
    X(39, TIMESTAMPDIFF,      "TIMESTAMPDIFF",     "",  3, 3, BigInt,                 NO_ARGS,        Special,           None,           Everywhere,   ET_FN_NEW(ETTimestampDiffFn),        GI(TD, TIMESTAMPDIFF)) \
    X(40, WEEK,               "WEEK",              "",  1, 1, Integer,                A(Da),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETWeekFn),                 GI(TD, WEEK)) \
    X(41, WEEK_ISO,           "WEEK_ISO",          "",  1, 1, Integer,                A(Da),          Timestamp,         None,           Everywhere,   ET_FN_NEW(ETWeekIsoFn),              GI0) \
    X(42, YEAR,               "YEAR",              "",  1, 1, Integer,                A(Da),          None,              None,           Everywhere,   ET_FN_NEW(ETYearFn),                 GI(TD, YEAR)) \
    X(43, ABS,                "ABS",               "",  1, 1, NumericOfArgument,      A(Ex),          Double,            None,           Everywhere,   ET_FN_NUMERIC(ETAbsFn),              GI(NUM, ABS)) \
    X(44, ACOS,               "ACOS",              "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETACosFn),                 GI(NUM, ACOS)) \
    X(45, ASIN,               "ASIN",              "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETASinFn),                 GI(NUM, ASIN)) \
    X(46, ATAN,               "ATAN",              "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETATanFn),                 GI(NUM, ATAN)) \
    X(47, ATAN2,              "ATAN2",             "",  2, 2, Double,                 A(Ap, Ap),      BothLiterals,      None,           Everywhere,   ET_FN_NEW(ETATan2Fn),                GI(NUM, ATAN2)) \
    X(48, CEILING,            "CEILING",           "",  1, 1, NumericOfArgument,      A(Ex),          Double,            None,           Everywhere,   ET_FN_BY(MakeCeiling),               GI(NUM, CEILING)) \
    X(49, COS,                "COS",               "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETCosFn),                  GI(NUM, COS)) \
    X(50, COT,                "COT",               "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETCotFn),                  GI(NUM, COT)) \
    X(51, DEGREES,            "DEGREES",           "",  1, 1, Double,                 A(Ex),          Double,            None,           Everywhere,   ET_FN_NEW(ETDegreesFn),              GI(NUM, DEGREES)) \
    X(52, EXP,                "EXP",               "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETExpFn),                  GI(NUM, EXP)) \
    X(53, FLOOR,              "FLOOR",             "",  1, 1, NumericOfArgument,      A(Ex),          Double,            None,           Everywhere,   ET_FN_BY(MakeFloor),                 GI(NUM, FLOOR)) \
    X(54, LOG,                "LOG",               "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETLogFn),                  GI(NUM, LOG)) \
    X(55, LOG10,              "LOG10",             "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETLog10Fn),                GI(NUM, LOG10)) \
    X(56, MOD,                "MOD",               "",  2, 2, Mod,                    A(Ex, Ex),      Double,            NonZeroDivisor, Everywhere,   ET_FN_NUMERIC(ETModFn),              GI(NUM, MOD)) \
    X(57, PI,                 "PI",                "",  0, 0, Double,                 NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakePi),                    GI(NUM, PI)) \
    X(58, POWER,              "POWER",             "",  2, 2, Double,                 A(Ex, Pw),      BothLiterals,      None,           Everywhere,   ET_FN_BY(MakePower),                 GI(NUM, POWER)) \
    X(59, RADIANS,            "RADIANS",           "",  1, 1, Double,                 A(Ex),          Double,            None,           Everywhere,   ET_FN_NEW(ETRadiansFn),              GI(NUM, RADIANS)) \
    X(60, RAND,               "RAND",              "0", 0, 0, Double,                 NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeRand),                  GI(NUM, RAND)) \
    X(61, RAND1,              "RAND",              "1", 1, 1, Double,                 A(In),          Integer,           None,           Everywhere,   ET_FN_BY(MakeRandWithSeed),          GI(NUM, RAND)) \
    X(62, ROUND,              "ROUND",             "",  2, 2, NumericOfArgument,      A(Ex, In),      DoubleThenInteger, None,           Everywhere,   ET_FN_NUMERIC(ETRoundFn),            GI(NUM, ROUND)) \
    X(63, SIGN,               "SIGN",              "",  1, 1, Double,                 A(Ex),          Double,            None,           Everywhere,   ET_FN_NEW(ETSignFn),                 GI(NUM, SIGN)) \
    X(64, SIN,                "SIN",               "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETSinFn),                  GI(NUM, SIN)) \
    X(65, SQRT,               "SQRT",              "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETSqrtFn),                 GI(NUM, SQRT)) \
    X(66, TAN,                "TAN",               "",  1, 1, Double,                 A(Ap),          Double,            None,           Everywhere,   ET_FN_NEW(ETTanFn),                  GI(NUM, TAN)) \
    X(67, TRUNCATE,           "TRUNCATE",          "",  2, 2, NumericOfArgument,      A(Ex, In),      DoubleThenInteger, None,           Everywhere,   ET_FN_BY(MakeTruncate),              GI(NUM, TRUNCATE)) \
    X(68, DATABASE,           "DATABASE",          "",  0, 0, Database,               NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeDatabase),              GI(SYS, DBNAME)) \
    X(69, IFNULL,             "IFNULL",            "",  2, 2, Common,                 NO_ARGS,        Special,           None,           Everywhere,   ET_FN_BY(MakeIfNull),                GI(SYS, IFNULL)) \
    X(70, NULL,               "NULL",              "",  0, 0, Null,                   NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeNull),                  GI0) \
    X(71, USER,               "USER",              "",  0, 0, WideName,               NO_ARGS,        None,              None,           Everywhere,   ET_FN_BY(MakeUser),                  GI(SYS, USERNAME)) \
    X(72, CONVERT,            "CONVERT",           "",  2, 4, Cast,                   NO_ARGS,        Special,           None,           Everywhere,   ET_FN_BY(RefuseConversion),          GI(CVT, CONVERT)) \
    X(73, CAST,               "CAST",              "",  2, 4, Cast,                   NO_ARGS,        Special,           None,           MessagesOnly, ET_FN_BY(RefuseConversion),          GI(CVT, CAST)) \
    X(74, LOWER,              "LOWER",             "",  1, 1, LowerCase,              A(Ch),          None,              None,           MessagesOnly, ET_FN_TEXT(ETLCaseFn),               GI0) \
    X(75, UPPER,              "UPPER",             "",  1, 1, CharacterOfArgument,    A(Ch),          None,              None,           MessagesOnly, ET_FN_TEXT(ETUCaseFn),               GI0) \
    X(76, TRIM,               "TRIM",              "",  1, 1, CharacterOfArgument,    A(Ch),          None,              None,           MessagesOnly, ET_FN_TEXT(ETTrimFn),                GI0) \
    X(77, SUBSTR,             "SUBSTR",            "2", 2, 2, CharacterOfArgument,    A(Ch, Se),      None,              None,           MessagesOnly, ET_FN_TEXT(ETSubstring2Fn),          GI0) \
    X(78, SUBSTR3,            "SUBSTR",            "3", 3, 3, CharacterOfArgument,    A(Ch, Se, Se),  None,              None,           MessagesOnly, ET_FN_TEXT(ETSubstring3Fn),          GI0) \
    X(79, NVL,                "NVL",               "",  2, 2, Common,                 NO_ARGS,        Special,           None,           MessagesOnly, ET_FN_BY(MakeIfNull),                GI0) \
    X(80, DATE_FORMAT,        "DATE_FORMAT",       "",  2, 2, ServerText,             A(Da, Ch),      None,              None,           MessagesOnly, ET_FN_NEW(ETDateFormatFn),           GI0) \
    X(81, SERVER_LENGTH,      "LENGTH",            "",  1, 1, Integer,                A(Ch),          None,              None,           MessagesOnly, ET_FN_BY(MakeLengthOfBareName),      GI0) \
    X(82, SERVER_LOCATE,      "LOCATE",            "2", 2, 2, Integer,                A(Ch, Ch),      None,              None,           MessagesOnly, ET_FN_TEXT_ARG(ETLocate2Fn),         GI0) \
    X(83, SERVER_LOCATE3,     "LOCATE",            "3", 3, 3, Integer,                A(Ch, Ch, Se),  None,              None,           MessagesOnly, ET_FN_TEXT_ARG(ETLocate3Fn),         GI0) \
    X(84, SERVER_CHAR,        "CHAR",              "",  1, 1, Char,                   A(In),          Integer,           None,           MessagesOnly, ET_FN_NEW(ETCharFn),                 GI0) \
    X(85, SERVER_REPEAT,      "REPEAT",            "",  2, 2, Repeat,                 A(Ch, In),      IntegerSecond,     None,           MessagesOnly, ET_FN_NEW(ETRepeatFn),               GI0) \
    X(86, SERVER_SOUNDEX,     "SOUNDEX",           "",  1, 1, ServerText,             A(Ch),          None,              None,           MessagesOnly, ET_FN_TEXT_ARG(ETSoundExFn),         GI0) \
    X(87, SERVER_SIGN,        "SIGN",              "",  1, 1, Double,                 A(Ex),          Double,            None,           MessagesOnly, ET_FN_NEW(ETSignFn),                 GI0) \
    X(88, HEX,                "HEX",               "",  1, 1, ServerText,             A(An),          None,              None,           MessagesOnly, ET_FN_NEW(ETHexFn),                  GI0) \
    X(89, UNHEX,              "UNHEX",             "",  1, 1, ServerBytes,            A(An),          None,              None,           MessagesOnly, ET_FN_NEW(ETUnhexFn),                GI0) \
    X(90, DIV,                "DIV",               "",  2, 2, IntegralQuotient,       A(Ex, Ex),      None,              None,           MessagesOnly, ET_FN_BY(MakeIntegralQuotient),      GI0) \
    X(91, BROUND,             "BROUND",            "",  2, 2, NumericOfArgument,      A(Ex, In),      DoubleThenInteger, None,           MessagesOnly, ET_FN_NUMERIC(ETHalfEvenRoundFn),    GI0)
// clang-format on

namespace Kelvo::SQLEngine
{
    /// The ids of the built-in scalar functions by name (one enumerator per row), as the builder
    /// assigns them and the executor and the server dialect tell them apart.
    enum SEScalarFnId : std::int32_t
    {
#define AE_SCALAR_FN_ENUMERATOR(in_id, in_enum, ...) SE_FN_##in_enum = in_id,
        AE_SCALAR_FN_ROWS(AE_SCALAR_FN_ENUMERATOR)
#undef AE_SCALAR_FN_ENUMERATOR
    };

    /// The server's other names of functions of the table: a call by one of them is a call
    /// of the function it stands for, on both roads (the server is written the table's name).
    struct AEScalarFnOtherName
    {
        std::string_view m_name;
        std::int32_t m_id;
    };

    inline constexpr AEScalarFnOtherName AE_SCALAR_FN_OTHER_NAMES[] = {
        {"CEIL", SE_FN_CEILING},     {"CHR", SE_FN_CHAR},      {"DAY", SE_FN_DAYOFMONTH}, {"LEN", SE_FN_LENGTH},
        {"LN", SE_FN_LOG},           {"POW", SE_FN_POWER},     {"RANDOM", SE_FN_RAND},    {"RANDOM", SE_FN_RAND1},
        {"SIGNUM", SE_FN_SIGN},      {"WEEKOFYEAR", SE_FN_WEEK_ISO},
    };

    /// Where a function's name plus suffix is shown.
    enum class AEScalarFnLabelUse : std::uint8_t
    {
        Everywhere,   // the engine's messages and the AE tree's XML log
        MessagesOnly, // the XML log writes "UNKNOWN"
        Nowhere,      // EXTRACT, written with a syntax of its own
    };

    using AEScalarFnArgClasses = std::array<AEScalarFnArgClass, 4>;

    /// One built-in scalar function (one row of AE_SCALAR_FN_ROWS).
    struct AEScalarFnInfo
    {
        std::int32_t m_id;
        /// The name the lookup matches, ignoring case. EXTRACT is written with a syntax of its
        /// own, which the grammar turns into a call of that name.
        std::string_view m_name;
        /// The name with the suffix of its variant ("LOCATE2"), as messages and the log name it.
        const char* m_label;
        /// The exact argument count, or the lowest one.
        std::uint8_t m_minArgs;
        std::uint8_t m_maxArgs;
        /// The name has another id for another argument count.
        bool m_overloaded;
        AEScalarFnResultRule m_result;
        AEScalarFnArgClasses m_classes;
        AEScalarFnLiteralCheck m_literal;
        AEScalarFnDomain m_domain;
        AEScalarFnLabelUse m_labelUse;
    };

    namespace AEScalarFnTableDetail
    {
        constexpr AEScalarFnArgClass Ch = AEScalarFnArgClass::Character;
        constexpr AEScalarFnArgClass Ex = AEScalarFnArgClass::ExactNumeric;
        constexpr AEScalarFnArgClass Ap = AEScalarFnArgClass::ApproximateNumeric;
        constexpr AEScalarFnArgClass In = AEScalarFnArgClass::Integer;
        constexpr AEScalarFnArgClass Da = AEScalarFnArgClass::Date;
        constexpr AEScalarFnArgClass Ti = AEScalarFnArgClass::Time;
        constexpr AEScalarFnArgClass Se = AEScalarFnArgClass::SmallExact;
        constexpr AEScalarFnArgClass Pw = AEScalarFnArgClass::PowerExponent;
        constexpr AEScalarFnArgClass An = AEScalarFnArgClass::Any;
        constexpr AEScalarFnArgClass No = AEScalarFnArgClass::None;
        constexpr AEScalarFnArgClasses NO_ARGS{No, No, No, No};

        constexpr AEScalarFnArgClasses A(
            AEScalarFnArgClass in_a, AEScalarFnArgClass in_b = No, AEScalarFnArgClass in_c = No,
            AEScalarFnArgClass in_d = No)
        {
            return {in_a, in_b, in_c, in_d};
        }

#define AE_SCALAR_FN_INFO(in_id, in_enum, in_name, in_suffix, in_min, in_max, in_result, in_classes, in_literal, in_domain, in_labelUse, in_maker, in_getInfo) \
    AEScalarFnInfo{in_id, in_name, in_name in_suffix, in_min, in_max, false, AEScalarFnResultRule::in_result, in_classes, \
                   AEScalarFnLiteralCheck::in_literal, AEScalarFnDomain::in_domain, AEScalarFnLabelUse::in_labelUse},

        /// The rows, each marked overloaded when another row has its name.
        constexpr auto MakeRows()
        {
            std::array rows{AE_SCALAR_FN_ROWS(AE_SCALAR_FN_INFO)};
            for (AEScalarFnInfo& row : rows)
            {
                for (const AEScalarFnInfo& other : rows)
                {
                    row.m_overloaded = row.m_overloaded || ((&row != &other) && (row.m_name == other.m_name));
                }
            }
            return rows;
        }
#undef AE_SCALAR_FN_INFO

        inline constexpr auto SCALAR_FNS = MakeRows();

        constexpr bool IdsInOrder()
        {
            std::int32_t expected = 0;
            for (const AEScalarFnInfo& row : SCALAR_FNS)
            {
                if (row.m_id != expected++ || row.m_minArgs > row.m_maxArgs)
                {
                    return false;
                }
            }
            return true;
        }
    }

    /// The built-in scalar functions, indexed by id.
    inline constexpr const auto& AE_SCALAR_FNS = AEScalarFnTableDetail::SCALAR_FNS;
    inline constexpr std::int32_t AE_SCALAR_FN_COUNT = static_cast<std::int32_t>(AE_SCALAR_FNS.size());
    static_assert(AEScalarFnTableDetail::IdsInOrder());

    /// The row of an id; none for an id outside the table.
    constexpr const AEScalarFnInfo* AEFindScalarFn(std::int32_t in_id)
    {
        return (in_id >= 0 && in_id < AE_SCALAR_FN_COUNT) ? &AE_SCALAR_FNS[in_id] : nullptr;
    }

    /// The id of a built-in function from its name (ASCII letters compared without regard to
    /// case, so the result never depends on the process locale) and its argument count. A name
    /// with variants by count takes the variant of that count, or its first variant when no
    /// count matches, so the count error names the function. AE_SCALAR_FN_COUNT for any other
    /// name.
    std::int32_t AELookupScalarFn(std::string_view in_name, std::size_t in_argumentCount);

    /// The id of the server's function a bare (unescaped) call of in_id means: a bare name
    /// is the server's function, whose answer differs from ODBC's for LENGTH (trailing
    /// blanks counted), LOCATE (a start below 1 and an empty text), SUBSTRING (a start of 0
    /// or below), CHAR (any code, taken modulo 256), REPEAT (a negative count), SOUNDEX (any
    /// text) and SIGN (a DOUBLE). Any other id is its own.
    constexpr std::int32_t AEServerFormOfBareName(std::int32_t in_id)
    {
        switch (in_id)
        {
            case SE_FN_LENGTH: return SE_FN_SERVER_LENGTH;
            case SE_FN_LOCATE: return SE_FN_SERVER_LOCATE;
            case SE_FN_LOCATE3: return SE_FN_SERVER_LOCATE3;
            case SE_FN_SUBSTRING2: return SE_FN_SUBSTR;
            case SE_FN_SUBSTRING: return SE_FN_SUBSTR3;
            case SE_FN_CHAR: return SE_FN_SERVER_CHAR;
            case SE_FN_REPEAT: return SE_FN_SERVER_REPEAT;
            case SE_FN_SOUNDEX: return SE_FN_SERVER_SOUNDEX;
            case SE_FN_SIGN: return SE_FN_SERVER_SIGN;
            default: return in_id;
        }
    }
}
