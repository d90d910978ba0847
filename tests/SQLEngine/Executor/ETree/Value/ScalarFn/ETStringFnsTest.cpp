/*
 * Runs the scalar string functions over literal arguments and compares each result with an
 * expected string. A table row pairs a factory for one function class with its arguments and a
 * result type; Evaluate turns the arguments into value nodes and type metadata, then builds,
 * opens, reads and closes the function. Wide results are converted back to UTF-8, so narrow and
 * wide rows state their expectation in the same form. The metadata is handed over by bare pointer,
 * so its owner has to outlive the function. The piecewise test bypasses Evaluate and reads two
 * functions through moving offsets, to check that cutting a value neither loses nor repeats bytes.
 */
#include <sqlext.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "ScalarFnTestSupport.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// An argument: text (narrow or wide) or an integer.
        struct Arg
        {
            // Doubles as the kind switch: when set, the argument is text or bytes, when empty an
            // integer. It holds UTF-8 even for a wide argument, which Evaluate converts later.
            std::optional<std::string> m_text;
            // Read only when m_text is empty and m_null is false.
            std::int32_t m_int = 0;
            bool m_wide = false;
            /// A NULL of the argument's type (text where m_text is set).
            bool m_null = false;
            /// Bytes (m_text holds them), not text.
            bool m_binary = false;
        };

        // A byte argument. Bytes that include a zero need the std::string constructor with a
        // length, as in B(std::string("\x0a\xff\x00", 3)); a plain literal would end at the first
        // zero.
        Arg B(const std::string& in_bytes)
        {
            return Arg{in_bytes, 0, false, false, true};
        }

        /// A NULL text.
        Arg NT()
        {
            // The empty string is there only so that m_text is set: it makes Evaluate declare the
            // NULL as SQL_VARCHAR and not as SQL_INTEGER.
            return Arg{std::string(), 0, false, true};
        }

        /// A NULL integer.
        Arg NI()
        {
            // With m_text empty the NULL is declared as SQL_INTEGER, which suits start, count and
            // code arguments.
            return Arg{std::nullopt, 0, false, true};
        }

        // A narrow text. Its bytes go to the function undecoded, so a case may pass invalid UTF-8
        // such as "\xED\xA0\x80".
        Arg T(const std::string& in_text)
        {
            return Arg{in_text, 0, false};
        }

        // A wide text, written in UTF-8 like the narrow ones, so the same constant can feed both T
        // and W.
        Arg W(const std::string& in_text)
        {
            return Arg{in_text, 0, true};
        }

        // An integer argument; the empty m_text is what sends Evaluate to its integer branch.
        Arg I(std::int32_t in_value)
        {
            return Arg{std::nullopt, in_value, false};
        }

        // Goes through decoded characters, since UTF-8 bytes and UTF-16 units do not map one to
        // one: the two bytes C3 A9 become one unit, the four bytes F0 9F 98 80 become a surrogate
        // pair.
        Support::kelvo_wstring FromUtf8(const std::string& in_text)
        {
            const std::string units = ETText::Encode(
                ETText::Decode(reinterpret_cast<const std::uint8_t*>(in_text.data()),
                               static_cast<std::uint32_t>(in_text.size()), Support::ENC_UTF8),
                Support::ENC_UTF16_LE);
            // Encode returns bytes, so the unit count is half the size. Reading them as char16_t
            // relies on a little-endian host, matching the UTF-16LE asked for above.
            return Support::kelvo_wstring(std::u16string(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2));
        }

        using Maker = std::function<ETValueExpr*(const std::vector<Support::SqlTypeMetadata*>&, ETValueListPtr)>;

        // Hides the concrete class behind one callable type, so that rows for different functions
        // fit in one table. It suits classes that are built from the metadata and the argument
        // list alone.
        template <typename TFn>
        Maker Make()
        {
            // The new node is returned as a raw pointer that the caller must take over; Evaluate
            // puts it into a SharedPtr at once.
            return [](const std::vector<Support::SqlTypeMetadata*>& in_meta, ETValueListPtr in_args) -> ETValueExpr* {
                return new TFn(in_meta, std::move(in_args));
            };
        }

        /// The bare LENGTH, which counts trailing spaces.
        Maker LengthOfBareName()
        {
            // Needs its own factory because Make cannot pass the third constructor argument. The
            // flag changes the answer: "a " counts 2 here, while "ab  " through Make<ETLengthFn>
            // also gives 2, its two spaces being dropped.
            return [](const std::vector<Support::SqlTypeMetadata*>& in_meta, ETValueListPtr in_args) -> ETValueExpr* {
                return new ETLengthFn(in_meta, std::move(in_args), true);
            };
        }

        /// Builds the function over literal arguments, opens it and reads the whole result
        /// into a holder of in_resultType; "NULL" for a NULL result, the decimal text for an
        /// integer result, the UTF-8 bytes for text.
        std::string Evaluate(const Maker& in_make, const std::vector<Arg>& in_args, std::int16_t in_resultType = SQL_VARCHAR)
        {
            // Owns the metadata that meta points to. It is declared before the function and so
            // destroyed after it, which keeps the bare pointers valid for the function's whole
            // life.
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> owned;
            std::vector<Support::SqlTypeMetadata*> meta;
            std::vector<ETValueExprPtr> nodes;
            for (const Arg& arg : in_args)
            {
                // Tested before m_text, because a NULL text has m_text set as well and would
                // otherwise be served as an empty string.
                if (arg.m_null)
                {
                    owned.push_back(Metadata(arg.m_text ? SQL_VARCHAR : SQL_INTEGER));
                    // Roomy enough for the longest text used as an argument, 71,680 bytes.
                    owned.back()->SetLength(100000);
                    // The same node serves a NULL of either kind; only the metadata pushed above
                    // tells the function whether the argument is text or an integer.
                    nodes.emplace_back(new ETTesting::IntValue(std::nullopt));
                }
                else if (arg.m_text)
                {
                    // Bytes and narrow text differ in this declared type alone, since both are
                    // served by BytesValue below. The binary flag is looked at first and would win
                    // over the wide one.
                    owned.push_back(Metadata(arg.m_binary ? SQL_VARBINARY : arg.m_wide ? SQL_WVARCHAR : SQL_VARCHAR));
                    owned.back()->SetLength(100000);
                    if (arg.m_wide)
                    {
                        // Only a wide argument is decoded on its way in, so invalid UTF-8 belongs
                        // in narrow cases.
                        nodes.emplace_back(new ETVariableLiteral(FromUtf8(*arg.m_text)));
                    }
                    else
                    {
                        nodes.emplace_back(new ScalarFnTesting::BytesValue(*arg.m_text));
                    }
                }
                else
                {
                    owned.push_back(Metadata(SQL_INTEGER));
                    nodes.emplace_back(new ETFixedLiteral<std::int32_t>(arg.m_int));
                }
                // Keeps meta in step with nodes, one entry for each argument in the same order.
                // Growth of owned moves the unique_ptrs but not the objects they own, so pointers
                // taken earlier stay good.
                meta.push_back(owned.back().get());
            }
            // The argument list moves into the function, which owns the nodes from here on; the
            // metadata stays with owned.
            Support::SharedPtr<ETValueExpr> fn(in_make(meta, std::make_unique<ETValueList>(std::move(nodes))));
            fn->Open();
            // The type comes from the case, not from the function, so a case can ask for a wide
            // result from a narrow argument, as "HEX wide result" does.
            std::unique_ptr<Support::SqlTypeMetadata> resultType = Metadata(in_resultType);
            // This length is also the limit that the refusal test runs into: 4 characters repeated
            // 30,000 times make 120,000 bytes.
            resultType->SetLength(100000);
            ETDataRequest result(resultType.get(), true);
            // No piece size is set, so the single read below is expected to bring the whole value;
            // its return value is not looked at.
            result.SetMaxSize(-1);
            fn->RetrieveData(result);
            fn->Close();
            const Support::SqlData* data = result.GetSqlData();
            // The NULL mark has to be checked before the buffer is read. A result that is really
            // the text NULL would look the same, so no case should expect that text.
            if (data->IsNull())
            {
                return "NULL";
            }
            // The buffer is read as a 32-bit integer, so SQL_INTEGER is the one numeric result
            // type a case may ask for.
            if (SQL_INTEGER == in_resultType)
            {
                return std::to_string(*static_cast<const std::int32_t*>(data->GetBuffer()));
            }
            // Built with an explicit length, because results may hold zero bytes: CHAR of 256 is
            // one byte of value 0, not an empty string.
            const std::string bytes(static_cast<const char*>(data->GetBuffer()), data->GetLength());
            // A wide result arrives as UTF-16LE and is turned back into UTF-8 for the comparison:
            // "61" comes as the four bytes 36 00 31 00 and leaves as two.
            if (SQL_WVARCHAR == in_resultType)
            {
                return ETText::Encode(
                    ETText::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   static_cast<std::uint32_t>(bytes.size()), Support::ENC_UTF16_LE),
                    Support::ENC_UTF8);
            }
            // Narrow text and binary results are compared byte for byte, without decoding, so an
            // invalid byte in the result stays visible.
            return bytes;
        }

        // One row of a test table: what to build, what to feed it, how to read the answer and what
        // it should be.
        struct Case
        {
            const char* m_name;
            Maker m_make;
            std::vector<Arg> m_args;
            // Chooses both the type requested from the function and the way Evaluate reads the
            // buffer.
            std::int16_t m_resultType;
            // A std::string and not a pointer, so that expected bytes may include zeros; such
            // values need the constructor with a length.
            std::string m_expected;
        };

        // The server's functions of bare names, as the server answers them: characters, not
        // bytes; SUBSTR's start of 0 as 1 and a negative one from the end; LENGTH's trailing
        // blanks; LOCATE's empty text, starts below 1 and a NULL start.
        TEST(ETStringFns, ServerFormsAnswerAsTheServer)
        {
            // Six bytes but four characters, so counting bytes shows at once: LENGTH must give 4,
            // and SUBSTR from 2 must skip both bytes of the first letter.
            const std::string ete = "\xC3\x89t\xC3\xA9 "; // "Été "
            // Some rows worked through. SUBSTR -5, 3 on "abc" starts two places before the first
            // character, so its three places reach only "a"; with a count of 2 they reach nothing.
            // CHAR 321 is 321 - 256 = 65, "A". In Ashcraft the s and c both code as 2 with only an
            // h between, so they count once: A, 2, 6 for r, 1 for f. In Bab the vowel ends the run
            // and the second b is coded, while in Bwb it is not.
            const std::vector<Case> cases = {
                {"SUBSTR 2", Make<ETSubstring2Fn>(), {T("abc"), I(2)}, SQL_VARCHAR, "bc"},
                {"SUBSTR 0", Make<ETSubstring2Fn>(), {T("abc"), I(0)}, SQL_VARCHAR, "abc"},
                {"SUBSTR -1", Make<ETSubstring2Fn>(), {T("abc"), I(-1)}, SQL_VARCHAR, "c"},
                {"SUBSTR -5", Make<ETSubstring2Fn>(), {T("abc"), I(-5)}, SQL_VARCHAR, "abc"},
                {"SUBSTR past end", Make<ETSubstring2Fn>(), {T("abc"), I(4)}, SQL_VARCHAR, ""},
                {"SUBSTR characters", Make<ETSubstring2Fn>(), {T(ete), I(2)}, SQL_VARCHAR, "t\xC3\xA9 "},
                {"SUBSTR wide", Make<ETSubstring3Fn>(), {W(ete), I(-2), I(1)}, SQL_WVARCHAR, "\xC3\xA9"},
                {"SUBSTR 0, 2", Make<ETSubstring3Fn>(), {T("abc"), I(0), I(2)}, SQL_VARCHAR, "ab"},
                {"SUBSTR -2, 1", Make<ETSubstring3Fn>(), {T("abc"), I(-2), I(1)}, SQL_VARCHAR, "b"},
                // Counted from before the first character: only what reaches into the text.
                {"SUBSTR -5, 3", Make<ETSubstring3Fn>(), {T("abc"), I(-5), I(3)}, SQL_VARCHAR, "a"},
                {"SUBSTR -5, 2", Make<ETSubstring3Fn>(), {T("abc"), I(-5), I(2)}, SQL_VARCHAR, ""},
                {"SUBSTR count 0", Make<ETSubstring3Fn>(), {T("abc"), I(1), I(0)}, SQL_VARCHAR, ""},
                {"SUBSTR count -1", Make<ETSubstring3Fn>(), {T("abc"), I(2), I(-1)}, SQL_VARCHAR, ""},
                {"SUBSTR largest count", Make<ETSubstring3Fn>(), {T("abc"), I(2), I(2147483647)}, SQL_VARCHAR, "bc"},
                {"SUBSTR NULL text", Make<ETSubstring3Fn>(), {NT(), I(1), I(1)}, SQL_VARCHAR, "NULL"},
                {"SUBSTR NULL start", Make<ETSubstring2Fn>(), {T("abc"), NI()}, SQL_VARCHAR, "NULL"},
                {"SUBSTR NULL count", Make<ETSubstring3Fn>(), {T("abc"), I(1), NI()}, SQL_VARCHAR, "NULL"},
                {"LENGTH trailing blank", LengthOfBareName(), {T("a ")}, SQL_INTEGER, "2"},
                {"LENGTH empty", LengthOfBareName(), {T("")}, SQL_INTEGER, "0"},
                {"LENGTH characters", LengthOfBareName(), {T(ete)}, SQL_INTEGER, "4"},
                {"LENGTH wide", LengthOfBareName(), {W(ete)}, SQL_INTEGER, "4"},
                {"LENGTH NULL", LengthOfBareName(), {NT()}, SQL_INTEGER, "NULL"},
                {"LOCATE", Make<ETLocate2Fn>(), {T("b"), T("abcb")}, SQL_INTEGER, "2"},
                {"LOCATE empty", Make<ETLocate2Fn>(), {T(""), T("abc")}, SQL_INTEGER, "1"},
                {"LOCATE empty in empty", Make<ETLocate2Fn>(), {T(""), T("")}, SQL_INTEGER, "1"},
                {"LOCATE wide empty", Make<ETLocate2Fn>(), {W(""), W("abc")}, SQL_INTEGER, "1"},
                {"LOCATE characters", Make<ETLocate2Fn>(), {T("\xC3\xA9"), T(ete)}, SQL_INTEGER, "3"},
                {"LOCATE NULL text", Make<ETLocate2Fn>(), {T("x"), NT()}, SQL_INTEGER, "NULL"},
                {"LOCATE from 3", Make<ETLocate3Fn>(), {T("b"), T("abcb"), I(3)}, SQL_INTEGER, "4"},
                {"LOCATE from 0", Make<ETLocate3Fn>(), {T("b"), T("abcb"), I(0)}, SQL_INTEGER, "0"},
                {"LOCATE from -1", Make<ETLocate3Fn>(), {T("b"), T("abcb"), I(-1)}, SQL_INTEGER, "0"},
                {"LOCATE empty from 0", Make<ETLocate3Fn>(), {T(""), T("abc"), I(0)}, SQL_INTEGER, "0"},
                {"LOCATE empty past end", Make<ETLocate3Fn>(), {T(""), T("abc"), I(9)}, SQL_INTEGER, "1"},
                {"LOCATE past end", Make<ETLocate3Fn>(), {T("c"), T("abc"), I(9)}, SQL_INTEGER, "0"},
                {"LOCATE NULL start", Make<ETLocate3Fn>(), {T("b"), T("abc"), NI()}, SQL_INTEGER, "0"},
                {"LOCATE NULL start and text", Make<ETLocate3Fn>(), {T("b"), NT(), NI()}, SQL_INTEGER, "0"},
                {"LOCATE NULL text from 1", Make<ETLocate3Fn>(), {NT(), T("abc"), I(1)}, SQL_INTEGER, "NULL"},
                // CHAR of the code modulo 256 (0 too), nothing for a negative code.
                {"CHAR 65", Make<ETCharFn>(), {I(65)}, SQL_VARCHAR, "A"},
                {"CHAR 321", Make<ETCharFn>(), {I(321)}, SQL_VARCHAR, "A"},
                {"CHAR 256", Make<ETCharFn>(), {I(256)}, SQL_VARCHAR, std::string(1, '\0')},
                {"CHAR 233", Make<ETCharFn>(), {I(233)}, SQL_VARCHAR, "\xC3\xA9"},
                {"CHAR -1", Make<ETCharFn>(), {I(-1)}, SQL_VARCHAR, ""},
                {"CHAR NULL", Make<ETCharFn>(), {NI()}, SQL_VARCHAR, "NULL"},
                {"REPEAT -1", Make<ETRepeatFn>(), {T("ab"), I(-1)}, SQL_VARCHAR, ""},
                {"REPEAT 2", Make<ETRepeatFn>(), {T(ete), I(2)}, SQL_VARCHAR, ete + ete},
                {"REPEAT NULL count", Make<ETRepeatFn>(), {T("ab"), NI()}, SQL_VARCHAR, "NULL"},
                // The server's codes: H and W pass over without ending a run, a vowel or any
                // other character ends it; a text that begins with no letter stays as it is.
                {"SOUNDEX Robert", Make<ETSoundExFn>(), {T("Robert")}, SQL_VARCHAR, "R163"},
                {"SOUNDEX Ashcraft", Make<ETSoundExFn>(), {T("Ashcraft")}, SQL_VARCHAR, "A261"},
                {"SOUNDEX Pfister", Make<ETSoundExFn>(), {T("Pfister")}, SQL_VARCHAR, "P236"},
                {"SOUNDEX Bwb", Make<ETSoundExFn>(), {T("Bwb")}, SQL_VARCHAR, "B000"},
                {"SOUNDEX Bab", Make<ETSoundExFn>(), {T("Bab")}, SQL_VARCHAR, "B100"},
                {"SOUNDEX a-b", Make<ETSoundExFn>(), {T("a-b")}, SQL_VARCHAR, "A100"},
                {"SOUNDEX z, accent, ta", Make<ETSoundExFn>(), {T("z\xC3\x89ta")}, SQL_VARCHAR, "Z300"},
                {"SOUNDEX no letter first", Make<ETSoundExFn>(), {T(ete)}, SQL_VARCHAR, ete},
                {"SOUNDEX digit first", Make<ETSoundExFn>(), {T("1ab")}, SQL_VARCHAR, "1ab"},
                {"SOUNDEX empty", Make<ETSoundExFn>(), {T("")}, SQL_VARCHAR, ""},
                {"SOUNDEX NULL", Make<ETSoundExFn>(), {NT()}, SQL_VARCHAR, "NULL"},
                // Narrow text holding invalid UTF-8 (the bytes of a cast from a binary value):
                // LENGTH counts a character by its first byte, UCASE reads each invalid byte
                // of a surrogate as a replacement character.
                {"LENGTH surrogate", LengthOfBareName(), {T("\xED\xA0\x80")}, SQL_INTEGER, "1"},
                {"LENGTH overlong", LengthOfBareName(), {T("\xE0\x80\x80")}, SQL_INTEGER, "1"},
                {"LENGTH overlong of two", LengthOfBareName(), {T("\xC0\x80")}, SQL_INTEGER, "2"},
                {"LENGTH cut by ASCII", LengthOfBareName(), {T("\xE2\x82\x41")}, SQL_INTEGER, "1"},
                {"LENGTH lead F5", LengthOfBareName(), {T("\xF5\x80\x80\x80")}, SQL_INTEGER, "4"},
                {"LENGTH continuations", LengthOfBareName(), {T("\x80\x80 ")}, SQL_INTEGER, "3"},
                {"LENGTH escape, continuations", Make<ETLengthFn>(), {T("\x80\x80 ")}, SQL_INTEGER, "2"},
                {"UCASE surrogate", Make<ETUCaseFn>(), {T("a\xED\xA0\x80")}, SQL_VARCHAR, "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                {"LCASE invalid byte", Make<ETLCaseFn>(), {T("\xC3\x89\xFF")}, SQL_VARCHAR, "\xC3\xA9\xEF\xBF\xBD"},
                // HEX: an integer's 64 bits without leading zeros, bytes and text's UTF-8 two
                // upper-case digits a byte.
                {"HEX 17", Make<ETHexFn>(), {I(17)}, SQL_VARCHAR, "11"},
                {"HEX 0", Make<ETHexFn>(), {I(0)}, SQL_VARCHAR, "0"},
                {"HEX -2", Make<ETHexFn>(), {I(-2)}, SQL_VARCHAR, "FFFFFFFFFFFFFFFE"},
                {"HEX bytes", Make<ETHexFn>(), {B(std::string("\x0a\xff\x00", 3))}, SQL_VARCHAR, "0AFF00"},
                {"HEX no bytes", Make<ETHexFn>(), {B("")}, SQL_VARCHAR, ""},
                {"HEX text", Make<ETHexFn>(), {T(ete)}, SQL_VARCHAR, "C38974C3A920"},
                {"HEX wide result", Make<ETHexFn>(), {T("a")}, SQL_WVARCHAR, "61"},
                {"HEX NULL", Make<ETHexFn>(), {NT()}, SQL_VARCHAR, "NULL"},
                // UNHEX: digits of either case, an odd count as if a 0 led them; any other
                // character (a blank too) makes NULL.
                {"UNHEX", Make<ETUnhexFn>(), {T("0aFF")}, SQL_VARBINARY, "\x0a\xff"},
                {"UNHEX odd", Make<ETUnhexFn>(), {T("abc")}, SQL_VARBINARY, "\x0a\xbc"},
                {"UNHEX one digit", Make<ETUnhexFn>(), {T("a")}, SQL_VARBINARY, "\x0a"},
                {"UNHEX empty", Make<ETUnhexFn>(), {T("")}, SQL_VARBINARY, ""},
                {"UNHEX bad digit", Make<ETUnhexFn>(), {T("0g")}, SQL_VARBINARY, "NULL"},
                {"UNHEX blank", Make<ETUnhexFn>(), {T("0a ")}, SQL_VARBINARY, "NULL"},
                {"UNHEX non-ASCII", Make<ETUnhexFn>(), {T("\xC3\xA9")}, SQL_VARBINARY, "NULL"},
                {"UNHEX NULL", Make<ETUnhexFn>(), {NT()}, SQL_VARBINARY, "NULL"},
                // CONCAT of bytes into bytes: every byte kept, none read as text.
                {"CONCAT bytes", Make<ETConcatFn>(), {B("\xc3"), B(std::string("\xa9\x00\xff", 3))}, SQL_VARBINARY, std::string("\xc3\xa9\x00\xff", 4)},
                {"CONCAT no bytes", Make<ETConcatFn>(), {B(""), B("")}, SQL_VARBINARY, ""},
                {"CONCAT bytes NULL", Make<ETConcatFn>(), {B("\x01"), NT()}, SQL_VARBINARY, "NULL"},
                {"CONCAT NULL bytes", Make<ETConcatFn>(), {NT(), B("\x01")}, SQL_VARBINARY, "NULL"},
            };
            for (const Case& c : cases)
            {
                // A mismatch is reported with the case name and the loop goes on, so one run lists
                // the differing rows together.
                EXPECT_EQ(c.m_expected, Evaluate(c.m_make, c.m_args, c.m_resultType)) << c.m_name;
            }
        }

        // Checks that positions and lengths count characters in both encodings, and that values
        // longer than 255 bytes and 64 KB come through whole.
        TEST(ETStringFns, ComputeByCharacterNarrowAndWide)
        {
            // Long enough that a length kept in one byte would show. SUBSTRING from 299 with a
            // count of 5 finds only characters 299 and 300, hence "xx".
            const std::string long300(300, 'x');
            // 71,680 bytes, more than a 16-bit length can express.
            const std::string long70k(70 * 1024, 'y');
            // Characters of 1, 2, 3, 4 and 1 bytes: 11 bytes, five characters, six UTF-16 units.
            // LOCATE of "z" must therefore give 5, not 11 or 6, and LEFT 4 of the wide form must
            // keep the surrogate pair whole.
            const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z
            // Some rows worked through. INSERT at 3 with length 2 removes "cd" from "abcdef" and
            // puts "XY" there; a start of 10 in "abc" appends. SPACE stops at 255 however many are
            // asked for beyond that. ASCII of a wide euro sign is its code point, 0x20AC = 8364.
            // Tymczak gives 5 for m, one 2 for the neighbours c and z, and another 2 for k after
            // the vowel: T522. The last row's literal is split because "\xFFb" would be read as
            // one longer hex escape.
            const std::vector<Case> cases = {
                {"LEFT negative", Make<ETLeftFn>(), {T("abc"), I(-1)}, SQL_VARCHAR, ""},
                {"LEFT beyond", Make<ETLeftFn>(), {T("abc"), I(10)}, SQL_VARCHAR, "abc"},
                {"LEFT utf8", Make<ETLeftFn>(), {T(utf8), I(3)}, SQL_VARCHAR, "a\xC3\xA9\xE2\x82\xAC"},
                {"LEFT wide utf16 pair", Make<ETLeftFn>(), {W(utf8), I(4)}, SQL_WVARCHAR, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                {"RIGHT zero", Make<ETRightFn>(), {T("abc"), I(0)}, SQL_VARCHAR, ""},
                {"RIGHT utf8", Make<ETRightFn>(), {T(utf8), I(2)}, SQL_VARCHAR, "\xF0\x9F\x98\x80z"},
                {"SUBSTRING 0,3", Make<ETSubstring3Fn>(), {T("abcdef"), I(0), I(3)}, SQL_VARCHAR, "abc"},
                {"SUBSTRING 1,3", Make<ETSubstring3Fn>(), {T("abcdef"), I(1), I(3)}, SQL_VARCHAR, "abc"},
                {"SUBSTRING past end", Make<ETSubstring2Fn>(), {T("abc"), I(5)}, SQL_VARCHAR, ""},
                {"SUBSTRING negative length", Make<ETSubstring3Fn>(), {T("abc"), I(2), I(-1)}, SQL_VARCHAR, ""},
                {"SUBSTRING utf8", Make<ETSubstring3Fn>(), {T(utf8), I(3), I(2)}, SQL_VARCHAR, "\xE2\x82\xAC\xF0\x9F\x98\x80"},
                {"SUBSTRING 300 bytes", Make<ETSubstring3Fn>(), {T(long300), I(299), I(5)}, SQL_VARCHAR, "xx"},
                {"LENGTH trailing spaces", Make<ETLengthFn>(), {T("ab  ")}, SQL_INTEGER, "2"},
                {"LENGTH narrow tab", Make<ETLengthFn>(), {T("ab\t")}, SQL_INTEGER, "3"},
                // A tab counts, in wide text too: only trailing spaces are stripped.
                {"LENGTH wide tab", Make<ETLengthFn>(), {W("ab\t")}, SQL_INTEGER, "3"},
                {"LENGTH wide tab then spaces", Make<ETLengthFn>(), {W("a\tb\t  ")}, SQL_INTEGER, "4"},
                {"LENGTH utf8", Make<ETLengthFn>(), {T(utf8)}, SQL_INTEGER, "5"},
                {"LENGTH 70 KB", Make<ETLengthFn>(), {T(long70k)}, SQL_INTEGER, "71680"},
                {"LOCATE from 3", Make<ETLocate3Fn>(), {T("b"), T("abcb"), I(3)}, SQL_INTEGER, "4"},
                {"LOCATE absent", Make<ETLocate2Fn>(), {T("x"), T("abc")}, SQL_INTEGER, "0"},
                {"LOCATE empty narrow", Make<ETLocate2Fn>(), {T(""), T("abc")}, SQL_INTEGER, "1"},
                {"LOCATE empty wide", Make<ETLocate2Fn>(), {W(""), W("abc")}, SQL_INTEGER, "1"},
                {"LOCATE utf8", Make<ETLocate2Fn>(), {T("z"), T(utf8)}, SQL_INTEGER, "5"},
                {"LOCATE in 300 bytes", Make<ETLocate2Fn>(), {T("y"), T(long300 + "y")}, SQL_INTEGER, "301"},
                {"INSERT", Make<ETInsertFn>(), {T("abcdef"), I(3), I(2), T("XY")}, SQL_VARCHAR, "abXYef"},
                {"INSERT past end", Make<ETInsertFn>(), {T("abc"), I(10), I(1), T("Z")}, SQL_VARCHAR, "abcZ"},
                {"INSERT utf8", Make<ETInsertFn>(), {T(utf8), I(2), I(1), T("-")}, SQL_VARCHAR, "a-\xE2\x82\xAC\xF0\x9F\x98\x80z"},
                {"ASCII narrow", Make<ETAsciiFn>(), {T("A")}, SQL_INTEGER, "65"},
                {"ASCII empty", Make<ETAsciiFn>(), {T("")}, SQL_INTEGER, "0"},
                {"ASCII wide e-acute", Make<ETAsciiFn>(), {W("\xC3\xA9")}, SQL_INTEGER, "233"},
                {"ASCII wide euro", Make<ETAsciiFn>(), {W("\xE2\x82\xAC")}, SQL_INTEGER, "8364"},
                {"CHAR 256", Make<ETCharFn>(), {I(256)}, SQL_VARCHAR, std::string(1, '\0')},
                {"CHAR -1", Make<ETCharFn>(), {I(-1)}, SQL_VARCHAR, ""},
                {"CHAR 233", Make<ETCharFn>(), {I(233)}, SQL_VARCHAR, "\xC3\xA9"},
                {"SPACE 300", Make<ETSpaceFn>(), {I(300)}, SQL_VARCHAR, std::string(255, ' ')},
                {"SPACE -1", Make<ETSpaceFn>(), {I(-1)}, SQL_VARCHAR, ""},
                {"SOUNDEX Robert", Make<ETSoundExFn>(), {T("Robert")}, SQL_VARCHAR, "R163"},
                {"SOUNDEX Rupert", Make<ETSoundExFn>(), {T("Rupert")}, SQL_VARCHAR, "R163"},
                {"SOUNDEX Tymczak", Make<ETSoundExFn>(), {T("Tymczak")}, SQL_VARCHAR, "T522"},
                {"SOUNDEX A", Make<ETSoundExFn>(), {T("A")}, SQL_VARCHAR, "A000"},
                {"SOUNDEX empty", Make<ETSoundExFn>(), {T("")}, SQL_VARCHAR, ""},
                {"SOUNDEX lower i", Make<ETSoundExFn>(), {T("iris")}, SQL_VARCHAR, "I620"},
                {"CONCAT", Make<ETConcatFn>(), {T(utf8), T(long300)}, SQL_VARCHAR, utf8 + long300},
                {"REPEAT", Make<ETRepeatFn>(), {T("ab"), I(3)}, SQL_VARCHAR, "ababab"},
                {"REPEAT negative", Make<ETRepeatFn>(), {T("ab"), I(-1)}, SQL_VARCHAR, ""},
                {"REPLACE", Make<ETReplaceFn>(), {T("a.b.c"), T("."), T("--")}, SQL_VARCHAR, "a--b--c"},
                {"LTRIM", Make<ETLTrimFn>(), {T("  a ")}, SQL_VARCHAR, "a "},
                {"RTRIM", Make<ETRTrimFn>(), {T("  a ")}, SQL_VARCHAR, "  a"},
                // Spaces at both ends only: tabs and inner spaces stay.
                {"TRIM", Make<ETTrimFn>(), {T("  a b ")}, SQL_VARCHAR, "a b"},
                {"TRIM tabs", Make<ETTrimFn>(), {T("\t a\t ")}, SQL_VARCHAR, "\t a\t"},
                {"TRIM blanks", Make<ETTrimFn>(), {T("   ")}, SQL_VARCHAR, ""},
                {"TRIM wide", Make<ETTrimFn>(), {W(" \xC3\x89t\xC3\xA9 ")}, SQL_WVARCHAR, "\xC3\x89t\xC3\xA9"},
                {"UCASE", Make<ETUCaseFn>(), {T("ab\xC3\xA9")}, SQL_VARCHAR, "AB\xC3\x89"},
                {"LCASE wide", Make<ETLCaseFn>(), {W("AB\xC3\x89")}, SQL_WVARCHAR, "ab\xC3\xA9"},
                {"invalid byte kept", Make<ETLeftFn>(), {T("a\xFF" "b"), I(2)}, SQL_VARCHAR, "a\xFF"},
            };
            for (const Case& c : cases)
            {
                // Puts the case name on whatever failure is reported inside this pass of the loop.
                SCOPED_TRACE(c.m_name);
                // The outer check turns an exception from one row into a failure of that row, so
                // the remaining rows still run.
                EXPECT_NO_THROW(EXPECT_EQ(c.m_expected, Evaluate(c.m_make, c.m_args, c.m_resultType)));
            }
        }

        // Separates input that is answered unchanged from input that must raise an SQL error. Both
        // errors come from REPEAT, whose result size is a product and can far exceed its
        // arguments.
        TEST(ETStringFns, RefusesWhatCannotBeComputed)
        {
            // A text that begins with a letter beyond ASCII has no code: it stays as it is.
            EXPECT_EQ("\xC3\xA9t\xC3\xA9", Evaluate(Make<ETSoundExFn>(), {T("\xC3\xA9t\xC3\xA9")}));
            // A repetition larger than the result type holds (and one whose byte count passes
            // 2^32) is refused rather than wrapped.
            EXPECT_THROW(Evaluate(Make<ETRepeatFn>(), {T("abcd"), I(30000)}), SESqlErrorException);
            // 3 times 2,147,483,647 is 6,442,450,941 bytes. Kept in 32 bits that would wrap to
            // 2,147,483,645, so the product has to be formed in a wider type before it is
            // compared.
            EXPECT_THROW(Evaluate(Make<ETRepeatFn>(), {T(std::string(3, 'a')), I(0x7FFFFFFF)}), SESqlErrorException);
        }
    }
}

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Reads the node's whole value in pieces of in_pieceSize bytes.
        std::string ReadPieces(ETValueExpr& io_fn, std::int64_t in_pieceSize)
        {
            // One request object is reused for the whole loop and only its offset changes between
            // reads. The declared length of 1000 leaves room above the values read here.
            std::unique_ptr<Support::SqlTypeMetadata> resultType = Metadata(SQL_VARCHAR);
            resultType->SetLength(1000);
            ETDataRequest request(resultType.get(), true);
            request.SetMaxSize(in_pieceSize);
            std::string whole;
            // The offset advances by the piece size, not by the bytes received, so each piece
            // except the last has to be full. A value of 40 bytes read by 7 is fetched at 0, 7 and
            // so on up to 35, where 5 bytes remain.
            for (std::int64_t offset = 0;; offset += in_pieceSize)
            {
                request.SetOffset(offset);
                const bool more = io_fn.RetrieveData(request);
                // Appended before the flag is tested, because the final piece carries data too.
                // The NULL mark is not examined, so the helper is meant for values that are not
                // NULL.
                whole.append(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
                // A value that ends exactly on a piece boundary may stop here or announce one
                // more, empty piece; the collected text is the same either way.
                if (!more)
                {
                    break;
                }
            }
            return whole;
        }

        // Offsets are made to fall inside a character, inside a repetition and across the join of
        // two operands, places where a function that works out its position from the offset can
        // slip.
        TEST(ETStringFns, RepeatAndConcatServePiecesOfAnyLength)
        {
            // Shared by the text operands of both functions and declared before them, since they
            // receive it as a bare pointer.
            std::unique_ptr<Support::SqlTypeMetadata> textType = Metadata(SQL_VARCHAR);
            textType->SetLength(1000);
            std::unique_ptr<Support::SqlTypeMetadata> countType = Metadata(SQL_INTEGER);
            std::vector<ETValueExprPtr> nodes;
            // With pieces of 3 the second one starts at the z of the first copy and ends between
            // the two bytes of the next accented letter.
            nodes.emplace_back(new ScalarFnTesting::BytesValue("a\xC3\xA9z")); // 4 bytes
            nodes.emplace_back(new ETFixedLiteral<std::int32_t>(10));
            ETRepeatFn repeat({textType.get(), countType.get()}, std::make_unique<ETValueList>(std::move(nodes)));
            repeat.Open();
            std::string expected;
            for (int i = 0; i < 10; ++i)
            {
                expected += "a\xC3\xA9z";
            }
            std::vector<ETValueExprPtr> parts;
            // The literal is split because a and b are hex digits and would otherwise be taken
            // into the escape before them. Both operands are 5 bytes long, so a piece of 7 takes
            // the first whole and 2 bytes of the second.
            parts.emplace_back(new ScalarFnTesting::BytesValue("\xE2\x82\xAC" "ab"));
            parts.emplace_back(new ScalarFnTesting::BytesValue("c\xF0\x9F\x98\x80"));
            ETConcatFn concat({textType.get(), textType.get()}, std::make_unique<ETValueList>(std::move(parts)));
            concat.Open();
            // 40 is exactly the length of the repeated text and 100 exceeds both values, so the
            // exact fit and the single short piece are covered as well. The functions are opened
            // once and read again from offset 0 for each size.
            for (const std::int64_t pieceSize : {1, 3, 7, 40, 100})
            {
                EXPECT_EQ(expected, ReadPieces(repeat, pieceSize)) << pieceSize;
                EXPECT_EQ("\xE2\x82\xAC" "abc\xF0\x9F\x98\x80", ReadPieces(concat, pieceSize)) << pieceSize;
            }
        }
    }
}
