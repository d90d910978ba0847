/*
 * Tests the Slick column format from its smallest pieces up to whole images. The primitives are
 * checked against known bytes; encoder and decoder are then checked against known images, by round
 * trips over random blocks, and with damaged input. A block holds its cells by column and row:
 * Encode puts them into an encoder row by row and saves an image, and ExpectDecodes loads that
 * image and compares the cells bit for bit. Random blocks come from fixed seeds, so a failure can
 * be repeated.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Slick/Slick.h"
#include "Support/Slick/SlickPrimitives.h"

using namespace Kelvo;
using namespace Kelvo::SlickPrimitives;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // Passed as the byte budget of deslick_load where the size of the decoded data isn't what is
    // being tested.
    constexpr std::uint64_t NO_LIMIT = std::numeric_limits<std::uint64_t>::max();

    /// One cell: NULL or bytes.
    struct Cell
    {
        bool isNull;
        Bytes bytes;
    };

    using Block = std::vector<std::vector<Cell>>; // [column][row]

    // Saves into a buffer of the estimated size, which must be an upper bound for this to work,
    // and cuts it to the bytes written. A failed save gives an empty image, as casting -1 to a
    // size would ask for a huge one.
    Bytes Save(enslick* io_encoder)
    {
        Bytes image(enslick_size_estimate(io_encoder));
        const std::int64_t written = enslick_save(io_encoder, image.data(), image.size());
        EXPECT_GT(written, 0);
        image.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
        return image;
    }

    // Puts the whole block and saves it as one image. A caller's encoder is reused and left open,
    // so its state carries over from block to block; otherwise a temporary one is made and
    // destroyed. The block needs at least one column, and its columns must be equally long.
    Bytes Encode(const std::vector<std::int32_t>& in_types, const Block& in_block, enslick* io_encoder = nullptr)
    {
        enslick* encoder = io_encoder ? io_encoder : enslick_create(static_cast<std::uint32_t>(in_types.size()), in_types.data(), 0);
        for (std::size_t row = 0; row < in_block[0].size(); ++row)
        {
            for (std::size_t column = 0; column < in_types.size(); ++column)
            {
                const Cell& cell = in_block[column][row];
                // A length of -1 marks NULL, which keeps it apart from an empty value of length 0.
                enslick_put(encoder, static_cast<std::uint32_t>(column), cell.bytes.data(), cell.isNull ? -1 : std::intptr_t(cell.bytes.size()));
            }
        }
        // Asked for before the save, because a successful save consumes the block.
        const std::uint64_t estimate = enslick_size_estimate(encoder);
        Bytes image = Save(encoder);
        EXPECT_GE(estimate, image.size());
        if (nullptr == io_encoder)
        {
            enslick_destroy(encoder);
        }
        return image;
    }

    /// Decodes and compares with the block; the decoded cells as they were mapped.
    void ExpectDecodes(const std::vector<std::int32_t>& in_types, const Block& in_block, const Bytes& in_image)
    {
        deslick* decoder = deslick_create(static_cast<std::uint32_t>(in_types.size()), in_types.data(), 0);
        ASSERT_NE(nullptr, decoder);
        const std::uint32_t rows = static_cast<std::uint32_t>(in_block[0].size());
        // The row limit is exactly the number of rows, so a correct image has to be accepted at
        // the limit.
        ASSERT_EQ(0, deslick_load(decoder, in_image.data(), in_image.size(), rows, NO_LIMIT));
        ASSERT_EQ(rows, deslick_rowcount(decoder));
        std::vector<ValRef> map(in_types.size() * rows);
        deslick_map(decoder, map.data());
        for (std::size_t column = 0; column < in_types.size(); ++column)
        {
            for (std::uint32_t row = 0; row < rows; ++row)
            {
                const Cell& cell = in_block[column][row];
                // The map runs column after column: with 3 rows, row 1 of column 2 is entry 2 * 3
                // + 1 = 7.
                const ValRef& value = map[column * rows + row];
                SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
                if (cell.isNull)
                {
                    EXPECT_EQ(nullptr, value.data);
                    EXPECT_EQ(-1, value.leng);
                    continue;
                }
                ASSERT_EQ(std::intptr_t(cell.bytes.size()), value.leng);
                // An empty value still has a non-null pointer; null is kept for NULL cells.
                ASSERT_NE(nullptr, value.data);
                // Comparing bytes tells -0.0 from 0.0 and lets a NaN equal itself, which == on
                // doubles would not do.
                EXPECT_EQ(0, std::memcmp(cell.bytes.data(), value.data, cell.bytes.size()));
            }
        }
        // Comes after the comparisons, since the map holds pointers rather than copies of the
        // values.
        deslick_destroy(decoder);
    }

    template <typename T>
    Cell ValueCell(T in_value)
    {
        Bytes bytes(sizeof(T));
        std::memcpy(bytes.data(), &in_value, sizeof(T));
        return {false, bytes};
    }

    Cell Text(const std::string& in_text)
    {
        return {false, Bytes(in_text.begin(), in_text.end())};
    }

    Cell Null()
    {
        return {true, {}};
    }

    /// A random cell of the type: NULL one time in seven; numbers of every magnitude.
    Cell RandomCell(std::int32_t in_type, std::mt19937_64& io_random, int in_alphabet)
    {
        if (0 == io_random() % 7)
        {
            return Null();
        }
        // The random shift spreads the values over all bit lengths; unshifted, nearly all of them
        // would need close to 64 bits.
        const std::uint64_t raw = io_random() >> (io_random() % 64);
        switch (in_type)
        {
            case COLTYPE_ETC:
            {
                // Shared prefixes, duplicates and values of 32 bytes and more.
                std::string text = "prefix/" + std::to_string(io_random() % in_alphabet);
                // About one text in three gets 40 more characters. With the 7 of "prefix/" and at
                // least one digit that makes 48 or more, well past 32.
                text.append(io_random() % 3 == 0 ? 40 : 0, 'z');
                return Text(text);
            }
            case COLTYPE_DBL:
            {
                // The mix covers hundredths, arbitrary bit patterns, both zeros and a fraction
                // with no short decimal form.
                const double choices[] = {double(raw % 100000) / 100, std::bit_cast<double>(io_random()), -0.0, 0.0, 1.0 / 3};
                const double value = choices[io_random() % 5];
                // An arbitrary bit pattern may be a NaN, which is replaced here;
                // DoublesReadBackExactly covers a quiet NaN.
                return ValueCell(std::isnan(value) ? 1.5 : value);
            }
            case COLTYPE_FLT:
                return ValueCell(static_cast<float>(double(raw % 100000) / 7));
            default:
            {
                const std::uint32_t size = slick_value_size(in_type);
                Bytes bytes(size);
                // Copies as many bytes of raw as the type is wide, so signed types get negative
                // values as well.
                std::memcpy(bytes.data(), &raw, size);
                return {false, bytes};
            }
        }
    }

    // The same arguments give the same block. A small alphabet makes texts repeat, a large one
    // makes them nearly all distinct.
    Block RandomBlock(const std::vector<std::int32_t>& in_types, std::uint32_t in_rows, std::uint64_t in_seed, int in_alphabet)
    {
        std::mt19937_64 random(in_seed);
        Block block(in_types.size());
        for (std::size_t column = 0; column < in_types.size(); ++column)
        {
            for (std::uint32_t row = 0; row < in_rows; ++row)
            {
                block[column].push_back(RandomCell(in_types[column], random, in_alphabet));
            }
        }
        return block;
    }

    // Text has to stay first: the round-trip test takes block[0] as its text column.
    const std::vector<std::int32_t> ALL_TYPES = {COLTYPE_ETC, COLTYPE_I08, COLTYPE_I16, COLTYPE_I32, COLTYPE_I64, COLTYPE_DBL,
                                                 COLTYPE_U08, COLTYPE_U16, COLTYPE_U32, COLTYPE_U64, COLTYPE_FLT};
}

TEST(SlickPrimitivesTest, UlenKnownAnswers)
{
    struct Case
    {
        std::uint32_t value;
        Bytes bytes;
    };
    // A value is written seven bits to a byte, highest group first, with the low bit set on the
    // last byte. 300 is 2 * 128 + 44, so 2 << 1 gives 0x04 and 44 << 1 | 1 gives 0x59. 0 and 1 are
    // the exceptions, written as plain 0x00 and 0x01, where the rule would give 0x01 and 0x03.
    const Case cases[] = {{0, {0x00}}, {1, {0x01}}, {2, {0x05}}, {127, {0xFF}}, {128, {0x02, 0x01}}, {300, {0x04, 0x59}},
                          {0xFFFFFFFFu, {0x1E, 0xFE, 0xFE, 0xFE, 0xFF}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Bytes out(8);
        Writer writer(out.data(), out.size());
        writer.PutUlen(c.value);
        out.resize(writer.Size());
        EXPECT_EQ(c.bytes, out);
        Reader reader(c.bytes.data(), c.bytes.size());
        std::uint32_t value = 0;
        EXPECT_TRUE(reader.GetUlen(value));
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(0u, reader.Remaining());
    }
    // Refused: truncated, six bytes, beyond 32 bits; a writer without room fails.
    for (const Bytes& bad : {Bytes{0x02}, Bytes{0x02, 0x02, 0x02, 0x02, 0x02, 0x03}, Bytes{0x20, 0x00, 0x00, 0x00, 0x01}})
    {
        // 0x02 has its low bit clear, yet nothing follows it. The last input starts with the group
        // 16, and 16 << 28 is 2^32, one more than fits.
        Reader reader(bad.data(), bad.size());
        std::uint32_t value = 0;
        EXPECT_FALSE(reader.GetUlen(value));
    }
    std::uint8_t one = 0;
    Writer small(&one, 1);
    // 128 needs two bytes and the buffer has one. The failure is kept in the writer and read
    // through Ok() afterwards.
    small.PutUlen(128);
    EXPECT_FALSE(small.Ok());
}

TEST(SlickPrimitivesTest, BitvecAndUlenvecKnownAnswers)
{
    Bytes out(64);
    Writer writer(out.data(), out.size());
    const std::uint8_t bits[] = {0x05, 0x00, 0x00}; // bits 0 and 2 of 20; trailing zero bytes dropped
    writer.PutBitvec(bits, 20);
    const std::uint32_t equal[] = {5, 5, 5};
    // The layout is count, smallest item, a plain width byte, then each item's distance from the
    // smallest in that many bits. Three fives have distance 0, so the width is 0 and no field
    // bytes follow: 0x07, 0x0B, 0x00.
    writer.PutUlenvec(equal, 3);
    const std::uint32_t ramp[] = {0, 1, 2, 3};
    // The distances 0 to 3 take two bits each, packed from the low end: 0 | 1 << 2 | 2 << 4 | 3 <<
    // 6 is 0xE4.
    writer.PutUlenvec(ramp, 4);
    out.resize(writer.Size());
    EXPECT_EQ(Bytes({0x01, 0x05, /**/ 0x07, 0x0B, 0x00, /**/ 0x09, 0x00, 0x02, 0xE4}), out);

    Reader reader(out.data(), out.size());
    std::vector<std::uint8_t> vector;
    // Fields must be read in the order they were written, and the caller supplies the bit count,
    // as the stream holds just the number of bytes kept. The two dropped zero bytes come back.
    ASSERT_TRUE(reader.GetBitvec(20, vector));
    EXPECT_EQ(Bytes({0x05, 0x00, 0x00}), vector);
    std::vector<std::uint32_t> items;
    ASSERT_TRUE(reader.GetUlenvec(3, items));
    EXPECT_EQ(std::vector<std::uint32_t>({5, 5, 5}), items);
    ASSERT_TRUE(reader.GetUlenvec(4, items));
    EXPECT_EQ(std::vector<std::uint32_t>({0, 1, 2, 3}), items);

    // Fields of every width come back exactly.
    for (std::uint32_t width = 1; width <= 32; ++width)
    {
        // The smallest item is 7, so the second one's distance sets the width: for width 3 it is
        // 14, a distance of 7. Width 32 has its own number because shifting by 32 is undefined and
        // 7 + 0xFFFFFFFF would wrap around to 6.
        std::vector<std::uint32_t> values = {7, 7 + ((width == 32) ? 0xFFFFFFF0u : ((1u << width) - 1)), 7, 8};
        Bytes buffer(64);
        Writer w(buffer.data(), buffer.size());
        w.PutUlenvec(values.data(), 4);
        Reader r(buffer.data(), w.Size());
        ASSERT_TRUE(r.GetUlenvec(4, items));
        EXPECT_EQ(values, items);
    }

    // Refused: more bytes than the bits need or the input holds, another count than
    // expected, a width above 32, missing fields, items beyond 32 bits.
    struct Bad
    {
        const char* name;
        Bytes bytes;
        bool isBitvec;
    };
    // The vectors are read as 20 bits or 4 items. 0x09 announces 4 bytes where 20 bits need 3;
    // 0x07 announces 3 items instead of 4; width 8 needs four field bytes and finds two. In the
    // last case the smallest item is already 0xFFFFFFFF, so a distance of 1 overflows.
    const Bad bad[] = {
        {"bitvec too long", {0x09, 1, 2, 3, 4}, true},
        {"bitvec short input", {0x05, 1}, true},
        {"count", {0x07, 0x00, 0x00}, false},
        {"count 0", {0x00}, false},
        {"width 33", {0x09, 0x00, 33, 0, 0, 0, 0, 0}, false},
        {"missing fields", {0x09, 0x00, 0x08, 1, 2}, false},
        {"beyond 32 bits", {0x09, 0x1E, 0xFE, 0xFE, 0xFE, 0xFF, 0x01, 0xFF}, false},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        Reader r(b.bytes.data(), b.bytes.size());
        EXPECT_FALSE(b.isBitvec ? r.GetBitvec(20, vector) : r.GetUlenvec(4, items));
    }
}

