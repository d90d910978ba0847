/*
 * Checks the holders that carry SQL values: how their buffers start, grow, change owner and
 * shrink, which holder SqlDataFactory makes for a type, and when a wrapper may pass a value
 * straight to a target holder. The helpers at the top build metadata, which must outlive the
 * holders made from it, and write or check a byte pattern that shows whether contents survived. A
 * wrapper is used in a fixed order: SetWrapped names the target, the value is written through the
 * wrapping holder, and DoFinalize completes the hand-over.
 */
#include "Support/TypedDataWrapper/SqlData.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/ISqlDataWrapper.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataWrapperBase.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlVarLengthAttachedType.h"
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/WrapperSqlData.h"
#include "TDWTestHelpers.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using Testing::MetadataFactory;

        // A length of 0 means that SetLength isn't called and the metadata keeps the length it was
        // created with. A test that needs a real length of 0 has to set it itself.
        std::unique_ptr<SqlTypeMetadata> Meta(
            std::int16_t in_sqlType,
            std::int64_t in_length = 0,
            TDWBufferOwnership in_ownership = TDW_BUFFER_OWNED)
        {
            std::unique_ptr<SqlTypeMetadata> metadata =
                MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType, false, in_ownership);
            if (0 != in_length)
            {
                metadata->SetLength(in_length);
            }
            return metadata;
        }

        std::unique_ptr<SqlTypeMetadata> ExactMetadata(std::int16_t in_sqlType, std::int16_t in_precision, std::int16_t in_scale)
        {
            std::unique_ptr<SqlTypeMetadata> metadata = Meta(in_sqlType);
            metadata->SetPrecision(in_precision);
            metadata->SetScale(in_scale);
            return metadata;
        }

        // The fixed length of 20 gives the variable-length holders a small first buffer, so the
        // larger lengths set in the tests force it to grow.
        std::unique_ptr<SqlTypeMetadata> TextMetadata(std::int16_t in_sqlType, EncodingType in_encoding)
        {
            std::unique_ptr<SqlTypeMetadata> metadata = Meta(in_sqlType, 20);
            metadata->SetEncoding(in_encoding);
            return metadata;
        }

        // Gives access to AdoptBuffer, which the tests reach through the owned type. Throws
        // std::bad_cast for a holder of another kind.
        SqlVarLengthOwnedType& Owned(SqlData& in_data)
        {
            return dynamic_cast<SqlVarLengthOwnedType&>(in_data);
        }

        // Writes a run of 26 values that then repeats: with 'a', byte 25 is 'z' and byte 26 is 'a'
        // again. It doesn't look at the holder's length or capacity, so the caller must make sure
        // that in_count bytes fit.
        void Fill(SqlData& io_data, std::uint32_t in_count, char in_first)
        {
            char* bytes = static_cast<char*>(io_data.GetBuffer());
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                bytes[i] = static_cast<char>(in_first + (i % 26));
            }
        }

        // Reads from the start of the buffer without regard to GetLength, so it can also check
        // bytes beyond a shortened length. The capacity must be at least in_count.
        bool HasPattern(const SqlData& in_data, std::uint32_t in_count, char in_first)
        {
            const char* bytes = static_cast<const char*>(in_data.GetBuffer());
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                if (bytes[i] != static_cast<char>(in_first + (i % 26)))
                {
                    return false;
                }
            }
            return true;
        }

        TEST(SqlDataTest, OwnedHolderStartsSmallAndGrowsKeepingItsBytes)
        {
            const auto wide = Meta(SQL_VARCHAR, 1000);
            SqlVarLengthOwnedType holder(wide.get());
            // The declared length is 1000, but the first buffer has only 256 bytes and the length
            // starts equal to the capacity. A declared length below that, such as 10, is used as
            // it is.
            EXPECT_EQ(256u, holder.GetCapacity());
            EXPECT_EQ(256u, holder.GetLength());
            EXPECT_FALSE(holder.IsNull());

            const auto narrow = Meta(SQL_VARCHAR, 10);
            SqlVarLengthOwnedType small(narrow.get());
            EXPECT_EQ(10u, small.GetCapacity());
            EXPECT_EQ(10u, small.GetLength());

            Fill(holder, 256, 'a');
            holder.SetLength(300);
            // One growth step is enough: 256 * 1.5 = 384, which holds 300. The length is the one
            // asked for and not the capacity.
            EXPECT_EQ(384u, holder.GetCapacity());
            EXPECT_EQ(300u, holder.GetLength());
            EXPECT_TRUE(HasPattern(holder, 256, 'a'));

            // From 64 KiB on the buffer grows to the exact size, still keeping the bytes
            // already received, so pieces can be accumulated.
            Fill(holder, 300, 'A');
            holder.SetLength(100000);
            EXPECT_EQ(100000u, holder.GetCapacity());
            EXPECT_TRUE(HasPattern(holder, 300, 'A'));

            // Shrinking changes only the length. The buffer keeps its 100000 bytes, and all 300
            // pattern bytes can still be read although the length is now 50.
            holder.SetLength(50);
            EXPECT_EQ(100000u, holder.GetCapacity());
            EXPECT_EQ(50u, holder.GetLength());
            EXPECT_TRUE(HasPattern(holder, 300, 'A'));
        }

        TEST(SqlDataTest, GrowthStepsByHalfAgain)
        {
            struct Case
            {
                std::int64_t m_octetLength;
                std::uint32_t m_newLength;
                std::uint32_t m_capacity;
            };
            // The capacity is multiplied by 1.5 until the new length fits, and the fraction is
            // dropped only at the end. From 1 the steps are 1.5 and 2.25, giving 2; cutting after
            // each step would stay at 1 for ever. From 200, fifteen steps give 87578.78, so 87578,
            // whereas cutting each time would end at 87508. A new length of 65536 skips the steps.
            const Case cases[] = {
                {100, 300, 337},     // 150, 225, 337.5
                {100, 101, 150},
                {1, 2, 2},           // 1.5, 2.25
                {0, 7, 7},           // no buffer yet: the exact size
                {200, 65535, 87578}, // still by steps just below 64 KiB
                {200, 65536, 65536},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_newLength);
                const auto metadata = Meta(SQL_VARBINARY, test.m_octetLength);
                // Meta doesn't set a length of 0, so it is set here again for the case that starts
                // without a buffer.
                metadata->SetLength(test.m_octetLength);
                SqlVarLengthOwnedType holder(metadata.get());
                // The expected capacities hold only if growth starts from exactly this size, so
                // the round stops here if it doesn't.
                ASSERT_EQ(static_cast<std::uint32_t>(test.m_octetLength), holder.GetCapacity());
                holder.SetLength(test.m_newLength);
                EXPECT_EQ(test.m_capacity, holder.GetCapacity());
                EXPECT_EQ(test.m_newLength, holder.GetLength());
            }
        }

        TEST(SqlDataTest, OwnedBuffersCanBeHandedOverAndTaken)
        {
            const auto metadata = Meta(SQL_VARCHAR, 16);
            SqlVarLengthOwnedType first(metadata.get());
            SqlVarLengthOwnedType second(metadata.get());
            Fill(first, 16, 'k');

            // The holder gives up its buffer and is left with a null pointer and length 0. Until
            // AdoptBuffer takes it below, the bytes are known only through this plain struct.
            const SqlVarLengthBuffer taken = first.ReleaseBuffer();
            EXPECT_EQ(16u, taken.m_capacity);
            EXPECT_EQ(nullptr, first.GetBuffer());
            EXPECT_EQ(0u, first.GetLength());

            // Replaces the buffer the second holder had. The pointer itself is taken over and no
            // bytes are copied, which the address check confirms.
            second.AdoptBuffer(taken, 40);
            EXPECT_EQ(taken.m_buffer, second.GetBuffer());
            EXPECT_EQ(16u, second.GetLength()); // cut to the capacity
            EXPECT_TRUE(HasPattern(second, 16, 'k'));

            // The emptied holder grows from nothing.
            first.SetLength(3);
            EXPECT_EQ(3u, first.GetCapacity());
            EXPECT_NE(nullptr, first.GetBuffer());

            // An owned holder refuses memory that stays with the caller; that is the attached
            // type's task.
            EXPECT_THROW(first.AttachBuffer(nullptr, 0), ErrorException);
        }

        TEST(SqlDataTest, AttachedHolderPointsAtTheCallersBytes)
        {
            const auto metadata = Meta(SQL_VARCHAR, 10, TDW_BUFFER_ATTACHED);
            // Allocates nothing: until AttachBuffer is called the pointer is null and the length
            // 0, even though the metadata says 10.
            SqlVarLengthAttachedType holder(metadata.get());
            EXPECT_EQ(nullptr, holder.GetBuffer());
            EXPECT_EQ(0u, holder.GetLength());

            char bytes[] = "attached";
            // Passes 8 to leave out the terminating zero of the array. The array must outlive the
            // holder's use of it, since only the pointer is kept.
            holder.AttachBuffer(bytes, 8);
            EXPECT_EQ(bytes, holder.GetBuffer());
            EXPECT_EQ(8u, holder.GetLength());
            // The buffer belongs to the caller, so it can't be resized, and even a shorter length
            // is refused. The failed call leaves the length at 8.
            EXPECT_EQ("InvalidOperation", Testing::RaisedKey([&] { holder.SetLength(4); }));
            EXPECT_EQ(8u, holder.GetLength());

            const auto owned = Meta(SQL_VARCHAR, 10);
            // The ownership in the metadata must match the holder class in both directions, and
            // the constructors check it.
            EXPECT_THROW(SqlVarLengthAttachedType wrong(owned.get()), std::runtime_error);
            EXPECT_THROW(SqlVarLengthOwnedType wrong(metadata.get()), std::runtime_error);

            const auto negative = Meta(SQL_VARBINARY, 10);
            negative->SetBinaryOctetLengthMode(0);
            // The octet length is signed in the metadata but the capacity is an unsigned 32-bit
            // number, where -5 would turn into 4294967291. The constructor rejects it before a
            // buffer is sized from it.
            negative->SetOctetLength(-5);
            EXPECT_EQ("InvalidArgumentParam", Testing::RaisedKey([&] { SqlVarLengthOwnedType bad(negative.get()); }));
        }

        TEST(SqlDataTest, FactoryMakesTheHolderOfEachType)
        {
            SqlDataFactory factory;
            struct Case
            {
                std::int16_t m_sqlType;
                bool m_unsigned;
                std::uint32_t m_length;
            };
            // Lengths in bytes. SQL_FLOAT takes 8 like SQL_DOUBLE, while SQL_REAL takes 4. The
            // last three use sizeof, so they follow the layout of the value types.
            const Case cases[] = {
                {SQL_BIT, false, 1},
                {SQL_TINYINT, true, 1},
                {SQL_TINYINT, false, 1},
                {SQL_SMALLINT, false, 2},
                {SQL_INTEGER, true, 4},
                {SQL_REAL, false, 4},
                {SQL_BIGINT, false, 8},
                {SQL_DOUBLE, false, 8},
                {SQL_FLOAT, false, 8},
                {SQL_TYPE_DATE, false, 6},
                {SQL_TYPE_TIME, false, 12},
                {SQL_TYPE_TIMESTAMP, false, 16},
                {SQL_NUMERIC, false, sizeof(TDWExactNumericType)},
                {SQL_GUID, false, sizeof(TDWGuid)},
                {SQL_INTERVAL_YEAR, false, sizeof(TDWSingleFieldInterval)},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_sqlType);
                const auto metadata = MetadataFactory().CreateNewSqlTypeMetadata(test.m_sqlType, test.m_unsigned);
                const std::unique_ptr<SqlData> holder = factory.CreateNewSqlData(metadata.get());
                EXPECT_EQ(metadata.get(), holder->GetMetadata());
                EXPECT_EQ(test.m_length, holder->GetLength());
                EXPECT_FALSE(holder->IsNull());
                holder->SetLength(1); // ignored by fixed holders
                EXPECT_EQ(test.m_length, holder->GetLength());
                // A fixed holder contains its value, so there is no pointer to redirect. Unlike
                // SetLength, which is silently ignored, attaching raises an error.
                EXPECT_EQ("InvalidOperation", Testing::RaisedKey([&] { holder->AttachBuffer(nullptr, 0); }));
                // Numbers start at zero.
                if (metadata->IsIntegerType() || metadata->IsApproximateNumericType() || (SQL_BIT == test.m_sqlType))
                {
                    // Both strings are built with an explicit length, because the bytes compared
                    // are zeros and would otherwise end the string at once. Zero bytes also mean
                    // 0.0 for the floating-point types.
                    EXPECT_EQ(std::string(test.m_length, '\0'),
                        std::string(static_cast<const char*>(holder->GetBuffer()), test.m_length));
                }
            }

            const auto timestamp = Meta(SQL_TYPE_TIMESTAMP);
            const std::unique_ptr<SqlData> stamp = factory.CreateNewSqlData(timestamp.get());
            // A timestamp can't start as all zeros, as month 0 and day 0 don't exist; it starts at
            // midnight on 1 January 1900.
            const TDWTimestamp& value = dynamic_cast<SqlFixedLengthType<TDWTimestamp>&>(*stamp).GetValue();
            EXPECT_EQ(1900, value.Year);
            EXPECT_EQ(1, value.Month);
            EXPECT_EQ(1, value.Day);
            EXPECT_EQ(0, value.Hour);
            EXPECT_EQ(0u, value.Fraction);
            stamp->SetNull(true);
            EXPECT_TRUE(stamp->IsNull());

            const auto owned = Meta(SQL_WVARCHAR, 4);
            // The holder is a temporary that lives until the end of the statement, so the cast
            // pointer may be compared with null here but must not be kept.
            EXPECT_NE(nullptr, dynamic_cast<SqlVarLengthOwnedType*>(factory.CreateNewSqlData(owned.get()).get()));
            const auto attached = Meta(SQL_LONGVARBINARY, 4, TDW_BUFFER_ATTACHED);
            EXPECT_NE(nullptr, dynamic_cast<SqlVarLengthAttachedType*>(factory.CreateNewSqlData(attached.get()).get()));
        }

        TEST(SqlDataTest, FactoryRejectsTypesWithoutHolder)
        {
            SqlDataFactory factory;
            const auto metadata = Meta(SQL_INTEGER);
            // Replaces only the type index of INTEGER metadata. The factory chooses by this index,
            // and the error carries its name.
            metadata->SetTDWType(TDW_SQL_CUSTOM);
            const Testing::RaisedError custom = Testing::CatchError([&] { factory.CreateNewSqlData(metadata.get()); });
            EXPECT_EQ("SQLTDWTypeNotSupported", custom.m_key);
            EXPECT_EQ(std::vector<std::string>{"TDW_SQL_CUSTOM"}, custom.m_parameters);

            metadata->SetTDWType(TDW_SQL_NOTYPE);
            EXPECT_EQ(std::vector<std::string>{"TDW_SQL_NOTYPE"},
                Testing::CatchError([&] { factory.CreateNewSqlData(metadata.get()); }).m_parameters);

            // An index from the C types isn't a SQL type at all and ends in std::runtime_error,
            // not in the keyed error used for SQL indexes without a holder.
            metadata->SetTDWType(TDW_C_CHAR);
            EXPECT_THROW(factory.CreateNewSqlData(metadata.get()), std::runtime_error);

            const auto text = Meta(SQL_VARCHAR, 4);
            // A value that is neither owned nor attached, so no holder class fits the text type
            // and the factory throws.
            text->SetBufferOwnership(static_cast<TDWBufferOwnership>(7));
            EXPECT_THROW(factory.CreateNewSqlData(text.get()), std::runtime_error);
        }

        /// A factory whose hook makes a holder for every INTEGER.
        class CustomIntegerFactory : public SqlDataFactory
        {
        public:
            std::unique_ptr<SqlData> CreateCustomSqlData(SqlTypeMetadata* in_metadata) override
            {
                // Returning nullptr declines the type and leaves it to the standard holders.
                if (SQL_INTEGER != in_metadata->GetSqlType())
                {
                    return nullptr;
                }
                return std::make_unique<SqlFixedLengthType<std::int64_t>>(in_metadata);
            }
        };

        TEST(SqlDataTest, CustomHolderComesFirst)
        {
            CustomIntegerFactory factory;
            const auto integer = Meta(SQL_INTEGER);
            EXPECT_TRUE(factory.HasCustomSqlData(integer.get()));
            // The hook's holder stores 8 bytes, whereas the standard one for SQL_INTEGER has 4, so
            // the length shows which of them was made.
            EXPECT_EQ(8u, factory.CreateNewSqlData(integer.get())->GetLength());

            // No pass-through for a type with a custom holder.
            const auto other = Meta(SQL_INTEGER);
            std::unique_ptr<SqlData> holder;
            EXPECT_EQ(nullptr, factory.CreateWrapperForStandardEquivalentTypes(integer.get(), other.get(), holder));
            EXPECT_EQ(nullptr, holder);
        }

        TEST(SqlDataTest, PassThroughOnlyForEquivalentTypes)
        {
            // Owns both metadata objects, because the holder made in a round keeps a pointer to
            // the source. The holder is destroyed at the end of its round, before the cases are.
            struct Case
            {
                const char* m_name;
                std::unique_ptr<SqlTypeMetadata> m_source;
                std::unique_ptr<SqlTypeMetadata> m_target;
                const char* m_kind;
            };
            auto tinyint = MetadataFactory().CreateNewSqlTypeMetadata(SQL_TINYINT, true);
            auto signedTiny = Meta(SQL_TINYINT);
            // Filled with push_back because a Case contains unique_ptrs and can be moved but not
            // copied, which an initializer list would require.
            std::vector<Case> cases;
            // Exact numerics pass when the scales are equal and the target's precision is not
            // smaller: (10,2) fits (12,2), but not (9,2), and (12,3) has another scale.
            cases.push_back({"decimal to wider numeric", ExactMetadata(SQL_DECIMAL, 10, 2), ExactMetadata(SQL_NUMERIC, 12, 2), "exact"});
            cases.push_back({"narrower numeric", ExactMetadata(SQL_DECIMAL, 10, 2), ExactMetadata(SQL_NUMERIC, 9, 2), "none"});
            cases.push_back({"other scale", ExactMetadata(SQL_DECIMAL, 10, 2), ExactMetadata(SQL_NUMERIC, 12, 3), "none"});
            cases.push_back({"float to double", Meta(SQL_FLOAT), Meta(SQL_DOUBLE), "double"});
            cases.push_back({"real to double", Meta(SQL_REAL), Meta(SQL_DOUBLE), "none"});
            // The wrapper follows the source's signedness, so the same SQL_BIT target gives an
            // unsigned or a signed byte.
            cases.push_back({"tinyint to bit", std::move(tinyint), Meta(SQL_BIT), "unsigned byte"});
            cases.push_back({"signed tinyint to bit", std::move(signedTiny), Meta(SQL_BIT), "signed byte"});
            cases.push_back({"smallint to bit", Meta(SQL_SMALLINT), Meta(SQL_BIT), "none"});
            // Text passes only if its bytes mean the same in the target's encoding. ASCII bytes
            // are valid Latin-1, but Latin-1 bytes above 127 aren't ASCII, so that pair works in
            // one direction only.
            cases.push_back({"cp1252 to ibm-5348", TextMetadata(SQL_CHAR, ENC_CP1252), TextMetadata(SQL_VARCHAR, ENC_IBM_5348), "var"});
            cases.push_back({"ascii to latin1", TextMetadata(SQL_CHAR, ENC_US_ASCII), TextMetadata(SQL_VARCHAR, ENC_LATIN1), "var"});
            cases.push_back({"utf-8 to cp1252", TextMetadata(SQL_CHAR, ENC_UTF8), TextMetadata(SQL_VARCHAR, ENC_CP1252), "none"});
            cases.push_back({"latin1 to ascii", TextMetadata(SQL_CHAR, ENC_LATIN1), TextMetadata(SQL_VARCHAR, ENC_US_ASCII), "none"});
            cases.push_back({"utf-16 to utf-16", TextMetadata(SQL_WCHAR, ENC_UTF16_LE), TextMetadata(SQL_WLONGVARCHAR, ENC_UTF16_LE), "var"});
            cases.push_back({"binary to binary", Meta(SQL_BINARY, 4), Meta(SQL_LONGVARBINARY, 4), "var"});
            cases.push_back({"binary to char", Meta(SQL_BINARY, 4), TextMetadata(SQL_VARCHAR, ENC_UTF8), "none"});
            cases.push_back({"integer to integer", Meta(SQL_INTEGER), Meta(SQL_INTEGER), "none"});
            // Equal types aren't enough: both sides must own their buffers, since the wrapper has
            // to resize and hand over the target's memory.
            cases.push_back({"attached", Meta(SQL_VARCHAR, 4, TDW_BUFFER_ATTACHED), Meta(SQL_VARCHAR, 4, TDW_BUFFER_ATTACHED), "none"});
            cases.push_back({"mixed ownership", Meta(SQL_VARCHAR, 4), Meta(SQL_VARCHAR, 4, TDW_BUFFER_ATTACHED), "none"});
            // SQL_FLOAT to SQL_DOUBLE passed above; the custom type flag on the source alone is
            // enough to refuse it.
            auto customFlag = Meta(SQL_FLOAT);
            customFlag->SetCustomTypeFlag(1);
            cases.push_back({"custom type", std::move(customFlag), Meta(SQL_DOUBLE), "none"});

            SqlDataFactory factory;
            for (Case& test : cases)
            {
                SCOPED_TRACE(test.m_name);
                // Starts with an unrelated holder instead of null, so that a refused pair must
                // also reset it. If the function left it in place, the null comparison below would
                // fail.
                std::unique_ptr<SqlData> holder = std::make_unique<SqlFixedLengthType<int>>(test.m_source.get());
                ISqlDataWrapper* wrapper =
                    factory.CreateWrapperForStandardEquivalentTypes(test.m_source.get(), test.m_target.get(), holder);
                // The kind is read from the dynamic type of the holder. A null holder fails all
                // the casts and stays "none".
                std::string kind = "none";
                if (nullptr != dynamic_cast<SqlDataWrapperBase<TDWExactNumericType>*>(holder.get()))
                {
                    kind = "exact";
                }
                else if (nullptr != dynamic_cast<SqlDataWrapperBase<double>*>(holder.get()))
                {
                    kind = "double";
                }
                else if (nullptr != dynamic_cast<SqlDataWrapperBase<unsigned char>*>(holder.get()))
                {
                    kind = "unsigned byte";
                }
                else if (nullptr != dynamic_cast<SqlDataWrapperBase<signed char>*>(holder.get()))
                {
                    kind = "signed byte";
                }
                else if (nullptr != dynamic_cast<WrapperSqlData*>(holder.get()))
                {
                    kind = "var";
                }
                EXPECT_EQ(test.m_kind, kind);
                EXPECT_EQ(nullptr == wrapper, nullptr == holder);
                if (holder)
                {
                    EXPECT_EQ(test.m_source.get(), holder->GetMetadata());
                    // The wrapper is the holder itself seen through its other interface. It must
                    // not be deleted separately and is valid only as long as the holder.
                    EXPECT_EQ(dynamic_cast<ISqlDataWrapper*>(holder.get()), wrapper);
                }
            }
        }

        TEST(SqlDataTest, FixedWrapperHandsItsValueOver)
        {
            SqlDataFactory factory;
            const auto source = Meta(SQL_FLOAT);
            const auto target = Meta(SQL_DOUBLE);
            std::unique_ptr<SqlData> holder;
            ISqlDataWrapper* wrapper = factory.CreateWrapperForStandardEquivalentTypes(source.get(), target.get(), holder);
            ASSERT_NE(nullptr, wrapper);
            const std::unique_ptr<SqlData> targetHolder = factory.CreateNewSqlData(target.get());

            // The target has to be named before DoFinalize, which asserts that there is one. The
            // value is then written to the wrapper's own storage and reaches the target in
            // DoFinalize.
            wrapper->SetWrapped(targetHolder.get());
            dynamic_cast<SqlFixedLengthType<double>&>(*holder).GetValue() = 2.5;
            wrapper->DoFinalize();
            EXPECT_EQ(2.5, dynamic_cast<SqlFixedLengthType<double>&>(*targetHolder).GetValue());
            EXPECT_FALSE(targetHolder->IsNull());

            // A NULL value leaves the target's bytes and marks it NULL.
            wrapper->SetWrapped(targetHolder.get());
            // Differs from the 2.5 already in the target, so a copy made in spite of the NULL flag
            // would show.
            dynamic_cast<SqlFixedLengthType<double>&>(*holder).GetValue() = 7.0;
            holder->SetNull(true);
            wrapper->DoFinalize();
            EXPECT_TRUE(targetHolder->IsNull());
            EXPECT_EQ(2.5, dynamic_cast<SqlFixedLengthType<double>&>(*targetHolder).GetValue());
        }

        TEST(SqlDataTest, VariableWrapperWritesIntoTheTargetBuffer)
        {
            SqlDataFactory factory;
            const auto source = TextMetadata(SQL_VARCHAR, ENC_UTF8);
            const auto target = TextMetadata(SQL_LONGVARCHAR, ENC_UTF8);
            std::unique_ptr<SqlData> holder;
            ISqlDataWrapper* wrapper = factory.CreateWrapperForStandardEquivalentTypes(source.get(), target.get(), holder);
            ASSERT_NE(nullptr, wrapper);
            const std::unique_ptr<SqlData> targetHolder = factory.CreateNewSqlData(target.get());

            wrapper->SetWrapped(targetHolder.get());
            // Unlike the fixed wrapper, this one has no bytes of its own while a target is set: it
            // exposes the target's buffer, so what is written needs no copy at the end.
            EXPECT_EQ(targetHolder->GetBuffer(), holder->GetBuffer());
            holder->SetLength(1000); // grows the target's buffer
            EXPECT_EQ(1000u, targetHolder->GetLength());
            // Growing may move the buffer, so the pointer is fetched again from both sides; one
            // kept from before SetLength could be stale.
            EXPECT_EQ(targetHolder->GetBuffer(), holder->GetBuffer());
            Fill(*holder, 1000, 'a');
            holder->SetLength(600);
            wrapper->DoFinalize();

            EXPECT_EQ(600u, targetHolder->GetLength());
            EXPECT_TRUE(HasPattern(*targetHolder, 600, 'a'));
            // DoFinalize cuts the link: the wrapper no longer sees the target's buffer and its
            // length is 0, so SetWrapped has to be called again before the next value.
            EXPECT_NE(targetHolder->GetBuffer(), holder->GetBuffer());
            EXPECT_EQ(0u, holder->GetLength());

            // Adopted and released buffers go to the target too.
            wrapper->SetWrapped(targetHolder.get());
            // Allocated with malloc and not freed here, as the call to AdoptBuffer passes it on to
            // the target behind the wrapper.
            SqlVarLengthBuffer buffer{8, static_cast<unsigned char*>(std::malloc(8))};
            std::memcpy(buffer.m_buffer, "adopted!", 8);
            Owned(*holder).AdoptBuffer(buffer, 8);
            EXPECT_EQ(buffer.m_buffer, targetHolder->GetBuffer());
            EXPECT_EQ(8u, targetHolder->GetLength());
            holder->SetNull(true);
            wrapper->DoFinalize();
            EXPECT_TRUE(targetHolder->IsNull());
            // For a NULL value only the flag is new. The adopted buffer was the target's from the
            // moment of AdoptBuffer and stays there.
            EXPECT_EQ(buffer.m_buffer, targetHolder->GetBuffer());

            // Only owned variable-length targets can be wrapped.
            const auto fixed = Meta(SQL_INTEGER);
            const std::unique_ptr<SqlData> fixedHolder = factory.CreateNewSqlData(fixed.get());
            // The target is a fixed INTEGER holder without a buffer that could be shared, so
            // SetWrapped itself throws and DoFinalize isn't reached.
            EXPECT_THROW(wrapper->SetWrapped(fixedHolder.get()), std::runtime_error);
        }

        TEST(SqlDataTest, FinalizingWithoutTargetEndsTheProcess)
        {
            // In this style gtest starts the test program again for the child process and runs
            // just this test there, instead of continuing in a plain fork, which is unreliable
            // once threads exist.
            GTEST_FLAG_SET(death_test_style, "threadsafe");
            const auto source = Meta(SQL_FLOAT);
            SqlDataWrapperBase<double> wrapper(source.get());
            // The text is matched against what the dying process writes to stderr, so the wording
            // of the assertion, member name included, is part of the check.
            EXPECT_DEATH(wrapper.DoFinalize(), "Assertion Failed: this->m_wrapped");
        }

        TEST(SqlDataTest, WideStringFromAHolderUsesItsEncoding)
        {
            SqlDataFactory factory;
            const auto utf16 = TextMetadata(SQL_WVARCHAR, ENC_UTF16_LE);
            const std::unique_ptr<SqlData> holder = factory.CreateNewSqlData(utf16.get());
            const char16_t text[] = u"h\u00e9!";
            // Lengths are in bytes: three UTF-16 units make 6. The terminating unit of the array
            // is left out both here and in the copy, so the string must be read by length.
            holder->SetLength(6);
            std::memcpy(holder->GetBuffer(), text, 6);
            EXPECT_EQ(kelvo_wstring(u"h\u00e9!"), kelvo_wstring(holder.get()));

            holder->SetNull(true);
            // A NULL holder gives a NULL string, which is distinct from an empty one.
            EXPECT_TRUE(kelvo_wstring(holder.get()).IsNull());

            const auto integer = Meta(SQL_INTEGER);
            const std::unique_ptr<SqlData> number = factory.CreateNewSqlData(integer.get());
            // A holder that isn't character data has no encoding to read its bytes with, so the
            // constructor throws.
            EXPECT_THROW(kelvo_wstring{number.get()}, std::runtime_error);
        }

        TEST(SqlDataTest, ConvertedLengthShrinksTheLength)
        {
            const auto metadata = Meta(SQL_VARCHAR, 100);
            SqlVarLengthOwnedType holder(metadata.get());
            // Starts at 0 without shortening the holder; only a call to SetConvertedLength affects
            // the length.
            EXPECT_EQ(0u, holder.GetConvertedLength());
            holder.SetLength(80);
            // The length becomes the smaller of the two values: min(80, 120) leaves 80, and the
            // later 30 brings it down to 30. A converted length never makes the holder longer.
            holder.SetConvertedLength(120);
            EXPECT_EQ(80u, holder.GetLength());
            holder.SetConvertedLength(30);
            EXPECT_EQ(30u, holder.GetLength());
            EXPECT_EQ(30u, holder.GetConvertedLength());
        }
    }
}
