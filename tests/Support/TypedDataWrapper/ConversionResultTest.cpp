/*
 * Tests conversion results from their making to their reporting, and the helpers that work with
 * them. Check maps a result's state to an SQLSTATE and then either throws an ErrorException or
 * posts to a listener and answers whether it was an error; Checked flattens each of these outcomes
 * into one line of text so that tables can compare them. A subclass that decides for itself and
 * counts its deletions covers copying, slicing and ownership. The remaining tests cover narrowing
 * exact numerics to 32 bits, formatting the leading interval field and parsing a sign.
 */
#include "Support/TypedDataWrapper/ConversionResult.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "TDWTestHelpers.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using Testing::CatchError;
        using Testing::RecordingWarningListener;

        /// What Check does with the throw flag set: "throw SQLSTATE component key [params] row
        /// column", or the listener's line for a post, plus the answer.
        std::string Checked(const ConversionResult& in_result, bool in_throw, std::int16_t in_column = 3,
            std::int32_t in_row = 7)
        {
            // The default column 3 and row 7 differ, so a mix-up of the two would show in the
            // text.
            RecordingWarningListener listener;
            try
            {
                const bool isError = in_result.Check(&listener, in_column, in_row, in_throw);
                const std::vector<std::string> posts = listener.Take();
                std::string text = isError ? "true" : "false";
                for (const std::string& post : posts)
                {
                    text += " | " + post;
                }
                return text;
            }
            catch (const ErrorException& e)
            {
                std::string text = "throw ";
                // A custom state takes precedence; without one, the exception's diagnostic state
                // is mapped to its five-character code.
                text += e.HasCustomState() ? e.GetCustomState().GetCString() : SQLState(e.GetDiagState()).GetCString();
                text += " " + std::to_string(e.GetComponentId()) + " " + e.GetMessageKeyOrText().GetAsUTF8();
                if (e.HasMessageParams())
                {
                    text += " [";
                    const std::vector<kelvo_wstring>& params = e.GetMessageParameters();
                    for (std::size_t i = 0; i < params.size(); ++i)
                    {
                        text += (i ? "," : "") + params[i].GetAsUTF8();
                    }
                    text += "]";
                }
                // Row before column, the reverse of the order in which Check takes them: the
                // defaults end the line with "7 3".
                text += " " + std::to_string(e.GetRowNumber()) + " " + std::to_string(e.GetColumnNumber());
                return text;
            }
        }

        struct StateCase
        {
            const char* m_name;
            // A function and not a reference, so the maker runs under the trace of its own case,
            // once for each setting of the throw flag.
            std::function<const ConversionResult&()> m_make;
            // Expected line with the throw flag set. For a warning it equals m_posted, since a
            // warning is posted either way.
            const char* m_thrown;
            const char* m_posted;
        };

        TEST(ConversionResultTest, EachConstantReportsItsState)
        {
            // In "[3,7]" the parameters are column then row, while the closing "7 3" is row then
            // column. Of these results only the out-of-range one carries parameters, and
            // NullIndPtrNotSupplied is the only one reported under component 1 instead of 3.
            const std::vector<StateCase> cases = {
                {"DatetimeFieldOverflow", [] () -> const ConversionResult& { return ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW(); },
                    "throw 22008 3 DatetimeFieldOverflow 7 3", "true | error 22008 3 DatetimeFieldOverflow 7 3"},
                {"NumericValOutOfRange", [] () -> const ConversionResult& { return ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(0); },
                    "throw 22003 3 NumericValOutOfRange [3,7] 7 3",
                    "true | error 22003 3 NumericValOutOfRange [3,7] 7 3"},
                {"IntervalFieldOverflow", [] () -> const ConversionResult& { return ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(1); },
                    "throw 22015 3 IntervalFieldOverflow 7 3", "true | error 22015 3 IntervalFieldOverflow 7 3"},
                {"InvalidLeadingPrecision", [] () -> const ConversionResult& { return ConversionResult::MAKE_INVALID_LEADING_PRECISION(); },
                    "throw 22015 3 InvalidLeadingPrecision 7 3", "true | error 22015 3 InvalidLeadingPrecision 7 3"},
                {"InvalidFractionalPrecision", [] () -> const ConversionResult& { return ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION(); },
                    "throw 22015 3 InvalidFractionalPrecision 7 3",
                    "true | error 22015 3 InvalidFractionalPrecision 7 3"},
                {"InvalidCharValForCast", [] () -> const ConversionResult& { return ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST(); },
                    "throw 22018 3 InvalidCharValForCast 7 3", "true | error 22018 3 InvalidCharValForCast 7 3"},
                {"InvalidDatetimeFormat", [] () -> const ConversionResult& { return ConversionResult::MAKE_INVALID_DATETIME_FORMAT(); },
                    "throw 22007 3 InvalidDatetimeFormat 7 3", "true | error 22007 3 InvalidDatetimeFormat 7 3"},
                {"InvalidDatetimeValue", [] () -> const ConversionResult& { return ConversionResult::MAKE_INVALID_DATETIME_VALUE(); },
                    "throw 22007 3 InvalidDatetimeValue 7 3", "true | error 22007 3 InvalidDatetimeValue 7 3"},
                {"ConvInvalidData", [] () -> const ConversionResult& { return ConversionResult::MAKE_CONV_INVALID_DATA(); },
                    "throw HY000 3 ConvInvalidData 7 3", "true | error HY000 3 ConvInvalidData 7 3"},
                {"ConvLogicError", [] () -> const ConversionResult& { return ConversionResult::MAKE_CONV_LOGIC_ERROR(); },
                    "throw HY000 3 ConvLogicError 7 3", "true | error HY000 3 ConvLogicError 7 3"},
                {"OutOfMemoryError", [] () -> const ConversionResult& { return ConversionResult::MAKE_OUT_OF_MEMORY_ERROR(); },
                    "throw HY013 3 OutOfMemoryError 7 3", "true | error HY013 3 OutOfMemoryError 7 3"},
                {"NullIndPtrNotSupplied", [] () -> const ConversionResult& { return ConversionResult::MAKE_NULL_IND_PTR_NOT_SUPPLIED(); },
                    "throw 22002 1 NullIndPtrNotSupplied 7 3", "true | error 22002 1 NullIndPtrNotSupplied 7 3"},
                {"StrRightTruncErr", [] () -> const ConversionResult& { return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR(); },
                    "throw 22001 3 StrRightTruncErr 7 3", "true | error 22001 3 StrRightTruncErr 7 3"},
                // Warnings are posted whatever the caller asked.
                {"StrRightTrunc", [] () -> const ConversionResult& { return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION(); },
                    "false | warning 01004 3 StrRightTrunc 7 3", "false | warning 01004 3 StrRightTrunc 7 3"},
                {"FractionalTrunc", [] () -> const ConversionResult& { return ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1); },
                    "false | warning 01S07 3 FractionalTrunc 7 3", "false | warning 01S07 3 FractionalTrunc 7 3"},
            };
            for (const StateCase& test : cases)
            {
                SCOPED_TRACE(test.m_name);
                EXPECT_EQ(test.m_thrown, Checked(test.m_make(), true));
                EXPECT_EQ(test.m_posted, Checked(test.m_make(), false));
            }

            // This maker hands over a new object that the caller owns, so it does not fit the
            // table, whose makers return references.
            const std::unique_ptr<ConversionResult> multiField =
                ConversionResult::MAKE_INVALID_MULTI_FIELD_INTERVAL_CONVERSION();
            EXPECT_EQ("throw 07006 3 InvalidMultiFieldIntervalConversion 7 3", Checked(*multiField, true));
        }

        TEST(ConversionResultTest, UnknownRowOrColumnIsNamedSo)
        {
            // 0 means that the row or column is not known. It is written as "Unknown" in the
            // message parameters but stays 0 in the position that travels with the error.
            EXPECT_EQ("throw 22003 3 NumericValOutOfRange [3,Unknown] 0 3",
                Checked(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(2), true, 3, 0));
            EXPECT_EQ("throw 22003 3 NumericValOutOfRange [Unknown,12] 12 0",
                Checked(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(2), true, 0, 12));
        }

        TEST(ConversionResultTest, CustomStatesAndPreformattedTexts)
        {
            // Given an SQLSTATE in place of a conversion state, the result counts as an error: it
            // is thrown or answered with true, with the state passed on unchanged.
            const ConversionResult custom(kelvo_wstring("SomeKey"), 2, SQLState("42S22"));
            EXPECT_EQ("throw 42S22 2 SomeKey 7 3", Checked(custom, true));
            EXPECT_EQ("true | error 42S22 2 SomeKey 7 3", Checked(custom, false));

            // A custom state under the out-of-range key still carries column and row.
            const ConversionResult customRange(kelvo_wstring("NumericValOutOfRange"), 3, SQLState("22003"));
            EXPECT_EQ("true | error 22003 3 NumericValOutOfRange [3,7] 7 3", Checked(customRange, false));

            const ConversionResult text(PREFORMATTED_MESSAGE, kelvo_wstring("value too wide"), CONV_INVALID_DATA);
            // A finished text belongs to no component: the listener is given -1, while the
            // exception reports 0.
            EXPECT_EQ("true | error HY000 -1 value too wide 7 3", Checked(text, false));
            EXPECT_EQ("throw HY000 0 value too wide 7 3", Checked(text, true));

            const ConversionResult textWarning(
                PREFORMATTED_MESSAGE, kelvo_wstring("cut short"), CONV_STRING_RIGHT_TRUNCATION);
            // The conversion state still decides between warning and error for a finished text, so
            // this one is posted although the throw flag is set.
            EXPECT_EQ("false | warning 01004 -1 cut short 7 3", Checked(textWarning, true));

            // Here the SQLSTATE comes as a fourth argument and counts only together with
            // CONV_CUSTOM_SQLSTATE as the state.
            const ConversionResult textCustom(
                PREFORMATTED_MESSAGE, kelvo_wstring("no such column"), CONV_CUSTOM_SQLSTATE, SQLState("42S22"));
            EXPECT_EQ("true | error 42S22 -1 no such column 7 3", Checked(textCustom, false));

            // A preformatted out-of-range result cannot carry its parameters.
            const ConversionResult textRange(PREFORMATTED_MESSAGE, kelvo_wstring("x"), CONV_NUMERIC_OUT_OF_RANGE);
            EXPECT_THROW(textRange.Check(nullptr, 1, 1, true), std::runtime_error);
        }

        TEST(ConversionResultTest, OtherComponentsMultiFieldIntervalIsAnAlgorithmError)
        {
            const ConversionResult& result = ConversionResult::MAKE_DSI_INVALID_MULTI_FIELD_INTERVAL_CONVERSION();
            EXPECT_EQ(DSI_ERROR, result.GetComponentId());
            RecordingWarningListener listener;
            // Raised although the throw flag is false, and nothing reaches the listener: this
            // state has no SQLSTATE to report under, so Check cannot treat it as an ordinary
            // error.
            EXPECT_EQ("DataConvAlgorithmError", Testing::RaisedKey([&] { result.Check(&listener, 1, 1, false); }));
            EXPECT_TRUE(listener.Take().empty());
            EXPECT_EQ("DataConvAlgorithmError", Testing::RaisedKey([] {
                ConversionResult::MapConversionStateToDiagState(CONV_OTHER_COMPONENT_MULTI_FIELD_INTERVAL);
            }));
            // The self-checking state has no mapping either; such results have to answer through
            // CheckCustom.
            EXPECT_THROW(ConversionResult::MapConversionStateToDiagState(CONV_CUSTOM_CHECK), std::runtime_error);
        }

        TEST(ConversionResultTest, InformationVariantsAreKeptAndCheckedAtTheMaker)
        {
            for (std::int32_t info = 0; info <= 2; ++info)
            {
                EXPECT_EQ(info, ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(info).GetOverflowInfo());
                EXPECT_EQ(info, ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(info).GetOverflowInfo());
                EXPECT_EQ(info, ConversionResult::MAKE_FRACTIONAL_TRUNCATION(info).GetFractionalTruncationInfo());
                // A truncation result answers 2 to the overflow question whichever variant it is,
                // so its own information does not leak into that answer.
                EXPECT_EQ(2, ConversionResult::MAKE_FRACTIONAL_TRUNCATION(info).GetOverflowInfo());
                // The maker with NEW in its name returns an object the caller owns; the temporary
                // lives until the end of the statement, long enough to be asked.
                EXPECT_EQ(info, ConversionResult::MAKE_NEW_NUMERIC_OUT_OF_RANGE(info)->GetOverflowInfo());
            }
            // Shared constants are one object per variant.
            EXPECT_EQ(&ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(1), &ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(1));
            EXPECT_NE(&ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(0), &ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(1));

            // Valid information runs from 0 to 2. The 3 here and the -1 below are the nearest
            // values outside, one tried on a shared maker and the other on a maker of new objects.
            const Testing::RaisedError overflow = CatchError([] { ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(3); });
            EXPECT_EQ("InvalidArgumentParam", overflow.m_key);
            // Stops the test before the first parameter is read from an empty list.
            ASSERT_FALSE(overflow.m_parameters.empty());
            EXPECT_EQ("in_overflowInfo", overflow.m_parameters[0]);
            const Testing::RaisedError fraction = CatchError([] { ConversionResult::MAKE_NEW_FRACTIONAL_TRUNCATION(-1); });
            ASSERT_FALSE(fraction.m_parameters.empty());
            EXPECT_EQ("in_fractionalTruncationInfo", fraction.m_parameters[0]);
        }

        /// A result that checks itself and counts its copies and deletions.
        class SelfCheckingResult : public ConversionResult
        {
        public:
            // CONV_CUSTOM_CHECK is what makes the base's Check hand the decision to CheckCustom.
            explicit SelfCheckingResult(int& io_deleted) :
                ConversionResult(kelvo_wstring("Custom"), 3, CONV_CUSTOM_CHECK),
                m_deleted(io_deleted)
            {
            }

            // The base's plain copy constructor refuses a self-checking state, so the copy has to
            // name the AllowCustomCheck overload. The counter is shared with the original, so
            // deletions of copies add to the same number.
            SelfCheckingResult(const SelfCheckingResult& in_other) :
                ConversionResult(in_other, AllowCustomCheck()),
                m_deleted(in_other.m_deleted)
            {
            }

            ~SelfCheckingResult() override
            {
                ++m_deleted;
            }

            // Copies through the derived type, so the clone keeps its own CheckCustom and is
            // counted when it is deleted.
            std::unique_ptr<ConversionResult> Clone() const override
            {
                return std::make_unique<SelfCheckingResult>(*this);
            }

            // Throws when told to and otherwise answers "no error" without posting, so a caller
            // can tell from the outcome which flag arrived here.
            bool CheckCustom(IWarningListener*, std::int16_t, std::int32_t, bool in_throw) const override
            {
                if (in_throw)
                {
                    throw ErrorException(DIAG_GENERAL_ERROR, 3, kelvo_wstring("Custom"));
                }
                return false;
            }

        private:
            // Refers to a variable of the test, which has to outlive the result and its clones.
            int& m_deleted;
        };

        TEST(ConversionResultTest, SelfCheckingResultsDecideAndCannotBeSliced)
        {
            // Declared outside the inner block so that it can be read after the results in the
            // block are destroyed.
            int deleted = 0;
            {
                const SelfCheckingResult result(deleted);
                RecordingWarningListener listener;
                EXPECT_FALSE(result.Check(&listener, 1, 1, false));
                // The clone is a temporary and is deleted at the end of this statement, which is
                // the first of the two deletions counted below.
                EXPECT_EQ(CONV_CUSTOM_CHECK, result.Clone()->GetConversionState());
                // A plain copy into the base type would keep the self-checking state but lose the
                // override that answers for it, so the constructor throws.
                EXPECT_THROW(ConversionResult sliced(result), std::runtime_error);

                // The base's own check of such a state is an internal error.
                const ConversionResult plain(result, AllowCustomCheck());
                EXPECT_THROW(plain.Check(&listener, 1, 1, false), std::runtime_error);
            }
            EXPECT_EQ(2, deleted); // the clone and the result
        }

        TEST(ConversionResultTest, CheckConversionResultDeletesTheResultAlsoWhenItThrows)
        {
            RecordingWarningListener listener;
            int deleted = 0;
            // CheckCustom throws only when the flag is set, so the exception also shows that the
            // helper asks for throwing by default. The result was moved into the call and has to
            // be freed while the exception unwinds.
            EXPECT_THROW(ConversionUtilities::CheckConversionResult(
                             &listener, std::make_unique<SelfCheckingResult>(deleted), 1, 1),
                ErrorException);
            EXPECT_EQ(1, deleted);

            EXPECT_FALSE(ConversionUtilities::CheckConversionResult(
                &listener, ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION(), 2, 5));
            // Column 2 and row 5 were passed, in that order; the listener's line has the row
            // first.
            EXPECT_EQ(std::vector<std::string>{"warning 01004 3 StrRightTrunc 5 2"}, listener.Take());

            // A missing listener is refused when there is a warning to post, and a missing result
            // is refused by both helpers, instead of being taken as success.
            EXPECT_THROW(ConversionUtilities::CheckConversionResultUnsafe(
                             nullptr, &ConversionResult::MAKE_STRING_RIGHT_TRUNCATION(), 1, 1),
                std::runtime_error);
            EXPECT_THROW(ConversionUtilities::CheckConversionResultUnsafe(&listener, nullptr, 1, 1), std::runtime_error);
            EXPECT_THROW(ConversionUtilities::CheckConversionResult(&listener, nullptr, 1, 1), std::runtime_error);
        }

        // Owns a copy of the last posted result. PostWarning receives only a reference, which need
        // not stay valid once the conversion has returned, so a clone is kept.
        class KeepingListener : public IConversionListener
        {
        public:
            void PostWarning(const ConversionResult& in_result) override
            {
                m_kept = in_result.Clone();
            }

            std::unique_ptr<ConversionResult> m_kept;
        };

        TEST(ConversionUtilitiesTest, ExactNumericNarrowingReportsTheDirection)
        {
            struct Case
            {
                const char* m_text;
                bool m_int32Fits;
                std::int32_t m_int32;
                bool m_uint32Fits;
                std::uint32_t m_uint32;
                // -1 when nothing may be posted, 0 when the value is too large and 1 when it is
                // too small.
                std::int32_t m_overflowInfo;
            };
            // 2147483648 is one above INT32_MAX and fits the unsigned type only. For
            // "-2147483648.9" the fraction is dropped toward zero, so it still fits as INT32_MIN
            // but is too small for unsigned. "-0.5" becomes 0 and fits both. INT32_MIN is written
            // as a difference because 2147483648 does not fit an int.
            const Case cases[] = {
                {"2147483647", true, 2147483647, true, 2147483647u, -1},
                {"2147483648", false, 0, true, 2147483648u, 0},
                {"-2147483648.9", true, -2147483647 - 1, false, 0, 1},
                {"4294967296", false, 0, false, 0, 0},
                {"-0.5", true, 0, true, 0, -1},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_text);
                const TDWExactNumericType value(test.m_text, std::strlen(test.m_text), true);
                // New for each case, so a null m_kept means that neither of the two conversions
                // below posted anything.
                KeepingListener listener;
                // A marker: when the value does not fit, the output has to be left as it was and
                // still read 99.
                std::int32_t signedValue = 99;
                EXPECT_EQ(test.m_int32Fits, ConversionUtilities::ConvertExactNumericToInt32(value, listener, signedValue));
                EXPECT_EQ(test.m_int32Fits ? test.m_int32 : 99, signedValue);
                std::uint32_t unsignedValue = 99;
                EXPECT_EQ(
                    test.m_uint32Fits, ConversionUtilities::ConvertExactNumericToUInt32(value, listener, unsignedValue));
                EXPECT_EQ(test.m_uint32Fits ? test.m_uint32 : 99u, unsignedValue);
                if (test.m_overflowInfo < 0)
                {
                    EXPECT_EQ(nullptr, listener.m_kept);
                }
                else
                {
                    ASSERT_NE(nullptr, listener.m_kept);
                    EXPECT_EQ(CONV_NUMERIC_OUT_OF_RANGE, listener.m_kept->GetConversionState());
                    EXPECT_EQ(test.m_overflowInfo, listener.m_kept->GetOverflowInfo());
                }
            }
        }

        TEST(ConversionUtilitiesTest, LeadingIntervalFieldStaysInsideItsBuffer)
        {
            struct Case
            {
                std::uint32_t m_value;
                bool m_negative;
                std::int32_t m_precision;
                bool m_pad;
                const char* m_text;
            };
            // The precision is the least number of digits, not a limit: 12345 with precision 3
            // stays whole, and 0 with precision 0 still gives one digit. The sign comes on top of
            // the digits. "-4294967295" is the longest text of a 32-bit value: 11 characters and a
            // terminator, exactly the 12 bytes given below.
            const Case cases[] = {
                {5, false, 3, true, "005"},
                {5, true, 3, true, "-005"},
                {12345, false, 3, true, "12345"},
                {5, false, 3, false, "5"},
                {0, false, 0, true, "0"},
                {4294967295u, true, 2, true, "-4294967295"},
                {7, true, 9, true, "-000000007"},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_text);
                char buffer[16];
                // The function is given bytes 2 to 13. The bytes around them keep the '#' and show
                // a write outside the room.
                std::memset(buffer, '#', sizeof(buffer));
                // The text is built against the end of the room, so it starts at the returned
                // pointer and not at the address passed in. For "5" that is byte 12, with the
                // terminator in byte 13.
                const char* text = ConversionUtilities::GetLeadingIntervalField(
                    test.m_value, test.m_negative, test.m_precision, buffer + 2, 12, test.m_pad);
                EXPECT_STREQ(test.m_text, text);
                EXPECT_EQ(buffer + 2 + 11, text + std::strlen(text)); // ends at the last byte
                EXPECT_EQ('#', buffer[0]);
                EXPECT_EQ('#', buffer[1]);
                EXPECT_EQ('#', buffer[14]);
            }

            // Room for the precision but not for a wider value: refused, nothing written.
            char small[8];
            std::memset(small, '#', sizeof(small));
            EXPECT_THROW(ConversionUtilities::GetLeadingIntervalField(123456, true, 2, small + 2, 6, true),
                std::runtime_error);
            // The length is given because the array holds no terminator.
            EXPECT_EQ(std::string(8, '#'), std::string(small, 8));
            // 1 padded to 5 digits takes 6 bytes with its terminator, exactly the room, and is
            // refused all the same; a sign would make it 7.
            EXPECT_THROW(ConversionUtilities::GetLeadingIntervalField(1, false, 5, small, 6, true), std::runtime_error);
            // A null buffer and, below, a negative precision are refused as well.
            EXPECT_THROW(ConversionUtilities::GetLeadingIntervalField(1, false, 2, nullptr, 6, true), std::runtime_error);
            EXPECT_THROW(ConversionUtilities::GetLeadingIntervalField(1, false, -1, small, 6, true), std::runtime_error);
        }

        TEST(ConversionUtilitiesTest, ParseSignSkipsSpacesAndOneSign)
        {
            struct Case
            {
                const char* m_text;
                bool m_positive;
                const char* m_rest;
            };
            // At most one sign is taken, so "--1" is negative and leaves "-1" for the caller to
            // reject. Without a sign the answer is positive, also for empty text and for text of
            // spaces only, and parsing stops at the first other character, as in "x-1".
            const Case cases[] = {
                {"   -12", false, "12"},
                {"+7", true, "7"},
                {"  42", true, "42"},
                {"   ", true, ""},
                {"", true, ""},
                {"--1", false, "-1"},
                {"x-1", true, "x-1"},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_text);
                // Both are changed by the call: the cursor moves past what was read and the length
                // shrinks by the same amount.
                const char* cursor = test.m_text;
                std::size_t length = std::strlen(test.m_text);
                EXPECT_EQ(test.m_positive, ConversionUtilities::ParseSign(cursor, length));
                // Rebuilds the rest from cursor and length together, so moving one without the
                // other would show.
                EXPECT_EQ(test.m_rest, std::string(cursor, length));

                // Widened character by character, which is enough for these ASCII texts; the
                // 16-bit version has to consume the same number of characters.
                const std::u16string wide(test.m_text, test.m_text + std::strlen(test.m_text));
                const char16_t* wideCursor = wide.data();
                std::size_t wideLength = wide.size();
                EXPECT_EQ(test.m_positive, ConversionUtilities::ParseSign(wideCursor, wideLength));
                EXPECT_EQ(std::strlen(test.m_rest), wideLength);
            }
        }
    }
}