TEST(SlickTest, KnownImages)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> types;
        Block block;
        Bytes image;
    };
    // An image starts with the row count; a column then has a signature byte (0xE0 text, 0xE3 I32,
    // 0xE5 double), a flags byte and its parts. In the last case 0x0E means values, references and
    // a prefix. The references 0x07, 0x00, 0x01, 0x02 read 0, 1, 0, so the third row reuses the
    // first value. Then come the prefix length 3 (0x07), two lengths of 1 (0x05, 0x01, 0x00), the
    // prefix and the remaining characters.
    const Case cases[] = {
        {"no rows", {COLTYPE_I32}, {{}}, {0x00}},
        {"all NULL", {COLTYPE_ETC}, {{Null(), Null()}}, {0x05, 0xE0, 0x01}},
        {"I32 0, 1, -1, 2",
         {COLTYPE_I32},
         {{ValueCell<std::int32_t>(0), ValueCell<std::int32_t>(1), ValueCell<std::int32_t>(-1), ValueCell<std::int32_t>(2)}},
         {0x09, 0xE3, 0x02, 0x09, 0x00, 0x02, 0xA4, 0x02}},
        {"0.1 in two bytes", {COLTYPE_DBL}, {{ValueCell(0.1)}}, {0x01, 0xE5, 0x02, 0x01, 0x05, 0x00, 0x3F, 0xE0}},
        {"abc1 abc2 abc1",
         {COLTYPE_ETC},
         {{Text("abc1"), Text("abc2"), Text("abc1")}},
         {0x07, 0xE0, 0x0E, 0x07, 0x00, 0x01, 0x02, 0x07, 0x05, 0x01, 0x00, 'a', 'b', 'c', '1', '2'}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes image = Encode(c.types, c.block);
        EXPECT_EQ(c.image, image);
        // Without rows the image is the row count alone, and there are no cells to compare.
        if (!c.block[0].empty())
        {
            ExpectDecodes(c.types, c.block, image);
        }
    }
}

