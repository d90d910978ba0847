/*
 * Checks the packed row format and the column store, with both sizes and contents compared. A
 * packed row is a header, a table of narrow or wide offsets and then the data, with the strictest
 * alignment first; rows are written, measured and decoded in two ways that must agree. The store
 * keeps values by column and row in one data area, overwrites in place when the new value fits and
 * appends otherwise. Its saved block is loaded into a second store, and damaged copies must be
 * refused without changing the target.
 */
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/rowform.h"

using namespace Kelvo;

namespace
{
    // The result points into the string and is valid only while that string lives. In a call such
    // as Put(Text("abc"), 1, 0) the temporary lasts until the call has returned.
    ValRef Text(const std::string& in_text)
    {
        return ValRef{reinterpret_cast<const std::uint8_t*>(in_text.data()), static_cast<std::intptr_t>(in_text.size())};
    }

    // A length of -1 means NULL. An empty value has length 0 and must stay distinct from it.
    const ValRef NULL_VALUE{nullptr, -1};

    std::string AsText(ValRef in_value)
    {
        return (in_value.leng < 0) ? std::string("<NULL>") : std::string(reinterpret_cast<const char*>(in_value.data), in_value.leng);
    }

    /// Packs a row into 8-aligned memory and decodes it again.
    std::vector<std::string> RoundTrip(rowform* in_form, const std::vector<ValRef>& in_values, std::uint64_t& out_size)
    {
        out_size = rowform_size(in_form, in_values.data());
        // 64-bit words give the row its 8-byte alignment. The division rounds down, so one more
        // word is added: 15 bytes get 2 words.
        std::vector<std::uint64_t> memory(out_size / 8 + 1);
        std::uint8_t* const row = reinterpret_cast<std::uint8_t*>(memory.data());
        rowform_put(in_form, in_values.data(), ValRef{row, static_cast<std::intptr_t>(out_size)});
        EXPECT_EQ(out_size, rowform_row_size(in_form, row, out_size));
        // The start length of 0 is not the NULL mark, so a NULL column passes only if rowform_vals
        // really writes its -1.
        std::vector<ValRef> decoded(in_values.size(), ValRef{nullptr, 0});
        EXPECT_EQ(out_size, rowform_vals(in_form, decoded.data(), row));
        std::vector<std::string> texts;
        for (std::uint32_t column = 0; column < in_values.size(); ++column)
        {
            texts.push_back(AsText(decoded[column]));
            // Reading one column must give the same value as decoding the whole row.
            EXPECT_EQ(texts.back(), AsText(rowform_col(in_form, row, column)));
        }
        return texts;
    }