TEST(SlickTest, EveryTypeRoundTripsWithNullsDeduplicationPrefixAndHuffman)
{
    // Blocks through one encoder: the deduplication and Huffman switches go on and off
    // between blocks as the data pays for them or not.
    enslick* encoder = enslick_create(static_cast<std::uint32_t>(ALL_TYPES.size()), ALL_TYPES.data(), 0);
    ASSERT_NE(nullptr, encoder);
    const std::vector<std::int32_t> etcOnly = {COLTYPE_ETC};
    // A second encoder takes the text column alone, so that the column's flags byte sits at a
    // known place in the image.
    enslick* textEncoder = enslick_create(1, etcOnly.data(), 0);
    std::uint8_t seenFlags = 0;
    std::uint8_t missingFlags = 0;
    for (std::uint64_t seed = 0; seed < 24; ++seed)
    {
        SCOPED_TRACE(seed);
        // Up to 300 rows, so that row counts of one byte and of two both occur: seed 0 gives 1
        // row, seed 4 gives 149.
        const std::uint32_t rows = 1 + static_cast<std::uint32_t>((seed * 37) % 300);
        // Every third block has almost no repeated texts, so references gain nothing there; the
        // others draw on five numbers and repeat heavily.
        const int alphabet = (seed % 3 == 0) ? 1000000 : 5;
        const Block block = RandomBlock(ALL_TYPES, rows, seed, alphabet);
        ExpectDecodes(ALL_TYPES, block, Encode(ALL_TYPES, block, encoder));

        const Block text = {block[0]};
        const Bytes image = Encode(etcOnly, text, textEncoder);
        ExpectDecodes(etcOnly, text, image);
        // The flags follow the row count and the signature byte. The row count takes one byte
        // below 128 and two from there up to 300.
        const std::uint8_t flags = image[(rows < 128) ? 2 : 3];
        seenFlags = static_cast<std::uint8_t>(seenFlags | flags);
        // Collects the flags that were clear in at least one block, as seenFlags collects those
        // that were set.
        missingFlags = static_cast<std::uint8_t>(missingFlags | ~flags);
    }
    // Some block of text used references, a prefix and Huffman coding; some went without
    // references and without Huffman coding (every value shares the prefix).
    EXPECT_EQ(0x1F, seenFlags & 0x1F);
    EXPECT_EQ(0x14, missingFlags & 0x14);
    enslick_destroy(textEncoder);
    enslick_destroy(encoder);
}

TEST(SlickTest, DoublesReadBackExactly)
{
    // Every value of the i/100 grid, its negation, and the awkward ones.
    const std::vector<std::int32_t> types = {COLTYPE_DBL};
    Block block(1);
    for (int i = 0; i <= 60000; ++i)
    {
        block[0].push_back(ValueCell(double(i) / 100));
        // For i = 0 this gives -0.0, which has to keep its sign.
        block[0].push_back(ValueCell(-double(i) / 100));
    }
    for (double special : {-0.0, 1.0 / 3, 3.14, 123.45, 3.14159, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min()})
    {
        block[0].push_back(ValueCell(special));
    }
    ExpectDecodes(types, block, Encode(types, block));

    // 0.1 takes two bytes, -0.0 keeps its sign in eight, 3.14 reads back as 3.14.
    struct Case
    {
        double value;
        std::size_t bytes;
    };
    for (const Case& c : {Case{0.1, 2}, Case{-0.0, 8}, Case{3.14159, 8}, Case{0.0, 0}})
    {
        const Block one = {{ValueCell(c.value)}};
        const Bytes image = Encode(types, one);
        // The 6 bytes are row count, signature, flags and a three-byte length vector. 0.1 thus
        // makes an image of 8 bytes, while 0.0 adds no data at all.
        EXPECT_EQ(6 + c.bytes, image.size()) << c.value;
        ExpectDecodes(types, one, image);
    }
}