    TEST(RowFormTest, SizesAndRoundTrips)
    {
        const std::string ten(10, 'x');
        const std::string big(300, 'b');
        struct Case
        {
            std::vector<std::uint32_t> alignments;
            std::vector<std::string> values; // "<NULL>" for NULL
            // In the last case three wide entries of 4 bytes follow the header, so the data starts
            // at 16. The 300 bytes end at 316, already a multiple of 2 for "yy", and NULL takes no
            // data, which gives 318.
            std::uint64_t size;
        } cases[] = {
            // Header 4, one narrow entry, data start 5, 10 bytes.
            {{1}, {ten}, 15},
            // Alignments 1, 8, 4: stored as columns 1, 2, 0; data start align8(4 + 3) = 8.
            {{1, 8, 4}, {"a", "bbbbbbbb", "cccc"}, 8 + 13},
            {{1, 1, 1}, {"<NULL>", "", "z"}, 4 + 3 + 1},
            // 250 bytes of data would make 257 with narrow offsets: wide ones, 4 + 8 + 250.
            {{1, 1}, {std::string(200, 'p'), std::string(50, 'q')}, 4 + 8 + 250},
            // Narrow size of exactly 256 is wide already: 4 + 2 = 6 + 250 = 256 -> 4 + 8 + 250.
            {{1, 1}, {std::string(125, 'p'), std::string(125, 'q')}, 4 + 8 + 250},
            {{8, 1, 2}, {big, "<NULL>", "yy"}, AlignUp(4 + 12, 8) + 302},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.size);
            rowform* const form = rowform_create(static_cast<std::uint32_t>(c.alignments.size()), c.alignments.data());
            ASSERT_NE(nullptr, form);
            std::vector<ValRef> values;
            for (const std::string& value : c.values)
            {
                values.push_back(("<NULL>" == value) ? NULL_VALUE : Text(value));
            }
            std::uint64_t size = 0;
            // RoundTrip also fills in size, so this has to come before the size check.
            EXPECT_EQ(c.values, RoundTrip(form, values, size));
            EXPECT_EQ(c.size, size);
            rowform_destroy(form);
        }
    }

    TEST(RowFormTest, BadDescriptorsAreRefused)
    {
        const std::uint32_t three[] = {3};
        const std::uint32_t zero[] = {0};
        EXPECT_EQ(nullptr, rowform_create(0, nullptr));
        EXPECT_EQ(EINVAL, errno);
        // Neither 3 nor 0 is a power of two, so neither can be an alignment.
        EXPECT_EQ(nullptr, rowform_create(1, three));
        EXPECT_EQ(nullptr, rowform_create(1, zero));
        // A null list of alignments is accepted as long as there are columns.
        rowform* const form = rowform_create(40, nullptr);
        ASSERT_NE(nullptr, form);
        // A truncated row: the offset table does not fit the bytes available.
        std::vector<std::uint8_t> row(64, 0);
        // Even narrow offsets for 40 columns need 4 + 40 = 44 bytes, more than the 20 given. A
        // size of 0 reports the refusal.
        EXPECT_EQ(0u, rowform_row_size(form, row.data(), 20));
        rowform_destroy(form);
    }

    TEST(RowStoreTest, PutInPlaceAndAppended)
    {
        RowStore store(3, {8, 1, 1});
        // Trailing alignments of 1 are dropped: {8, 1, 1} keeps one entry and {1, 1, 1} none.
        EXPECT_EQ(1u, store.GetAlignments().size());
        EXPECT_TRUE(RowStore(3, {1, 1, 1}).GetAlignments().empty());
        store.Put(Text("abc"), 1, 0);
        store.Put(Text("12345678"), 0, 1);
        // "abc" takes bytes 0 to 2. Column 0 is aligned to 8, so its value starts at 8 and leaves
        // a gap of 5 bytes.
        EXPECT_EQ(8u, reinterpret_cast<std::uintptr_t>(store.Get(0, 1).data) - reinterpret_cast<std::uintptr_t>(store.Get(1, 0).data));
        const std::uint64_t size = store.GetDataSize();
        // Shorter over longer: in place.
        store.Put(Text("xy"), 1, 0);
        EXPECT_EQ(size, store.GetDataSize());
        EXPECT_EQ("xy", AsText(store.Get(1, 0)));
        // Longer: appended, the old bytes abandoned.
        store.Put(Text("longer value"), 1, 0);
        // The new value has 12 bytes and its column has alignment 1, so the data grows by exactly
        // 12 without padding.
        EXPECT_EQ(size + 12, store.GetDataSize());
        EXPECT_EQ("longer value", AsText(store.Get(1, 0)));
        store.Put(NULL_VALUE, 2, 3);
        EXPECT_EQ("<NULL>", AsText(store.Get(2, 3)));
        // Row 9 was never written and reads as NULL, just like the NULL stored in row 3.
        EXPECT_EQ("<NULL>", AsText(store.Get(2, 9)));

        std::vector<std::uint8_t> block(store.GetSaveSize());
        EXPECT_EQ(block.size(), store.Save(block.data()));
        // {8} is the trimmed form of the {8, 1, 1} that the saved store was built with.
        RowStore loaded(3, {8});
        EXPECT_EQ(block.size(), loaded.Load(block.data(), block.size()));
        EXPECT_EQ("longer value", AsText(loaded.Get(1, 0)));
        EXPECT_EQ("12345678", AsText(loaded.Get(0, 1)));
    }

    TEST(RowStoreTest, DamagedBlocksAreRefused)
    {
        RowStore store(2, {});
        store.Put(Text("hello"), 0, 0);
        store.Put(Text("world!"), 1, 0);
        std::vector<std::uint8_t> good(store.GetSaveSize());
        store.Save(good.data());
        // Changes one 32-bit field in a copy, so the cases stay independent. The block holds the
        // value count at 0, a position and length for each value from 4 on, the data size at 4 +
        // 16 for two values, and then the data.
        const auto patched = [&good](std::size_t in_offset, std::uint32_t in_value) {
            std::vector<std::uint8_t> block = good;
            std::memcpy(block.data() + in_offset, &in_value, 4);
            return block;
        };
        struct Case
        {
            const char* what;
            std::vector<std::uint8_t> block;
            std::size_t length;
        } cases[] = {
            {"value count past the block", patched(0, 0x20000000), good.size()},
            {"value count just past the block", patched(0, 3), good.size()},
            {"data size past the block", patched(4 + 16, 1000), good.size()},
            {"value past the data", patched(4 + 8, 7), good.size()},
            {"length below -1", patched(4 + 4, 0xFFFFFFF0u), good.size()},
            {"negative position", patched(4, 0xFFFFFFFFu), good.size()},
            {"position plus length wrapping", patched(4 + 8, 0x7FFFFFFF), good.size()},
            {"truncated", good, good.size() - 1},
            {"empty", good, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            RowStore target(2, {});
            // Loading must check the whole block before it replaces anything, so this value has to
            // survive the exception.
            target.Put(Text("kept"), 0, 0);
            EXPECT_THROW(target.Load(c.block.data(), c.length), std::runtime_error);
            EXPECT_EQ("kept", AsText(target.Get(0, 0)));
        }
        try
        {
            RowStore(2, {}).Load(patched(4 + 8, 7).data(), good.size());
        }
        catch (const std::runtime_error& e)
        {
            // "hello" and "world!" make 11 bytes, with the second value at 5. Moved to 7, its 6
            // bytes would end at 13, past the data.
            EXPECT_STREQ("Invalid pos/len 7/6 for vals[1] with dataSize 11", e.what());
        }
    }
}