// A failed save must leave the rows in the encoder, so that the caller can retry with a larger
// buffer. The same encoder serves all the blocks, so rows left behind by a successful save would
// spoil the next one.
TEST(SlickTest, SaveFailsWhenTheImageDoesNotFitAndKeepsTheBlock)
{
    enslick* encoder = enslick_create(static_cast<std::uint32_t>(ALL_TYPES.size()), ALL_TYPES.data(), 0);
    for (std::uint64_t seed = 100; seed < 140; ++seed)
    {
        const Block block = RandomBlock(ALL_TYPES, 1 + static_cast<std::uint32_t>(seed % 50), seed, 3);
        for (std::size_t row = 0; row < block[0].size(); ++row)
        {
            for (std::size_t column = 0; column < ALL_TYPES.size(); ++column)
            {
                const Cell& cell = block[column][row];
                enslick_put(encoder, static_cast<std::uint32_t>(column), cell.bytes.data(), cell.isNull ? -1 : std::intptr_t(cell.bytes.size()));
            }
        }
        const std::uint64_t estimate = enslick_size_estimate(encoder);
        Bytes image(estimate);
        const std::int64_t size = [&] {
            // Find the image size without consuming the block: a copy of too small a buffer
            // fails first.
            Bytes tiny(1);
            // One byte can't hold even the signatures of eleven columns, so this fails for every
            // block.
            EXPECT_EQ(-1, enslick_save(encoder, tiny.data(), tiny.size()));
            // Decoding this second attempt shows that the first neither dropped rows nor added
            // them twice.
            return enslick_save(encoder, image.data(), image.size());
        }();
        ASSERT_GT(size, 0);
        EXPECT_GE(estimate, static_cast<std::uint64_t>(size));
        image.resize(static_cast<std::size_t>(size));
        ExpectDecodes(ALL_TYPES, block, image);
    }
    // Columns that disagree on their row count.
    const std::uint32_t one = 1;
    // Column 0 now has one row and the other ten have none, so the buffer size plays no part in
    // the failure.
    enslick_put(encoder, 0, &one, 1);
    Bytes out(64);
    EXPECT_EQ(-1, enslick_save(encoder, out.data(), out.size()));
    // The encoder still holds that unsaved row, which destroying it has to cope with.
    enslick_destroy(encoder);
}

TEST(SlickTest, CreateRefusesBadArguments)
{
    const std::int32_t good[] = {COLTYPE_ETC, COLTYPE_U64};
    // Column types run from 0 to 10, so 11 is the first one out of range. It comes second, which
    // means the whole list has to be checked.
    const std::int32_t bad[] = {COLTYPE_ETC, 11};
    const std::int32_t negative[] = {-1};
    EXPECT_EQ(nullptr, enslick_create(0, good, 0));
    EXPECT_EQ(nullptr, enslick_create(2, nullptr, 0));
    EXPECT_EQ(nullptr, enslick_create(2, good, 1));
    EXPECT_EQ(nullptr, enslick_create(2, bad, 0));
    EXPECT_EQ(nullptr, deslick_create(2, bad, 0));
    EXPECT_EQ(nullptr, deslick_create(1, negative, 0));
    EXPECT_EQ(nullptr, deslick_create(2, good, 1));
    // The array has two entries, so the count has to be refused before the types are read;
    // otherwise the call would run far past its end.
    EXPECT_EQ(nullptr, deslick_create(63161284u, good, 0));
    // Of the last argument's values tried here, 0 and -3 are accepted and 1 is refused.
    enslick* encoder = enslick_create(2, good, -3);
    EXPECT_NE(nullptr, encoder);
    enslick_destroy(encoder);
}

TEST(SlickTest, MalformedImagesAreRefusedCleanly)
{
    const std::vector<std::int32_t> text = {COLTYPE_ETC};
    const std::vector<std::int32_t> number = {COLTYPE_I32};
    struct Case
    {
        const char* name;
        const std::vector<std::int32_t>& types;
        Bytes image;
        std::uint32_t maxRows;
        std::uint64_t maxBytes;
    };
    // Most cases break one rule. Flags 0x06 put references on a number column; 0x05 has references
    // but no values. A vector marking both of two rows NULL is refused, as that state is written
    // with flags 0x01 alone. 0x43 is a width of 33 bits for a 32-bit type. The reference byte 0x0C
    // reads 0 and 3, but there are just two values. In "data missing" the length is 4 and one byte
    // follows.
    const Case cases[] = {
        {"trailing byte", number, {0x09, 0xE3, 0x02, 0x09, 0x00, 0x02, 0xA4, 0x02, 0x00}, 10, NO_LIMIT},
        {"rows above the limit", number, {0x09, 0xE3, 0x01}, 3, NO_LIMIT},
        {"wrong signature", number, {0x03, 0xE0, 0x01}, 10, NO_LIMIT},
        {"flags 0", number, {0x03, 0xE3, 0x00}, 10, NO_LIMIT},
        {"text flags on numbers", number, {0x03, 0xE3, 0x06}, 10, NO_LIMIT},
        {"refs without values", text, {0x03, 0xE0, 0x05}, 10, NO_LIMIT},
        {"every row NULL in the vector", text, {0x05, 0xE0, 0x03, 0x03, 0x03}, 10, NO_LIMIT},
        {"width beyond the type", number, {0x03, 0xE3, 0x02, 0x03, 0x43, 0x00, 0, 0, 0, 0, 0}, 10, NO_LIMIT},
        {"reference past the values", text, {0x05, 0xE0, 0x06, 0x05, 0x00, 0x02, 0x0C, 0x05, 0x00, 0x00}, 10, NO_LIMIT},
        {"empty prefix", text, {0x03, 0xE0, 0x0A, 0x00, 0x03, 0x00, 0x00}, 10, NO_LIMIT},
        {"data missing", text, {0x03, 0xE0, 0x02, 0x03, 0x09, 0x00, 'a'}, 10, NO_LIMIT},
        // A 5-byte Huffman stream of one value announcing 4294967280 bytes.
        {"decoded size beyond the budget", text, {0x03, 0xE0, 0x12, 0x03, 0x1E, 0xFE, 0xFE, 0xFE, 0xE1, 0x00, 0, 0, 0, 0, 'A'}, 10, 1 << 20},
        {"rows of 0xFFFFFFFF", number, {0x1E, 0xFE, 0xFE, 0xFE, 0xFF, 0xE3, 0x01}, 0xFFFFFFFFu, NO_LIMIT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        deslick* decoder = deslick_create(1, c.types.data(), 0);
        EXPECT_EQ(1, deslick_load(decoder, c.image.data(), c.image.size(), c.maxRows, c.maxBytes));
        // A refused image leaves no rows behind, so a caller that maps anyway gets nothing half
        // decoded.
        EXPECT_EQ(0u, deslick_rowcount(decoder));
        deslick_destroy(decoder);
    }
}

// Damages valid images at random and accepts either outcome, refusal or success, provided the
// result stays within its limits. One decoder serves all the loads, so it also has to recover
// after each refusal.
TEST(SlickTest, MutatedImagesAreRefusedOrStayInBounds)
{
    std::mt19937 random(2026);
    enslick* encoder = enslick_create(static_cast<std::uint32_t>(ALL_TYPES.size()), ALL_TYPES.data(), 0);
    deslick* decoder = deslick_create(static_cast<std::uint32_t>(ALL_TYPES.size()), ALL_TYPES.data(), 0);
    for (std::uint64_t seed = 0; seed < 40; ++seed)
    {
        const std::uint32_t rows = 1 + static_cast<std::uint32_t>(seed % 70);
        const Block block = RandomBlock(ALL_TYPES, rows, seed + 1000, (seed % 2) ? 4 : 100000);
        const Bytes image = Encode(ALL_TYPES, block, encoder);
        for (int round = 0; round < 200; ++round)
        {
            Bytes mutated = image;
            // One of four kinds of damage: a flipped bit, an overwritten byte, a cut that may
            // leave nothing, or an inserted byte that shifts what follows it.
            switch (random() % 4)
            {
                case 0:
                    mutated[random() % mutated.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 1:
                    mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
                    break;
                case 2:
                    mutated.resize(random() % mutated.size());
                    break;
                default:
                    mutated.insert(mutated.begin() + random() % mutated.size(), static_cast<std::uint8_t>(random()));
                    break;
            }
            // Grows with the rows so that undamaged data has room, yet stays small enough to stop
            // a damaged length from causing a huge allocation.
            const std::uint64_t budget = 4096 + std::uint64_t(rows) * 200;
            if (0 == deslick_load(decoder, mutated.data(), mutated.size(), rows, budget))
            {
                const std::uint32_t loaded = deslick_rowcount(decoder);
                // Asserted before the map is sized, because the map's memory depends on this
                // count.
                ASSERT_LE(loaded, rows);
                std::vector<ValRef> map(ALL_TYPES.size() * loaded);
                deslick_map(decoder, map.data());
                std::uint64_t sum = 0;
                for (const ValRef& value : map)
                {
                    // Reads every byte the map points to, so that a memory checker notices a
                    // pointer or length outside the decoder's data. NULL has length -1 and skips
                    // the loop.
                    for (std::intptr_t i = 0; i < value.leng; ++i)
                    {
                        sum += value.data[i];
                    }
                }
                // True for any unsigned sum; it puts the result to use, while the reads above are
                // the actual check.
                EXPECT_GE(sum, 0u);
            }
        }
    }
    deslick_destroy(decoder);
    enslick_destroy(encoder);
}
